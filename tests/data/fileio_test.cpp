// The data file: exact bytes against a hand-built file, damaged files, atomic writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "data/fileio.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

// Appends an item whose every byte (gaps and text tails included) is a pattern.
TDataItem* AddPattern(TDataList& list, uint32_t seed) {
    TDataItem* item = list.AppendBlank();
    // The pattern covers the whole RecordSize, not field by field, so a save or load that dropped
    // or cleared an unused gap in the record would show up in the byte comparisons.
    Bytes p = Pattern(static_cast<size_t>(item->RecordSize()), seed);
    std::memcpy(item->Data(), p.data(), p.size());
    return item;
}

// Copies the record as it lies in memory. The golden tests put this copy straight into the
// expected file, so they also require that the record is stored unchanged, with no conversion on
// the way to disk.
Bytes RecordBytes(const TDataList& list, int i) {
    const TDataItem* item = list.Item(i);
    return Bytes(item->Data(), item->Data() + item->RecordSize());
}

// Fees and resources get seeds derived from the bill's own, so records differ from each other and
// a swapped order is noticed: seed 9 gives fees 900 and 901 and resources 9000, 9001 and 9002. The
// cast relies on the list creating TFBFXDataItem objects in AppendBlank.
TFBFXDataItem* AddBill(TFBFXDataList& list, uint32_t seed, int fees, int resources) {
    auto* item = static_cast<TFBFXDataItem*>(AddPattern(list, seed));
    for (int i = 0; i < fees; ++i) AddPattern(item->DEQF(), seed * 100 + static_cast<uint32_t>(i));
    for (int i = 0; i < resources; ++i) AddPattern(item->DEHL(), seed * 1000 + static_cast<uint32_t>(i));
    return item;
}

}  // namespace

// The path lies two folders deep in an empty scratch folder, so CreateNewFile has to make the
// parents itself. The new file holds counter 1 and no entries: 20 fixed bytes plus two 4-byte
// integers give 28.
TEST(FileIOGolden, NewFileIsTheBareHeader) {
    TempDir dir;
    std::string path = dir.File("sub/deeper/ATemp.dat");
    auto io = TFileIO::CreateNewFile(path);
    EXPECT_EQ(io->FileName(), path);
    EXPECT_EQ(ReadBytes(path), Header(1, 0));
    EXPECT_EQ(ReadBytes(path).size(), 28u);

    // An existing file of that name is replaced.
    WriteBytes(path, Bytes(500, 0xAB));
    // The 500 old bytes must vanish completely. The listing that follows is not recursive, so its
    // single name is the folder "sub", not the data file inside it.
    TFileIO::CreateNewFile(path);
    EXPECT_EQ(ReadBytes(path), Header(1, 0));
    EXPECT_EQ(dir.Listing().size(), 1u);
}

// An empty table still gets a directory entry. Its blob offset is the end of the directory, 28 +
// 64 = 92, which is also the file's length. Creation wrote counter 1, so the first save makes it
// 2.
TEST(FileIOGolden, OneEmptyTableGives92Bytes) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TJBXXDataList jbxx;
    io->SaveTable("JBXX", jbxx);
    Bytes expect = Header(2, 1);
    Append(expect, Entry("JBXX", 0, 92, 0));
    EXPECT_EQ(ReadBytes(io->FileName()), expect);

    // Saving again keeps one entry and counts the save.
    io->SaveTable("JBXX", jbxx);
    // Offset 20 is the counter in the header. Nothing else in the expected bytes changes, which
    // shows that the entry was reused, not added a second time.
    PutI32(expect, 20, 3);
    EXPECT_EQ(ReadBytes(io->FileName()), expect);
}

// A record takes 664 bytes, so three make 1992. When the table shrinks to one record, the file is
// padded with the full old blob size of 1992, not with the difference of 1328, and ends at 92 +
// 664 + 1992 = 2748 bytes.
TEST(FileIOGolden, ReplacedBlobLeavesItsOldSizeAsSpareZeros) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TFeeCalDataList flsz;
    for (uint32_t i = 0; i < 3; ++i) AddPattern(flsz, i + 1);
    io->SaveTable("FLSZ", flsz);
    Bytes first = Header(2, 1);
    Append(first, Entry("FLSZ", 0, 92, 1992));
    for (int i = 0; i < 3; ++i) Append(first, RecordBytes(flsz, i));
    ASSERT_EQ(ReadBytes(io->FileName()), first);

    // Deleting from the back keeps the lower indices valid: after item 2 is gone, item 1 is still
    // the second record. The first record stays and is compared below.
    flsz.Delete(2);
    flsz.Delete(1);
    io->SaveTable("FLSZ", flsz);
    Bytes second = Header(3, 1);
    Append(second, Entry("FLSZ", 0, 92, 664));
    Append(second, RecordBytes(flsz, 0));
    Append(second, Zeros(1992));
    EXPECT_EQ(ReadBytes(io->FileName()), second);

    // The entry's size of 664 decides how much is read, so the spare zeros behind the blob do not
    // turn into extra records.
    TFeeCalDataList loaded;
    io->LoadTable("FLSZ", loaded);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(RecordBytes(loaded, 0), RecordBytes(flsz, 0));

    // The next save of another table drops these spare bytes.
    TJBXXDataList jbxx;
    // Two entries now take 128 bytes and JBXX is empty, so just the 664 bytes of FLSZ follow the
    // directory. Padding comes from the table being replaced, and a new table has no old blob.
    io->SaveTable("JBXX", jbxx);
    EXPECT_EQ(ReadBytes(io->FileName()).size(), 28u + 128u + 664u);
}

// Blobs lie in directory order, so growing the first one shifts the second. With two entries the
// blobs begin at 28 + 128 = 156; FLSZ moves from 156 + 1120 = 1276 to 156 + 2240 = 2396, while its
// record stays the same.
TEST(FileIOGolden, SavingABAKeepsTheDirectoryOrderAndMovesB) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TJBXXDataList a;
    TFeeCalDataList b;
    AddPattern(a, 1);
    AddPattern(b, 2);
    io->SaveTable("JBXX", a);
    io->SaveTable("FLSZ", b);
    Bytes ab = Header(3, 2);
    Append(ab, Entry("JBXX", 0, 156, 1120));
    Append(ab, Entry("FLSZ", 0, 1276, 664));
    Append(ab, RecordBytes(a, 0));
    Append(ab, RecordBytes(b, 0));
    ASSERT_EQ(ReadBytes(io->FileName()), ab);

    AddPattern(a, 3);
    io->SaveTable("JBXX", a);
    // The counter is 4 after the creation and three saves. The 1120 zeros at the end are the size
    // of the old JBXX blob, added even though the table grew.
    Bytes aba = Header(4, 2);
    Append(aba, Entry("JBXX", 0, 156, 2240));
    Append(aba, Entry("FLSZ", 0, 2396, 664));
    Append(aba, RecordBytes(a, 0));
    Append(aba, RecordBytes(a, 1));
    Append(aba, RecordBytes(b, 0));
    Append(aba, Zeros(1120));
    EXPECT_EQ(ReadBytes(io->FileName()), aba);
}

// A bill item is stored as its 5504-byte record followed by two 64-byte sub-entries, for fees and
// resources, which are present even when they hold nothing: 5504 + 64 + 64 = 5632. The offset in a
// sub-entry is the file position of that sub-entry itself, not of the records after it.
TEST(FileIOGolden, BillItemWithoutNormsIs5632Bytes) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TFBFXDataList jzgc;
    AddBill(jzgc, 7, 0, 0);
    EXPECT_EQ(jzgc.DataSize(), 5632);
    io->SaveTable("JZGC", jzgc);
    Bytes expect = Header(2, 1);
    Append(expect, Entry("JZGC", 0, 92, 5632));
    Append(expect, RecordBytes(jzgc, 0));
    Append(expect, Entry("ZMQF", 0, 92 + 5504, 0));
    Append(expect, Entry("DEHL", 0, 92 + 5504 + 64, 0));
    EXPECT_EQ(ReadBytes(io->FileName()), expect);
}

// Each sub-entry is followed directly by its own records, so the second one moves with the number
// of fees. Two fees of 864 bytes make 1728 and three resources of 704 make 2112; with the record
// and both sub-entries that is 5504 + 64 + 1728 + 64 + 2112 = 9472.
TEST(FileIOGolden, BillItemWithNormsRoundTripsByteForByte) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TFBFXDataList jzgc;
    TFBFXDataItem* bill = AddBill(jzgc, 9, 2, 3);
    io->SaveTable("JZGC", jzgc);

    Bytes expect = Header(2, 1);
    Append(expect, Entry("JZGC", 0, 92, 9472));
    Append(expect, RecordBytes(jzgc, 0));
    Append(expect, Entry("ZMQF", 0, 92 + 5504, 1728));
    for (int i = 0; i < 2; ++i) Append(expect, RecordBytes(bill->DEQF(), i));
    Append(expect, Entry("DEHL", 0, 92 + 5504 + 64 + 1728, 2112));
    for (int i = 0; i < 3; ++i) Append(expect, RecordBytes(bill->DEHL(), i));
    ASSERT_EQ(expect.size(), 92u + 9472u);
    EXPECT_EQ(ReadBytes(io->FileName()), expect);

    TFBFXDataList loaded;
    io->LoadTable("JZGC", loaded);
    ASSERT_EQ(loaded.Count(), 1);
    auto* got = loaded.Items(0);
    ASSERT_EQ(got->DEQF().Count(), 2);
    ASSERT_EQ(got->DEHL().Count(), 3);
    // Writing the loaded list to a second file compares all nested records at once. Both files
    // have been created and saved once, so even their counters agree and the same expected bytes
    // serve for both.
    auto again = TFileIO::CreateNewFile(dir.File("again.dat"));
    again->SaveTable("JZGC", loaded);
    EXPECT_EQ(ReadBytes(again->FileName()), expect);
}

// A lookup respects case and takes no prefix. A name that is not in the directory is no error: the
// list just stays as it was.
TEST(FileIOLoad, NamesMatchExactlyAndLoadingAppends) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TJBXXDataList jbxx;
    AddPattern(jbxx, 1);
    io->SaveTable("JBXX", jbxx);

    TJBXXDataList other;
    io->LoadTable("jbxx", other);
    io->LoadTable("JBX", other);
    io->LoadTable("SSLGX", other);
    EXPECT_EQ(other.Count(), 0);
    // The row added here must survive the load, so the record from the file lands at index 1,
    // behind it.
    other.Add();
    io->LoadTable("JBXX", other);
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(RecordBytes(other, 1), RecordBytes(jbxx, 0));
}

TEST(FileIOLoad, MissingFileIsAnIOErrorAndCreatesNothing) {
    TempDir dir;
    // The constructor stands outside the try block because it must succeed on a missing file; the
    // error is due when a table is read.
    TFileIO io(dir.File("none/ATemp.dat"));
    TJBXXDataList jbxx;
    try {
        io.LoadTable("JBXX", jbxx);
        FAIL() << "no error";
    } catch (const DataFileIOError& e) {
        // What failed and on which file, the system's text as a detail.
        EXPECT_EQ(std::string(e.what()), "无法打开数据文件 " + io.FileName() + "（系统信息：" + std::strerror(ENOENT) + "）");
    }
    // Saving needs the existing file as well: it neither creates one nor makes the folder "none",
    // as the empty listing shows.
    EXPECT_THROW(io.SaveTable("JBXX", jbxx), DataFileIOError);
    EXPECT_TRUE(dir.Listing().empty());
    // A path that exists but is a folder gets a message of its own, without the system's text, so
    // the user can tell it from a missing file.
    try {
        TFileIO(dir.path().string()).LoadTable("JBXX", jbxx);
        FAIL() << "a folder was read";
    } catch (const DataFileIOError& e) {
        EXPECT_EQ(std::string(e.what()), "数据文件 " + dir.path().string() + " 不是普通文件");
    }
}

// ---- damaged and foreign files ----

namespace {

// A valid file with JBXX (one record), JZGC (one bill item with one norm fee and one
// norm resource) and ZYCL (one record), built by hand.
struct SampleFile {
    // The constants below are file positions, each computed from the one before: JBXX at 220, the
    // bill at 1340, its fees sub-entry at 6844, its resources sub-entry at 7772, ZYCL at 8540 and
    // the end at 9564. Tests use them to patch single fields, so a size changed here must be
    // changed in the constructor too.
    Bytes bytes;
    static constexpr size_t kDir = 28;  // entry i at 28 + 64 i
    static constexpr size_t kJbxxBlob = 28 + 3 * 64;
    static constexpr size_t kBillBlob = kJbxxBlob + 1120;
    static constexpr size_t kFeeSub = kBillBlob + 5504;
    static constexpr size_t kResSub = kFeeSub + 64 + 864;
    static constexpr size_t kZyclBlob = kResSub + 64 + 704;
    static constexpr size_t kEnd = kZyclBlob + 1024;

    // The append order has to follow the constants. The bill blob's size is taken as the distance
    // to ZYCL, 8540 - 1340 = 7200, which equals 5504 + 64 + 864 + 64 + 704. ZYCL carries version
    // 2, whose records are 1024 bytes long.
    SampleFile() {
        bytes = Header(5, 3);
        Append(bytes, Entry("JBXX", 0, kJbxxBlob, 1120));
        Append(bytes, Entry("JZGC", 0, kBillBlob, kZyclBlob - kBillBlob));
        Append(bytes, Entry("ZYCL", 2, kZyclBlob, 1024));
        Append(bytes, Pattern(1120, 1));
        Append(bytes, Pattern(5504, 2));
        Append(bytes, Entry("ZMQF", 0, kFeeSub, 864));
        Append(bytes, Pattern(864, 3));
        Append(bytes, Entry("DEHL", 0, kResSub, 704));
        Append(bytes, Pattern(704, 4));
        Append(bytes, Pattern(1024, 5));
    }
    static size_t EntryAt(int i) { return kDir + 64 * static_cast<size_t>(i); }
};

// The kind of refusal a case must meet. The first three are told apart by the text of a
// DataFileFormatError; Damaged and Version have exception types of their own.
enum class Expect { Magic, Major, Minor, Damaged, Version };

// One way to spoil a good file. The mutate function edits the bytes of a fresh SampleFile in
// place, so cases cannot affect each other.
struct BadCase {
    const char* what;
    Expect expect;
    std::function<void(Bytes&)> mutate;
};

}  // namespace

// The whole file is checked before any table is used: a fault in one entry must also stop loads
// and saves of the other tables, which are intact.
TEST(FileIODamaged, EveryBadFileIsRefusedBeforeAnythingIsReadOrWritten) {
    using S = SampleFile;
    // Entry fields are patched by their offset in the 64-byte entry: 28 for the version, 32 for
    // the offset, 40 for the size. The sizes are picked to miss a boundary: 1119 is one short of a
    // JBXX record, 5000 ends inside the 5504-byte bill record, and 5504 + 30 ends inside the fees
    // sub-entry.
    const BadCase cases[] = {
        {"magic RXYQC", Expect::Magic, [](Bytes& b) { b[5] = 'C'; }},
        {"magic length 4", Expect::Magic, [](Bytes& b) { b[0] = 4; }},
        {"10-byte file", Expect::Magic, [](Bytes& b) { b.resize(10); }},
        {"major 2", Expect::Major, [](Bytes& b) { b[16] = 2; }},
        {"minor 1", Expect::Minor, [](Bytes& b) { b[18] = 1; }},
        {"major checked before minor", Expect::Major, [](Bytes& b) { b[16] = 0, b[18] = 7; }},
        {"header cut after the magic", Expect::Damaged, [](Bytes& b) { b.resize(17); }},
        {"N = 0x7FFFFFFF", Expect::Damaged, [](Bytes& b) { PutI32(b, 24, 0x7FFFFFFF); }},
        {"N = -1", Expect::Damaged, [](Bytes& b) { PutI32(b, 24, -1); }},
        {"directory past the end", Expect::Damaged, [](Bytes& b) { b.resize(28 + 64 * 2 + 10); }},
        {"offset past the end", Expect::Damaged, [](Bytes& b) { PutI64(b, S::EntryAt(0) + 32, S::kEnd + 1); }},
        // No writer makes an empty blob that lies past the end; refused like any other.
        {"empty blob whose offset lies past the end", Expect::Damaged,
         [](Bytes& b) {
             PutI64(b, S::EntryAt(2) + 32, S::kEnd + 1);
             PutI64(b, S::EntryAt(2) + 40, 0);
         }},
        {"size -1", Expect::Damaged, [](Bytes& b) { PutI64(b, S::EntryAt(2) + 40, -1); }},
        {"offset -1", Expect::Damaged, [](Bytes& b) { PutI64(b, S::EntryAt(2) + 32, -1); }},
        {"offset + size overflowing", Expect::Damaged,
         [](Bytes& b) {
             // The offset alone is fine, but 100 + (max - 50) exceeds the int64 range by 50. A
             // check that adds the two before comparing could wrap to a negative number and accept
             // the entry, so the bound has to be tested without that sum.
             PutI64(b, S::EntryAt(0) + 32, 100);
             PutI64(b, S::EntryAt(0) + 40, std::numeric_limits<int64_t>::max() - 50);
         }},
        {"blob one byte past the end", Expect::Damaged, [](Bytes& b) { b.pop_back(); }},
        {"plain size not whole records", Expect::Damaged, [](Bytes& b) { PutI64(b, S::EntryAt(0) + 40, 1119); }},
        {"bill blob cut inside the record", Expect::Damaged, [](Bytes& b) { PutI64(b, S::EntryAt(1) + 40, 5000); }},
        {"bill blob cut inside the fees sub-entry", Expect::Damaged,
         [](Bytes& b) { PutI64(b, S::EntryAt(1) + 40, 5504 + 30); }},
        {"bill blob with bytes after its last item", Expect::Damaged,
         [](Bytes& b) {
             // The blob now claims 7208 bytes, 8 more than its single item uses. ZYCL is emptied
             // so that those 8 bytes belong to no other table's records.
             PutI64(b, S::EntryAt(1) + 40, S::kZyclBlob - S::kBillBlob + 8);
             PutI64(b, S::EntryAt(2) + 40, 0);
         }},
        {"fees past the blob's end", Expect::Damaged, [](Bytes& b) { PutI64(b, S::kFeeSub + 40, 864 * 5); }},
        {"resources past the blob's end", Expect::Damaged, [](Bytes& b) { PutI64(b, S::kResSub + 40, 704 * 2); }},
        {"fees not whole records", Expect::Damaged, [](Bytes& b) { PutI64(b, S::kFeeSub + 40, 800); }},
        {"negative resources size", Expect::Damaged, [](Bytes& b) { PutI64(b, S::kResSub + 40, -704); }},
        {"two JBXX entries", Expect::Damaged,
         [](Bytes& b) {
             // Renames the ZYCL entry; its length byte is 4 already. The size becomes 0 because
             // 1024 is no multiple of the 1120-byte JBXX record, and the size check could
             // otherwise refuse the file before the repeated name matters.
             b[S::EntryAt(2) + 1] = 'J', b[S::EntryAt(2) + 2] = 'B', b[S::EntryAt(2) + 3] = 'X';
             b[S::EntryAt(2) + 4] = 'X';
             PutI64(b, S::EntryAt(2) + 40, 0);
         }},
        {"resources stored as v3", Expect::Version, [](Bytes& b) { PutI32(b, S::EntryAt(2) + 28, 3); }},
        {"bill items stored as v1", Expect::Version, [](Bytes& b) { PutI32(b, S::EntryAt(1) + 28, 1); }},
        {"ZMQF sub-entry of v1", Expect::Version, [](Bytes& b) { PutI32(b, S::kFeeSub + 28, 1); }},
        {"DEHL sub-entry of v9", Expect::Version, [](Bytes& b) { PutI32(b, S::kResSub + 28, 9); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Bytes bytes = SampleFile().bytes;
        c.mutate(bytes);
        std::string path = dir.File("ATemp.dat");
        WriteBytes(path, bytes);
        TFileIO io(path);

        // Runs one operation and demands the refusal this case expects. An exception of another
        // type is not caught here and fails the test. The comparisons with rfind(text, 0) == 0 ask
        // whether the message starts with the text, as details may follow it.
        auto check = [&](const std::function<void()>& action) {
            try {
                action();
                ADD_FAILURE() << "accepted";
            } catch (const DataFileVersionError& e) {
                EXPECT_EQ(c.expect, Expect::Version) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind("数据表版本号不对！", 0), 0u) << e.what();
                EXPECT_GT(e.Version(), 0);
            } catch (const DataFileFormatError& e) {
                // For a Damaged or Version case the placeholder text is chosen, which matches none
                // of the format messages, so a format error in such a case is reported as a
                // failure.
                const char* text = c.expect == Expect::Magic   ? "文件标示不对！"
                                   : c.expect == Expect::Major ? "文件大版本号不对！"
                                   : c.expect == Expect::Minor ? "文件小版本号不对！"
                                                               : "(not a format error)";
                EXPECT_STREQ(e.what(), text);
            } catch (const DataFileDamagedError& e) {
                EXPECT_EQ(c.expect, Expect::Damaged) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind("数据文件已损坏", 0), 0u) << e.what();
            }
        };
        TJBXXDataList jbxx;
        TFBFXDataList jzgc;
        TRCJUnitDataList zycl;
        check([&] { io.LoadTable("JBXX", jbxx); });
        check([&] { io.LoadTable("JZGC", jzgc); });
        check([&] { io.LoadTable("ZYCL", zycl); });
        // The lists are shared by all checks, so the sum of counts below also catches a load that
        // added rows before it threw, be it from a single table or from the group.
        TFileIO::NamedTable all[] = {{"JBXX", &jbxx}, {"JZGC", &jzgc}, {"ZYCL", &zycl}};
        check([&] { io.LoadTables(all); });
        EXPECT_EQ(jbxx.Count() + jzgc.Count() + zycl.Count(), 0);

        // Gives the saves something to write. "SSL" is not in the directory, so that save would
        // have to add an entry; it must be refused just like the replacement of an existing one.
        jbxx.Add();
        check([&] { io.SaveTable("JBXX", jbxx); });
        check([&] { io.SaveTable("SSL", jbxx); });
        check([&] { io.SaveTables(all, {}); });
        // The comparison includes the counter, so a refused save may not even count itself. The
        // listing shows that no other file was left beside it.
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(dir.Listing().size(), 1u);
    }
}

TEST(FileIODamaged, DamageReportsTheTableEntryAndOffset) {
    TempDir dir;
    Bytes bytes = SampleFile().bytes;
    // Five fees would need 4320 bytes from position 6908 on, up to 11228, but the bill blob ends
    // at 8540.
    PutI64(bytes, SampleFile::kFeeSub + 40, 864 * 5);
    WriteBytes(dir.File("ATemp.dat"), bytes);
    TFBFXDataList jzgc;
    try {
        TFileIO(dir.File("ATemp.dat")).LoadTable("JZGC", jzgc);
        FAIL() << "accepted";
    } catch (const DataFileDamagedError& e) {
        // The entry index counts from zero in the directory, so JZGC is 1. The offset points at
        // the faulty sub-entry at 6844, not at the start of the table's blob, and leads straight
        // to the damage.
        EXPECT_EQ(e.Table(), "JZGC");
        EXPECT_EQ(e.EntryIndex(), 1);
        EXPECT_EQ(e.Offset(), static_cast<int64_t>(SampleFile::kFeeSub));
    }
}

// Fills each byte that carries no meaning with junk and expects loading to ignore it and saving to
// preserve it. Files by other writers may hold such bytes.
TEST(FileIOForeign, UnusedBytesAreAcceptedAndKept) {
    TempDir dir;
    Bytes bytes = SampleFile().bytes;
    for (size_t i = 6; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);  // magic tail
    for (int e = 0; e < 3; ++e) {
        size_t at = SampleFile::EntryAt(e);
        // The names have four letters, so bytes 0 to 4 are in use and the junk starts behind them.
        // It stops before byte 28, where the version begins.
        for (size_t i = 6; i < 28; ++i) bytes[at + i] = 0xEE;   // name tail and padding
        for (size_t i = 48; i < 64; ++i) bytes[at + i] = 0x5A;  // reserved
    }
    // In a sub-entry just the version at 28 and the size at 40 are left intact, since loading
    // depends on these two.
    for (size_t sub : {SampleFile::kFeeSub, SampleFile::kResSub}) {
        bytes[sub] = 9;  // a sub-entry's name is not read
        for (size_t i = 1; i < 28; ++i) bytes[sub + i] = 0x77;
        PutI64(bytes, sub + 32, -12345);  // nor its stored offset
        for (size_t i = 48; i < 64; ++i) bytes[sub + i] = 0x33;
    }
    Append(bytes, Pattern(100, 9));  // after the last blob
    std::string path = dir.File("ATemp.dat");
    WriteBytes(path, bytes);
    TFileIO io(path);

    TFBFXDataList jzgc;
    io.LoadTable("JZGC", jzgc);
    ASSERT_EQ(jzgc.Count(), 1);
    EXPECT_EQ(jzgc.Items(0)->DEQF().Count(), 1);
    EXPECT_EQ(jzgc.Items(0)->DEHL().Count(), 1);
    // Finding the right resource record proves that its position was worked out from the sizes, as
    // the stored offsets are now nonsense.
    EXPECT_EQ(RecordBytes(jzgc.Items(0)->DEHL(), 0), Pattern(704, 4));

    // Saving an empty JBXX removes its 1120 bytes and so changes the offsets of the other tables.
    // Bytes 28 to 47 of an entry may therefore differ; the name part before them and the reserved
    // part after them must not.
    TJBXXDataList jbxx;
    io.SaveTable("JBXX", jbxx);
    Bytes saved = ReadBytes(path);
    EXPECT_TRUE(std::equal(saved.begin() + 6, saved.begin() + 16, bytes.begin() + 6));
    for (int e = 0; e < 3; ++e) {
        size_t at = SampleFile::EntryAt(e);
        EXPECT_TRUE(std::equal(saved.begin() + static_cast<long>(at), saved.begin() + static_cast<long>(at + 28),
                               bytes.begin() + static_cast<long>(at)));
        EXPECT_TRUE(std::equal(saved.begin() + static_cast<long>(at + 48),
                               saved.begin() + static_cast<long>(at + 64), bytes.begin() + static_cast<long>(at + 48)));
    }
    // SampleFile starts with counter 5, and one save has been made.
    EXPECT_EQ(GetI32(saved, 20), 6);
}

TEST(FileIOForeign, LowVersionsReadAsVersionZeroAndLongNamesMatchNothing) {
    TempDir dir;
    // ZYCL stored as version -1: 1016-byte version-0 records. A foreign entry with a
    // name length byte of 200 (read as 25 characters) sits between.
    Bytes v0 = Pattern(1016, 4);
    // The last byte of the old record gets a known value, so that a field at the very end of the
    // 1016 bytes can be checked after the load.
    v0[1015] = 1;  // EvaluationItem
    Bytes bytes = Header(1, 2);
    Bytes foreign = Entry("", 0, 28 + 128, 0);
    // The name field has room for 25 characters. A length of 200 must not make the reader run on
    // into the version and offset; the loop below fills exactly bytes 1 to 25.
    foreign[0] = 200;
    for (size_t i = 1; i < 64 && i < 26; ++i) foreign[i] = 'Z';
    Append(bytes, foreign);
    // Two records of 1016 bytes make 2032. A reader using the 1024-byte size of version 2 would
    // find no whole number of records here.
    Append(bytes, Entry("ZYCL", -1, 28 + 128, 2032));
    Append(bytes, v0);
    Append(bytes, v0);
    std::string path = dir.File("ATemp.dat");
    WriteBytes(path, bytes);
    TFileIO io(path);
    TRCJUnitDataList zycl;
    io.LoadTable("ZYCL", zycl);
    ASSERT_EQ(zycl.Count(), 2);
    EXPECT_EQ(zycl.Rec(1)->EvaluationItem, 1);
    // The expected number is taken from byte 616 of the raw record. It is copied out with memcpy
    // because a double may not be read through a pointer into a byte vector.
    EXPECT_EQ(zycl.Rec(1)->Quantity, [&] {
        double q;
        std::memcpy(&q, v0.data() + 616, 8);
        return q;
    }());
    // Even the 25 characters that fit into the field do not find the entry: a name whose length
    // byte is too large matches no request.
    TRCJUnitDataList none;
    io.LoadTable(std::string(25, 'Z'), none);
    EXPECT_EQ(none.Count(), 0);

    // Saving ZYCL stamps version 2; the foreign entry keeps its bytes.
    io.SaveTable("ZYCL", zycl);
    // ZYCL is the second entry, at 28 + 64 = 92; its version is at +28 and its size at +40. The
    // two records grew from 1016 to 1024 bytes each, so the size is now 2048.
    Bytes saved = ReadBytes(path);
    EXPECT_EQ(GetI32(saved, 28 + 64 + 28), 2);
    EXPECT_EQ(GetI64(saved, 28 + 64 + 40), 2048);
    EXPECT_TRUE(std::equal(foreign.begin(), foreign.begin() + 28, saved.begin() + 28));
}

// ---- atomic writes and the size limit ----

namespace {

// A disk that fills up: the first write stores half of what it is given, every later
// one fails with ENOSPC.
int g_writes = 0;
// The short first write is a success that stored too little, so the writer has to go on with the
// rest; that second call then fails. This leaves a partly written file behind, the state the
// atomic save must hide.
ssize_t DiskFullWrite(int fd, const void* data, size_t size) {
    if (g_writes++ == 0) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

}  // namespace

// The save has to fail after some bytes have reached the disk, and the old file must still be
// there in full.
TEST(FileIOAtomic, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    TFeeCalDataList flsz;
    for (uint32_t i = 0; i < 40; ++i) AddPattern(flsz, i);
    io->SaveTable("FLSZ", flsz);
    Bytes before = ReadBytes(io->FileName());

    io->SetWriteFn(&DiskFullWrite);
    flsz.Delete(0);
    g_writes = 0;
    try {
        io->SaveTable("FLSZ", flsz);
        FAIL() << "no error";
    } catch (const DataFileIOError& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
    // One short write and one failed one: the writer neither gave up after the first nor tried
    // again after the error.
    EXPECT_EQ(g_writes, 2);
    // The group save is put through the same failure. It takes a span, here made of a single
    // table.
    g_writes = 0;
    TFileIO::NamedTable t{"FLSZ", &flsz};
    EXPECT_THROW(io->SaveTables({&t, 1}, {}), DataFileIOError);
    EXPECT_EQ(ReadBytes(io->FileName()), before);
    // Listing leaves out the hidden spare of a replaced file, so this looks for leftover temporary
    // files alone.
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{"ATemp.dat"});

    // A null function brings back the normal write. The same object must work again after two
    // failures, and the entry's size at 28 + 40 shows the 39 remaining records.
    io->SetWriteFn(nullptr);
    io->SaveTable("FLSZ", flsz);
    EXPECT_EQ(GetI64(ReadBytes(io->FileName()), 28 + 40), 39 * 664);
}

// Size is judged before the contents are loaded, so the test needs neither the memory nor the disk
// space of 2 GiB; truncate just extends the files with a hole.
TEST(FileIOLoad, AFileOf2GiBIsRefusedAfterItsHeaderWithoutBeingRead) {
    TempDir dir;
    const std::string path = dir.File("ATemp.dat");
    // Sparse files: a valid empty data file grown to the limit, and zeros beyond it.
    WriteBytes(path, Header(1, 0));
    // The file is exactly as long as the limit, so the limit itself is already too much.
    ASSERT_EQ(::truncate(path.c_str(), TFileIO::kImageLimit), 0);
    const std::string zeros = dir.File("zeros.dat");
    WriteBytes(zeros, Bytes(28, 0));
    // The limit plus a quarter of it, 2684354560 bytes, so this file breaks both rules and shows
    // which check comes first.
    ASSERT_EQ(::truncate(zeros.c_str(), TFileIO::kImageLimit + (TFileIO::kImageLimit >> 2)), 0);

    TJBXXDataList jbxx;
    try {
        TFileIO(path).LoadTable("JBXX", jbxx);
        FAIL() << "accepted";
    } catch (const DataFileTooLargeError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(path), std::string::npos) << what;
        EXPECT_NE(what.find("2147483648 字节"), std::string::npos) << what;
    }
    // A save has to read the old file to keep its other tables, so it meets the same refusal.
    jbxx.Add();
    EXPECT_THROW(TFileIO(path).SaveTable("JBXX", jbxx), DataFileTooLargeError);
    // The header is checked first: zeros are no data file, however large.
    try {
        TFileIO(zeros).LoadTable("JBXX", jbxx);
        FAIL() << "accepted";
    } catch (const DataFileFormatError& e) {
        EXPECT_STREQ(e.what(), "文件标示不对！");
    }
    EXPECT_EQ(dir.Listing().size(), 2u);
}

// The limit also holds for the image about to be written. One FLSZ record gives 28 + 64 + 664 =
// 756 bytes: a limit of 756 refuses it and 757 lets it through. SetImageLimit keeps the test
// small.
TEST(FileIOAtomic, ImagesAtTheSizeLimitAreRefused) {
    TempDir dir;
    auto io = TFileIO::CreateNewFile(dir.File("ATemp.dat"));
    EXPECT_EQ(TFileIO::kImageLimit, int64_t{1} << 31);
    TFeeCalDataList flsz;
    AddPattern(flsz, 1);
    const int64_t size = 28 + 64 + 664;
    io->SetImageLimit(size);
    EXPECT_THROW(io->SaveTable("FLSZ", flsz), DataFileTooLargeError);
    // The refused save left the new file as it was, with counter 1 and no entry.
    EXPECT_EQ(ReadBytes(io->FileName()), Header(1, 0));
    io->SetImageLimit(size + 1);
    io->SaveTable("FLSZ", flsz);
    EXPECT_EQ(ReadBytes(io->FileName()).size(), static_cast<size_t>(size));
}
