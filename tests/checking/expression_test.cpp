// The expression language: substitution, grammar, faults and the expression rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "checking/calculators.h"
#include "checking/check_managers.h"
#include "checking/expression.h"
#include "data/datalist.h"

using namespace tovk;

namespace {

// Exercises the expression language at two levels. The parser tests hand text to
// TExpressionParser, with variables from a calculator manager the fixture fills itself, and look
// at what Parse, Value, Text and Variable return. The rule tests build a small bill, publish its
// totals as variables in the global calculator manager, run a TExpression, and read the findings
// from the global check manager and the total written back into the bill. Publishing has to come
// before running, because the rule sees the bill through those variables.
struct Case {
    std::string text;
    double value;
    bool ok;
};

class ExpressionTest : public ::testing::Test {
protected:
    // T.B is negative and T.E is written with an exponent, so substituted text meets the sign and
    // number grammar: "[A]-[B]" becomes "10--5" and gives 15.
    void SetUp() override {
        mgr.AddVariable("JZBF", "JZBF.JAHJ", "1000.4", {}, {});
        mgr.AddVariable("T", "A", "10", {}, {});
        mgr.AddVariable("T", "B", "-5", {}, {});
        mgr.AddVariable("T", "E", "1E-7", {}, {});
    }
    TCalculatorManager mgr;
};

}  // namespace

TEST_F(ExpressionTest, TableOfCases) {
    // The value often shows how the text was read. "5]" gives 50, so a stray ] acts as the digit
    // 0, and "(1+2]*2" is therefore 1+20*2 = 41. Power groups to the right, 2^(3^2) = 512, and
    // binds tighter than a leading sign, so "-2^2" is -4. The result limit works upwards alone:
    // 100000000000000 turns into 0 while -1E15 stays. Even where the value is 0, Parse returns
    // true in this table.
    const Case cases[] = {
        // precedence, associativity, division by zero
        {"1+2*3", 7, true},
        {"2^3^2", 512, true},
        {"2*3^2", 18, true},
        {"8/0", 0, true},
        {"7-2-1", 4, true},
        {"12/3/2", 2, true},
        // groups: the character after a group is consumed unchecked
        {"(1+2", 3, true},
        {"(1+2)*2", 6, true},
        {"(1+2;*2", 6, true},
        {"(1+2]*2", 41, true},
        {"(1+2 3", 24, true},
        // numbers: longest valid prefix, blanks skipped inside
        {"1.2.3*2", 2.4, true},
        {".", 0, true},
        {".5+1", 1.5, true},
        {"1 2", 12, true},
        {"1.5E2", 150, true},
        {"1e3", 1000, true},
        {"1E-7", 1E-7, true},
        {"2E", 2, true},
        {"2E+", 2, true},
        {"2EX", 2, true},
        {"1E-400", 0, true},
        // signs of a factor, with its power
        {"-5", -5, true},
        {"+5", 5, true},
        {"2*-3", -6, true},
        {"10--5", 15, true},
        {"-2^2", -4, true},
        {"2^-1", 0.5, true},
        {"-(1+2)", -3, true},
        // comments: one after a factor
        {"3{x}+4", 7, true},
        {"{x}3", 0, true},
        {"3{a}{b}+4", 3, true},
        {"3{unclosed", 3, true},
        // evaluation stops at the first unexpected character
        {"5 A + 3", 5, true},
        {"5)", 5, true},
        {"", 0, true},
        {"   ", 0, true},
        {"1\t+2", 1, true},
        {std::string("1\0+2", 4), 3, true},
        // substitution
        {"[jzbf.jahj]", 1000.4, true},
        {"[ JZBF.JAHJ ]+1", 1001.4, true},
        {"[A]-[B]", 15, true},
        {"[E]", 1E-7, true},
        {"[UNKNOWN]+1", 1, true},
        {"5]", 50, true},
        {"1+[JZBF.JAHJ", 1, true},
        {"[X[A]", 0, true},
        // the result limit
        {"1E15", 0, true},
        {"100000000000000", 0, true},
        {"99999999999999", 99999999999999, true},
        {"-1E15", -1E15, true},
    };
    for (const Case& c : cases) {
        // A new parser for each row, since a failed Parse keeps the earlier value and could pass
        // off the previous row's result as this one's.
        TExpressionParser p(&mgr);
        EXPECT_EQ(p.Parse(c.text), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(p.Value(), c.value) << c.text;
    }
}

TEST_F(ExpressionTest, ArithmeticFaultsKeepThePreviousValue) {
    // The faults are a root of a negative number, a power, a literal and a product beyond the
    // range of double, and 0 to a negative power. Division by zero is not among them: "8/0" counts
    // as 0 and succeeds.
    for (const std::string text : {"(-8)^0.5", "10^400", "1E400", "1E200*1E200", "0^-1"}) {
        TExpressionParser p(&mgr);
        ASSERT_TRUE(p.Parse("7"));
        EXPECT_FALSE(p.Parse(text)) << text;
        EXPECT_EQ(p.Value(), 7) << text;
    }
    TExpressionParser fresh(&mgr);
    EXPECT_FALSE(fresh.Parse("(-8)^0.5"));
    EXPECT_EQ(fresh.Value(), 0);
}

TEST_F(ExpressionTest, NestingDepthIsGuarded) {
    auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '(') + "1" + std::string(static_cast<size_t>(depth), ')'); };
    TExpressionParser p(&mgr);
    // One level below the limit must still parse; the next call goes far beyond it, where
    // unguarded recursion would risk running out of stack.
    EXPECT_TRUE(p.Parse(nested(TExpressionParser::kMaxDepth - 1)));
    EXPECT_EQ(p.Value(), 1);
    EXPECT_FALSE(p.Parse(nested(100000)));
    EXPECT_EQ(p.Value(), 1);
    std::string powers;
    // Power groups to the right, so each ^ opens a level of its own just as a bracket does, and a
    // long chain has to be refused too.
    for (int i = 0; i < 100000; ++i) powers += "1^";
    EXPECT_FALSE(p.Parse(powers + "1"));
    EXPECT_EQ(p.Value(), 1);
    // Signs and operators in a row do not nest.
    EXPECT_TRUE(p.Parse(std::string(100000, '-') + "1"));
}

TEST_F(ExpressionTest, FirstFoundVariableIsKept) {
    TExpressionParser p(&mgr);
    // NONE is unknown and becomes 0, so A is the first variable found; JZBF.JAHJ is found later
    // and does not replace it.
    ASSERT_TRUE(p.Parse("[NONE]+[A]+[JZBF.JAHJ]"));
    EXPECT_EQ(p.Variable().Name, "A");
    EXPECT_EQ(p.Text(), "0+10+1000.4");
    TExpressionParser q(&mgr);
    q.Parse("1+2");
    EXPECT_TRUE(q.Variable().Module.empty());
}

// ---- the expression rule ----

namespace {

// The rule works on the global managers, which are made anew for each test. The published
// variables refer to rows of jzgc, so the list is a member and outlasts BillPart.
class ExpressionRuleTest : public ::testing::Test {
protected:
    void SetUp() override { InitCheckManagers(); }
    void TearDown() override { FreeCheckManagers(); }

    // A building-works part: summary row with total, one division row.
    void BillPart(double total, double division) {
        jzgc.Clear();
        jzgc.Add();
        jzgc.Rec(0)->Total = total;
        jzgc.Rec(0)->Type.set("1");
        jzgc.Rec(0)->Code.set("JZ");
        jzgc.Add();
        jzgc.Rec(1)->Type.set("2");
        jzgc.Rec(1)->Total = division;
        // Lookup returns the first variable of a name, so values left by an earlier BillPart would
        // hide the new ones.
        g_CalculatorManager->GetVariables().clear();
        // Publishes the stored total as JZBF.JAHJ and the sum from the division row as JZBF.JAHJ~.
        CalculateBillPart(&jzgc, "JZBF", "", *g_CalculatorManager, {});
    }

    void Run(const std::string& expression) {
        TCheckConfigItem item("Expression1", "合计", expression, "n", true);
        TExpression rule(&item, nullptr);
        rule.Execute(nullptr, {});
    }

    TFBFXDataList jzgc;
};

}  // namespace

TEST_F(ExpressionRuleTest, WithinHalfNothing) {
    BillPart(1000.4, 1000.8);
    Run("[JZBF.JAHJ]=[JZBF.JAHJ~]");
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    EXPECT_EQ(jzgc.Rec(0)->Total, 1000.4);
}

TEST_F(ExpressionRuleTest, DifferenceIsReportedAndWrittenBack) {
    BillPart(1000, 1000.6);
    Run("[JZBF.JAHJ]=[JZBF.JAHJ~]");
    auto& results = g_CheckManager->GetResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Module, "JZBF");
    const TCheckResult& r = *results[0].Result;
    // The left side is the reported value and the right side the computed one. They differ by 0.6,
    // more than the half tolerated above, so the right one also ends up in the row's Total.
    EXPECT_EQ(r.ReportedValue, "1000");
    EXPECT_EQ(r.ComputedValue, "1000.6");
    EXPECT_EQ(r.CheckType, "Expression1");
    EXPECT_EQ(r.RowNo, 1);
    EXPECT_EQ(r.Code, "JZ");
    EXPECT_TRUE(r.MustRepear);
    EXPECT_EQ(jzgc.Rec(0)->Total, 1000.6);
}

TEST_F(ExpressionRuleTest, NoRowOrNoEqualsGivesNothing) {
    BillPart(1000, 1000.6);
    // Findings add up over the runs, so the single check below covers all three expressions.
    Run("[UNKNOWN]=5");
    Run("[JZBF.JAHJ]");
    Run("");
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    // An empty table publishes "0" without a row: nothing to report on.
    jzgc.Clear();
    g_CalculatorManager->GetVariables().clear();
    CalculateBillPart(&jzgc, "JZBF", "", *g_CalculatorManager, {});
    Run("[JZBF.JAHJ]=5");
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
}

TEST_F(ExpressionRuleTest, RightSideVariableWhenLeftNamesNone) {
    BillPart(1000, 1000.6);
    // The left side holds no variable, so the finding takes its row from the one on the right.
    Run("5=[JZBF.JAHJ~]");
    ASSERT_EQ(g_CheckManager->GetResults().size(), 1u);
    EXPECT_EQ(g_CheckManager->GetResults()[0].Result->ReportedValue, "5");
    // JZBF.JAHJ~ names no field: nothing written.
    EXPECT_EQ(jzgc.Rec(0)->Total, 1000);
}

TEST_F(ExpressionRuleTest, WriteBackPerModuleAndName) {
    TFBFXDataList bill;
    bill.Add();
    TOOUnitDataList summary;
    summary.Add();
    struct WB {
        const char* module;
        const char* name;
        bool bill;
        bool written;
    };
    // In a bill part the module and the name's prefix have to agree in exact case; blanks around
    // the name do not matter, and a trailing ~ rules the write out. GCHZ takes a name such as
    // ANYTHING but not an empty one, whereas QTXM refuses BXFDJ.
    const WB cases[] = {
        {"JZBF", "JZBF.JAHJ", true, true},    {"JDBF", " JDBF.SBHJ ", true, true},
        {"JSBF", "JSBF.JAHJ", true, true},    {"LSBF", "LSBF.SBHJ", true, true},
        {"JZBF", "JZBF.JAHJ~", true, false},  {"JZBF", "JDBF.JAHJ", true, false},
        {"jzbf", "jzbf.JAHJ", true, false},   {"GCHZ", "GCHZ.ANYTHING", false, true},
        {"QTXM", "QTXM.HJ", false, true},     {"QTXM", "QTXM.AQSGFHJ", false, true},
        {"QTXM", "QTXM.BXFHJ", false, true},  {"QTXM", "QTXM.HJ~", false, false},
        {"QTXM", "QTXM.BXFDJ", false, false}, {"LXGZ", "LXGZ.HJ", false, true},
        {"LXGZ", "LXGZ.RG", false, true},     {"LXGZ", "LXGZ.CL", false, true},
        {"LXGZ", "LXGZ.JX", false, true},     {"LXGZ", "LXGZ.RG~", false, false},
        {"ZYCL", "ZYCL.X", false, false},     {"GCHZ", "", false, false},
    };
    for (const WB& c : cases) {
        // Both rows serve all the cases, so the 9 written by a previous case has to go first.
        bill.Rec(0)->Total = bill.Rec(0)->EquipmentTotal = 1;
        summary.Rec(0)->Total = 1;
        TVariable v;
        v.Module = c.module;
        v.Name = c.name;
        v.Item = c.bill ? TRowRef{&bill, 0} : TRowRef{&summary, 0};
        EXPECT_EQ(TExpression::WriteBack(v, 9), c.written) << c.name;
        double changed = c.bill ? (std::string(c.name).find("SBHJ") != std::string::npos ? bill.Rec(0)->EquipmentTotal
                                                                                         : bill.Rec(0)->Total)
                                : summary.Rec(0)->Total;
        EXPECT_EQ(changed, c.written ? 9 : 1) << c.name;
    }
    // The name would do for GCHZ, so the refusal comes from the absent row.
    TVariable noRow;
    noRow.Module = "GCHZ";
    noRow.Name = "GCHZ.JZBFHJ";
    EXPECT_FALSE(TExpression::WriteBack(noRow, 9));
}

TEST_F(ExpressionRuleTest, FailureBecomesTheRuleMessage) {
    // A manager whose lookup throws stands for any failure inside the rule.
    struct Throwing final : TPBInterfacedObject<ICalculatorManager> {
        Throwing() : TPBInterfacedObject(IID_ICalculatorManager) {}
        bool Calculate(IChildD*, TYQDataBase*, const TCheckProgressEvent&) override { return true; }
        TVariableList& GetVariables() override { return v; }
        void RegisterCalculator(const std::string&, TCalculatorClass) override {}
        void AddVariable(const std::string&, const std::string&, const std::string&, const TRowRef&,
                         const Guid&) override {}
        const TVariable* FindVariable(const std::string&) override { throw std::runtime_error("lookup"); }
        TVariableList v;
    } throwing;
    ICalculatorManager* saved = g_CalculatorManager;
    g_CalculatorManager = &throwing;
    TCheckConfigItem item("Expression3", "建筑合计", "[A]=1", "n", false);
    TExpression rule(&item, nullptr);
    try {
        rule.Execute(nullptr, {});
        // A non-fatal failure, so control still reaches the line that puts the saved manager back.
        // TearDown must not find this local object in the global pointer, as it is gone by then.
        ADD_FAILURE() << "no exception";
    } catch (const TCheckError& e) {
        EXPECT_STREQ(e.what(), "检查建筑合计[]出错！");
    }
    g_CalculatorManager = saved;
}
