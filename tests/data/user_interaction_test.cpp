// The message-box and progress routines and the fake that tests install.
#include <gtest/gtest.h>

#include "data/user_interaction.h"
#include "tests/support/fake_interaction.h"

using namespace tovk;
using tovk::testing::FakeInteraction;

TEST(UserInteraction, WithoutImplementationQuestionsGetTheirFirstButton) {
    ASSERT_EQ(CurrentUserInteraction(), nullptr);
    ShowInfo("x");
    EXPECT_EQ(AskOkCancel("x"), MessageResult::Ok);
    EXPECT_EQ(AskYesNo("x"), MessageResult::Yes);
    EXPECT_EQ(AskYesNoCancel("x"), MessageResult::Yes);
    StepProgress(1);
    CloseProgress();
}

TEST(UserInteraction, FakeRecordsMessagesAndAnswersInOrder) {
    FakeInteraction ui;
    ui.Answer(MessageResult::No);
    ui.Answer(MessageResult::Cancel);
    ShowInfo("保存成功");
    EXPECT_EQ(AskYesNo("是否保存?"), MessageResult::No);
    EXPECT_EQ(AskYesNoCancel("关闭?", "标题"), MessageResult::Cancel);
    EXPECT_EQ(AskOkCancel("继续?"), MessageResult::Ok);  // queue empty: first button

    ASSERT_EQ(ui.Messages().size(), 4u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Info);
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
    EXPECT_EQ(ui.Messages()[1].text, "是否保存?");
    EXPECT_EQ(ui.Messages()[2].caption, "标题");
    EXPECT_EQ(ui.Messages()[3].kind, MessageKind::OkCancel);
}

TEST(UserInteraction, FakeFollowsTheProgressWindow) {
    IUserInteraction* before = CurrentUserInteraction();
    {
        FakeInteraction ui;
        EXPECT_EQ(CurrentUserInteraction(), &ui);
        StepProgress(3);  // no window: nothing moves
        SetProgressText("ignored");
        EXPECT_FALSE(ui.ProgressShown());

        ShowProgress("检查", 100);
        StepProgress(98);
        StepProgress(1);
        EXPECT_EQ(ui.ProgressPosition(), 99);
        StepProgress(1);
        EXPECT_EQ(ui.ProgressPosition(), 0);  // reaching the maximum wraps to 0
        ShowProgress("第二步", 10);
        SetProgressText("正在导入");
        EXPECT_EQ(ui.ProgressTitle(), "正在导入");
        EXPECT_EQ(ui.ProgressMax(), 10);
        ProcessPendingEvents();
        CloseProgress();
        EXPECT_FALSE(ui.ProgressShown());
        EXPECT_EQ(ui.Log().back(), "CloseProgress");
        EXPECT_EQ(ui.Log()[2], "ShowProgress 检查 100");
    }
    EXPECT_EQ(CurrentUserInteraction(), before);
}
