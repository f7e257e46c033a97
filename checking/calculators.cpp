/*
 * Walks the rows of a module's table once, collects totals with their source rows, and hands them
 * to the calculator manager as variables. Stated totals and sums recomputed from the rows go out
 * in pairs, the sum under the same name with a trailing "~", so that expressions can compare them.
 * Quantities of other items are formulas over bill-part totals and are evaluated through the same
 * manager, so the bill parts have to be calculated before CalculateQTXM.
 */
#include "checking/calculators.h"

#include <cstring>

#include "checking/bill_rules.h"
#include "checking/expression.h"
#include "checking/text_util.h"
#include "data/datalist.h"
#include "data/base/number.h"

namespace tovk {

namespace {

// A value with its source row, published as one variable.
struct Published {
    // The defaults are the result for a missing source row: a Published that is never assigned
    // goes out as zero with an empty row.
    double value = 0;
    TRowRef row;
};

// The key is copied from the first bytes of the row's record. When the row resolves to no item,
// the key stays all zero and the variable is added all the same.
void Publish(ICalculatorManager& mgr, const std::string& module, const std::string& name, const Published& p) {
    Guid id{};
    if (TDataItem* item = p.row.Get()) std::memcpy(&id, item->Data(), sizeof id);  // every record starts with its UID
    mgr.AddVariable(module, name, FormatNumber(p.value), p.row, id);
}

const char* const kBillModules[] = {"JZBF", "JDBF", "JSBF", "LSBF"};

}  // namespace

// Reads the stated totals from the first row and adds up the part's own rows in the same pass. The
// tree is built from the same table beforehand because its owner list is indexed by row number. A
// null table gives no rows, so the empty tree is not indexed and four zero values are published.
void CalculateBillPart(TFBFXDataList* table, const std::string& module, const std::string& text,
                       ICalculatorManager& mgr, const TCheckProgressEvent& progress) {
    Published jahj, sbhj, jahjSum, sbhjSum;
    const int32_t n = table ? table->Count() : 0;
    const BillTree tree = table ? BuildBillTree(*table) : BillTree{};
    for (int32_t i = 0; i < n; ++i) {
        CallProgress(progress, i, n, text);
        const TFBFXRecord* r = table->Rec(i);
        if (i == 0) {
            // Without a 根 first row the part has no row of its own total: its totals
            // are "0" with no row, so that no expression reports or corrects the first
            // row as if it were one.
            const TRowRef row{table, 0};
            if (tree.rooted) {
                jahj = {r->Total, row};
                sbhj = {r->EquipmentTotal, row};
            }
            jahjSum.row = row;
            sbhjSum.row = row;
        }
        // Rows inside a 部 are left out because that 部's total stands for them. With a top 部 of 60
        // holding items of 25 and 35, and a free item of 40 above it, the sum is 60 + 40 = 100,
        // not 160.
        if (tree.owner[static_cast<size_t>(i)] == BillTree::kPart && tree.Counts(i)) {
            jahjSum.value += r->Total;
            sbhjSum.value += r->EquipmentTotal;
        }
    }
    Publish(mgr, module, module + ".JAHJ", jahj);
    Publish(mgr, module, module + ".SBHJ", sbhj);
    Publish(mgr, module, module + ".JAHJ~", jahjSum);
    Publish(mgr, module, module + ".SBHJ~", sbhjSum);
}

// Publishes while walking, so a summary row that is absent gets no variable here, not a zero one.
// The Variable text has to match a table entry exactly, including case.
void CalculateGCHZ(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress) {
    static const struct {
        const char* variable;
        const char* name;
    } kRows[] = {
        {"YSST_GCHZ_HJ", "GCHZ.GCZZJ"},  {"YSST_JZBF_HJ", "GCHZ.JZBFHJ"}, {"YSST_JDBF_HJ", "GCHZ.JDBFHJ"},
        {"YSST_JSBF_HJ", "GCHZ.JSBFHJ"}, {"YSST_LSBF_HJ", "GCHZ.LSBFHJ"}, {"YSST_QTXM_HJ", "GCHZ.QTXMHJ"},
    };
    int32_t n = table ? table->Count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        CallProgress(progress, i, n, "工程汇总模块计算");
        const TOOUnitRecord* r = table->Rec(i);
        std::string_view variable = r->Variable.raw();
        for (const auto& k : kRows) {
            if (variable == k.variable) {
                Publish(mgr, "GCHZ", k.name, {r->Total, TRowRef{table, i}});
                break;
            }
        }
    }
}

// The order of the steps matters: each replacement works on the text left by the one before.
// "[jzbf.azhj]*2" becomes "JZBF.AZHJ*2", then "JZBF.JAHJ*2", and finally "[JZBF.JAHJ]*2".
std::string RewriteQuantity(const std::string& text) {
    std::string s = UpperCaseAscii(text);
    // Existing brackets go first, since the last two steps put a pair round each name and would
    // otherwise double them.
    s = ReplaceAll(ReplaceAll(s, "[", ""), "]", "");
    for (const char* m : kBillModules) {
        std::string mod(m);
        s = ReplaceAll(s, mod + ".HJ", mod + ".JAHJ + " + mod + ".SBHJ");
    }
    // Has to run before the bracketing of JAHJ, or the names it produces would stay without
    // brackets.
    for (const char* m : kBillModules) s = ReplaceAll(s, std::string(m) + ".AZHJ", std::string(m) + ".JAHJ");
    for (const char* m : kBillModules) s = ReplaceAll(s, std::string(m) + ".JAHJ", "[" + std::string(m) + ".JAHJ]");
    for (const char* m : kBillModules) s = ReplaceAll(s, std::string(m) + ".SBHJ", "[" + std::string(m) + ".SBHJ]");
    return s;
}

void CalculateQTXM(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress) {
    Published hj, hjSum, aqHj, aqDj, aqSl, bxHj, bxSum, bxDj, bxSl;
    bool totalRow = false, insuranceRow = false;
    // A formula that fails to parse counts as 0, which the published variable does not distinguish
    // from a real zero.
    auto quantity = [&mgr](const TOOUnitRecord* r) {
        TExpressionParser p(&mgr);
        return p.Parse(RewriteQuantity(r->Quantity.get())) ? p.Value() : 0.0;
    };
    // A percentage price is turned into a factor: 2.5 with unit "%" gives 0.025, while 2.5 with
    // another unit stays 2.5.
    auto unitPrice = [](const TOOUnitRecord* r) { return TrimBlanks(r->Unit.raw()) == "%" ? r->Price / 100 : r->Price; };
    int32_t n = table ? table->Count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        CallProgress(progress, i, n, "其他项目模块计算");
        const TOOUnitRecord* r = table->Rec(i);
        TRowRef row{table, i};
        std::string_view variable = r->Variable.raw();
        if (variable == "YSST_QTXM_HH") {
            hj = {r->Total, row};
            // Only the row is set, not the value, so the total row may stand before, between or
            // after the rows being summed. The continue keeps the stated total out of its own sum.
            hjSum.row = row;
            totalRow = true;
            continue;
        }
        hjSum.value += r->Total;
        if (variable == "YSST_QTXM_AQSGF") {
            aqHj = {r->Total, row};
            aqDj = {unitPrice(r), row};
            aqSl = {quantity(r), row};
        } else if (variable == "YSST_QTXM_BXF") {
            bxHj = {r->Total, row};
            bxDj = {unitPrice(r), row};
            bxSl = {quantity(r), row};
            bxSum.row = row;
            // Reached only when the name is not exactly the insurance row's, so longer names
            // containing it, such as "YSST_QTXM_BXF1", add to the insurance sum and the insurance
            // row itself does not.
            insuranceRow = true;
        } else if (r->Variable.get().find("YSST_QTXM_BXF") != std::string::npos) {
            bxSum.value += r->Total;
        }
    }
    // The sums belong to their source rows: without the total row (or the insurance
    // row) there is nothing to compare them with, and they are "0" with no row like
    // every value whose source row is missing.
    if (!totalRow) hjSum = {};
    if (!insuranceRow) bxSum = {};
    Publish(mgr, "QTXM", "QTXM.HJ", hj);
    Publish(mgr, "QTXM", "QTXM.HJ~", hjSum);
    Publish(mgr, "QTXM", "QTXM.AQSGFHJ", aqHj);
    Publish(mgr, "QTXM", "QTXM.AQSGFDJ", aqDj);
    Publish(mgr, "QTXM", "QTXM.AQSGFSL", aqSl);
    Publish(mgr, "QTXM", "QTXM.BXFHJ", bxHj);
    Publish(mgr, "QTXM", "QTXM.BXFHJ~", bxSum);
    Publish(mgr, "QTXM", "QTXM.BXFDJ", bxDj);
    Publish(mgr, "QTXM", "QTXM.BXFSL", bxSl);
}

// The rows carry no group of their own; each counts towards the nearest heading above it, so row
// order decides the sums. A labour heading followed by rows of 100 and 200 gives LXGZ.RG~ = 300,
// whatever the heading's own Total says.
void CalculateLXGZ(TOOUnitDataList* table, ICalculatorManager& mgr, const TCheckProgressEvent& progress) {
    Published hj, head[3], sum[3];
    int group = -1;  // 0 labour, 1 material, 2 machinery; -1 before the first heading
    static const char* const kHeadings[3] = {"YSST_LXGZ_RG", "YSST_LXGZ_CL", "YSST_LXGZ_JX"};
    int32_t n = table ? table->Count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        CallProgress(progress, i, n, "零星工程模块计算");
        const TOOUnitRecord* r = table->Rec(i);
        TRowRef row{table, i};
        std::string_view variable = r->Variable.raw();
        if (variable == "YSST_LXGZ_HJ") {
            hj = {r->Total, row};
            // Leaves group unchanged, so rows after the total row still count towards the heading
            // before it.
            continue;
        }
        int h = -1;
        for (int k = 0; k < 3; ++k)
            if (variable == kHeadings[k]) h = k;
        if (h >= 0) {
            // If a heading occurs twice, the later row replaces the stated total and the source
            // row, while the sum keeps growing over both stretches.
            head[h] = {r->Total, row};
            sum[h].row = row;
            group = h;
        } else if (group >= 0) {
            sum[group].value += r->Total;
        }
    }
    // All seven variables are published even for a null table; a missing heading leaves its pair
    // at zero with no row.
    Publish(mgr, "LXGZ", "LXGZ.HJ", hj);
    Publish(mgr, "LXGZ", "LXGZ.RG", head[0]);
    Publish(mgr, "LXGZ", "LXGZ.RG~", sum[0]);
    Publish(mgr, "LXGZ", "LXGZ.CL", head[1]);
    Publish(mgr, "LXGZ", "LXGZ.CL~", sum[1]);
    Publish(mgr, "LXGZ", "LXGZ.JX", head[2]);
    Publish(mgr, "LXGZ", "LXGZ.JX~", sum[2]);
}

}  // namespace tovk
