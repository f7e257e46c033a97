// The program's help: the page staged into both program folders with every picture
// it shows, and opening it (a missing page is named in the message).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QDesktopServices>
#include <QImage>
#include <QUrl>

#include <filesystem>
#include <regex>
#include <string>

#include "data/base/atomic_file.h"
#include "data/globals.h"
#include "shell/help.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/weblinks.h"
#include "tests/shell/url_recorder.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
namespace fs = std::filesystem;

namespace {

// The fixture points the program's paths at a fresh temporary folder and collects the file URLs
// handed to the desktop services, so a test can check which page would open without starting a
// browser. The folder begins without a help page; a test that needs one copies it in first.
class Help : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
        // Qt calls the handler's method by this name, so it must match an invokable method of the
        // recorder that takes a URL.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    }
    // The registration holds for the whole process, so it is removed before the recorder goes away
    // with the fixture.
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Members are destroyed in reverse order, so the guard outlives the temporary folder and the
    // recorder.
    tovk::testing::GlobalsGuard globals;
    tovk::testing::TempDir tmp;
    tovk::testing::UrlRecorder recorder;
};

}  // namespace

TEST(StagedHelp, EveryPictureThePageShowsIsThere) {
    tovk::testing::TestApp();
    for (const fs::path& dist : {fs::path(TOVK_DIST_DIR), fs::path(TOVK_DIST_BIDDING_DIR)}) {
        SCOPED_TRACE(dist.string());
        std::string html;
        ASSERT_TRUE(ReadWholeFile(dist / "help" / "index.html", html));
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
        int pictures = 0;
        // The custom raw-string delimiter is needed because the pattern itself contains a closing
        // parenthesis followed by a quote, which would end a plain raw string. Only double-quoted
        // src values match.
        const std::regex image(R"re(<img\s[^>]*src="([^"]+)")re");
        for (auto m = std::sregex_iterator(html.begin(), html.end(), image); m != std::sregex_iterator(); ++m) {
            const fs::path picture = dist / "help" / std::string((*m)[1]);
            const QImage drawn(QString::fromStdString(picture.string()));
            // An image is null when its file is missing or cannot be decoded, so both cases fail
            // here.
            EXPECT_FALSE(drawn.isNull()) << picture;
            EXPECT_GT(drawn.width(), 100) << picture;
            ++pictures;
        }
        // Without this floor, a page in which the pattern matches nothing would pass with no
        // picture checked.
        EXPECT_GE(pictures, 10);
        // Every section of the main road is there.
        for (const char* section : {"新建工程", "费率设置", "导入组价文件", "检查与修正", "生成标书", "报表打印", "刻录"})
            EXPECT_NE(html.find(section), std::string::npos) << section;
    }
}

TEST_F(Help, OpensTheStagedPageInTheBrowser) {
    fs::copy(fs::path(TOVK_DIST_DIR) / "help", tmp / "help", fs::copy_options::recursive);
    tovk::testing::FakeInteraction ui;
    EXPECT_TRUE(OpenHelp());
    EXPECT_TRUE(ui.Messages().empty());
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(QUrl(recorder.opened[0]).toLocalFile().toStdString(), (tmp / "help" / "index.html").string());
}

TEST_F(Help, F1OfTheMainWindowAsksToOpenTheStagedPage) {
    fs::copy(fs::path(TOVK_DIST_DIR) / "help", tmp / "help", fs::copy_options::recursive);
    tovk::testing::FakeInteraction ui;
    TfrmMain main;
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);  // every item shown and enabled
    QAction* help = main.Item("TbxHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    // Triggering a disabled action emits nothing, so the menu state has to be applied first. The
    // shortcut is only compared, not pressed.
    help->trigger();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(QUrl(recorder.opened[0]).toLocalFile().toStdString(), (tmp / "help" / "index.html").string());
}

TEST_F(Help, AMissingPageIsNamedAndNothingOpens) {
    tovk::testing::FakeInteraction ui;
    EXPECT_FALSE(OpenHelp());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "帮助文件[" + HelpFilePath() + "]不存在！");
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
    // The expected text above is built from HelpFilePath() itself, so this separate check ties the
    // path to the temporary folder.
    EXPECT_NE(ui.Messages()[0].text.find((tmp / "help" / "index.html").string()), std::string::npos);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// A page the system cannot open (no browser) is named in the message.
TEST_F(Help, APageTheSystemCannotOpenIsNamed) {
    fs::copy(fs::path(TOVK_DIST_DIR) / "help", tmp / "help", fs::copy_options::recursive);
    tovk::testing::FakeInteraction ui;
    // Declared before the opener, whose callback holds a reference to it. Returning false there
    // plays the failed opening.
    QStringList asked;
    ScopedUrlOpener noBrowser([&](const QUrl& url) {
        asked << url.toLocalFile();
        return false;
    });
    EXPECT_FALSE(OpenHelp());
    // Comparing the whole list also proves that the page was asked for exactly once, with no
    // second try after the failure.
    EXPECT_EQ(asked, QStringList{QString::fromStdString(HelpFilePath())});
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "无法打开帮助文件[" + HelpFilePath() + "]，请确认系统已设置默认浏览器。");
    EXPECT_EQ(ui.Messages()[0].caption, "提示");
}
