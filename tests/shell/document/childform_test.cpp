// The project window: pages, panels, buttons and columns as the layout files, the
// side and maintenance mode shape them; layout changes and saving; the editing rule;
// the basic-information edit; and the grid operations of the window's interface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/ini_file.h"
#include "data/database.h"
#include "data/globals.h"
#include "shell/document/child_layout.h"
#include "shell/document/childform.h"
#include "shell/document/grid_defs.h"
#include "shell/document/grid_model.h"
#include "shell/document/grid_view.h"
#include "shell/excel/excel_export.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/shell/document/program_folder_test_base.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/qt/typing.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::AddBill;
using tovk::testing::AddRow;
using tovk::testing::TempDir;
using tovk::testing::Uid;
using tovk::testing::UidText;

namespace {

class ChildFormTest : public tovk::testing::ProgramFolderTest {
protected:
    static bool ColumnHidden(TfrmChild& w, const char* grid, const char* column) {
        GridView& v = *w.Grid(grid);
        return v.isColumnHidden(v.Model().ViewColumn(v.Store().FindColumnByName(column)));
    }
    static bool Hidden(TfrmChild& w, const char* name) { return w.findChild<QWidget*>(name)->isHidden(); }
};

TEST_F(ChildFormTest, ShowsColumnsButtonsAndPanelsBySideAndMode) {
    WriteIni("Config.ini", {{"ZbAdd", "CxTSjbxx", "1"}});
    struct Case {
        bool tender, maintenance;
        bool identityShown, addShown, insertShown, basicPanelShown, otherPanelsShown, lowerShown, subButtonsShown,
            choicesEnabled;
    } cases[] = {
        {true, false, false, true, false, true, false, false, true, true},
        {false, false, false, false, false, false, false, true, false, false},
        {true, true, true, true, true, true, true, true, true, true},
        {false, true, true, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tender ? "tendering" : "bidding") + (c.maintenance ? " maintenance" : ""));
        g_SetInfo.TenderSide = c.tender;
        g_MaintenanceMode = c.maintenance;
        TfrmChild w;
        w.ApplyLayout();
        EXPECT_EQ(ColumnHidden(w, "DataViewjbxx", "CxTLCUID"), !c.identityShown);
        EXPECT_EQ(ColumnHidden(w, "DataViewjbxx", "CxTLCYyh"), !c.identityShown);
        EXPECT_FALSE(ColumnHidden(w, "DataViewjbxx", "CxTLCName"));
        EXPECT_FALSE(ColumnHidden(w, "DataViewJZGC", "CxTLCJzgc_Labor"));
        EXPECT_EQ(Hidden(w, "btnAdd"), !c.addShown);
        EXPECT_EQ(Hidden(w, "btnInsert"), !c.insertShown);
        EXPECT_EQ(Hidden(w, "btn2"), !c.insertShown);
        EXPECT_EQ(Hidden(w, "pnlbot"), !c.basicPanelShown);
        for (const char* panel : {"pnlflb", "pnljzbb", "pnlcsbb", "pnlRcjzyclb", "pnlRcjJxtbb", "pnl1"})
            EXPECT_EQ(Hidden(w, panel), !c.otherPanelsShown) << panel;
        EXPECT_EQ(Hidden(w, "btnFDJImport"), !c.maintenance);  // no tag: only in maintenance mode
        for (const char* panel : {"pnljzb", "pnljdb", "pnljsb", "pnlCSXM"}) EXPECT_EQ(Hidden(w, panel), !c.lowerShown);
        for (const char* panel : {"pnlJZR", "pnlJS_R", "pnlCS_R"}) EXPECT_EQ(Hidden(w, panel), !c.subButtonsShown);
        for (const char* box : {"cbbgcxz", "cbbgclb", "cbbgcdq"})
            EXPECT_EQ(w.findChild<QComboBox*>(box)->isEnabled(), c.choicesEnabled);
    }
}

TEST_F(ChildFormTest, TabsFollowConfigPerSideAndTheWindowOpensOnBasicInformation) {
    WriteIni("Config.ini", {{"TabCaption", "CxTSqtxm", "其它项目"},
                         {"ZbVisibel", "CxTSlxxm", "0"},
                         {"TbVisibel", "CxTSrcjphb", "0"},
                         {"TbVisibel", "CxTFDJ", "0"}});
    for (bool tender : {true, false}) {
        SCOPED_TRACE(tender);
        g_SetInfo.TenderSide = tender;
        TfrmChild w;
        EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSjbxx");
        EXPECT_TRUE(w.CxPCMain()->tabBar()->isHidden());
        w.ApplyLayout();
        QTabWidget& main = *w.CxPCMain();
        auto tab = [&](QTabWidget& pages, const char* page) { return pages.indexOf(w.findChild<QWidget*>(page)); };
        EXPECT_EQ(main.tabText(tab(main, "CxTSqtxm")), "其它项目");
        EXPECT_EQ(main.tabText(tab(main, "CxTSgchz")), "工程汇总");
        EXPECT_EQ(main.isTabVisible(tab(main, "CxTSlxxm")), !tender);
        QTabWidget& rcj = *w.findChild<QTabWidget*>("CxPCrcj");
        EXPECT_EQ(rcj.isTabVisible(tab(rcj, "CxTSrcjphb")), tender);
        QTabWidget& prices = *w.findChild<QTabWidget*>("CxPCXZ");
        EXPECT_EQ(prices.isTabVisible(tab(prices, "CxTFDJ")), tender);
        // Maintenance mode does not change tab visibility.
        g_MaintenanceMode = true;
        w.ApplyLayout();
        EXPECT_EQ(main.isTabVisible(tab(main, "CxTSlxxm")), !tender);
        g_MaintenanceMode = false;
    }
}

// The shipped Config.ini of both program folders: every section the layout reads is
// there; every tab shows; the tendering side gets every tagged grid button, the
// bidding side only the resource pages' row buttons and the bill pages' Excel export.
// The other items, sporadic work and cost summary take no edits outside maintenance
// mode, so neither side shows their row or import buttons.
TEST_F(ChildFormTest, ShippedConfigShowsEveryTabAndEachSidesButtons) {
    const char* kinds[] = {"Add", "Insert", "Del", "DelAll", "Export", "Import"};
    const std::vector<std::string> biddingShown = {
        "btnZYCLADD", "btnZYCLInsert", "btnZYCLDel",  "btnZYCLDelALL", "btnCJHZAdd",     "btnCJHZInsert",
        "btnCJHZDel", "btnCJHZDelAll", "btnJGCLAdd",  "btnJGCLInsert", "btnJGCLDel",     "btnJGCLDelAll",
        "btnJGJXAdd", "btnJGJXInsert", "btnJGJXDel",  "btnJGJXDelAll", "btnPHBAdd",      "btnPHBInsert",
        "btnPHBDel",  "btnPHBDelALL",  "btnjxtbAdd",  "btnJXTBInsert", "btnJXTBDel",     "btnJXTBDelALL",
        "btnJZeXPORT", "btnJDExport",  "btnJSExport", "btnFDJCSExport"};
    for (const char* dist : {TOVK_DIST_DIR, TOVK_DIST_BIDDING_DIR}) {
        SCOPED_TRACE(dist);
        const IniFile shipped(std::filesystem::path(dist) / "Config.ini");
        ASSERT_TRUE(shipped.Loaded());
        for (const char* section : {"TabCaption", "ZbVisibel", "TbVisibel"})
            EXPECT_TRUE(shipped.SectionExists(section)) << section;
        for (const char* side : {"Zb", "Tb"})
            for (const char* kind : kinds) EXPECT_TRUE(shipped.SectionExists(std::string(side) + kind)) << side << kind;
        std::filesystem::copy_file(std::filesystem::path(dist) / "Config.ini", dir / "Config.ini",
                                   std::filesystem::copy_options::overwrite_existing);
        for (bool tender : {true, false}) {
            SCOPED_TRACE(tender ? "tendering" : "bidding");
            g_SetInfo.TenderSide = tender;
            TfrmChild w;
            w.ApplyLayout();
            for (QTabWidget* pages : w.findChildren<QTabWidget*>())
                for (int i = 0; i < pages->count(); ++i)
                    EXPECT_TRUE(pages->isTabVisible(i)) << pages->widget(i)->objectName().toStdString();
            EXPECT_EQ(w.CxPCMain()->tabText(w.CxPCMain()->indexOf(w.findChild<QWidget*>("CxTSrcj"))), "工料分析");
            int shown = 0;
            for (const ButtonPanelDef& p : GridButtonPanels())
                for (const GridButtonDef& b : p.buttons) {
                    const std::string_view page = p.page;
                    const bool readOnly = page == "CxTSqtxm" || page == "CxTSlxxm" || page == "CxTSgchz";
                    const bool expected = tender ? b.tag != 0 && !(readOnly && ChangesRows(b))
                                                 : std::find(biddingShown.begin(), biddingShown.end(), b.name) !=
                                                       biddingShown.end();
                    EXPECT_EQ(!Hidden(w, b.name), expected) << b.name;
                    shown += !Hidden(w, b.name);
                }
            EXPECT_EQ(shown, tender ? 6 * 6 + 3 + 6 * 4 : 6 * 4 + 4);
            // Panels with no button left are hidden on the bidding side.
            EXPECT_EQ(Hidden(w, "pnlbot"), !tender);
            EXPECT_FALSE(Hidden(w, "pnljzbb"));
            EXPECT_FALSE(Hidden(w, "pnlRcjzyclb"));
        }
    }
}

// The shipped widths at the default font: every shown column holds its caption, and
// the columns of codes, names, units, contents and remarks hold a typical content.
TEST_F(ChildFormTest, ShippedWidthsFitCaptionsAndTypicalContents) {
    TfrmChild w;
    w.ApplyLayout();
    for (const GridDef& def : kGridDefs) {
        GridView& v = *w.Grid(def.name);
        for (int p = 0; p < v.Store().ColumnCount(); ++p) {
            const int c = v.Model().ViewColumn(p);
            if (v.isColumnHidden(c)) continue;
            EXPECT_GE(v.columnWidth(c), v.header()->sectionSizeHint(c)) << def.name << " " << v.Store().Column(p).name;
        }
    }
    struct Case {
        const char* grid;
        const char* column;
        const char* content;
    };
    const Case cases[] = {
        {"DataViewJZGC", "CxTLCJzgc_Code", "500101001001"},
        {"DataViewJDGC", "CxTLCJdgc_Code", "500101001001"},
        {"DataViewCSXM", "CxTLCCsxm_Code", "500101001001"},
        {"DataViewRcjzycl", "CxTLCZycl_Code", "500101001001"},
        {"DataViewJZGC", "CxTLCJzgc_Name", "金属结构设备及安装工程"},
        {"DataViewJZGC", "CxTLCJzgc_Unit", "m³/台时"},
        {"DataViewJZGC", "CxTLCJzgc_JAHJ", "12345678.90"},
        {"DataViewjbxx", "CxTLCContent", "某水库除险加固工程施工招标"},
        {"DataViewjbxx", "CxTLCRemark", "按招标文件要求填写"},
        {"DataViewflsz", "CxTLCFLSZ_Name", "金属结构设备安装工程"},
        {"DataViewgchz", "CxTLCGchz_Name", "金属结构设备及安装工程"},
    };
    for (const Case& c : cases) {
        GridView& v = *w.Grid(c.grid);
        const int column = v.Model().ViewColumn(v.Store().FindColumnByName(c.column));
        // The text and the cell's margins on both sides.
        const int needed = v.fontMetrics().horizontalAdvance(QString::fromUtf8(c.content)) +
                           2 * (v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1);
        EXPECT_GE(v.columnWidth(column), needed) << c.grid << " " << c.column;
    }
}

TEST_F(ChildFormTest, ColumnsFollowOrderCaptionsAndVisibilityOfTheFile) {
    // A section that sets no visibility hides every column outside maintenance mode;
    // duplicate orders keep the form's order among the tied columns.
    std::filesystem::remove(dir / "GridColumns.ini");
    WriteIni("GridColumns.ini", {{"DataViewjbxx", "CxTLCXh_Order", "8"},
                              {"DataViewjbxx", "CxTLCFlagLock_Order", "0"},
                              {"DataViewjbxx", "CxTLCUnit_Order", "0"},
                              {"DataViewjbxx", "CxTLCName_Caption", "项目名称"},
                              {"DataViewjbxx", "CxTLCContent_Width", "200"},
                              {"DataViewjbxx", "CxTLCRemark_Alignment", "2"}});
    TfrmChild w;
    w.ApplyLayout();
    GridStore& s = *w.Store("DataViewjbxx");
    std::vector<std::string> names;
    for (int p = 0; p < s.ColumnCount(); ++p) names.push_back(s.Column(p).name);
    EXPECT_EQ(names, (std::vector<std::string>{"CxTLCUnit", "CxTLCFlagLock", "CxTLCName", "CxTLCContent", "CxTLCRemark",
                                               "CxTLCYyh", "CxTLCBtx", "CxTLCUID", "CxTLCXh"}));
    EXPECT_EQ(s.Column(2).caption, "项目名称");
    EXPECT_EQ(s.Column(2).formCaption, "名称");
    EXPECT_EQ(s.Column(3).width, 200);
    EXPECT_EQ(s.Column(4).alignment, 2);
    for (int p = 0; p < s.ColumnCount(); ++p) EXPECT_FALSE(s.Column(p).visible) << p;
    EXPECT_TRUE(ColumnHidden(w, "DataViewJZGC", "CxTLCJzgc_Name"));  // no section at all

    // Without the file the grids stay as the form defines them.
    std::filesystem::remove(dir / "GridColumns.ini");
    TfrmChild plain;
    plain.ApplyLayout();
    EXPECT_EQ(plain.Store("DataViewjbxx")->Column(0).name, "CxTLCXh");
    EXPECT_FALSE(ColumnHidden(plain, "DataViewjbxx", "CxTLCUID"));
    EXPECT_EQ(plain.Store("DataViewJDGC")->Column(13).caption, "人工费\n");
    // The form's widths: 80, or what a longer caption needs, so that none is cut.
    GridView& fees = *plain.Grid("DataViewflsz");
    for (const char* name : {"CxTLCFLSZ_CSFS", "CxTLCFLSZ_GLF"}) {
        const int p = fees.Store().FindColumnByName(name);
        const int needed = fees.header()->sectionSizeHint(fees.Model().ViewColumn(p));
        EXPECT_EQ(fees.Store().Column(p).width, std::max(80, needed)) << name;
        EXPECT_GE(fees.columnWidth(fees.Model().ViewColumn(p)), needed) << name;
    }
    EXPECT_GT(fees.Store().Column(fees.Store().FindColumnByName("CxTLCFLSZ_CSFS")).width, 80);
}

// A project with three building-works items, opened in a window with the shipped
// layout.
class ChildDataTest : public ChildFormTest {
protected:
    void SetUp() override {
        ChildFormTest::SetUp();
        file = (dir / "ATemp.dat").string();
        {
            TYQDataBase db(file);
            for (uint32_t i = 1; i <= 3; ++i) {
                TFBFXRecord* r = AddBill(db.JZGC(), i, "8", i == 2 ? 6 : 11);
                r->Name.set("项目" + std::to_string(i));
                r->Labor = 100.0 * i + 0.25;
                r->Machine = 10.0 * i;
                r->Quantity = i;
            }
            // The first item's norm records: 3 resources, 2 fees.
            TFBFXDataItem& first = *db.JZGC().Items(0);
            for (uint32_t k = 0; k < 3; ++k) AddRow(first.DEHL(), 100 + k, -1)->Name.set("材料" + std::to_string(k));
            for (uint32_t k = 0; k < 2; ++k) AddRow(first.DEQF(), 200 + k, -1)->Name.set("费用" + std::to_string(k));
            AddRow(db.JBXX(), 50, 6)->Name.set("工程名称");
            db.SaveAll();
        }
        window = std::make_unique<TfrmChild>();
        window->InitData(file);
        window->ApplyLayout();
        window->LoadAll();
    }
    std::unique_ptr<TYQDataBase> Saved() {
        auto db = std::make_unique<TYQDataBase>(file);
        db->LoadAll();
        return db;
    }

    std::string file;
    std::unique_ptr<TfrmChild> window;  // made after the application
};

TEST_F(ChildDataTest, LayoutChangesNeverSaveAColumnIntoTheWrongField) {
    ASSERT_EQ(window->Store("DataViewJZGC")->RowCount(), 3);
    // Swap two field keys, move the lock and identity columns, rename the lock column
    // and give two columns one order.
    WriteIni("GridColumns.ini", {{"DataViewJZGC", "CxTLCJzgc_Labor_FlagSave", "材料费"},
                              {"DataViewJZGC", "CxTLCJzgc_Machine_FlagSave", "人工费"},
                              {"DataViewJZGC", "CxTLCJzgc_FlagLock_Order", "0"},
                              {"DataViewJZGC", "CxTLCJzgc_Xh_Order", "32"},
                              {"DataViewJZGC", "CxTLCJzgc_UID_Order", "1"},
                              {"DataViewJZGC", "CxTLCJzgc_Code_Order", "33"},
                              {"DataViewJZGC", "CxTLCJzgc_FlagLock_Caption", "锁定"},
                              {"DataViewJZGC", "CxTLCJzgc_Name_Order", "2"}});
    window->ApplyLayout();
    EXPECT_EQ(window->Control("DataViewJZGC")->LockColumn, 0);
    EXPECT_EQ(window->Control("DataViewJZGC")->UidColumn, 1);
    window->SaveAll({});
    auto db = Saved();
    ASSERT_EQ(db->JZGC().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TFBFXRecord& r = *db->JZGC().Rec(i);
        EXPECT_EQ(r.UID, Uid(static_cast<uint32_t>(i + 1)));
        EXPECT_EQ(r.FlagLock, i == 1 ? 6 : 11);
        // Each field from the column now bound to it: the shown texts changed places.
        EXPECT_EQ(r.Machine, 100.0 * (i + 1) + 0.25);
        EXPECT_EQ(r.Labor, 10.0 * (i + 1));
        EXPECT_EQ(r.Name.get(), "项目" + std::to_string(i + 1));
        EXPECT_EQ(r.Quantity, i + 1.0);
    }
    // Loaded and saved again under the new layout, nothing moves.
    window->LoadAll();
    window->SaveAll({});
    auto again = Saved();
    EXPECT_EQ(tovk::testing::TableBytes(again->JZGC()), tovk::testing::TableBytes(db->JZGC()));
}

TEST_F(ChildDataTest, SubGridsFollowTheFocusedBillRowAndNeverOutliveIt) {
    tovk::testing::FakeInteraction ui;  // answers Yes
    GridView& bills = *window->Grid("DataViewJZGC");
    GridStore& b = bills.Store();
    GridView& resourcesView = *window->Grid("DataViewJZ_DEHL");
    GridStore& resources = resourcesView.Store();
    GridStore& fees = *window->Store("DataViewJZ_DEQF");
    auto click = [&](TreeNode row) { bills.setCurrentIndex(bills.Model().IndexOf(row, 1)); };
    click(b.Child(nullptr, 0));
    EXPECT_EQ(resources.RowCount(), 3);
    EXPECT_EQ(fees.RowCount(), 2);
    const int name = resources.FindColumnByName("CxTLCJzgc_DEHL_Name");
    ASSERT_TRUE(resourcesView.Model().setData(
        resourcesView.Model().IndexOf(resources.Child(nullptr, 0), resourcesView.Model().ViewColumn(name)), "改过"));
    click(b.Child(nullptr, 1));
    EXPECT_EQ(resources.RowCount(), 0);
    click(b.Child(nullptr, 0));
    EXPECT_EQ(resources.CellText(resources.Child(nullptr, 0), name), "改过");
    // The building-works norm-resource buttons are named JD... and act on its grid.
    window->findChild<QPushButton*>("btnJDEHLAdd")->click();
    EXPECT_EQ(resources.RowCount(), 4);
    EXPECT_EQ(window->Store("DataViewJD_DEHL")->RowCount(), 0);
    window->findChild<QPushButton*>("btnJDEHLDel")->click();  // the added row, focused
    EXPECT_EQ(resources.RowCount(), 3);
    window->SaveAll({});
    EXPECT_EQ(Saved()->JZGC().Items(0)->DEHL().Rec(0)->Name.get(), "改过");
    EXPECT_EQ(Saved()->JZGC().Items(0)->DEQF().Count(), 2);

    // Reloading the bill grid leaves the sub-grids empty and detached.
    window->LoadAll();
    EXPECT_EQ(resources.RowCount(), 0);
    EXPECT_EQ(window->Control("DataViewJZ_DEHL")->Table(), nullptr);
    // Deleting the focused row while its norm rows are shown: the focus passes on.
    click(b.Child(nullptr, 0));
    ASSERT_EQ(fees.RowCount(), 2);
    g_SetInfo.TenderSide = false;  // lock 11: the bidding side's rows
    window->findChild<QPushButton*>("btnJZDel")->click();
    EXPECT_EQ(b.RowCount(), 2);
    EXPECT_EQ(b.FocusedRow(), b.Child(nullptr, 0));
    EXPECT_EQ(resources.RowCount(), 0);
    EXPECT_EQ(fees.RowCount(), 0);
    resourcesView.viewport()->repaint();
}

TEST_F(ChildDataTest, EditingFollowsTheLockTheSideAndMaintenanceMode) {
    GridView& v = *window->Grid("DataViewqtxm");
    GridStore& s = v.Store();
    const int lock = window->Control("DataViewqtxm")->LockColumn;
    const int name = s.FindColumnByName("CxTLCQtxm_Name");
    ASSERT_GE(lock, 0);
    struct Case {
        const char* lock;
        bool tender, maintenance, editable;
    } cases[] = {
        {"0", true, false, false}, {"0", false, false, false}, {"0", false, true, true},
        {"6", false, false, false}, {"11", false, false, true}, {"6", true, false, true},
        {"11", true, false, true},  {"", true, false, false},  {"-1", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + (c.tender ? " tendering" : " bidding") + (c.maintenance ? " maintenance" : ""));
        g_SetInfo.TenderSide = c.tender;
        g_MaintenanceMode = c.maintenance;
        TreeNode row = s.AppendRow();
        s.SetCellText(row, lock, c.lock);
        EXPECT_EQ(bool(v.Model().IndexOf(row, v.Model().ViewColumn(name)).flags() & Qt::ItemIsEditable), c.editable);
    }
    // A column the layout locks stays read-only whatever the lock.
    g_SetInfo.TenderSide = true;
    g_MaintenanceMode = false;
    WriteIni("GridColumns.ini", {{"DataViewqtxm", "CxTLCQtxm_Name_ZBLock", "1"}});
    window->ApplyLayout();
    TreeNode row = s.AppendRow();
    s.SetCellText(row, window->Control("DataViewqtxm")->LockColumn, "-1");
    const int moved = s.FindColumnByName("CxTLCQtxm_Name");
    EXPECT_FALSE(v.Model().IndexOf(row, v.Model().ViewColumn(moved)).flags() & Qt::ItemIsEditable);
}

// A generated document (FormalFlag set, blanks aside) takes edits only in maintenance
// mode, except its basic information; otherwise only the other-items, sporadic-work
// and cost-summary grids follow the mode and the rest keep their state. Each case
// switches the mode as the hotkey does, on one window, so the states carry over.
TEST_F(ChildDataTest, EditingStateFollowsTheGeneratedFlagAndMaintenanceMode) {
    const char* grids[] = {"DataViewjbxx", "DataViewqtxm", "DataViewlxxm", "DataViewgchz", "DataViewJZGC",
                           "DataViewRcjzycl"};
    for (const char* grid : grids) window->ApplyGridColumns(*window->Grid(grid), true, true);
    auto editable = [&](const char* grid) {
        GridView& v = *window->Grid(grid);
        GridStore& s = v.Store();
        const int lock = window->Control(grid)->LockColumn;
        EXPECT_GE(lock, 0) << grid;
        TreeNode row = s.AppendRow();
        s.SetCellText(row, lock, "-1");  // a lock every side may edit
        return bool(v.Model().IndexOf(row, v.Model().ViewColumn(lock)).flags() & Qt::ItemIsEditable);
    };
    struct Case {
        const char* flag;
        bool maintenance;
        bool jbxx, qtxm, lxxm, gchz, bills, resources, editors;
    } cases[] = {
        {"", false, true, false, false, false, true, true, true},
        {"", true, true, true, true, true, true, true, true},
        {" True ", false, true, false, false, false, false, false, false},
        {"True", true, true, true, true, true, true, true, true},
        {"True", false, true, false, false, false, false, false, false},
        {" ", true, true, true, true, true, false, false, false},  // the rest keep their state
    };
    g_SetInfo.TenderSide = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.flag + "]" + (c.maintenance ? " maintenance" : ""));
        g_PrjAttri.FormalFlag = c.flag;
        g_MaintenanceMode = c.maintenance;
        window->MaintenanceSwitched();
        for (const char* grid : grids) window->ApplyGridColumns(*window->Grid(grid), true, true);
        const bool expected[] = {c.jbxx, c.qtxm, c.lxxm, c.gchz, c.bills, c.resources};
        for (size_t i = 0; i < std::size(grids); ++i) EXPECT_EQ(editable(grids[i]), expected[i]) << grids[i];
        // The buttons that add, insert, delete or import rows follow their grid's
        // state, whatever the button settings show; the export buttons stay usable.
        for (auto panels : {GridButtonPanels(), SubGridButtonPanels()})
            for (const ButtonPanelDef& p : panels) {
                const bool rows = !window->Store(p.grid)->ReadOnly();
                for (const GridButtonDef& b : p.buttons)
                    EXPECT_EQ(window->findChild<QPushButton*>(b.name)->isEnabled(), !ChangesRows(b) || rows) << b.name;
            }
        EXPECT_EQ(window->findChild<QPushButton*>("btnQTAdd")->isEnabled(), c.qtxm);
        EXPECT_EQ(window->findChild<QPushButton*>("btnCJHZDelAll")->isEnabled(), c.resources);
        EXPECT_EQ(window->findChild<QPushButton*>("btnJZImport")->isEnabled(), c.bills);
        EXPECT_EQ(window->findChild<QPushButton*>("btnFDJImport")->isEnabled(), c.bills);
        EXPECT_TRUE(window->findChild<QPushButton*>("btnQTExport")->isEnabled());
        for (const char* editor : {"redtZMain", "redtTMain"})
            EXPECT_EQ(window->findChild<QTextEdit*>(editor)->isReadOnly(), !c.editors) << editor;
    }
}

// What a user types into a cell is what the cell's field can store: a numeric field's
// editor takes only a number ('.' as decimal point), an unfinished one keeps the
// cell, a finished one shows as the grid shows numbers; a bill row's kind is chosen
// from the kinds.
TEST_F(ChildDataTest, NumericCellsTakeOnlyNumbersAndTheKindOffersItsValues) {
    g_MaintenanceMode = true;
    window->MaintenanceSwitched();
    GridView& fees = *window->Grid("DataViewflsz");
    const TreeNode fee = fees.Store().AppendRow();
    GridView& bill = *window->Grid("DataViewJZGC");
    const TreeNode item = bill.Store().FirstRow();
    struct Case {
        GridView* grid;
        TreeNode row;
        const char* column;
        const char* typed;
        const char* stored;
    } cases[] = {
        {&fees, fee, "CxTLCFLSZ_FLID", "JZGC", ""},       // a text id is not an Int32
        {&fees, fee, "CxTLCFLSZ_FLID", "1.5", "15"},      // nor a fraction
        {&fees, fee, "CxTLCFLSZ_FLID", "-12", "-12"},
        {&fees, fee, "CxTLCFLSZ_GLF", "9,5", "95"},       // only '.' is the decimal point
        {&fees, fee, "CxTLCFLSZ_GLF", "9.5", "9.5"},
        {&fees, fee, "CxTLCFLSZ_GLF", "-", "9.5"},        // unfinished: the cell keeps its value
        {&bill, item, "CxTLCJzgc_Num", "ab12.5m", "12.5"},
        {&bill, item, "CxTLCJzgc_Num", "1.2e3", "1200"},   // shown as the grid shows numbers
        {&fees, fee, "CxTLCFLSZ_SJ", "7.0", "7"},
        {&bill, item, "CxTLCJzgc_Remark", "ab12.5m", "ab12.5m"},  // a text field takes any text
        {&fees, fee, "CxTLCFLSZ_flaglock", "x3", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        const int position = c.grid->Store().FindColumnByName(c.column);
        ASSERT_GE(position, 0);
        const QModelIndex index = c.grid->Model().IndexOf(c.row, c.grid->Model().ViewColumn(position));
        c.grid->setCurrentIndex(index);
        c.grid->edit(index);
        auto* editor = c.grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        const QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit is queued and the closed editor deleted later; an unfinished
        // number keeps the editor open until the user leaves it with Escape.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (open) {
            QTest::keyClick(open, Qt::Key_Escape);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_TRUE(open.isNull());
        EXPECT_EQ(c.grid->Store().CellText(c.row, position), c.stored);
    }

    // The kind column lists the kinds; an empty kind is kept until one is chosen.
    const int kind = bill.Store().FindColumnByName("CxTLCJzgc_Type");
    const TreeNode blank = bill.Store().AppendRow();
    const QModelIndex index = bill.Model().IndexOf(blank, bill.Model().ViewColumn(kind));
    bill.setCurrentIndex(index);
    bill.edit(index);
    auto* box = bill.viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 12);
    EXPECT_EQ(box->itemText(0), "");
    EXPECT_EQ(box->itemText(8), "8 清");
    EXPECT_EQ(box->itemText(11), "11 定费");
    box->setCurrentIndex(9);
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(bill.Store().CellText(blank, kind), "9");
}

// An empty number field holds the null marker. Wherever the window shows a cell (the
// grid, the cell's editor, a copy of the cell, the Excel export) the marker shows as
// an empty cell and real numbers as they are; editors committed unchanged store
// nothing, so the rows save back byte for byte. Typing into a marker cell stores the
// typed value; clearing a cell stores the field's empty value, as always.
TEST_F(ChildDataTest, TheNullMarkerShowsAsAnEmptyCellAndSavesBackUnchanged) {
    struct Case {
        const char* what;
        const char* column;  // the fee grid's 费率ID (Int32) or 管理费 (Double)
        std::variant<int32_t, double> stored;
        const char* shown;
    } cases[] = {
        {"Int32 marker", "CxTLCFLSZ_FLID", NullInt, ""},
        {"Double marker", "CxTLCFLSZ_GLF", NullDouble, ""},
        {"a real negative Int32", "CxTLCFLSZ_FLID", int32_t{-3}, "-3"},
        {"a real negative Double", "CxTLCFLSZ_GLF", -2.5, "-2.5"},
        {"Int32 zero", "CxTLCFLSZ_FLID", int32_t{0}, "0"},
        {"Double zero", "CxTLCFLSZ_GLF", 0.0, "0"},  // fee settings hide -1, not 0
    };
    g_MaintenanceMode = true;  // every column shown and editable
    window->MaintenanceSwitched();
    TFeeCalDataList& fees = window->Data()->FLSZ();
    uint32_t n = 300;
    for (const Case& c : cases) {
        TFeeCalRecord* r = AddRow(fees, n++, 6);
        r->Name.set(c.what);
        if (std::string_view(c.column) == "CxTLCFLSZ_FLID")
            r->RateID = std::get<int32_t>(c.stored);
        else
            r->Overhead = std::get<double>(c.stored);
    }
    const std::string before = tovk::testing::TableBytes(fees);
    window->LoadAll();
    GridView& view = *window->Grid("DataViewflsz");
    GridStore& store = view.Store();
    ASSERT_EQ(store.RowCount(), static_cast<int>(std::size(cases)));

    std::string error;
    ASSERT_TRUE(WriteGridWorkbook(store, dir / "fees.xlsx", &error)) << error;
    auto book = OpenWorkbook(dir / "fees.xlsx", &error);
    ASSERT_TRUE(book) << error;
    SheetData sheet;
    ASSERT_TRUE(book->ReadSheet(0, 34, sheet, &error)) << error;
    auto sheetColumn = [&](const char* column) {
        const std::string caption = store.Column(store.FindColumnByName(column)).caption;
        for (uint32_t c = 0; c < sheet.columns; ++c)
            if (sheet.At(0, c) == caption) return c;
        ADD_FAILURE() << "no sheet column " << caption;
        return uint32_t{0};
    };

    auto commit = [](QWidget* editor) {
        const QPointer<QWidget> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeNode row = store.Child(nullptr, i);
        const int position = store.FindColumnByName(c.column);
        const QModelIndex index = view.Model().IndexOf(row, view.Model().ViewColumn(position));
        EXPECT_EQ(index.data(Qt::DisplayRole).toString().toStdString(), c.shown);
        EXPECT_EQ(sheet.At(static_cast<uint32_t>(i) + 1, sheetColumn(c.column)), c.shown);
        view.setCurrentIndex(index);
        QApplication::clipboard()->setText(QStringLiteral("stale"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.shown);
        view.edit(index);
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), c.shown);
        commit(editor);  // unchanged
        ++i;
    }
    window->SaveAll({});
    EXPECT_EQ(tovk::testing::TableBytes(Saved()->FLSZ()), before);

    // Typed into the Double marker's cell, a value is stored; the real negative's
    // cell cleared stores fee settings' empty value, -1.
    auto retype = [&](int r, const char* column, const char* typed) {
        const QModelIndex index =
            view.Model().IndexOf(store.Child(nullptr, r), view.Model().ViewColumn(store.FindColumnByName(column)));
        view.setCurrentIndex(index);
        view.edit(index);
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, QString::fromUtf8(typed));
        commit(editor);
    };
    retype(1, "CxTLCFLSZ_GLF", "12.5");
    retype(3, "CxTLCFLSZ_GLF", "");
    retype(0, "CxTLCFLSZ_FLID", "7");
    window->SaveAll({});
    auto saved = Saved();
    EXPECT_EQ(saved->FLSZ().Rec(1)->Overhead, 12.5);
    EXPECT_EQ(saved->FLSZ().Rec(3)->Overhead, -1.0);
    EXPECT_EQ(saved->FLSZ().Rec(0)->RateID, 7);
    EXPECT_EQ(saved->FLSZ().Rec(2)->RateID, -3);
}

// The shown window with the keyboard focus on a grid of a page.
class ChildKeysTest : public ChildDataTest {
protected:
    GridView& Show(const char* page, const char* grid) {
        window->resize(1280, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->CxPCMain()->setCurrentWidget(window->findChild<QWidget*>(page));
        GridView& view = *window->Grid(grid);
        view.setFocus();
        return view;
    }
    // Makes the cell of row in the named column current.
    static void Select(GridView& view, TreeNode row, const char* column) {
        view.setCurrentIndex(view.Model().IndexOf(row, view.Model().ViewColumn(view.Store().FindColumnByName(column))));
    }
    static std::string Cell(GridView& view, TreeNode row, const char* column) {
        return view.Store().CellText(row, view.Store().FindColumnByName(column));
    }
};

// A bill row typed with the keyboard alone, from 序号 to 数量, is saved as typed.
TEST_F(ChildKeysTest, ABillRowTypedWithTheKeyboardAloneIsSavedAsTyped) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    GridView& bills = Show("CxTSfbfx", "DataViewJZGC");
    window->findChild<QPushButton*>("btnJZAdd")->click();
    bills.setFocus();
    const TreeNode row = bills.Store().FocusedRow();
    ASSERT_EQ(row, bills.Store().Child(nullptr, 3));
    Type(&bills, "1");
    Press(&bills, Qt::Key_Tab);
    Type(&bills, "500101001001");
    Press(&bills, Qt::Key_Tab);
    Type(&bills, "8");  // the kind's list picks 8
    Press(&bills, Qt::Key_Tab);
    Type(&bills, QStringLiteral("土方开挖"));
    Press(&bills, Qt::Key_Tab);
    Type(&bills, QStringLiteral("1.土类：三类土"));
    Press(&bills, Qt::Key_Return, Qt::AltModifier);  // a line break in the features
    Type(&bills, QStringLiteral("2.运距：1km"));
    Press(&bills, Qt::Key_Tab);
    Type(&bills, "m3");
    for (int i = 0; i < 3; ++i) Press(&bills, Qt::Key_Tab);  // over 系数 and 计算公式
    Type(&bills, "1.2e3");
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Num"), "1200");  // as the grid shows numbers
    EXPECT_EQ(bills.Store().FocusedRow(), row);  // the last row: Enter stays on it

    window->SaveAll({});
    const auto db = Saved();
    const TFBFXRecord& r = *db->JZGC().Rec(3);
    EXPECT_EQ(r.OrdCode.get(), "1");
    EXPECT_EQ(r.Code.get(), "500101001001");
    EXPECT_EQ(r.Type.get(), "8");
    EXPECT_EQ(r.Name.get(), "土方开挖");
    EXPECT_EQ(r.Attr.get(), "1.土类：三类土\r\n2.运距：1km");
    EXPECT_EQ(r.Unit.get(), "m3");
    EXPECT_EQ(r.Quantity, 1200.0);
    EXPECT_EQ(r.FlagLock, 6);
}

// The same row typed with the arrow keys between the cells, as in a spreadsheet:
// each arrow commits the cell typed and moves on, the name's and features' editors
// and the kind's list included. In edit mode (F2) the kind's list takes the arrows.
TEST_F(ChildKeysTest, ABillRowTypedWithArrowKeysIsSavedAsTyped) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    // A window with the shipped buttons: the tendering side's bills show 增加.
    std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "Config.ini", dir / "Config.ini");
    window = std::make_unique<TfrmChild>();
    window->InitData(file);
    window->ApplyLayout();
    window->LoadAll();
    GridView& bills = Show("CxTSfbfx", "DataViewJZGC");
    // A click on 增加 (which takes the focus, as a click on a button does under X)
    // gives the keyboard back to the grid, on the new row.
    auto* add = window->findChild<QPushButton*>("btnJZAdd");
    add->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(add->hasFocus());
    add->click();
    EXPECT_TRUE(bills.hasFocus());
    const TreeNode row = bills.Store().FocusedRow();
    ASSERT_EQ(row, bills.Store().Child(nullptr, 3));
    EXPECT_EQ(bills.Model().Node(bills.currentIndex()), row);
    Select(bills, row, "CxTLCJzgc_Code");
    Type(&bills, "500101003001");
    Press(&bills, Qt::Key_Right);
    Type(&bills, "8");
    Press(&bills, Qt::Key_Right);
    Type(&bills, QStringLiteral("石方开挖"));
    Press(&bills, Qt::Key_Right);
    Type(&bills, QStringLiteral("1.岩石类别：次坚石"));
    Press(&bills, Qt::Key_Return, Qt::AltModifier);
    Type(&bills, QStringLiteral("2.开挖深度：3m"));
    Press(&bills, Qt::Key_Right);
    Type(&bills, "m3");
    for (int i = 0; i < 3; ++i) Press(&bills, Qt::Key_Right);  // over 系数 and 计算公式
    Type(&bills, "800");
    Press(&bills, Qt::Key_Left);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Num"), "800");
    const QModelIndex formula = bills.currentIndex();
    EXPECT_EQ(bills.Store().Column(bills.Model().Position(formula.column())).name, "CxTLCJzgc_jsgs");
    // Back on the quantity, Enter after a retyped value commits it and moves down.
    Press(&bills, Qt::Key_Right);
    Type(&bills, "1200");
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(bills.Store().FocusedRow(), row);  // the last row: Enter stays on it

    // The kind: typing picks from the list and an arrow moves on; after F2 the
    // arrows choose in the list.
    const TreeNode first = bills.Store().Child(nullptr, 0);
    Select(bills, first, "CxTLCJzgc_Type");
    Type(&bills, "5");
    Press(&bills, Qt::Key_Down);
    EXPECT_EQ(Cell(bills, first, "CxTLCJzgc_Type"), "5");
    EXPECT_EQ(bills.Store().FocusedRow(), bills.Store().Child(nullptr, 1));
    Select(bills, first, "CxTLCJzgc_Type");
    Press(&bills, Qt::Key_F2);
    ASSERT_NE(qobject_cast<QComboBox*>(tovk::testing::KeyTarget(&bills)), nullptr);
    Press(&bills, Qt::Key_Down);
    EXPECT_EQ(bills.Store().FocusedRow(), first);
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, first, "CxTLCJzgc_Type"), "6");

    window->SaveAll({});
    const auto db = Saved();
    const TFBFXRecord& r = *db->JZGC().Rec(3);
    EXPECT_EQ(r.Code.get(), "500101003001");
    EXPECT_EQ(r.Type.get(), "8");
    EXPECT_EQ(r.Name.get(), "石方开挖");
    EXPECT_EQ(r.Attr.get(), "1.岩石类别：次坚石\r\n2.开挖深度：3m");
    EXPECT_EQ(r.Unit.get(), "m3");
    EXPECT_EQ(r.Quantity, 1200.0);
    EXPECT_EQ(db->JZGC().Rec(0)->Type.get(), "6");
}

// A block copied from a spreadsheet fills the bill rows from the current cell, each
// cell through its field's entry; the rows below the last are added as the grid's
// 增加 adds them, while the window shows that button; one message names what was
// cut, refused or skipped.
TEST_F(ChildKeysTest, ABlockPastedFillsBillRowsThroughTheirEntries) {
    using tovk::testing::Press;
    tovk::testing::FakeInteraction ui;
    // A window with the shipped buttons: the tendering side's bills show 增加.
    std::filesystem::copy_file(std::filesystem::path(TOVK_DIST_DIR) / "Config.ini", dir / "Config.ini");
    window = std::make_unique<TfrmChild>();
    window->InitData(file);
    window->ApplyLayout();
    window->LoadAll();
    GridView& bills = Show("CxTSfbfx", "DataViewJZGC");
    GridStore& store = bills.Store();
    const TreeNode second = store.Child(nullptr, 1), third = store.Child(nullptr, 2);
    store.SetCell(third, window->Control("DataViewJZGC")->LockColumn, int32_t{0});  // read-only on both sides
    const std::string third0 = Cell(bills, third, "CxTLCJzgc_Code");
    const std::string quantity = Cell(bills, second, "CxTLCJzgc_Num");
    const QString names(1200, QChar(0x56FD));  // 1200 x 国: 2400 bytes
    QApplication::clipboard()->setText(
        QStringLiteral("500101002001\t8\t石方开挖\t\"1.部位：坝体\r\n2.运距：1km\"\tm3\t\t\t约100\r\n"
                       "500101003001\t8\t土方回填\r\n"
                       "500101004001\t8\t%1\t\t立方米立方米立方米立方米\r\n")
            .arg(names));
    Select(bills, second, "CxTLCJzgc_Code");
    Press(&bills, Qt::Key_V, Qt::ControlModifier);

    ASSERT_EQ(store.ChildCount(nullptr), 4);
    const TreeNode added = store.Child(nullptr, 3);
    EXPECT_EQ(Cell(bills, second, "CxTLCJzgc_Code"), "500101002001");
    EXPECT_EQ(Cell(bills, second, "CxTLCJzgc_Atrr"), "1.部位：坝体\r\n2.运距：1km");
    EXPECT_EQ(Cell(bills, second, "CxTLCJzgc_Unit"), "m3");
    EXPECT_EQ(Cell(bills, second, "CxTLCJzgc_Num"), quantity);
    EXPECT_EQ(Cell(bills, third, "CxTLCJzgc_Code"), third0);
    EXPECT_EQ(Cell(bills, added, "CxTLCJzgc_Code"), "500101004001");
    EXPECT_EQ(Cell(bills, added, "CxTLCJzgc_Name"), names.left(1023).toStdString());
    EXPECT_EQ(Cell(bills, added, "CxTLCJzgc_Unit"), "立方米立方米立方米立");
    // The current cell stays where the block began.
    EXPECT_EQ(store.FocusedRow(), second);
    EXPECT_EQ(bills.currentIndex().column(), bills.Model().ViewColumn(store.FindColumnByName("CxTLCJzgc_Code")));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              "粘贴的内容有以下部分没有照原样粘贴：\n"
              "· 文字超出了单元格能存放的字节数（一个汉字占两个字节），多出的部分已去掉：第4行【项目名称】、第4行【单位】\n"
              "· 不是数字，没有粘贴：第2行【数量】“约100”\n"
              "· 单元格不能修改，没有粘贴：第3行【项目编码】、第3行【类别】、第3行【项目名称】");

    window->SaveAll({});
    const auto db = Saved();
    const TFBFXRecord& r = *db->JZGC().Rec(3);
    EXPECT_EQ(r.FlagLock, 6);  // as 增加 makes it, with an identity and a key
    EXPECT_NE(r.UID, Guid{});
    EXPECT_FALSE(r.Variable.get().empty());
    EXPECT_EQ(r.Type.get(), "8");
    EXPECT_EQ(r.Name.raw().size(), 2046u);
    EXPECT_EQ(db->JZGC().Rec(1)->Attr.get(), "1.部位：坝体\r\n2.运距：1km");

    // Without its 增加 shown the grid adds no rows: the rest is named.
    window->findChild<QPushButton*>("btnJZAdd")->hide();
    QApplication::clipboard()->setText(QStringLiteral("a\nb\n"));
    Select(bills, added, "CxTLCJzgc_Remark");
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(store.ChildCount(nullptr), 4);
    EXPECT_EQ(Cell(bills, added, "CxTLCJzgc_Remark"), "a");
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text, "粘贴的内容有以下部分没有照原样粘贴：\n· 表格最后一行的下面还有1行，没有粘贴");
}

// Typing and pasting keep a text within its field: its capacity in GBK bytes, and
// one line unless the field is multi-line; a cut is said at once.
TEST_F(ChildKeysTest, EntriesKeepWithinTheirFieldAndSaySoWhenCut) {
    using tovk::testing::Press;
    using tovk::testing::Type;
    tovk::testing::FakeInteraction ui;
    GridView& bills = Show("CxTSfbfx", "DataViewJZGC");
    const TreeNode row = bills.Store().Child(nullptr, 0);
    auto note = [&]() -> QLabel* { return bills.viewport()->findChild<QLabel*>("capacityNote"); };

    // Typed past the capacity: the editor takes no more and says so below itself.
    Select(bills, row, "CxTLCJzgc_Code");
    Type(&bills, QString(31, QLatin1Char('5')));
    ASSERT_NE(note(), nullptr);
    EXPECT_TRUE(note()->isVisible());
    EXPECT_TRUE(note()->text().startsWith(QStringLiteral("【项目编码】最多能存放30个字节"))) << note()->text().toStdString();
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Code"), std::string(30, '5'));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(note(), nullptr);  // gone with its editor

    // Pasted into a single-line editor: a tab and the line break become blanks, the
    // cell's CR LF at the end goes.
    QApplication::clipboard()->setText(QStringLiteral("立方米\t每台\r\n"));
    Select(bills, row, "CxTLCJzgc_Unit");
    Press(&bills, Qt::Key_F2);
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Unit"), "立方米 每台");

    // Pasted past the capacity into the name's editor: it keeps what fits and says
    // so below itself.
    const QString names(1200, QChar(0x56FD));
    QApplication::clipboard()->setText(names);
    Select(bills, row, "CxTLCJzgc_Name");
    Press(&bills, Qt::Key_F2);
    Press(&bills, Qt::Key_A, Qt::ControlModifier);
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(note(), nullptr);
    EXPECT_TRUE(note()->isVisible());
    EXPECT_TRUE(note()->text().startsWith(QStringLiteral("【项目名称】最多能存放2047个字节"))) << note()->text().toStdString();
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Name"), names.left(1023).toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Pasted into the features: the line breaks stay, a tab becomes a blank.
    QApplication::clipboard()->setText(QStringLiteral("1.部位：坝体\r\n2.强度\tC25\r\n"));
    Select(bills, row, "CxTLCJzgc_Atrr");
    Press(&bills, Qt::Key_F2);
    Press(&bills, Qt::Key_A, Qt::ControlModifier);
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    Press(&bills, Qt::Key_Return);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Atrr"), "1.部位：坝体\r\n2.强度 C25");

    // Pasted on the grid: the cell takes what fits, and a message names it.
    QApplication::clipboard()->setText(QString(13, QChar(0x7ACB)));  // 13 x 立
    Select(bills, row, "CxTLCJzgc_Unit");
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "立";
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Unit"), ten);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "粘贴到第1行【单位】的文字超出了它能存放的20个字节（一个汉字占两个字节），多出的部分已去掉。");
    // A text that is no number is not pasted into a number.
    QApplication::clipboard()->setText(QStringLiteral("约100"));
    Select(bills, row, "CxTLCJzgc_Num");
    const std::string quantity = Cell(bills, row, "CxTLCJzgc_Num");
    Press(&bills, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(bills, row, "CxTLCJzgc_Num"), quantity);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text, "“约100”不是数字，不能粘贴到第1行【数量】。");

    window->SaveAll({});
    const auto db = Saved();
    const TFBFXRecord& r = *db->JZGC().Rec(0);
    EXPECT_EQ(r.Code.get(), std::string(30, '5'));
    EXPECT_EQ(r.Attr.raw(), Utf8ToGbk("1.部位：坝体\r\n2.强度 C25"));
    EXPECT_EQ(r.Unit.raw().size(), 20u);
}

// The fee rates that the fee catalogue fills in on every open are read-only on both
// sides outside maintenance mode in the shipped layout; the other fee columns are not.
TEST_F(ChildFormTest, ShippedLayoutKeepsTheCataloguesFeeRatesReadOnly) {
    const char* rates[] = {"CxTLCFLSZ_GLF", "CxTLCFLSZ_GF", "CxTLCFLSZ_LR"};
    const char* others[] = {"CxTLCFLSZ_CSFS", "CxTLCFLSZ_SJ", "CxTLCFLSZ_DJYH", "CxTLCFLSZ_BZ"};
    for (bool tender : {true, false})
        for (bool maintenance : {false, true}) {
            SCOPED_TRACE(std::string(tender ? "tendering" : "bidding") + (maintenance ? " maintenance" : ""));
            g_SetInfo.TenderSide = tender;
            g_MaintenanceMode = maintenance;
            TfrmChild w;
            w.ApplyLayout();
            GridView& v = *w.Grid("DataViewflsz");
            const TreeNode row = v.Store().AppendRow();
            auto editable = [&](const char* column) {
                const int p = v.Store().FindColumnByName(column);
                return bool(v.Model().IndexOf(row, v.Model().ViewColumn(p)).flags() & Qt::ItemIsEditable);
            };
            for (const char* c : rates) EXPECT_EQ(editable(c), maintenance) << c;
            for (const char* c : others) EXPECT_TRUE(editable(c)) << c;
        }
    for (const char* dist : {TOVK_DIST_DIR, TOVK_DIST_BIDDING_DIR}) {
        const IniFile shipped(std::filesystem::path(dist) / "GridColumns.ini");
        for (const char* c : rates)
            for (const char* key : {"_ZBLock", "_TBLock"})
                EXPECT_TRUE(shipped.ReadBool("DataViewflsz", std::string(c) + key, false)) << dist << c << key;
    }
}

TEST_F(ChildDataTest, SavesAndLoadsEveryGridAndPassesErrorsOut) {
    tovk::testing::FakeInteraction ui;
    GridStore& basic = *window->Store("DataViewjbxx");
    ASSERT_EQ(basic.RowCount(), 1);
    window->findChild<QPushButton*>("btnAdd")->click();
    ASSERT_EQ(basic.RowCount(), 2);
    window->findChild<QPushButton*>("btnFDJAdd")->click();  // no tag, still a row button
    EXPECT_EQ(window->Store("DataViewFDJ")->RowCount(), 1);
    const int content = basic.FindColumnByName("CxTLCContent");
    basic.SetCellText(basic.FocusedRow(), content, "新内容");
    window->SaveAll({});
    auto db = Saved();
    ASSERT_EQ(db->JBXX().Count(), 2);
    EXPECT_EQ(db->JBXX().Rec(1)->FlagLock, 6);
    EXPECT_EQ(db->JBXX().Rec(1)->Content.get(), "新内容");
    EXPECT_EQ(db->JZGC().Count(), 3);

    // An identity cell that is no GUID stops the save; the file keeps the last save.
    basic.SetCellText(basic.FocusedRow(), window->Control("DataViewjbxx")->UidColumn, "not a guid");
    EXPECT_THROW(window->SaveAll({}), ConvertError);
    EXPECT_EQ(Saved()->JBXX().Count(), 2);
    EXPECT_EQ(basic.RowCount(), 2);
    EXPECT_EQ(basic.CellText(basic.Child(nullptr, 1), content), "新内容");
    // Loading refills every grid from its table.
    window->Store("DataViewJZGC")->Clear();
    basic.SetCellText(basic.Child(nullptr, 1), window->Control("DataViewjbxx")->UidColumn, UidText(9));
    window->SaveAll({});
    window->LoadAll();
    EXPECT_EQ(window->Store("DataViewJZGC")->RowCount(), 0);
    EXPECT_EQ(basic.CellText(basic.Child(nullptr, 1), content), "新内容");
    EXPECT_EQ(Saved()->JBXX().Rec(1)->UID, Uid(9));
}

TEST_F(ChildFormTest, AnswersAsItsInterfaceWithTheNotesAndTheFeeChoices) {
    TfrmChild w;
    IChildD* child = nullptr;
    ASSERT_EQ(w.QueryInterface(IID_IChildD, reinterpret_cast<void**>(&child)), S_OK_);
    EXPECT_EQ(child, static_cast<IChildD*>(&w));
    EXPECT_EQ(child->GetTaxArea(), "");
    auto* area = w.findChild<QComboBox*>("cbbgcdq");
    area->addItem("城区");
    area->setCurrentIndex(0);
    EXPECT_EQ(child->GetTaxArea(), "城区");
    EXPECT_EQ(child->GetProjectNature(), "");
    w.findChild<QTextEdit*>("redtTMain")->setPlainText("第一行\n第二行");
    const TChildNotes text = child->GetFillingNotes(true);
    EXPECT_TRUE(text.asText);
    EXPECT_EQ(text.text, "第一行\r\n第二行");
    EXPECT_EQ(child->GetTenderNotes(true).text, "");
    // Each call gives the caller its own RTF; the editor stays as it was.
    const TChildNotes a = child->GetFillingNotes(false), b = child->GetFillingNotes(false);
    EXPECT_FALSE(a.asText);
    EXPECT_EQ(a.rtf.rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(a.rtf, b.rtf);
    EXPECT_EQ(w.findChild<QTextEdit*>("redtTMain")->toPlainText(), "第一行\n第二行");
}

// Rows built in the stores directly: what the window's interface reads and marks.
TEST_F(ChildFormTest, NamesComeFromTheLastMatchingBasicRow) {
    TfrmChild w;
    EXPECT_EQ(w.GetProjectName(), "");
    GridStore& s = *w.Store("DataViewjbxx");
    const int name = s.FindColumnByName("CxTLCName"), content = s.FindColumnByName("CxTLCContent");
    for (auto [n, c] : {std::pair{"工程名称", "上"}, std::pair{"投标人名称", "某公司"}, std::pair{"子工程名称", "下"}}) {
        TreeNode r = s.AppendRow();
        s.SetCellText(r, name, n);
        s.SetCellText(r, content, c);
    }
    EXPECT_EQ(w.GetProjectName(), "下");
    EXPECT_EQ(w.GetBidderName(), "某公司");
    // Found by the column's name, wherever the layout put it.
    s.MoveColumn(content, 0);
    EXPECT_EQ(w.GetProjectName(), "下");
}

TEST_F(ChildFormTest, NavigateShowsThePageAndFocusesTheRowDepthFirst) {
    TfrmChild w;
    GridStore& s = *w.Store("DataViewJZGC");
    TreeNode first = s.AppendRow();
    s.AppendRow(first);
    TreeNode second = s.AppendRow(first);
    s.AppendRow();
    EXPECT_EQ(w.Navigate("JZBF", 3), 0);
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSfbfx");
    EXPECT_EQ(w.findChild<QTabWidget*>("CxPCfbfx")->currentWidget()->objectName(), "CxTSfbfxjzgc");
    EXPECT_EQ(s.FocusedRow(), second);
    EXPECT_EQ(w.Grid("DataViewJZGC")->Model().Node(w.Grid("DataViewJZGC")->currentIndex()), second);
    for (int row : {0, 5, -1}) {
        w.Navigate("JZBF", row);
        EXPECT_EQ(s.FocusedRow(), second) << row;
    }
    w.Navigate("JBXX", 1);
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSjbxx");
    w.Navigate("jzbf", 1);  // codes compare exactly
    w.Navigate("", 1);
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTSjbxx");
    w.Navigate("SGJXTB", 1);
    EXPECT_EQ(w.findChild<QTabWidget*>("CxPCrcj")->currentWidget()->objectName(), "CxTSrcjjxtb");
    w.Navigate("LSBF", 1);
    EXPECT_EQ(w.CxPCMain()->currentWidget()->objectName(), "CxTCSXM");
}

TEST_F(ChildFormTest, MarksFindTheFirstRowOfTheUidWithAnAcceptedKind) {
    TfrmChild w;
    GridStore& s = *w.Store("DataViewJZGC");
    const int uid = s.FindColumnByName("CxTLCJzgc_UID"), kind = s.FindColumnByName("CxTLCJzgc_Type"),
              main = s.FindColumnByName("CxTLCJzgc_Mainflag");
    auto row = [&](TreeNode before, const std::string& u, const char* k) {
        TreeNode r = before ? s.InsertRowBefore(before) : s.AppendRow();
        s.SetCellText(r, uid, u);
        s.SetCellText(r, kind, k);
        return r;
    };
    TreeNode section = row(nullptr, UidText(1), "2");
    TreeNode item = row(nullptr, UidText(2), "8");
    w.MarkMainItemJZGC(UidText(1), true);
    EXPECT_EQ(s.Cell(section, main), GridCell{});
    w.MarkMainItemJZGC(UidText(2), true);
    EXPECT_EQ(s.Cell(item, main), GridCell(true));
    // A row inserted before it with the same uid and kind 9 is now the first.
    TreeNode earlier = row(item, UidText(2), "9");
    w.MarkMainItemJZGC(UidText(2), false);
    EXPECT_EQ(s.Cell(earlier, main), GridCell(false));
    EXPECT_EQ(s.Cell(item, main), GridCell(true));
    // An edited kind is seen as well.
    s.SetCellText(section, kind, "9");
    w.MarkMainItemJZGC(UidText(1), true);
    EXPECT_EQ(s.Cell(section, main), GridCell(true));
    w.MarkMainItemJDGC(UidText(2), true);  // another grid: nothing there
    EXPECT_EQ(w.Store("DataViewJDGC")->RowCount(), 0);

    GridStore& m = *w.Store("DataViewRcjzycl");
    TreeNode material = m.AppendRow();
    m.SetCellText(material, m.FindColumnByName("CxTLCZycl_UID"), UidText(3));
    w.MarkEvaluatedMaterial(UidText(3), true);
    w.MarkEvaluatedMaterial(UidText(4), false);
    EXPECT_EQ(m.Cell(material, m.FindColumnByName("CxTLCZycl_PS")), GridCell(true));
}

TEST_F(ChildFormTest, TypedBasicInformationIsCheckedAndRenamesTheProject) {
    TfrmChild w;
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    GridView& v = *w.Grid("DataViewjbxx");
    GridStore& s = v.Store();
    const int reference = s.FindColumnByName("CxTLCYyh"), content = s.FindColumnByName("CxTLCContent");
    std::vector<TreeNode> rows;
    for (const char* ref : {"YSST_GCHZ_HJ", "JBXX_GCSX_GCMC", "JBXX_GCSX_GCMC"}) {
        rows.push_back(s.AppendRow());
        s.SetCellText(rows.back(), reference, ref);
    }
    s.SetCellText(rows[2], content, "别的名称");
    QSignalSpy renamed(&w, &TfrmChild::projectRenamed);
    const int remark = s.FindColumnByName("CxTLCRemark");
    auto typeIn = [&](TreeNode row, int column, const char* text) {
        v.setFocus();
        v.setCurrentIndex(v.Model().IndexOf(row, v.Model().ViewColumn(column)));
        QTest::keyClick(&v, Qt::Key_F2);
        auto* editor = v.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        const QString typed = QString::fromUtf8(text);
        // QTest types ASCII keys only; a Chinese text comes in as an input method would.
        if (typed.toLatin1() == typed.toUtf8())
            QTest::keyClicks(editor, typed);
        else
            editor->insert(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits through a queued call
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto type = [&](TreeNode row, const char* text) { typeIn(row, content, text); };
    EXPECT_EQ(w.CurrentGrid(), nullptr);
    type(rows[0], "abc");
    EXPECT_EQ(w.CurrentGrid(), &v);
    EXPECT_EQ(s.Cell(rows[0], content), GridCell{});
    type(rows[0], "12.5");
    EXPECT_EQ(s.CellText(rows[0], content), "12.5");
    w.setWindowTitle("旧工程");
    type(rows[1], "新工程");
    EXPECT_EQ(g_PrjAttri.ProjectName, "新工程");
    ASSERT_GE(renamed.size(), 1);
    EXPECT_EQ(renamed.last().at(0).toString(), "新工程");
    EXPECT_EQ(w.windowTitle(), "新工程");  // the caption, which the close question names
    type(rows[1], "abc");  // only the summary total row refuses other texts
    EXPECT_EQ(s.CellText(rows[1], content), "abc");
    // Only the total itself (内容) must be a number: the row's other cells take text.
    s.SetCellText(rows[0], content, "12.5");
    typeIn(rows[0], remark, "xyz");
    EXPECT_EQ(s.CellText(rows[0], remark), "xyz");
    EXPECT_EQ(s.CellText(rows[0], content), "12.5");
    s.SetCellText(rows[0], reference, "");
    type(rows[0], "abc");  // no longer the total's row
    EXPECT_EQ(s.CellText(rows[0], content), "abc");
    // Another main page: no current grid.
    w.CxPCMain()->setCurrentIndex(0);
    EXPECT_EQ(w.CurrentGrid(), nullptr);
}

}  // namespace
