// The guard of window work: whatever escapes the work ends with the program's error
// message and the normal cursor, and nothing leaves the guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/globals.h"
#include "data/gui/guard.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;

namespace {

struct NotAStdException {};

class Guard : public ::testing::Test {
protected:
    void SetUp() override { tovk::testing::TestApp(); }
    void TearDown() override {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
};

TEST_F(Guard, AnyExceptionEndsWithTheMessageAndTheNormalCursor) {
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"runtime_error", [] { throw std::runtime_error("x"); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"filesystem_error",
         [] { throw std::filesystem::filesystem_error("x", std::make_error_code(std::errc::io_error)); }},
        {"not a std exception", [] { throw NotAStdException(); }},
        {"int", [] { throw 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInteraction ui;
        // A busy cursor pushed twice, as nested long work does.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        EXPECT_NO_THROW(RunGuarded(c.name, c.work));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Info);
        EXPECT_EQ(ui.Messages()[0].text, kUnexpectedErrorText);
        EXPECT_EQ(ui.Messages()[0].caption, "提示");
    }
}

// A failure leaves one line in the program's log naming the work and what failed, its
// line breaks made blanks; a failure without a text of its own is named as such.
TEST_F(Guard, FailuresAreLoggedOneLineEach) {
    tovk::testing::GlobalsGuard globals;
    tovk::testing::TempDir dir;
    g_AppPath = dir.path().string() + "/";
    FakeInteraction ui;
    RunGuarded("TbxSave", [] { throw std::runtime_error("无法保存数据文件：磁盘已满\r\n第二行"); });
    RunGuarded("btnClick", [] { throw NotAStdException(); });
    RunGuarded("Work", [] {});
    const std::string log = GbkToUtf8(tovk::testing::ReadBytes(dir / "Log.txt"));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << log;
    // "yyyymmdd hh:mm:ss  : " and the line.
    ASSERT_GT(lines[0].size(), 21u);
    EXPECT_EQ(lines[0].substr(17, 4), "  : ");
    EXPECT_EQ(lines[0].substr(21), "TbxSave: 无法保存数据文件：磁盘已满  第二行");
    EXPECT_EQ(lines[1].substr(21), "btnClick: 未知异常");
    EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(Guard, WorkThatSucceedsRunsOnceAndLeavesTheCursor) {
    FakeInteraction ui;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int runs = 0;
    RunGuarded("Work", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
