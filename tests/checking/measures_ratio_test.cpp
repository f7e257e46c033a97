// The measures-ratio rule registered as "Expression22".
#include <gtest/gtest.h>

#include "checking/calculators.h"
#include "checking/check_managers.h"
#include "checking/measures_ratio.h"
#include "data/database.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;

namespace {

// Checks the rule that holds the measures total against a tenth of the building-works total.
// Summary rebuilds the project rows, publishes them as variables, runs the rule once and leaves
// the findings of that run in the global check manager. It can be called repeatedly because it
// first drops the rows, variables and findings of the call before.
class MeasuresRatioTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCheckManagers();
        db = TYQDataBase::Create((dir / "ATemp1.dat").string());
    }
    void TearDown() override { FreeCheckManagers(); }

    void Summary(double measures, double building, bool withMeasures = true) {
        TOOUnitDataList& g = db->GCHZ();
        g.Clear();
        auto add = [&](const char* v, double total) {
            int32_t i = g.Add();
            g.Rec(i)->Variable.set(v);
            g.Rec(i)->OrdCode.set(v);
            g.Rec(i)->Total = total;
        };
        // Added first, so a finding on the building-works row has row number 1.
        add("YSST_JZBF_HJ", building);
        if (withMeasures) add("YSST_LSBF_HJ", measures);
        g_CalculatorManager->GetVariables().clear();
        CalculateGCHZ(&g, *g_CalculatorManager, {});
        g_CheckManager->GetResults().clear();
        TCheckConfigItem item("Expression22", "措施费比例", "", "措施费比例", false);
        TGCHZLSGCBJ(&item, nullptr).Execute(db.get(), {});
    }

    // Declared before the database, so the database is destroyed first and the directory
    // afterwards.
    TempDir dir;
    std::unique_ptr<TYQDataBase> db;
};

}  // namespace

TEST_F(MeasuresRatioTest, MeasuresAboveATenthOfBuildingWorks) {
    Summary(120, 1000);
    auto& r = g_CheckManager->GetResults();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Module, "GCHZ");
    EXPECT_EQ(r[0].Result->ReportedValue, "120");
    EXPECT_EQ(r[0].Result->ComputedValue, "100");
    EXPECT_EQ(r[0].Result->Code, "YSST_JZBF_HJ");  // the building-works row
    EXPECT_EQ(r[0].Result->RowNo, 1);

    // A tenth of 1000 is 100: 120 is above it, while exactly 100 passes.
    Summary(100, 1000);
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    Summary(0, 0, false);
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
    // The 5 is not stored, as no measures row is added.
    Summary(5, 0, false);
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
}
