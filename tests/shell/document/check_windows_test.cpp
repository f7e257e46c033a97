// The check window and the evaluation-items dialog on the real project window: the
// marks land in its grids and, saved, in the tables; a finding opens its row; and the
// check window goes when the project window does.
#include <gtest/gtest.h>
#include <QApplication>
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

}  // namespace
