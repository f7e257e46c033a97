#pragma once
// The test base of the document-window tests: a program folder of its own (the Temp
// folder inside it), the shipped GridColumns.ini copied in, the tendering side out of
// maintenance mode, and the program globals put back however the test ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "data/base/ini_file.h"
#include "data/globals.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

namespace tovk::testing {

class ProgramFolderTest : public ::testing::Test {
protected:
    using IniEntries = std::vector<std::tuple<std::string, std::string, std::string>>;

    void SetUp() override {
        TestApp();
        g_AppPath = dir.path().string() + "/";
        g_TempPath = g_AppPath;
        g_SetInfo.TenderSide = true;
        g_MaintenanceMode = false;
        std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "GridColumns.ini",
                                   dir / "GridColumns.ini");
    }
    // Writes section/key/value entries into one of the program folder's ini files.
    void WriteIni(const char* file, const IniEntries& entries) {
        IniFile ini(dir / file);
        for (const auto& [section, key, value] : entries) ini.WriteString(section, key, value);
        ASSERT_TRUE(ini.Save());
    }

    GlobalsGuard globals;
    TempDir dir;
};

}  // namespace tovk::testing
