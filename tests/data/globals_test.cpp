// Globals: folders, the switches of Config.ini and Setting.ini, the log, kind codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

#include "data/globals.h"
#include "data/base/gbk.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::GlobalsGuard;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

// Each path is built on the one before and ends with a slash, so callers can append a file name
// directly. The scratch folder starts empty, hence finding the innermost folder shows that its
// parent was made as well.
TEST(Globals, InitApplicationPathsCreatesWorkAndTempFolders) {
    GlobalsGuard globals;
    TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    EXPECT_EQ(g_AppPath, tmp.path().string() + "/");
    EXPECT_EQ(g_WorkPath, g_AppPath + "我的工程/");
    EXPECT_EQ(g_TempPath, g_WorkPath + "Temp/");
    EXPECT_TRUE(std::filesystem::is_directory(g_TempPath));
}

TEST(Globals, LoadSettingsReadsTheFiveSwitches) {
    GlobalsGuard globals;
    TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    // All five start as true, so the check below proves that a missing file actively resets them
    // and does not merely leave them alone.
    g_HasBRate = g_MustFix = g_IsImportQDUnitPrice = g_HDOnly = g_IsImportQTXMQuantities = true;
    LoadSettings();  // no files at all
    EXPECT_FALSE(g_HasBRate || g_MustFix || g_IsImportQDUnitPrice || g_HDOnly || g_IsImportQTXMQuantities);

    // The lower-case key is still found, and 2 counts as on, so the value need not be exactly 1.
    WriteBytes(tmp / "Config.ini", "[other]\r\nhasbrate=2\r\nMustFix=True\r\n");
    WriteBytes(tmp / "Setting.ini", "[Set]\nIsImportQDUnitPrice=1\nHDOnly=0\ng_IsImportQTXMQuantities=1\n");
    LoadSettings();
    EXPECT_TRUE(g_HasBRate);
    EXPECT_FALSE(g_MustFix);  // not an integer: the default
    EXPECT_TRUE(g_IsImportQDUnitPrice);
    EXPECT_FALSE(g_HDOnly);
    EXPECT_FALSE(g_IsImportQTXMQuantities);  // written without the leading blank

    // The same key with a blank before it does switch the value on. The line ends are CRLF here
    // and plain LF above; both are read.
    WriteBytes(tmp / "Setting.ini", "[Set]\r\n g_IsImportQTXMQuantities=1\r\n");
    LoadSettings();
    EXPECT_TRUE(g_IsImportQTXMQuantities);
}

namespace {
// Every part is below ten except the year, so a stamp without leading zeros would differ from the
// expected text.
LocalTime FixedClock() { return {2025, 1, 2, 3, 4, 5}; }
}  // namespace

TEST(Globals, AppendLogWritesStampedGbkLines) {
    GlobalsGuard globals;
    TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    // Passing the clock makes the stamp predictable. The second call must append to the file, not
    // replace it, and its UTF-8 text must arrive as GBK.
    AppendLog("msg", &FixedClock);
    AppendLog("机器码", &FixedClock);
    EXPECT_EQ(ReadBytes(tmp / "Log.txt"),
              "20250102 03:04:05  : msg\r\n20250102 03:04:05  : " + Utf8ToGbk("机器码") + "\r\n");

    // A Log.txt that cannot be opened for writing: the error reaches the caller.
    std::filesystem::remove(tmp / "Log.txt");
    // A folder in the file's place makes opening fail with EISDIR. The log file has to be removed
    // first, as a folder cannot be created over it.
    std::filesystem::create_directory(tmp / "Log.txt");
    try {
        AppendLog("x", &FixedClock);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()), "无法写入日志文件[" + g_AppPath + "Log.txt]: " + std::strerror(EISDIR));
    }
}

// Kinds 2, 5 and 6 share one abbreviation, and 9 and 11 extend those of 8 and 10. Unknown numbers,
// letters and an empty code give an empty text, not an error.
TEST(Globals, NodeKindAbbrev) {
    struct Case {
        const char* code;
        const char* expect;
    } cases[] = {{"1", "根"},  {"2", "部"},    {"5", "部"},    {"6", "部"}, {"7", "暂"},
                 {"8", "清"},  {"9", "清费"},  {"10", "定"},   {"11", "定费"},
                 {"12", ""},   {"0", ""},      {"x", ""},      {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(NodeKindAbbrev(c.code), c.expect) << c.code;
}
