// The bill-part reports: one table of cases over projects built in code, each checked
// for the row counts of the main and detail sets and the cells that show the rule.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/database.h"
#include "reports/data/bill_reports.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::BillRow;
using tovk::testing::ProjectBuilder;
using tovk::testing::TempDir;

namespace {

// Marks a null cell in the tables below. The Rows test writes this text when IsNull holds, so a
// null and an empty text stay apart in the expectations.
constexpr const char* kNull = "<null>";
// INT32_MIN, -2147483648, stands for an empty number in a record. The cases pin two treatments: as
// a plain main field it is shown raw, while a unit-price composition reads it as no value.
constexpr int32_t kNullInt = INT32_MIN;

// A bill row: kind, totals, and for norms the unit, ratio and norm number.
struct Bill {
    // Kept as text because a kind may be a number ("8"), a word ("部") or carry a leading blank ("
    // 2"), and the reports treat these forms differently.
    std::string type;
    double total = 0, equipmentTotal = 0;
    std::string unit;
    double ratio = 0;
    // Zero, negative and kNullInt values all count as a norm without a number.
    int32_t deid = 0;
    std::string rateGroup;
    // How many detail rows to hang on the record, not the rows themselves; Add makes them up.
    int resources = 0, fees = 0;
};

// Appends one record and returns it, so a case can set further fields. The name is taken from the
// table's count before the row goes in, so names start at 行0 in each table and 行1 is its second
// record.
TFBFXRecord& Add(TYQDataBase& db, TFBFXDataList& table, const Bill& b) {
    BillRow row;
    row.type = b.type;
    row.name = "行" + std::to_string(table.Count());
    row.unit = b.unit;
    row.ratio = b.ratio;
    row.total = b.total;
    row.equipmentTotal = b.equipmentTotal;
    // Codes restart at R0 for each record, so a cell reading R1 is the second resource of its
    // record.
    for (int i = 0; i < b.resources; ++i) row.resources.push_back({"R" + std::to_string(i), "材料"});
    for (int i = 0; i < b.fees; ++i) row.feeRows.push_back({"费" + std::to_string(i)});
    TFBFXRecord& r = ProjectBuilder(db).Bill(table, row);
    // DEID and RateGroup go straight onto the finished record; the BillRow filled above is not
    // given them.
    r.DEID = b.deid;
    r.RateGroup.set(b.rateGroup);
    return r;
}

// Records go in as listed. The order matters, since expected IDs, names and compositions all
// follow from it.
void AddAll(TYQDataBase& db, TFBFXDataList& table, const std::vector<Bill>& bills) {
    for (const Bill& b : bills) Add(db, table, b);
}

// A bill item with both totals, which opens a composition.
Bill Item(double total = 500, double equipment = 200) { return {"8", total, equipment}; }
// A row of kind 10. The arguments are ordered differently from Bill: Norm(5, 1, 10, 10) is number
// 5, ratio 1, total 10, equipment total 10. Without the equipment argument the norm adds to the
// 安装费 line only.
Bill Norm(int32_t deid, double ratio, double total, double equipment = 0, std::string unit = "") {
    return {"10", total, equipment, std::move(unit), ratio, deid};
}

struct Cell {
    // The name handed to FindDataSet, such as kNormResourceDataSet.
    std::string_view set;  // "" for the main set
    // Counted from 0 within the set, after rows the report leaves out; it need not equal the ID
    // cell.
    int row;
    const char* field;
    std::string text;  // as read back; kNull for a null field
};

// One project and what its report must show. The Rows test runs build on a new database, then
// make, then compares the counts and cells.
struct Case {
    const char* label;
    // A factory rather than a report, so each test gets a fresh object although the table itself
    // is shared.
    std::function<std::unique_ptr<TReportBase>()> make;
    std::function<void(TYQDataBase&)> build;
    int mainRows;
    // A negative value also turns off the check of feeRows. Blank norm rows bring details too: an
    // empty project expects 22 resources, 11 for each of the two blank main rows, and with one
    // real resource before them the count is 23.
    int resourceRows;  // -1: the set must not hold fields (closed)
    int feeRows;
    std::vector<Cell> cells;
};

// Wraps make_unique for one report class; the result converts to the base pointer, so different
// classes fit in one table.
template <class R>
std::function<std::unique_ptr<TReportBase>()> Make() {
    return [] { return std::make_unique<R>(); };
}

// What a bill item shows when its composition was opened but no norm added to it: both headings,
// no amounts.
const std::string kEmptyComposition = "安装费:\r\n设备费:";

// Built once, on the first call. The suite's size and each test's index come from this same
// vector, so inserting a case shifts the index of those after it.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // ---- the bill of one part ----
        {"JZGC kinds 1 2 8 10 11: divisions and bill rows only",
         Make<TJZGCReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {{"1"}, {"2"}, {"8"}, {"10"}, {"11"}}); },
         3, 0, 0,
         {{"", 0, "类别", "根"}, {"", 1, "类别", "部"}, {"", 2, "类别", "清"}, {"", 2, "ID", "2"}}},
        {"JZGC text kinds kept, ID counts every record",
         Make<TJZGCReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {{"10"}, {"部"}, {"费"}, {"X"}, {"9"}, {"12"}}); },
         3, 0, 0,
         {{"", 0, "类别", "部"}, {"", 0, "ID", "1"}, {"", 1, "类别", "费"}, {"", 2, "类别", "清费"}, {"", 2, "ID", "4"}}},
        {"JDGC text kind: 类别 empty",
         Make<TJDGCReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JDGC(), {{"部"}, {"7"}}); },
         2, 0, 0,
         {{"", 0, "类别", kNull}, {"", 1, "类别", "暂"}, {"", 1, "ID", "1"}}},
        {"JSGC and CSXM read their own parts",
         Make<TCSXMReport>(),
         [](TYQDataBase& db) {
             // A decoy: if the CSXM report read this part as well, there would be three main rows,
             // not two.
             AddAll(db, db.JSGC(), {{"8"}});
             AddAll(db, db.CSXM(), {{"3"}, {"8"}});
         },
         2, 0, 0, {{"", 0, "类别", "部"}, {"", 1, "名称", "行1"}}},
        {"empty JDGC: 18 blank rows reading 清",
         Make<TJDGCReport>(), [](TYQDataBase&) {}, 18, 0, 0,
         {{"", 0, "类别", "清"}, {"", 17, "类别", "清"}, {"", 17, "ID", kNull}, {"", 17, "名称", kNull}}},
        {"empty JZGC: 12 blank rows", Make<TJZGCReport>(), [](TYQDataBase&) {}, 12, 0, 0, {{"", 11, "类别", "清"}}},
        {"empty JSGC: 18 blank rows", Make<TJSGCReport>(), [](TYQDataBase&) {}, 18, 0, 0, {}},
        {"main fields: swapped material and machine, null markers raw, whole texts",
         Make<TJZGCReport>(),
         [](TYQDataBase& db) {
             TFBFXRecord& r = Add(db, db.JZGC(), {"8"});
             // Each amount gets a different value so that a mix-up shows: this 1 is expected under
             // 材料费 and the 2 of Material under 机械费.
             r.Machine = 1;
             r.Material = 2;
             r.LaborReserve = 3;
             r.Materialreserve = 4;
             // Both empty numbers are expected as -2147483648 and not as null, because the main
             // fields are passed on unchanged.
             r.Ratio = kNullInt;
             r.DEID = kNullInt;
             r.RateClass = 7;
             // A flag of 1 reads back as -1 in 主要清单.
             r.Mainflag = 1;
             // Long enough to show that the name is not cut on its way through the data set.
             r.Name.set(std::string(600, 'N'));
             r.RateGroup.set("组合");
         },
         1, 0, 0,
         {{"", 0, "材料费", "1"},
          {"", 0, "机械费", "2"},
          {"", 0, "人工补差", "3"},
          {"", 0, "材料补差", "4"},
          {"", 0, "系数", "-2147483648"},
          {"", 0, "定额ID", "-2147483648"},
          {"", 0, "取费类别", "7"},
          {"", 0, "主要清单", "-1"},
          {"", 0, "名称", std::string(600, 'N')},
          {"", 0, "单价组合", "组合"}}},

        // ---- unit-price composition ----
        {"GCLQD: IDs run over the parts, details carry them",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) {
             // These three rows take IDs 0 to 2, so the norm's one resource carries PID 2.
             AddAll(db, db.JZGC(), {{"1"}, {"8"}, {"10", 0, 0, "", 0, 0, "", 1, 0}});
             // The count goes on from the first part: this bill item has ID 3, and its two
             // resources and one fee carry PID 3. The kind 9 row is ID 4.
             AddAll(db, db.JDGC(), {{"8", 0, 0, "", 0, 0, "", 2, 1}, {"9"}});
         },
         5, 3, 1,
         {{"", 0, "类别", "1"},
          {"", 1, "类别", "清"},
          {"", 2, "类别", "定"},
          {"", 3, "ID", "3"},
          {"", 4, "类别", "清费"},
          {"", 4, "ID", "4"},
          {kNormResourceDataSet, 0, "PID", "2"},
          {kNormResourceDataSet, 1, "PID", "3"},
          {kNormResourceDataSet, 2, "PID", "3"},
          {kNormResourceDataSet, 2, "编码", "R1"},
          {kNormFeeDataSet, 0, "PID", "3"},
          {kNormFeeDataSet, 0, "费率名称", "费0"}}},
        {"unnumbered norm: share per unit of its divisor",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {Item(), Norm(0, 2, 300, 0, "100m3"), Item()}); },
         3, 0, 0,
         {{"", 0, "单价组合", "安装费:6\r\n设备费:"}, {"", 1, "单价组合", kNull}, {"", 2, "单价组合", kEmptyComposition}}},
        {"numbered norm: its number and factor",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {Item(), Norm(1234, 1.5, 300), Item()}); },
         3, 0, 0, {{"", 0, "单价组合", "安装费:(1234)*1.5\r\n设备费:"}}},
        {"several norms join with +, sums last; ratio 1 has no factor",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) {
             // Keeps JZGC from being empty, which would add a blank 清 and a blank 定 row; the bill
             // item below is therefore main row 1 of 6.
             AddAll(db, db.JZGC(), {{"1"}});
             // A norm without a number adds total * ratio / unit divisor to a sum. For 安装费 that is
             // 4 * 0.5 / 1 = 2 and 8 * 1 / 2 = 4, together 6, written after (5) and (6)*2. For 设备费
             // only 6 / 2 = 3 joins (5), as the other two rows have no equipment total.
             AddAll(db, db.JSGC(),
                    {Item(), Norm(5, 1, 10, 10), {"11", 4, 0, "m3", 0.5, 0}, Norm(6, 2, 10, 0), Norm(-1, 1, 8, 6, "2t")});
         },
         6, 0, 0, {{"", 1, "单价组合", "安装费:(5)+(6)*2+6\r\n设备费:(5)+3"}}},
        {"bill item last in CSXM closes after the end",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) {
             // One row here avoids the blank rows of an empty JZGC and moves the bill item to ID
             // 2.
             AddAll(db, db.JZGC(), {{"1"}});
             // No later bill item follows to end this composition, so it has to be written out
             // when the rows run out. Both totals of the norm are non-zero, so (9) stands on both
             // lines; the amount 5 itself is not shown.
             AddAll(db, db.CSXM(), {{"1"}, Item(100, 100), Norm(9, 1, 5, 5)});
         },
         4, 0, 0, {{"", 2, "单价组合", "安装费:(9)\r\n设备费:(9)"}, {"", 2, "ID", "2"}}},
        {"equipment total 0: own RateGroup kept, its norms not collected",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) {
             // The first item has an equipment total of 0, so no composition is opened and norm 3
             // leaves no (3) behind. The kind 7 row has an equipment total but a total of 0, and
             // keeps its own text as well.
             AddAll(db, db.JZGC(), {{"8", 500, 0, "", 0, 0, "原组合"}, Norm(3, 1, 10, 10), {"7", 0, 100, "", 0, 0, "暂组合"}});
         },
         3, 0, 0, {{"", 0, "单价组合", "原组合"}, {"", 2, "单价组合", "暂组合"}}},
        {"清 部 定 清: the stray norm adds nothing to the second item",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {Item(), {"3"}, Norm(5, 1, 10, 10), Item()}); },
         4, 0, 0, {{"", 0, "单价组合", kEmptyComposition}, {"", 3, "单价组合", kEmptyComposition}}},
        {"norm unit 0.5t divides by 1",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {Item(), Norm(0, 1, 3, 0, "0.5t"), Norm(0, 1, 4, 0, "0m3")}); },
         3, 0, 0, {{"", 0, "单价组合", "安装费:7\r\n设备费:"}}},
        {"empty numbers: an empty ratio is no factor, an empty total no amount",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) {
             // The first item gives (5) without a factor, then 300 / 100 = 3, the empty ratio
             // counting as 1. The second item's equipment total is empty, so it opens nothing: its
             // cell stays null and norm 6 is not collected.
             AddAll(db, db.JZGC(),
                    {Item(), Norm(5, kNullInt, 10), Norm(0, kNullInt, 300, 0, "100m3"), Item(500, kNullInt),
                     Norm(6, 1, 10)});
         },
         5, 0, 0, {{"", 0, "单价组合", "安装费:(5)+3\r\n设备费:"}, {"", 3, "单价组合", kNull}}},
        {"empty JZGC: blank 清 and 定 rows after the other parts, with their details",
         Make<TGCLQDReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JDGC(), {{"8", 0, 0, "", 0, 0, "", 1, 1}, {"10"}}); },
         4, 23, 3,
         {{"", 0, "ID", "0"},
          {"", 2, "类别", "清"},
          {"", 2, "ID", "2"},
          {"", 2, "名称", kNull},
          {"", 3, "类别", "定"},
          {"", 3, "ID", "3"},
          {kNormResourceDataSet, 0, "PID", "0"},
          {kNormResourceDataSet, 1, "PID", "2"},
          {kNormResourceDataSet, 1, "编码", kNull},
          {kNormResourceDataSet, 11, "PID", "2"},
          {kNormResourceDataSet, 12, "PID", "3"},
          {kNormResourceDataSet, 22, "PID", "3"},
          {kNormFeeDataSet, 1, "PID", "2"},
          {kNormFeeDataSet, 2, "PID", "3"}}},
        {"empty project: only the blank rows", Make<TGCLQDReport>(), [](TYQDataBase&) {}, 2, 22, 2,
         {{"", 0, "ID", "0"}, {"", 1, "ID", "1"}}},

        // ---- norm unit-price calculation ----
        {"GCLQDEX: a norm number once; ID counts every earlier row",
         Make<TGCLQDEXReport>(),
         [](TYQDataBase& db) {
             // The bill item takes ID 0 without being reported, so norm 77 shows ID 1. Its two
             // resources and one fee are the only details expected.
             AddAll(db, db.JZGC(), {Item(), {"10", 1, 0, "", 1, 77, "", 2, 1}});
             // The IDs here are 2, 3 and 4; of these rows only norm 78, ID 3, is reported. The
             // kind 11 row is left out.
             AddAll(db, db.JDGC(), {Item(), Norm(78, 1, 1), {"11"}});
             // Norm 77 again, in another part: neither the row nor its resource may appear a
             // second time.
             AddAll(db, db.JSGC(), {{"10", 1, 0, "", 1, 77, "", 1, 0}});
         },
         2, 2, 1,
         {{"", 0, "ID", "1"},
          {"", 0, "类别", "定"},
          {"", 0, "单价组合", kNull},
          {"", 1, "ID", "3"},
          {"", 1, "定额ID", "78"},
          {kNormResourceDataSet, 1, "PID", "1"},
          {kNormFeeDataSet, 0, "PID", "1"}}},
        {"GCLQDEX: norms without a number are each reported",
         Make<TGCLQDEXReport>(),
         [](TYQDataBase& db) {
             // Two rows share the number 0 and both stay, since repeats are dropped only for real
             // norm numbers. The last row has no number either, so it would make a fifth row if "
             // 10" were taken for kind 10.
             AddAll(db, db.JZGC(), {Norm(0, 1, 1), Norm(0, 1, 2), Norm(-3, 1, 3), Norm(kNullInt, 1, 4), {" 10"}});
         },
         4, 0, 0, {{"", 1, "建安合价", "2"}, {"", 3, "定额ID", "-2147483648"}, {"", 3, "ID", "3"}}},
        {"GCLQDEX: empty JZGC gives the blank rows", Make<TGCLQDEXReport>(),
         [](TYQDataBase& db) { AddAll(db, db.CSXM(), {Norm(1, 1, 1)}); }, 3, 22, 2,
         {{"", 1, "类别", "清"}, {"", 1, "ID", "1"}, {"", 2, "类别", "定"}}},

        // ---- bill items taking part in the evaluation ----
        {"JOINPSQD: empty project gives three headings",
         Make<TJOINPSQDItemsReport>(), [](TYQDataBase&) {}, 3, -1, -1,
         {{"", 0, "序号", "一"},
          {"", 0, "名称", "建筑工程"},
          {"", 0, "变量", "JZGC"},
          {"", 0, "主要清单", "-1"},
          {"", 0, "类别", kNull},
          {"", 0, "ID", kNull},
          {"", 0, "UID", kNull},
          {"", 1, "名称", "机电设备及安装工程"},
          {"", 2, "序号", "三"},
          {"", 2, "变量", "JSGC"}}},
        {"JOINPSQD: bill items by number or trimmed text; measures not reported",
         Make<TJOINPSQDItemsReport>(),
         [](TYQDataBase& db) {
             // Only the first three are bill items, giving rows 1 to 3 below the heading in row 0.
             // The heading 二 follows in row 4 with nothing under it.
             AddAll(db, db.JZGC(), {{"9"}, {" 清"}, {"清费"}, {"定"}, {"10"}, {"7"}});
             // The bill item lands in row 6, below the heading 三. Its 序号 is 2, not 1, because the
             // skipped norm before it is counted too.
             AddAll(db, db.JSGC(), {{"10"}, {"8"}});
             // Would make an eighth row if measures were reported.
             AddAll(db, db.CSXM(), {{"8"}});
         },
         7, -1, -1,
         {{"", 1, "类别", "9"},
          {"", 1, "序号", "1"},
          {"", 1, "ID", kNull},
          {"", 2, "类别", " 清"},
          {"", 3, "类别", "清费"},
          {"", 3, "序号", "3"},
          {"", 4, "序号", "二"},
          {"", 6, "类别", "清"},
          {"", 6, "序号", "2"},
          {"", 6, "名称", "行1"}}},

        // ---- level-2 rows of the building works ----
        {"GCHZ_SPECIAL: number 2 only, text kinds skipped",
         Make<TGCHZ_SpecialReport>(),
         [](TYQDataBase& db) { AddAll(db, db.JZGC(), {{"2"}, {"部"}, {"3"}, {" 2"}}); },
         2, 0, 0, {{"", 0, "ID", "0"}, {"", 1, "ID", "3"}, {"", 1, "类别", " 2"}}},
        {"GCHZ_SPECIAL: empty JZGC gives 12 blank rows", Make<TGCHZ_SpecialReport>(), [](TYQDataBase&) {}, 12, 0, 0,
         {{"", 11, "类别", "清"}}},
    };
    return cases;
}

// The parameter is an index into Cases(), not the case itself.
class BillReports : public ::testing::TestWithParam<size_t> {};

TEST_P(BillReports, Rows) {
    const Case& c = Cases()[GetParam()];
    // Adds the label to any failure below, where the test name shows just an index.
    SCOPED_TRACE(c.label);
    // Declared before the database and the report, so it is destroyed after both and the folder
    // outlives the file made in it.
    TempDir dir;
    auto db = TYQDataBase::Create((dir.path() / "ATemp.dat").string());
    c.build(*db);
    std::unique_ptr<TReportBase> report = c.make();
    // The report gets a bare pointer, so db must stay alive while the report is used. The project
    // is already filled at this point, and FillData comes last.
    report->SetTemplate("", db.get());
    report->FillData();

    // The main set comes first; the detail sets always exist, for the templates.
    ASSERT_FALSE(report->DataSets().empty());
    EXPECT_EQ(report->DataSets().front().first, "Dataset");
    const MemDataSet* main = report->FindDataSet("Dataset");
    const MemDataSet* resources = report->FindDataSet(kNormResourceDataSet);
    const MemDataSet* fees = report->FindDataSet(kNormFeeDataSet);
    // Stops the test here if a set is missing, as the pointers are dereferenced below.
    ASSERT_TRUE(main && resources && fees);
    EXPECT_EQ(main->FieldCount(), 35);
    EXPECT_EQ(main->RecordCount(), c.mainRows);
    // A report without details still has both sets, but they hold no fields and are not active,
    // which differs from an active set with no rows.
    if (c.resourceRows < 0) {
        EXPECT_EQ(resources->FieldCount(), 0);
        EXPECT_FALSE(resources->IsActive());
        EXPECT_EQ(fees->FieldCount(), 0);
        EXPECT_FALSE(fees->IsActive());
    } else {
        EXPECT_EQ(resources->FieldCount(), 13);
        EXPECT_EQ(fees->FieldCount(), 9);
        EXPECT_EQ(resources->RecordCount(), c.resourceRows);
        EXPECT_EQ(fees->RecordCount(), c.feeRows);
    }
    for (const Cell& cell : c.cells) {
        const MemDataSet* set = cell.set.empty() ? main : report->FindDataSet(cell.set);
        // A field that is not found gives a negative index, so the two assertions end the test
        // before a wrong field or row is read.
        const int32_t f = set->FieldIndex(cell.field);
        ASSERT_GE(f, 0) << cell.field;
        ASSERT_LT(cell.row, set->RecordCount()) << cell.field;
        // Null is tested first, so a null cell is never compared by whatever text it would read
        // as.
        const std::string got = set->IsNull(cell.row, f) ? kNull : set->AsText(cell.row, f);
        EXPECT_EQ(got, cell.text) << (cell.set.empty() ? "Dataset" : cell.set) << " row " << cell.row << " "
                                  << cell.field;
    }
}

// The end of Range is exclusive, so the indices run from 0 to the last case and new cases join
// without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, BillReports, ::testing::Range<size_t>(0, Cases().size()));

// The field lists the templates bind to, in order.
TEST(BillReportFields, NamesInOrder) {
    // An empty project is enough, since the fields do not depend on the rows.
    TempDir dir;
    auto db = TYQDataBase::Create((dir.path() / "ATemp.dat").string());
    TGCLQDReport report;
    report.SetTemplate("", db.get());
    report.FillData();
    auto names = [](const MemDataSet& set) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < set.FieldCount(); ++i) out.push_back(set.FieldAt(i).name);
        return out;
    };
    // Whole lists are compared, so a field that is added, dropped, renamed or moved fails the
    // test. The length must agree with the 35 checked in Rows.
    EXPECT_EQ(names(*report.FindDataSet("Dataset")),
              (std::vector<std::string>{"UID",      "FlagLock", "序号",     "项目编码", "类别",       "名称",
                                        "项目特征", "单位",     "计算公式", "系数",     "数量",       "建安单价",
                                        "建安合价", "设备费单价", "设备费合价", "人工费", "材料费",     "机械费",
                                        "其他费",   "措施费",   "管理费",   "规费",     "利润",       "材料补差",
                                        "人工补差", "税金",     "单价优惠", "备注",     "变量",       "主要清单",
                                        "单价组合", "定额ID",   "取费类别", "主要技术条款编码", "ID"}));
    // PID comes last and holds the ID of the main row that a resource belongs to; the fee list
    // below ends the same way.
    EXPECT_EQ(names(*report.FindDataSet(kNormResourceDataSet)),
              (std::vector<std::string>{"UID", "FlagLock", "序号", "编码", "材料名称", "型号规格", "计量单位", "数量",
                                        "单价", "限价", "备注", "人材机类别", "PID"}));
    EXPECT_EQ(names(*report.FindDataSet(kNormFeeDataSet)),
              (std::vector<std::string>{"UID", "FlagLock", "序号", "费率名称", "单位", "费率值", "金额", "备注", "PID"}));
}

}  // namespace
