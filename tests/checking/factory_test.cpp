// The rule registry and the findings made per record kind.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "checking/bill_rules.h"
#include "checking/check_base.h"
#include "checking/expression.h"
#include "checking/measures_ratio.h"
#include "checking/summary_rules.h"
#include "data/datalist.h"
#include "data/base/guid_util.h"

using namespace tovk;

// Covers the rule registry and the findings that a rule makes from a row. The registry part fills
// a TCheckFactory with the built-in rules, compares its order with the two family tables, and
// creates rules by key, where the earliest exact match counts. The finding part has a bare
// TCheckBase report rows of many record kinds, and reads from the global check manager how code,
// name and row number were derived. Its fixture has to install that manager before a rule reports.
TEST(CheckFactory, EveryFamilyKeyRegisteredOnceBeforeTheExpressions) {
    // Typed out rather than taken from the family tables, so that a key lost there shows.
    // Expression22 stands here because a family registers it as well as the numbered series.
    const std::set<std::string> expected = {
        "FBFXFBMCCF",   "FBFXFBMCKZ",    "FBFXQDBMCD",   "FBFXQDBMKZ",      "FBFXQDBMCF",    "FBFXQDMCKZ",
        "FBFXQDGCLISNULL", "FBFXQDGCLFZ", "FBFXQDJLDWISNULL", "FBFXDEBMKZ", "FBFXDEMCKZ",    "FBFXDEDWKZ",
        "FBFXDEJADJFZ", "FBFXDESBFFZ",   "FBFXDEXSKZ",   "FBFXDEXSFZ",      "FBFXDEGCLKZ",   "FBFXDEGCLFZ",
        "FBFXQDJADJFZ", "FBFXQDSBFFZ",   "RCJZYCLSLFZ",  "RCJZYCLSLKZ",     "RCJZYCLDJKZ",   "RCJZYCLDJFZ",
        "RCJZYCLCLDJXYXJ", "RCJZYCLCLXJFZ", "FBSBFHJ",  "FBJAFHJ",         "FBFBSBFHJ",     "FBFBJAFHJ",
        "GCHZHJ",       "QTXMHJ",        "LXXMHJ",       "QDSBFHJ",         "QDJAFHJ",       "QDSBF",
        "QDJAF",        "DESBFHJ",       "DEJAFHJ",      "DESBF",           "DEJAF",         "DEDJYH",
        "DESJ",         "DELR",          "DEGLF",        "DECSF",           "DEQFXYFJC",     "Expression22",
    };
    // Registration: the bill family's keys, then the summary family's, each in its
    // own order and each with a class, then Expression1..Expression100.
    TCheckFactory f;
    RegisterBuiltinChecks(f);
    const auto& pairs = f.Pairs();
    // 48 family keys and 100 expressions make 148 pairs. A mismatch has to stop the test, because
    // k indexes pairs below without a bounds check.
    ASSERT_EQ(pairs.size(), expected.size() + 100);
    size_t k = 0;
    std::set<std::string> registered;
    for (const RuleKeys* family : {&BillRules(), &SummaryRules()}) {
        for (const RuleKey& rule : *family) {
            EXPECT_NE(rule.checkClass, nullptr) << rule.key;
            EXPECT_EQ(pairs[k++].Name, rule.key);
            EXPECT_TRUE(registered.insert(rule.key).second) << "twice: " << rule.key;
        }
    }
    EXPECT_EQ(registered, expected);
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(pairs[k++].Name, "Expression" + std::to_string(i));
}

TEST(CheckFactory, FirstExactKeyWins) {
    TCheckFactory f;
    RegisterBuiltinChecks(f);
    TCheckConfigItem item("x", "", "", "", false);
    auto e21 = f.CreateCheck("Expression21", &item, nullptr);
    auto e22 = f.CreateCheck("Expression22", &item, nullptr);
    auto e23 = f.CreateCheck("Expression23", &item, nullptr);
    EXPECT_TRUE(dynamic_cast<TExpression*>(e21.get()));
    // Expression22 is registered twice; the family's class comes earlier in the list and wins over
    // TExpression, while its neighbours 21 and 23 stay plain expressions.
    EXPECT_TRUE(dynamic_cast<TGCHZLSGCBJ*>(e22.get()));
    EXPECT_TRUE(dynamic_cast<TExpression*>(e23.get()));
    EXPECT_EQ(e21->Item, &item);
    // A number past 100, another case, a leading blank, a bare prefix and an empty key: matching
    // is exact, and an unknown key throws instead of giving a null rule.
    for (const char* key : {"Expression101", "expression1", " QDJAFHJ", "Expression", ""}) {
        try {
            f.CreateCheck(key, &item, nullptr);
            ADD_FAILURE() << key;
        } catch (const TCheckError& e) {
            EXPECT_EQ(std::string(e.what()), "检查类型[" + std::string(key) + "]不存在。");
        }
    }
}

namespace {

class ReportItemTest : public ::testing::Test {
protected:
    void SetUp() override { InitCheckManagers(); }
    void TearDown() override { FreeCheckManagers(); }

    const TCheckResult* Last() {
        auto& r = g_CheckManager->GetResults();
        // The finding stays owned by the check manager's list; the pointer is good as long as the
        // finding remains there.
        return r.empty() ? nullptr : r.back().Result.get();
    }

    TCheckConfigItem item{"QDJAFHJ", "d", "", "n", true};
    // Holds the address of item, which is declared first and so is constructed before it and
    // destroyed after it.
    TCheckBase rule{&item, nullptr};
    Guid id = MakeGuid(0x0A0B0C0D, 0x1234, 0xABCD, 1, 2, 3, 4, 5, 6, 7, 0xEF);
};

}  // namespace

TEST_F(ReportItemTest, CodeAndNameByRecordKind) {
    struct Row {
        RecordKind kind;
        const char* code;  // the field that supplies Code
        const char* name;  // the field that supplies Name, or nullptr
    };
    const Row rows[] = {
        {RecordKind::JBXX, "OrdCode", "Name"},    {RecordKind::FeeCal, "OrdCode", "Name"},
        {RecordKind::DEQF, "OrdCode", "Name"},    {RecordKind::DEHL, "Code", "Name"},
        {RecordKind::FBFX, "Code", "Name"},       {RecordKind::PHB, "Code", nullptr},
        {RecordKind::RCJUnit, "Code", "Name"},    {RecordKind::OOUnit, "OrdCode", "Name"},
        {RecordKind::Construct, "Code", "Name"},
    };
    for (const Row& r : rows) {
        auto list = CreateList(r.kind);
        list->Add();
        // Two rows, with the second one reported: index 1 has to come out as row number 2.
        list->Add();
        uint8_t* rec = list->Item(1)->Data();
        const RecordKindDef& def = KindDef(r.kind);
        // Both code fields get texts, so that the wrong one shows.
        for (const char* f : {"OrdCode", "Code"})
            if (const FieldDef* fd = def.Find(f)) SetTextField(rec, *fd, std::string(f) + "值");
        if (const FieldDef* fd = def.Find("Name")) SetTextField(rec, *fd, "名称");
        // Findings pile up over the kinds, so the count is compared with the one just before.
        size_t before = g_CheckManager->GetResults().size();
        rule.ReportItem("MOD", id, TRowRef{list.get(), 1}, "5", "6");
        ASSERT_EQ(g_CheckManager->GetResults().size(), before + 1) << def.name;
        const TCheckResult* res = Last();
        EXPECT_EQ(g_CheckManager->GetResults().back().Module, "MOD");
        EXPECT_EQ(res->Code, std::string(r.code) + "值") << def.name;
        EXPECT_EQ(res->Name, r.name ? "名称" : "") << def.name;
        EXPECT_EQ(res->RowNo, 2);
        EXPECT_EQ(res->UID, "{0A0B0C0D-1234-ABCD-0102-0304050607EF}");
        EXPECT_EQ(res->CheckType, "QDJAFHJ");
        EXPECT_EQ(res->ReportedValue, "5");
        EXPECT_EQ(res->ComputedValue, "6");
        EXPECT_TRUE(res->MustRepear);
    }
}

TEST_F(ReportItemTest, KindsWithoutFindingsAndMissingRows) {
    // The row exists for each of these kinds, so it is the kind itself that yields no finding.
    for (RecordKind k : {RecordKind::PHBCL, RecordKind::ConstructCL, RecordKind::FSD, RecordKind::SSL,
                         RecordKind::SSLGX}) {
        auto list = CreateList(k);
        list->Add();
        rule.ReportItem("MOD", id, TRowRef{list.get(), 0}, "", "");
    }
    // The list stays empty: the first call below has no list at all, the second names row 0 of a
    // list without rows.
    TOOUnitDataList summary;
    rule.ReportItem("GCHZ", id, TRowRef{}, "", "");
    rule.ReportItem("GCHZ", id, TRowRef{&summary, 0}, "", "");
    EXPECT_TRUE(g_CheckManager->GetResults().empty());
}

TEST_F(ReportItemTest, NormFeeCountsWithinItsBillItem) {
    TFBFXDataList bill;
    bill.Add();
    bill.Add();
    // The third fee of the second bill item: row number 3 comes from the position in the fee list,
    // not from the bill row, which would give 2.
    TDEQFDataList& fees = bill.Items(1)->DEQF();
    fees.Add();
    fees.Add();
    fees.Add();
    fees.Rec(2)->OrdCode.set("F3");
    rule.ReportItem("JZBF", id, TRowRef{&fees, 2}, "", "");
    ASSERT_TRUE(Last());
    EXPECT_EQ(Last()->RowNo, 3);
    EXPECT_EQ(Last()->Code, "F3");
}
