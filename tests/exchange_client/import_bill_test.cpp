// Bill-part import on both sides, against a canned server.
#include <gtest/gtest.h>

#include "data/base/gbk.h"
#include "exchange_client/import_driver.h"
#include "tests/exchange_client/fake_server.h"
#include "tests/support/project_builder.h"

namespace tovk::testing {
namespace {

// Leaves the other switches of the context at their defaults; tests set hasBRate,
// importQDUnitPrice or counts on the returned copy before they import.
ImportContext Side(bool tender) {
    ImportContext ctx;
    ctx.tenderSide = tender;
    return ctx;
}

// The type is text because the tests also need an empty one and one that is no number. Extra
// columns go after UID and Type.
FakeColumns Bill(uint32_t n, const char* type, FakeColumns more = {}) {
    FakeColumns c = {{"UID", UidText(n)}, {"Type", std::string(type)}};
    c.insert(c.end(), more.begin(), more.end());
    return c;
}

// Runs the assign step without the prepare step, so the list must already be in the state the test
// wants. The kind decides which file table is read: JZBF by default, JDBF for JDGC. The check for
// leftover server references is skipped when Assign throws.
void ImportPart(TFBFXDataList& list, FakeServer& server, const ImportContext& ctx, ImportKind kind = ImportKind::JZGC) {
    TFBFXAssgin::Assign(list, server, ImportKindOf(kind), ctx);
    EXPECT_EQ(server.References(), 0u);
}

// The bidding project of the tests: root, division, bill item Q1, a norm row under it
// (removed by the preparation), provisional item Z, bill fee F, bill item Q2 (made on
// the bidding side) and an untyped row.
struct BidProject {
    TFBFXDataList list;
    // Numbers run from R = 1 to Untyped = 8 in the order the constructor adds the rows. Rows that
    // exist in the file alone use 101 and up, so they can't match a stored row by accident.
    enum : uint32_t { R = 1, D, Q1, Norm, Z, F, Q2, Untyped };
    BidProject() {
        AddBill(list, R, "1", 6);
        AddBill(list, D, "2", 6);
        TFBFXRecord* q1 = AddBill(list, Q1, "8", 6);
        q1->Quantity = 100;
        q1->Fomulas.set("10*10");
        q1->Labor = 1;
        q1->RateClass = 4;
        AddBill(list, Norm, "10", 13);
        // Index 3 is the norm row, the fourth one added. Its two sub-rows have to disappear with
        // it.
        list.Items(3)->DEHL().Add();
        list.Items(3)->DEHL().Add();
        AddBill(list, Z, "7", 6)->Rate = 5000;
        AddBill(list, F, "9", 6);
        AddBill(list, Q2, "8", 11)->Labor = 2;
        AddBill(list, Untyped, "", -1);
        // Has to come last, as it drops rows added above: of the eight, Norm and Untyped go and R,
        // D, Q1, Z, F, Q2 stay. The row counts of 6 and 7 in the tests rest on this.
        TFBFXPerpare::Prepare(list, false);
    }
    // Searches afresh on each call, so the position is also right after inserts. With a repeated
    // number the first row wins; a missing one gives -1, which Row would hand straight to Rec.
    int32_t IndexOf(uint32_t n) const {
        std::vector<uint32_t> ids = UidNumbers(list);
        auto it = std::find(ids.begin(), ids.end(), n);
        return it == ids.end() ? -1 : static_cast<int32_t>(it - ids.begin());
    }
    TFBFXRecord* Row(uint32_t n) const { return list.Rec(IndexOf(n)); }
};

TEST(BillImportBidding, UpdatesByIdentityAndInsertsNormRowsAfterTheirItem) {
    BidProject p;
    FakeServer s;
    s.Add("JZBF", Bill(p.R, "1"));
    s.Add("JZBF", Bill(p.D, "2"));
    // The stored type 8 row keeps its own Quantity and Fomulas, so 999 and 9*111 must be ignored,
    // while Rate, Labor and DEID are taken. RateClass is 4 in the project and 7 in the file, and
    // must come out as neither.
    s.Add("JZBF", Bill(p.Q1, "8", {{"Quantity", 999.0}, {"Fomulas", std::string("9*111")}, {"Rate", 12.5},
                                   {"Labor", 3.0}, {"RateClass", int32_t{7}}, {"DEID", int32_t{5}}}));
    // The returned handle is the parent key of the three sub-rows below. Row 102 has none, which
    // shows that they do not spill over to a neighbour.
    int32_t norm = s.Add("JZBF", Bill(101, "10", {{"Name", std::string("定额")}, {"Quantity", 2.0}}));
    s.Add("JZBF_DEHL", {{"UID", UidText(201)}, {"Code", std::string("R1")}, {"Remark", std::string(40, 'r')}}, norm);
    s.Add("JZBF_DEHL", {{"UID", UidText(202)}, {"Code", std::string("R2")}}, norm);
    s.Add("JZBF_DEQF", {{"UID", UidText(203)}, {"Name", std::string("费")}, {"FeeID", int32_t{9}}}, norm);
    s.Add("JZBF", Bill(102, "11"));
    s.Add("JZBF", Bill(p.Z, "7", {{"Rate", 1.0}}));
    s.Add("JZBF", Bill(p.F, "9", {{"Quantity", 3.0}, {"Rate", 4.0}}));
    s.Add("JZBF", Bill(103, "8"));
    s.Add("JZBF", Bill(p.Q2, "8", {{"Labor", 8.0}}));

    ImportPart(p.list, s, Side(false));

    // 101 follows the matched Q1 and 102 follows 101, because an inserted row moves the position
    // on. The match of F moves it again, so 103 lands between F and Q2.
    EXPECT_EQ(UidNumbers(p.list), (std::vector<uint32_t>{p.R, p.D, p.Q1, 101, 102, p.Z, p.F, 103, p.Q2}));
    const TFBFXRecord* q1 = p.Row(p.Q1);
    EXPECT_EQ(q1->Quantity, 100);
    EXPECT_EQ(q1->Fomulas.get(), "10*10");
    EXPECT_EQ(q1->Rate, 12.5);
    EXPECT_EQ(q1->Labor, 3.0);
    EXPECT_EQ(q1->DEID, 5);
    EXPECT_EQ(q1->FlagLock, 6);
    EXPECT_EQ(p.Row(p.Z)->Rate, 5000);
    EXPECT_EQ(p.Row(p.F)->Quantity, 3);
    EXPECT_EQ(p.Row(p.F)->Rate, 4);
    EXPECT_EQ(p.Row(p.Q2)->Labor, 8.0);  // updated although its lock is 11
    for (uint32_t n : {p.R, p.D, p.Q1, p.Z, p.F, p.Q2}) EXPECT_EQ(p.Row(n)->RateClass, 0) << n;

    const TFBFXDataItem* normRow = p.list.Items(p.IndexOf(101));
    EXPECT_EQ(normRow->Data()->FlagLock, 13);
    EXPECT_EQ(normRow->Data()->Name.get(), "定额");
    EXPECT_EQ(normRow->Data()->Quantity, 2.0);
    ASSERT_EQ(normRow->DEHL().Count(), 2);
    ASSERT_EQ(normRow->DEQF().Count(), 1);
    EXPECT_EQ(normRow->DEHL().Rec(0)->UID, Uid(201));
    EXPECT_EQ(normRow->DEHL().Rec(0)->Code.get(), "R1");
    EXPECT_EQ(normRow->DEHL().Rec(0)->Remark.get(), std::string(30, 'r'));
    // Sub-rows get the same lock as their new norm row, although the file sends none.
    EXPECT_EQ(normRow->DEHL().Rec(1)->FlagLock, 13);
    EXPECT_EQ(normRow->DEQF().Rec(0)->FeeID, 9);
    EXPECT_EQ(normRow->DEQF().Rec(0)->FlagLock, 13);
    EXPECT_EQ(p.list.Items(p.IndexOf(102))->DEHL().Count(), 0);
    EXPECT_EQ(p.list.Items(p.IndexOf(p.Q1))->DEHL().Count(), 0);
}

TEST(BillImportBidding, PositionOfUnmatchedRows) {
    {  // before any match: appended at the end, in file order
        BidProject p;
        FakeServer s;
        s.Add("JZBF", Bill(101, "10"));
        s.Add("JZBF", Bill(102, "10"));
        s.Add("JZBF", Bill(p.R, "1"));
        ImportPart(p.list, s, Side(false));
        EXPECT_EQ(UidNumbers(p.list), (std::vector<uint32_t>{p.R, p.D, p.Q1, p.Z, p.F, p.Q2, 101, 102}));
    }
    {  // after a match of the first row: right after it, and the position moves on
        BidProject p;
        FakeServer s;
        s.Add("JZBF", Bill(p.R, "1"));
        s.Add("JZBF", Bill(101, "10"));
        s.Add("JZBF", Bill(102, "10"));
        ImportPart(p.list, s, Side(false));
        EXPECT_EQ(UidNumbers(p.list), (std::vector<uint32_t>{p.R, 101, 102, p.D, p.Q1, p.Z, p.F, p.Q2}));
    }
}

TEST(BillImportBidding, KeptValues) {
    struct Case {
        const char* name;
        // When set, the stored Labor and Machine survive the import; on Q2 that is Labor 2 against
        // 11 in the file.
        bool hasBRate;
        uint32_t row;
        const char* fileType;
    };
    const Case cases[] = {
        {"HasBRate keeps Labor and Machine", true, BidProject::Q2, "8"},
        {"a stored bill item keeps its quantity although the file has no type", false, BidProject::Q1, ""},
        {"a stored provisional item keeps its prices although the file says 9", false, BidProject::Z, "9"},
        {"a file provisional item keeps the stored prices", false, BidProject::F, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BidProject p;
        TFBFXRecord before = *p.Row(c.row);
        FakeServer s;
        // The same values go in for each case. Material is protected by none of the rules here, so
        // 16 proves that the row was matched and written.
        s.Add("JZBF", Bill(c.row, c.fileType,
                           {{"Labor", 11.0}, {"Machine", 12.0}, {"Quantity", 13.0}, {"Fomulas", std::string("1+2")},
                            {"Rate", 14.0}, {"Total", 15.0}, {"Material", 16.0}}));
        ImportContext ctx = Side(false);
        ctx.hasBRate = c.hasBRate;
        ImportPart(p.list, s, ctx);
        const TFBFXRecord* after = p.Row(c.row);
        EXPECT_EQ(after->Material, 16.0);
        bool storedType7 = c.row == BidProject::Z, fileType7 = std::string_view(c.fileType) == "7";
        bool storedQty = storedType7 || c.row == BidProject::Q1 || c.row == BidProject::Q2;
        EXPECT_EQ(after->Labor, c.hasBRate ? before.Labor : 11.0);
        EXPECT_EQ(after->Machine, c.hasBRate ? before.Machine : 12.0);
        // Prices stay if either side says type 7. Z keeps 5000 though the file says 9, F keeps its
        // own because the file says 7, and Q1 and Q2 take 14.
        EXPECT_EQ(after->Rate, storedType7 || fileType7 ? before.Rate : 14.0);
        EXPECT_EQ(after->Total, storedType7 || fileType7 ? before.Total : 15.0);
        // Quantity and formula stay if either side says type 7 or 8. That holds in each of these
        // four cases; taking a quantity from the file is covered by row F in the first test.
        bool keepQty = storedQty || fileType7 || std::string_view(c.fileType) == "8";
        EXPECT_EQ(after->Quantity, keepQty ? before.Quantity : 13.0);
        EXPECT_EQ(after->Fomulas.get(), keepQty ? before.Fomulas.get() : "1+2");
    }
}

TEST(BillImportBidding, RepeatedIdentityIsInsertedAsANewRow) {
    BidProject p;
    FakeServer s;
    s.Add("JZBF", Bill(p.Q1, "8", {{"Rate", 1.0}}));
    s.Add("JZBF", Bill(p.Q1, "10", {{"Rate", 2.0}}));
    ImportPart(p.list, s, Side(false));
    // Six prepared rows plus the repeat. The first file row uses up the match, so the second
    // cannot overwrite it.
    ASSERT_EQ(p.list.Count(), 7);
    int32_t q1 = p.IndexOf(p.Q1);
    EXPECT_EQ(p.list.Rec(q1)->Rate, 1.0);
    const TFBFXRecord* copy = p.list.Rec(q1 + 1);
    EXPECT_EQ(copy->Rate, 2.0);
    EXPECT_NE(copy->UID, Uid(p.Q1));
    EXPECT_EQ(copy->FlagLock, 13);
}

TEST(BillImportBidding, EmptyIdentityEndsThePartOnly) {
    BidProject p;
    TFBFXDataList jdgc;
    FakeServer s;
    s.Add("JZBF", Bill(p.Q1, "8", {{"Rate", 1.0}}));
    // Has no UID column. Reading of JZBF stops here, so 101 behind it does not arrive, yet the
    // JDBF part that follows is still read.
    s.Add("JZBF", {{"Type", std::string("10")}});
    s.Add("JZBF", Bill(101, "10"));
    s.Add("JDBF", Bill(301, "1"));
    ImportPart(p.list, s, Side(false));
    ImportPart(jdgc, s, Side(false), ImportKind::JDGC);
    EXPECT_EQ(p.list.Count(), 6);
    EXPECT_EQ(p.Row(p.Q1)->Rate, 1.0);
    EXPECT_EQ(UidNumbers(jdgc), std::vector<uint32_t>{301});
}

// The counts tell the bidder which rows of the file the tender never had: matched
// rows, added bill rows with the first codes (the name when a row has no code), and
// the norm rows the bidding side always adds, apart.
TEST(BillImportBidding, CountsMatchedAndAddedRows) {
    BidProject p;
    FakeServer s;
    s.Add("JZBF", Bill(p.R, "1"));
    s.Add("JZBF", Bill(p.Q1, "8"));
    s.Add("JZBF", Bill(201, "10", {{"Code", std::string("定额1")}}));
    for (uint32_t n = 0; n < 7; ++n)
        s.Add("JZBF", Bill(300 + n, "8", {{"Code", std::string(" 50010100" + std::to_string(n) + " ")}}));
    s.Add("JZBF", Bill(400, "8", {{"Name", std::string("无编码项目")}}));
    s.Add("JZBF", Bill(p.Q2, "8"));
    ImportCounts counts;
    ImportContext ctx = Side(false);
    ctx.counts = &counts;
    ImportPart(p.list, s, ctx);
    const BillPartCounts& c = counts.parts[0];
    // Matched are R, Q1 and Q2. Added are the seven coded rows and row 400, eight together; the
    // type 10 row 201 is counted as a norm instead.
    EXPECT_EQ(c.matched, 3);
    EXPECT_EQ(c.added, 8);
    EXPECT_EQ(c.addedNorms, 1);
    // The count goes on to 8 but the list stops after five codes, trimmed of their blanks, so row
    // 400 is not named here.
    EXPECT_EQ(c.addedCodes, (std::vector<std::string>{"500101000", "500101001", "500101002", "500101003",
                                                       "500101004"}));
    EXPECT_EQ(counts.parts[1].matched + counts.parts[1].added, 0);

    // A part whose only unmatched row has no code names it by its name.
    BidProject q;
    FakeServer t;
    t.Add("JDBF", Bill(400, "8", {{"Name", std::string("无编码项目")}}));
    ImportCounts other;
    // Fresh counters, so the first import does not mix in. Index 1 belongs to JDGC, index 0 to
    // JZGC.
    ctx.counts = &other;
    ImportPart(q.list, t, ctx, ImportKind::JDGC);
    EXPECT_EQ(other.parts[1].added, 1);
    EXPECT_EQ(other.parts[1].addedCodes, std::vector<std::string>{"无编码项目"});
}

TEST(BillImportBidding, IdentityThatIsNotGuidTextFails) {
    BidProject p;
    FakeServer s;
    // Text that is present but no GUID is an error, unlike a missing identity, which just ends the
    // part.
    s.Add("JZBF", {{"UID", std::string("{not-a-guid}")}, {"Type", std::string("8")}});
    EXPECT_THROW(ImportPart(p.list, s, Side(false)), ConvertError);
    EXPECT_EQ(p.list.Count(), 6);  // the rows went back into the table
}

TEST(BillImportTendering, TypesAndUnitPriceSwitch) {
    for (bool unitPrice : {false, true}) {
        TFBFXDataList list;
        FakeServer s;
        // The tendering side drops the norm types 10 and 11, rows 6 and 7. The unknown type x
        // stays, as row 8.
        const char* types[] = {"1", "2", "7", "8", "9", "10", "11", "x"};
        uint32_t n = 0;
        for (const char* type : types)
            s.Add("JZBF", Bill(++n, type,
                               {{"Quantity", 5.0}, {"Fomulas", std::string("5")}, {"Rate", 6.0}, {"Total", 30.0},
                                {"EquipmentRate", 7.0}, {"EquipmentTotal", 35.0}, {"Mainflag", true}, {"Labor", 8.0},
                                {"Machine", 9.0}, {"Material", 10.0}, {"Ratio", 2.0}, {"DEID", int32_t{4}},
                                {"RateClass", int32_t{3}}, {"RateGroup", std::string("g")},
                                {"LaborReserve", 1.5}}));
        ImportContext ctx = Side(true);
        ctx.importQDUnitPrice = unitPrice;
        TFBFXPerpare::Prepare(list, true);
        ImportPart(list, s, ctx);
        ASSERT_EQ(UidNumbers(list), (std::vector<uint32_t>{1, 2, 3, 4, 5, 8}));
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TFBFXRecord* r = list.Rec(i);
            int t = BillTypeNumber(r->Type.raw());
            SCOPED_TRACE(std::string(r->Type.raw()) + (unitPrice ? " with unit prices" : ""));
            bool qty = t == 7 || t == 8;
            // With the switch off type 7 alone brings prices; with it on types 7 to 9 do. So the
            // type 8 row ends with Rate 0 or 6.
            bool prices = unitPrice ? (t >= 7 && t <= 9) : t == 7;
            EXPECT_EQ(r->Quantity, qty ? 5.0 : 0.0);
            EXPECT_EQ(r->Fomulas.get(), qty ? "5" : "");
            EXPECT_EQ(r->Rate, prices ? 6.0 : 0.0);
            EXPECT_EQ(r->Total, prices ? 30.0 : 0.0);
            EXPECT_EQ(r->EquipmentRate, prices ? 7.0 : 0.0);
            EXPECT_EQ(r->EquipmentTotal, prices ? 35.0 : 0.0);
            EXPECT_EQ(GetBool(r->Mainflag), t == 8 || t == 9);
            EXPECT_EQ(r->Labor, 8.0);
            EXPECT_EQ(r->Machine, 9.0);
            // From here on the file's values are dropped whatever the type or the switch: the
            // columns stay at 0 or empty although the file fills them.
            EXPECT_EQ(r->Material, 0.0);
            EXPECT_EQ(r->Ratio, 0.0);
            EXPECT_EQ(r->LaborReserve, 0.0);
            EXPECT_EQ(r->DEID, 0);
            EXPECT_EQ(r->RateClass, 0);
            EXPECT_EQ(r->RateGroup.get(), "");
            EXPECT_EQ(r->FlagLock, 9);
            EXPECT_EQ(list.Items(i)->DEHL().Count() + list.Items(i)->DEQF().Count(), 0);
        }
    }
}

TEST(BillImportTendering, TextsAreCutOnCharacterBoundaries) {
    std::string zhong = "中";
    std::string longName, straddling = "A";
    for (int i = 0; i < 1500; ++i) longName += zhong;  // 3000 bytes of GBK
    for (int i = 0; i < 20; ++i) straddling += zhong;   // 41 bytes, a character across byte 30
    TFBFXDataList list;
    FakeServer s;
    s.Add("JZBF", Bill(1, "8", {{"Name", longName}, {"Attr", "A" + longName}, {"OrdCode", std::string(40, '1')}}));
    s.Add("JZBF", Bill(2, "8", {{"OrdCode", straddling}}));
    ImportPart(list, s, Side(true));
    ASSERT_EQ(list.Count(), 2);
    std::string gbkName = Utf8ToGbk(longName);
    std::string_view name = list.Rec(0)->Name.raw(), attr = list.Rec(0)->Attr.raw();
    // The field takes 2047 bytes. 1023 two-byte characters fill 2046, and the next one would not
    // fit whole, so the last byte is left unused.
    EXPECT_EQ(name.size(), 2046u);
    EXPECT_EQ(name, std::string_view(gbkName).substr(0, 2046));
    // The single byte in front shifts the characters: 1 + 1023 * 2 = 2047, which fills the field
    // to its last byte.
    EXPECT_EQ(attr.size(), 2047u);
    EXPECT_EQ(attr, ("A" + gbkName).substr(0, 2047));
    EXPECT_EQ(list.Rec(0)->OrdCode.raw(), std::string(30, '1'));
    // 1 + 14 * 2 = 29; the fifteenth character would need bytes 30 and 31 and is left out rather
    // than split.
    EXPECT_EQ(list.Rec(1)->OrdCode.raw().size(), 29u);
    EXPECT_EQ(list.Rec(1)->OrdCode.raw(), Utf8ToGbk(straddling).substr(0, 29));
}

}  // namespace
}  // namespace tovk::testing
