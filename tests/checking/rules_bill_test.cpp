// The bill-part rules, family by family: each case builds a few rows, runs one rule
// and compares its findings ("module:row:reported:computed") and, for the rules that
// recompute, the values written into the checked copy.
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "checking/bill_rules.h"
#include "data/base/guid_util.h"
#include "tests/checking/rules_support.h"

using namespace tovk;
using namespace tovk::testing;
using ::testing::ElementsAreArray;

namespace {

struct PartRow {
    int part;  // 0 JZGC, 1 JDGC, 2 JSGC, 3 CSXM
    BillRow row;
};

struct Written {
    int part;
    int row;  // from 1
    // A pointer to member lets one table check Total, Rate, Taxes or another amount of a row.
    double TFBFXRecord::*field;
    double value;
};

// title goes into the failure trace, as the test's own name carries just an index. A row without
// an entry in written is not checked for changes.
struct Case {
    const char* title;
    std::string key;
    bool tenderSide;
    std::vector<PartRow> rows;
    std::vector<std::string> findings;
    std::vector<Written> written = {};
};

class BillRules : public RuleFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Row numbers count per part: a row for part 0 followed by one for part 2 makes row 1 of both.
    void Build(const std::vector<PartRow>& rows) {
        ProjectBuilder b = Builder();
        for (const PartRow& r : rows) b.Bill(Part(r.part), r.row);
    }
};

// Apart from its code, a bill item with nothing to report: the formula "1" agrees with the
// quantity, and 1 x 1 is the total. A case can then spoil a single field.
BillRow Item(std::string code, std::string name = "清单", std::string unit = "m3") {
    return {.type = "8", .code = std::move(code), .name = std::move(name), .unit = std::move(unit), .fomulas = "1",
            .quantity = 1, .rate = 1, .total = 1};
}

// Twelve digits make a valid code; eleven, or a letter in the last place, are reported.
// FBFXQDGCLISNULL wants the formula to be the plain number of the quantity: for quantity 10, " 10
// " passes, but "5*2" is reported though it works out to 10. On the tendering side a missing norm
// code is reported for types 10 and 11, on the bidding side for type 10 alone. Zero and negative
// ratios belong to separate rules, so neither reports the other's row.
const Case kFieldCases[] = {
    {"code of 11 digits", "FBFXQDBMCD", false, {{0, Item("50010100100")}}, {"JZBF:1:50010100100:"}},
    {"code of 12 digits", "FBFXQDBMCD", false, {{0, Item("500101001001")}}, {}},
    {"code with a letter", "FBFXQDBMCD", false, {{0, Item("50010100100A")}}, {"JZBF:1:50010100100A:"}},
    {"blank code", "FBFXQDBMKZ", false, {{1, Item(" ")}, {1, Item("1")}}, {"JDBF:1::"}},
    {"blank division name", "FBFXFBMCKZ", false,
     {{0, {.type = "2", .name = " "}}, {0, {.type = "3", .name = "a"}}, {0, {.type = "8"}}}, {"JZBF:1::"}},
    {"empty name of a fee item", "FBFXQDMCKZ", false, {{3, {.type = "9", .code = "x"}}}, {"LSBF:1::"}},
    {"formula 5*2", "FBFXQDGCLISNULL", false,
     {{0, {.type = "8", .fomulas = "5*2", .quantity = 10}}}, {"JZBF:1::"}},
    {"formula empty, 0 and 10", "FBFXQDGCLISNULL", false,
     {{0, {.type = "8", .fomulas = "", .quantity = 10}},
      {0, {.type = "8", .fomulas = "0", .quantity = 10}},
      {0, {.type = "8", .fomulas = " 10 ", .quantity = 10}},
      {0, {.type = "8", .fomulas = "10", .quantity = 0}}},
     {"JZBF:1::", "JZBF:2::", "JZBF:4::"}},
    {"null-marked quantity is negative", "FBFXQDGCLFZ", false,
     {{2, {.type = "8", .quantity = -2147483648.0}}, {2, {.type = "10", .quantity = -1}}},
     {"JSBF:1:-2147483648:"}},
    {"blank unit", "FBFXQDJLDWISNULL", false, {{0, Item("1", "a", "")}}, {"JZBF:1::"}},
    {"norm fee without code, tendering side", "FBFXDEBMKZ", true,
     {{0, {.type = "11", .name = "a", .unit = "元"}}, {0, {.type = "10", .name = "b", .unit = "元"}}},
     {"JZBF:1::", "JZBF:2::"}},
    {"norm fee without code, bidding side", "FBFXDEBMKZ", false,
     {{0, {.type = "11", .name = "a", .unit = "元"}}, {0, {.type = "10", .name = "b", .unit = "元"}}},
     {"JZBF:2::"}},
    {"norm fee without unit, bidding side", "FBFXDEDWKZ", false,
     {{0, {.type = "11", .code = "a"}}, {0, {.type = "10", .code = "b"}}}, {"JZBF:2::"}},
    {"norm without name", "FBFXDEMCKZ", false, {{0, {.type = "11"}}, {0, {.type = "8"}}}, {"JZBF:1::"}},
    {"norm rate negative", "FBFXDEJADJFZ", false, {{0, {.type = "10", .rate = -0.5}}}, {"JZBF:1:-0.5:"}},
    {"norm equipment rate negative", "FBFXDESBFFZ", false, {{0, {.type = "11", .equipmentRate = -3}}},
     {"JZBF:1:-3:"}},
    {"norm ratio zero and negative", "FBFXDEXSKZ", false, {{0, {.type = "10"}}, {0, {.type = "10", .ratio = -1}}},
     {"JZBF:1:0:"}},
    {"norm ratio negative", "FBFXDEXSFZ", false, {{0, {.type = "10"}}, {0, {.type = "10", .ratio = -1}}},
     {"JZBF:2:-1:"}},
    {"norm quantity zero", "FBFXDEGCLKZ", false, {{0, {.type = "10", .quantity = 1}}, {0, {.type = "11"}}},
     {"JZBF:2:0:"}},
    {"norm quantity negative", "FBFXDEGCLFZ", false, {{0, {.type = "10", .quantity = -1}}}, {"JZBF:1:-1:"}},
    {"bill price: neither rate positive", "FBFXQDJADJFZ", false,
     {{0, {.type = "8", .rate = 0, .equipmentRate = 5}}, {0, {.type = "8"}}, {0, {.type = "9", .rate = -1}}},
     {"JZBF:2:0:", "JZBF:3:-1:"}},
    {"bill equipment rate negative", "FBFXQDSBFFZ", false,
     {{0, {.type = "9", .equipmentRate = -1}}, {0, {.type = "10", .equipmentRate = -1}}}, {"JZBF:1:-1:"}},
};

// Each repeat gives two findings, the first row of the name and the repeat, both with the repeat's
// spelling. With abc, ABC and Abc that makes four, and row 1 appears twice. Division names are
// compared without regard to case or outer blanks, and blank names count as equal to each other.
// Codes differ: a blank code is left out, and the findings show the later row's name.
const Case kDuplicateCases[] = {
    {"division name again in another part", "FBFXFBMCCF", false,
     {{0, {.type = "2", .name = "土方工程"}}, {1, {.type = "2", .name = " 土方工程"}}},
     {"JZBF:1: 土方工程:", "JDBF:1: 土方工程:"}},
    {"third copy reports the first row again", "FBFXFBMCCF", false,
     {{0, {.type = "2", .name = "abc"}}, {0, {.type = "3", .name = "ABC"}}, {3, {.type = "2", .name = "Abc"}}},
     {"JZBF:1:ABC:", "JZBF:2:ABC:", "JZBF:1:Abc:", "LSBF:1:Abc:"}},
    {"empty names are a key too", "FBFXFBMCCF", false,
     {{0, {.type = "2", .name = ""}}, {0, {.type = "2", .name = "  "}}}, {"JZBF:1:  :", "JZBF:2:  :"}},
    {"stored code with blank found later", "FBFXQDBMCF", false,
     {{0, Item(" 500101001001", "a")}, {2, Item("500101001001", "b")}}, {"JZBF:1:b:", "JSBF:1:b:"}},
    {"blank in the later code hides it", "FBFXQDBMCF", false,
     {{0, Item("500101001001", "a")}, {0, Item(" 500101001001", "b")}}, {}},
    {"empty codes are not compared", "FBFXQDBMCF", false, {{0, Item("", "a")}, {0, Item(" ", "b")}}, {}},
};

const Case kLineTotalCases[] = {
    {"bill total recomputed", "QDJAFHJ", false,
     {{0, {.type = "8", .quantity = 2, .rate = 10.3, .total = 20}}, {0, {.type = "10", .quantity = 2, .rate = 1}}},
     {"JZBF:1:20:20.6"},
     {{0, 1, &TFBFXRecord::Total, 20.6}}},
    {"just over 0.5", "QDJAFHJ", false, {{0, {.type = "8", .quantity = 1, .rate = 10.51, .total = 10}}},
     {"JZBF:1:10:10.51"}},
    {"within 0.5", "QDJAFHJ", false, {{0, {.type = "8", .quantity = 2, .rate = 10.3, .total = 20.2}}}, {}},
    {"exactly 0.5 apart", "QDJAFHJ", false, {{0, {.type = "7", .quantity = 2, .rate = 10.25, .total = 20}}}, {},
     {{0, 1, &TFBFXRecord::Total, 20}}},
    {"provisional and fee items count", "QDSBFHJ", false,
     {{1, {.type = "7", .quantity = 3, .equipmentRate = 2}}, {1, {.type = "9", .quantity = 1, .equipmentRate = 4}}},
     {"JDBF:1:0:6", "JDBF:2:0:4"},
     {{1, 1, &TFBFXRecord::EquipmentTotal, 6}, {1, 2, &TFBFXRecord::EquipmentTotal, 4}}},
    {"norms and norm fees", "DEJAFHJ", false,
     {{0, {.type = "10", .quantity = 1, .rate = 1051, .total = 1050}},
      {0, {.type = "11", .quantity = 3, .rate = 1}},
      {0, {.type = "8", .quantity = 3, .rate = 1}}},
     {"JZBF:1:1050:1051", "JZBF:2:0:3"}},
    {"norm equipment totals", "DESBFHJ", false, {{3, {.type = "11", .quantity = 1, .equipmentRate = 2}}},
     {"LSBF:1:0:2"}},
};

// In the first case the components add up to 92; less the privilege of 2 that is the stored rate
// of 90, so nothing is reported. DEJAF skips a rate of 0 even with labour of 10, and passes over
// type 11. DESBF also adds up components but compares them with the equipment rate: machine 7
// against 5.
const Case kNormPriceCases[] = {
    {"components add up, less the privilege", "DEJAF", false,
     {{0, {.type = "10", .rate = 90, .labor = 60, .machine = 10, .material = 10, .other = 5, .measures = 1, .overhead = 1,
           .fees = 1, .profit = 1, .materialReserve = 1, .taxes = 1, .ratePrivilege = 2, .laborReserve = 1}}},
     {}},
    {"one more labour", "DEJAF", false, {{0, {.type = "10", .rate = 1050, .labor = 1051}}}, {"JZBF:1:1050:1051"},
     {{0, 1, &TFBFXRecord::Rate, 1051}}},
    {"zero rate and norm fees are skipped", "DEJAF", false,
     {{0, {.type = "10", .rate = 0, .labor = 10}}, {0, {.type = "11", .rate = 5, .labor = 10}}}, {}},
    {"equipment rate", "DESBF", false, {{2, {.type = "10", .equipmentRate = 5, .machine = 7}}}, {"JSBF:1:5:7"}},
};

// A fee row holds name, rate in percent and base as text; the amount is base x rate / 100, so 1000
// at 3 gives the stored profit of 30. The name is trimmed and the first match counts, which is why
// the second 利润 row at 9 has no effect. A base that is not a plain number counts as 0, and a
// missing row gives 0 as well, so a stored fee is then reported against 0.
const Case kNormFeeCases[] = {
    {"no tax row: 0 written", "DESJ", false, {{0, {.type = "10", .taxes = 30}}}, {"JZBF:1:30:0"},
     {{0, 1, &TFBFXRecord::Taxes, 0}}},
    {"formula not a number: base 0", "DESJ", false,
     {{0, {.type = "10", .taxes = 5, .feeRows = {{"税金", 3, "1000*2"}}}}}, {"JZBF:1:5:0"}},
    {"rate -1 gives base x -0.01", "DESJ", false, {{0, {.type = "11", .feeRows = {{"税金", -1, "1000"}}}}},
     {"JZBF:1:0:-10"}, {{0, 1, &TFBFXRecord::Taxes, -10}}},
    {"first row of the trimmed name", "DELR", false,
     {{0, {.type = "10", .profit = 30, .feeRows = {{" 利润 ", 3, " 1000 "}, {"利润", 9, "1000"}}}}}, {}},
    {"overhead", "DEGLF", false, {{1, {.type = "10", .overhead = 1, .feeRows = {{"管理费", 5, "100"}}}}},
     {"JDBF:1:1:5"}},
    {"measures", "DECSF", false, {{1, {.type = "10", .measures = 5, .feeRows = {{"措施费", 5, "100"}}}}}, {}},
    {"privilege", "DEDJYH", false, {{1, {.type = "8", .ratePrivilege = 5}}, {1, {.type = "10", .ratePrivilege = 5}}},
     {"JDBF:2:5:0"}},
};

// The price of a bill item is the sum over its norms of total x ratio, divided by the norm's unit
// multiplier and multiplied by the bill's. In the second case 500 x 1 / 100 + 1 x 2 = 7 replaces
// 10. A bill in units of 100m3 turns 0.07 into 7. A fee item in between adds nothing. The check
// needs a norm under the item: one followed by another bill, a division or nothing at all keeps
// its price.
const Case kBillPriceCases[] = {
    {"norm of 100m3 under a bill of m3", "QDJAF", false,
     {{0, {.type = "8", .unit = "m3", .rate = 5}}, {0, {.type = "10", .unit = "100m3", .ratio = 1, .total = 500}}},
     {}},
    {"difference written back", "QDJAF", false,
     {{0, {.type = "8", .unit = "m3", .rate = 10}}, {0, {.type = "10", .unit = "100m3", .ratio = 1, .total = 500}},
      {0, {.type = "11", .unit = "m3", .ratio = 2, .total = 1}}},
     {"JZBF:1:10:7"},
     {{0, 1, &TFBFXRecord::Rate, 7}}},
    {"1.5t counts as 1", "QDJAF", false,
     {{0, {.type = "8", .unit = "1.5t", .rate = 7}}, {0, {.type = "10", .unit = "0m", .ratio = 1, .total = 7}}}, {}},
    {"bill multiplier", "QDSBF", false,
     {{0, {.type = "8", .unit = "100m3", .equipmentRate = 7}},
      {0, {.type = "10", .unit = "m3", .ratio = 1, .equipmentTotal = 0.07}}},
     {}},
    {"bill followed by a bill is not checked", "QDJAF", false,
     {{0, {.type = "8", .rate = 99}}, {0, {.type = "8", .rate = 5}}, {0, {.type = "10", .ratio = 1, .total = 5}}}, {}},
    {"a bill priced without norms is not checked, whatever follows", "QDJAF", false,
     {{0, {.type = "8", .rate = 8}}, {0, {.type = "2"}}, {0, {.type = "8", .rate = 7}}, {0, {.type = "9", .rate = 1}}},
     {}},
    {"a last bill is not checked", "QDJAF", false, {{0, {.type = "8", .rate = 8}}}, {}},
    {"fee item between bill and norm", "QDJAF", false,
     {{0, {.type = "8", .rate = 3}}, {0, {.type = "9", .total = 100}}, {0, {.type = "10", .ratio = 1, .total = 5}}},
     {"JZBF:1:3:5"}},
};

// A division is compared with the items of types 7, 8 and 9 under it: 60 + 30 + 10 = 100 against
// 90. The norm of 60 is left out, as its amount is already in its item. A division with nothing
// beneath it stands for itself, and one that holds sub-divisions is not compared here. Items above
// the first division do not count either: in the LSBF case the sum is 60, without the 30.
const Case kDivisionCases[] = {
    {"last division of a part", "FBJAFHJ", false,
     {{0, {.type = "1", .total = 100}}, {0, {.type = "2", .total = 90}}, {0, {.type = "8", .total = 60}},
      {0, {.type = "10", .total = 60}}, {0, {.type = "9", .total = 30}}, {0, {.type = "7", .total = 10}}},
     {"JZBF:2:90:100"},
     {{0, 2, &TFBFXRecord::Total, 100}}},
    {"divisions closed by the next division", "FBSBFHJ", false,
     {{1, {.type = "2", .equipmentTotal = 5}}, {1, {.type = "8", .equipmentTotal = 5}},
      {1, {.type = "2", .equipmentTotal = 9}}, {1, {.type = "3", .equipmentTotal = 4}},
      {1, {.type = "8", .equipmentTotal = 4}}},
     {}},
    {"a 部 with nothing under it carries its own amount, last or before a sibling", "FBJAFHJ", false,
     {{0, {.type = "2", .total = 1}}, {0, {.type = "2", .total = 50}}, {1, {.type = "1", .total = 100}},
      {1, {.type = "2", .total = 60}}, {1, {.type = "8", .total = 60}}, {1, {.type = "2", .total = 40}}},
     {}},
    {"items above every division are not the division's", "FBJAFHJ", false,
     {{3, {.type = "1", .total = 90}}, {3, {.type = "8", .total = 30}}, {3, {.type = "2", .total = 50}},
      {3, {.type = "8", .total = 60}}},
     {"LSBF:3:50:60"},
     {{3, 3, &TFBFXRecord::Total, 60}}},
    {"a 部 holding items and sub-divisions is left to the parent rule", "FBJAFHJ", false,
     {{0, {.type = "2", .total = 999}}, {0, {.type = "8", .total = 10}}, {0, {.type = "3", .total = 20}},
      {0, {.type = "8", .total = 20}}},
     {}},
};

// A parent is the sum of its direct sub-divisions and its own items: 100 + 200 = 300 against 250,
// or 30 + 60 = 90 against 100 with the norm left out. In the chain 2-3-4 the type 2 row is
// compared with the corrected 300 of the type 3 row, not with its stored 250, so the lower level
// has to be settled first. The findings still come out in row order.
const Case kParentCases[] = {
    {"parent against its sub-divisions", "FBFBJAFHJ", false,
     {{0, {.type = "1", .total = 250}}, {0, {.type = "2", .total = 250}}, {0, {.type = "3", .total = 100}},
      {0, {.type = "8", .total = 100}}, {0, {.type = "3", .total = 200}}, {0, {.type = "8", .total = 200}},
      {0, {.type = "2", .total = 7}}, {0, {.type = "8", .total = 7}}},
     {"JZBF:2:250:300"},
     {{0, 2, &TFBFXRecord::Total, 300}}},
    {"chain 2-3-4: every parent, against the corrected totals below it", "FBFBJAFHJ", false,
     {{0, {.type = "2", .total = 999}}, {0, {.type = "3", .total = 250}}, {0, {.type = "4", .total = 300}},
      {0, {.type = "8", .total = 300}}},
     {"JZBF:1:999:300", "JZBF:2:250:300"},
     {{0, 1, &TFBFXRecord::Total, 300}, {0, 2, &TFBFXRecord::Total, 300}}},
    {"a sub-division with nothing under it counts as it stands", "FBFBSBFHJ", false,
     {{0, {.type = "2", .equipmentTotal = 200}}, {0, {.type = "3", .equipmentTotal = 100}},
      {0, {.type = "3", .equipmentTotal = 100}}, {0, {.type = "8", .equipmentTotal = 100}}},
     {}},
    {"sibling 部 rows with nothing under them are no parents", "FBFBJAFHJ", false,
     {{2, {.type = "2", .total = 700}}, {2, {.type = "2", .total = 700}}, {2, {.type = "2", .total = 5}}},
     {}},
    {"a parent's own items count with its sub-divisions", "FBFBJAFHJ", false,
     {{3, {.type = "1", .total = 100}}, {3, {.type = "2", .total = 100}}, {3, {.type = "8", .total = 30}},
      {3, {.type = "10", .total = 30}}, {3, {.type = "3", .total = 60}}, {3, {.type = "8", .total = 60}}},
     {"LSBF:2:100:90"},
     {{3, 2, &TFBFXRecord::Total, 90}}},
};

// The settings come from FindsAndWrites: tax 3.4, profit 7, measures between 2 and 4. Rates have a
// small margin: 3.405 passes and 3.41 does not. A norm named 措施费 has its fee rows held against the
// measures range, whatever their own name, so x at 1.98 is reported as 措施费1.98 with the range 4-2,
// while 4.01 still passes. A rate class without a setting leaves the norm out.
const Case kFeeRateCases[] = {
    {"tax rate against the settings", "DEQFXYFJC", false,
     {{0, {.type = "10", .rateClass = 1, .feeRows = {{"税金", 3.41}, {"税金", 3.405}, {"规费", 9}, {"利润", 8}}}},
      {0, {.type = "11", .rateClass = 1, .feeRows = {{"管理费", 5}, {"税金 ", 9}}}},
      {0, {.type = "8", .rateClass = 1, .feeRows = {{"税金", 9}}}}},
     {"JZBF:1:税金3.41:3.4", "JZBF:1:利润8:7"}},
    {"measures range of a measures norm", "DEQFXYFJC", false,
     {{3, {.type = "10", .name = " 措施费", .rateClass = 1, .feeRows = {{"措施费", 5}, {"其他", 3}, {"x", 1.98}, {"y", 4.01}}}}},
     {"LSBF:1:措施费5:4-2", "LSBF:1:措施费1.98:4-2"}},
    {"a norm whose rate class has no setting is skipped", "DEQFXYFJC", false,
     {{0, {.type = "10", .rateClass = 1, .feeRows = {{"税金", 9}}}},
      {0, {.type = "10", .rateClass = 2, .feeRows = {{"税金", 9}}}}},
     {"JZBF:1:税金9:3.4"}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.title; }

// Test names may hold letters, digits and underscores, which the titles do not keep to, so the
// position in the table serves as the name. Inserting a row renames the ones after it.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return "Case" + std::to_string(info.index);
}

TEST_P(BillRules, FindsAndWrites) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.title);
    g_SetInfo.TenderSide = c.tenderSide;
    // With fees at -1, the 规费 row at 9 in the fee rate table brings no finding.
    Builder().Setting({.rateId = 1, .taxes = 3.4, .profit = 7, .overhead = 5, .fees = -1, .measuresUpper = 4,
                       .measuresLower = 2});
    Build(c.rows);
    // The order and number of findings have to match as well, so an empty list demands that
    // nothing is reported.
    EXPECT_THAT(Run(c.key, FeePageChild().get()), ElementsAreArray(c.findings));
    for (const Written& w : c.written) EXPECT_DOUBLE_EQ(Part(w.part).Rec(w.row - 1)->*w.field, w.value) << "row " << w.row;
}

INSTANTIATE_TEST_SUITE_P(Fields, BillRules, ::testing::ValuesIn(kFieldCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Duplicates, BillRules, ::testing::ValuesIn(kDuplicateCases), CaseName);
INSTANTIATE_TEST_SUITE_P(LineTotals, BillRules, ::testing::ValuesIn(kLineTotalCases), CaseName);
INSTANTIATE_TEST_SUITE_P(NormPrices, BillRules, ::testing::ValuesIn(kNormPriceCases), CaseName);
INSTANTIATE_TEST_SUITE_P(NormFees, BillRules, ::testing::ValuesIn(kNormFeeCases), CaseName);
INSTANTIATE_TEST_SUITE_P(BillPrices, BillRules, ::testing::ValuesIn(kBillPriceCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Divisions, BillRules, ::testing::ValuesIn(kDivisionCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Parents, BillRules, ::testing::ValuesIn(kParentCases), CaseName);
INSTANTIATE_TEST_SUITE_P(FeeRates, BillRules, ::testing::ValuesIn(kFeeRateCases), CaseName);

using BillRuleShape = RuleFixture;

TEST_F(BillRuleShape, FeeRatesFollowTheFeePageTexts) {
    ProjectBuilder b = Builder();
    b.Setting({.rateId = 1, .taxes = 3, .profit = 7, .overhead = 5, .fees = 2, .measuresUpper = 4, .measuresLower = 2});
    b.Bill(Part(0), {.type = "10", .name = "措施费", .rateClass = 1,
                     .feeRows = {{"税金", 1}, {"利润", 1}, {"规费", 1}, {"管理费", 1}}});
    // Each non-blank text switches on a group of checks: tax the 税金 row, category the profit, fees
    // and overhead rows, nature the measures range, which hits all four rows as the norm is named
    // 措施费. Blanks alone count as unset.
    const struct {
        const char* tax;
        const char* category;
        const char* nature;
        std::vector<std::string> findings;
    } cases[] = {
        {"a", "", "", {"JZBF:1:税金1:3"}},
        {"", "", "c", {"JZBF:1:措施费1:4-2", "JZBF:1:措施费1:4-2", "JZBF:1:措施费1:4-2", "JZBF:1:措施费1:4-2"}},
        {"", " b ", "", {"JZBF:1:利润1:7", "JZBF:1:规费1:2", "JZBF:1:管理费1:5"}},
        {" ", " ", " ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Run("DEQFXYFJC", FeePageChild(c.tax, c.category, c.nature).get()), ElementsAreArray(c.findings)) << c.tax << c.category << c.nature;
    }
    EXPECT_TRUE(Run("DEQFXYFJC").empty()) << "without a document window no text is set";
}

TEST_F(BillRuleShape, ProgressPerRowOfEachPart) {
    ProjectBuilder b = Builder();
    b.Bill(Part(0), Item("1"));
    b.Bill(Part(0), Item("2"));
    b.Bill(Part(3), Item("3"));
    std::vector<std::string> progress;
    TCheckConfigItem item("QDJAFHJ", "清单合价", "", "名", true);
    auto rule = CheckFactory().CreateCheck("QDJAFHJ", &item, nullptr);
    rule->Execute(db_.get(), [&](int pos, int max, const std::string& text) {
        progress.push_back(std::to_string(pos) + "/" + std::to_string(max) + " " + text);
    });
    // The maximum is the part's row count less one, so a single row gives 0/0; the two parts
    // without rows send no message.
    EXPECT_THAT(progress, ElementsAreArray({"0/1 正在清单合价[JZBF]...", "1/1 正在清单合价[JZBF]...",
                                            "0/0 正在清单合价[LSBF]..."}));
    rule->Execute(nullptr, {});  // no checked copy: nothing happens
}

TEST_F(BillRuleShape, FailureInsidePartNamesThePart) {
    ProjectBuilder b = Builder();
    b.Bill(Part(1), {.type = "2", .total = 1});
    b.Bill(Part(1), {.type = "3", .total = 1});
    // The empty type is what makes the rule fail; types 2 and 3 are ordinary divisions.
    b.Bill(Part(1), {.type = "", .total = 1});
    TCheckConfigItem item("FBFBJAFHJ", "上级分部", "", "名", true);
    auto rule = CheckFactory().CreateCheck("FBFBJAFHJ", &item, nullptr);
    try {
        rule->Execute(db_.get(), {});
        FAIL() << "no error";
    } catch (const TCheckError& e) {
        EXPECT_STREQ(e.what(), "检查上级分部[JDBF]出错！");
    }
}

TEST_F(BillRuleShape, FindingCarriesRowIdentity) {
    ProjectBuilder b = Builder();
    // Puts the row under test at number 2. It brings no finding itself, since 1 x 1 matches its
    // total; the second has 2 x 3 = 6 against a total of 0.
    b.Bill(Part(2), Item("1"));
    TFBFXRecord& r = b.Bill(Part(2), {.type = "8", .code = "500101001001", .name = "名称", .quantity = 2, .rate = 3});
    Run("QDJAFHJ");
    ASSERT_EQ(g_CheckManager->GetResults().size(), 1u);
    const TCheckResult& f = *g_CheckManager->GetResults()[0].Result;
    EXPECT_EQ(f.CheckType, "QDJAFHJ");
    EXPECT_EQ(f.RowNo, 2);
    EXPECT_EQ(f.Code, "500101001001");
    EXPECT_EQ(f.Name, "名称");
    EXPECT_EQ(f.UID, GuidToString(r.UID));
    EXPECT_TRUE(f.MustRepear);
}

TEST(BillRuleHelpers, UnitMultiplierAndKinds) {
    EXPECT_EQ(UnitMultiplier("100m3"), 100);
    EXPECT_EQ(UnitMultiplier("m3"), 1);
    // A fraction, zero or a number too large for a 32-bit integer falls back to 1, as does a unit
    // without a number. A norm's multiplier is a divisor in the bill price, so 0 must not get
    // through.
    EXPECT_EQ(UnitMultiplier("1.5t"), 1);
    EXPECT_EQ(UnitMultiplier("0m"), 1);
    EXPECT_EQ(UnitMultiplier("99999999999t"), 1);
    EXPECT_EQ(UnitMultiplier("10"), 10);
    EXPECT_EQ(UnitMultiplier(""), 1);
}

TEST(BillRuleHelpers, TheFamilyHoldsEveryBillKey) {
    std::set<std::string> keys;
    // Qualified with tovk::, because the fixture class BillRules hides the function of that name
    // in this namespace.
    for (const RuleKey& rule : tovk::BillRules()) keys.insert(rule.key);
    EXPECT_EQ(keys, (std::set<std::string>{"FBFXFBMCCF", "FBFXFBMCKZ", "FBFXQDBMCD", "FBFXQDBMKZ", "FBFXQDBMCF", "FBFXQDMCKZ",
                            "FBFXQDGCLISNULL", "FBFXQDGCLFZ", "FBFXQDJLDWISNULL", "FBFXDEBMKZ", "FBFXDEMCKZ",
                            "FBFXDEDWKZ", "FBFXDEJADJFZ", "FBFXDESBFFZ", "FBFXDEXSKZ", "FBFXDEXSFZ", "FBFXDEGCLKZ",
                            "FBFXDEGCLFZ", "FBFXQDJADJFZ", "FBFXQDSBFFZ", "FBSBFHJ", "FBJAFHJ", "FBFBSBFHJ",
                            "FBFBJAFHJ", "QDSBFHJ", "QDJAFHJ", "QDSBF", "QDJAF", "DESBFHJ", "DEJAFHJ", "DESBF",
                            "DEJAF", "DEDJYH", "DESJ", "DELR", "DEGLF", "DECSF", "DEQFXYFJC"}));
}

}  // namespace
