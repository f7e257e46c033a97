// The side rule and the preparation of every kind.
#include <gtest/gtest.h>

#include "data/globals.h"
#include "data/base/guid_util.h"
#include "exchange_client/import_driver.h"
#include "tests/support/globals_guard.h"
#include "tests/support/project_builder.h"

namespace tovk::testing {
namespace {

TEST(SideRule, LocksOnBothSides) {
    struct Case {
        int32_t lock;
        bool tender, bid;
    };
    const Case cases[] = {
        {NullInt, false, false}, {-2, false, false}, {-1, true, true}, {0, false, false},  {1, true, false},
        {2, false, true},        {3, true, true},    {4, false, false}, {5, false, false}, {6, false, true},
        {9, false, true},        {10, false, true},  {11, true, false}, {13, true, false}, {20, true, false},
        {21, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRowOpenToImport(c.lock, true), c.tender) << "lock " << c.lock;
        EXPECT_EQ(IsRowOpenToImport(c.lock, false), c.bid) << "lock " << c.lock;
    }
}

TEST(SideRule, ReadsTheSideOfThisInstallation) {
    GlobalsGuard globals;
    g_SetInfo.TenderSide = true;
    EXPECT_TRUE(IsRowOpenToImport(11));
    EXPECT_FALSE(IsRowOpenToImport(6));
    g_SetInfo.TenderSide = false;
    EXPECT_FALSE(IsRowOpenToImport(11));
    EXPECT_TRUE(IsRowOpenToImport(6));
}

TEST(BillTypeNumber, DecimalOrZero) {
    EXPECT_EQ(BillTypeNumber("8"), 8);
    EXPECT_EQ(BillTypeNumber(" 10"), 10);
    EXPECT_EQ(BillTypeNumber(""), 0);
    EXPECT_EQ(BillTypeNumber("x"), 0);
    EXPECT_EQ(BillTypeNumber("8.5"), 0);
}

const int32_t kLocks[] = {-1, 0, 6, 11, 13};

// Bill parts: the tendering side empties them; the bidding side drops exactly the
// rows typed "10", "11" or "" (" 10" survives), whatever their lock, and the rows an
// earlier bid import added (lock 13), which the file brings again.
TEST(Preparation, BillParts) {
    const char* types[] = {"1", "8", "10", "11", "", " 10"};
    for (bool tender : {true, false}) {
        TFBFXDataList list;
        uint32_t n = 0;
        for (const char* type : types)
            for (int32_t lock : kLocks) {
                TFBFXRecord* rec = AddBill(list, ++n, type, lock);
                rec->Rate = 7.0;
                static_cast<TFBFXDataItem*>(list.Item(list.Count() - 1))->DEHL().Add();
            }
        TFBFXPerpare::Prepare(list, tender);
        if (tender) {
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < 30; ++i)
            if ((i / 5 == 0 || i / 5 == 1 || i / 5 == 5) && kLocks[i % 5] != kBidImportLock) expected.push_back(i + 1);
        EXPECT_EQ(UidNumbers(list), expected);
        for (int32_t i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Rec(i)->Rate, 7.0);
            EXPECT_EQ(list.Items(i)->DEHL().Count(), 1);
        }
    }
}

// Which rows keep their values, per kind and side; "zero" is exactly 0.0, never the
// null marker. Basic information (tendering side) and the cost summary (bidding side)
// lose only the values the import writes again: a row the side rule closes keeps its
// content or total, which no file would give back. Other items and the cost summary
// lose the rows an earlier bid import added (lock 13) on the bidding side.
TEST(Preparation, SummariesAndResources) {
    for (bool tender : {true, false}) {
        TOOUnitDataList qtxm, gchz;
        TRCJUnitDataList zycl, jgcl, jgjx;
        TJBXXDataList jbxx;
        uint32_t n = 0;
        for (int32_t lock : kLocks) {
            for (TOOUnitDataList* l : {&qtxm, &gchz}) {
                TOOUnitRecord* r = AddRow(*l, ++n, lock);
                r->Price = 5.0;
                r->Total = 6.0;
                r->Quantity.set("3*4");
            }
            for (TRCJUnitDataList* l : {&zycl, &jgcl, &jgjx}) {
                TRCJUnitRecord* r = AddRow(*l, ++n, lock);
                r->Quantity = r->Price = r->LimitedPrice = r->YSPrice = r->MaterialsBC = 8.0;
            }
            AddRow(jbxx, ++n, lock)->Content.set("内容");
        }
        TQTXMPerpare::Prepare(qtxm, tender);
        TGCHZPerpare::Prepare(gchz, tender);
        TZYCLPerpare::Prepare(zycl, tender);
        TJGCLPerpare::Prepare(jgcl, tender);
        TJGJXPerpare::Prepare(jgjx, tender);
        TJBXXPerpare::Prepare(jbxx, tender);
        ASSERT_EQ(jbxx.Count(), 5);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(jbxx.Rec(i)->Content.get(), tender && IsRowOpenToImport(kLocks[i], true) ? "" : "内容");
        if (tender) {
            for (TDataList* l : std::initializer_list<TDataList*>{&qtxm, &gchz, &zycl, &jgcl, &jgjx})
                EXPECT_EQ(l->Count(), 0);
            continue;
        }
        ASSERT_EQ(qtxm.Count(), 4);
        ASSERT_EQ(gchz.Count(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            bool open = IsRowOpenToImport(kLocks[i], false);
            SCOPED_TRACE(kLocks[i]);
            EXPECT_EQ(qtxm.Rec(i)->FlagLock, kLocks[i]);
            EXPECT_EQ(qtxm.Rec(i)->Price, open ? 0.0 : 5.0);
            EXPECT_EQ(qtxm.Rec(i)->Total, open ? 0.0 : 6.0);
            EXPECT_EQ(qtxm.Rec(i)->Quantity.get(), open ? "" : "3*4");
            EXPECT_EQ(gchz.Rec(i)->FlagLock, kLocks[i]);
            EXPECT_EQ(gchz.Rec(i)->Total, open ? 0.0 : 6.0);
            EXPECT_EQ(gchz.Rec(i)->Price, 5.0);
        }
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(kLocks[i]);
            const TRCJUnitRecord *z = zycl.Rec(i), *c = jgcl.Rec(i), *x = jgjx.Rec(i);
            EXPECT_EQ(std::make_tuple(z->Quantity, z->Price, z->LimitedPrice, z->YSPrice), std::make_tuple(0.0, 0.0, 0.0, 8.0));
            EXPECT_EQ(std::make_tuple(c->Quantity, c->YSPrice, c->Price), std::make_tuple(0.0, 0.0, 8.0));
            EXPECT_EQ(std::make_tuple(x->Quantity, x->Price, x->LimitedPrice, x->YSPrice), std::make_tuple(0.0, 0.0, 0.0, 8.0));
        }
    }
}

TEST(Preparation, TablesEmptiedOnBothSides) {
    for (const ImportKindDef& k : ImportKinds()) {
        if (k.prepare != &TClearPerpare::Prepare) continue;
        for (bool tender : {true, false}) {
            std::unique_ptr<TDataList> list = CreateList(FindTable(k.table)->kind);
            list->Add();
            k.prepare(*list, tender);
            EXPECT_EQ(list->Count(), 0) << k.table;
        }
    }
    int cleared = 0;
    for (const ImportKindDef& k : ImportKinds()) cleared += k.prepare == &TClearPerpare::Prepare;
    EXPECT_EQ(cleared, 11);  // LXXM, CJHZ, PHB, PHBCL, JXTB, JXTBCL, FDJ, SDJ, DDJ, SSL, SSLGX
}

}  // namespace
}  // namespace tovk::testing
