// The main window's menu states, report menus, status bar and command guard
// (offscreen).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QStatusBar>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/base/ini_file.h"
#include "data/globals.h"
#include "data/gui/elided_label.h"
#include "shell/mainwindow.h"
#include "shell/weblinks.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        ASSERT_TRUE(InitApplicationPaths(tmp_.path().string()));
        // Web addresses, so that the menu states alone decide what the help menu shows.
        WriteConfig("http://tovk.example.org/", "https://tovk.example.org/download");
    }
    void WriteConfig(const std::string& homePage, const std::string& download) {
        tovk::testing::WriteBytes(tmp_ / "Config.ini",
                                  "[Web]\r\nHomePage=" + homePage + "\r\nDownload=" + download + "\r\n");
    }
    void WriteMenuSet(const std::string& utf8) { tovk::testing::WriteBytes(tmp_ / "MenuSet.ini", Utf8ToGbk(utf8)); }

    tovk::testing::GlobalsGuard globals_;
    TempDir tmp_;
};

// Every named item of the table, menu bar and toolbar.
std::vector<std::string> ItemNames() {
    std::vector<std::string> names;
    for (const MainItem& item : MainItems())
        if (*item.name) names.push_back(item.name);
    return names;
}

}  // namespace

// Each state applies its section (matched without regard to case), or none; an item
// without keys in the section is hidden and disabled, a Boolean "True" reads as
// false, [_Caption] renames in every state; menu separators keep their state.
TEST_F(MainWindow, MenuStatesByTable) {
    WriteMenuSet(
        "[Zb_initialize]\r\nTbxNewVisible=1\r\nTbxNewEnabled=1\r\n"
        "[ZB_NEW]\r\nTbxOpenVisible=1\r\nTbxOpenEnabled=1\r\nTBXBSVisible=True\r\nTBXBSEnabled=True\r\n"
        "[Tb_initialize]\r\nTbxCloseVisible=1\r\nTbxCloseEnabled=1\r\n"
        "[TB_NEW]\r\nTbxSaveVisible=1\r\nTbxSaveEnabled=1\r\nTBSeparatorItem2Visible=1\r\n"
        "[_Caption]\r\nTbxNewCaption=新建工程\r\n");
    TfrmMain main;
    const struct {
        int wParam, lParam;
        const char* shown;  // the one item of the section, or "" for every item
    } cases[] = {
        {0, 0, "TbxNew"},   {2, 0, "TbxNew"},   {1, 0, "TbxOpen"}, {0, 1, "TbxClose"}, {2, 1, "TbxClose"},
        {1, 1, "TbxSave"},  {0, 2, ""},         {1, 2, ""},        {7, 2, ""},         {3, 0, ""},
        {3, 1, ""},         {1, 4, ""},         {0, -1, ""},
    };
    for (const auto& c : cases) {
        // A section state before each case, so that "all" shows.
        main.ApplyMenuState(ProjectState::None, MenuMode::Tendering);
        main.ApplyMenuState(static_cast<ProjectState>(c.wParam), static_cast<MenuMode>(c.lParam));
        for (const std::string& name : ItemNames()) {
            QAction* a = main.Item(name);
            ASSERT_NE(a, nullptr) << name;
            const bool expected = !*c.shown || name == c.shown ||
                                  (std::string(c.shown) == "TbxSave" && name == "TBSeparatorItem2");
            EXPECT_EQ(a->isVisible(), expected) << c.wParam << "," << c.lParam << " " << name;
            const bool enabled = expected && name != "TBSeparatorItem2";
            if (*c.shown) {
                EXPECT_EQ(a->isEnabled(), enabled) << c.wParam << "," << c.lParam << " " << name;
            }
        }
        for (QAction* sep : main.Submenu("SpTFile")->actions())
            if (sep->isSeparator()) {
                EXPECT_TRUE(sep->isVisible());
            }
        EXPECT_EQ(main.Item("TbxNew")->text(), QStringLiteral("新建工程"));
    }
}

// The check's lock disables the six items and changes nothing else.
TEST_F(MainWindow, CheckLockDisablesSixItems) {
    TfrmMain main;
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    main.ApplyMenuState(ProjectState::None, MenuMode::CheckLock);
    const std::set<std::string> locked = {"TspSave", "TspImport", "TspCalCheck", "TspCheck", "TbxExport", "TbxSave"};
    for (const std::string& name : ItemNames()) {
        EXPECT_TRUE(main.Item(name)->isVisible()) << name;
        EXPECT_EQ(main.Item(name)->isEnabled(), !locked.count(name)) << name;
    }
}

// Every command item carries its command but the two the form hides without an action;
// submenus and separators carry none.
TEST(MainItemsTable, CommandsInTheTable) {
    for (const MainItem& item : MainItems()) {
        const std::string name = item.name;
        const bool inert = item.kind != MainItem::Kind::Action || name == "TbxStyle" || name == "TbxLock";
        EXPECT_EQ(item.command == nullptr, inert) << name;
    }
}

// Without MenuSet.ini every item is hidden in the side's first state.
TEST_F(MainWindow, MissingMenuSetHidesEverything) {
    g_SetInfo.TenderSide = true;
    TfrmMain main;
    for (const std::string& name : ItemNames()) EXPECT_FALSE(main.Item(name)->isVisible()) << name;
    EXPECT_EQ(main.Item("TspImport")->text(), QStringLiteral("导入招标清单"));
}

// The report submenus list the templates of their folders once a project is open,
// in menu order; a chosen report goes to the report hook with its side.
TEST_F(MainWindow, ReportMenus) {
    for (const char* f : {"招标报表/投标10汇总.xrp", "招标报表/投标01封面.xrp", "招标报表/a.xrp", "招标报表/b.txt",
                          "投标报表/表1 封面.xrp"}) {
        std::filesystem::create_directories((tmp_ / f).parent_path());
        tovk::testing::WriteBytes(tmp_ / f, "");
    }
    g_SetInfo.TenderSide = true;
    TfrmMain main;
    QMenu* tender = main.Submenu("SpTBXSubmenuItem1");
    QMenu* bid = main.Submenu("SpTBXSubmenuItem2");
    main.ApplyMenuState(ProjectState::Open, MenuMode::Tendering);
    EXPECT_TRUE(tender->actions().isEmpty()) << "no document window, no reports";

    main.mdiArea->addSubWindow(new QWidget)->show();
    main.ApplyMenuState(ProjectState::Open, MenuMode::Tendering);
    QStringList names;
    for (QAction* a : tender->actions()) names << a->text();
    EXPECT_EQ(names, (QStringList{"a", "投标01封面", "投标10汇总"}));
    ASSERT_EQ(bid->actions().size(), 1);
    EXPECT_EQ(bid->actions()[0]->text(), QStringLiteral("表1 封面"));

    std::vector<std::pair<std::string, bool>> runs;
    main.onReport = [&](const std::string& name, bool tenderReport) { runs.emplace_back(name, tenderReport); };
    tender->actions()[1]->trigger();
    bid->actions()[0]->trigger();
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, bool>>{{"投标01封面", true}, {"表1 封面", false}}));

    // The bidding side rebuilds only the bid reports; a rebuild replaces the items.
    g_SetInfo.TenderSide = false;
    std::filesystem::remove(tmp_ / "投标报表/表1 封面.xrp");
    main.ApplyMenuState(ProjectState::Open, MenuMode::Bidding);
    EXPECT_EQ(tender->actions().size(), 3);
    EXPECT_TRUE(bid->actions().isEmpty());
}

TEST_F(MainWindow, StatusBarAndBackground) {
    g_SetInfo.TenderSide = false;
    TfrmMain main;
    main.SetStatusFile(QStringLiteral("/p/投标文件/x.SL"));
    EXPECT_EQ(main.SBState[3]->text(), QStringLiteral("当前状态：【投标】"));
    EXPECT_EQ(main.SBState[2]->text(), QStringLiteral("/p/投标文件/x.SL"));
    EXPECT_TRUE(main.mdiArea->BackPicture().isNull());

    g_SetInfo.TenderSide = true;
    std::filesystem::create_directory(tmp_ / "工程资源");
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(QString::fromStdString((tmp_ / "工程资源/backpic.bmp").string()), "BMP"));
    TfrmMain tender;
    tender.SetStatusFile(QString());
    EXPECT_EQ(tender.SBState[3]->text(), QStringLiteral("当前状态：【招标】"));
    EXPECT_EQ(tender.mdiArea->BackPicture().size(), QSize(8, 6));
}

// A long project path never runs over the side's panel: it is drawn elided in the
// middle, and its tooltip is the whole path.
TEST_F(MainWindow, StatusBarPanelsNeverOverlap) {
    TfrmMain main;
    main.show();
    const QString path = QString::fromStdString(g_AppPath) + QStringLiteral("招标文件/") + QString(80, QChar(u'某')) +
                         QStringLiteral("水库除险加固工程.SL");
    main.SetStatusFile(path);
    for (int width : {1024, 800, 1280}) {
        main.resize(width, 700);
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_FALSE(main.SBState[i]->geometry().intersects(main.SBState[j]->geometry()))
                    << width << ": panels " << i << " and " << j;
        EXPECT_LE(main.SBState[3]->geometry().right(), main.statusBar()->contentsRect().right()) << width;
        auto* file = qobject_cast<ElidedLabel*>(main.SBState[2]);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->ShownText().contains(QChar(0x2026))) << width;
        EXPECT_TRUE(file->ShownText().endsWith(QStringLiteral("工程.SL"))) << width;
        EXPECT_EQ(file->toolTip(), path);
    }
}

// A blocked command does nothing while a check runs.
TEST_F(MainWindow, BlockedWhileBusy) {
    TfrmMain main;
    main.show();
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    g_Busy = true;
    main.Item("TspExit")->trigger();
    EXPECT_TRUE(main.isVisible());
    g_Busy = false;
    main.Item("TspExit")->trigger();
    EXPECT_FALSE(main.isVisible());
}

// The shipped MenuSet.ini names every item of the window, toolbar separators too,
// with both keys (integers) in each state; New shows only on the tendering side.
TEST_F(MainWindow, ShippedMenuSet) {
    const std::filesystem::path dist(TOVK_DIST_DIR);
    const IniFile ini(dist / "MenuSet.ini");
    ASSERT_TRUE(ini.Loaded());
    for (const char* section : {"Zb_initialize", "Zb_New", "Tb_initialize", "tb_new"})
        for (const std::string& name : ItemNames())
            for (const char* key : {"Visible", "Enabled"})
                EXPECT_TRUE(ParseInt32(ini.Find(section, name + key).value_or("x")))
                    << section << " " << name << key;
    g_AppPath = dist.string() + "/";
    for (bool tenderSide : {true, false}) {
        g_SetInfo.TenderSide = tenderSide;
        TfrmMain main;
        EXPECT_EQ(main.Item("TbxNew")->isVisible(), tenderSide);
        EXPECT_TRUE(main.Item("TbxOpen")->isEnabled());
        EXPECT_FALSE(main.Item("TbxSave")->isVisible());
        main.ApplyMenuState(ProjectState::Open, tenderSide ? MenuMode::Tendering : MenuMode::Bidding);
        EXPECT_TRUE(main.Item("TbxSave")->isEnabled());
        EXPECT_FALSE(main.Item("TbxStyle")->isVisible());
        EXPECT_EQ(main.Item("TspSetPS")->isVisible(), !tenderSide);
    }
}

// 公司主页 and 检查更新 appear only with a web address to open, in every menu state;
// an address the system cannot open is named in a message.
TEST_F(MainWindow, WebItemsOnlyWithAnAddress) {
    struct Case {
        const char* homePage;
        const char* download;
        bool homeShown, updateShown;
    } cases[] = {
        {"", "", false, false},
        {"http://tovk.example.org/", "", true, false},
        {"ftp://tovk.example.org/", "https://tovk.example.org/d", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.homePage) + " " + c.download);
        WriteConfig(c.homePage, c.download);
        WriteMenuSet(
            "[Zb_initialize]\r\nTbxHomePageVisible=1\r\nTbxHomePageEnabled=1\r\nTbxUpdateVisible=1\r\n"
            "TbxUpdateEnabled=1\r\nTbxHelpVisible=1\r\nTbxHelpEnabled=1\r\n");
        g_SetInfo.TenderSide = true;
        TfrmMain main;
        for (MenuMode mode : {MenuMode::Tendering, MenuMode::Maintenance}) {
            main.ApplyMenuState(ProjectState::None, mode);
            EXPECT_TRUE(main.Item("TbxHelp")->isVisible());
            EXPECT_EQ(main.Item("TbxHomePage")->isVisible(), c.homeShown);
            EXPECT_EQ(main.Item("TbxUpdate")->isVisible(), c.updateShown);
        }
    }

    // The system has no browser: the address is named.
    WriteConfig("http://tovk.example.org/", "");
    TfrmMain main;
    main.ApplyMenuState(ProjectState::None, MenuMode::Maintenance);
    QStringList asked;
    ScopedUrlOpener noBrowser([&](const QUrl& url) {
        asked << url.toString();
        return false;
    });
    tovk::testing::FakeInteraction ui;
    main.Item("TbxHomePage")->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("http://tovk.example.org/")});
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "无法打开网址[http://tovk.example.org/]，请确认系统已设置默认浏览器。");
}

// The program folder's pictures: a picture above each toolbar command's caption (none
// without the folder's pictures), and the background painted centred in the MDI area.
TEST_F(MainWindow, PicturesOfTheProgramFolder) {
    {
        TfrmMain bare;
        EXPECT_TRUE(bare.Item("TspNew")->icon().isNull());
    }
    std::filesystem::copy(std::filesystem::path(TOVK_DIST_DIR) / "工程资源", tmp_ / "工程资源");
    TfrmMain main;
    for (QAction* a : main.stbTopMenu->actions())
        EXPECT_EQ(a->icon().isNull(), a->isSeparator()) << a->objectName().toStdString();

    const QImage back = main.mdiArea->BackPicture().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(back.isNull());
    main.mdiArea->resize(back.width() + 200, back.height() + 100);
    const QImage shown = main.mdiArea->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint offset((shown.width() - back.width()) / 2, (shown.height() - back.height()) / 2);
    for (const QPoint p : {QPoint(0, 0), QPoint(back.width() / 2, back.height() / 2),
                           QPoint(back.width() - 1, back.height() - 1)})
        EXPECT_EQ(shown.pixel(p + offset), back.pixel(p)) << p.x() << "," << p.y();
    EXPECT_NE(shown.pixel(0, 0), back.pixel(0, 0)) << "the corner is the area's own";
}
