// Start-up settings, the application title, the about-box lines, the version text
// and the single-instance lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "data/base/zip_writer.h"
#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::GlobalsGuard;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {
// Test texts are written in UTF-8 but the settings files hold GBK, so each one is converted before
// it is parsed, straight from memory without a file.
IniFile Ini(std::string_view utf8) { return IniFile::FromBytes(Utf8ToGbk(utf8)); }
}  // namespace

// Only the text "1", after blanks are trimmed, selects the tender side: "01" is the same number
// but gives false. Section and key names match in any case, and a missing key or an empty file
// means the bidding side.
TEST(StartSettings, SideIsComparedAsText) {
    struct Case {
        const char* text;
        bool tender;
    } cases[] = {
        {"[setting]\nmakside=1\n", true},   {"[Setting]\r\nMAKSIDE = 1 \r\n", true}, {"[setting]\nmakside=2\n", false},
        {"[setting]\nmakside=x\n", false},  {"[setting]\nmakside=01\n", false},      {"[setting]\nOther_1=t\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSetInfo(Ini(c.text)).TenderSide, c.tender) << c.text;

    // The values went in as GBK and are compared here with UTF-8 literals, so the reader has to
    // convert them back. Other_3 stays one string with its $ signs; SplitOther3 takes it apart
    // later.
    TsetInfo info = ReadSetInfo(Ini("[setting]\nmakside=1\nOther_1=招标工具\nOther_3=甲$乙$丙\n"));
    EXPECT_EQ(info.Title, "招标工具");
    EXPECT_EQ(info.Other3, "甲$乙$丙");
}

// The title is side title, "-", AreaName, ".", AreaNo, "-", VersionNo, so the full text on the
// bidding side gives "B-X.1-2". An empty VersionNo or a missing AreaName falls back to the first
// argument, while a missing side title only leaves its place empty: "-X.1-2".
TEST(StartSettings, TitleFromVersionIni) {
    const std::string full = "[SoftVersion]\nZBTitle=A\nTBTitle=B\nAreaName=X\nAreaNo=1\nVersionNo=2\n";
    struct Case {
        std::string text;
        bool tender;
        std::string expect;
    } cases[] = {
        {full, false, "B-X.1-2"},
        {full, true, "A-X.1-2"},
        {"[SoftVersion]\nZBTitle=A\nTBTitle=B\nAreaName=X\nAreaNo=1\nVersionNo=\n", false, "Other_1"},
        {"[SoftVersion]\nZBTitle=A\nAreaName=X\nAreaNo=1\nVersionNo=2\n", false, "-X.1-2"},
        {"[SoftVersion]\nTBTitle=B\nAreaNo=1\nVersionNo=2\n", false, "Other_1"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormAppTitle("Other_1", c.tender, Ini(c.text)), c.expect) << c.text;
    // An ini file that does not exist reads as an empty one, so the fallback title applies and no
    // error is raised.
    EXPECT_EQ(FormAppTitle("Other_1", false, IniFile("/nonexistent/Version.ini")), "Other_1");
}

TEST(StartSettings, TakeStartFilesReadsAndDeletesThem) {
    GlobalsGuard globals;
    TempDir tmp;
    // This has to come before g_WorkPath is read in the next statement, because it sets the path
    // for this folder.
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    const auto work = std::filesystem::path(g_WorkPath);
    WriteBytes(work / "setinfo.ini", Utf8ToGbk("[setting]\r\nmakside=1\r\nOther_1=招标工具\r\nOther_3=a$b$c\r\n"));
    WriteBytes(work / "start.jpg", "JPEG");
    // Version.ini belongs to the application folder, not the work folder, and is not consumed. It
    // has only ZBTitle, which suffices because makside=1 selects that side.
    WriteBytes(tmp / "Version.ini", Utf8ToGbk("[SoftVersion]\r\nZBTitle=招标\r\nAreaName=X\r\nAreaNo=1\r\nVersionNo=2\r\n"));
    // The title is a global, so it is reset before each call; otherwise a title left by an earlier
    // step could satisfy the check.
    SetAppTitle(std::string(kDefaultAppTitle));
    // The picture comes back as raw bytes and is not decoded here, which is why the word "JPEG"
    // will do as its content.
    EXPECT_EQ(TakeStartFiles(), "JPEG");
    EXPECT_TRUE(g_SetInfo.TenderSide);
    EXPECT_EQ(g_SetInfo.Title, "招标工具");
    EXPECT_EQ(g_SetInfo.Other3, "a$b$c");
    // The title from Version.ini wins over Other_1, yet g_SetInfo.Title still holds the Other_1
    // text.
    EXPECT_EQ(AppTitle(), "招标-X.1-2");
    EXPECT_FALSE(std::filesystem::exists(work / "setinfo.ini"));
    EXPECT_FALSE(std::filesystem::exists(work / "start.jpg"));

    // Without Version.ini the title of the settings stays; without settings the
    // program's own title and the bidding side.
    std::filesystem::remove(tmp / "Version.ini");
    // No makside this time: the side must drop from true back to false, so new settings replace
    // the old ones and are not merged into them.
    WriteBytes(work / "setinfo.ini", Utf8ToGbk("[setting]\r\nOther_1=投标工具\r\n"));
    SetAppTitle(std::string(kDefaultAppTitle));
    // The first call deleted start.jpg, so there is no picture left to return.
    EXPECT_EQ(TakeStartFiles(), "");
    EXPECT_FALSE(g_SetInfo.TenderSide);
    EXPECT_EQ(AppTitle(), "投标工具");
    EXPECT_FALSE(std::filesystem::exists(work / "setinfo.ini"));

    SetAppTitle(std::string(kDefaultAppTitle));
    EXPECT_EQ(TakeStartFiles(), "");
    EXPECT_EQ(AppTitle(), kDefaultAppTitle);
}

// A start-up procedure that cannot go on tells the person who started the program:
// the message names what failed and the path, in a message box.
TEST(StartSettings, FailedStartIsShown) {
    GlobalsGuard globals;
    tovk::testing::FakeInteraction ui;
    TempDir app;
    // A folder without a setinfo archive is a normal start, not a failure, and shows nothing.
    EXPECT_TRUE(StartProgramFolder(app.path().string(), "Password123456"));  // no setinfo
    EXPECT_TRUE(ui.Messages().empty());

    WriteBytes(app / "setinfo.ini", "[setting]\r\nmakside=1\r\n");
    // The archive is locked with another password than the one passed to StartProgramFolder, so it
    // exists but cannot be opened. The plain setinfo.ini beside it is only the source of its
    // entry.
    ZipWriter zip(app / "setinfo", kProjectZipSignatures, "OtherPassword1");
    ASSERT_TRUE(zip.AddFile(app / "setinfo.ini", "setinfo.ini")) << zip.Error();
    ASSERT_TRUE(zip.Finish()) << zip.Error();
    std::string message;
    EXPECT_FALSE(StartProgramFolder(app.path().string(), "Password123456", &message));
    // An assertion that stops the test, because the next lines index the first message.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
    EXPECT_EQ(ui.Messages()[0].text, message);
    // rfind with position 0 yields 0 only if the message starts with this text; whatever follows
    // the prefix is left open.
    EXPECT_EQ(message.rfind("无法解开启动设置文件[" + g_AppPath + "setinfo]，程序无法启动", 0), 0u) << message;
    // The password must not appear in a text that is shown on the screen.
    EXPECT_EQ(message.find("Password123456"), std::string::npos);

    TempDir blocked;
    // A plain file takes the name of the work folder, so the folder cannot be created.
    WriteBytes(blocked / "我的工程", "a file where the work folder goes");
    EXPECT_FALSE(StartProgramFolder(blocked.path().string(), "Password123456", &message));
    // The count includes the message of the first failure: one before, one now.
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(message, "无法建立工作目录[" + g_WorkPath + "]，程序无法启动");
}

TEST(StartSettings, Other3NeedsExactlyThreeParts) {
    using L = std::array<std::string, 3>;
    // Blanks around each part are trimmed. An empty part still counts, so "a$$c" is valid, but two
    // or four parts give three empty strings, not a partial result.
    EXPECT_EQ(SplitOther3(" 公司 $ 电话 $地址 "), (L{"公司", "电话", "地址"}));
    EXPECT_EQ(SplitOther3("a$$c"), (L{"a", "", "c"}));
    EXPECT_EQ(SplitOther3("a$b"), L{});
    EXPECT_EQ(SplitOther3("a$b$c$d"), L{});
    EXPECT_EQ(SplitOther3(""), L{});
}

TEST(StartSettings, FileVersionFromTheBuild) {
    // The expected versions are literals, so a change of the program's version has to be made here
    // too.
    EXPECT_EQ(GetFileVersionText(true), "1.0.0.1");
    EXPECT_EQ(GetFileVersionText(false), "1.0");
}

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied before the change, since setenv may invalidate the pointer getenv
    // returned. A null value removes the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    // Tells a variable that was set to an empty text from one that was not set at all, so that
    // each is restored as it was.
    bool had_ = false;
};

}  // namespace

TEST(SingleInstance, SecondLockFailsUntilTheFirstIsReleased) {
    TempDir tmp;
    // Puts the lock file into the test's own folder, so a running program of the same user does
    // not disturb the test.
    EnvVar runtime("XDG_RUNTIME_DIR", tmp.path().c_str());
    EXPECT_EQ(SingleInstanceLock::LockPath(), tmp / "tovk.lock");

    // Two lock objects in one process already exclude each other, so no second process is needed.
    SingleInstanceLock first, second;
    ASSERT_EQ(first.Acquire(), SingleInstanceLock::Result::Acquired);
    // The mask leaves only the permission bits: the owner may read and write, nobody else
    // anything.
    EXPECT_EQ(std::filesystem::status(tmp / "tovk.lock").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(second.Acquire(), SingleInstanceLock::Result::HeldElsewhere);
    first.Release();
    // An object whose first attempt was refused can try again and gets the lock once it is free.
    EXPECT_EQ(second.Acquire(), SingleInstanceLock::Result::Acquired);
}

TEST(SingleInstance, FallbackPathAndNoSymlinks) {
    {
        // The inner block ends the unset state before the second half sets its own folder.
        EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
        // The user's number in the name gives each user a lock file of their own in the shared
        // temporary folder: user 1000 gets tovk-1000.lock.
        EXPECT_EQ(SingleInstanceLock::LockPath(),
                  std::filesystem::temp_directory_path() / ("tovk-" + FormatInt(::getuid()) + ".lock"));
    }
    TempDir tmp;
    EnvVar runtime("XDG_RUNTIME_DIR", tmp.path().c_str());
    // The link points at a file that does not exist. Opening through it would create that file,
    // which the last check of this test would notice.
    std::filesystem::create_symlink(tmp / "elsewhere", tmp / "tovk.lock");
    SingleInstanceLock lock;
    std::string error;
    // A link in place of the lock file is Failed, not HeldElsewhere: no other instance is
    // involved.
    EXPECT_EQ(lock.Acquire(&error), SingleInstanceLock::Result::Failed);
    EXPECT_EQ(error.rfind("无法打开锁文件[" + (tmp / "tovk.lock").string() + "]：", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
}
