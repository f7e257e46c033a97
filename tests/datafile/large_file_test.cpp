// A save reads the old file and writes the new one in pieces of a few megabytes: a file
// several pieces long must be checked, copied and written exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/database.h"
#include "file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

constexpr int kBills = 800;  // about 6 MB of bill items
constexpr size_t kForeign = (size_t{5} << 20) + 13;

void Fill(TDataItem* item, uint32_t seed) {
    Bytes p = Pattern(static_cast<size_t>(item->RecordSize()), seed);
    std::memcpy(item->Data(), p.data(), p.size());
}

Bytes Record(const TDataItem* item) { return Bytes(item->Data(), item->Data() + item->RecordSize()); }

// A file holding a foreign blob of 5 MB, then the bill items of JZGC (saved into it).
std::string LargeFile(const TempDir& dir) {
    const std::string path = dir.File("ATemp.dat");
    Bytes file = Header(1, 1);
    Append(file, Entry("XX", 0, 28 + 64, static_cast<int64_t>(kForeign)));
    Append(file, Pattern(kForeign, 5));
    WriteBytes(path, file);
    TYQDataBase db(path);
    for (int b = 0; b < kBills; ++b) {
        auto* bill = static_cast<TFBFXDataItem*>(db.JZGC().AppendBlank());
        Fill(bill, static_cast<uint32_t>(b));
        for (int k = 0; k < b % 3; ++k) Fill(bill->DEQF().AppendBlank(), static_cast<uint32_t>(100000 + b * 3 + k));
        for (int k = 0; k < 1 + b % 2; ++k) Fill(bill->DEHL().AppendBlank(), static_cast<uint32_t>(200000 + b * 2 + k));
    }
    db.SaveAll();
    return path;
}

}  // namespace

TEST(LargeFile, SavesKeepEveryBlobAcrossManyPieces) {
    TempDir dir;
    const std::string path = LargeFile(dir);
    Bytes first = ReadBytes(path);
    ASSERT_GT(first.size(), kForeign + 5 * 1000 * 1000);

    // The foreign blob is copied whole, in its place after the directory.
    const int64_t foreignAt = GetI64(first, 28 + 32);
    ASSERT_EQ(GetI64(first, 28 + 40), static_cast<int64_t>(kForeign));
    EXPECT_TRUE(SameBytes(Bytes(first.begin() + foreignAt, first.begin() + foreignAt + static_cast<int64_t>(kForeign)),
                          Pattern(kForeign, 5)));

    // Load and save twice: every record comes back, and once every table has its entry
    // the file stays the same but for the save counter.
    auto loadAndSave = [&] {
        TYQDataBase db(path);
        db.LoadAll();
        ASSERT_EQ(db.JZGC().Count(), kBills);
        for (int b : {0, 701, kBills - 1}) {
            auto* bill = db.JZGC().Items(b);
            EXPECT_EQ(Record(bill), Pattern(5504, static_cast<uint32_t>(b)));
            ASSERT_EQ(bill->DEHL().Count(), 1 + b % 2);
            EXPECT_EQ(Record(bill->DEHL().Item(b % 2)), Pattern(704, static_cast<uint32_t>(200000 + b * 2 + b % 2)));
        }
        db.SaveAll();
    };
    loadAndSave();
    Bytes second = ReadBytes(path);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(SameBytes(Bytes(second.begin() + foreignAt, second.begin() + foreignAt + static_cast<int64_t>(kForeign)),
                          Pattern(kForeign, 5)));
    loadAndSave();
    Bytes third = ReadBytes(path);
    EXPECT_EQ(GetI32(third, 20), GetI32(second, 20) + 22);
    PutI32(third, 20, GetI32(second, 20));
    EXPECT_TRUE(SameBytes(third, second));
}

TEST(LargeFile, DamageFarIntoTheFileStopsTheSave) {
    TempDir dir;
    const std::string path = LargeFile(dir);
    Bytes file = ReadBytes(path);
    // The DEHL sub-entry of the last bill item claims one record more than the blob holds.
    const size_t jzgc = 28 + 64 * 6;  // after XX, JBXX, FLSZ, GCHZ, QTXM and LXXM
    ASSERT_EQ(file[jzgc + 1], 'J');
    ASSERT_EQ(file[jzgc + 2], 'Z');
    const int64_t blobEnd = GetI64(file, jzgc + 32) + GetI64(file, jzgc + 40);
    const int64_t last = blobEnd - 704 * (1 + (kBills - 1) % 2) - 64;
    ASSERT_EQ(file[static_cast<size_t>(last)], 4);
    ASSERT_EQ(file[static_cast<size_t>(last) + 1], 'D');
    PutI64(file, static_cast<size_t>(last) + 40, GetI64(file, static_cast<size_t>(last) + 40) + 704);
    WriteBytes(path, file);

    TYQDataBase db(path);
    db.JBXX().AppendBlank();
    EXPECT_THROW(db.SaveAll(), DataFileDamagedError);
    EXPECT_TRUE(SameBytes(ReadBytes(path), file));
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{"ATemp.dat"});
}
