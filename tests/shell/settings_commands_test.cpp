// The main window's three settings commands driven through its actions (offscreen,
// a program folder with the staged grid layout and Config.ini): the menu settings
// shown at the next menu state, the tab settings only in maintenance mode and then
// the project window's layout, the column settings of the current grid and then that
// grid's columns, and a failed write reported by the error handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "data/base/number.h"
#include "data/gui/guard.h"
#include "data/globals.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "shell/mainwindow.h"
#include "shell/settings/column_settings.h"
#include "shell/settings/menu_settings.h"
#include "shell/settings/settings_grid.h"
#include "shell/settings/tab_settings.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/when_shown.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::FakeInteraction;
using tovk::testing::TempDir;
using tovk::testing::WhenShown;
namespace fs = std::filesystem;

namespace {

QTreeWidgetItem* RowNamed(const QTreeWidget& tree, int column, const char* name) {
    for (QTreeWidgetItem* item : ItemsInTreeOrder(tree))
        if (item->text(column) == QLatin1String(name)) return item;
    return nullptr;
}

// How a grid's columns look: order, caption (a trailing line break cannot pass
// through an ini value), width, alignments, type, field key, visibility and lock.
using ColumnLook = std::tuple<std::string, std::string, int, int, int, int, std::string, bool, bool>;
std::vector<ColumnLook> Look(const GridView& grid) {
    std::vector<ColumnLook> look;
    const GridStore& s = grid.Store();
    for (int p = 0; p < s.ColumnCount(); ++p) {
        const GridColumn& c = s.Column(p);
        look.emplace_back(c.name, std::string(TrimBlanks(c.caption)), c.width, c.alignment, c.alignmentVert, c.type,
                          c.fieldKey, c.visible, c.locked);
    }
    return look;
}

class SettingsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        const fs::path dist(TOVK_DIST_DIR);
        for (const char* f : {"GridColumns.ini", "Config.ini"}) fs::copy_file(dist / f, tmp_ / f);
        // The settings items and 新建 are shown in both tendering-side states.
        std::string menu;
        for (const char* section : {"[Zb_initialize]", "[Zb_New]"}) {
            menu += std::string(section) + "\r\n";
            for (const char* item : {"TbxMeunSet", "TbxFrmSet", "TbxRowSet", "TbxNew"})
                menu += std::string(item) + "Visible=1\r\n" + item + "Enabled=1\r\n";
        }
        tovk::testing::WriteBytes(tmp_ / "MenuSet.ini", menu);
        ASSERT_TRUE(InitApplicationPaths(tmp_.path().string()));
        g_SetInfo.TenderSide = true;
        g_MaintenanceMode = false;
    }
    // The main window with a project window laid out, shown and active.
    TfrmChild* OpenWindow() {
        main_ = std::make_unique<TfrmMain>();
        auto child = std::make_unique<TfrmChild>();
        TfrmChild* w = child.get();
        w->ApplyLayout();
        main_->AddChild(std::move(child));
        main_->resize(1200, 800);
        main_->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        return w;
    }
    // Puts the input focus into the grid, which becomes the current grid.
    static GridView* Focus(TfrmChild& w, const char* page, const char* subPage, const char* grid) {
        w.CxPCMain()->setCurrentWidget(w.findChild<QWidget*>(page));
        if (subPage) {
            QWidget* sub = w.findChild<QWidget*>(subPage);
            qobject_cast<QTabWidget*>(sub->parentWidget()->parentWidget())->setCurrentWidget(sub);
        }
        GridView* v = w.Grid(grid);
        v->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.CurrentGrid(), v);
        return v;
    }
    void Trigger(const char* item) { main_->Item(item)->trigger(); }
    std::string Bytes(const char* file) const { return tovk::testing::ReadBytes(tmp_ / file); }

    tovk::testing::GlobalsGuard globals_;
    TempDir tmp_;
    std::unique_ptr<TfrmMain> main_;
};

TEST_F(SettingsCommands, MenuCaptionShowsAtTheNextMenuState) {
    main_ = std::make_unique<TfrmMain>();
    WhenShown<TfrmMenu>([](TfrmMenu& d) {
        QTreeWidget& t = *d.DataViewSetMenu;
        QTreeWidgetItem* row = RowNamed(t, TfrmMenu::kName, "TbxNew");
        ASSERT_NE(row, nullptr);
        t.setCurrentItem(row, TfrmMenu::kCaption);
        t.editItem(row, TfrmMenu::kCaption);
        auto* editor = t.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insert(QStringLiteral("新建工程"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        d.btnOk->click();
    });
    Trigger("TbxMeunSet");
    EXPECT_EQ(main_->Item("TbxNew")->text(), "新建");
    main_->ApplyMenuState(ProjectState::Open, MenuMode::Tendering);
    EXPECT_EQ(main_->Item("TbxNew")->text(), "新建工程");
    EXPECT_TRUE(main_->Item("TbxNew")->isVisible());
    EXPECT_EQ(IniFile(tmp_ / "MenuSet.ini").Find("_Caption", "TbxNewCaption"), "新建工程");
}

// Outside maintenance mode the tab settings are refused; in it, the confirmed
// settings are laid out at once: a caption changed, a page hidden on this side.
TEST_F(SettingsCommands, TabSettingsOnlyInMaintenanceModeThenTheLayout) {
    FakeInteraction ui;
    TfrmChild* w = OpenWindow();
    const std::string config = Bytes("Config.ini");
    Trigger("TbxFrmSet");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "不处于二次开发状态下，不能进行列设置！");
    EXPECT_EQ(Bytes("Config.ini"), config);

    g_MaintenanceMode = true;
    WhenShown<TfrmSetTabSheet>([](TfrmSetTabSheet& d) {
        QTreeWidget& t = *d.DataViewTabSet;
        RowNamed(t, TfrmSetTabSheet::kName, "CxTSjbxx")->setText(TfrmSetTabSheet::kCaption, QStringLiteral("工程信息"));
        QTreeWidgetItem* other = RowNamed(t, TfrmSetTabSheet::kName, "CxTSqtxm");
        SetChecked(other, TfrmSetTabSheet::kFirstCheck, false);  // 招标显示
        d.btnOk->click();
    });
    Trigger("TbxFrmSet");
    QTabWidget& pages = *w->CxPCMain();
    EXPECT_EQ(pages.tabText(pages.indexOf(w->findChild<QWidget*>("CxTSjbxx"))), "工程信息");
    EXPECT_FALSE(pages.isTabVisible(pages.indexOf(w->findChild<QWidget*>("CxTSqtxm"))));
    EXPECT_TRUE(pages.isTabVisible(pages.indexOf(w->findChild<QWidget*>("CxTSlxxm"))));
    EXPECT_EQ(IniFile(tmp_ / "Config.ini").ReadString("Maintenance", "PasswordHash", ""),
              IniFile(fs::path(TOVK_DIST_DIR) / "Config.ini").ReadString("Maintenance", "PasswordHash", "?"));
}

// Confirmed without changes, the column settings change nothing the window shows,
// in maintenance mode (every column) and, laid out anew, outside it.
TEST_F(SettingsCommands, ColumnSettingsConfirmedUnchangedKeepTheLook) {
    std::vector<ColumnLook> before;
    {
        TfrmChild shipped;
        shipped.ApplyLayout();
        before = Look(*shipped.Grid("DataViewJDGC"));
    }
    g_MaintenanceMode = true;
    TfrmChild* w = OpenWindow();
    GridView* grid = Focus(*w, "CxTSfbfx", "CxTSfbfxjdgc", "DataViewJDGC");
    const std::vector<ColumnLook> maintenance = Look(*grid);
    WhenShown<TfrmSetColumns>([](TfrmSetColumns& d) { d.btnOk->click(); });
    Trigger("TbxRowSet");
    EXPECT_EQ(Look(*grid), maintenance);
    EXPECT_EQ(IniFile(tmp_ / "GridColumns.ini").ReadInteger("DataViewJDGC", "CxTLCJdgc_uid_Order", -1), 33);

    g_MaintenanceMode = false;
    TfrmChild after;
    after.ApplyLayout();
    EXPECT_EQ(Look(*after.Grid("DataViewJDGC")), before);
}

// The third row moved up twice is the grid's first column once confirmed, and the
// grid shows every column, also those the side does not see.
TEST_F(SettingsCommands, ColumnSettingsReorderTheCurrentGridAndShowEveryColumn) {
    TfrmChild* w = OpenWindow();
    GridView* grid = Focus(*w, "CxTSjbxx", nullptr, "DataViewjbxx");
    GridStore& s = grid->Store();
    const std::string third = s.Column(2).name;
    ASSERT_FALSE(s.Column(s.FindColumnByName("CxTLCUID")).visible);
    WhenShown<TfrmSetColumns>([](TfrmSetColumns& d) {
        d.DataViewClinet->setCurrentItem(d.DataViewClinet->topLevelItem(2));
        d.btnBtnPrior->click();
        d.btnBtnPrior->click();
        d.btnOk->click();
    });
    Trigger("TbxRowSet");
    EXPECT_EQ(s.Column(0).name, third);
    for (int p = 0; p < s.ColumnCount(); ++p) EXPECT_TRUE(s.Column(p).visible) << s.Column(p).name;
}

// A write that fails reaches the error handler; the file and the grid stay as they
// were. Without a current grid nothing opens.
TEST_F(SettingsCommands, FailedColumnSettingsWriteIsReported) {
    FakeInteraction ui;
    TfrmChild* w = OpenWindow();
    Trigger("TbxRowSet");  // no current grid yet
    EXPECT_TRUE(ui.Messages().empty());

    GridView* grid = Focus(*w, "CxTSjbxx", nullptr, "DataViewjbxx");
    const std::vector<ColumnLook> look = Look(*grid);
    const std::string file = Bytes("GridColumns.ini");
    ASSERT_TRUE(tovk::testing::BlockTemporaryFiles(tmp_.path()));

    WhenShown<TfrmSetColumns>([](TfrmSetColumns& d) {
        d.btnBtnNext->click();
        d.btnOk->click();
    });
    Trigger("TbxRowSet");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, kUnexpectedErrorText);
    EXPECT_EQ(Bytes("GridColumns.ini"), file);
    EXPECT_EQ(Look(*grid), look);
}

}  // namespace
