// The project database: create, load and save all 22 tables, progress.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "data/database.h"
#include "tests/data/file_builder.h"

using namespace tovk;
using namespace filetest;

namespace {

// The order counts as much as the names: it is the index of each table, the order of the entries
// in the file and the order of the progress calls.
const char* const kOrder[22] = {"JBXX", "FLSZ", "GCHZ", "QTXM",  "LXXM", "JZGC",   "JDGC", "JSGC",
                                "CSXM", "ZYCL", "CJHZ", "JGCL",  "JGJX", "PHB",    "PHBCL", "JXTB",
                                "JXTBCL", "FDJ", "SDJ", "DDJ", "SSL", "SSLGX"};

// Fills every table of a database with a few records of pattern bytes.
void Populate(TYQDataBase& db, uint32_t seed) {
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) {
        TDataList& list = db.TableAt(t);
        // Gives one to three records, depending on seed and table. Table 0 gets two with seed 1
        // and three with seed 2, so a second save has to deal with changed sizes.
        int n = static_cast<int>((seed + static_cast<uint32_t>(t)) % 3) + 1;
        for (int i = 0; i < n; ++i) {
            TDataItem* item = list.AppendBlank();
            // The record number stays below 10, so t * 10 + i is different for each record of a
            // database and a swapped record shows up.
            Bytes p = Pattern(static_cast<size_t>(item->RecordSize()), seed * 97 + static_cast<uint32_t>(t * 10 + i));
            std::memcpy(item->Data(), p.data(), p.size());
            if (auto* bill = dynamic_cast<TFBFXDataItem*>(item)) {
                // The two sub-tables get different counts, one and two rows for the first record,
                // so that mixing them up would be noticed.
                for (int k = 0; k < i + 1; ++k) bill->DEQF().Add();
                for (int k = 0; k < i + 2; ++k) bill->DEHL().Add();
            }
        }
    }
}

// Every record of every table, bill items with their sub-tables, as bytes.
Bytes Dump(TYQDataBase& db) {
    Bytes out;
    // A std::function because the lambda calls itself for the sub-tables, which a plain auto
    // lambda could not do by name.
    std::function<void(const TDataList&)> dump = [&](const TDataList& list) {
        for (const auto& item : list.ItemList()) {
            out.insert(out.end(), item->Data(), item->Data() + item->RecordSize());
            if (auto* bill = dynamic_cast<const TFBFXDataItem*>(item.get())) {
                dump(bill->DEQF());
                dump(bill->DEHL());
            }
        }
        // Ends each list, so that a record which moved from one table to the next changes the dump
        // even though the record bytes stay in the same order. Record bytes may hold 0xFF too, so
        // the dump is fit for comparing, not for parsing.
        out.push_back(0xFF);
    };
    for (int t = 0; t < TYQDataBase::kTableCount; ++t) dump(db.TableAt(t));
    return out;
}

}  // namespace

TEST(Database, TablesInTheirFixedOrder) {
    TempDir dir;
    TYQDataBase db(dir.File("ATemp.dat"));
    for (int i = 0; i < 22; ++i) {
        EXPECT_STREQ(TYQDataBase::CodeAt(i), kOrder[i]);
        EXPECT_EQ(db.Table(kOrder[i]), &db.TableAt(i));
    }
    // Table codes are case-sensitive, and an unknown code gives null, not an exception.
    EXPECT_EQ(db.Table("jbxx"), nullptr);
    EXPECT_EQ(db.Table("ZMQF"), nullptr);
    EXPECT_EQ(&db.JBXX(), db.Table("JBXX"));
    EXPECT_EQ(&db.CSXM(), db.Table("CSXM"));
    EXPECT_EQ(&db.JGJX(), db.Table("JGJX"));
    EXPECT_EQ(&db.SSLGX(), db.Table("SSLGX"));
    EXPECT_EQ(db.GCHZ().VerControl().Version(), 1);
    EXPECT_EQ(db.ZYCL().VerControl().Version(), 2);
}

TEST(Database, CreateMakesTheFolderAndAnEmptyFile) {
    TempDir dir;
    // Neither folder of this path exists yet, and one has a name outside ASCII.
    std::string path = dir.File("我的工程/Temp/ATemp.dat");
    auto db = TYQDataBase::Create(path);
    EXPECT_EQ(db->FileName(), path);
    EXPECT_EQ(ReadBytes(path), Header(1, 0));
    // A new file holds just a header without table entries. Loading treats the missing tables as
    // empty, not as an error.
    db->LoadAll();
    for (int i = 0; i < 22; ++i) EXPECT_EQ(db->TableAt(i).Count(), 0);
}

TEST(Database, CreateOnAnExistingFileOnlyBindsIt) {
    TempDir dir;
    std::string path = dir.File("ATemp.dat");
    Bytes junk = Pattern(300, 3);
    WriteBytes(path, junk);
    // Binding does not look at the content, so the junk is refused only when it is loaded.
    TYQDataBase db(path);
    EXPECT_EQ(ReadBytes(path), junk);
    EXPECT_THROW(db.LoadAll(), DataFileFormatError);
}

TEST(Database, SaveAllOnAnEmptyDatabase) {
    TempDir dir;
    TYQDataBase db(dir.File("ATemp.dat"));
    db.SaveAll();
    // The first number starts at 1 in a new file and grows by one for each table saved: 1 + 22 =
    // 23. The second is the number of entries.
    Bytes expect = Header(23, 22);
    for (const char* code : kOrder) {
        std::string c(code);
        int32_t version = (c == "GCHZ" || c == "QTXM" || c == "LXXM") ? 1
                          : (c == "ZYCL" || c == "CJHZ" || c == "JGCL" || c == "JGJX") ? 2
                                                                                        : 0;
        // The header takes 28 bytes and each entry 64, so 28 + 22 * 64 = 1436 is the end of the
        // entries. The empty tables all carry that same position with length 0.
        Append(expect, Entry(code, version, 1436, 0));
    }
    EXPECT_EQ(ReadBytes(db.FileName()), expect);
    EXPECT_EQ(expect.size(), 1436u);
}

TEST(Database, ProgressComesBeforeEachTableAndTheFileIsWrittenAfterTheLast) {
    TempDir dir;
    TYQDataBase db(dir.File("ATemp.dat"));
    std::vector<std::tuple<int, int, std::string>> calls;
    Bytes before = ReadBytes(db.FileName());
    db.SaveAll([&](int pos, int max, const std::string& text) {
        calls.emplace_back(pos, max, text);
        // Compares the file inside each call, so a write before the last table's progress call
        // would be caught at the position where it happened.
        EXPECT_EQ(ReadBytes(db.FileName()), before) << "written before position " << pos;
    });
    const char* texts[22] = {
        "正在保存基本信息数据...", "正在保存费率设置数据...", "正在保存工程汇总数据...", "正在保存其他项目数据...",
        "正在保存零星项目数据...", "正在保存建筑工程数据...", "正在保存机电工程数据...", "正在保存金属工程数据...",
        "正在保存措施项目数据...", "正在保存主要材料数据...", "正在保存材机汇总数据...", "正在保存甲供材料数据...",
        "正在保存甲供机械数据...", "正在保存配合比数据...", "正在保存配合比材料数据...", "正在保存机械台班数据...",
        "正在保存机械台班材料数据...", "正在保存风单价数据...", "正在保存水单价数据...", "正在保存电电价数据...",
        "正在保存砂石料单价数据...", "正在保存砂石料工序数据...",
    };
    ASSERT_EQ(calls.size(), 22u);
    // Positions start at 1, so the last call reports 22 of 22.
    for (int i = 0; i < 22; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)], std::make_tuple(i + 1, 22, std::string(texts[i])));
    EXPECT_EQ(ReadBytes(db.FileName()).size(), 1436u);
}

TEST(Database, AChangedRecordSurvivesSaveAndLoad) {
    TempDir dir;
    std::string path = dir.File("ATemp.dat");
    {
        // This database goes out of scope before the file is opened again, so the values checked
        // below can come only from the file.
        TYQDataBase db(path);
        db.LoadAll();
        db.GCHZ().Add();
        db.GCHZ().Rec(0)->Total = 12.5;
        db.GCHZ().Rec(0)->Name.set("建筑工程");
        int b = db.JDGC().Add();
        db.JDGC().Items(b)->DEHL().Add();
        db.JDGC().Items(b)->DEHL().Rec(0)->Quantity = 3.5;
        db.SaveAll();
    }
    TYQDataBase db(path);
    db.LoadAll();
    ASSERT_EQ(db.GCHZ().Count(), 1);
    EXPECT_EQ(db.GCHZ().Rec(0)->Total, 12.5);
    EXPECT_EQ(db.GCHZ().Rec(0)->Name.get(), "建筑工程");
    // Never set above, so it shows that untouched fields of a new record stay zero through saving
    // and loading.
    EXPECT_EQ(db.GCHZ().Rec(0)->Level, 0);
    ASSERT_EQ(db.JDGC().Count(), 1);
    ASSERT_EQ(db.JDGC().Items(0)->DEHL().Count(), 1);
    EXPECT_EQ(db.JDGC().Items(0)->DEHL().Rec(0)->Quantity, 3.5);
    // Only DEHL got a row. An empty DEQF shows that the two sub-tables are not exchanged on the
    // way.
    EXPECT_EQ(db.JDGC().Items(0)->DEQF().Count(), 0);
    // One save of the whole database raises the number at offset 20 from 1 to 23, one step per
    // table, whether or not the table has records.
    EXPECT_EQ(GetI32(ReadBytes(path), 20), 23);
}

TEST(Database, SaveAllEqualsTableByTableSavesAndLoadAllEqualsTableByTableLoads) {
    TempDir dir;
    // Two rounds: the second saves over a file that already holds every table, with
    // different sizes, so that blobs move and spare bytes appear.
    std::string batched = dir.File("batched.dat");
    std::string literal = dir.File("literal.dat");
    for (uint32_t round = 1; round <= 2; ++round) {
        TYQDataBase db(batched);
        Populate(db, round);
        db.SaveAll();
        TFileIO io(literal);
        // Made in the first round alone, so that the second one saves over the old content here
        // just as it does in the batched file.
        if (round == 1) TFileIO::CreateNewFile(literal);
        // The reference is written one table at a time in the fixed order. Another order would
        // place entries and blobs differently and break the byte comparison.
        for (int t = 0; t < 22; ++t) io.SaveTable(kOrder[t], db.TableAt(t));
        ASSERT_TRUE(SameBytes(ReadBytes(batched), ReadBytes(literal))) << "round " << round;

        TYQDataBase loaded(batched);
        loaded.LoadAll();
        // Both ways of loading start from an empty database and read the same file, so a
        // difference in the dumps points to the loading.
        TYQDataBase one(batched);
        for (int t = 0; t < 22; ++t) one.FileIO().LoadTable(kOrder[t], one.TableAt(t));
        EXPECT_EQ(Dump(loaded), Dump(db));
        EXPECT_EQ(Dump(one), Dump(db));
    }
    // 1 for the new file and 22 for each of the two rounds.
    EXPECT_EQ(GetI32(ReadBytes(batched), 20), 45);
}

TEST(Database, AFailedLoadOrSaveChangesNothing) {
    TempDir dir;
    std::string path = dir.File("ATemp.dat");
    {
        TYQDataBase db(path);
        Populate(db, 4);
        db.SaveAll();
    }
    // Damage the last table's blob: nothing of the earlier tables may be loaded.
    Bytes bytes = ReadBytes(path);
    // The entry of table 21, the last one, starts at 28 + 64 * 21 = 1372, and the changed number
    // is 40 bytes into it. The tables before it stay intact, so a loader that filled them one by
    // one would leave records behind.
    PutI64(bytes, 28 + 64 * 21 + 40, 575);
    WriteBytes(path, bytes);
    TYQDataBase db(path);
    EXPECT_THROW(db.LoadAll(), DataFileDamagedError);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(db.TableAt(i).Count(), 0) << kOrder[i];
    // Gives the save new content, so an unchanged file afterwards means that nothing was written,
    // not that there was nothing to write.
    Populate(db, 5);
    int calls = 0;
    EXPECT_THROW(db.SaveAll([&](int, int, const std::string&) { ++calls; }), DataFileDamagedError);
    EXPECT_EQ(ReadBytes(path), bytes);
    // The database file is the single entry left in the folder, so the failed save leaves no
    // temporary file behind.
    EXPECT_EQ(dir.Listing().size(), 1u);
}
