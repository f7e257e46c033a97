// The check window and the evaluation-items dialog on the real project window: the
// marks land in its grids and, saved, in the tables; a finding opens its row; and the
// check window goes when the project window does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QAction>
#include <QStandardItemModel>
#include <filesystem>
#include <memory>
#include <string>

#include "checking/check_intf.h"
#include "checking/ui/check_tree_model.h"
#include "checking/ui/check_window.h"
#include "checking/ui/set_evaluate.h"
#include "data/base/gbk.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/routines.h"
#include "shell/document/childform.h"
#include "shell/document/grid_view.h"
#include "tests/support/fake_interaction.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::AddBill;
using tovk::testing::AddRow;
using tovk::testing::TempDir;
using tovk::testing::Uid;
namespace fs = std::filesystem;

namespace {

class CheckWindowsOnChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        g_AppPath = dir.path().string() + "/";
        g_TempPath = g_AppPath;
        g_WorkPath = g_AppPath;
        g_SetInfo.TenderSide = true;
        g_MaintenanceMode = false;
        fs::copy_file(fs::path(TOVK_DIST_DIR) / "GridColumns.ini", dir / "GridColumns.ini");
        fs::create_directories(dir / "Rule/招标");
        tovk::testing::WriteBytes(dir / "Rule/招标/CheckConfig.XML",
                                  Utf8ToGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Config>"
                                            "<Item CheckType=\"CSXMHJ\" Name=\"措施合价\" MustRepear=\"1\"/></Config>"));
        file = (dir / "ATemp.dat").string();
        {
            TYQDataBase db(file);
            db.LoadAll();
            // The same identity twice: a row of kind 2 first, then the 清 row.
            AddBill(db.JZGC(), 1, "2", 11);
            AddBill(db.JZGC(), 1, "清", 11);
            AddBill(db.JZGC(), 2, "08", 11);
            for (uint32_t i = 0; i < 6; ++i) AddBill(db.CSXM(), 10 + i, "9", 11);
            AddRow(db.ZYCL(), 20, 11);
            db.SaveAll();
        }
        window = std::make_unique<TfrmChild>();
        window->InitData(file);
        window->ApplyLayout();
        window->LoadAll();
    }
    void TearDown() override {
        delete g_CheckWindow.data();
        window.reset();
    }

    tovk::testing::GlobalsGuard globals;
    TempDir dir;
    tovk::testing::FakeInteraction ui;
    std::string file;
    std::unique_ptr<TfrmChild> window;
};

TEST_F(CheckWindowsOnChildTest, ConfirmedEvaluationMarksTheGridsAndASaveStoresThem) {
    {
        TfrmSetEvaluate d(window->Data(), window.get());
        QStandardItemModel& bills = *d.Models[TfrmSetEvaluate::Cxjzgc];
        ASSERT_EQ(bills.rowCount(), 2);  // the 清 and 08 rows
        for (int r = 0; r < 2; ++r)
            bills.item(r, TfrmSetEvaluate::FlagColumn(TfrmSetEvaluate::Cxjzgc))->setCheckState(Qt::Checked);
        d.Models[TfrmSetEvaluate::Cxzycl]->item(0, TfrmSetEvaluate::FlagColumn(TfrmSetEvaluate::Cxzycl))
            ->setCheckState(Qt::Checked);
        d.btnOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Nothing reached the tables before the grids are saved.
    EXPECT_EQ(window->Data()->JZGC().Rec(1)->Mainflag, 0);
    window->SaveAll({});
    TYQDataBase saved(file);
    saved.LoadAll();
    ASSERT_EQ(saved.JZGC().Count(), 3);
    EXPECT_EQ(saved.JZGC().Rec(0)->Mainflag, 0);  // kind 2, same identity
    EXPECT_NE(saved.JZGC().Rec(1)->Mainflag, 0);
    EXPECT_NE(saved.JZGC().Rec(2)->Mainflag, 0);
    EXPECT_NE(saved.ZYCL().Rec(0)->EvaluationItem, 0);
}

TEST_F(CheckWindowsOnChildTest, AFindingOpensItsRowAndTheWindowGoesWithTheProject) {
    InitCheckManagers();
    struct Free {
        ~Free() { FreeCheckManagers(); }
    } free;
    ShowCheckWindow(window.get(), window->Data(), 0);
    ASSERT_TRUE(g_CheckWindow);
    TfrmCheckResult& w = *g_CheckWindow;
    g_CheckManager->AddResult("LSBF", new TCheckResult(tovk::testing::UidText(14), "CSXMHJ", 5, "", "", "", "", true));
    w.BuildFindingTree();
    const CheckTreeRow* f = &w.Findings().Root();
    while (!f->children.empty()) f = f->children.front().get();
    ASSERT_EQ(f->Text(TfrmCheckResult::module), "LSBF");
    w.CheckListDblClick(w.Findings().IndexOf(f, TfrmCheckResult::Name));
    GridStore& measures = *window->Store("DataViewCSXM");
    EXPECT_EQ(measures.FocusedRow(), TreeListNodeByIndex(measures, 5));
    EXPECT_EQ(window->CxPCMain()->currentWidget()->objectName(), "CxTCSXM");

    window.reset();
    EXPECT_FALSE(g_CheckWindow);
}

// ---- the check and 修正 on the real project window ----

class CheckAndReviseOnChildTest : public CheckWindowsOnChildTest {
protected:
    void SetUp() override {
        CheckWindowsOnChildTest::SetUp();
        InitCheckManagers();
        // Every amount 0 (the rows hold the empty markers of new records), but the
        // bill item (kind "08"), whose total is 10 short of its quantity x price.
        for (TFBFXDataList* part : tovk::testing::BillTables(*window->Data()))
            for (int32_t i = 0; i < part->Count(); ++i) {
                TFBFXRecord& r = *part->Rec(i);
                r.Quantity = r.Rate = r.Total = r.EquipmentRate = r.EquipmentTotal = 0;
            }
        TFBFXRecord& item = *window->Data()->JZGC().Rec(2);
        item.Quantity = 10;
        item.Rate = 5;
        item.Total = 40;
        window->LoadAll();
    }
    void TearDown() override {
        CheckWindowsOnChildTest::TearDown();
        FreeCheckManagers();
    }
    void Rules(const std::string& body) {
        tovk::testing::WriteBytes(dir / "Rule/招标/CheckConfig.XML",
                                  Utf8ToGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n" + body));
    }
    TfrmCheckResult& OpenCheck() {
        ShowCheckWindow(window.get(), window->Data(), 0);
        EXPECT_TRUE(g_CheckWindow);
        return *g_CheckWindow;
    }
    // Types text into a cell of the bill grid's row (its number, from 1), as a user
    // does.
    void Type(int rowNo, const char* column, const char* text) {
        GridView& v = *window->Grid("DataViewJZGC");
        GridStore& s = v.Store();
        window->CxPCMain()->setCurrentWidget(window->findChild<QWidget*>("CxTSfbfx"));
        v.setFocus();
        v.setCurrentIndex(v.Model().IndexOf(TreeListNodeByIndex(s, rowNo), v.Model().ViewColumn(s.FindColumnByName(column))));
        QTest::keyClick(&v, Qt::Key_F2);
        auto* editor = v.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Cell(int rowNo, const char* column) {
        GridStore& s = *window->Store("DataViewJZGC");
        return s.CellText(TreeListNodeByIndex(s, rowNo), s.FindColumnByName(column));
    }
};

// Check, a quantity fixed in the grid, 修正: the step refuses and the fix stays; the
// next check finds the row right. Without an edit, 修正 corrects the row in the grid.
TEST_F(CheckAndReviseOnChildTest, AnEditAfterTheCheckSurvivesTheRevise) {
    Rules("<Config><Item CheckType=\"QDJAFHJ\" Name=\"清单合价\" Description=\"清单合价\" MustRepear=\"1\"/></Config>");
    window->show();
    TfrmCheckResult& w = OpenCheck();
    QTest::mouseClick(w.btn, Qt::LeftButton);
    ASSERT_EQ(g_CheckManager->GetResults().size(), 1u);
    ASSERT_TRUE(w.Action1->isEnabled());

    Type(3, "CxTLCJzgc_Num", "8");
    ASSERT_EQ(Cell(3, "CxTLCJzgc_Num"), "8");
    ui.Clear();
    QTest::mouseClick(w.BtnUpDate, Qt::LeftButton);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "工程已修改，请重新检查后再修正");
    EXPECT_EQ(Cell(3, "CxTLCJzgc_Num"), "8");
    EXPECT_EQ(Cell(3, "CxTLCJzgc_JAHJ"), "40");
    EXPECT_EQ(window->Data()->JZGC().Rec(2)->Quantity, 8);
    EXPECT_EQ(window->Data()->JZGC().Rec(2)->Total, 40);

    QTest::mouseClick(w.btn, Qt::LeftButton);  // 8 x 5 = 40: right now
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    EXPECT_FALSE(w.Action1->isEnabled());

    Type(3, "CxTLCJzgc_Num", "10");
    QTest::mouseClick(w.btn, Qt::LeftButton);
    ASSERT_EQ(g_CheckManager->GetResults().size(), 1u);
    ui.Clear();
    QTest::mouseClick(w.BtnUpDate, Qt::LeftButton);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "修正完成，请重新检查!");
    EXPECT_EQ(Cell(3, "CxTLCJzgc_JAHJ"), "50");
    EXPECT_EQ(Cell(3, "CxTLCJzgc_Num"), "10");
}

// A rule file that cannot be read: the check says so, grades nothing and unlocks no
// 修正.
TEST_F(CheckAndReviseOnChildTest, ABrokenRuleFileIsNoCheck) {
    TfrmCheckResult& w = OpenCheck();
    Rules("<Config><Item CheckType=\"QDJAFHJ\" Name=\"清单合价\"></Config>");
    ui.Clear();
    QTest::mouseClick(w.btn, Qt::LeftButton);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "[" + g_AppPath + "Rule/招标/CheckConfig.XML]文件格式错误");
    EXPECT_EQ(w.Grade(), -1);
    EXPECT_EQ(w.lblResult->text(), QStringLiteral("检查没有运行，没有评定等级"));
    EXPECT_FALSE(w.lblCheckTips->text().contains(QStringLiteral("检查完毕")));
    EXPECT_FALSE(w.Action1->isEnabled());
    EXPECT_FALSE(g_Busy);
}

}  // namespace
