// The four shipped rule files, run by the real check run over the clean project and
// over small changes of it.
#include <gmock/gmock.h>

#include <filesystem>

#include "checking/check_managers.h"
#include "rules_support.h"

using namespace tovk;
using namespace tovk::testing;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

// A program folder with the staged rule folders and an open clean project whose
// fee page has its texts chosen.
class ShippedRules : public OpenProjectTest {
protected:
    void SetUp() override {
        for (const char* folder : {"Rule", "RuleSpecial"})
            fs::copy(fs::path(TOVK_DIST_DIR) / folder, dir_ / folder, fs::copy_options::recursive);
        OpenProjectTest::SetUp();
    }
    std::unique_ptr<FakeChild> NewChild() override { return FeePageChild(); }

    // Runs a check of kind on the side; its findings as "CheckType module:row:reported:computed".
    std::vector<std::string> Check(int kind, bool tenderSide) {
        g_SetInfo.TenderSide = tenderSide;
        EXPECT_TRUE(g_CheckManager->Check(kind, nullptr, child_.get(), {}));
        EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().at(0).text;
        std::vector<std::string> out;
        for (const TResultLine& line : g_CheckManager->GetResults()) {
            const TCheckResult& r = *line.Result;
            out.push_back(r.CheckType + " " + line.Module + ":" + std::to_string(r.RowNo) + ":" + r.ReportedValue + ":" +
                          r.ComputedValue);
        }
        return out;
    }
};

TEST_F(ShippedRules, CleanProjectPassesEveryFile) {
    const struct {
        int kind;
        bool tender;
        const char* folder;
    } files[] = {{0, true, "Rule/招标"}, {0, false, "Rule/投标"}, {1, true, "RuleSpecial/招标"},
                 {1, false, "RuleSpecial/投标"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.folder);
        EXPECT_THAT(Check(f.kind, f.tender), ElementsAreArray(std::vector<std::string>{}));
        std::string where;
        EXPECT_TRUE(SameTables(*open_, *g_CheckManager->GetCheckedData(), &where)) << where;
        EXPECT_EQ(g_RulePath, g_AppPath + f.folder + "/");
    }
}

TEST_F(ShippedRules, ChangesOfTheCleanProject) {
    struct Change {
        const char* title;
        int kind;
        bool tender;
        void (*apply)(TYQDataBase&);
        std::vector<std::string> findings;
    };
    const Change changes[] = {
        {"first bill item total", 0, false, [](TYQDataBase& db) { db.JZGC().Rec(3)->Total = 1049; },
         {"QDJAFHJ JZBF:4:1049:1050"}},
        {"first norm labour", 0, false, [](TYQDataBase& db) { db.JZGC().Rec(4)->Labor = 801; },
         {"DEJAF JZBF:5:1050:1051", "DEJAFHJ JZBF:5:1050:1051"}},
        {"root total", 0, false, [](TYQDataBase& db) { db.JZGC().Rec(0)->Total = 2000; },
         {"Expression1 JZBF:1:2000:2100", "Expression9 GCHZ:2:2100:2000"}},
        {"summary row of building works", 0, false, [](TYQDataBase& db) { db.GCHZ().Rec(1)->Total += 0.000001; },
         {"GCHZHJ GCHZ:1:8900:8900.000001"}},
        {"bill code with a letter", 1, true, [](TYQDataBase& db) { db.JZGC().Rec(3)->Code.set("50010100100A"); },
         {"FBFXQDBMCD JZBF:4:50010100100A:"}},
        {"tax rate setting", 1, false, [](TYQDataBase& db) { db.FLSZ().Rec(0)->Taxes = 3.5; },
         {"DEQFXYFJC JZBF:5:税金3:3.5", "DEQFXYFJC JDBF:5:税金3:3.5", "DEQFXYFJC JSBF:5:税金3:3.5",
          "DEQFXYFJC LSBF:5:税金3:3.5"}},
        {"main material quantity", 1, false, [](TYQDataBase& db) { db.ZYCL().Rec(1)->Quantity = 0; },
         {"RCJZYCLSLKZ ZYCL:2:0:"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.title);
        OpenClean();
        c.apply(*open_);
        EXPECT_THAT(Check(c.kind, c.tender), ElementsAreArray(c.findings));
    }
}

}  // namespace
