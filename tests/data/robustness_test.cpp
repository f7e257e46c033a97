// Seeded random files: damaged files never crash and never half-load, and the one-pass
// save always equals the table-by-table saves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/database.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

using Rng = std::mt19937;

// Both ends are inclusive: Uniform(rng, 0, 3) can give 0, 1, 2 or 3. Calls draw from the shared
// rng, so adding, dropping or reordering one changes everything built after it from the same seed.
int Uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

Bytes RandomBytes(Rng& rng, size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<uint8_t>(rng());
    return b;
}

// Record size of a stored layout version, from the layout tables.
size_t StoredSize(RecordKind kind, int32_t v) {
    // The size depends on the version for two kinds only, and versions of zero or below take the
    // smaller one: three RCJUnit records fill 3072 bytes at version 2 but 3048 at version -1.
    if (kind == RecordKind::OOUnit) return v == 1 ? 1152 : 1144;
    if (kind == RecordKind::RCJUnit) return v == 1 || v == 2 ? 1024 : 1016;
    return static_cast<size_t>(KindDef(kind).recordSize);
}

// The 64-byte directory entry and the bytes it points to stay apart until RandomFile places the
// data, because only then is the file offset in the entry known.
struct Blob {
    Bytes entry;
    Bytes data;
};

// A stored blob of a project table, in a random valid layout version.
Blob RandomTableBlob(Rng& rng, const TableDef& t, std::vector<size_t>* subEntries, size_t blobStartInData) {
    Blob b;
    int32_t version = 0;
    const int current = KindDef(t.kind).version;
    // Kinds with numbered layouts draw from -2 up to the current one; the others mostly stay at 0
    // and in about one case of four get -1 to -5. These files must load, so numbers below 1 count
    // as valid.
    if (current > 0) version = Uniform(rng, -2, current);
    else if (Uniform(rng, 0, 3) == 0) version = -Uniform(rng, 1, 5);
    // A bill item is not a flat record: its 5504 bytes are followed by a ZMQF and then a DEHL
    // sub-entry of 64 bytes, each with its own records right behind it. Two ZMQF records and one
    // DEHL record make 5504 + 64 + 1728 + 64 + 704 = 8064 bytes.
    if (t.kind == RecordKind::FBFX) {
        for (int i = Uniform(rng, 0, 2); i > 0; --i) {
            Append(b.data, RandomBytes(rng, 5504));
            for (auto [name, size] : {std::pair{"ZMQF", 864}, std::pair{"DEHL", 704}}) {
                int n = Uniform(rng, 0, 2);
                // The offset field gets a random number. The records lie straight after their
                // sub-entry, so a load that followed this offset would go astray.
                Bytes sub = Entry(name, Uniform(rng, 0, 1) ? 0 : -1, static_cast<int64_t>(rng()),
                                  static_cast<int64_t>(n) * size);
                for (size_t k = 48; k < 64; ++k) sub[k] = static_cast<uint8_t>(rng());
                if (subEntries) subEntries->push_back(blobStartInData + b.data.size());
                Append(b.data, sub);
                Append(b.data, RandomBytes(rng, static_cast<size_t>(n * size)));
            }
        }
    } else {
        // Zero records is a valid draw too and leaves a table entry with size 0.
        Append(b.data, RandomBytes(rng, StoredSize(t.kind, version) * static_cast<size_t>(Uniform(rng, 0, 3))));
    }
    b.entry = Entry(t.code, version, 0, static_cast<int64_t>(b.data.size()));
    return b;
}

// A random valid data file: some of the project's tables in random order and
// layouts, foreign entries, junk in every unused byte, blobs placed with gaps and in
// shuffled order, spare bytes at the end. subEntries receives the file offsets of the
// bill-item sub-entries.
Bytes RandomFile(Rng& rng, std::vector<size_t>* subEntries = nullptr) {
    std::vector<Blob> blobs;
    for (const TableDef& t : ProjectTables())
        if (Uniform(rng, 0, 2) > 0) blobs.push_back(RandomTableBlob(rng, t, nullptr, 0));
    for (int i = Uniform(rng, 0, 3); i > 0; --i) {
        // The counter is part of the name, so two foreign entries in a file differ even when the
        // random suffix repeats.
        std::string name = "X" + std::to_string(i) + "_" + std::to_string(rng() % 1000);
        Blob f{Entry(name, static_cast<int32_t>(rng()), 0, 0), RandomBytes(rng, static_cast<size_t>(Uniform(rng, 0, 300)))};
        PutI64(f.entry, 40, static_cast<int64_t>(f.data.size()));
        blobs.push_back(f);
    }
    std::shuffle(blobs.begin(), blobs.end(), rng);
    for (Blob& b : blobs) {
        // Byte 0 is the length of the name, so the junk starts right behind the name. It stops
        // before byte 28 and resumes at 48, since the offset at 32 and the size at 40 must stay
        // intact.
        for (size_t k = 1 + b.entry[0]; k < 28; ++k) b.entry[k] = static_cast<uint8_t>(rng());
        for (size_t k = 48; k < 64; ++k) b.entry[k] = static_cast<uint8_t>(rng());
    }

    Bytes file = Header(Uniform(rng, 1, 1000), static_cast<int32_t>(blobs.size()));
    for (size_t k = 6; k < 16; ++k) file[k] = static_cast<uint8_t>(rng());
    // The directory comes before the data but needs its offsets, so the space is reserved here and
    // filled after the last blob is placed.
    size_t dirAt = file.size();
    file.resize(dirAt + 64 * blobs.size());
    // Place the blobs in another random order, with random gaps between them.
    std::vector<size_t> order(blobs.size());
    // blobs keeps the directory order and order gives the data order, so the place of an entry
    // says nothing about where its data lies.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i : order) {
        // The factor of 0 or 1 drops the gap in about half the cases, so directly adjoining blobs
        // occur as well.
        Append(file, RandomBytes(rng, static_cast<size_t>(Uniform(rng, 0, 1) * Uniform(rng, 1, 50))));
        // This has to come after the gap and before the data is appended: only at this point is
        // file.size() the position of the blob's first byte.
        PutI64(blobs[i].entry, 32, static_cast<int64_t>(file.size()));
        if (subEntries && blobs[i].entry[1] != 'X') {
            // Re-scan this blob's bill items for their sub-entries.
            std::string name(reinterpret_cast<const char*>(&blobs[i].entry[1]), blobs[i].entry[0]);
            const TableDef* t = FindTable(name);
            if (t && t->kind == RecordKind::FBFX) {
                // Each sub-entry is found through the size in the one before it. With two ZMQF
                // records the first is at 5504 and the second at 5504 + 64 + 1728 = 7296. Adding
                // file.size(), still the start of the blob, turns these into file offsets.
                size_t pos = 0;
                const Bytes& d = blobs[i].data;
                while (pos < d.size()) {
                    pos += 5504;
                    for (int s = 0; s < 2; ++s) {
                        subEntries->push_back(file.size() + pos);
                        pos += 64 + static_cast<size_t>(GetI64(d, pos + 40));
                    }
                }
            }
        }
        Append(file, blobs[i].data);
    }
    for (size_t i = 0; i < blobs.size(); ++i) std::memcpy(&file[dirAt + 64 * i], blobs[i].entry.data(), 64);
    Append(file, Uniform(rng, 0, 1) ? RandomBytes(rng, static_cast<size_t>(Uniform(rng, 1, 700))) : Bytes{});
    return file;
}

// Random records in every table of the database.
void RandomContent(Rng& rng, TYQDataBase& db) {
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
        TDataList& list = db.TableAt(t);
        for (int i = Uniform(rng, 0, 3); i > 0; --i) {
            TDataItem* item = list.AppendBlank();
            // The random bytes cover the whole record, gaps and text tails included, so a save
            // path that alters any of them shows up in the comparison.
            Bytes p = RandomBytes(rng, static_cast<size_t>(item->RecordSize()));
            std::memcpy(item->Data(), p.data(), p.size());
            if (auto* bill = dynamic_cast<TFBFXDataItem*>(item)) {
                for (int k = Uniform(rng, 0, 2); k > 0; --k) bill->DEQF().Add();
                for (int k = Uniform(rng, 0, 2); k > 0; --k) bill->DEHL().Add();
            }
        }
    }
}

// A bill item counts as one; the rows of its sub-tables are not added.
int TotalCount(TYQDataBase& db) {
    int n = 0;
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) n += db.TableAt(t).Count();
    return n;
}

}  // namespace

TEST(Robustness, OnePassSaveEqualsTableByTableSavesOnRandomFiles) {
    TempDir dir;
    const std::string batched = dir.File("batched.dat");
    const std::string literal = dir.File("literal.dat");
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        Bytes file = RandomFile(rng);
        WriteBytes(batched, file);
        // Both copies start out equal, so a difference at the end can only come from the two ways
        // of saving.
        WriteBytes(literal, file);

        // The random file loads whole, the same way in one pass and table by table.
        TYQDataBase loaded(batched);
        ASSERT_NO_THROW(loaded.LoadAll());
        TYQDataBase db(batched);
        RandomContent(rng, db);
        db.SaveAll();
        TFileIO io(literal);
        // The same db must feed both saves: sub-records made by Add get random UIDs, so content
        // built a second time would not match.
        for (int t = 0; t < TYQDataBase::kTableCount; ++t) io.SaveTable(TYQDataBase::CodeAt(t), db.TableAt(t));
        ASSERT_TRUE(SameBytes(ReadBytes(batched), ReadBytes(literal)));
    }
}

TEST(Robustness, MutatedFilesLoadOrFailCleanly) {
    TempDir dir;
    const std::string path = dir.File("ATemp.dat");
    int refused = 0, loaded = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        // The factor keeps these seeds clear of the 1 to 20 used above.
        Rng rng(seed * 7919u);
        std::vector<size_t> subs;
        Bytes file = RandomFile(rng, &subs);
        const size_t n = static_cast<size_t>(GetI32(file, 24));
        for (int m = Uniform(rng, 1, 3); m > 0; --m) {
            // Aim at the header, the directory or a sub-entry; then flip a bit or put an
            // awkward number into a 1-, 4- or 8-byte field.
            size_t at;
            int where = Uniform(rng, 0, 2);
            // Bytes 0 to 27 are the header. It is also the fallback when the file has no
            // sub-entries or no directory entries, which keeps the ranges drawn from non-empty.
            if (where == 0 || (where == 2 && subs.empty())) at = static_cast<size_t>(Uniform(rng, 0, 27));
            else if (where == 1 && n > 0) at = 28 + static_cast<size_t>(Uniform(rng, 0, static_cast<int>(64 * n - 1)));
            else if (!subs.empty()) at = subs[rng() % subs.size()] + static_cast<size_t>(Uniform(rng, 0, 63));
            else at = static_cast<size_t>(Uniform(rng, 0, 27));
            static const int64_t kAwkward[] = {0, 1, -1, 63, 64, 65, 1016, 1024, 1144, 5504, INT32_MAX, INT32_MIN,
                                               INT64_MAX, INT64_MIN, static_cast<int64_t>(file.size())};
            switch (Uniform(rng, 0, 3)) {
                case 0: file[at] ^= static_cast<uint8_t>(1u << Uniform(rng, 0, 7)); break;
                case 1: file[at] = static_cast<uint8_t>(rng()); break;
                // The position is rounded down to a multiple of 4, so a hit on byte 26 replaces
                // the whole entry count at 24 to 27.
                case 2: PutI32(file, at & ~size_t{3}, static_cast<int32_t>(kAwkward[rng() % std::size(kAwkward)])); break;
                default: PutI64(file, at & ~size_t{7}, kAwkward[rng() % std::size(kAwkward)]); break;
            }
        }
        // About one file in ten is also cut, possibly to nothing. file then holds the final bytes,
        // which the save check below compares against.
        if (Uniform(rng, 0, 9) == 0) file.resize(static_cast<size_t>(Uniform(rng, 0, static_cast<int>(file.size()))));
        WriteBytes(path, file);

        TYQDataBase db(path);
        try {
            db.LoadAll();
            ++loaded;
        } catch (const DataFileError&) {
            ++refused;
            // Loading is all or nothing: an error met in a late table must leave the earlier ones
            // empty as well. An exception of another type is not caught here and fails the test.
            ASSERT_EQ(TotalCount(db), 0) << "seed " << seed << ": records appended before the error";
        }
        if (seed % 8 == 0) {
            // The save is tried after refused loads too. It may succeed or be refused, but a
            // refusal has to leave the file byte for byte as it was.
            try {
                db.SaveAll();
            } catch (const DataFileError&) {
                ASSERT_TRUE(SameBytes(ReadBytes(path), file)) << "seed " << seed;
            }
        }
    }
    // Both outcomes occur, so the mutations reach the checks and the readers.
    EXPECT_GT(refused, 40);
    EXPECT_GT(loaded, 40);
}
