// Records read from the data file stay where they lie in the file's image: items share
// the image, so they must stay valid and independent of each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data/database.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

void Fill(TDataItem* item, uint32_t seed) {
    Bytes p = Pattern(static_cast<size_t>(item->RecordSize()), seed);
    std::memcpy(item->Data(), p.data(), p.size());
}

Bytes Record(const TDataItem* item) { return Bytes(item->Data(), item->Data() + item->RecordSize()); }

bool Aligned(const TDataItem* item) { return reinterpret_cast<uintptr_t>(item->Data()) % alignof(double) == 0; }

// A file with three fee settings and two bill items (two norm fees, three norm
// resources each), every record a pattern.
std::string SampleProject(const TempDir& dir) {
    const std::string path = dir.File("ATemp.dat");
    TYQDataBase db(path);
    for (uint32_t i = 0; i < 3; ++i) Fill(db.FLSZ().AppendBlank(), 10 + i);
    for (uint32_t b = 0; b < 2; ++b) {
        auto* bill = static_cast<TFBFXDataItem*>(db.JZGC().AppendBlank());
        Fill(bill, 20 + b);
        for (uint32_t k = 0; k < 2; ++k) Fill(bill->DEQF().AppendBlank(), 30 + 10 * b + k);
        for (uint32_t k = 0; k < 3; ++k) Fill(bill->DEHL().AppendBlank(), 50 + 10 * b + k);
    }
    db.SaveAll();
    return path;
}

}  // namespace

TEST(RecordsInPlace, ItemsStayValidAndIndependentAndOutliveTheirDatabase) {
    TempDir dir;
    const std::string path = SampleProject(dir);
    auto db = TYQDataBase::Create(path);
    db->LoadAll();
    for (const auto& item : db->FLSZ().ItemList()) EXPECT_TRUE(Aligned(item.get()));
    auto* bill = db->JZGC().Items(1);
    EXPECT_TRUE(Aligned(bill) && Aligned(bill->DEQF().Item(0)) && Aligned(bill->DEHL().Item(2)));

    // Deleting an item leaves the others' records where they are and as they were.
    TDataItem* kept = db->FLSZ().Item(2);
    uint8_t* keptData = kept->Data();
    db->FLSZ().Delete(0);
    db->JZGC().Delete(0);
    EXPECT_EQ(kept->Data(), keptData);
    EXPECT_EQ(Record(kept), Pattern(664, 12));
    EXPECT_EQ(Record(bill->DEHL().Item(2)), Pattern(704, 62));

    // A change touches one record only, and is saved.
    db->FLSZ().Rec(0)->Taxes = 3.5;
    bill->DEQF().Item(1)->Data()[100] ^= 0xFF;
    Bytes fee = Pattern(864, 41);
    fee[100] ^= 0xFF;
    Bytes changedFee = Record(bill->DEQF().Item(1));
    EXPECT_EQ(changedFee, fee);
    EXPECT_EQ(Record(bill->DEQF().Item(0)), Pattern(864, 40));
    db->SaveAll();

    // Items taken out of their table keep their records after the database is gone.
    std::vector<std::unique_ptr<TDataItem>> taken = db->JZGC().TakeItems();
    db.reset();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(Record(taken[0].get()), Pattern(5504, 21));
    EXPECT_EQ(Record(static_cast<TFBFXDataItem*>(taken[0].get())->DEQF().Item(1)), changedFee);
    taken.clear();

    TYQDataBase again(path);
    again.LoadAll();
    ASSERT_EQ(again.FLSZ().Count(), 2);
    EXPECT_EQ(again.FLSZ().Rec(0)->Taxes, 3.5);
    ASSERT_EQ(again.JZGC().Count(), 1);
    EXPECT_EQ(Record(again.JZGC().Items(0)->DEQF().Item(1)), changedFee);
}

TEST(RecordsInPlace, OverlappingAndMisalignedBlobsAreReadAsCopies) {
    TempDir dir;
    const Bytes fsd = Pattern(848, 7);
    const Bytes fee = Pattern(664, 8);
    // FDJ and SDJ share one blob where blobs normally start; a foreign 3-byte blob after
    // it puts FLSZ off the 8-byte grid of the records' Double fields.
    const int64_t start = 28 + 4 * 64;
    Bytes file = Header(1, 4);
    Append(file, Entry("FDJ", 0, start, 848));
    Append(file, Entry("SDJ", 0, start, 848));
    Append(file, Entry("XX", 0, start + 848, 3));
    Append(file, Entry("FLSZ", 0, start + 848 + 3, 664));
    Append(file, fsd);
    Append(file, Bytes{1, 2, 3});
    Append(file, fee);
    const std::string path = dir.File("ATemp.dat");
    WriteBytes(path, file);

    TYQDataBase db(path);
    db.LoadAll();
    ASSERT_EQ(db.FDJ().Count(), 1);
    ASSERT_EQ(db.SDJ().Count(), 1);
    ASSERT_EQ(db.FLSZ().Count(), 1);
    EXPECT_NE(db.FDJ().Item(0)->Data(), db.SDJ().Item(0)->Data());
    db.FDJ().Rec(0)->Total = 1.25;
    EXPECT_EQ(Record(db.SDJ().Item(0)), fsd);
    EXPECT_TRUE(Aligned(db.FLSZ().Item(0)));
    EXPECT_EQ(Record(db.FLSZ().Item(0)), fee);
    double taxes;
    std::memcpy(&taxes, fee.data() + 352, sizeof taxes);
    EXPECT_EQ(std::memcmp(&db.FLSZ().Rec(0)->Taxes, &taxes, sizeof taxes), 0);
}
