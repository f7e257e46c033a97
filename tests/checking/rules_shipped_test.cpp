// The four shipped rule files, run by the real check run over the clean project and
// over small changes of it.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>

#include "checking/check_managers.h"
#include "data/base/number.h"
#include "tests/checking/rules_support.h"

using namespace tovk;
using namespace tovk::testing;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

// The four shipped rule files: check kind, side, folder.
const struct {
    int kind;
    bool tender;
    const char* folder;
} kRuleFiles[] = {{0, true, "Rule/招标"}, {0, false, "Rule/投标"}, {1, true, "RuleSpecial/招标"},
                  {1, false, "RuleSpecial/投标"}};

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
    for (const auto& f : kRuleFiles) {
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
         {"Expression1 JZBF:1:2000:2100"}},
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

// Every row of every table and sub-table, by place ("JZGC 3", "JZGC 5 ZMQF 1"), as
// its stored bytes.
using RowBytes = std::map<std::string, std::string>;

void AddRows(const TDataList& list, const std::string& name, RowBytes& out) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TDataItem& item = *list.Item(i);
        const std::string place = name + " " + FormatInt(i + 1);
        out[place].assign(reinterpret_cast<const char*>(item.Data()), static_cast<size_t>(item.RecordSize()));
        if (item.Kind() == RecordKind::FBFX) {
            const auto& bill = static_cast<const TFBFXDataItem&>(item);
            AddRows(bill.DEQF(), place + " ZMQF", out);
            AddRows(bill.DEHL(), place + " DEHL", out);
        }
    }
}

RowBytes Rows(TYQDataBase& db) {
    RowBytes out;
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) AddRows(db.TableAt(t), TYQDataBase::CodeAt(t), out);
    return out;
}

// One value of the clean project broken, then check, revise and check again, with
// each shipped file: revise puts back at most the broken row and leaves every other
// row as it was, and the second check finds nothing it would correct (its copy
// equals the project). The calculation checks detect and repair each breakage, but
// the tendering side does not check norm prices.
TEST_F(ShippedRules, ReviseNeverSpoilsACorrectRow) {
    const struct {
        const char* title;
        void (*apply)(TYQDataBase&);
        bool bidSideOnly;
    } breakages[] = {
        {"root total", [](TYQDataBase& db) { db.JZGC().Rec(0)->Total = 2000; }, false},
        {"division total", [](TYQDataBase& db) { db.JDGC().Rec(1)->Total = 2000; }, false},
        {"summary row of building works", [](TYQDataBase& db) { db.GCHZ().Rec(1)->Total = 2000; }, false},
        {"labour heading", [](TYQDataBase& db) { db.LXXM().Rec(1)->Total = 1179; }, false},
        {"bill item total", [](TYQDataBase& db) { db.JSGC().Rec(3)->Total = 1049; }, false},
        {"norm price", [](TYQDataBase& db) { db.CSXM().Rec(4)->Rate = 1000; }, true},
    };
    for (const auto& f : kRuleFiles) {
        for (const auto& b : breakages) {
            SCOPED_TRACE(std::string(f.folder) + ": " + b.title);
            OpenClean();
            const RowBytes clean = Rows(*open_);
            b.apply(*open_);
            const RowBytes broken = Rows(*open_);
            Check(f.kind, f.tender);
            ASSERT_TRUE(g_CheckManager->Revise(open_, child_.get(), {}));
            const RowBytes revised = Rows(*open_);
            ASSERT_EQ(revised.size(), clean.size());
            int repaired = 0;
            for (const auto& [place, bytes] : revised) {
                if (broken.at(place) == clean.at(place))
                    EXPECT_EQ(bytes, clean.at(place)) << place << " was right and was changed";
                else if (bytes == clean.at(place))
                    ++repaired;
                else
                    EXPECT_EQ(bytes, broken.at(place)) << place << " was changed, but not to its right value";
            }
            EXPECT_EQ(repaired, f.kind == 0 && !(f.tender && b.bidSideOnly) ? 1 : 0);

            Check(f.kind, f.tender);
            std::string where;
            EXPECT_TRUE(SameTables(*open_, *g_CheckManager->GetCheckedData(), &where))
                << "the second check still corrects " << where;
        }
    }
}

// ---- bill parts of every shape ----

// A row of a part's shape: its Type and its total. An item ("8") is priced through a
// norm below it (100 m3 at a hundredth of its total each), so that the price checks
// agree with it; a 部 ("2" to "6") holds what follows it.
struct ShapeRow {
    const char* type;
    double total;
};

struct PartShape {
    const char* title;
    std::vector<ShapeRow> rows;  // adding up to 2100, or none
    // The value broken: the first row of this Type in the measures part, or "GCHZ"
    // for the measures row of the cost summary; it becomes its value less 100.
    const char* broken;
    std::vector<std::string> findings;  // of the broken project, on both sides
};

const PartShape kPartShapes[] = {
    {"division rows", {{"1", 2100}, {"2", 2100}, {"3", 2100}, {"8", 1050}, {"8", 1050}}, "2",
     {"FBFBJAFHJ LSBF:2:2000:2100"}},
    {"items directly under the root", {{"1", 2100}, {"8", 700}, {"8", 700}, {"8", 700}}, "1",
     {"Expression7 LSBF:1:2000:2100"}},
    {"one item under the root", {{"1", 2100}, {"8", 2100}}, "1", {"Expression7 LSBF:1:2000:2100"}},
    {"a 部 last, with nothing under it", {{"1", 2100}, {"2", 1400}, {"8", 700}, {"8", 700}, {"2", 700}}, "2",
     {"FBJAFHJ LSBF:2:1300:1400"}},
    {"sibling 部 rows with nothing under them", {{"1", 2100}, {"2", 700}, {"2", 700}, {"2", 700}}, "1",
     {"Expression7 LSBF:1:2000:2100"}},
    {"items above a division", {{"1", 2100}, {"8", 700}, {"2", 1400}, {"8", 700}, {"8", 700}}, "2",
     {"FBJAFHJ LSBF:4:1300:1400"}},
    {"a parent holding items and a lump sum",
     {{"1", 2100}, {"2", 2100}, {"8", 700}, {"3", 700}, {"3", 700}, {"8", 700}}, "2",
     {"FBFBJAFHJ LSBF:2:2000:2100"}},
    {"three levels", {{"1", 2100}, {"2", 2100}, {"3", 2100}, {"4", 2100}, {"8", 700}, {"8", 1400}}, "2",
     {"FBFBJAFHJ LSBF:2:2000:2100"}},
    {"no root row", {{"2", 1400}, {"8", 1400}, {"2", 700}}, "GCHZ",
     {"GCHZHJ GCHZ:1:8900:8800", "Expression12 GCHZ:5:2000:2100"}},
    {"empty parts", {}, "GCHZ", {"GCHZHJ GCHZ:1:500:400", "Expression12 GCHZ:5:-100:0"}},
};

// The clean project with every bill part of the shape (and the cost summary agreeing).
void BuildShape(TYQDataBase& db, const PartShape& shape) {
    ProjectBuilder b(db);
    int code = 0;
    for (TFBFXDataList* part : BillTables(db)) {
        part->Clear();
        for (const ShapeRow& r : shape.rows) {
            const std::string c = "5001010010" + FormatInt(10 + code++);
            if (std::string_view(r.type) != "8") {
                b.Bill(*part, {.type = r.type, .code = c, .name = "分部" + c, .unit = "元", .total = r.total});
                continue;
            }
            b.Bill(*part, {.type = "8", .code = c, .name = "清单" + c, .unit = "m3", .fomulas = "100", .quantity = 100,
                           .rate = r.total / 100, .total = r.total});
            b.Bill(*part, {.type = "10", .code = "定" + c, .name = "定额" + c, .unit = "100m3", .ratio = 1,
                           .quantity = 1, .rate = r.total, .total = r.total, .labor = r.total});
        }
    }
    if (shape.rows.empty()) {
        db.GCHZ().Rec(0)->Total = 500;
        for (int32_t i = 1; i <= 4; ++i) db.GCHZ().Rec(i)->Total = 0;
    }
}

// Every shape on both sides with the shipped calculation checks: a correct project
// gives no finding, a broken total is found and 修正 restores exactly the correct
// project, which the next check passes.
TEST_F(ShippedRules, TotalsOfBillPartsOfEveryShape) {
    for (const bool tender : {true, false}) {
        for (const PartShape& shape : kPartShapes) {
            SCOPED_TRACE(std::string(tender ? "招标: " : "投标: ") + shape.title);
            OpenClean();
            BuildShape(*open_, shape);
            EXPECT_THAT(Check(0, tender), ElementsAreArray(std::vector<std::string>{}));
            const RowBytes correct = Rows(*open_);

            if (std::string_view(shape.broken) == "GCHZ") {
                open_->GCHZ().Rec(4)->Total -= 100;
            } else {
                TFBFXDataList& measures = open_->CSXM();
                int32_t i = 0;
                while (measures.Rec(i)->Type.get() != shape.broken) ++i;
                measures.Rec(i)->Total -= 100;
            }
            EXPECT_THAT(Check(0, tender), ElementsAreArray(shape.findings));
            ASSERT_TRUE(g_CheckManager->Revise(open_, child_.get(), {}));
            EXPECT_TRUE(Rows(*open_) == correct) << "修正 did not restore the correct project";
            EXPECT_THAT(Check(0, tender), ElementsAreArray(std::vector<std::string>{}));
        }
    }
}

}  // namespace
