// The evaluation-items dialog: which rows each grid lists and how, and what 确定 and
// 取消 send to the document window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <string>
#include <vector>

#include "checking/ui/set_evaluate.h"
#include "data/database.h"
#include "data/globals.h"
#include "tests/support/fake_child.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"
#include "tests/support/qt/qt_app.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::AddBill;
using tovk::testing::AddRow;
using tovk::testing::FakeChild;
using tovk::testing::TempDir;
using tovk::testing::UidText;

namespace {

using D = TfrmSetEvaluate;

// Fixture giving each test its own database, reached through a fake document window that records
// the calls made to it as strings. Tests fill the tables through Db() and then open the dialog on
// the same database and child.
class SetEvaluateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is built, so this comes ahead of
        // any dialog.
        tovk::testing::TestApp();
        g_TempPath = dir.path().string() + "/";
        child.InitData("");
        // Drops whatever was recorded while loading, so that calls holds only what the test itself
        // causes.
        child.calls.clear();
    }
    TYQDataBase& Db() { return *child.Data(); }

    // Reads one grid column from top to bottom. Each row must have an item in that column, because
    // the pointer is dereferenced unchecked.
    static std::vector<std::string> Column(const QStandardItemModel& m, int column) {
        std::vector<std::string> out;
        for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.item(r, column)->text().toStdString());
        return out;
    }

    // Members are destroyed in reverse order, so the guard outlives both the directory and the
    // child.
    tovk::testing::GlobalsGuard globals;
    TempDir dir;
    FakeChild child;
};

TEST_F(SetEvaluateTest, ListsTheBillRowsThatCanBeMainItemsAndEveryMaterial) {
    // The near misses show that the type is matched as a whole: "18" and "清单" contain accepted
    // text but are left out, while "08" is listed as well as "8".
    struct Case {
        const char* type;
        bool listed;
    } cases[] = {{"9", true}, {"08", true}, {"清", true}, {"费", true}, {"清费", true}, {"8", true},
                 {"部", false}, {"2", false}, {"18", false}, {"清单", false}, {"", false}};
    uint32_t n = 1;
    for (const Case& c : cases) {
        TFBFXRecord* r = AddBill(Db().JZGC(), n++, c.type);
        r->Code.set(std::string("B") + c.type);
        // n has already moved on in the AddBill call, so n == 3 is the second row, "08" with uid
        // 2. It gets quantity 0 and flag 1; the first row, uid 1, gets 2.5 and flag 0.
        r->Quantity = n == 3 ? 0 : 2.5;
        r->Mainflag = n % 2;
    }
    // A part holding only divisions and norms lists nothing.
    AddBill(Db().JDGC(), 50, "部");
    AddBill(Db().JDGC(), 51, "定");
    AddBill(Db().CSXM(), 60, "9")->Name.set("措施一");
    TRCJUnitRecord* steel = AddRow(Db().ZYCL(), 70, -1);
    steel->Code.set("M1");
    steel->Spe.set("Φ12");
    steel->Quantity = 3;
    steel->Price = 4.25;
    steel->LimitedPrice = 0;
    steel->EvaluationItem = 1;
    TRCJUnitRecord* cement = AddRow(Db().ZYCL(), 71, -1);
    cement->LimitedPrice = -2147483648.0;  // the null marker
    // A negative price has to stay visible, which shows that blanking depends on zero or the
    // marker and not on the sign.
    cement->Price = -3.5;

    D d(&Db(), &child);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置评审项目"));
    EXPECT_EQ(d.Pages->tabText(2), QStringLiteral("金属结构设备及安装工程"));
    const QStandardItemModel& jz = *d.Models[D::Cxjzgc];
    std::vector<std::string> codes;
    // Expected codes follow the order of cases, so this also checks that the grid keeps table
    // order.
    for (const Case& c : cases)
        if (c.listed) codes.push_back(std::string("B") + c.type);
    EXPECT_EQ(Column(jz, 1), codes);
    // The accepted types are the first six cases, hence numbers 1 to 6.
    EXPECT_EQ(Column(jz, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(jz.item(0, 4)->text(), "2.5");
    EXPECT_EQ(jz.item(1, 4)->text(), "");  // the "08" row's quantity 0
    EXPECT_EQ(jz.item(0, D::UidColumn(D::Cxjzgc))->text().toStdString(), UidText(1));
    EXPECT_EQ(jz.item(0, D::FlagColumn(D::Cxjzgc))->checkState(), Qt::Unchecked);
    EXPECT_EQ(jz.item(1, D::FlagColumn(D::Cxjzgc))->checkState(), Qt::Checked);
    EXPECT_TRUE(d.Grids[D::Cxjzgc]->isColumnHidden(D::UidColumn(D::Cxjzgc)));
    EXPECT_EQ(d.Models[D::Cxjdgc]->rowCount(), 0);
    EXPECT_EQ(Column(*d.Models[D::Cxcsxm], 2), std::vector<std::string>{"措施一"});

    const QStandardItemModel& m = *d.Models[D::Cxzycl];
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(Column(m, 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(m.item(0, 3)->text(), QStringLiteral("Φ12"));
    EXPECT_EQ(m.item(0, 4)->text(), "3");
    EXPECT_EQ(m.item(0, 5)->text(), "4.25");
    EXPECT_EQ(m.item(0, 6)->text(), "");
    EXPECT_EQ(m.item(1, 5)->text(), "-3.5");
    EXPECT_EQ(m.item(1, 6)->text(), "");  // the null marker shows empty, as in the grids
    EXPECT_EQ(m.item(0, D::FlagColumn(D::Cxzycl))->checkState(), Qt::Checked);
}

TEST_F(SetEvaluateTest, OkWritesEveryRowOnceWithItsStateAndCancelWritesNothing) {
    AddBill(Db().JZGC(), 1, "8");
    AddBill(Db().JZGC(), 2, "部");
    AddBill(Db().JSGC(), 3, "9")->Mainflag = 1;
    AddBill(Db().CSXM(), 4, "清");
    AddRow(Db().ZYCL(), 5, -1);

    // 取消: false, nothing written.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->btnCancel->click();
    });
    EXPECT_FALSE(ShowSetEvaluate(&Db(), &child));
    EXPECT_TRUE(child.calls.empty());

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Row 0 is uid 1, type "8". The JSGC and CSXM boxes are left alone, to show that unchanged
        // rows are sent too.
        d->Models[D::Cxjzgc]->item(0, D::FlagColumn(D::Cxjzgc))->setCheckState(Qt::Checked);
        d->Models[D::Cxzycl]->item(0, D::FlagColumn(D::Cxzycl))->setCheckState(Qt::Checked);
        d->btnOk->click();
    });
    EXPECT_TRUE(ShowSetEvaluate(&Db(), &child));
    // Comparing the whole list fixes order and count: uid 2 is absent because "部" is not listed,
    // uid 3 keeps its stored 1 and uid 4 its 0.
    EXPECT_EQ(child.calls, (std::vector<std::string>{
                               "MarkMainItemJZGC " + UidText(1) + " 1",
                               "MarkMainItemJSGC " + UidText(3) + " 1",
                               "MarkMainItemCSXM " + UidText(4) + " 0",
                               "MarkEvaluatedMaterial " + UidText(5) + " 1",
                           }));
    // The dialog itself never writes the tables.
    EXPECT_EQ(Db().JZGC().Rec(0)->Mainflag, 0);
    // Both boxes were ticked and sent as 1, so a direct write by the dialog would show here as 1.
    EXPECT_EQ(Db().ZYCL().Rec(0)->EvaluationItem, 0);
}

}  // namespace
