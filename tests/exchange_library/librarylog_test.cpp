// The library's log file and host folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "exchange_library/librarylog.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {
// One-digit month, day, hour, minute and second show that the log pads them with zeros.
LogTime At20240305() { return {2024, 3, 5, 9, 7, 2}; }
LogTime At19991231() { return {1999, 12, 31, 23, 59, 59}; }
}  // namespace

TEST(LibraryLog, AppendsExactGbkLines) {
    TempDir dir;
    WriteBytes(dir / "TOVKLog.txt", "old line\r\n");
    TLibraryLog log(dir.path().string(), &At20240305);
    EXPECT_EQ(log.Path(), (dir / "TOVKLog.txt").string());
    log.WriteLog("ExcuteSQL: 表不存在");
    // The trailing slash must lead to the same file, and the earlier date shows that lines stand
    // in the order of the calls, not of their times.
    TLibraryLog(dir.path().string() + "/", &At19991231).WriteLog("Build: x");
    EXPECT_EQ(ReadBytes(dir / "TOVKLog.txt"),
              "old line\r\n"
              "2024-03-05 09:07:02: ExcuteSQL: \xB1\xED\xB2\xBB\xB4\xE6\xD4\xDA\r\n"
              "1999-12-31 23:59:59: Build: x\r\n");
}

TEST(LibraryLog, CreatesTheFileAndUsesTheClock) {
    TempDir dir;
    TLibraryLog(dir.path().string()).WriteLog("m");
    std::string text = ReadBytes(dir / "TOVKLog.txt");
    // 19 characters of time, two for ": ", one for the message and two for CRLF make 24.
    ASSERT_EQ(text.size(), 24u);  // "yyyy-mm-dd HH:MM:SS: m\r\n"
    // The real clock's digits are unknown here, so only the separators at their fixed positions
    // are checked.
    EXPECT_EQ(text.substr(4, 1) + text.substr(7, 1) + text.substr(13, 1) + text.substr(16, 1), "--::");
    EXPECT_EQ(text.substr(19), ": m\r\n");
}

TEST(LibraryLog, UnwritableLogRaises) {
    TempDir dir;
    // A directory under the log's name cannot be opened for writing, even by a user whom file
    // permissions would not stop.
    std::filesystem::create_directory(dir / "TOVKLog.txt");
    EXPECT_THROW(TLibraryLog(dir.path().string(), &At20240305).WriteLog("x"), std::runtime_error);
    EXPECT_THROW(TLibraryLog((dir / "missing").string(), &At20240305).WriteLog("x"), std::runtime_error);
}

TEST(LibraryLog, HostFolderIsTheExecutablesFolder) {
    std::string folder = HostFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical("/proc/self/exe").parent_path());
    // The slash is added only where the folder lacks one.
    EXPECT_EQ(HostFile("/a/b", "TOVKDLL.ini"), "/a/b/TOVKDLL.ini");
    EXPECT_EQ(HostFile("/a/b/", "IOTemp.mdb"), "/a/b/IOTemp.mdb");
}
