#pragma once
// A project of one side in a temporary folder, with the program folder set to this
// executable's folder (where the library is staged). The program globals the import
// reads are put back afterwards.
#include <memory>

#include "data/database.h"
#include "data/globals.h"
#include "tests/support/globals_guard.h"
#include "tests/support/loaded_library.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

struct ClientHost {
    TempDir dir;
    GlobalsGuard globals;
    std::unique_ptr<TYQDataBase> db;

    // softCode, when given, is the project's producing software before the import.
    explicit ClientHost(bool tenderSide, const char* softCode = nullptr) {
        g_AppPath = HostDir().string() + "/";
        g_SetInfo.TenderSide = tenderSide;
        if (softCode) g_PrjAttri.SoftCode = softCode;
        g_HasBRate = false;
        g_IsImportQDUnitPrice = false;
        g_IsImportQTXMQuantities = false;
        db = TYQDataBase::Create((dir / "ATemp.dat").string());
    }
};

}  // namespace tovk::testing
