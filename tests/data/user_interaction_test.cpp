// The message-box, progress, file-dialog, colour and mount routines and the fake
// that tests install.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/user_interaction.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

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

TEST(UserInteraction, ChosenPathLengthIsCountedInCharacters) {
    FakeInteraction ui;
    const std::string cjk = "工";  // one character, three UTF-8 bytes
    struct Case {
        std::string unit;
        int count;
        bool accepted;
    } cases[] = {{"a", 254, true}, {"a", 255, true}, {"a", 256, false},
                 {cjk, 254, true}, {cjk, 255, true}, {cjk, 256, false}};
    for (const Case& c : cases) {
        std::string path = "/";
        for (int i = 1; i < c.count; ++i) path += c.unit;
        ui.Clear();
        for (FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
            // Through the dialog as through the check itself.
            ui.AnswerFile(path);
            EXPECT_EQ(ChooseFile({.kind = kind}).empty(), !c.accepted) << c.count;
            EXPECT_EQ(CheckChosenPath(kind, path).empty(), !c.accepted) << c.count;
        }
        if (c.accepted) {
            EXPECT_TRUE(ui.Messages().empty());
        } else {
            ASSERT_EQ(ui.Messages().size(), 4u);
            EXPECT_EQ(ui.Messages()[0].text, "选择的文件路径过长，请将文件放置到较短目录");
            EXPECT_EQ(ui.Messages()[2].text, "文件保存的路径过长，请选择较短目录保存");
            EXPECT_EQ(ui.Messages()[2].caption, "提示");
        }
    }
    EXPECT_TRUE(CheckChosenPath(FileDialogKind::Open, "").empty());
}

// The dialog opens in the folder asked for, or in the program folder when that is
// empty or missing (never the working folder); a chosen name without an extension
// gets the default one; a cancelled dialog gives nothing.
TEST(UserInteraction, FileDialogFolderAndDefaultExtension) {
    tovk::testing::GlobalsGuard globals;
    tovk::testing::TempDir dir;
    g_AppPath = dir.path().string() + "/";
    std::filesystem::create_directories(dir / "招标文件");
    FakeInteraction ui;
    const std::string side = g_AppPath + "招标文件/";
    struct Case {
        std::string folder, answer, defaultExtension;
        std::string folderShown, chosen;
    } cases[] = {
        {side, "/x/a", "SL", side, "/x/a.SL"},
        {side, "/x/a.sl", "SL", side, "/x/a.sl"},
        {side, "/x/a.招标清单", "招标文件", side, "/x/a.招标清单"},
        {side, "/x/a", "", side, "/x/a"},
        {side, "/a.d/b", "投标文件", side, "/a.d/b.投标文件"},
        {side, "/x/sub/../c.SL", "SL", side, "/x/c.SL"},
        {g_AppPath + "没有的文件夹/", "/x/b", "投标文件", g_AppPath, "/x/b.投标文件"},
        {"", "/x/c.SL", "SL", g_AppPath, "/x/c.SL"},
        {side, "", "SL", side, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.answer);
        ui.Clear();
        ui.AnswerFile(c.answer);
        EXPECT_EQ(ChooseFile({.folder = c.folder, .defaultExtension = c.defaultExtension}), c.chosen);
        ASSERT_EQ(ui.FileDialogs().size(), 1u);
        EXPECT_EQ(ui.FileDialogs()[0].folder, c.folderShown);
    }
    // Without an interaction nothing is chosen.
    SetUserInteraction(nullptr);
    EXPECT_EQ(ChooseFile({.folder = side}), "");
    SetUserInteraction(&ui);
}

// Colours and mount points through the fake: queued colours in order, a cancelled
// dialog when none is queued, no disc mounted unless one is set.
TEST(UserInteraction, ColourDialogAndMountPoints) {
    EXPECT_EQ(ChooseColor(0x123456), std::nullopt);  // no interaction: cancelled
    EXPECT_EQ(MountPointOf("/dev/sr0"), "");
    FakeInteraction ui;
    ui.AnswerColor(0xFF0000);
    EXPECT_EQ(ChooseColor(0x0000FF), Rgb{0xFF0000});
    EXPECT_EQ(ChooseColor(0x00FF00), std::nullopt);
    EXPECT_EQ(ui.ColorDialogs(), (std::vector<Rgb>{0x0000FF, 0x00FF00}));
    ui.SetMountPoint("/dev/sr0", "/media/cd");
    EXPECT_EQ(MountPointOf("/dev/sr0"), "/media/cd");
    EXPECT_EQ(MountPointOf("/dev/sr1"), "");
}
