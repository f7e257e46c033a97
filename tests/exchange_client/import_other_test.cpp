// Import of basic information, summaries, resources and the bidding-only kinds.
#include <gtest/gtest.h>

#include "exchange_client/import_driver.h"
#include "tests/exchange_client/fake_server.h"
#include "tests/support/project_builder.h"

namespace tovk::testing {
namespace {

// softCode points to the caller's string that receives the serial code; tests that send no such
// row leave it null. The string must outlive the import.
ImportContext Side(bool tender, std::string* softCode = nullptr) {
    ImportContext ctx;
    ctx.tenderSide = tender;
    ctx.softCode = softCode;
    return ctx;
}

// The caller names the assign class instead of taking it from the kind, because QTXM has two
// variants that read the same table. No prepare step runs here; a test that needs one calls it
// first.
template <class Assgin>
void Import(TDataList& table, FakeServer& s, ImportKind kind, const ImportContext& ctx) {
    Assgin::Assign(table, s, ImportKindOf(kind), ctx);
    EXPECT_EQ(s.References(), 0u);
}

FakeColumns Row(uint32_t n, FakeColumns more) {
    FakeColumns c = {{"UID", UidText(n)}};
    c.insert(c.end(), more.begin(), more.end());
    return c;
}

TEST(BasicInformationImport, ContentBySideAndLock) {
    struct Case {
        bool tender;
        int32_t lock;
        const char* variable;
        bool updated;
    };
    // The lock works in opposite ways: bidding writes lock 6 and not 11, tendering 11 and not 6.
    // The variable YSST_GCHZ_HJ, matched without regard to case and outer blanks, opens a closed
    // row on the bidding side but not on the tendering side.
    const Case cases[] = {
        {false, 11, "X", false}, {false, 11, " ysst_gchz_hj ", true}, {false, 6, "X", true},
        {true, 11, "X", true},   {true, 6, "X", false},               {true, 6, "YSST_GCHZ_HJ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tender << " " << c.lock << " " << c.variable);
        TJBXXDataList list;
        TJBXXRecord* rec = AddRow(list, 1, c.lock);
        rec->Content.set("old");
        // The file sends another name, which must not get in even when Content is written.
        rec->Name.set("名称");
        FakeServer s;
        s.Add("JBXX", Row(1, {{"Content", std::string("new")}, {"Variable", std::string(c.variable)},
                              {"Name", std::string("other")}}));
        Import<TJBXXAssgin>(list, s, ImportKind::JBXX, Side(c.tender));
        EXPECT_EQ(list.Rec(0)->Content.get(), c.updated ? "new" : "old");
        EXPECT_EQ(list.Rec(0)->Name.get(), "名称");
        EXPECT_EQ(list.Rec(0)->FlagLock, c.lock);
    }
}

TEST(BasicInformationImport, SoftCodeRow) {
    {  // an unmatched serial row sets the code, trimmed; an empty or broken UID is no error
        TJBXXDataList list;
        // Matches neither file row, but the table must hold something, or no file row would be
        // read, as the next block shows.
        AddRow(list, 1, 6);
        FakeServer s;
        s.Add("JBXX", {{"UID", std::string("")}, {"Variable", std::string("  yssoftcode ")},
                       {"Content", std::string("  软件A  ")}});
        // In the bill part a broken UID throws ConvertError. Here the row just finds no match, and
        // as it is not the serial row its Content is dropped.
        s.Add("JBXX", {{"UID", std::string("{bad}")}, {"Variable", std::string("Other")},
                       {"Content", std::string("x")}});
        std::string code = "before";
        Import<TJBXXAssgin>(list, s, ImportKind::JBXX, Side(false, &code));
        EXPECT_EQ(code, "软件A");
    }
    {  // with an empty table no row is read
        TJBXXDataList list;
        FakeServer s;
        s.Add("JBXX", {{"UID", std::string("")}, {"Variable", std::string("YSSoftCode")},
                       {"Content", std::string("B")}});
        std::string code = "before";
        Import<TJBXXAssgin>(list, s, ImportKind::JBXX, Side(false, &code));
        EXPECT_EQ(code, "before");
    }
    {  // the project-total row repeats an identity: both rows update it, the later wins
        TJBXXDataList list;
        // Lock -1 counts as open on the bidding side, otherwise Content would not change.
        AddRow(list, 1, -1);
        FakeServer s;
        s.Add("JBXX", Row(1, {{"Content", std::string("first")}}));
        s.Add("JBXX", Row(1, {{"Content", std::string("second")}}));
        Import<TJBXXAssgin>(list, s, ImportKind::JBXX, Side(false));
        EXPECT_EQ(list.Rec(0)->Content.get(), "second");
    }
}

// Project [A, B] and file [X, A, Y, Z, B, W]: new rows before any match go to the top,
// the others right after the last matched or inserted row.
TEST(OtherItemsImport, InsertPositions) {
    for (bool tender : {false, true}) {
        TOOUnitDataList list;
        AddRow(list, 1, 3);  // A
        AddRow(list, 2, 3);  // B
        FakeServer s;
        // Spells out X, A, Y, Z, B, W with A = 1 and B = 2. X goes to the top, unlike in the bill
        // part, where rows before the first match are appended at the end.
        for (uint32_t n : {10u, 1u, 11u, 12u, 2u, 13u}) s.Add("QTXM", Row(n, {{"Name", std::string("n")}}));
        Import<TQTXMAssgin_Quibe>(list, s, ImportKind::QTXM, Side(tender));
        EXPECT_EQ(UidNumbers(list), (std::vector<uint32_t>{10, 1, 11, 12, 2, 13}));
        EXPECT_EQ(list.Rec(0)->FlagLock, tender ? 9 : 13);
    }
}

TEST(OtherItemsImport, MatchedRowsBySideAndLock) {
    struct Case {
        bool tender;
        int32_t lock;
        const char* variable;
        // Picks the variant. On an open tendering row TQTXMAssgin_Quibe takes the file's quantity,
        // while TQTXMAssgin leaves the stored one unless the row is the reserve.
        bool quibe;
        const char* quantity;  // expected Quantity text, Price, Unit, Variable
        double price;
        const char* unit;
        const char* storedVariable;
    };
    // Lock 6 is open to bidding and lock 11 to tendering. An open bidding row takes the amounts
    // and keeps its unit; an open tendering row takes the unit, and the price for the reserve
    // alone.
    const Case cases[] = {
        {false, 6, "V", true, "2*3", 4, "old", "old"},        // bidding: amounts, not the unit
        {false, 11, "V", true, "q", 1, "old", "old"},         // closed on the bidding side
        {true, 11, "YSST_QTXM_YLJ", false, "2*3", 4, "m", "old"},
        {true, 11, "ysst_qtxm_ylj", false, "q", 1, "m", "old"},  // the reserve test is exact
        {true, 11, "V", true, "2*3", 1, "m", "V"},
        {true, 6, "V", true, "q", 1, "old", "old"},           // closed on the tendering side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tender << " " << c.lock << " " << c.variable << " " << c.quibe);
        TOOUnitDataList list;
        TOOUnitRecord* r = AddRow(list, 1, c.lock);
        r->Quantity.set("q");
        r->Price = 1;
        r->Unit.set("old");
        r->Variable.set("old");
        r->Name.set("甲");
        FakeServer s;
        s.Add("QTXM", Row(1, {{"Quantity", std::string("2*3")}, {"Price", 4.0}, {"Unit", std::string("m")},
                              {"Variable", std::string(c.variable)}, {"iLevel", int32_t{2}}}));
        ImportCounts counts;
        ImportContext ctx = Side(c.tender);
        ctx.counts = &counts;
        if (c.quibe)
            Import<TQTXMAssgin_Quibe>(list, s, ImportKind::QTXM, ctx);
        else
            Import<TQTXMAssgin>(list, s, ImportKind::QTXM, ctx);
        // A row the bidding side's rule closes keeps its amounts, and the import
        // names it.
        const bool kept = !c.tender && !IsRowOpenToImport(c.lock, false);
        // Of the six cases the second alone is counted: bidding with lock 11. The last one is
        // closed as well, yet the tendering side does not report it.
        EXPECT_EQ(counts.otherItems.count, kept ? 1 : 0);
        EXPECT_EQ(counts.otherItems.names, kept ? std::vector<std::string>{"甲"} : std::vector<std::string>{});
        const TOOUnitRecord* after = list.Rec(0);
        EXPECT_EQ(after->Quantity.get(), c.quantity);
        EXPECT_EQ(after->Price, c.price);
        EXPECT_EQ(after->Unit.get(), c.unit);
        EXPECT_EQ(after->Variable.get(), c.storedVariable);
        EXPECT_EQ(after->FlagLock, c.lock);
    }
}

// New rows on the tendering side: the reserve brings its amounts, other rows get
// Price and Total 0 and the file's quantity text only in the default variant.
TEST(OtherItemsImport, NewRowsOnTheTenderingSide) {
    for (bool quantitiesSwitch : {false, true})
        for (const char* variable : {"YSST_QTXM_YLJ", "V"}) {
            SCOPED_TRACE(::testing::Message() << quantitiesSwitch << " " << variable);
            TOOUnitDataList list;
            FakeServer s;
            s.Add("QTXM", Row(5, {{"Quantity", std::string("2*3")}, {"Price", 4.0}, {"Total", 24.0},
                                  {"Variable", std::string(variable)}, {"Remark", std::string("r")},
                                  {"iLevel", int32_t{2}}}));
            if (quantitiesSwitch)
                Import<TQTXMAssgin>(list, s, ImportKind::QTXM, Side(true));
            else
                Import<TQTXMAssgin_Quibe>(list, s, ImportKind::QTXM, Side(true));
            ASSERT_EQ(list.Count(), 1);
            const TOOUnitRecord* r = list.Rec(0);
            bool reserve = std::string_view(variable) == "YSST_QTXM_YLJ";
            // Empty in one of the four runs, with the switch on and variable V. The reserve brings
            // 2*3 in either variant.
            EXPECT_EQ(r->Quantity.get(), reserve || !quantitiesSwitch ? "2*3" : "");
            EXPECT_EQ(r->Price, reserve ? 4.0 : 0.0);
            EXPECT_EQ(r->Total, reserve ? 24.0 : 0.0);
            // Remark, level and identity come from the file in all four runs, whatever happens to
            // the amounts.
            EXPECT_EQ(r->Remark.get(), "r");
            EXPECT_EQ(r->Level, 2);
            EXPECT_EQ(r->FlagLock, 9);
            EXPECT_EQ(r->UID, Uid(5));
        }
}

TEST(SummaryImport, BiddingTakesTotalsOnlyAndInsertsAfterTheLastMatch) {
    TOOUnitDataList list;
    TOOUnitRecord* a = AddRow(list, 1, 6);
    a->Remark.set("keep");
    a->Level = 1;
    // Closed to bidding and different from the file's 20, so this row must be reported, under the
    // name set on the next line.
    AddRow(list, 2, 11)->Total = 7;
    list.Rec(1)->Name.set("锁定");
    // Closed too, but its total equals the file's 8, so nothing is lost and it must not be
    // reported.
    AddRow(list, 4, 11)->Total = 8;
    FakeServer s;
    s.Add("GCHZ", Row(1, {{"Total", 10.0}, {"Remark", std::string("x")}, {"iLevel", int32_t{3}}}));
    s.Add("GCHZ", Row(3, {{"Total", 30.0}, {"Name", std::string("新")}, {"iLevel", int32_t{3}}}));
    s.Add("GCHZ", Row(2, {{"Total", 20.0}}));
    s.Add("GCHZ", Row(4, {{"Total", 8.0}}));
    ImportCounts counts;
    ImportContext ctx = Side(false);
    ctx.counts = &counts;
    Import<TGCHZAssgin>(list, s, ImportKind::GCHZ, ctx);
    // Row 3 is inserted while row 1 is the last match, so it lands before 2, which is matched
    // later.
    EXPECT_EQ(UidNumbers(list), (std::vector<uint32_t>{1, 3, 2, 4}));
    EXPECT_EQ(list.Rec(0)->Total, 10.0);
    // The file sends x and level 3 for this row; bidding takes neither on a matched row.
    EXPECT_EQ(list.Rec(0)->Remark.get(), "keep");
    EXPECT_EQ(list.Rec(0)->Level, 1);
    EXPECT_EQ(list.Rec(1)->Total, 30.0);
    EXPECT_EQ(list.Rec(1)->FlagLock, 13);
    EXPECT_EQ(list.Rec(1)->Level, 3);  // a new row takes the file's level on both sides
    // Lock 11 is closed on the bidding side: the total stays, and the import says so
    // when the file's differs.
    EXPECT_EQ(list.Rec(2)->Total, 7.0);
    EXPECT_EQ(counts.costSummary.count, 1);
    EXPECT_EQ(counts.costSummary.names, std::vector<std::string>{"锁定"});
    EXPECT_EQ(counts.otherItems.count, 0);
}

TEST(SporadicWorkImport, RowsMatchOnlyRowsOfThisRun) {
    for (bool tender : {false, true}) {
        TOOUnitDataList list;
        FakeServer s;
        s.Add("LXXM", Row(1, {{"Spe", std::string("a")}, {"iLevel", int32_t{1}}}));
        s.Add("LXXM", Row(2, {{"Spe", std::string("b")}}));
        s.Add("LXXM", Row(1, {{"Spe", std::string("c")}, {"iLevel", int32_t{4}}}));  // updates the first
        // Lands at index 1, ahead of row 2, because the repeat of row 1 has just become the last
        // match.
        s.Add("LXXM", Row(3, {{"Spe", std::string("d")}}));
        TLXXMPerpare::Prepare(list, tender);
        Import<TLXXMAssgin>(list, s, ImportKind::LXXM, Side(tender));
        // The repeated row matches the row made in this run and moves the insert
        // position, but that row's new lock (9 or 13) is closed to its own side.
        EXPECT_EQ(UidNumbers(list), (std::vector<uint32_t>{1, 3, 2}));
        EXPECT_EQ(list.Rec(0)->Spe.get(), "a");
        EXPECT_EQ(list.Rec(0)->Level, 1);  // the file's level on both sides
        EXPECT_EQ(list.Rec(0)->FlagLock, tender ? 9 : 13);
    }
}

// Resources: side x {matched open, matched closed, unmatched}.
TEST(ResourceImport, BySide) {
    for (ImportKind kind : {ImportKind::ZYCL, ImportKind::JGCL, ImportKind::JGJX})
        for (bool tender : {true, false}) {
            SCOPED_TRACE(::testing::Message() << ImportKindOf(kind).table << " " << tender);
            TRCJUnitDataList list;
            // One row for each lock state and no row 3, so the third file row is the unmatched
            // one.
            for (auto [n, lock] : {std::pair{1u, 6}, std::pair{2u, 11}}) {
                TRCJUnitRecord* r = AddRow(list, n, lock);
                // 50 occurs in no file column, so a 50 afterwards means untouched and a 0 means
                // cleared.
                r->Quantity = r->Price = r->LimitedPrice = r->MaterialsBC = r->SupplyPrice = r->YSPrice = 50;
                r->Name.set("old");
            }
            const ImportKindDef& k = ImportKindOf(kind);
            // Prepare and assign are called through the kind's own entry, in this order, so one
            // loop can drive three kinds with different rules.
            k.prepare(list, tender);
            FakeServer s;
            FakeColumns values = {{"Name", std::string("new")}, {"Quantity", 1.0}, {"Price", 2.0},
                                  {"LimitedPrice", 3.0}, {"MaterialsBC", 4.0}, {"SupplyPrice", 5.0},
                                  {"YSPrice", 6.0}, {"TC", std::string("t")}};
            for (uint32_t n : {1u, 2u, 3u}) s.Add(k.table, Row(n, values));
            k.assign(list, s, k, Side(tender));
            // On the tendering side nothing of the stored values is left: the three rows carry the
            // file's name, Quantity and Price 0 and lock 9, whether or not their identity was in
            // the table.
            if (tender) {
                ASSERT_EQ(UidNumbers(list), (std::vector<uint32_t>{1, 2, 3}));
                for (int32_t i = 0; i < 3; ++i) {
                    const TRCJUnitRecord* r = list.Rec(i);
                    EXPECT_EQ(r->FlagLock, 9);
                    EXPECT_EQ(r->Name.get(), "new");
                    EXPECT_EQ(r->Quantity, 0.0);
                    EXPECT_EQ(r->Price, 0.0);
                    EXPECT_EQ(r->SupplyPrice, kind == ImportKind::JGCL ? 5.0 : 0.0);
                    EXPECT_EQ(GetBool(r->IsPSCLORSB), kind == ImportKind::ZYCL);
                }
                continue;
            }
            std::vector<uint32_t> expected = {1, 2};
            // Bidding adds an unmatched row for ZYCL only; JGCL and JGJX pass over file row 3.
            if (kind == ImportKind::ZYCL) expected.push_back(3);
            ASSERT_EQ(UidNumbers(list), expected);
            for (int32_t i = 0; i < 2; ++i) {  // matched rows are written whatever their lock
                const TRCJUnitRecord* r = list.Rec(i);
                EXPECT_EQ(r->Name.get(), "old");
                EXPECT_EQ(r->Quantity, 1.0);
                // ZYCL takes three prices from the file and clears SupplyPrice and YSPrice, though
                // the file sends 5 and 6 for them. The lock stays.
                if (kind == ImportKind::ZYCL) {
                    EXPECT_EQ(std::make_tuple(r->Price, r->LimitedPrice, r->MaterialsBC, r->SupplyPrice, r->YSPrice,
                                              r->FlagLock),
                              std::make_tuple(2.0, 3.0, 4.0, 0.0, 0.0, i == 0 ? 6 : 11));
                } else if (kind == ImportKind::JGCL) {
                    // JGCL takes YSPrice, clears Price, LimitedPrice and MaterialsBC, leaves the
                    // stored 50 in SupplyPrice and changes the lock to 13.
                    EXPECT_EQ(std::make_tuple(r->YSPrice, r->Price, r->LimitedPrice, r->MaterialsBC, r->SupplyPrice,
                                              r->FlagLock),
                              std::make_tuple(6.0, 0.0, 0.0, 0.0, 50.0, 13));
                } else {
                    // JGJX takes Price and LimitedPrice and leaves MaterialsBC and YSPrice at 50,
                    // with the lock as it was.
                    EXPECT_EQ(std::make_tuple(r->Price, r->LimitedPrice, r->MaterialsBC, r->YSPrice, r->FlagLock),
                              std::make_tuple(2.0, 3.0, 50.0, 50.0, i == 0 ? 6 : 11));
                }
            }
            if (kind == ImportKind::ZYCL) {
                const TRCJUnitRecord* added = list.Rec(2);
                EXPECT_EQ(std::make_tuple(added->Name.get(), added->Quantity, added->SupplyPrice, added->FlagLock),
                          std::make_tuple(std::string("new"), 1.0, 0.0, 13));
            }
        }
}

TEST(BiddingOnlyImport, TenderingSideLeavesTheTablesEmpty) {
    int checked = 0;
    for (const ImportKindDef& k : ImportKinds()) {
        // Picks the kinds by their prepare function, so another kind that uses it joins in by
        // itself. LXXM is left out because it accepts rows on the tendering side as well, as
        // SporadicWorkImport shows.
        if (k.prepare != &TClearPerpare::Prepare || k.kind == ImportKind::LXXM) continue;
        std::unique_ptr<TDataList> list = CreateList(FindTable(k.table)->kind);
        // Gives the table a stored row, so that the final count of 0 proves the clearing and not
        // just the ignored file row.
        list->Add();
        FakeServer s;
        // Three kinds read a file table named differently from their project table. Under the
        // wrong name the row would not be offered to the import, and the count of 0 would prove
        // nothing.
        std::string temp = k.kind == ImportKind::RCJHZ ? "CJHZ" : k.kind == ImportKind::PHBCL ? "PHB_CL"
                                                       : k.kind == ImportKind::JXTBCL            ? "JXTB_CL"
                                                                                                 : k.table;
        s.Add(temp, Row(1, {{"Code", std::string("c")}}));
        k.prepare(*list, true);
        k.assign(*list, s, k, Side(true));
        EXPECT_EQ(list->Count(), 0) << k.table;
        // The file table is still asked for once, even though no row of it is kept.
        EXPECT_EQ(s.Calls().size(), 1u) << k.table;
        ++checked;
    }
    // Guards the filter above: if it let nothing through, the loop would pass without a check.
    // Adding or removing such a kind changes this number.
    EXPECT_EQ(checked, 10);
}

TEST(BiddingOnlyImport, RowsLocksAndIdentities) {
    {
        TRCJUnitDataList cjhz;
        FakeServer s;
        s.Add("CJHZ", Row(1, {{"ResourceType", int32_t{3}}, {"ResourceMark", true}, {"Price", 2.5}}));
        // Same identity as the row above and no numbers, so it covers the fresh identity and the
        // empty columns at once.
        s.Add("CJHZ", Row(1, {{"Name", std::string("repeat")}}));
        Import<TRCJHZAssgin>(cjhz, s, ImportKind::RCJHZ, Side(false));
        ASSERT_EQ(cjhz.Count(), 2);
        // An integer in the file but text in the record: 3 becomes "3".
        EXPECT_EQ(cjhz.Rec(0)->ResourceType.get(), "3");
        EXPECT_TRUE(GetBool(cjhz.Rec(0)->ResourceMark));
        EXPECT_EQ(cjhz.Rec(0)->Price, 2.5);
        EXPECT_EQ(cjhz.Rec(0)->FlagLock, 13);
        EXPECT_EQ(cjhz.Rec(1)->ResourceType.get(), "0");  // NULL
        EXPECT_EQ(cjhz.Rec(1)->Price, 0.0);               // an empty number is 0, not the marker
        EXPECT_NE(cjhz.Rec(1)->UID, Uid(1));              // no repeated identity
    }
    {
        TPHBCalDataList phb;
        TPHBCLDataList phbcl;
        TConstructDataList jxtb;
        FakeServer s;
        s.Add("PHB", Row(1, {{"Cement", 1.5}}));
        s.Add("PHB_CL", Row(2, {{"Code", std::string("C1")}, {"LimitedPrice", 3.0}}));
        s.Add("PHB_CL", Row(2, {{"Code", std::string("C2")}}));
        s.Add("JXTB", Row(3, {{"Labour", 4.0}}));
        Import<TPHBAssgin>(phb, s, ImportKind::PHB, Side(false));
        Import<TPHBCLAssgin>(phbcl, s, ImportKind::PHBCL, Side(false));
        Import<TJXTBAssgin>(jxtb, s, ImportKind::JXTB, Side(false));
        // A mix ratio keeps the file's identity but gets lock 11, where the JXTB row below gets
        // 13.
        EXPECT_EQ(std::make_tuple(phb.Rec(0)->UID, phb.Rec(0)->FlagLock, phb.Rec(0)->Cement),
                  std::make_tuple(Uid(1), 11, 1.5));
        ASSERT_EQ(phbcl.Count(), 2);
        // Even the first material row gets a new identity, not just the repeated one, so the
        // file's UID can't be used to find these rows afterwards.
        EXPECT_NE(phbcl.Rec(0)->UID, Uid(2));
        EXPECT_NE(phbcl.Rec(0)->UID, phbcl.Rec(1)->UID);
        // The lock is the null marker here, not 11 or 13 as on the other new rows of this test.
        EXPECT_EQ(phbcl.Rec(0)->FlagLock, NullInt);
        EXPECT_EQ(phbcl.Rec(0)->LimitedPrice, 3.0);
        EXPECT_EQ(phbcl.Rec(1)->MaterialsBC, 0.0);
        EXPECT_EQ(std::make_tuple(jxtb.Rec(0)->UID, jxtb.Rec(0)->FlagLock, jxtb.Rec(0)->Labour),
                  std::make_tuple(Uid(3), 13, 4.0));
    }
}

}  // namespace
}  // namespace tovk::testing
