// The shared progress window and the message boxes of the Qt user interaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "data/gui/qtuserinteraction.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

// Installs its own QtUserInteraction as the one the free functions (ShowProgress, StepProgress,
// SetProgressText, CloseProgress) act on, so a test drives those functions and then looks at the
// resulting widgets through ui_.
class QtUi : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        previous_ = SetUserInteraction(&ui_);
    }
    void TearDown() override {
        // Closed here too, because a failed ASSERT leaves a test before its own CloseProgress and
        // the modal window would still be up. The previous interaction goes back in before ui_ is
        // destroyed, so no pointer to a dead object stays installed.
        ui_.CloseProgress();
        SetUserInteraction(previous_);
    }
    QtUserInteraction ui_;
    IUserInteraction* previous_ = nullptr;
};

}  // namespace

// Text, step and close calls must tolerate a missing window and must not create one.
TEST_F(QtUi, WithoutWindowTheRoutinesDoNothing) {
    SetProgressText("x");
    StepProgress(3);
    CloseProgress();
    EXPECT_EQ(ui_.ProgressWindow(), nullptr);
}

TEST_F(QtUi, ProgressWindowFormAndModality) {
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();

    ShowProgress("正在保存", 100);
    TfrmProgress* w = ui_.ProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(342, 93));
    EXPECT_EQ(w->lblTitle->width(), 316);
    EXPECT_FALSE(w->lblTitle->wordWrap());
    EXPECT_EQ(w->pb->size(), QSize(313, 25));
    EXPECT_EQ(w->pb->minimum(), 0);
    EXPECT_EQ(w->lblWait->text(), QStringLiteral("请稍候...."));
    EXPECT_EQ(w->palette().color(QPalette::Window), w->palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->parentWidget(), &main);
    EXPECT_TRUE(w->tmr->isActive());
    EXPECT_EQ(w->tmr->interval(), 500);
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    // The tolerance of 2 pixels covers rounding: centres are whole pixels, and the window's height
    // of 93 has no exact middle.
    EXPECT_LE((w->geometry().center() - main.frameGeometry().center()).manhattanLength(), 2);

    SetProgressText("第二步");
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("第二步"));
    EXPECT_EQ(w->lblWait->text(), QStringLiteral("请稍候...."));

    CloseProgress();
    EXPECT_EQ(ui_.ProgressWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtUi, StepsTicksAndASecondShow) {
    ShowProgress("一", 100);
    TfrmProgress* w = ui_.ProgressWindow();
    ASSERT_NE(w, nullptr);
    // Ticks are driven by hand below: a slow machine must not let the timer move the bar.
    w->tmr->stop();
    // 98 + 2 reaches the maximum of 100, and the bar reads 0 at once instead of staying full. The
    // 60 that follows is the position the second show has to clamp to 40.
    StepProgress(98);
    EXPECT_EQ(w->pb->value(), 98);
    StepProgress(2);
    EXPECT_EQ(w->pb->value(), 0);
    StepProgress(60);

    // A second show keeps the window and its position, clamped to the new maximum.
    ShowProgress("二", 40);
    w->tmr->stop();
    EXPECT_EQ(ui_.ProgressWindow(), w);
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("二"));
    EXPECT_EQ(w->pb->maximum(), 40);
    EXPECT_EQ(w->pb->value(), 40);

    // The bar enters at 7, clamped from 40. A tick on a full bar gives 5, and the next stops at 7
    // rather than 10, so unlike StepProgress a tick leaves the full bar visible until the
    // following one.
    ShowProgress("三", 7);
    w->tmr->stop();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        w->tmrTimer();
        seen.push_back(w->pb->value());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 7, 5, 7}));
}

TEST_F(QtUi, MessageBoxButtonsAndAnswers) {
    struct Case {
        MessageKind kind;
        int press;  // index of the button to press
        std::vector<QString> texts;
        MessageResult expect;
    } cases[] = {
        {MessageKind::Info, 0, {"确定"}, MessageResult::Ok},
        {MessageKind::OkCancel, 1, {"确定", "取消"}, MessageResult::Cancel},
        {MessageKind::YesNo, 1, {"是(&Y)", "否(&N)"}, MessageResult::No},
        {MessageKind::YesNoCancel, 2, {"是(&Y)", "否(&N)", "取消"}, MessageResult::Cancel},
        {MessageKind::YesNoCancel, 0, {"是(&Y)", "否(&N)", "取消"}, MessageResult::Yes},
    };
    for (const Case& c : cases) {
        bool checked = false;
        // ShowMessage blocks until the box is answered, so the checks are queued first and run
        // from the box's own event loop. The captured locals outlive them for the same reason.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(box->text(), QStringLiteral("要保存吗？"));
            EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
            QList<QAbstractButton*> buttons;
            // Collected in the order of c.texts, not the order the box lists its buttons, so that
            // press indexes the expected labels: 2 in the last but one case is 取消.
            for (const QString& t : c.texts) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == t) buttons.push_back(b);
            }
            ASSERT_EQ(buttons.size(), static_cast<qsizetype>(c.texts.size()));
            // The check above finds each label once; this one rules out extra buttons.
            EXPECT_EQ(box->buttons().size(), buttons.size());
            EXPECT_EQ(box->defaultButton(), buttons.front());
            checked = true;
            buttons[c.press]->click();
        });
        EXPECT_EQ(ui_.ShowMessage(c.kind, "要保存吗？", "提示"), c.expect);
        // Without this, a box that returned the right answer before the queued checks ran would
        // pass unexamined.
        EXPECT_TRUE(checked);
    }
}
