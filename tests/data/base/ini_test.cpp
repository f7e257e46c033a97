// The ini reader and writer: lookup rules, integers and Booleans, writes in place,
// atomic saves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/ini_file.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

struct LookupCase {
    const char* name;
    const char* file;  // UTF-8, stored as GBK
    const char* section;
    const char* key;
    const char* expect;  // nullptr: not found
};

const LookupCase kLookups[] = {
    {"crlf", "[Set]\r\nA=1\r\nB=2\r\n", "Set", "B", "2"},
    {"lf", "[Set]\nA=1\nB=2", "Set", "B", "2"},
    {"section case", "[set]\r\nA=1\r\n", "SET", "a", "1"},
    {"blanks around key and value", "[Set]\r\nKey = 1 \r\n", "Set", "Key", "1"},
    {"first key wins", "[S]\r\nk=first\r\nK=second\r\n", "S", "k", "first"},
    {"first section wins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\nx=3\r\n", "S", "x", nullptr},
    {"key of another section", "[A]\r\nk=1\r\n[B]\r\n", "B", "k", nullptr},
    {"key before any section", "k=1\r\n[S]\r\n", "S", "k", nullptr},
    {"section to last bracket", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
    {"blank section line", "  [ S ]  \r\nk=v\r\n", "s", "k", "v"},
    {"value keeps inner '='", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
    {"ideographic blank kept", "[S]\r\nk=\u3000x\u3000\r\n", "S", "k", "\u3000x\u3000"},
    {"letters in trail bytes", "[S]\r\n丄=a\r\n乤=b\r\n", "S", "乤", "b"},
    {"chinese names", "[费率设置]\r\n工程性质=新建\r\n", "费率设置", "工程性质", "新建"},
    {"leading blank ignored", "[Set]\r\n  HDOnly=1\r\n", "Set", "HDOnly", "1"},
    {"leading-blank key written with it", "[Set]\r\n g_IsImportQTXMQuantities=1\r\n", "Set",
     " g_IsImportQTXMQuantities", "1"},
    {"leading-blank key written without", "[Set]\r\ng_IsImportQTXMQuantities=1\r\n", "Set",
     " g_IsImportQTXMQuantities", nullptr},
    {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
    {"no such section", "[S]\r\nk=1\r\n", "T", "k", nullptr},
};

TEST(IniFile, LookupRules) {
    for (const LookupCase& c : kLookups) {
        IniFile ini = IniFile::FromBytes(Utf8ToGbk(c.file));
        auto v = ini.Find(c.section, c.key);
        if (c.expect) {
            ASSERT_TRUE(v.has_value()) << c.name;
            EXPECT_EQ(*v, c.expect) << c.name;
        } else {
            EXPECT_FALSE(v.has_value()) << c.name;
        }
    }
}

TEST(IniFile, IntegersAndBooleans) {
    struct Case {
        const char* value;
        int32_t asInt;  // default is 7
        bool asBool;    // default is false
    } cases[] = {
        {"0", 0, false},         {"1", 1, true},          {"-1", -1, true},
        {"2", 2, true},          {"True", 7, false},      {"1.0", 7, false},
        {"", 7, false},          {"2147483648", 7, false}, {" 12 ", 12, true},
        {"-2147483648", INT32_MIN, true},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::FromBytes(std::string("[S]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(ini.ReadInteger("S", "k", 7), c.asInt) << c.value;
        EXPECT_EQ(ini.ReadBool("S", "k", false), c.asBool) << c.value;
    }
    // A value that is not an integer gives the default in either direction.
    IniFile ini = IniFile::FromBytes("[S]\r\nk=True\r\n");
    EXPECT_TRUE(ini.ReadBool("S", "k", true));
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

TEST(IniFile, MissingFileReadsAsEmpty) {
    TempDir dir;
    IniFile ini(dir / "Setting.ini");
    EXPECT_FALSE(ini.Loaded());
    EXPECT_FALSE(ini.ReadBool("Set", "HDOnly", false));
    EXPECT_EQ(ini.ReadString("Set", "x", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Set", "x", -3), -3);
}

TEST(IniFile, ReadsGbkFileAndListsKeys) {
    TempDir dir;
    WriteBytes(dir / "FLSZ.ini", Utf8ToGbk("[费率设置]\r\n工程性质=新建\r\n工程类别=一类\r\n"));
    IniFile ini(dir / "FLSZ.ini");
    EXPECT_TRUE(ini.Loaded());
    EXPECT_EQ(ini.ReadString("费率设置", "工程类别", ""), "一类");
    EXPECT_EQ(ini.ReadSectionKeys("费率设置"), (std::vector<std::string>{"工程性质", "工程类别"}));
    EXPECT_TRUE(ini.SectionExists("费率设置"));
    EXPECT_FALSE(ini.ValueExists("费率设置", "施工地区"));
}

TEST(IniFile, WritesKeepOtherLinesByteForByte) {
    // A line with an undecodable byte pair and an LF-only line must survive as they are.
    const std::string original = std::string("; comment\r\n[A]\r\nx = old \r\nraw=\x81\x30zz\n") +
                                 "[B]\r\nk=1\r\n\r\n[C]\r\nlast=1";
    IniFile ini = IniFile::FromBytes(original);

    ini.WriteString("a", "X", "new");  // in place, keeps the file's key spelling
    ini.WriteInteger("b", "n", 5);     // appended to its section, before the blank line
    ini.WriteBool("C", "flag", true);  // appended to the last section without a final break
    ini.WriteString("新节", "键", "值");  // a new section
    const std::string expect = std::string("; comment\r\n[A]\r\nx=new\r\nraw=\x81\x30zz\n") +
                               "[B]\r\nk=1\r\nn=5\r\n\r\n[C]\r\nlast=1\r\nflag=1\r\n" + "\r\n" +
                               Utf8ToGbk("[新节]\r\n键=值\r\n");
    EXPECT_EQ(ini.Bytes(), expect);
    EXPECT_EQ(ini.ReadString("新节", "键", ""), "值");
    EXPECT_EQ(ini.ReadInteger("B", "n", 0), 5);

    // Writing the same value again changes nothing.
    IniFile same = IniFile::FromBytes("[S]\r\nk=1\r\n");
    same.WriteBool("S", "k", true);
    EXPECT_FALSE(same.Modified());
    EXPECT_EQ(same.Bytes(), "[S]\r\nk=1\r\n");
}

TEST(IniFile, LastLineIsClosedBeforeALineIsAppended) {
    // FLSZ.ini and setinfo.ini come from other programs; the last line may end in any
    // way. A new line after a lone CR or after no end would join that line when read.
    const struct {
        const char* name;
        const char* end;
    } ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"lone CR", "\r"}, {"none", ""}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        IniFile key = IniFile::FromBytes(std::string("[setting]\r\nmakside=1") + e.end);
        key.WriteString("setting", "Other_1", "标题");
        EXPECT_EQ(key.Bytes(), Utf8ToGbk("[setting]\r\nmakside=1\r\nOther_1=标题\r\n"));
        IniFile reread = IniFile::FromBytes(key.Bytes());
        EXPECT_EQ(reread.ReadInteger("setting", "makside", 2), 1);
        EXPECT_EQ(reread.ReadString("setting", "Other_1", ""), "标题");

        IniFile section = IniFile::FromBytes(std::string("[A]\r\nk=1") + e.end);
        section.WriteInteger("B", "n", 2);
        EXPECT_EQ(section.Bytes(), "[A]\r\nk=1\r\n\r\n[B]\r\nn=2\r\n");
    }
}

// Random files of ini fragments (sections, keys, '=', blanks, every line end, GBK
// characters whose trail byte is '[' or ']', a lead byte alone), then writes of keys
// of a small vocabulary: after each write, read again from the bytes, the written key
// has its value and every other key its value from before.
TEST(IniFile, NoWriteChangesAnotherKey) {
    const std::vector<std::string> pieces = {
        "[S]", "[s]", "[T]", "[U", "]", "[", "k", "K", "x", " y", "=", "==", "1", "v", " ", "\t", "\r", "\n", "\r\n",
        "\r\n", "\n", "\xB1\xEA", "\x81[", "\x81]", "\x81", "\xFF", ";", std::string(1, '\0')};
    const char* const sections[] = {"S", "T", "U", "V"};
    const char* const keys[] = {"k", "x", "y", "z"};
    const char* const values[] = {"1", "w", "标题", ""};
    std::mt19937 random(20261217);
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    auto snapshot = [&](const IniFile& ini) {
        std::vector<std::optional<std::string>> out;
        for (const char* s : sections)
            for (const char* k : keys) out.push_back(ini.Find(s, k));
        return out;
    };
    for (int file = 0; file < 3000; ++file) {
        std::string bytes;
        for (size_t n = pick(40); n > 0; --n) bytes += pieces[pick(pieces.size())];
        IniFile ini = IniFile::FromBytes(bytes);
        for (int write = 0; write < 3; ++write) {
            const size_t s = pick(std::size(sections)), k = pick(std::size(keys));
            const std::string value = values[pick(std::size(values))];
            const auto before = snapshot(ini);
            const std::string was = ini.Bytes();
            ini.WriteString(sections[s], keys[k], value);
            const auto after = snapshot(IniFile::FromBytes(ini.Bytes()));
            const size_t written = s * std::size(keys) + k;
            for (size_t i = 0; i < after.size(); ++i) {
                if (i == written)
                    EXPECT_EQ(after[i], value) << ::testing::PrintToString(was);
                else
                    EXPECT_EQ(after[i], before[i])
                        << sections[i / std::size(keys)] << "/" << keys[i % std::size(keys)] << " after writing "
                        << sections[s] << "/" << keys[k] << " into " << ::testing::PrintToString(was);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A file from another party may hold millions of tiny lines: 8 MB of short keys, of
// section lines or of empty lines reads with the peak memory raised by less than four
// times the file (short keys took 35 times), and the key at its end is found and
// rewritten.
TEST(IniFile, ReadingStaysWithinAFewTimesTheFile) {
    constexpr size_t kTarget = 8u << 20;
    auto repeat = [](const std::string& line) {
        std::string s;
        s.reserve(kTarget + 64);
        while (s.size() < kTarget) s += line;
        return s;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"short keys", "[S]\r\n" + repeat("k=1\r\n")},
        {"section lines", repeat("[\n")},
        {"empty lines", repeat("\n")},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "big.ini";
        WriteBytes(path, c.text + "[End]\r\nlast=" + Utf8ToGbk("末") + "\r\n");
        const size_t size = c.text.size();
        const tovk::testing::PeakMemory peak;
        IniFile ini(path);
        const long long growth = peak.Growth();
        ASSERT_GE(growth, 0) << "the peak memory cannot be measured";
        EXPECT_LT(growth, static_cast<long long>(4 * size)) << c.what << ": bytes more at the peak";
        EXPECT_EQ(ini.ReadString("end", "LAST", ""), "末") << c.what;
        ini.WriteString("End", "last", "新");
        EXPECT_EQ(ini.Bytes().size(), size + 16) << c.what;
        EXPECT_EQ(IniFile::FromBytes(ini.Bytes()).ReadString("End", "last", ""), "新") << c.what;
    }
}

TEST(IniFile, WriteToEmptyFileAndLeadingBlankKey) {
    IniFile ini = IniFile::FromBytes("");
    ini.WriteBool("Set", " g_IsImportQTXMQuantities", true);
    ini.WriteString("Set", "v", "a\r\nb");
    EXPECT_EQ(ini.Bytes(), "[Set]\r\n g_IsImportQTXMQuantities=1\r\nv=a  b\r\n");
    EXPECT_TRUE(ini.ReadBool("Set", " g_IsImportQTXMQuantities", false));
}

TEST(IniFile, SaveReplacesFileAtomically) {
    TempDir dir;
    auto path = dir / "Config.ini";
    WriteBytes(path, "[Other]\r\nHasBRate=0\r\n");
    IniFile ini(path);
    ini.WriteBool("Other", "HasBRate", true);
    std::string error;
    ASSERT_TRUE(ini.Save(&error)) << error;
    EXPECT_EQ(ReadBytes(path), "[Other]\r\nHasBRate=1\r\n");
    EXPECT_FALSE(ini.Modified());
}

ssize_t FailingWrite(int fd, const void* data, size_t size) {
    // Writes part of the bytes, then runs out of space.
    if (size > 4) {
        ssize_t n = ::write(fd, data, 4);
        if (n > 0) return n;
    }
    errno = ENOSPC;
    return -1;
}

TEST(IniFile, FailedSaveLeavesFileUnchanged) {
    TempDir dir;
    auto path = dir / "Config.ini";
    const std::string before = "[Other]\r\nHasBRate=0\r\nMustFix=1\r\n";
    WriteBytes(path, before);
    IniFile ini(path);
    ini.WriteBool("Other", "HasBRate", true);
    std::string error;
    EXPECT_FALSE(ini.Save(&error, &FailingWrite));
    EXPECT_EQ(error, "写入文件[" + path.string() + "]失败：" + std::strerror(ENOSPC));
    EXPECT_EQ(ReadBytes(path), before);
    // No temporary file is left behind.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(ini.Modified());
}

// Errors of a save say in Chinese what failed and on which file; the system's text
// follows as the detail.
TEST(IniFile, SaveErrorsNameTheFile) {
    TempDir dir;
    IniFile noFolder(dir / "missing" / "Config.ini");
    noFolder.WriteBool("Other", "MustFix", true);
    std::string error;
    EXPECT_FALSE(noFolder.Save(&error));
    EXPECT_EQ(error, "无法为文件[" + (dir / "missing" / "Config.ini").string() + "]创建临时文件：" +
                         std::strerror(ENOENT));

    IniFile inMemory = IniFile::FromBytes("[S]\r\n");
    EXPECT_FALSE(inMemory.Save(&error));
    EXPECT_EQ(error, "配置文件没有文件名，无法保存");
}

}  // namespace
