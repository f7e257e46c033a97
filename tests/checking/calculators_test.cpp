// The module calculators over tables, and the quantity rewrite.
#include <gtest/gtest.h>

#include "checking/calculators.h"
#include "checking/check_managers.h"
#include "data/base/number.h"
#include "data/datalist.h"

using namespace tovk;

namespace {

// A flat copy of a published variable, with the source row reduced to its index so that whole
// lists can be compared in one assertion.
struct Published {
    std::string module, name, value;
    int32_t row;  // -1 without a row
};

// Copies the variables in the order of publication, since the expected lists depend on it. On the
// way it checks two rules for each of them: the list entry names the same module as its variable,
// and a variable without a source row has a null ID.
std::vector<Published> Vars(TCalculatorManager& m) {
    std::vector<Published> out;
    for (const auto& l : m.GetVariables()) {
        const TVariable& v = *l.Variable;
        EXPECT_EQ(l.Module, v.Module);
        if (!v.Item) {
            EXPECT_EQ(v.ID, Guid{}) << v.Name;
        }
        out.push_back({v.Module, v.Name, v.Value, v.Item ? v.Item.Index : -1});
    }
    return out;
}

// Vector comparison and the test macros find this operator and the printing one below through the
// type's own namespace.
bool operator==(const Published& a, const Published& b) {
    return a.module == b.module && a.name == b.name && a.value == b.value && a.row == b.row;
}
std::ostream& operator<<(std::ostream& o, const Published& p) {
    return o << p.module << " " << p.name << "=" << p.value << " @" << p.row;
}

void AddBill(TFBFXDataList& t, const char* type, double total, double equipment) {
    int32_t i = t.Add();
    t.Rec(i)->Type.set(type);
    t.Rec(i)->Total = total;
    t.Rec(i)->EquipmentTotal = equipment;
}

// The defaults leave unit, price and quantity blank, so tests that only look at totals can name
// just a code and an amount.
void AddRow(TOOUnitDataList& t, const char* variable, double total, const char* unit = "", double price = 0,
            const char* quantity = "") {
    int32_t i = t.Add();
    t.Rec(i)->Variable.set(variable);
    t.Rec(i)->Total = total;
    t.Rec(i)->Unit.set(unit);
    t.Rec(i)->Price = price;
    t.Rec(i)->Quantity.set(quantity);
}

using Progress = std::vector<std::string>;
// The callback holds p by reference, so p must outlive the calculation that reports through it.
TCheckProgressEvent Recorder(Progress& p) {
    return [&p](int pos, int max, const std::string& t) {
        p.push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + t);
    };
}

}  // namespace

// The plain total comes from the first row, and the one marked "~" is added up again from the top
// divisions: 100.25 + 200.25 = 300.5, with equipment 10 + 30 = 40. The row of type 3 and the item
// of type 8 both lie below a division that already contains them, so adding them would count their
// money twice.
TEST(Calculators, BillPart) {
    TFBFXDataList t;
    AddBill(t, "1", 300.5, 40);
    AddBill(t, "2", 100.25, 10);
    AddBill(t, "3", 1000, 1000);  // deeper rows do not count
    AddBill(t, "2", 200.25, 30);
    AddBill(t, "8", 7, 7);  // an item of the division above it
    TCalculatorManager m;
    Progress p;
    CalculateBillPart(&t, "LSBF", "措施项目工程模块计算", m, Recorder(p));
    EXPECT_EQ(Vars(m), (std::vector<Published>{{"LSBF", "LSBF.JAHJ", "300.5", 0},
                                               {"LSBF", "LSBF.SBHJ", "40", 0},
                                               {"LSBF", "LSBF.JAHJ~", "300.5", 0},
                                               {"LSBF", "LSBF.SBHJ~", "40", 0}}));
    // One report per row with a zero-based position, so five rows end at 4/5 and never reach 5/5.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], "0/5 措施项目工程模块计算");
    EXPECT_EQ(p[4], "4/5 措施项目工程模块计算");
    // The variable carries the UID of its source row as its ID.
    EXPECT_EQ(m.FindVariable("LSBF.JAHJ")->ID, t.Rec(0)->UID);
}

// The part's own rows, whatever its shape: its top 部 rows (of any level, with or
// without rows under them) and the items above every 部; a part without a 根 first
// row has no row of its own total.
TEST(Calculators, BillPartTopRowsOfEveryShape) {
    // In "items above a division" the sum is 300 + 600 = 900, because the rows after the division
    // belong to it. With a level 3 row first and a level 2 row later, both are top rows: 10 + 20 =
    // 30, while the item under the first and the level 4 row under the second are left out.
    // Without a root row the sum is still 60 + 40 = 100, but the plain total is "0" with no row.
    const struct {
        const char* title;
        std::vector<std::pair<const char*, double>> rows;  // Type, Total (EquipmentTotal a tenth)
        const char* jahj;
        int jahjRow;
        const char* sum;
    } cases[] = {
        {"items directly under the root", {{"1", 2100}, {"8", 700}, {"10", 700}, {"9", 700}, {"7", 700}}, "2100", 0,
         "2100"},
        {"sibling 部 rows with nothing under them", {{"1", 2100}, {"2", 700}, {"2", 700}, {"2", 700}}, "2100", 0, "2100"},
        {"items above a division", {{"1", 900}, {"8", 300}, {"2", 600}, {"8", 600}, {"3", 50}, {"8", 50}}, "900", 0,
         "900"},
        {"a top 部 of level 3, then of level 2", {{"1", 30}, {"3", 10}, {"8", 10}, {"2", 20}, {"4", 20}}, "30", 0, "30"},
        {"a further 根 row counts nowhere", {{"1", 5}, {"8", 5}, {"1", 99}}, "5", 0, "5"},
        {"no 根 first row", {{"2", 60}, {"8", 60}, {"2", 40}}, "0", -1, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TFBFXDataList t;
        // Equipment is a tenth of each total, so both columns must follow the same choice of rows
        // to match.
        for (const auto& [type, total] : c.rows) AddBill(t, type, total, total / 10);
        TCalculatorManager m;
        CalculateBillPart(&t, "JZBF", "", m, {});
        // The expected tenth goes through the program's own number formatting, so the comparison
        // does not depend on how a double happens to print.
        const std::string tenth = FormatNumber(ParseNumber(c.sum).value() / 10);
        const std::string jahjTenth = c.jahjRow < 0 ? "0" : FormatNumber(ParseNumber(c.jahj).value() / 10);
        // The "~" variables refer to row 0 even when that row is no root, whereas the plain ones
        // then have no row at all.
        EXPECT_EQ(Vars(m), (std::vector<Published>{{"JZBF", "JZBF.JAHJ", c.jahj, c.jahjRow},
                                                   {"JZBF", "JZBF.SBHJ", jahjTenth, c.jahjRow},
                                                   {"JZBF", "JZBF.JAHJ~", c.sum, 0},
                                                   {"JZBF", "JZBF.SBHJ~", tenth, 0}}));
    }
}

// A root with nothing below it sums to "0" but still has row 0 as its source. An empty table
// publishes the same four variables with "0" and no row, so lookups by name still succeed.
TEST(Calculators, BillPartWithoutDivisionsOrRows) {
    TFBFXDataList t;
    AddBill(t, "1", 12, 3);
    TCalculatorManager m;
    CalculateBillPart(&t, "JZBF", "", m, {});
    EXPECT_EQ(Vars(m)[2], (Published{"JZBF", "JZBF.JAHJ~", "0", 0}));
    EXPECT_EQ(Vars(m)[3], (Published{"JZBF", "JZBF.SBHJ~", "0", 0}));

    TFBFXDataList empty;
    TCalculatorManager e;
    CalculateBillPart(&empty, "JZBF", "", e, {});
    // The name is compared with itself here, so the loop checks module, value and row, and the
    // count below checks that none is missing.
    for (const auto& v : Vars(e)) EXPECT_EQ(v, (Published{"JZBF", v.name, "0", -1}));
    EXPECT_EQ(Vars(e).size(), 4u);
}

// Variables come out in row order, one for each known code. "OTHER" and the lowercase code publish
// nothing, yet they still count as rows in the progress, which therefore ends at 5/6.
TEST(Calculators, CostSummary) {
    TOOUnitDataList t;
    AddRow(t, "YSST_GCHZ_HJ", 1500);
    AddRow(t, "YSST_JZBF_HJ", 1000);
    AddRow(t, "OTHER", 7);
    AddRow(t, "YSST_LSBF_HJ", 120);
    AddRow(t, "YSST_JZBF_HJ", 999);  // a repeated code publishes twice; the first is found
    AddRow(t, "ysst_qtxm_hj", 5);    // codes are exact
    TCalculatorManager m;
    Progress p;
    CalculateGCHZ(&t, m, Recorder(p));
    EXPECT_EQ(Vars(m), (std::vector<Published>{{"GCHZ", "GCHZ.GCZZJ", "1500", 0},
                                               {"GCHZ", "GCHZ.JZBFHJ", "1000", 1},
                                               {"GCHZ", "GCHZ.LSBFHJ", "120", 3},
                                               {"GCHZ", "GCHZ.JZBFHJ", "999", 4}}));
    // Lookup by name returns the first match, so the 1000 of row 1 wins over the 999 of row 4.
    EXPECT_EQ(m.FindVariable("GCHZ.JZBFHJ")->Value, "1000");
    // A code that no row carries leaves its variable undefined, unlike the bill parts, which
    // publish "0".
    EXPECT_EQ(m.FindVariable("GCHZ.JDBFHJ"), nullptr);
    EXPECT_EQ(p.back(), "5/6 工程汇总模块计算");
}

// References are put into upper case and brackets, and the older names are replaced: HJ becomes
// the sum of JAHJ and SBHJ, and AZHJ becomes JAHJ. The HJ expansion writes spaces around its plus
// sign and adds no parentheses. Text without a reference, such as "100", comes back as it was.
TEST(Calculators, QuantityRewrite) {
    EXPECT_EQ(RewriteQuantity("[jzbf.hj]+[JDBF.AZHJ]"), "[JZBF.JAHJ] + [JZBF.SBHJ]+[JDBF.JAHJ]");
    EXPECT_EQ(RewriteQuantity("LSBF.SBHJ*0.02"), "[LSBF.SBHJ]*0.02");
    EXPECT_EQ(RewriteQuantity("jsbf.jahj+jsbf.hj"), "[JSBF.JAHJ]+[JSBF.JAHJ] + [JSBF.SBHJ]");
    EXPECT_EQ(RewriteQuantity("100"), "100");
}

// The quantity of the first row needs variables of other modules, so these are published by hand
// beforehand: (100 + 20) + 3 = 123. Its unit is a percent sign once trimmed, which turns the price
// 2 into 0.02.
TEST(Calculators, OtherItems) {
    TCalculatorManager m;
    m.AddVariable("JZBF", "JZBF.JAHJ", "100", {}, {});
    m.AddVariable("JZBF", "JZBF.SBHJ", "20", {}, {});
    m.AddVariable("JDBF", "JDBF.JAHJ", "3", {}, {});
    TOOUnitDataList t;
    AddRow(t, "YSST_QTXM_AQSGF", 2.46, " % ", 2, "[JZBF.HJ]+[JDBF.AZHJ]");
    AddRow(t, "YSST_QTXM_HH", 60);
    // The quantity lacks its closing parenthesis and still evaluates to 2 * 3 = 6. The unit is not
    // a percent sign, so the price stays 8.
    AddRow(t, "YSST_QTXM_BXF", 30, "元", 8, "2*(3");
    AddRow(t, "YSST_QTXM_BXF1", 10);
    AddRow(t, "X_YSST_QTXM_BXF_2", 5);
    AddRow(t, "OTHER", 1, "%%", 50, "(-8)^0.5");
    Progress p;
    CalculateQTXM(&t, m, Recorder(p));
    auto vars = Vars(m);
    // Drops the three variables added by hand, which come first because they were published first.
    vars.erase(vars.begin(), vars.begin() + 3);
    // "QTXM.HJ~" adds every row except the total row itself: 2.46 + 30 + 10 + 5 + 1 = 48.46.
    // "QTXM.BXFHJ~" adds the rows whose code contains the insurance code, but not the insurance
    // row: 10 + 5 = 15. The sums take the row of the total they are compared with as their source.
    EXPECT_EQ(vars, (std::vector<Published>{{"QTXM", "QTXM.HJ", "60", 1},
                                            {"QTXM", "QTXM.HJ~", "48.46", 1},
                                            {"QTXM", "QTXM.AQSGFHJ", "2.46", 0},
                                            {"QTXM", "QTXM.AQSGFDJ", "0.02", 0},
                                            {"QTXM", "QTXM.AQSGFSL", "123", 0},
                                            {"QTXM", "QTXM.BXFHJ", "30", 2},
                                            {"QTXM", "QTXM.BXFHJ~", "15", 2},
                                            {"QTXM", "QTXM.BXFDJ", "8", 2},
                                            {"QTXM", "QTXM.BXFSL", "6", 2}}));
    EXPECT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0], "0/6 其他项目模块计算");

    // An empty table still publishes all nine variables, each "0" without a row.
    TOOUnitDataList empty;
    TCalculatorManager e;
    CalculateQTXM(&empty, e, {});
    ASSERT_EQ(Vars(e).size(), 9u);
    for (const auto& v : Vars(e)) EXPECT_EQ(v, (Published{"QTXM", v.name, "0", -1}));
}

// Without the total row and the insurance row, the sums that belong to them have no
// source row: "0" and no row, whatever the other rows hold.
TEST(Calculators, OtherItemsSumsWithoutTheirSourceRowsAreZero) {
    TOOUnitDataList t;
    AddRow(t, "YSST_QTXM_AQSGF", 5);
    AddRow(t, "YSST_QTXM_BXF1", 7);
    TCalculatorManager m;
    CalculateQTXM(&t, m, {});
    // The insurance sum stays "0" although a matching detail row holds 7, because the row it would
    // be compared with does not exist.
    for (const char* name : {"QTXM.HJ", "QTXM.HJ~", "QTXM.BXFHJ", "QTXM.BXFHJ~"}) {
        SCOPED_TRACE(name);
        const TVariable* v = m.FindVariable(name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Value, "0");
        EXPECT_EQ(v->Item.Get(), nullptr);
        EXPECT_TRUE(v->ID == Guid{});
    }
    EXPECT_EQ(m.FindVariable("QTXM.AQSGFHJ")->Value, "5");
}

TEST(Calculators, QuantityThatFailsGivesZero) {
    TCalculatorManager m;
    TOOUnitDataList t;
    // A negative base with a fractional exponent has no real result. The failure is turned into
    // "0" and neither throws nor leaves the variable out.
    AddRow(t, "YSST_QTXM_AQSGF", 1, "", 1, "(0-8)^0.5");
    CalculateQTXM(&t, m, {});
    EXPECT_EQ(m.FindVariable("QTXM.AQSGFSL")->Value, "0");
}

// Each heading opens a group, and the rows after it are added to that group until the next
// heading. The first group takes 40 + 60 = 100 across the total row in between, the second 200,
// and the third 20 + 30.5 = 50.5 against the 50 its heading states.
TEST(Calculators, SporadicWork) {
    TOOUnitDataList t;
    AddRow(t, "", 1000);  // before the first heading: counts nowhere
    AddRow(t, "YSST_LXGZ_RG", 100);
    AddRow(t, "", 40);
    AddRow(t, "YSST_LXGZ_HJ", 350);  // switches no group
    AddRow(t, "", 60);
    AddRow(t, "YSST_LXGZ_CL", 200);
    AddRow(t, "", 200);
    AddRow(t, "YSST_LXGZ_JX", 50);
    // A code that is no heading counts like a blank one, so this row is a detail of the current
    // group.
    AddRow(t, "x", 20);
    AddRow(t, "x", 30.5);
    TCalculatorManager m;
    Progress p;
    CalculateLXGZ(&t, m, Recorder(p));
    EXPECT_EQ(Vars(m), (std::vector<Published>{{"LXGZ", "LXGZ.HJ", "350", 3},
                                               {"LXGZ", "LXGZ.RG", "100", 1},
                                               {"LXGZ", "LXGZ.RG~", "100", 1},
                                               {"LXGZ", "LXGZ.CL", "200", 5},
                                               {"LXGZ", "LXGZ.CL~", "200", 5},
                                               {"LXGZ", "LXGZ.JX", "50", 7},
                                               {"LXGZ", "LXGZ.JX~", "50.5", 7}}));
    EXPECT_EQ(p.back(), "9/10 零星工程模块计算");

    // All seven variables are published even when there are no rows.
    TOOUnitDataList empty;
    TCalculatorManager e;
    CalculateLXGZ(&empty, e, {});
    ASSERT_EQ(Vars(e).size(), 7u);
    for (const auto& v : Vars(e)) EXPECT_EQ(v, (Published{"LXGZ", v.name, "0", -1}));
}
