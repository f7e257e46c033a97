// Record-layout versions: record sizes along the chains and upgrades of older records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/datalist.h"
#include "data/base/gbk.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using filetest::Bytes;
using filetest::Pattern;

namespace {

template <class T>
void Put(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

void PutStr(Bytes& b, size_t at, std::string_view utf8) {
    std::string gbk = Utf8ToGbk(utf8);
    b[at] = static_cast<uint8_t>(gbk.size());
    std::memcpy(b.data() + at + 1, gbk.data(), gbk.size());
}

}  // namespace

TEST(VerControl, RecordSizesAlongTheChains) {
    TRCJUnitVerControlVer2 rcj;
    for (int v : {0, -1, 3, 100, -2147483647 - 1}) EXPECT_EQ(rcj.RecordSizeOf(v), 1016) << v;
    for (int v : {1, 2}) EXPECT_EQ(rcj.RecordSizeOf(v), 1024) << v;
    EXPECT_EQ(rcj.Version(), 2);
    EXPECT_EQ(rcj.Predecessor()->Version(), 1);
    EXPECT_EQ(rcj.Predecessor()->Predecessor()->Version(), 0);
    EXPECT_EQ(rcj.Predecessor()->Predecessor()->Predecessor(), nullptr);

    TOOUnitVerControlVer1 oo;
    for (int v : {0, 2, -1}) EXPECT_EQ(oo.RecordSizeOf(v), 1144) << v;
    EXPECT_EQ(oo.RecordSizeOf(1), 1152);

    // Every version-0 class answers its own size for any version.
    const std::pair<std::unique_ptr<TVerControl>, int32_t> zeros[] = {
        {std::make_unique<TJBXXControlVer0>(), 1120},     {std::make_unique<TFeeCal0VerControl>(), 664},
        {std::make_unique<TOOUnitVerControlVer0>(), 1144}, {std::make_unique<TFBFXVerControlVer0>(), 5504},
        {std::make_unique<TDEQF0VerControl>(), 864},      {std::make_unique<TDEHLVerControlVer0>(), 704},
        {std::make_unique<TRCJUnitVerControlVer0>(), 1016}, {std::make_unique<TPHBVerControlVer0>(), 560},
        {std::make_unique<TPHBCLVerControlVer0>(), 88},   {std::make_unique<TConstructVerControlVer0>(), 976},
        {std::make_unique<TConstructCLVerControlVer0>(), 80}, {std::make_unique<TFSDVerControlVer0>(), 848},
        {std::make_unique<TSSLVerControlVer0>(), 864},    {std::make_unique<TSSLGXVerControlVer0>(), 576},
    };
    for (const auto& [vc, size] : zeros) {
        EXPECT_EQ(vc->Version(), 0);
        EXPECT_EQ(vc->RecordSize(), size);
        for (int v : {0, 1, 2, -1, 7}) EXPECT_EQ(vc->RecordSizeOf(v), size);
    }
}

TEST(VerControl, SummaryVersion0GetsLevelMinusOne) {
    Bytes v0(1144, 0);
    Put(v0, offsetof(TOOUnitRecord, Total), 12.5);
    PutStr(v0, offsetof(TOOUnitRecord, Name), "甲");
    Put(v0, offsetof(TOOUnitRecord, FlagLock), int32_t{11});
    Put(v0, offsetof(TOOUnitRecord, Price), 3.25);
    PutStr(v0, offsetof(TOOUnitRecord, Spe), "规格");

    TOOUnitDataList list;
    auto* item = static_cast<TOOUnitDataItem*>(list.AppendBlank());
    list.VerControl().ReadRecord(item->Bytes(), v0.data(), 0);
    const TOOUnitRecord* r = item->Data();
    EXPECT_EQ(r->Total, 12.5);
    EXPECT_EQ(r->Name.get(), "甲");
    EXPECT_EQ(r->FlagLock, 11);
    EXPECT_EQ(r->Price, 3.25);
    EXPECT_EQ(r->Spe.get(), "规格");
    EXPECT_EQ(r->Level, -1);
    // A new record leaves Level at 0; a current-layout record keeps what it stored.
    EXPECT_EQ(static_cast<TOOUnitDataItem*>(list.NewItem().get())->Data()->Level, 0);
}

TEST(VerControl, ResourceUpgradesSetOnlyTheNewBooleans) {
    TRCJUnitVerControlVer2 vc;
    // Version 0: EvaluationItem True comes through, the three new Booleans are False.
    Bytes v0(1016, 0);
    v0[offsetof(TRCJUnitRecord, EvaluationItem)] = 1;
    Put(v0, offsetof(TRCJUnitRecord, Quantity), 7.5);
    PutStr(v0, offsetof(TRCJUnitRecord, Code), "C001");
    std::vector<uint8_t> dest(1024, 0);
    vc.ReadRecord(dest.data(), v0.data(), 0);
    const auto* r = reinterpret_cast<const TRCJUnitRecord*>(dest.data());
    EXPECT_EQ(r->EvaluationItem, 1);
    EXPECT_EQ(r->IsZBCL, 0);
    EXPECT_EQ(r->IsPSCLORSB, 0);
    EXPECT_EQ(r->ResourceMark, 0);
    EXPECT_EQ(r->Quantity, 7.5);
    EXPECT_EQ(r->Code.get(), "C001");

    // Version 1: IsZBCL and IsPSCLORSB are kept; 1018 was padding and becomes False.
    Bytes v1(1024, 0);
    v1[offsetof(TRCJUnitRecord, IsZBCL)] = 1;
    v1[offsetof(TRCJUnitRecord, IsPSCLORSB)] = 1;
    v1[offsetof(TRCJUnitRecord, ResourceMark)] = 0x5C;
    std::vector<uint8_t> dest1(1024, 0);
    vc.ReadRecord(dest1.data(), v1.data(), 1);
    r = reinterpret_cast<const TRCJUnitRecord*>(dest1.data());
    EXPECT_EQ(r->IsZBCL, 1);
    EXPECT_EQ(r->IsPSCLORSB, 1);
    EXPECT_EQ(r->ResourceMark, 0);
}

TEST(VerControl, UpgradesCopyFieldsNotGapsOrTextTails) {
    TRCJUnitVerControlVer2 vc;
    // A full-junk version-1 record first fills the chain's buffers with junk ...
    Bytes junk = Pattern(1024, 77);
    std::vector<uint8_t> scratch(1024, 0);
    vc.ReadRecord(scratch.data(), junk.data(), 1);

    // ... then a version-0 record whose texts have junk after their length and a
    // length byte above the capacity, and junk in its gaps.
    Bytes v0 = Pattern(1016, 5);
    const size_t name = offsetof(TRCJUnitRecord, Name);
    const size_t code = offsetof(TRCJUnitRecord, Code);
    v0[name] = 2;
    v0[code] = 200;  // capacity 30
    std::vector<uint8_t> dest(1024, 0);
    vc.ReadRecord(dest.data(), v0.data(), 0);

    EXPECT_EQ(dest[name], 2);
    EXPECT_EQ(std::memcmp(&dest[name + 1], &v0[name + 1], 2), 0);
    for (size_t i = name + 3; i < name + 256; ++i) ASSERT_EQ(dest[i], 0) << "text tail at " << i;
    EXPECT_EQ(dest[code], 30);
    EXPECT_EQ(std::memcmp(&dest[code + 1], &v0[code + 1], 30), 0);
    for (size_t gap : {size_t{615}, size_t{710}, size_t{711}}) EXPECT_EQ(dest[gap], 0) << gap;
    for (size_t i = 1019; i < 1024; ++i) EXPECT_EQ(dest[i], 0) << i;
    EXPECT_EQ(std::memcmp(&dest[0], &v0[0], 20), 0);  // UID and FlagLock

    // The same for the summary chain: its gap at 879 and the Spe tail stay zero.
    TOOUnitVerControlVer1 oo;
    Bytes s0 = Pattern(1144, 6);
    s0[offsetof(TOOUnitRecord, Spe)] = 1;
    std::vector<uint8_t> sdest(1152, 0);
    oo.ReadRecord(sdest.data(), s0.data(), 0);
    EXPECT_EQ(sdest[879], 0);
    EXPECT_EQ(sdest[offsetof(TOOUnitRecord, Spe) + 2], 0);
    EXPECT_EQ(sdest[1148], 0);
    EXPECT_EQ(std::memcmp(&sdest[offsetof(TOOUnitRecord, Total)], &s0[offsetof(TOOUnitRecord, Total)], 8), 0);
}

TEST(VerControl, CurrentLayoutIsCopiedWhole) {
    // Version 2 with non-zero pad bytes, and a summary record of version 1.
    Bytes v2 = Pattern(1024, 8);
    std::vector<uint8_t> dest(1024, 0);
    TRCJUnitVerControlVer2().ReadRecord(dest.data(), v2.data(), 2);
    EXPECT_EQ(Bytes(dest.begin(), dest.end()), v2);

    Bytes o1 = Pattern(1152, 9);
    std::vector<uint8_t> odest(1152, 0);
    TOOUnitVerControlVer1().ReadRecord(odest.data(), o1.data(), 1);
    EXPECT_EQ(Bytes(odest.begin(), odest.end()), o1);
}
