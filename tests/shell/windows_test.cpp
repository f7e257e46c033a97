// The about box, the main window and the splash (offscreen).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QImage>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>

#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/gui/program_icon.h"
#include "shell/aboutbox.h"
#include "shell/mainwindow.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/weblinks.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/shell/url_recorder.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

namespace {
// The program globals and the application title go back as they were after each test.
class Windows : public ::testing::Test {
protected:
    // Widgets can only be created once the application object exists, so it is obtained before any
    // test body runs.
    void SetUp() override { tovk::testing::TestApp(); }
    void TearDown() override { SetAppTitle(title_); }

private:
    tovk::testing::GlobalsGuard globals_;
    // Taken when the fixture is constructed, before the test body can change the title, and put
    // back in TearDown.
    std::string title_ = AppTitle();
};
}  // namespace

TEST_F(Windows, AboutBoxTexts) {
    // The values are title, the three parts joined by $, version, home page and year. The blanks
    // around the parts are there to show that the labels get trimmed text.
    TfrmAboutBox box({"水利工程量清单投标工具", " 公司 $电话$ 地址", "1.0.0.1", "https://tovk.example.org/", 2026});
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(box.lblSysName->text(), QStringLiteral("水利工程量清单投标工具"));
    EXPECT_TRUE(box.lblSysName->wordWrap());
    EXPECT_EQ(box.lb_ver->text(), QStringLiteral("版本： 1.0.0.1"));
    EXPECT_EQ(box.lbEnd->text(), QStringLiteral("2026"));
    EXPECT_EQ(box.lblCompanyName->text(), QStringLiteral("公司"));
    EXPECT_EQ(box.lblLH->text(), QStringLiteral("电话"));
    EXPECT_EQ(box.lblHZ->text(), QStringLiteral("地址"));
    // The box is never shown in this test, so isVisible() would be false for every child;
    // isHidden() tells only whether the label itself was hidden.
    EXPECT_FALSE(box.Label5->isHidden());
    EXPECT_EQ(box.Label5->text(), QStringLiteral("公司网址："));
    EXPECT_EQ(box.lblHomePage->cursor().shape(), Qt::PointingHandCursor);

    // Two parts instead of three leave all three labels empty, not just the last. An empty address
    // hides both the link and its caption.
    TfrmAboutBox two({"t", "公司$电话", "0.0.0.0", "", 2026});
    EXPECT_EQ(two.lb_ver->text(), QStringLiteral("版本： 0.0.0.0"));
    EXPECT_TRUE(two.lblCompanyName->text().isEmpty());
    EXPECT_TRUE(two.lblLH->text().isEmpty());
    EXPECT_TRUE(two.lblHZ->text().isEmpty());
    EXPECT_TRUE(two.Label5->isHidden());
    EXPECT_TRUE(two.lblHomePage->isHidden());
}

// Each member widget carries its member's name, so tests and layouts find it by name.
TEST_F(Windows, MembersFoundByTheirNames) {
    TfrmAboutBox box({"t", "a$b$c", "1.0.0.1", "https://tovk.example.org/", 2026});
    TfrmMain main;
    Tfm_start splash;
    // The name is the member's own, except for the about action, which is found as "bx6".
    const struct {
        QObject* window;
        QObject* member;
        const char* name;
    } cases[] = {
        {&box, box.imgLogo, "imgLogo"},       {&box, box.lblSysName, "lblSysName"},
        {&box, box.lb_ver, "lb_ver"},         {&box, box.lblCopyright, "lblCopyright"},
        {&box, box.lbEnd, "lbEnd"},           {&box, box.lblCompanyName, "lblCompanyName"},
        {&box, box.lblLH, "lblLH"},           {&box, box.lblHZ, "lblHZ"},
        {&box, box.Label5, "Label5"},         {&box, box.lblHomePage, "lblHomePage"},
        {&box, box.lblNotice, "lblNotice"},   {&box, box.btnOk, "btnOk"},
        {&main, main.mdiArea, "mdiArea"},     {&main, main.actAbout, "bx6"},
        {&splash, splash.Image1, "Image1"},
    };
    // The pointers are compared, so another object that carries the same name fails the check too.
    // Searching for QObject covers actions as well as widgets.
    for (const auto& c : cases) EXPECT_EQ(c.window->findChild<QObject*>(c.name), c.member) << c.name;
}

TEST_F(Windows, AboutBoxDataFromTheProgram) {
    tovk::testing::TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    // The home page is read from Config.ini in the application folder, so the paths have to be set
    // first.
    tovk::testing::WriteBytes(tmp / "Config.ini", Utf8ToGbk("[Web]\r\nHomePage=http://a.example/\r\n"));
    g_SetInfo.Other3 = "x$y$z";
    SetAppTitle("标题");
    // Gathers the title, the settings, the version and the address into plain data. The three
    // parts are still joined here; the box splits them.
    AboutBoxData d = CurrentAboutBoxData();
    EXPECT_EQ(d.title, QStringLiteral("标题"));
    EXPECT_EQ(d.other3, QStringLiteral("x$y$z"));
    EXPECT_EQ(d.version, QStringLiteral("1.0.0.1"));
    EXPECT_EQ(d.homePage, QStringLiteral("http://a.example/"));
    EXPECT_EQ(d.year, QDate::currentDate().year());
}

// The shipped Config.ini configures no web address, so the about box shows no link.
TEST_F(Windows, AboutBoxShowsNoLinkWithoutAConfiguredAddress) {
    tovk::testing::TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    // The real shipped file is copied, so an address added to it later makes this test fail.
    std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "Config.ini", tmp / "Config.ini");
    const AboutBoxData d = CurrentAboutBoxData();
    EXPECT_TRUE(d.homePage.isEmpty()) << d.homePage.toStdString();
    TfrmAboutBox box(d);
    // The box has to be shown first: in an unshown window isVisible() is false for every child,
    // and the two checks below would pass whatever the box does.
    box.show();
    EXPECT_FALSE(box.lblHomePage->isVisible());
    EXPECT_FALSE(box.Label5->isVisible());
}

// The program's icon, drawn at build time, on the main window and on a project
// window inside it, in place of the toolkit's own.
TEST_F(Windows, MainAndProjectWindowsCarryTheProgramsIcon) {
    tovk::testing::TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    // The drawings must be in the application folder before InstallProgramIcon is called, and the
    // comparison below reads the same copies.
    std::filesystem::copy(std::filesystem::path(TOVK_DIST_DIR) / "工程资源", tmp / "工程资源");
    ASSERT_TRUE(InstallProgramIcon());
    // The icon is set for the whole application. A destructor resets it even when an ASSERT leaves
    // the test early, so later tests do not inherit it.
    struct Restore {
        ~Restore() { QApplication::setWindowIcon(QIcon()); }
    } restore;
    TfrmMain main;
    // The area wraps the plain widget in a sub-window and takes ownership, so neither is deleted
    // here.
    QMdiSubWindow* sub = main.mdiArea->addSubWindow(new QWidget);
    main.show();
    sub->show();
    for (int size : {16, 32}) {
        // QImage's comparison also looks at the pixel format, so both sides are converted to
        // ARGB32 first.
        const QImage drawn = QImage(QString::fromStdString(
                                        (tmp / "工程资源" / ("tovk_" + std::to_string(size) + ".png")).string()))
                                 .convertToFormat(QImage::Format_ARGB32);
        // Without this stop a missing drawing would be a null image, which could equal the null
        // image of a missing icon.
        ASSERT_FALSE(drawn.isNull()) << size;
        // Each size must match its own drawing pixel for pixel, so an icon scaled from another
        // size would not pass.
        for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(sub)})
            EXPECT_EQ(w->windowIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32), drawn)
                << size << " " << w->metaObject()->className();
    }
}

TEST_F(Windows, OnlyWebAddressesOpen) {
    EXPECT_TRUE(IsWebAddress("http://tovk.example.org/"));
    // The scheme is accepted in any case, and a path with a query is fine.
    EXPECT_TRUE(IsWebAddress("HTTPS://tovk.example.org/a?b=1"));
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "tovk.example.org", "ftp://x.org/",
                            "/usr/bin/xterm", "http://"})
        EXPECT_FALSE(IsWebAddress(QString::fromUtf8(bad))) << bad;
    // The opening function makes the same check itself and reports the refusal by returning false.
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd"));
}

TEST_F(Windows, OnlyWebAddressesReachTheBrowser) {
    tovk::testing::UrlRecorder recorder;
    // The refused schemes get the recorder too: an address that slipped through would then show up
    // in its list instead of starting a real program. Qt calls the slot by its name, so "Open"
    // must match it.
    for (const char* scheme : {"http", "https", "ftp", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
    // The blanks around the address are dropped before it is checked and opened, as the recorded
    // list shows.
    EXPECT_TRUE(OpenWebAddress(QStringLiteral(" https://tovk.example.org/a?b=1 ")));
    EXPECT_TRUE(OpenWebAddress(QStringLiteral("http://tovk.example.org/")));
    for (const char* bad : {"ftp://x.org/", "file:///etc/passwd", "javascript:alert(1)", "tovk.example.org"})
        EXPECT_FALSE(OpenWebAddress(QString::fromUtf8(bad))) << bad;
    // Handlers are registered for the whole process, so they are removed before the next test.
    for (const char* scheme : {"http", "https", "ftp", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // Comparing the whole list proves both that the two good addresses arrived in order and that
    // none of the refused ones did.
    EXPECT_EQ(recorder.opened,
              (QStringList{QStringLiteral("https://tovk.example.org/a?b=1"), QStringLiteral("http://tovk.example.org/")}));
}

TEST_F(Windows, MainWindowAndSplash) {
    tovk::testing::TempDir tmp;
    ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
    const auto work = std::filesystem::path(g_WorkPath);
    // The start files have to be in place before the splash is created, because the splash takes
    // them.
    tovk::testing::WriteBytes(work / "setinfo.ini", Utf8ToGbk("[setting]\r\nmakside=1\r\nOther_1=招标工具\r\n"));
    std::string jpg;
    // A real picture is needed here, since the splash has to decode it into a pixmap.
    ASSERT_TRUE(ReadWholeFile(std::filesystem::path(TOVK_SOURCE_DIR) / "resources/start.jpg", jpg));
    tovk::testing::WriteBytes(work / "start.jpg", jpg);
    SetAppTitle(std::string(kDefaultAppTitle));

    Tfm_start splash;
    splash.show();
    // The splash has read the settings as well as the picture, so the side is known before the
    // main window is built.
    EXPECT_TRUE(g_SetInfo.TenderSide);
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
    // The splash takes its size from the picture.
    EXPECT_EQ(splash.size(), splash.Image1->pixmap().size());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(std::filesystem::exists(work / "start.jpg"));

    // Created after the splash, whose settings supplied the title. There is no Version.ini in this
    // folder, so the title is Other_1 unchanged.
    TfrmMain main;
    EXPECT_EQ(main.windowTitle(), QStringLiteral("招标工具"));
    EXPECT_NE(qobject_cast<QMdiArea*>(main.centralWidget()), nullptr);
    EXPECT_EQ(main.actAbout->text(), QStringLiteral("关于"));

    // "关于" opens the about box with the application title.
    bool seen = false;
    // Queued before the action is triggered, because trigger() does not return while the modal box
    // is open; the timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TfrmAboutBox*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, not the test; seen then stays false and the last
        // check reports it as well.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lblSysName->text(), QStringLiteral("招标工具"));
        seen = true;
        // Closes the box, which ends its event loop and lets trigger() return.
        box->accept();
    });
    // No MenuSet.ini here: every item shown and enabled.
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    main.actAbout->trigger();
    EXPECT_TRUE(seen);
}
