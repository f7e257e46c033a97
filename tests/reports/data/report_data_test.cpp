// The report classes' data sets: one table of cases, each a class over a project built
// in code, checked for its row count, its blank rows and a few cells.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/base/guid_util.h"
#include "data/database.h"
#include "reports/data/report_classes.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;

namespace {

// Creates a project database in a temporary directory, fills it through the helpers or by direct
// field writes, lets one report class turn it into an in-memory data set, and reads that set back
// as text. The main test is driven by an index into a shared table: a case's build function runs
// on the new database, its make function constructs the report, and the report gets the database
// through SetTemplate before FillData. Cells and blank rows are checked only once the row count
// has matched. A separate test pins the full field list of one class, because columns there are
// also read by position.
struct Res {
    std::string name;
    double quantity = 1, price = 2;
    bool mark = false;
};

// The fixed supply price 5 and budget price 6 differ from the default price 2, so a number read
// back shows which record field fed the column. One mark drives two record flags at once; a case
// that passes true therefore can't tell which of them a report reads.
void AddResource(TRCJUnitDataList& t, const Res& r) {
    TRCJUnitRecord& rec = *t.Rec(t.Add());
    rec.Name.set(r.name);
    rec.Code.set("C-" + r.name);
    rec.Quantity = r.quantity;
    rec.Price = r.price;
    rec.SupplyPrice = 5;
    rec.YSPrice = 6;
    rec.TC.set("特");
    SetBool(rec.ResourceMark, r.mark);
    SetBool(rec.IsPSCLORSB, r.mark);
}

// Quantity is text here, not a number as in AddResource, so "3 项" can carry its unit. The variable
// is what distinguishes a heading from a detail row in the LXXM cases; left out, it is set to the
// empty string.
void AddSummary(TOOUnitDataList& t, const std::string& name, const std::string& variable = "") {
    TOOUnitRecord& rec = *t.Rec(t.Add());
    rec.Name.set(name);
    rec.Variable.set(variable);
    rec.Quantity.set("3 项");
    rec.Spe.set("规格");
    rec.Total = 10;
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<TReportBase>()> make;
    std::function<void(TYQDataBase&)> build;
    int rows;
    // Cells to check: row, field, text as read back ("" for a null field).
    std::vector<std::tuple<int, const char*, std::string>> cells;
    // Rows that must be wholly null (except the listed cells).
    std::vector<int> blankRows;
};

// Returns a factory instead of a report, so the static table holds no report objects and a test
// constructs its own fresh one when it runs.
template <class R>
std::function<std::unique_ptr<TReportBase>()> Make() {
    return [] { return std::make_unique<R>(); };
}

// Half-open: Range(3, 24) gives 3 to 23, which is 21 rows. The result is empty when from is not
// below to.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

// Built on the first call and then kept, so the size used to generate the tests and the elements
// they index come from the same table, and references into it stay valid.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"JBXX empty: 21 blanks", Make<TJBXXReport>(), [](TYQDataBase&) {}, 21, {}, Range(0, 21)},
        {"JBXX one row",
         Make<TJBXXReport>(),
         [](TYQDataBase& db) {
             // A single record is enough to suppress the 21 blank rows that the empty table gives
             // in the case above.
             TJBXXRecord& r = *db.JBXX().Rec(db.JBXX().Add());
             r.Name.set("工程名称");
             r.Content.set("某水库工程");
             r.Variable.set("YSST_GCMC");
             r.Required.set("是");
         },
         1,
         {{0, "项目名称", "工程名称"}, {0, "内容", "某水库工程"}, {0, "引用号", "YSST_GCMC"}, {0, "必填项", "是"}},
         {}},
        {"GCHZ three records: the last two",
         Make<TGCHZReport>(),
         [](TYQDataBase& db) {
             // The first record, 总计, is dropped and the other two become rows 0 and 1. Quantity
             // must come back null although AddSummary stored "3 项". With 总计 alone nothing is
             // left, and the next case expects 0 rows, not the blank page of an empty table.
             for (auto n : {"总计", "建筑工程", "机电工程"}) AddSummary(db.GCHZ(), n);
         },
         2,
         {{0, "项目名称", "建筑工程"}, {1, "项目名称", "机电工程"}, {0, "型号规格", "规格"}, {0, "数量", ""},
          {0, "单价", ""}},
         {}},
        {"GCHZ one record: empty", Make<TGCHZReport>(), [](TYQDataBase& db) { AddSummary(db.GCHZ(), "总计"); }, 0, {}, {}},
        {"GCHZ empty: 21 blanks", Make<TGCHZReport>(), [](TYQDataBase&) {}, 21, {}, Range(0, 21)},
        {"QTXM: quantity as text, no model or size",
         Make<TQTXMReport>(),
         [](TYQDataBase& db) { AddSummary(db.QTXM(), "暂列金额"); },
         1,
         {{0, "数量", "3 项"}, {0, "型号规格", ""}, {0, "合计", "10"}},
         {}},
        {"CJHZ two of five marked",
         Make<TCJHZReport>(),
         [](TYQDataBase& db) {
             // The odd values of i are marked, so r1 and r3 survive as rows 0 and 1 in their
             // original order. Their supply price was set to 5, yet the column must be null for
             // this class.
             for (int i = 0; i < 5; ++i) AddResource(db.CJHZ(), {"r" + std::to_string(i), 1, 2, i % 2 == 1});
         },
         2,
         {{0, "材料名称", "r1"}, {1, "材料名称", "r3"}, {0, "供应单价", ""}},
         {}},
        {"CJHZ none marked: no rows, no blanks",
         Make<TCJHZReport>(),
         [](TYQDataBase& db) { AddResource(db.CJHZ(), {"r"}); },
         0,
         {},
         {}},
        {"CJHZ empty: 21 blanks with 特材 电",
         Make<TCJHZReport>(),
         [](TYQDataBase&) {},
         21,
         {{0, "特材", "电"}, {20, "特材", "电"}, {20, "材料名称", ""}},
         {}},
        {"ZYCL quantity never entered: the null marker",
         Make<TZYCLReport>(),
         [](TYQDataBase& db) { AddResource(db.ZYCL(), {"水泥", NullDouble, 300, true}); },
         1,
         {{0, "数量", "-2147483648"}, {0, "单价", "300"}, {0, "IsPSCLORSB", "-1"}, {0, "IsZBCL", "0"},
          {0, "供应单价", ""}},
         {}},
        {"JGCL: supply prices, no price",
         Make<TJGCLReport>(),
         [](TYQDataBase& db) { AddResource(db.JGCL(), {"钢筋"}); },
         1,
         {{0, "供应单价", "5"}, {0, "预算价", "6"}, {0, "单价", ""}, {0, "特材", "特"}},
         {}},
        {"JGJX: price, no 特材",
         Make<TJGJXReport>(),
         [](TYQDataBase& db) { AddResource(db.JGJX(), {"吊车"}); },
         1,
         {{0, "单价", "2"}, {0, "特材", ""}, {0, "供应单价", ""}},
         {}},
        {"JGCL empty, three machines: machines then 21 blanks",
         Make<TJGCLANDJGJX>(),
         [](TYQDataBase& db) {
             // With no materials the three machines fill rows 0 to 2 and the 21 blanks follow, 24
             // rows in all. The machine's own price 7 appears in both the supply and the budget
             // column, replacing the 5 and 6 that AddResource stored.
             for (auto n : {"m1", "m2", "m3"}) AddResource(db.JGJX(), {n, 1, 7});
         },
         24,
         {{0, "材料名称", "m1"}, {2, "供应单价", "7"}, {2, "预算价", "7"}, {2, "单价", ""}},
         Range(3, 24)},
        {"JGCL and JGJX: materials first",
         Make<TJGCLANDJGJX>(),
         [](TYQDataBase& db) {
             // One material is enough to remove the blanks. Row 0 keeps its stored supply price 5,
             // while the machine in row 1 shows its price 9 as budget price.
             AddResource(db.JGCL(), {"钢筋"});
             AddResource(db.JGJX(), {"吊车", 1, 9});
         },
         2,
         {{0, "材料名称", "钢筋"}, {0, "供应单价", "5"}, {1, "材料名称", "吊车"}, {1, "预算价", "9"}},
         {}},
        {"LXXM empty: no rows", Make<TLXXMReport>(), [](TYQDataBase&) {}, 0, {}, {}},
        {"LXXM three headings: two blanks under each",
         Make<TLXXMReport>(),
         [](TYQDataBase& db) {
             // No heading has detail rows, so two blanks follow it: 3 headings times 3 rows make
             // 9, with the headings at 0, 3 and 6.
             AddSummary(db.LXXM(), "人工", "YSST_LXGZ_RG");
             AddSummary(db.LXXM(), "材料", "YSST_LXGZ_CL");
             AddSummary(db.LXXM(), "机械", "YSST_LXGZ_JX");
         },
         9,
         {{0, "项目名称", "人工"}, {3, "项目名称", "材料"}, {6, "项目名称", "机械"}, {0, "型号规格", "规格"}},
         {1, 2, 4, 5, 7, 8}},
        {"LXXM labour rows: no blanks under 人工",
         Make<TLXXMReport>(),
         [](TYQDataBase& db) {
             // Records without a variable belong to the heading before them, so the order of these
             // calls matters. Every heading has at least one detail row, no blanks are added, and
             // the headings land at rows 0, 3 and 5.
             AddSummary(db.LXXM(), "人工", "YSST_LXGZ_RG");
             AddSummary(db.LXXM(), "工长");
             AddSummary(db.LXXM(), "普工");
             AddSummary(db.LXXM(), "材料", "YSST_LXGZ_CL");
             AddSummary(db.LXXM(), "水泥");
             AddSummary(db.LXXM(), "机械", "YSST_LXGZ_JX");
             AddSummary(db.LXXM(), "吊车");
         },
         7,
         {{1, "项目名称", "工长"}, {3, "项目名称", "材料"}, {6, "项目名称", "吊车"}},
         {}},
        {"FDJ: 序号 from Code",
         Make<TFDReport>(),
         [](TYQDataBase& db) {
             TFSDRecord& r = *db.FDJ().Rec(db.FDJ().Add());
             r.Code.set("F1");
             r.Name.set("风");
             r.Total = 0.5;
         },
         1,
         {{0, "序号", "F1"}, {0, "名称", "风"}, {0, "合计", "0.5"}},
         {}},
        {"DDJ empty: 21 blanks", Make<TDDReport>(), [](TYQDataBase&) {}, 21, {}, Range(0, 21)},
        {"SSL: prices and ratio",
         Make<TSSLReport>(),
         [](TYQDataBase& db) {
             TSSLRecord& r = *db.SSL().Rec(db.SSL().Add());
             r.Code.set("S1");
             r.Price = 1.5;
             r.Ratio = 2;
             r.Total = 3;
         },
         1,
         {{0, "序号", "S1"}, {0, "单价", "1.5"}, {0, "系数", "2"}, {0, "合计", "3"}},
         {}},
        {"SSLGX: composition text",
         Make<TSSLGXReport>(),
         [](TYQDataBase& db) {
             TSSLGXRecord& r = *db.SSLGX().Rec(db.SSLGX().Add());
             r.Code.set("G1");
             r.Fomulas.set("破碎+筛分");
         },
         1,
         {{0, "序号", "G1"}, {0, "单价组成", "破碎+筛分"}},
         {}},
        {"SSLGX empty: 21 blanks", Make<TSSLGXReport>(), [](TYQDataBase&) {}, 21, {}, Range(0, 21)},
    };
    return cases;
}

// The parameter is an index, so the generated test names carry only a number; the trace in the
// test body supplies the readable case name on failure.
class ReportData : public ::testing::TestWithParam<size_t> {};

TEST_P(ReportData, RowsBlanksAndCells) {
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Declared before the database and the report, hence destroyed after both: the directory
    // object outlives whatever uses the file in it.
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    c.build(*db);
    std::unique_ptr<TReportBase> report = c.make();
    // The report receives a raw pointer while db keeps ownership, so db has to be declared before
    // the report. The database must also be filled by now, since FillData reads it next.
    report->SetTemplate("", db.get());
    report->FillData();
    const MemDataSet* set = report->FindDataSet("Dataset");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->IsActive());
    // Fatal on purpose: the row numbers below are used as indexes and would run past the end of a
    // shorter set.
    ASSERT_EQ(set->RecordCount(), c.rows);
    for (const auto& [row, field, text] : c.cells) {
        const int32_t f = set->FieldIndex(field);
        ASSERT_GE(f, 0) << field;
        EXPECT_EQ(set->AsText(row, f), text) << "row " << row << " " << field;
        // An expected "" means null, not merely an empty string; the text comparison alone could
        // not separate the two.
        if (text.empty()) {
            EXPECT_TRUE(set->IsNull(row, f)) << "row " << row << " " << field;
        }
    }
    // All fields of a listed row are tested. The empty CJHZ case, whose blank rows carry 电,
    // therefore lists none and checks three cells instead.
    for (int row : c.blankRows)
        for (int32_t f = 0; f < set->FieldCount(); ++f)
            EXPECT_TRUE(set->IsNull(row, f)) << "row " << row << " " << set->FieldName(f);
}

// The upper bound is exclusive and taken from the table, so a new case becomes a test without a
// change here.
INSTANTIATE_TEST_SUITE_P(Classes, ReportData, ::testing::Range<size_t>(0, Cases().size()));

// The field lists in order and kinds; the key as the 38-character upper-case text.
TEST(ReportDataFields, OrderKindsAndKey) {
    TempDir dir;
    auto db = TYQDataBase::Create((dir / "ATemp.dat").string());
    TRCJUnitRecord& r = *db->ZYCL().Rec(db->ZYCL().Add());
    r.UID = StringToGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    r.FlagLock = 11;
    r.IsZBCL = 7;  // any non-zero byte reads true
    TZYCLReport report;
    report.SetTemplate("", db.get());
    report.FillData();
    // The other test asks for "Dataset"; both spellings have to find the set.
    const MemDataSet& set = *report.FindDataSet("dataset");
    const std::vector<std::pair<const char*, DataFieldType>> expected = {
        {"UID", DataFieldType::String},      {"FlagLock", DataFieldType::Integer}, {"序号", DataFieldType::String},
        {"编码", DataFieldType::String},     {"材料名称", DataFieldType::String},  {"型号规格", DataFieldType::String},
        {"计量单位", DataFieldType::String}, {"数量", DataFieldType::Float},       {"单价", DataFieldType::Float},
        {"限价", DataFieldType::Float},      {"材料补差", DataFieldType::Float},   {"特材", DataFieldType::String},
        {"备注", DataFieldType::String},     {"供应单价", DataFieldType::Float},   {"预算价", DataFieldType::Float},
        {"供应条件", DataFieldType::String}, {"人材机类别", DataFieldType::String}, {"IsZBCL", DataFieldType::Boolean},
        {"IsPSCLORSB", DataFieldType::Boolean}};
    // Comparing the counts first catches an extra field at the end, which the loop would miss, and
    // keeps FieldAt within range.
    ASSERT_EQ(set.FieldCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set.FieldAt(static_cast<int32_t>(i)).name, expected[i].first);
        EXPECT_EQ(set.FieldAt(static_cast<int32_t>(i)).type, expected[i].second) << expected[i].first;
    }
    // Positions 0 and 1 are used directly, which holds only because the loop above has checked UID
    // and FlagLock there.
    EXPECT_EQ(set.AsText(0, 0), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(set.AsInt(0, 1), 11);
    EXPECT_TRUE(set.AsBool(0, set.FieldIndex("IsZBCL")));
}

}  // namespace
