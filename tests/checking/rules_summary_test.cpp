// Main-material value tests, the totals of the summary tables and the measures
// ratio ("Expression22").
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "checking/summary_rules.h"
#include "tests/checking/rules_support.h"

using namespace tovk;
using namespace tovk::testing;
using ::testing::ElementsAreArray;

namespace {

using SummaryRules = RuleFixture;

// Each key must pick out just the rows that break its own condition. Row 1 has its price 8 below
// the limited price 10; row 2 has limited price 0, which is neither above its price nor negative.
// Row 3 has quantity 0, and both its prices are negative; -2147483648 must come out in full
// digits, without an exponent. Row 4 has quantity -2 and price 0, so zero and negative are told
// apart.
TEST_F(SummaryRules, MainMaterials) {
    ProjectBuilder b = Builder();
    b.Material({.code = "1", .quantity = 1, .price = 8, .limitedPrice = 10});
    b.Material({.code = "2", .quantity = 1, .price = 8, .limitedPrice = 0});
    b.Material({.code = "3", .quantity = 0, .price = -2147483648.0, .limitedPrice = -1});
    b.Material({.code = "4", .quantity = -2, .price = 0, .limitedPrice = 0});
    const struct {
        const char* key;
        std::vector<std::string> findings;
    } cases[] = {
        {"RCJZYCLCLDJXYXJ", {"ZYCL:1:8 < 10:", "ZYCL:3:-2147483648 < -1:"}},
        {"RCJZYCLSLFZ", {"ZYCL:4:-2:"}},
        {"RCJZYCLSLKZ", {"ZYCL:3:0:"}},
        {"RCJZYCLDJKZ", {"ZYCL:4:0:"}},
        {"RCJZYCLDJFZ", {"ZYCL:3:-2147483648:"}},
        {"RCJZYCLCLXJFZ", {"ZYCL:3:-1:"}},
    };
    for (const auto& c : cases) EXPECT_THAT(Run(c.key), ElementsAreArray(c.findings)) << c.key;
    // No progress, no write-back.
    std::vector<int> progress;
    // Run passes an empty progress function, so the rule is made by hand here to receive one that
    // records its calls.
    TCheckConfigItem item("RCJZYCLSLKZ", "d", "", "n", false);
    auto rule = CheckFactory().CreateCheck("RCJZYCLSLKZ", &item, nullptr);
    rule->Execute(db_.get(), [&](int pos, int, const std::string&) { progress.push_back(pos); });
    EXPECT_TRUE(progress.empty());
    // Rec counts from 0 and findings from 1: this is row 3, the one the rule reports.
    EXPECT_EQ(db_->ZYCL().Rec(2)->Quantity, 0);
}

TEST_F(SummaryRules, Totals) {
    struct Case {
        const char* title;
        const char* key;
        std::vector<SummaryRow> rows;
        std::vector<std::string> findings;
    };
    // The sum takes the level-1 rows and leaves out deeper ones: 600 + 400.000001 gives
    // 1000.000001, without the 5 at level 2. A residue from binary fractions, as in 0.1 + 0.2
    // against 0.3, must stay silent, while 1 - 0.999 = 0.001 must be found. For QTXMHJ the row
    // YSST_QTXM_HJ is an ordinary addend, so 7 + 3 = 10 stands against 12.
    const Case cases[] = {
        {"level-1 rows against the total", "GCHZHJ",
         {{"YSST_GCHZ_HJ", "总计", 1000}, {"A", "a", 600}, {"B", "b", 400.000001}, {"C", "c", 5, 2}},
         {"GCHZ:1:1000:1000.000001"}},
        {"binary rounding is no difference", "GCHZHJ",
         {{"A", "a", 0.1}, {"B", "b", 0.2}, {"YSST_GCHZ_HJ", "总计", 0.3}}, {}},
        {"rounding noise around zero", "GCHZHJ",
         {{"YSST_GCHZ_HJ", "总计", 0}, {"A", "a", 1.1}, {"B", "b", 2.2}, {"C", "c", -3.3}}, {}},
        {"rounding noise of large addends", "GCHZHJ",
         {{"YSST_GCHZ_HJ", "总计", 0}, {"A", "a", 1e6 + 0.1}, {"B", "b", 0.2}, {"C", "c", -1e6 - 0.3}}, {}},
        {"a real difference around zero", "GCHZHJ",
         {{"YSST_GCHZ_HJ", "总计", 0}, {"A", "a", 1}, {"B", "b", -0.999}}, {"GCHZ:1:0:0.001"}},
        {"the later total row is compared", "GCHZHJ",
         {{"YSST_GCHZ_HJ", "总计", 100}, {"A", "a", 50, 1}, {"A", "a", 50, 1}, {"YSST_GCHZ_HJ", "总计", 90, 0}},
         {"GCHZ:4:90:100"}},
        {"no total row", "GCHZHJ", {{"A", "a", 50}}, {}},
        {"other items use the HH row", "QTXMHJ",
         {{"YSST_QTXM_HJ", "x", 7}, {"YSST_QTXM_HH", "合计", 12}, {"A", "a", 3}}, {"QTXM:2:12:10"}},
        {"sporadic work under LXGZ", "LXXMHJ",
         {{"YSST_LXGZ_HJ", "合计", 10}, {"YSST_LXGZ_RG", "人工", 4}, {"", "一", 4, 2}}, {"LXGZ:1:10:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The cases share one database, so rows left from an earlier case would enter the next sum
        // and shift the row numbers.
        for (TOOUnitDataList* t : {&db_->GCHZ(), &db_->QTXM(), &db_->LXXM()}) t->Clear();
        ProjectBuilder b = Builder();
        // A key other than the first two falls through to LXXM, so a case for another table needs
        // its own branch.
        TOOUnitDataList& table = std::string(c.key) == "GCHZHJ"   ? db_->GCHZ()
                                 : std::string(c.key) == "QTXMHJ" ? db_->QTXM()
                                                                   : db_->LXXM();
        for (const SummaryRow& r : c.rows) b.Summary(table, r);
        EXPECT_THAT(Run(c.key), ElementsAreArray(c.findings));
    }
}

// With building works of 1000 the computed figure is 100, a tenth: measures of 120 are reported,
// 100 is not. The finding lies on row 2, building works, not on the measures row. Without a
// measures row there is no finding, though the total still includes the 120.
TEST_F(SummaryRules, MeasuresRatio) {
    const struct {
        double measures;
        bool withMeasuresRow;
        std::vector<std::string> findings;
    } cases[] = {
        {120, true, {"GCHZ:2:120:100"}},
        {100, true, {}},
        {120, false, {}},
    };
    for (const auto& c : cases) {
        db_->GCHZ().Clear();
        ProjectBuilder b = Builder();
        b.Summary(db_->GCHZ(), {"YSST_GCHZ_HJ", "总计", 1000 + c.measures});
        b.Summary(db_->GCHZ(), {"YSST_JZBF_HJ", "建筑工程", 1000});
        if (c.withMeasuresRow) b.Summary(db_->GCHZ(), {"YSST_LSBF_HJ", "措施项目", c.measures});
        g_CalculatorManager->Calculate(nullptr, db_.get(), {});
        EXPECT_THAT(Run("Expression22"), ElementsAreArray(c.findings)) << c.measures << c.withMeasuresRow;
        // The computed 100 must not be written into the row that carries the finding.
        EXPECT_EQ(db_->GCHZ().Rec(1)->Total, 1000);
    }
}

// The qualifier is needed because the fixture alias above has the same name. A set hides a key
// listed twice, but a missing or additional key fails.
TEST(SummaryRuleClasses, Keys) {
    std::set<std::string> keys;
    for (const RuleKey& rule : tovk::SummaryRules()) keys.insert(rule.key);
    EXPECT_EQ(keys, (std::set<std::string>{"RCJZYCLSLFZ", "RCJZYCLSLKZ", "RCJZYCLDJKZ", "RCJZYCLDJFZ",
                                           "RCJZYCLCLDJXYXJ", "RCJZYCLCLXJFZ", "GCHZHJ", "QTXMHJ", "LXXMHJ",
                                           "Expression22"}));
}

}  // namespace
