// Project archives: round trip, cross-checks with Debian's zip and unzip, and one
// damaged archive per kind of damage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "data/archive.h"
#include "data/database.h"
#include "data/work_folder.h"
#include "data/globals.h"
#include "data/base/gbk.h"
#include "data/base/posix_file.h"
#include "data/base/deflate_stream.h"
#include "data/base/zip_format.h"
#include "data/base/zip_reader.h"
#include "data/base/zip_writer.h"
#include "tests/data/zip_fixtures.h"
#include "tests/support/globals_guard.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i += 8) {
        uint64_t v = rng();
        for (size_t k = 0; k < 8 && i + k < n; ++k) s[i + k] = static_cast<char>(v >> (8 * k));
    }
    return s;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a message is Chinese apart from the file and entry names in it and the
// system's error text in its detail: no English word of four letters or more.
bool IsChineseMessage(std::string message, const std::string& path) {
    for (size_t at; (at = message.find(path)) != std::string::npos;) message.erase(at, path.size());
    const std::string detail = "（系统信息：";
    if (size_t at = message.find(detail); at != std::string::npos) message.erase(at);
    size_t run = 0;
    for (char c : message) {
        run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run >= 4) return false;
    }
    return true;
}

uint32_t GetLE32(const std::string& s, size_t p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[p + static_cast<size_t>(i)]);
    return v;
}

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitApplicationPaths(tmp.path().string()));
        contents = {
            {"ATemp.zb", ""},
            {"ATemp.tb", "x"},
            {"FLSZ.ini", Utf8ToGbk("[费率设置]\r\n工程性质=新建\r\n")},
            {"ATemp.arr", RandomBytes(3000, 1)},
            {"ATemp.dat", RandomBytes(300000, 2)},
        };
        for (auto& [name, bytes] : contents) WriteBytes(fs::path(g_TempPath) / name, bytes);
    }

    // An archive of the given entries written to a file.
    fs::path Fixture(const std::string& name, const std::string& bytes) {
        fs::path p = tmp / name;
        WriteBytes(p, bytes);
        return p;
    }

    GlobalsGuard globals;
    TempDir tmp;
    std::vector<std::pair<std::string, std::string>> contents;
};

TEST_F(ArchiveTest, RoundTripsTheFiveFilesUnderBareNames) {
    contents[4].second = RandomBytes(20 << 20, 2);
    WriteBytes(fs::path(g_TempPath) / "ATemp.dat", contents[4].second);
    fs::path sl = tmp / "工程.SL";
    ASSERT_TRUE(PackProject(sl.string(), ""));
    std::string bytes = ReadBytes(sl);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "\xAF\x88\x25\x1B");

    ZipReader reader(kProjectZipSignatures);
    ASSERT_EQ(reader.Open(sl), ZipReader::OpenResult::Ok);
    ASSERT_EQ(reader.Entries().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reader.Entries()[i].name, kPackedWorkFiles[i]);
        EXPECT_EQ(reader.Entries()[i].method, 8);
    }
    // The standard signatures find nothing in it.
    ZipReader standard(kStandardZipSignatures);
    EXPECT_EQ(standard.Open(sl), ZipReader::OpenResult::NoEntries);

    fs::path out = tmp / "out";
    ASSERT_TRUE(UnpackProject(sl.string(), out.string(), ""));
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"ATemp.arr", "ATemp.dat", "ATemp.tb", "ATemp.zb", "FLSZ.ini"}));
    for (auto& [name, expect] : contents) EXPECT_EQ(ReadBytes(out / name), expect) << name;
}

TEST_F(ArchiveTest, SwappedToStandardSignaturesPassesUnzip) {
    fs::path sl = tmp / "a.SL";
    ASSERT_TRUE(PackProject(sl.string(), ""));
    fs::path zip = Fixture("a.zip", SwapSignatures(ReadBytes(sl), kProjectZipSignatures, kStandardZipSignatures));
    EXPECT_EQ(Shell("unzip -t " + zip.string()), 0);

    ASSERT_TRUE(PackProject(sl.string(), "Pw2025abc"));
    fs::path enc = Fixture("enc.zip", SwapSignatures(ReadBytes(sl), kProjectZipSignatures, kStandardZipSignatures));
    EXPECT_EQ(Shell("unzip -t -P Pw2025abc " + enc.string()), 0);
    EXPECT_NE(Shell("unzip -t -P wrong " + enc.string()), 0);
    fs::path out = tmp / "unzipped";
    ASSERT_EQ(Shell("unzip -q -P Pw2025abc " + enc.string() + " -d " + out.string()), 0);
    EXPECT_EQ(ReadBytes(out / "ATemp.dat"), contents[4].second);
}

TEST_F(ArchiveTest, ReadsArchivesOfDebianZipWithOurSignatures) {
    fs::path src = tmp / "src";
    fs::create_directories(src / "sub");
    WriteBytes(src / "setinfo.ini", "[setting]\r\nmakside=1\r\n");
    WriteBytes(src / "sub" / "start.jpg", RandomBytes(5000, 3));
    // Plain, with a folder entry; then encrypted, with one entry streamed from stdin
    // (flag bit 3: the password check byte comes from the time).
    ASSERT_EQ(Shell("cd " + src.string() + " && zip -q -r plain.zip setinfo.ini sub"), 0);
    ASSERT_EQ(Shell("cd " + src.string() + " && zip -q -P s3cret enc.zip setinfo.ini sub/start.jpg"), 0);
    ASSERT_EQ(Shell("cd " + src.string() + " && printf 'streamed data' | zip -q -P s3cret enc.zip -"), 0);

    fs::path plain = Fixture("plain.SL", SwapSignatures(ReadBytes(src / "plain.zip"), kStandardZipSignatures,
                                                        kProjectZipSignatures));
    fs::path out = tmp / "out";
    ASSERT_TRUE(UnpackProject(plain.string(), out.string(), ""));
    EXPECT_EQ(ReadBytes(out / "sub" / "start.jpg"), ReadBytes(src / "sub" / "start.jpg"));
    EXPECT_EQ(ReadBytes(out / "setinfo.ini"), ReadBytes(src / "setinfo.ini"));

    std::string encBytes = ReadBytes(src / "enc.zip");
    fs::path enc = Fixture("setinfo", SwapSignatures(encBytes, kStandardZipSignatures, kProjectZipSignatures));
    ZipReader reader(kProjectZipSignatures);
    ASSERT_EQ(reader.Open(enc), ZipReader::OpenResult::Ok);
    ASSERT_EQ(reader.Entries().size(), 3u);
    EXPECT_TRUE(reader.Entries()[2].flags & 8);
    EXPECT_TRUE(reader.Entries()[2].IsEncrypted());

    fs::path work = tmp / "work";
    std::string error;
    ASSERT_EQ(UnpackStartupArchive(enc.string(), work.string(), "s3cret", &error), StartupArchiveStatus::Extracted)
        << error;
    // Base names only.
    EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"-", "setinfo.ini", "start.jpg"}));
    EXPECT_EQ(ReadBytes(work / "-"), "streamed data");
    EXPECT_EQ(ReadBytes(work / "start.jpg"), ReadBytes(src / "sub" / "start.jpg"));

    EXPECT_EQ(UnpackStartupArchive(enc.string(), (tmp / "w2").string(), "wrong"), StartupArchiveStatus::Failed);
    EXPECT_FALSE(UnpackProject(enc.string(), (tmp / "w3").string(), ""));  // projects pass no password
}

TEST_F(ArchiveTest, StartupStatusTellsNoEntryFromFailure) {
    fs::path pk = Fixture("pk.zip", BuildZip({StoredEntry("a", "1")}, kStandardZipSignatures));
    EXPECT_EQ(UnpackStartupArchive(pk.string(), (tmp / "w").string(), "pw"), StartupArchiveStatus::NoEntries);
    EXPECT_EQ(UnpackStartupArchive((tmp / "missing").string(), (tmp / "w").string(), "pw"),
              StartupArchiveStatus::Failed);
    fs::path bad = Fixture("bad", BuildZip({StoredEntry("../a", "1")}, kProjectZipSignatures));
    EXPECT_EQ(UnpackStartupArchive(bad.string(), (tmp / "w").string(), "pw"), StartupArchiveStatus::Failed);
}

TEST_F(ArchiveTest, RefusesDamagedAndForeignArchives) {
    const ZipSignatures& P = kProjectZipSignatures;
    std::string good = BuildZip({StoredEntry("a.txt", "hello"), DeflatedEntry("b.txt", std::string(1000, 'b'))}, P);
    std::string flipped = good;
    flipped[30 + 5 + 1] ^= 0x01;  // one byte of a.txt's data
    RawEntry oversize = DeflatedEntry("big.txt", std::string(100000, 'x'));
    oversize.size = 10;
    RawEntry method12 = StoredEntry("m12", "abc");
    method12.method = 12;
    RawEntry method99 = StoredEntry("m99", "abc");
    method99.method = 99;
    RawEntry strong = StoredEntry("s", "abc");
    strong.flags = 0x41;
    RawEntry truncatedStream = DeflatedEntry("t.txt", RandomBytes(5000, 4));
    truncatedStream.data.resize(truncatedStream.data.size() / 2);
    RawEntry undersize = DeflatedEntry("sh.txt", std::string(70000, 's'));
    undersize.size = 70001;
    RawEntry badCrc = DeflatedEntry("crc.txt", std::string(300000, 'c') + RandomBytes(300000, 5));
    badCrc.crc ^= 1;

    const char* notArchive = "不是本程序的压缩文件";
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;  // part of the error message
    } cases[] = {
        {"standard zip", BuildZip({StoredEntry("a.txt", "hello")}, kStandardZipSignatures), notArchive},
        {"truncated file", good.substr(0, good.size() - 10), notArchive},
        {"wrong comment length", BuildZip({StoredEntry("a.txt", "hello")}, P, "note", 1), notArchive},
        {"zero entries", BuildZip({}, P), notArchive},
        {"empty file", "", notArchive},
        {"flipped data byte", flipped, "a.txt 的 CRC 校验不符"},
        {"dot-dot", BuildZip({StoredEntry("../x", "evil")}, P), "条目名不安全"},
        {"absolute", BuildZip({StoredEntry("/etc/x", "evil")}, P), "条目名不安全"},
        {"backslash dot-dot", BuildZip({StoredEntry("a\\..\\..\\x", "evil")}, P), "条目名不安全"},
        {"drive letter", BuildZip({StoredEntry("C:x", "evil")}, P), "条目名不安全"},
        {"inflates past declared size", BuildZip({oversize}, P), "big.txt 解压后超过声明的 10 字节"},
        {"compressed stream cut short", BuildZip({truncatedStream}, P), "t.txt 的压缩数据已损坏或不完整"},
        {"inflates short of declared size", BuildZip({undersize}, P), "sh.txt 解压后不足声明的 70001 字节"},
        {"deflated data against its CRC", BuildZip({badCrc}, P), "crc.txt 的 CRC 校验不符"},
        {"method 12", BuildZip({method12}, P), "m12 使用了不支持的压缩方法 12"},
        {"method 99", BuildZip({method99}, P), "m99 使用了不支持的压缩方法 99"},
        {"strong encryption", BuildZip({strong}, P), "s 使用了不支持的强加密"},
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path arc = Fixture("case" + std::to_string(n), c.bytes);
        fs::path parent = tmp / ("d" + std::to_string(n++));
        fs::path dest = parent / "dest" / "deeper";
        fs::create_directories(dest);
        std::string error;
        EXPECT_FALSE(UnpackProject(arc.string(), dest.string(), "", &error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        // A message for the user: Chinese, naming the archive.
        EXPECT_NE(error.find(arc.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(IsChineseMessage(error, arc.string())) << c.name << ": " << error;
        // Nothing at all was written, inside the destination or beside it.
        EXPECT_TRUE(FilesIn(dest).empty()) << c.name;
        EXPECT_EQ(FilesIn(parent / "dest"), std::vector<std::string>{"deeper"}) << c.name;
        EXPECT_FALSE(fs::exists("/etc/x")) << c.name;
    }
}

// Entries that share local data, and declared sizes beyond the target's free space,
// are refused before anything is extracted.
TEST_F(ArchiveTest, RefusesSharedDataAndSizesBeyondTheFreeSpaceBeforeExtracting) {
    // Eight central entries all pointing at the first local header: a small file that
    // would extract eight times its declared size.
    std::vector<RawEntry> same;
    for (int i = 0; i < 8; ++i) same.push_back(DeflatedEntry("d" + std::to_string(i), std::string(1 << 20, '\0')));
    std::string shared = BuildZip(same, kProjectZipSignatures);
    const size_t end = shared.size() - 22;
    for (size_t p = GetLE32(shared, end + 16); p < end; p += 46 + 2) shared.replace(p + 42, 4, std::string(4, '\0'));

    // Many small entries, each declaring almost 4 GiB: far more than any disk holds.
    std::vector<RawEntry> huge;
    for (int i = 0; i < 4000; ++i) {
        RawEntry e = StoredEntry("h" + std::to_string(i), "");
        e.method = 8;
        e.data = std::string("\x03\x00", 2);  // an empty deflate stream
        e.size = 0xFFFFFFF0u;
        huge.push_back(std::move(e));
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"shared data", shared, "多个条目指向同一段数据"},
        {"beyond the free space", BuildZip(huge, kProjectZipSignatures), "字节可用空间，未解压"},
    };
    for (const auto& c : cases) {
        fs::path arc = Fixture(std::string(c.name) + ".SL", c.bytes);
        fs::path dest = tmp / c.name;
        std::string error;
        EXPECT_FALSE(UnpackProject(arc.string(), dest.string(), "", &error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(arc.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(FilesIn(dest).empty()) << c.name;
    }
}

// Opening a project reads its work files whole, so each is bounded by what it can
// hold before anything is extracted: an entry declaring one byte more than its bound
// is refused with its name and its bound (an empty stream stands in for the data, so
// the 2 GiB data file costs nothing here), also under "./"; each bound itself extracts.
TEST_F(ArchiveTest, RefusesWorkFilesBeyondTheirBoundsBeforeExtracting) {
    auto declared = [](const std::string& name, uint64_t size) {
        RawEntry e = StoredEntry(name, "");
        e.method = 8;
        e.data = std::string("\x03\x00", 2);  // an empty deflate stream
        e.size = static_cast<uint32_t>(size);
        return e;
    };
    const struct {
        const char* entry;
        uint64_t bound;
    } cases[] = {
        {"ATemp.zb", kMaxNotesBytes},      {"ATemp.tb", kMaxNotesBytes},   {"FLSZ.ini", kMaxFeeChoicesBytes},
        {"ATemp.arr", kMaxAttributeFileBytes}, {"ATemp.dat", kMaxDataFileBytes}, {"./ATemp.arr", kMaxAttributeFileBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const fs::path arc = Fixture(
            "over.SL", BuildZip({DeflatedEntry("ATemp1.dat", "x"), declared(c.entry, c.bound + 1)}, kProjectZipSignatures));
        const fs::path dest = tmp / "over";
        std::string error;
        EXPECT_FALSE(UnpackProject(arc.string(), dest.string(), "", &error));
        EXPECT_NE(error.find(arc.string()), std::string::npos) << error;
        EXPECT_NE(error.find(std::to_string(c.bound + 1) + " 字节，超过上限 " + std::to_string(c.bound) + " 字节，未解压"),
                  std::string::npos)
            << error;
        EXPECT_TRUE(FilesIn(dest).empty());
    }
    // Inflating for real: 64 MiB of zeros as the attribute file, refused from its
    // 64 KiB of packed data with the peak memory raised by less than 4 MiB.
    const fs::path zeros =
        Fixture("zeros.SL", BuildZip({DeflatedEntry("ATemp.arr", std::string(64 << 20, '\0'))}, kProjectZipSignatures));
    std::string error;
    {
        const PeakMemory peak;
        EXPECT_FALSE(UnpackProject(zeros.string(), (tmp / "zeros").string(), "", &error));
        EXPECT_LT(peak.Growth(), 4ll << 20) << "bytes more at the peak";
    }
    EXPECT_NE(error.find("ATemp.arr（工程属性）解压后有 67108864 字节"), std::string::npos) << error;
    EXPECT_TRUE(FilesIn(tmp / "zeros").empty());

    // At their bounds the small ones extract; the start-up archive has no work files.
    const fs::path atBound =
        Fixture("bound.SL", BuildZip({DeflatedEntry("FLSZ.ini", std::string(kMaxFeeChoicesBytes, ';')),
                                      DeflatedEntry("ATemp.arr", std::string(kMaxAttributeFileBytes, 'a'))},
                                     kProjectZipSignatures));
    ASSERT_TRUE(UnpackProject(atBound.string(), (tmp / "bound").string(), "", &error)) << error;
    EXPECT_EQ(fs::file_size(tmp / "bound" / "ATemp.arr"), kMaxAttributeFileBytes);
    const fs::path startup = Fixture(
        "setinfo",
        BuildZip({DeflatedEntry("ATemp.arr", std::string(kMaxAttributeFileBytes + 1, 'a'))}, kProjectZipSignatures));
    EXPECT_EQ(UnpackStartupArchive(startup.string(), (tmp / "startup").string(), ""), StartupArchiveStatus::Extracted);
}

TEST_F(ArchiveTest, ExtractsAnEntryNameOfTheFullLegalLength) {
    const std::string name(250, 'n');
    fs::path arc = Fixture("long.SL", BuildZip({DeflatedEntry(name, "long name")}, kProjectZipSignatures));
    fs::path dest = tmp / "dest";
    std::string error;
    ASSERT_TRUE(UnpackProject(arc.string(), dest.string(), "", &error)) << error;
    EXPECT_EQ(ReadBytes(dest / name), "long name");
    EXPECT_EQ(FilesIn(dest), std::vector<std::string>{name});  // no temporary file left
}

TEST_F(ArchiveTest, ReplacesPlantedSymlinkAndRefusesLinkedFolders) {
    fs::path sl = tmp / "a.SL";
    ASSERT_TRUE(PackProject(sl.string(), ""));
    fs::path outside = tmp / "outside";
    fs::create_directories(outside);
    WriteBytes(outside / "victim", "keep");
    fs::path dest = tmp / "dest";
    fs::create_directories(dest);
    fs::create_symlink(outside / "victim", dest / "ATemp.dat");
    ASSERT_TRUE(UnpackProject(sl.string(), dest.string(), ""));
    EXPECT_FALSE(fs::is_symlink(dest / "ATemp.dat"));
    EXPECT_EQ(ReadBytes(dest / "ATemp.dat"), contents[4].second);
    EXPECT_EQ(ReadBytes(outside / "victim"), "keep");

    // A stored folder whose place holds a symbolic link to elsewhere.
    fs::path arc = Fixture("sub.SL", BuildZip({StoredEntry("sub/x", "evil")}, kProjectZipSignatures));
    fs::path dest2 = tmp / "dest2";
    fs::create_directories(dest2);
    fs::create_directory_symlink(outside, dest2 / "sub");
    EXPECT_FALSE(UnpackProject(arc.string(), dest2.string(), ""));
    EXPECT_FALSE(fs::exists(outside / "x"));
}

TEST_F(ArchiveTest, AppliesStoredReadOnlyAttributeAndOverwritesReadOnlyFiles) {
    RawEntry ro = StoredEntry("ro.txt", "new");
    ro.externalAttributes = 0x21;
    fs::path arc = Fixture("ro.SL", BuildZip({ro}, kProjectZipSignatures));
    fs::path dest = tmp / "dest";
    fs::create_directories(dest);
    WriteBytes(dest / "ro.txt", "old");
    fs::permissions(dest / "ro.txt", fs::perms::owner_read);
    ASSERT_TRUE(UnpackProject(arc.string(), dest.string(), ""));
    EXPECT_EQ(ReadBytes(dest / "ro.txt"), "new");
    auto perms = fs::status(dest / "ro.txt").permissions();
    EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
}

TEST_F(ArchiveTest, FailedPackLeavesOldArchiveAndPackReplacesReadOnlyArchive) {
    fs::path sl = tmp / "a.SL";
    WriteBytes(sl, "old archive");
    fs::permissions(sl, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(PackProject(sl.string(), ""));
    EXPECT_EQ(ReadBytes(sl).substr(0, 4), "\xAF\x88\x25\x1B");

    const std::string before = ReadBytes(sl);
    fs::remove(fs::path(g_TempPath) / "ATemp.tb");
    std::string error;
    EXPECT_FALSE(PackProject(sl.string(), "", &error));
    EXPECT_NE(error.find("ATemp.tb"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(sl), before);
    EXPECT_EQ(FilesIn(tmp.path()), (std::vector<std::string>{"a.SL", "我的工程"}));  // no temporary file left
}

TEST_F(ArchiveTest, AnEntryNameTooLongForTheHeaderIsNamedAsTheCause) {
    ZipWriter writer(tmp / "long.SL", kProjectZipSignatures);
    EXPECT_FALSE(writer.AddFile(fs::path(g_TempPath) / "ATemp.tb", std::string(65536, 'n')));
    EXPECT_NE(writer.Error().find("65535"), std::string::npos) << writer.Error();
    EXPECT_EQ(writer.Error().find("too many entries"), std::string::npos) << writer.Error();
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(tmp / "long.SL"));
}

// Bytes like a data file's: records of repeated texts and numbers with a little
// noise, so that deflate finds matches near and far.
std::string RecordLikeBytes(size_t n, unsigned seed) {
    static const char* const kTexts[] = {"土方开挖", "混凝土浇筑 C25", "钢筋制作与安装", "m3", "t", "{1B2C-77}", "0.00"};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 64);
    while (s.size() < n) {
        s += kTexts[rng() % 7];
        const uint32_t v = rng();
        s.append(reinterpret_cast<const char*>(&v), rng() % 3);
        s.append(rng() % 24, '\0');
    }
    s.resize(n);
    return s;
}

// A large entry deflated in pieces on eight threads is one standard deflate stream:
// the earlier in-memory inflater, the extraction and Debian's unzip all give back
// the bytes, and the archive is about as small as one zlib stream of level 6.
TEST_F(ArchiveTest, AnEntryDeflatedInPiecesOnEightThreadsReadsEverywhere) {
    // 6 pieces of 4 MiB and a part one, with a stretch of random bytes that deflate
    // stores as they are.
    std::string data = RecordLikeBytes(18 << 20, 7) + RandomBytes(3 << 20, 8) + RecordLikeBytes(3000001, 9);
    contents[4].second = data;
    WriteBytes(fs::path(g_TempPath) / "ATemp.dat", data);
    auto pack = [&](const fs::path& archive, unsigned threads) {
        ZipWriter writer(archive, kProjectZipSignatures);
        writer.SetThreads(threads);
        for (auto& [name, bytes] : contents) ASSERT_TRUE(writer.AddFile(fs::path(g_TempPath) / name, name)) << writer.Error();
        ASSERT_TRUE(writer.Finish()) << writer.Error();
    };
    const fs::path pieces = tmp / "pieces.SL", whole = tmp / "whole.SL";
    pack(pieces, 8);
    pack(whole, 1);

    ZipReader reader(kProjectZipSignatures), single(kProjectZipSignatures);
    ASSERT_EQ(reader.Open(pieces), ZipReader::OpenResult::Ok);
    ASSERT_EQ(single.Open(whole), ZipReader::OpenResult::Ok);
    const ZipEntry& dat = reader.Entries()[4];
    EXPECT_EQ(dat.size, data.size());
    EXPECT_EQ(dat.crc, Crc(data));
    // Deflated in pieces, not in one: a different stream of about the same size.
    EXPECT_NE(dat.compressedSize, single.Entries()[4].compressedSize);
    EXPECT_LE(static_cast<double>(dat.compressedSize), 1.02 * static_cast<double>(RawDeflate(data).size()));
    for (size_t i = 0; i < contents.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(reader.Read(reader.Entries()[i], bytes)) << reader.Error();
        EXPECT_TRUE(bytes == contents[i].second) << contents[i].first;
    }
    for (const fs::path& archive : {pieces, whole}) {
        const fs::path out = tmp / ("out-" + archive.stem().string());
        std::string error;
        ASSERT_TRUE(UnpackProject(archive.string(), out.string(), "", &error)) << error;
        for (auto& [name, expect] : contents) EXPECT_TRUE(ReadBytes(out / name) == expect) << archive << " " << name;
    }

    const fs::path zip = Fixture("pieces.zip", SwapSignatures(ReadBytes(pieces), kProjectZipSignatures,
                                                              kStandardZipSignatures));
    EXPECT_EQ(Shell("unzip -t " + zip.string()), 0);
    const fs::path unzipped = tmp / "unzipped";
    ASSERT_EQ(Shell("unzip -q " + zip.string() + " -d " + unzipped.string()), 0);
    for (auto& [name, expect] : contents) EXPECT_TRUE(ReadBytes(unzipped / name) == expect) << name;
}

// The project's data file of kBills bill items saved with and without a stream, and
// packed alone with three threads: the road of the project save.
class StreamedSaveTest : public ArchiveTest {
protected:
    static constexpr int kBills = 2600;  // about 14 MB: three pieces, a part one and the small first
    static constexpr uint64_t kFirstPiece = 64 << 10, kPiece = 4 << 20, kWindow = 32 << 10;
    // The bill records' bytes differ from bill to bill, in a pattern of 40.
    static void FillBills(TYQDataBase& db) {
        db.JZGC().Clear();
        for (int b = 0; b < kBills; ++b) {
            TDataItem* bill = db.JZGC().AppendBlank();
            const std::string words = RecordLikeBytes(96, static_cast<unsigned>(b % 40));
            for (int at = 0; at + 96 <= bill->RecordSize(); at += 96) std::memcpy(bill->Data() + at, words.data(), 96);
        }
    }
    void SetUp() override {
        ArchiveTest::SetUp();
        dat = fs::path(g_TempPath) / "ATemp.dat";
        fs::remove(dat);
        db = std::make_unique<TYQDataBase>(dat.string());
        FillBills(*db);
        db->SaveAll();  // every table's entry; later saves keep the file's layout
        ASSERT_GT(fs::file_size(dat), 13u << 20);
        bills = BillsAt();
    }
    // Packs the data file alone with three threads, from the stream when given; the
    // archive's bytes.
    std::string Pack(const std::string& name, DeflateStream* stream) {
        const fs::path archive = tmp / name;
        ZipWriter writer(archive, kProjectZipSignatures);
        writer.SetThreads(3);
        EXPECT_TRUE(writer.AddFile(dat, "ATemp.dat", stream)) << writer.Error();
        EXPECT_TRUE(writer.Finish()) << writer.Error();
        return ReadBytes(archive);
    }
    // The data file's entry in an archive, read with its CRC checked.
    std::string EntryOf(const std::string& archive) {
        ZipReader reader(kProjectZipSignatures);
        std::string bytes;
        EXPECT_EQ(reader.Open(tmp / archive), ZipReader::OpenResult::Ok);
        EXPECT_TRUE(reader.Read(reader.Entries().at(0), bytes)) << reader.Error();
        return bytes;
    }
    // A project save: the data file saved with a stream that takes the kept pieces,
    // then packed; the stream's count of pieces taken from the kept ones.
    size_t SaveAndPack(const std::string& name) {
        DeflateStream stream(3, &kept);
        db->SaveAll({}, {}, &stream);
        Pack(name, &stream);
        EXPECT_TRUE(stream.Taken()) << name;
        return stream.Reused();
    }
    size_t Pieces() const { return 1 + (fs::file_size(dat) - kFirstPiece + kPiece - 1) / kPiece; }
    // Where bill b's record lies in the data file: the bills are the file's only rows,
    // each followed by its two empty sub-entries.
    uint64_t BillOffset(int b) const { return bills + static_cast<uint64_t>(b) * (5504 + 64 + 64); }
    // Where the bills' blob begins, from the directory.
    uint64_t BillsAt() const {
        const std::string head = ReadBytes(dat).substr(0, 28 + 64 * 22);
        for (size_t e = 28; e + 64 <= head.size(); e += 64)
            if (head.compare(e, 5, "\x04JZGC") == 0) {
                uint64_t offset = 0;
                std::memcpy(&offset, head.data() + e + 32, sizeof offset);
                return offset;
            }
        ADD_FAILURE() << "no JZGC entry";
        return 0;
    }

    fs::path dat;  // the work folder's data file
    std::unique_ptr<TYQDataBase> db;
    uint64_t bills = 0;
    DeflatedPieceCache kept;
};

// A data file deflated while it is saved (its header and directory written last, its
// bill table filled as the save reaches it, as the project window does) is packed
// from the pieces deflated then, byte for byte as packing it afterwards gives; the
// next save takes the pieces whose bytes did not change, also after saves without a
// stream. A stream that did not follow the file to its end is left and the file
// deflated anew: the file was written again after, or its save failed, or the stream
// had one thread.
TEST_F(StreamedSaveTest, ADataFileDeflatedWhileItIsSavedPacksAsPackingItAfterwards) {
    auto fillBills = [&](int table) {
        if (std::string_view(TYQDataBase::CodeAt(table)) == "JZGC") FillBills(*db);
    };
    DeflateStream stream(3, &kept);
    db->SaveAll({}, fillBills, &stream);
    const std::string streamed = Pack("streamed.SL", &stream);
    EXPECT_TRUE(stream.Taken());
    EXPECT_EQ(stream.Reused(), 0u);
    EXPECT_TRUE(streamed == Pack("afterwards.SL", nullptr));
    EXPECT_TRUE(EntryOf("streamed.SL") == ReadBytes(dat));

    // The next save takes from the kept pieces every one whose bytes (and the 32 KiB
    // before them) did not change: all but the first (the header counts the saves)
    // and the one holding the changed bill (and the next, when the change lies in
    // its dictionary). The entry is still the one packing the file afterwards gives.
    const size_t pieces = Pieces();
    std::memset(db->JZGC().Items(kBills / 2)->Bytes() + 100, 0x5A, 8);
    DeflateStream next(3, &kept);
    db->SaveAll({}, {}, &next);
    EXPECT_TRUE(Pack("next.SL", &next) == Pack("next-afterwards.SL", nullptr));
    EXPECT_TRUE(next.Taken());
    EXPECT_GE(next.Reused(), pieces - 3);
    EXPECT_LE(next.Reused(), pieces - 2);
    EXPECT_TRUE(EntryOf("next.SL") == ReadBytes(dat));
    // Saved once more without a stream: the pieces are proven by the bytes alone.
    db->SaveAll();
    DeflateStream third(3, &kept);
    db->SaveAll({}, {}, &third);
    EXPECT_TRUE(Pack("third.SL", &third) == Pack("third-afterwards.SL", nullptr));
    EXPECT_EQ(third.Reused(), pieces - 1);
    EXPECT_TRUE(EntryOf("third.SL") == ReadBytes(dat));

    struct Case {
        const char* what;
        unsigned threads;
        std::function<void(DeflateStream&)> save;
    } cases[] = {
        {"written again after", 3, [&](DeflateStream& s) { db->SaveAll({}, {}, &s); db->SaveAll(); }},
        {"a failed save", 3,
         [&](DeflateStream& s) {
             auto failAtBills = [&](int table) {
                 if (table == 5) throw std::runtime_error("stop");
             };
             EXPECT_THROW(db->SaveAll({}, failAtBills, &s), std::runtime_error);
         }},
        {"one thread", 1, [&](DeflateStream& s) { db->SaveAll({}, {}, &s); }},
    };
    for (const Case& c : cases) {
        DeflateStream s(c.threads);
        c.save(s);
        const std::string name = std::string(c.what) + ".SL";
        Pack(name, &s);
        EXPECT_FALSE(s.Taken()) << c.what;
        EXPECT_TRUE(EntryOf(name) == ReadBytes(dat)) << c.what;
    }
}

// A kept piece is taken only for the very bytes it was made from, whatever the file
// on the disk says of itself: after an edit and two saves without a stream (as every
// command that saves the grids first makes) the data file is back on the kept
// pieces' file, of the same size, and here of the same modification time too, as a
// file system with coarse times gives it. The edited bytes reach the archive.
TEST_F(StreamedSaveTest, AKeptPieceServesOnlyTheBytesItWasMadeFrom) {
    EXPECT_EQ(SaveAndPack("first.SL"), 0u);
    struct stat packed {};
    ASSERT_EQ(::stat(dat.c_str(), &packed), 0);

    const int bill = kBills / 2;
    std::memcpy(db->JZGC().Items(bill)->Bytes() + 200, "EDITED", 6);
    db->SaveAll();
    db->SaveAll();
    struct stat now {};
    ASSERT_EQ(::stat(dat.c_str(), &now), 0);
    EXPECT_EQ(now.st_size, packed.st_size);
    const timespec times[2] = {packed.st_atim, packed.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dat.c_str(), times, 0), 0);

    // All but the first piece (the save counter) and the edited one are taken.
    EXPECT_EQ(SaveAndPack("edited.SL"), Pieces() - 2);
    const std::string entry = EntryOf("edited.SL");
    EXPECT_TRUE(entry == ReadBytes(dat));
    EXPECT_EQ(entry.substr(BillOffset(bill) + 200, 6), "EDITED");
    // Later saves with nothing changed keep the edited bytes.
    EXPECT_EQ(SaveAndPack("again.SL"), Pieces() - 1);
    EXPECT_TRUE(EntryOf("again.SL") == ReadBytes(dat));
}

// A change that lies only in the 32 KiB before a piece changes that piece's
// dictionary: the piece before it and the piece itself are deflated anew, and the
// archive reads back (a piece deflated against the old dictionary would not).
TEST_F(StreamedSaveTest, AChangeInAPiecesDictionaryDeflatesThePieceAnew) {
    EXPECT_EQ(SaveAndPack("first.SL"), 0u);
    const uint64_t start = kFirstPiece + kPiece;  // piece 2
    size_t changed = 0;
    for (int b = 0; b < kBills; ++b)
        for (int j = 0; j < 5504; ++j)
            if (const uint64_t at = BillOffset(b) + static_cast<uint64_t>(j); at >= start - kWindow && at < start) {
                db->JZGC().Items(b)->Bytes()[j] ^= 0xA5;
                ++changed;
            }
    ASSERT_GT(changed, kWindow / 2);
    EXPECT_EQ(SaveAndPack("window.SL"), Pieces() - 3);
    EXPECT_TRUE(EntryOf("window.SL") == ReadBytes(dat));
}

// A streamed save that no packing takes (here its project save stopped before the
// packing) leaves the kept pieces for the next save, which takes them.
TEST_F(StreamedSaveTest, AStreamNoPackingTookLeavesTheKeptPieces) {
    EXPECT_EQ(SaveAndPack("first.SL"), 0u);
    {
        DeflateStream unpacked(3, &kept);
        db->SaveAll({}, {}, &unpacked);
    }
    EXPECT_EQ(SaveAndPack("next.SL"), Pieces() - 1);
    EXPECT_TRUE(EntryOf("next.SL") == ReadBytes(dat));
}

// A stream that cannot read back the file it follows (a pulled stick; here a
// descriptor open for writing only) gives up: the file is deflated when it is packed.
TEST_F(ArchiveTest, AStreamThatCannotReadTheFileGivesUp) {
    const fs::path file = tmp / "written.dat";
    const std::string data = RecordLikeBytes(14 << 20, 5);
    DeflateStream stream(3);
    {
        UniqueFd fd = OpenFile(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_TRUE(fd.Valid());
        stream.Begin(fd.Get(), 0);
        for (size_t at = 0; at < data.size(); at += 1 << 20) {
            const size_t n = std::min<size_t>(1 << 20, data.size() - at);
            ASSERT_EQ(WriteAll(fd.Get(), data.data() + at, n), 0);
            stream.Reached(at + n);
        }
        stream.Complete(data.size());
    }
    ZipWriter writer(tmp / "written.SL", kProjectZipSignatures);
    writer.SetThreads(3);
    ASSERT_TRUE(writer.AddFile(file, "ATemp.dat", &stream)) << writer.Error();
    ASSERT_TRUE(writer.Finish()) << writer.Error();
    EXPECT_FALSE(stream.Taken());
    ZipReader reader(kProjectZipSignatures);
    std::string bytes;
    ASSERT_EQ(reader.Open(tmp / "written.SL"), ZipReader::OpenResult::Ok);
    ASSERT_TRUE(reader.Read(reader.Entries().at(0), bytes)) << reader.Error();
    EXPECT_TRUE(bytes == data);
}

// A write that fails part-way (here: past the process's file size limit) stops the
// extraction of a small entry and of a large one, whose pieces are written while the
// next ones inflate: the message names the file, and no file or temporary file stays.
TEST_F(ArchiveTest, AFailedWriteStopsTheExtraction) {
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {{"small", RecordLikeBytes(400000, 3)}, {"large", RecordLikeBytes(20 << 20, 4)}};
    for (const Case& c : cases) {
        const fs::path arc = Fixture(std::string(c.what) + ".SL",
                                     BuildZip({DeflatedEntry("ATemp.dat", c.data)}, kProjectZipSignatures));
        const fs::path dest = tmp / c.what;
        fs::create_directories(dest);
        std::string error;
        bool unpacked = true;
        {
            rlimit before{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit low = before;
            low.rlim_cur = 256 * 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
            unpacked = UnpackProject(arc.string(), dest.string(), "", &error);
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_FALSE(unpacked) << c.what;
        EXPECT_NE(error.find("写入文件[" + (dest / "ATemp.dat").string() + "]失败"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_TRUE(FilesIn(dest).empty()) << c.what;
    }
}

// The work files of tests/data/fixtures/earlier_writer.SL, made again (see the
// fixture's README).
std::vector<std::pair<std::string, std::string>> EarlierArchiveContents() {
    static const char* const kWords[] = {"土方开挖", "混凝土浇筑", "钢筋制作", "m3", "t", "0.00", "1234.50", "QD", "{0A1B}"};
    std::mt19937 rng(31);
    std::string dat;
    while (dat.size() < (256u << 10)) {
        dat += kWords[rng() % 9];
        dat.push_back(static_cast<char>(rng() % 4));
    }
    dat.resize(256u << 10);
    std::string arr(40, '\0');
    for (size_t i = 0; i < arr.size(); ++i) arr[i] = static_cast<char>(rng());
    return {{"ATemp.zb", "{\\rtf1\\ansi 招标说明}"},
            {"ATemp.tb", ""},
            {"FLSZ.ini", "[费率设置]\r\n工程性质=新建\r\n"},
            {"ATemp.arr", arr},
            {"ATemp.dat", dat}};
}

TEST_F(ArchiveTest, UnpacksAnArchiveOfTheEarlierWriter) {
    const fs::path archive = fs::path(TOVK_SOURCE_DIR) / "tests/data/fixtures/earlier_writer.SL";
    const fs::path out = tmp / "out";
    std::string error;
    ASSERT_TRUE(UnpackProject(archive.string(), out.string(), "", &error)) << error;
    const auto expected = EarlierArchiveContents();
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"ATemp.arr", "ATemp.dat", "ATemp.tb", "ATemp.zb", "FLSZ.ini"}));
    for (auto& [name, bytes] : expected) EXPECT_TRUE(ReadBytes(out / name) == bytes) << name;
}

TEST(ZipCrc32, SameAsZlibForEveryLengthAndAlignment) {
    std::string data = RandomBytes(1 << 20, 9);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t n = 0; n < 300; ++n) {
            uint32_t zlib = static_cast<uint32_t>(crc32(0, p + offset, static_cast<uInt>(n)));
            ASSERT_EQ(Crc32(0, p + offset, n), zlib) << offset << " " << n;
            // Continuing from a previous value.
            uint32_t more = static_cast<uint32_t>(crc32(zlib, p + 5000, static_cast<uInt>(3 * n + 1)));
            ASSERT_EQ(Crc32(zlib, p + 5000, 3 * n + 1), more) << offset << " " << n;
        }
    }
    EXPECT_EQ(Crc32(0, p, data.size()), Crc(data));
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
}

TEST(ZipReader, ReadsStandardArchiveEntriesIntoMemory) {
    TempDir tmp;
    fs::path p = tmp / "book.xlsx";
    WriteBytes(p, BuildZip({DeflatedEntry("xl/workbook.xml", "<workbook/>"), StoredEntry("[Content_Types].xml", "<T/>")},
                           kStandardZipSignatures));
    ZipReader reader(kStandardZipSignatures);
    ASSERT_EQ(reader.Open(p), ZipReader::OpenResult::Ok);
    std::string text;
    ASSERT_TRUE(reader.Read(reader.Entries()[0], text));
    EXPECT_EQ(text, "<workbook/>");
    ASSERT_TRUE(reader.Read(reader.Entries()[1], text));
    EXPECT_EQ(text, "<T/>");
}

}  // namespace
