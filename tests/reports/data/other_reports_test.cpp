// The machine-shift, mix-ratio and check reports over projects and findings built in
// code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checking/check_intf.h"
#include "data/base/gbk.h"
#include "data/database.h"
#include "data/globals.h"
#include "reports/data/other_reports.h"
#include "tests/support/finding_value_cases.h"
#include "tests/support/globals_guard.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::GlobalsGuard;
using tovk::testing::kFindingValueCaseCount;
using tovk::testing::kFindingValueCases;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

// Stands for a null cell in the expected values, as opposed to an empty text.
constexpr const char* kNull = "<null>";

// Reads one cell as text. A field that does not exist gives its own marker instead of null, so a
// misspelled name cannot pass where a null is expected.
std::string Cell(const MemDataSet& set, int32_t row, const char* field) {
    const int32_t f = set.FieldIndex(field);
    if (f < 0) return "<no field>";
    return set.IsNull(row, f) ? kNull : set.AsText(row, f);
}

// One column of a set, as read back.
std::vector<std::string> Column(const MemDataSet& set, const char* field) {
    std::vector<std::string> out;
    // One entry for each record in order, so comparing with a full list checks the row count as
    // well. An empty set gives an empty list whatever the field name.
    for (int32_t r = 0; r < set.RecordCount(); ++r) out.push_back(Cell(set, r, field));
    return out;
}

// Gives each test an empty project. The test adds its records through db_ and only then calls
// Fill, which builds the report from them.
class OtherReports : public ::testing::Test {
protected:
    void SetUp() override { db_ = TYQDataBase::Create((dir_ / "ATemp.dat").string()); }
    // Returns the concrete report type. The report holds a bare pointer to the fixture's database
    // and must not outlive the test.
    template <class R>
    std::unique_ptr<R> Fill() {
        auto report = std::make_unique<R>();
        report->SetTemplate("", db_.get());
        report->FillData();
        return report;
    }
    // Declared before db_, so the folder is destroyed after the database that was created in it.
    TempDir dir_;
    std::unique_ptr<TYQDataBase> db_;
};

TEST_F(OtherReports, MachineShiftsCutCodeAtHashAndLeaveMaterialNamesNull) {
    // Three forms: a suffix to cut, nothing to cut, and a leading # that leaves no code at all,
    // expected as null.
    for (const char* code : {"JX1001#2", "JX1002", "#3"}) {
        // Add yields what Rec needs to reach the new record, which is then filled in place.
        TConstructRecord& r = *db_->JXTB().Rec(db_->JXTB().Add());
        r.Code.set(code);
        // The name repeats the whole code, to show that only 编码 is cut at the #.
        r.Name.set("机械" + std::string(code));
        r.Total = 12.5;
        // The empty-number value is expected to come through as a plain number under 补差, not as
        // null.
        r.MachineBC = -2147483648.0;
    }
    // Goes into a separate table, JXTBCL, which feeds the price set and not the main one.
    TConstructCLRecord& m = *db_->JXTBCL().Rec(db_->JXTBCL().Add());
    m.Code.set("柴油");
    m.Unit.set("kg");
    m.LimitedPrice = 3.5;

    auto report = Fill<TConstructReport>();
    const MemDataSet& main = *report->FindDataSet("Dataset");
    EXPECT_EQ(main.FieldCount(), 19);
    EXPECT_EQ(Column(main, "编码"), (std::vector<std::string>{"JX1001", "JX1002", kNull}));
    EXPECT_EQ(Cell(main, 0, "机械名称"), "机械JX1001#2");
    EXPECT_EQ(Cell(main, 0, "合计"), "12.5");
    EXPECT_EQ(Cell(main, 0, "补差"), "-2147483648");
    const MemDataSet& prices = *report->FindDataSet(kPriceDataSet);
    EXPECT_EQ(prices.FieldCount(), 6);
    ASSERT_EQ(prices.RecordCount(), 1);
    EXPECT_EQ(Cell(prices, 0, "编码"), "柴油");
    // Null even though the other cells of this record are filled.
    EXPECT_EQ(Cell(prices, 0, "名称"), kNull);
    EXPECT_EQ(Cell(prices, 0, "限价"), "3.5");
    // The price set follows the main set, for the second master band.
    EXPECT_EQ(report->DataSets().front().first, "Dataset");
}

TEST_F(OtherReports, MixRatioMaterialsNamedByFirstSummaryRecordOfTheirCode) {
    // Adds one summary record; the calls below depend on their order, because the first match
    // wins.
    auto summary = [&](const char* code, const char* name) {
        TRCJUnitRecord& r = *db_->CJHZ().Rec(db_->CJHZ().Add());
        r.Code.set(code);
        r.Name.set(name);
    };
    // C01 is found twice and takes this first name, not 水泥后者. The record c02 differs from the
    // material C02 in case only and must not match it.
    summary("C01", "水泥42.5");
    summary("c02", "小写");
    summary("C01", "水泥后者");
    // C03 has no summary record in any spelling.
    for (const char* code : {"C01", "C02", "C03"}) {
        TPHBCLRecord& r = *db_->PHBCL().Rec(db_->PHBCL().Add());
        r.Code.set(code);
        r.MaterialsBC = 1.25;
    }
    TPHBRecord& mix = *db_->PHB().Rec(db_->PHB().Add());
    mix.Code.set("P1");
    // Two different values show which column each lands in: 7 under 粉煤灰 and 8 under 外加剂.
    mix.Admixture = 7;
    mix.Additive = 8;

    auto report = Fill<TPHBReport>();
    const MemDataSet& main = *report->FindDataSet("Dataset");
    EXPECT_EQ(main.FieldCount(), 17);
    ASSERT_EQ(main.RecordCount(), 1);
    EXPECT_EQ(Cell(main, 0, "粉煤灰"), "7");
    EXPECT_EQ(Cell(main, 0, "外加剂"), "8");
    const MemDataSet& prices = *report->FindDataSet(kPriceDataSet);
    EXPECT_EQ(prices.FieldCount(), 7);
    // An unmatched code reads as an empty name (the data set keeps empty texts null).
    EXPECT_EQ(Column(prices, "名称"), (std::vector<std::string>{"水泥42.5", kNull, kNull}));
    // The last material has no name, yet its row is kept with its own values.
    EXPECT_EQ(Cell(prices, 2, "补差"), "1.25");
}

// Only the main sets are filled up with blank rows, 18 for one report and 20 for the other; the
// price sets stay at 0.
TEST_F(OtherReports, EmptyTablesGiveBlankMainRowsAndEmptyPriceSets) {
    auto phb = Fill<TPHBReport>();
    EXPECT_EQ(phb->FindDataSet("Dataset")->RecordCount(), 18);
    EXPECT_EQ(Cell(*phb->FindDataSet("Dataset"), 17, "编码"), kNull);
    EXPECT_EQ(phb->FindDataSet(kPriceDataSet)->RecordCount(), 0);
    auto jxtb = Fill<TConstructReport>();
    EXPECT_EQ(jxtb->FindDataSet("Dataset")->RecordCount(), 20);
    EXPECT_EQ(jxtb->FindDataSet(kPriceDataSet)->RecordCount(), 0);
}

TEST(CheckModuleTitles, ExactCodesOnly) {
    // Besides real codes, the list holds a lower-case form and one with a trailing blank. Both
    // give an empty title, so codes are neither trimmed nor matched without regard to case.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"JZBF", "分类分项-建筑工程"}, {"SGJXTB", "工料分析-施工机械台班"}, {"HNTSJPHB", "工料分析-配合比"},
        {"LXGZ", "零星项目"},          {"jzbf", ""},                      {"JZBF ", ""},
        {"XYZ", ""},                   {"", ""},
    };
    for (const auto& [module, title] : cases) EXPECT_EQ(CheckModuleTitle(module), title) << module;
}

// The check report over findings added to the check manager and configuration files
// written in GBK under a temporary program folder.
class CheckReport : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the program folder at the temporary one, so the report finds the files written by
        // Config. The separator at the end is part of the value.
        g_AppPath = app_.path().string() + "/";
        // Must come before any Finding, which uses g_CheckManager.
        InitCheckManagers();
    }
    void TearDown() override { FreeCheckManagers(); }

    // Takes the text in UTF-8, as this source is written, puts the XML declaration before it and
    // stores the whole as GBK. The path is relative to the program folder.
    void Config(const std::string& relative, const std::string& utf8Body) {
        std::filesystem::create_directories((app_ / relative).parent_path());
        WriteBytes(app_ / relative, Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n" + utf8Body));
    }
    // Code and name are built from the row number, so row 7 gives C7 and 名称7. The new result is
    // passed to the manager as a bare pointer and is not deleted here.
    void Finding(const std::string& module, const std::string& checkType, int32_t row = 1) {
        g_CheckManager->AddResult(module, new TCheckResult("{00000000-0000-0000-0000-000000000000}", checkType, row,
                                                           "C" + std::to_string(row), "名称" + std::to_string(row),
                                                           "1.5", "2", false));
    }
    // No SetTemplate and no database: the findings come from the global check manager. Each call
    // builds a new report, so files changed in between can be tested.
    std::unique_ptr<TCheckReport> Fill() {
        auto report = std::make_unique<TCheckReport>();
        report->FillData();
        return report;
    }

    // Declared first and so destroyed last, after TearDown and after the temporary folder, because
    // the tests change g_AppPath and g_SetInfo.
    GlobalsGuard globals_;
    TempDir app_;
};

TEST_F(CheckReport, FindingsInOrderWithModuleTitleAndCheckName) {
    // Selects the 招标 folder; false selects 投标.
    g_SetInfo.TenderSide = true;
    Config("RuleSpecial/招标/CheckConfig.XML",
           "<config><Item CheckType=\"A\" Name=\"甲检查\"/><Item CheckType=\"A\" Name=\"后者\"/>"
           "<Item CheckType=\"B \" Name=\"带空格\"/><Item CheckType=\"b\" Name=\"小写\"/></config>");
    // The bidding side's files are not read on the tendering side.
    Config("Rule/投标/CheckConfig.XML", "<config><Item CheckType=\"Z\" Name=\"投标\"/></config>");
    // Known module and check: title and 甲检查, the first of the two entries for A.
    Finding("JZBF", "A", 7);
    // Unknown module, so no title. B has no name either, as the file holds only "B " and "b".
    Finding("XYZ", "B", 2);
    // The module has a title, but Z is named only in the 投标 file, so the description stays null.
    Finding("GCHZ", "Z", 3);
    auto report = Fill();
    const MemDataSet& set = *report->FindDataSet("Dataset");
    EXPECT_EQ(set.FieldCount(), 7);
    // The other reports' main sets may carry a UID field; here its absence is part of the expected
    // layout.
    EXPECT_LT(set.FieldIndex("UID"), 0);
    ASSERT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(Column(set, "项目名称"), (std::vector<std::string>{"分类分项-建筑工程", kNull, "工程汇总"}));
    EXPECT_EQ(Column(set, "检查描述"), (std::vector<std::string>{"甲检查", kNull, kNull}));
    // The row numbers given to the findings, in the order they were added, not sorted or
    // renumbered.
    EXPECT_EQ(Column(set, "行号"), (std::vector<std::string>{"7", "2", "3"}));
    EXPECT_EQ(set.FieldAt(set.FieldIndex("行号")).type, DataFieldType::Integer);
    EXPECT_EQ(Cell(set, 0, "编码"), "C7");
    EXPECT_EQ(Cell(set, 0, "名称"), "名称7");
    EXPECT_EQ(Cell(set, 0, "填报值"), "1.50");  // as the check window shows them
    EXPECT_EQ(Cell(set, 0, "计算值"), "2.00");
}

TEST_F(CheckReport, ValuesAsTheCheckWindowShowsThem) {
    // All cases go into one report. Findings keep their order, so record r belongs to case r in
    // the loop below.
    for (const auto& c : kFindingValueCases)
        g_CheckManager->AddResult("JZBF", new TCheckResult("{00000000-0000-0000-0000-000000000000}", c.checkType, 1,
                                                           "C", "名称", c.reported, c.computed, false));
    auto report = Fill();
    const MemDataSet& set = *report->FindDataSet("Dataset");
    // An assertion, because the loop uses the record number as an index into the case array.
    ASSERT_EQ(set.RecordCount(), static_cast<int32_t>(kFindingValueCaseCount));
    for (int32_t r = 0; r < set.RecordCount(); ++r) {
        const auto& c = kFindingValueCases[r];
        // An empty text is stored as no text at all.
        const auto shown = [](const char* text) { return *text ? std::string(text) : std::string(kNull); };
        EXPECT_EQ(Cell(set, r, "填报值"), shown(c.shownReported)) << c.checkType << " " << c.reported;
        EXPECT_EQ(Cell(set, r, "计算值"), shown(c.shownComputed)) << c.checkType << " " << c.computed;
    }
}

TEST_F(CheckReport, BiddingSideReadsBothFilesFirstOneWinning) {
    g_SetInfo.TenderSide = false;
    // Read before the file under Rule, so its name for A is kept and 不取 is not used.
    Config("RuleSpecial/投标/CheckConfig.XML", "<config><Item CheckType=\"A\" Name=\"符合性\"/></config>");
    Config("Rule/投标/CheckConfig.XML",
           "<config><Item CheckType=\"A\" Name=\"不取\"/><Item CheckType=\"CALC\" Name=\"计算检查\"/></config>");
    // Belongs to the other side and is not read, which leaves T without a name.
    Config("RuleSpecial/招标/CheckConfig.XML", "<config><Item CheckType=\"T\" Name=\"招标\"/></config>");
    Finding("JDBF", "A");
    // Named only in the second file, which shows that the two files are combined and the second is
    // not just a fallback.
    Finding("JDBF", "CALC");
    Finding("JDBF", "T");
    auto report = Fill();
    EXPECT_EQ(Column(*report->FindDataSet("Dataset"), "检查描述"),
              (std::vector<std::string>{"符合性", "计算检查", kNull}));
}

TEST_F(CheckReport, MissingOrUnreadableFilesNameNothingButListEveryFinding) {
    g_SetInfo.TenderSide = false;
    // The first file is missing; the second is malformed.
    Config("Rule/投标/CheckConfig.XML", "<config><Item CheckType=\"A\" Name=\"x\"></config>");
    Finding("JZBF", "A");
    Finding("JZBF", "B");
    auto report = Fill();
    const MemDataSet& set = *report->FindDataSet("Dataset");
    EXPECT_EQ(Column(set, "检查描述"), (std::vector<std::string>{kNull, kNull}));
    // The titles do not come from the configuration files, so they are filled in all the same.
    EXPECT_EQ(Column(set, "项目名称"), (std::vector<std::string>{"分类分项-建筑工程", "分类分项-建筑工程"}));

    // A file that is not GBK counts as unreadable too.
    std::filesystem::create_directories(app_ / "RuleSpecial/投标");
    // Written directly, since Config would convert the text to GBK and the point here is a byte
    // that is not valid GBK. The malformed file under Rule is still in place, so neither file
    // gives a name.
    WriteBytes(app_ / "RuleSpecial/投标/CheckConfig.XML", "<config><Item CheckType=\"A\" Name=\"\xFF\"/></config>");
    // The temporary report lives to the end of the full expression, and Column returns copies, so
    // nothing refers to it afterwards.
    EXPECT_EQ(Column(*Fill()->FindDataSet("Dataset"), "检查描述"), (std::vector<std::string>{kNull, kNull}));
}

TEST_F(CheckReport, NoFindingsGiveAnEmptyReport) {
    auto report = Fill();
    const MemDataSet& set = *report->FindDataSet("Dataset");
    // The set is open although empty, and unlike the other reports' main sets it gets no blank
    // rows.
    EXPECT_TRUE(set.IsActive());
    EXPECT_EQ(set.RecordCount(), 0);
}

}  // namespace
