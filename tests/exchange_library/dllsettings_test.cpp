// The library's switch HasBRate from TOVKDLL.ini.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_library/dllsettings.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

// The value counts as true when it reads as a non-zero whole number, so 2 and -1 do, while "yes"
// and an empty value do not. Blanks around the value and the case of section and key make no
// difference.
TEST(DllSettings, HasBRateTable) {
    struct Case {
        const char* ini;  // nullptr: no file
        bool want;
    };
    const Case cases[] = {
        {"[Set]\r\nHasBRate=1\r\n", true},
        {"[Set]\r\nHasBRate=0\r\n", false},
        {"[Set]\r\nHasBRate=yes\r\n", false},
        {"[Set]\r\nHasBRate= 2 \r\n", true},
        {"[Set]\r\nHasBRate=-1\r\n", true},
        {"[set]\r\nhasbrate=1\r\n", true},
        {"[Other]\r\nHasBRate=1\r\n", false},
        {"[Set]\r\nHasRate=1\r\n", false},
        {"[Set]\r\nHasBRate=\r\n", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        // A new folder per case keeps one case's file from answering for the next.
        TempDir dir;
        if (c.ini) WriteBytes(dir / "TOVKDLL.ini", c.ini);
        EXPECT_EQ(ReadDllSettings(dir.path().string()).HasBRate, c.want) << (c.ini ? c.ini : "no file");
    }
}

TEST(DllSettings, UnreadableFileGivesFalse) {
    TempDir dir;
    // A folder under the file's name exists but cannot be read as a file. The reader must fall
    // back to false without throwing.
    std::filesystem::create_directory(dir / "TOVKDLL.ini");
    EXPECT_FALSE(ReadDllSettings(dir.path().string()).HasBRate);
}
