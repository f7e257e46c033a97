// Tables and records: new-record defaults, field accessors, list operations.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/datalist.h"
#include "data/base/gbk.h"
#include "data/base/guid_util.h"

using namespace tovk;

namespace {

// Fields that a new record holds at the null marker (besides FlagLock), per kind.
const std::map<RecordKind, std::set<std::string>> kNullOnNew = {
    {RecordKind::JBXX, {}},
    {RecordKind::FeeCal,
     {"MeasuresUpper", "MeasuresLower", "Overhead", "Fees", "Profit", "Taxes", "RatePrivilege", "RateID"}},
    {RecordKind::OOUnit, {"Total", "Price"}},
    {RecordKind::FBFX, {"Ratio", "Quantity", "Rate", "Total", "EquipmentRate", "EquipmentTotal", "Labor", "Machine",
                        "Material", "Other", "Measures", "Overhead", "Fees", "Profit", "Materialreserve", "Taxes",
                        "RatePrivilege", "LaborReserve", "DEID", "RateClass"}},
    {RecordKind::DEQF, {"Rate", "Total", "FeeID"}},
    {RecordKind::DEHL, {"Quantity", "Price", "LimitedPrice"}},
    {RecordKind::RCJUnit, {"Quantity", "Price", "LimitedPrice", "MaterialsBC", "SupplyPrice", "YSPrice"}},
    {RecordKind::PHB,
     {"Cement", "Sand", "Pebble", "Water", "Admixture", "Additive", "Price", "ConcreteBC", "SpareValue"}},
    {RecordKind::PHBCL, {"LimitedPrice", "MaterialsBC"}},
    {RecordKind::Construct, {"FirstKindCost", "Labour", "Gasoline", "Diesel", "Electricity", "Wind", "Water", "Coal",
                             "Firewood", "SecondKindCost", "Total", "MachineBC", "SpareValue"}},
    {RecordKind::ConstructCL, {"LimitedPrice"}},
    {RecordKind::FSD, {"Total"}},
    {RecordKind::SSL, {"Price", "Ratio", "Total"}},
    {RecordKind::SSLGX, {"Price"}},
};

// The text form starts with a brace, so the version digit is at 15 and the variant digit at 20.
// The variant digit is 8, 9, A or B in a random GUID, and the letters must be upper case to be
// found.
void ExpectVersion4(const Guid& g) {
    std::string s = GuidToString(g);
    EXPECT_EQ(s[15], '4') << s;
    EXPECT_NE(std::string("89AB").find(s[20]), std::string::npos) << s;
}

}  // namespace

TEST(NewItem, EveryKindGetsExactlyItsDefaults) {
    // A new kind needs its own row in kNullOnNew; this count fails when rows are added or lost
    // without a matching change here.
    ASSERT_EQ(kNullOnNew.size(), 14u);
    for (const auto& [kind, nulls] : kNullOnNew) {
        const RecordKindDef& def = KindDef(kind);
        SCOPED_TRACE(def.name);
        auto list = CreateList(kind);
        auto item = list->NewItem();
        ASSERT_EQ(item->RecordSize(), def.recordSize);
        const uint8_t* rec = item->Data();
        ExpectVersion4(GetGuidField(rec, *def.Find("UID")));
        EXPECT_EQ(GetIntField(rec, *def.Find("FlagLock")), NullInt);

        // Every byte outside UID, FlagLock and the null fields is zero, gaps included.
        std::vector<bool> covered(static_cast<size_t>(def.recordSize), false);
        // The first 20 bytes are the 16-byte UID and the 4-byte FlagLock, both checked above.
        for (int i = 0; i < 20; ++i) covered[static_cast<size_t>(i)] = true;
        for (const std::string& n : nulls) {
            const FieldDef* f = def.Find(n);
            ASSERT_NE(f, nullptr) << n;
            // Both types use the same number as null marker, -2147483648, stored as a double or as
            // a 32-bit integer. As bytes they differ, so the field type decides which reader
            // applies.
            if (f->type == FieldType::Double) {
                EXPECT_EQ(GetDoubleField(rec, *f), -2147483648.0) << n;
            } else {
                EXPECT_EQ(GetIntField(rec, *f), static_cast<int32_t>(0x80000000u)) << n;
            }
            for (int i = 0; i < f->width; ++i) covered[static_cast<size_t>(f->offset + i)] = true;
        }
        // This makes the check work in both directions: a listed field without the marker fails
        // above, and a field that holds the marker without being listed fails here as a non-zero
        // byte.
        for (size_t i = 0; i < covered.size(); ++i) {
            if (!covered[i]) {
                ASSERT_EQ(rec[i], 0) << "byte " << i;
            }
        }
    }
}

TEST(NewItem, SummaryLevelStartsAtZeroAndBillItemSubTablesEmpty) {
    TOOUnitDataList summary;
    summary.Add();
    // Level is a real zero, not the null marker that Total and Price get in the same record.
    EXPECT_EQ(summary.Rec(0)->Level, 0);
    TFBFXDataList bill;
    bill.Add();
    auto* item = bill.Items(0);
    EXPECT_EQ(item->Data()->Quantity, -2147483648.0);
    EXPECT_EQ(item->Data()->DEID, NullInt);
    // Mainflag and Name need no special default: zero bytes already read as false and as empty
    // text.
    EXPECT_FALSE(GetBool(item->Data()->Mainflag));
    EXPECT_EQ(item->Data()->Name.get(), "");
    EXPECT_EQ(item->DEQF().Count(), 0);
    EXPECT_EQ(item->DEHL().Count(), 0);
}

TEST(NewItem, GuidsAreDistinct) {
    TDEHLDataList list;
    std::set<std::string> seen;
    // Add returns the row number of the new record, which Rec takes to reach its UID.
    for (int i = 0; i < 200; ++i) seen.insert(GuidToString(list.Rec(list.Add())->UID));
    EXPECT_EQ(seen.size(), 200u);
}

// ---- text fields ----

TEST(TextFields, StrCutsClampsAndConverts) {
    TFBFXDataList list;
    auto* r = list.Rec(list.Add());

    // Cutting a text to the capacity of 30 still counts as success; set returns false only where a
    // character has no GBK form, as shown further down.
    EXPECT_TRUE(r->OrdCode.set(std::string(40, 'a')));
    EXPECT_EQ(r->OrdCode.len, 30);
    EXPECT_EQ(r->OrdCode.get(), std::string(30, 'a'));

    // 29 ASCII bytes and a double-byte character: the character does not fit whole.
    EXPECT_TRUE(r->OrdCode.set(std::string(29, 'b') + "中"));
    EXPECT_EQ(r->OrdCode.len, 29);
    EXPECT_EQ(r->OrdCode.raw(), std::string(29, 'b'));

    // A raw length byte above the capacity reads as the capacity, and nothing past it.
    r->OrdCode.len = 200;
    std::memset(r->OrdCode.text, 'z', sizeof r->OrdCode.text);
    EXPECT_EQ(r->OrdCode.get(), std::string(30, 'z'));
    EXPECT_EQ(r->OrdCode.len, 200);  // the stored byte stays as it was

    EXPECT_TRUE(r->Unit.set("立方米"));
    // raw gives the stored GBK bytes and get turns them back into UTF-8, so six stored bytes read
    // as three characters.
    EXPECT_EQ(r->Unit.raw(), Utf8ToGbk("立方米"));
    EXPECT_EQ(r->Unit.get(), "立方米");

    // GBK has no such character. It is stored as a question mark and the false result is the only
    // sign of the loss.
    EXPECT_FALSE(r->Unit.set("😀"));
    EXPECT_EQ(r->Unit.raw(), "?");

    EXPECT_TRUE(r->Variable.set(std::string(100, 'v')));
    EXPECT_EQ(r->Variable.get().size(), 100u);
    // 255 is the largest length that the single length byte can express, so the remaining 45
    // characters are dropped.
    EXPECT_TRUE(r->Remark.set(std::string(300, 'r')));
    EXPECT_EQ(r->Remark.get().size(), 255u);
}

TEST(TextFields, TextCutsAt2047AndNeverReadsPastItsArray) {
    TFBFXDataList list;
    auto* r = list.Rec(list.Add());
    // Attr serves as a marker: it is set first and read again after each write to Name, so an
    // overrun into it would show.
    r->Attr.set("attr");
    r->Name.set(std::string(3000, 'n'));
    EXPECT_EQ(r->Name.get(), std::string(2047, 'n'));
    // The array has 2048 bytes, of which the last is kept for the closing zero.
    EXPECT_EQ(r->Name.text[2047], 0);
    EXPECT_EQ(r->Attr.get(), "attr");

    // Without a closing zero, get must stop by itself. It returns 2047 characters, leaving out the
    // last byte of the array although that is filled too.
    std::memset(r->Name.text, 'x', sizeof r->Name.text);  // no zero at all
    EXPECT_EQ(r->Name.get(), std::string(2047, 'x'));
    EXPECT_EQ(r->Attr.get(), "attr");
}

TEST(TextFields, BoolAndIntegers) {
    TFBFXDataList list;
    auto* r = list.Rec(list.Add());
    // A stored value other than 1 still reads as true, while SetBool writes exactly 1.
    r->Mainflag = 2;
    EXPECT_TRUE(GetBool(r->Mainflag));
    SetBool(r->Mainflag, true);
    EXPECT_EQ(r->Mainflag, 1);
    r->DEID = -5;
    // The value is written through the struct member and read through the field table, so the
    // offset in the table has to match the struct.
    EXPECT_EQ(GetIntField(list.Items(0)->Bytes(), *KindDef(RecordKind::FBFX).Find("DEID")), -5);
}

TEST(TextFields, KeysArePerTable) {
    const RecordKindDef& res = KindDef(RecordKind::RCJUnit);
    // Tables that share a record kind can label the same field differently, so a key is looked up
    // by field and table together. nullptr means that the table has no key for the field.
    EXPECT_STREQ(res.Find("Name")->KeyIn("JGJX"), "机械名称");
    EXPECT_STREQ(res.Find("Name")->KeyIn("ZYCL"), "材料名称");
    EXPECT_STREQ(res.Find("Unit")->KeyIn("JGJX"), "单位");
    EXPECT_STREQ(res.Find("Price")->KeyIn("CJHZ"), "单价");
    EXPECT_EQ(res.Find("Price")->KeyIn("JGCL"), nullptr);

    const RecordKindDef& bill = KindDef(RecordKind::FBFX);
    // In JZGC these two keys run crosswise to the field names. Go by the key for what a column
    // holds; pairing them by field name would break this test.
    EXPECT_STREQ(bill.Find("Machine")->KeyIn("JZGC"), "材料费");
    EXPECT_STREQ(bill.Find("Material")->KeyIn("JZGC"), "机械费");
    EXPECT_EQ(KindDef(RecordKind::PHB).Find("SpareText")->KeyIn("PHB"), nullptr);
    EXPECT_STREQ(KindDef(RecordKind::FSD).Find("Code")->KeyIn("SDJ"), "序号");
}

// ---- lists ----

TEST(Lists, AddInsertIndexOfData) {
    TFeeCalDataList list;
    EXPECT_EQ(list.Add(), 0);
    // Inserting at Count() is allowed and appends, here as row 1.
    EXPECT_EQ(list.Insert(list.Count()), 1);
    EXPECT_EQ(list.Add(), 2);
    int dummy = 0;
    // The search goes by address, so a pointer that belongs to no record gives -1.
    EXPECT_EQ(list.IndexOfData(&dummy), -1);
    EXPECT_EQ(list.IndexOfData(list.Items(2)->Data()), 2);
    EXPECT_EQ(list.Items(2)->Index(), 2);

    // The pointer taken before the insert still finds its record, now at row 1: rows shift, but
    // the record stays where it is in memory.
    uint8_t* first = list.Items(0)->Bytes();
    EXPECT_EQ(list.Insert(0), 0);
    EXPECT_EQ(list.IndexOfData(first), 1);
}

TEST(Lists, OutOfRangeThrowsAndChangesNothing) {
    TFeeCalDataList list;
    list.Add();
    list.Add();
    uint8_t* a = list.Items(0)->Bytes();
    EXPECT_THROW(list.Delete(2), ListIndexError);
    EXPECT_THROW(list.Delete(-1), ListIndexError);
    // With two rows, Insert accepts 0 to 2 and Delete only 0 and 1, so each is tried just past its
    // own limit and at -1.
    EXPECT_THROW(list.Insert(3), ListIndexError);
    EXPECT_THROW(list.Insert(-1), ListIndexError);
    EXPECT_THROW(list.Items(2), ListIndexError);
    EXPECT_EQ(list.Count(), 2);
    try {
        list.Delete(2);
    } catch (const ListIndexError& e) {
        // The message counts rows from 1, so index 2 appears as row 3.
        EXPECT_STREQ(e.what(), "行号超出表的范围：表中没有第3行（共2行）");
    }
    // The same address at row 0 shows that the refused calls did not replace or move the first
    // record.
    EXPECT_EQ(list.Items(0)->Bytes(), a);
}

TEST(Lists, DataSize) {
    TFeeCalDataList fees;
    EXPECT_EQ(fees.DataSize(), 0);
    fees.Add();
    fees.Add();
    fees.Add();
    // A flat table is the row count times the record size: 3 x 664 = 1992.
    EXPECT_EQ(fees.DataSize(), 1992);

    TFBFXDataList bill;
    EXPECT_EQ(bill.DataSize(), 0);
    auto* item = bill.Items(bill.Add());
    // A bill item without sub-records still counts its two 64-byte sub-entries: 5504 + 128 = 5632.
    EXPECT_EQ(bill.DataSize(), 5632);
    item->DEQF().Add();
    item->DEQF().Add();
    item->DEHL().Add();
    item->DEHL().Add();
    item->DEHL().Add();
    // Sub-records add to that: 5632 + 2 x 864 + 3 x 704 = 9472.
    EXPECT_EQ(bill.DataSize(), 9472);
}

TEST(Lists, DeletingBillItemFreesItsSubTables) {
    // Run under the sanitizers: a leak of the sub-tables fails the build's test run.
    TFBFXDataList bill;
    for (int i = 0; i < 3; ++i) {
        auto* item = bill.Items(bill.Add());
        item->DEQF().Add();
        item->DEHL().Add();
        item->DEHL().Add();
    }
    // Removing the middle row and then clearing the rest covers both ways in which items and their
    // sub-tables are released.
    bill.Delete(1);
    EXPECT_EQ(bill.Count(), 2);
    bill.Clear();
    EXPECT_EQ(bill.Count(), 0);
    EXPECT_EQ(bill.DataSize(), 0);
}

TEST(Lists, BlankItemsKeepZeroBytesAndCopiedRecordsKeepEveryByte) {
    TRCJUnitDataList list;
    // AppendBlank differs from Add: it sets neither a UID nor null markers, so the record holds
    // nothing but zeros until a reader fills it.
    TDataItem* blank = list.AppendBlank();
    for (int i = 0; i < blank->RecordSize(); ++i) ASSERT_EQ(blank->Data()[i], 0);

    // A current-layout record with non-zero gaps and text tails is copied byte for byte.
    std::vector<uint8_t> stored(1024);
    // The pattern runs 3, 10, 17 and so on and repeats only after 256 bytes, so a field copied to
    // a slightly wrong position would not match.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 7 + 3);
    TDataItem* copy = list.AppendBlank();
    // Version 2 is the 1024-byte layout, so nothing has to be moved or converted, and unused bytes
    // must come through as stored.
    list.VerControl().ReadRecord(copy->Data(), stored.data(), 2);
    EXPECT_EQ(std::memcmp(copy->Data(), stored.data(), 1024), 0);
}
