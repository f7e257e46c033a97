// A save reads the old file and writes the new one in pieces of a few megabytes: a file
// several pieces long must be checked, copied and written exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/database.h"
#include "tests/data/file_builder.h"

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

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// A bill-item blob of two items (two norm fees and one norm resource, then none and
// two), with stored sub-entry offsets that are not their positions.
Bytes BillBlob() {
    Bytes b;
    for (uint32_t i = 0; i < 2; ++i) {
        Append(b, Pattern(5504, 300 + i));
        const int fees = i == 0 ? 2 : 0;
        const int resources = i == 0 ? 1 : 2;
        Append(b, Entry("ZMQF", 0, 777, fees * 864));
        for (int k = 0; k < fees; ++k) Append(b, Pattern(864, 400 + i * 10 + static_cast<uint32_t>(k)));
        Append(b, Entry("DEHL", -1, 888, resources * 704));
        for (int k = 0; k < resources; ++k) Append(b, Pattern(704, 500 + i * 10 + static_cast<uint32_t>(k)));
    }
    return b;
}

}  // namespace

// Files whose blobs, sub-entries and ends fall on or across the edges of the read window
// and the write buffer (4 MiB): saving one table copies the other blobs exactly.
TEST(LargeFile, BlobsAcrossTheReadAndWriteBufferEdgesAreCopiedExactly) {
    const Bytes bills = BillBlob();
    const auto billSize = static_cast<int64_t>(bills.size());
    constexpr int kFees = 3;  // FLSZ records saved
    const int64_t newFixed = 28 + 3 * 64 + billSize + kFees * 664;  // the new file but the foreign blob
    const int64_t firstDehl = 28 + 2 * 64 + 5504 + 64 + 2 * 864;    // old position of a sub-entry, less the foreign blob
    struct Case {
        const char* what;
        int64_t foreign;
        int64_t spare;  // zero bytes after the old file's last blob
    };
    const Case cases[] = {
        {"a sub-entry across the read window's edge", 4 * kMiB - 32 - firstDehl, 0},
        {"the old file ends on the window's edge", 3 * kMiB, 4 * kMiB - (28 + 2 * 64 + 3 * kMiB + billSize)},
        {"the old file is two windows long", 8 * kMiB - (28 + 2 * 64 + billSize), 0},
        {"the new file is one buffer less a byte", 4 * kMiB - 1 - newFixed, 5},
        {"the new file is one buffer long", 4 * kMiB - newFixed, 0},
        {"the new file is one buffer and a byte", 4 * kMiB + 1 - newFixed, 0},
        {"the new file is two buffers long", 8 * kMiB - newFixed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("ATemp.dat");
        const Bytes foreign = Pattern(static_cast<size_t>(c.foreign), 77);
        Bytes old = Header(40, 2);
        Bytes xx = Entry("XX", 9, 28 + 2 * 64, c.foreign);
        xx[60] = 0xEE;  // reserved bytes are kept
        Append(old, xx);
        Append(old, Entry("JZGC", 0, 28 + 2 * 64 + c.foreign, billSize));
        Append(old, foreign);
        Append(old, bills);
        Append(old, Zeros(static_cast<size_t>(c.spare)));
        WriteBytes(path, old);

        TFeeCalDataList flsz;
        Bytes fees;
        for (uint32_t i = 0; i < kFees; ++i) {
            Bytes p = Pattern(664, 600 + i);
            std::memcpy(flsz.AppendBlank()->Data(), p.data(), p.size());
            Append(fees, p);
        }
        TFileIO(path).SaveTable("FLSZ", flsz);

        Bytes expect = Header(41, 3);
        Bytes xxNew = xx;
        PutI64(xxNew, 32, 28 + 3 * 64);
        Append(expect, xxNew);
        Append(expect, Entry("JZGC", 0, 28 + 3 * 64 + c.foreign, billSize));
        Append(expect, Entry("FLSZ", 0, 28 + 3 * 64 + c.foreign + billSize, kFees * 664));
        Append(expect, foreign);
        Append(expect, bills);
        Append(expect, fees);
        ASSERT_EQ(static_cast<int64_t>(expect.size()), newFixed + c.foreign);
        EXPECT_TRUE(SameBytes(ReadBytes(path), expect));

        TYQDataBase db(path);
        db.LoadAll();
        ASSERT_EQ(db.JZGC().Count(), 2);
        ASSERT_EQ(db.JZGC().Items(1)->DEHL().Count(), 2);
        EXPECT_EQ(Record(db.JZGC().Items(1)->DEHL().Item(1)), Pattern(704, 511));
        EXPECT_EQ(dir.Listing(), std::vector<std::string>{"ATemp.dat"});
    }
}
