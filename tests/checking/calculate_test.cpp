// Calculate over a project database: the seven calculators in order, each on its table.
#include <gtest/gtest.h>

#include "checking/calculators.h"
#include "checking/check_managers.h"
#include "data/database.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;

TEST(Calculate, SevenModulesInOrderEachOnItsTable) {
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp1.dat").string());
    double total = 1;
    // The four part tables get the totals 1, 2, 3 and 4 in this order, so each value found later
    // tells which table its module read.
    for (TFBFXDataList* t : {&db->JZGC(), &db->JDGC(), &db->JSGC(), &db->CSXM()}) {
        t->Add();
        t->Rec(0)->Type.set("1");  // the part's own row
        t->Rec(0)->Total = total++;
    }
    // Appends a row under a summary code. The values 5, 6 and 7 go on from the part totals, which
    // keeps all seven distinct.
    auto summary = [](TOOUnitDataList& t, const char* variable, double v) {
        int32_t i = t.Add();
        t.Rec(i)->Variable.set(variable);
        t.Rec(i)->Total = v;
    };
    summary(db->GCHZ(), "YSST_GCHZ_HJ", 5);
    summary(db->QTXM(), "YSST_QTXM_HH", 6);
    summary(db->LXXM(), "YSST_LXGZ_HJ", 7);

    TCalculatorManager m;
    RegisterBuiltinCalculators(m);
    std::vector<std::string> texts;
    ASSERT_TRUE(m.Calculate(nullptr, db.get(), [&](int pos, int max, const std::string& t) {
        texts.push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + t);
    }));
    // Only neighbouring repeats are folded, so a module that published in two separate runs would
    // show up twice and fail the comparison.
    std::vector<std::string> modules;
    for (const auto& l : m.GetVariables())
        if (modules.empty() || modules.back() != l.Module) modules.push_back(l.Module);
    EXPECT_EQ(modules, (std::vector<std::string>{"JZBF", "JDBF", "JSBF", "LSBF", "GCHZ", "QTXM", "LXGZ"}));
    EXPECT_EQ(m.FindVariable("JZBF.JAHJ")->Value, "1");
    EXPECT_EQ(m.FindVariable("JDBF.JAHJ")->Value, "2");
    EXPECT_EQ(m.FindVariable("JSBF.JAHJ")->Value, "3");
    EXPECT_EQ(m.FindVariable("LSBF.JAHJ")->Value, "4");
    EXPECT_EQ(m.FindVariable("GCHZ.GCZZJ")->Value, "5");
    EXPECT_EQ(m.FindVariable("QTXM.HJ")->Value, "6");
    EXPECT_EQ(m.FindVariable("LXGZ.HJ")->Value, "7");
    // The variable points back into the table of the database itself, not into a copy of it.
    EXPECT_EQ(m.FindVariable("LXGZ.HJ")->Item.Table, &db->LXXM());
    // Each module gives three reports. The outer position runs from 0 to 6 against a maximum of 6,
    // and the inner one is 0/1 because every table here holds a single row, counted from zero.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "0/6 计算初始化...", "0/1 建筑工程模块计算", "0/6 模块计算中...",
                         "1/6 计算初始化...", "0/1 机电工程模块计算", "1/6 模块计算中...",
                         "2/6 计算初始化...", "0/1 金属结构工程模块计算", "2/6 模块计算中...",
                         "3/6 计算初始化...", "0/1 措施项目工程模块计算", "3/6 模块计算中...",
                         "4/6 计算初始化...", "0/1 工程汇总模块计算", "4/6 模块计算中...",
                         "5/6 计算初始化...", "0/1 其他项目模块计算", "5/6 模块计算中...",
                         "6/6 计算初始化...", "0/1 零星工程模块计算", "6/6 模块计算中...",
                     }));
}
