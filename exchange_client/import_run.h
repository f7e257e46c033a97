#pragma once
// TImport runs the 21 import kinds (import_driver.h) over the open project.
//
// A run either imports every kind or leaves the project as it was: the 21 tables
// (with the sub-lists of bill rows) and the project's SoftCode are set aside before
// the first preparation and put back when any kind fails.
#include "exchange_client/import_driver.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

class TYQDataBase;

// Runs the 21 kinds over the project database with the server of one import.
class TImport {
public:
    // Keeps the database (not owned) and takes its own reference to the server.
    TImport(TYQDataBase& database, I_Exterior* server);

    // Imports every kind with the settings of the program globals and returns what
    // the bill parts' imports did with the file's rows. On any error the tables and
    // SoftCode are put back as they were and the error is rethrown.
    ImportCounts Run();
    // The same with explicit settings; softCode in ctx is set aside and put back too.
    void Run(const ImportContext& ctx, bool importQTXMQuantities);

private:
    TYQDataBase& database_;
    RefPtr<I_Exterior> server_;
};

}  // namespace tovk
