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

#include "data/gui/guard.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/qt/qt_app.h"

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
