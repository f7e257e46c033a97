#pragma once
// The program's binding to the exchange library: each import or export loads the
// library from the program folder (g_AppPath + "libTOVK.so"), binds its export by
// name, offers the open project through a TDataPush, releases every interface it
// received and unloads the library before it returns. g_Busy is set meanwhile (the
// previous value comes back afterwards, also after a failure).
#include <string>
#include <vector>

#include "exchange_client/import_frame.h"
#include "exchange_interfaces/export_notes.h"

namespace tovk {

class TYQDataBase;

class TImportXML {
public:
    // Imports the exchange file into the project. True when every kind was imported;
    // False when the library could not be loaded or bound, when Exterior failed or
    // returned no I_Exterior server, or when any kind failed, and then the project is
    // as it was. A progress window is shown once the library is loaded. After a
    // success the temporary database is removed from the program folder. message,
    // when given, receives the reason of a failure; counts, when given, what the bill
    // parts' imports did with the file's rows.
    static bool Import(TYQDataBase& database, const std::string& fileName, std::string* message = nullptr,
                       ImportCounts* counts = nullptr);
};

class TExportXML {
public:
    // Writes the project as an exchange file through ExportL. True only when the
    // library wrote it; no progress window. notes, when given, receives the rows the
    // library left out of the written file and the texts it cut.
    static bool Export(TYQDataBase& database, const std::string& fileName, std::string* message = nullptr,
                       std::vector<ExportNote>* notes = nullptr);
};

}  // namespace tovk
