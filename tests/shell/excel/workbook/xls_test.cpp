// The .xls reader: workbooks written by other programs, every cell record in both
// forms of the compound file, and damaged or crafted files refused within bounded
// memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "shell/excel/workbook/workbook.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

using Rows = std::vector<std::vector<std::string>>;

const std::filesystem::path kFixtures = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures";

Rows RowsOf(const SheetData& s) {
    Rows out;
    for (uint32_t r = 0; r < s.rows; ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < s.columns; ++c) row.emplace_back(s.At(r, c));
        while (!row.empty() && row.back().empty()) row.pop_back();
        out.push_back(row);
    }
    return out;
}

// Every sheet of a workbook as rows; the error when it does not read.
struct Book {
    std::vector<std::string> names;
    std::vector<Rows> sheets;
    std::string error;
};
Book Read(const std::filesystem::path& file, uint32_t maxColumns = 34) {
    Book b;
    auto book = OpenWorkbook(file, &b.error);
    if (!book) return b;
    b.names = book->SheetNames();
    for (size_t k = 0; k < b.names.size(); ++k) {
        SheetData s;
        if (!book->ReadSheet(k, maxColumns, s, &b.error)) return Book{b.names, {}, b.error};
        b.sheets.push_back(RowsOf(s));
    }
    return b;
}

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void PutDouble(std::string& s, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Put32(s, static_cast<uint32_t>(bits));
    Put32(s, static_cast<uint32_t>(bits >> 32));
}

// BIFF8 pieces.
std::string Rec(uint16_t type, const std::string& data) {
    std::string s;
    Put16(s, type);
    Put16(s, static_cast<uint32_t>(data.size()));
    return s + data;
}
std::string Cell(uint16_t row, uint16_t column, uint16_t xf = 0) {
    std::string s;
    Put16(s, row), Put16(s, column), Put16(s, xf);
    return s;
}
// A string of Latin-1 bytes (compressed) or of UTF-16 code units, with a 16-bit count.
std::string Narrow(const std::string& bytes) {
    std::string s;
    Put16(s, static_cast<uint32_t>(bytes.size()));
    s += '\0';
    return s + bytes;
}
std::string Wide(const std::u16string& units) {
    std::string s;
    Put16(s, static_cast<uint32_t>(units.size()));
    s += '\1';
    for (const char16_t u : units) Put16(s, u);
    return s;
}
std::string Number(uint16_t row, uint16_t column, double v, uint16_t xf = 0) {
    std::string d = Cell(row, column, xf);
    PutDouble(d, v);
    return Rec(0x0203, d);
}
std::string Rk(uint16_t row, uint16_t column, uint32_t rk, uint16_t xf = 0) {
    std::string d = Cell(row, column, xf);
    Put32(d, rk);
    return Rec(0x027E, d);
}
std::string Formula(uint16_t row, uint16_t column, const std::string& value8) {
    std::string d = Cell(row, column) + value8;
    Put16(d, 0), Put32(d, 0), Put16(d, 0);  // flags, cache, empty expression
    return Rec(0x0006, d);
}
std::string Special(uint8_t kind, uint8_t value) {
    std::string v(8, '\0');
    v[0] = static_cast<char>(kind), v[2] = static_cast<char>(value), v[6] = v[7] = '\xFF';
    return v;
}
std::string Xf(uint16_t format) {
    std::string d;
    Put16(d, 0), Put16(d, format);
    return Rec(0x00E0, d + std::string(16, '\0'));
}
std::string Format(uint16_t id, const std::string& code) {
    std::string d;
    Put16(d, id);
    return Rec(0x041E, d + Narrow(code));
}
std::string Bof(uint16_t kind, uint16_t version = 0x0600) {
    std::string d;
    Put16(d, version), Put16(d, kind);
    return Rec(0x0809, d + std::string(12, '\0'));
}
const std::string kEof = Rec(0x000A, "");

// The workbook stream: the globals (BOF, what is given, one BOUNDSHEET per sheet,
// EOF), then each sheet's BOF, records and EOF.
// Excel 5.0/95 (version 0x0500) names its sheets in bytes of the code page
// (names[k] when given).
std::string Stream(const std::string& globals, const std::vector<std::string>& sheets, uint16_t version = 0x0600,
                   const std::vector<std::string>& names = {}) {
    auto boundSheet = [&](uint32_t offset, size_t k) {
        std::string d;
        Put32(d, offset);
        d += std::string("\0\0", 2);
        const std::string name = k < names.size() ? names[k] : "S" + std::to_string(k + 1);
        d += static_cast<char>(name.size());
        if (version == 0x0600) d += '\0';
        return Rec(0x0085, d + name);
    };
    size_t globalsSize = Bof(5, version).size() + globals.size() + kEof.size();
    for (size_t k = 0; k < sheets.size(); ++k) globalsSize += boundSheet(0, k).size();
    std::string out = Bof(5, version) + globals, body;
    for (size_t k = 0; k < sheets.size(); ++k) {
        out += boundSheet(static_cast<uint32_t>(globalsSize + body.size()), k);
        body += Bof(0x10, version) + sheets[k] + kEof;
    }
    return out + kEof + body;
}

constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;

// A compound file holding one stream: the allocation table's sectors first (one for
// a small file), then the directory, then for a stream under 4,096 bytes the mini
// allocation table and the mini stream, else the stream itself. Sectors of 512
// bytes, or of 4,096 for a stream past 8 MiB.
std::string Compound(const std::string& stream, const std::u16string& name = u"Workbook") {
    const bool mini = stream.size() < 4096;
    const uint32_t sector = stream.size() > (8u << 20) ? 4096 : 512;
    std::string padded = stream, miniFat;
    uint32_t rootSize = 0;
    if (mini) {
        padded.resize((stream.size() + 63) / 64 * 64);
        const size_t miniSectors = padded.size() / 64;
        for (size_t k = 0; k < sector / 4; ++k)
            Put32(miniFat, k < miniSectors ? (k + 1 < miniSectors ? static_cast<uint32_t>(k) + 1 : kEnd) : kFree);
        rootSize = static_cast<uint32_t>(padded.size());
    }
    padded.resize((padded.size() + sector - 1) / sector * sector);
    const size_t bodySectors = padded.size() / sector + (mini ? 1 : 0);
    uint32_t fatSectors = 1;
    while (size_t{fatSectors} * (sector / 4) < fatSectors + 1 + bodySectors) ++fatSectors;
    std::vector<uint32_t> entries(fatSectors, 0xFFFFFFFD);
    entries.push_back(kEnd);  // the directory
    auto chain = [&](size_t count) {
        const uint32_t first = static_cast<uint32_t>(entries.size());
        for (size_t k = 0; k < count; ++k) entries.push_back(k + 1 < count ? first + static_cast<uint32_t>(k) + 1 : kEnd);
        return count ? first : kEnd;
    };
    uint32_t streamStart = 0, rootStart = kEnd, miniFatStart = kEnd;
    if (mini) {
        miniFatStart = chain(1);
        rootStart = chain(padded.size() / sector);
    } else {
        streamStart = chain(padded.size() / sector);
    }
    std::string fat;
    for (size_t k = 0; k < size_t{fatSectors} * (sector / 4); ++k) Put32(fat, k < entries.size() ? entries[k] : kFree);
    auto entry = [](const std::u16string& n, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        std::string e;
        for (const char16_t u : n) Put16(e, u);
        e.resize(64, '\0');
        Put16(e, static_cast<uint32_t>(n.size() + 1) * 2);
        e += static_cast<char>(type);
        e += '\1';
        Put32(e, kFree), Put32(e, kFree), Put32(e, child);
        e += std::string(36, '\0');
        Put32(e, start), Put32(e, size), Put32(e, 0);
        return e;
    };
    std::string dir = entry(u"Root Entry", 5, 1, rootStart, rootSize) +
                      entry(name, 2, kFree, streamStart, static_cast<uint32_t>(stream.size()));
    dir.resize(sector, '\0');
    std::string h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h += std::string(16, '\0');
    Put16(h, 0x3E), Put16(h, sector == 512 ? 3 : 4), Put16(h, 0xFFFE), Put16(h, sector == 512 ? 9 : 12), Put16(h, 6);
    h += std::string(6, '\0');
    Put32(h, sector == 512 ? 0 : 1);  // directory sectors, counted from version 4 on
    Put32(h, fatSectors), Put32(h, fatSectors), Put32(h, 0), Put32(h, 4096);
    Put32(h, miniFatStart), Put32(h, mini ? 1 : 0), Put32(h, kEnd), Put32(h, 0);
    for (uint32_t k = 0; k < 109; ++k) Put32(h, k < fatSectors ? k : kFree);
    h.resize(sector, '\0');
    return h + fat + dir + (mini ? miniFat : "") + padded;
}

// Globals with the cell formats: 0 general, 1 the built-in date 14, 2 a date and
// time of the workbook's own, 3 a number format of its own.
std::string FormatGlobals() {
    return Format(164, "yyyy/m/d h:mm") + Format(165, "0.00_ ") + Xf(0) + Xf(14) + Xf(164) + Xf(165);
}

// Shared strings: "甲乙"; "abc" continued as UTF-16 "丙" in a CONTINUE record; a rich
// string with phonetic data ("富").
std::string SharedStrings() {
    std::string sst;
    Put32(sst, 3), Put32(sst, 3);
    sst += Wide(u"甲乙");
    std::string split;
    Put16(split, 4);
    split += '\0';
    split += "abc";
    std::string rich;
    Put16(rich, 1);
    rich += '\x0D';  // UTF-16, runs, phonetic data
    Put16(rich, 1), Put32(rich, 6);
    Put16(rich, u'富');
    Put32(rich, 0);                 // one formatting run
    rich += std::string(6, '\x5A');  // the phonetic data
    std::string cont = "\x01";
    Put16(cont, u'丙');
    return Rec(0x00FC, sst + split) + Rec(0x003C, cont + rich);
}

std::string SheetRecords() {
    std::string r;
    auto labelSst = [](uint16_t row, uint16_t column, uint32_t k) {
        std::string d = Cell(row, column);
        Put32(d, k);
        return Rec(0x00FD, d);
    };
    r += labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2);
    r += Rec(0x0204, Cell(1, 0) + Narrow("plain")) + Rec(0x0204, Cell(1, 1) + Wide(u"中文"));
    r += Rec(0x0201, Cell(1, 2));  // BLANK
    r += Number(2, 0, 1234.5) + Rk(2, 1, (7 << 2) | 3) + Rk(2, 2, 0x3FF80000);
    std::string mulrk = Cell(2, 3).substr(0, 4);
    for (uint32_t v = 1; v <= 3; ++v) Put16(mulrk, 0), Put32(mulrk, (v << 2) | 2);
    Put16(mulrk, 5);
    r += Rec(0x00BD, mulrk);
    std::string mulblank = Cell(2, 6).substr(0, 4);
    Put16(mulblank, 0), Put16(mulblank, 0), Put16(mulblank, 7);
    r += Rec(0x00BE, mulblank);
    r += Rec(0x0205, Cell(3, 0) + std::string("\1\0", 2)) + Rec(0x0205, Cell(3, 1) + std::string("\0\0", 2)) +
         Rec(0x0205, Cell(3, 2) + std::string("\x07\x01", 2));
    std::string two;
    PutDouble(two, 2);
    r += Formula(4, 0, two);
    // A formula's text in the STRING that follows, run on in a CONTINUE record.
    std::string text;
    Put16(text, 2);
    text += '\1';
    Put16(text, u'公');
    std::string rest = "\1";
    Put16(rest, u'式');
    r += Formula(4, 1, Special(0, 0)) + Rec(0x0207, text) + Rec(0x003C, rest);
    r += Formula(4, 2, Special(1, 1)) + Formula(4, 3, Special(2, 0x2A)) + Formula(4, 4, Special(3, 0));
    r += Number(5, 0, 45306, 1) + Number(5, 1, 45306.4375, 2) + Number(5, 2, 1.5, 3) + Rk(5, 3, (45306 << 2) | 2, 1);
    r += Number(5, 4, -1, 1);  // no date before the epoch: the number
    // An embedded chart's records are not cells of the sheet.
    r += Bof(0x20) + Number(6, 0, 99) + kEof;
    return r;
}

const Rows kExpected = {
    {"甲乙", "abc丙", "富"},
    {"plain", "中文"},
    {"1234.5", "0.07", "1.5", "1", "2", "3"},
    {"True", "False", "#DIV/0!"},
    {"2", "公式", "True", "#N/A"},
    {"2024-01-15", "2024-01-15 10:30:00", "1.5", "2024-01-15", "-1"},
};

// Shared strings of 8-bit characters, text(k) for k below count, whole strings per
// record (SST, then CONTINUE records), with the counts the SST declares.
std::string SstOf(size_t count, const std::function<std::string(size_t)>& text, uint32_t declared) {
    std::string out, data;
    Put32(data, declared), Put32(data, declared);
    bool first = true;
    for (size_t k = 0; k < count; ++k) {
        const std::string t = text(k);
        std::string item;
        Put16(item, static_cast<uint32_t>(t.size()));
        item += '\0';
        item += t;
        if (data.size() + item.size() > 8224) {
            out += Rec(first ? 0x00FC : 0x003C, data);
            first = false;
            data.clear();
        }
        data += item;
    }
    return out + Rec(first ? 0x00FC : 0x003C, data);
}

std::string LabelSst(uint16_t row, uint16_t column, uint32_t k) {
    std::string d = Cell(row, column);
    Put32(d, k);
    return Rec(0x00FD, d);
}

// The process's peak memory in KiB past what it used before fn, with the peak reset
// first.
long PeakGrowthKb(const std::function<void()>& fn) {
    auto status = [](const char* key) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
        return -1L;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long before = status("VmRSS:");
    fn();
    return status("VmHWM:") - before;
}

}  // namespace

TEST(Xls, WorkbooksWrittenByOtherPrograms) {
    // The same sheet from SheetJS as .xls (a stream under 4,096 bytes, an empty text
    // cell, Booleans, an error, dates) and as .xlsx, and from ExcelJS in the 1904
    // date system: one text for every cell.
    const Rows bill = {
        {"编码", "名称", "单位", "数量", "日期", "备注"},
        {"500101001001", "土方开挖", "m³", "1234.5", "2024-01-15"},
        {"500101001002", "", "m3", "True", "1999-12-31", "石方"},
        {"500101001003", "混凝土", "t", "False", "", "𠀀😀"},
        {"500101001004", "钢筋", "kg", "#DIV/0!"},
    };
    for (const char* name : {"sheetjs.xls", "sheetjs.xlsx", "sheetjs_1904.xlsx"}) {
        const Book b = Read(kFixtures / name);
        ASSERT_EQ(b.sheets.size(), 2u) << name << ": " << b.error;
        EXPECT_EQ(b.names, (std::vector<std::string>{"清单", "空表"})) << name;
        EXPECT_EQ(b.sheets[0], bill) << name;
        EXPECT_TRUE(b.sheets[1].empty()) << name;
    }
    Rows withTime = bill;
    withTime[1].push_back("");
    withTime[1].push_back("2024-01-15 10:30:00");
    const Book exceljs = Read(kFixtures / "exceljs_1904.xlsx");
    ASSERT_EQ(exceljs.sheets.size(), 1u) << exceljs.error;
    EXPECT_EQ(exceljs.sheets[0], withTime);

    const Book openpyxl = Read(kFixtures / "openpyxl.xlsx");
    ASSERT_EQ(openpyxl.sheets.size(), 1u) << openpyxl.error;
    EXPECT_EQ(openpyxl.sheets[0], (Rows{{"编码", "名称", "单位", "日期"},
                                        {"500101001001", "土方开挖", "m³", "2024-01-15"},
                                        {"500101001002", "石方开挖", "m²", "2024-01-15 10:30:00"},
                                        {"500101001003", "😀", "True", "10:30:00"}}));

    // xlwt: shared strings over several CONTINUE records, strings split between them.
    const Book xlwt = Read(kFixtures / "xlwt.xls");
    ASSERT_EQ(xlwt.sheets.size(), 2u) << xlwt.error;
    EXPECT_EQ(xlwt.names, (std::vector<std::string>{"清单", "第二页"}));
    const Rows& s = xlwt.sheets[0];
    ASSERT_EQ(s.size(), 300u);
    std::string tail;
    for (int k = 0; k < 12; ++k) tail += "水利工程清单项目";
    for (size_t r = 0; r < 300; ++r) {
        ASSERT_GE(s[r].size(), 3u) << r;
        EXPECT_EQ(s[r][0], "第" + std::to_string(r) + "行" + tail) << r;
        EXPECT_EQ(s[r][1], std::to_string(r)) << r;
        EXPECT_EQ(s[r][2], std::to_string(r) + ".25") << r;
    }
    const std::vector<std::string> column3 = {"2024-01-15", "2024-01-15 10:30:00", "True", "False", "#DIV/0!", ""};
    for (size_t r = 0; r < column3.size(); ++r) EXPECT_EQ(s[r].size() > 3 ? s[r][3] : "", column3[r]) << r;
    EXPECT_EQ(xlwt.sheets[1], (Rows{{"x"}}));
}

TEST(Xls, EveryCellRecordInBothStreamForms) {
    // The stream in mini sectors, and padded past 4,096 bytes into whole sectors.
    const std::string filler = Rec(0x1234, std::string(5000, '\0'));
    for (const bool padded : {false, true}) {
        const std::string stream =
            Stream(FormatGlobals() + SharedStrings() + (padded ? filler : ""), {SheetRecords(), ""});
        EXPECT_EQ(stream.size() >= 4096, padded);
        TempDir dir;
        WriteBytes(dir / "cells.xls", Compound(stream));
        const Book b = Read(dir / "cells.xls");
        ASSERT_EQ(b.sheets.size(), 2u) << b.error;
        EXPECT_EQ(b.names, (std::vector<std::string>{"S1", "S2"}));
        EXPECT_EQ(b.sheets[0], kExpected) << "padded " << padded;
        EXPECT_TRUE(b.sheets[1].empty());
        // Columns past the limit are left out.
        EXPECT_EQ(Read(dir / "cells.xls", 2).sheets[0][2], (std::vector<std::string>{"1234.5", "0.07"}));
    }
    // The 1904 date system: 43844 is the day that 45306 is in the 1900 system.
    std::string mode;
    Put16(mode, 1);
    TempDir dir;
    WriteBytes(dir / "1904.xls",
               Compound(Stream(Rec(0x0022, mode) + FormatGlobals(), {Number(0, 0, 43844, 1) + Number(0, 1, 0.5, 2)})));
    EXPECT_EQ(Read(dir / "1904.xls").sheets, (std::vector<Rows>{{{"2024-01-15", "1904-01-01 12:00:00"}}}));
}

TEST(Xls, Excel95WorkbooksInTheirCodePage) {
    // Texts are bytes of the workbook's code page, counted in bytes; no shared strings.
    auto bytes = [](const std::string& b, bool shortCount = false) {
        std::string s;
        if (shortCount) s += static_cast<char>(b.size());
        else Put16(s, static_cast<uint32_t>(b.size()));
        return s + b;
    };
    const std::string gbk土方 = "\xCD\xC1\xB7\xBD", gbk清单 = "\xC7\xE5\xB5\xA5";
    std::string format;
    Put16(format, 164);
    const std::string globals = Rec(0x041E, format + bytes("yyyy-mm-dd", true)) + Xf(0) + Xf(164);
    std::string formulaText = Formula(1, 0, Special(0, 0)) + Rec(0x0207, bytes(gbk清单));
    const std::string cells = Rec(0x0204, Cell(0, 0) + bytes(gbk土方)) + Number(0, 1, 45306, 1) +
                              Rk(0, 2, (8 << 2) | 2) + formulaText;
    struct Case {
        uint16_t codePage;
        std::string name;
        std::vector<std::string> names;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {936, gbk清单, {"清单"}, {{"土方", "2024-01-15", "8"}, {"清单"}}},
        {1252, "caf\xE9 \x80", {"café €"}, {{"ÍÁ·½", "2024-01-15", "8"}, {"Çåµ¥"}}},
    };
    for (const Case& c : cases) {
        std::string page;
        Put16(page, c.codePage);
        TempDir dir;
        WriteBytes(dir / "95.xls", Compound(Stream(Rec(0x0042, page) + globals, {cells}, 0x0500, {c.name}), u"Book"));
        const Book b = Read(dir / "95.xls");
        ASSERT_EQ(b.sheets.size(), 1u) << c.codePage << ": " << b.error;
        EXPECT_EQ(b.names, c.names) << c.codePage;
        EXPECT_EQ(b.sheets[0], c.rows) << c.codePage;
    }
}

TEST(Xls, DamagedOrCraftedFilesAreRefused) {
    const std::string good = Compound(Stream(FormatGlobals() + SharedStrings(), {SheetRecords()}));
    const std::string padded =
        Compound(Stream(FormatGlobals() + SharedStrings() + Rec(0x1234, std::string(5000, '\0')), {SheetRecords()}));
    auto poke32 = [](std::string bytes, size_t at, uint32_t v) {
        std::string four;
        Put32(four, v);
        bytes.replace(at, 4, four);
        return bytes;
    };
    auto sheetWith = [](const std::string& records) { return Compound(Stream(FormatGlobals(), {records})); };
    constexpr size_t kFat = 512, kStreamEntry = 1024 + 128;
    std::string hugeLabel = Cell(0, 0);  // a text that claims 65,535 characters and holds 3
    Put16(hugeLabel, 0xFFFF);
    hugeLabel += "\1abc";
    std::string hugeName = Bof(5);
    {
        std::string d;
        Put32(d, 0), d += std::string("\0\0\xFF\1", 4), d += "ab";  // a sheet name of 255 characters, 1 there
        hugeName += Rec(0x0085, d) + kEof;
    }
    std::string sstPast;
    Put32(sstPast, 1), Put32(sstPast, 1), Put16(sstPast, 9000), sstPast += '\1', sstPast += "xy";
    std::string mulrkShort = Cell(0, 3).substr(0, 4);
    Put16(mulrkShort, 0), Put32(mulrkShort, 2), Put16(mulrkShort, 9);  // one value for columns 3..9
    std::string labelSstPast = Cell(0, 0);
    Put32(labelSstPast, 7);
    std::string wideColumn = Cell(0, 256);
    PutDouble(wideColumn, 1);
    std::string noEof = Stream(FormatGlobals(), {Number(0, 0, 1)});
    noEof.resize(noEof.size() - kEof.size());
    const std::string runPast = noEof + Rec(0x0203, std::string(14, '\0')).substr(0, 10);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"allocation table in a loop", poke32(padded, kFat + 4 * 2, 2), "工作簿已损坏"},
        {"stream starts past the file", poke32(padded, kStreamEntry + 116, 4000), "工作簿已损坏"},
        {"stream larger than the file", poke32(padded, kStreamEntry + 120, 1u << 30), "工作簿已损坏"},
        {"mini stream in a loop", poke32(good, 512 * 3 + 4 * 0, 0), "工作簿已损坏"},
        {"mini table past the file", poke32(good, 60, 500), "工作簿已损坏"},
        {"directory in a loop", poke32(good, kFat + 4 * 1, 1), "工作簿已损坏"},
        {"allocation table count past the file", poke32(good, 44, 9999), "工作簿已损坏"},
        {"sector size of no version", poke32(good, 30, 0x0006000A), "工作簿已损坏"},
        {"no workbook stream", Compound(Stream("", {""}), u"Workbook2"), "文件中没有Excel工作簿"},
        {"cut short", good.substr(0, good.size() - 700), "工作簿已损坏"},
        {"text longer than its record", sheetWith(Rec(0x0204, hugeLabel)), "工作簿已损坏"},
        {"sheet name longer than its record", Compound(hugeName), "工作簿已损坏"},
        {"shared string longer than its records", Compound(Stream(Rec(0x00FC, sstPast), {""})), "工作簿已损坏"},
        {"shared string index past the strings", sheetWith(Rec(0x00FD, labelSstPast)), "工作簿已损坏"},
        {"MULRK with fewer values than columns", sheetWith(Rec(0x00BD, mulrkShort)), "工作簿已损坏"},
        {"column past the format's 256", sheetWith(Rec(0x0203, wideColumn)), "工作簿已损坏"},
        {"sheet without its end", Compound(noEof), "工作簿已损坏"},
        {"record past the stream", Compound(runPast), "工作簿已损坏"},
        {"sheet offset past the stream", poke32(Compound(Stream("", {""})), 2048 + 20 + 4, 60000), "工作簿已损坏"},
        {"Excel 4.0 in a compound file", Compound(Rec(0x0409, std::string(6, '\0')) + kEof, u"Book"), "不支持Excel 4.0"},
        {"password", Compound(Stream(Rec(0x002F, std::string(6, '\0')), {""})), "密码"},
    };
    TempDir dir;
    const long growth = PeakGrowthKb([&] {
        for (const Case& c : cases) {
            WriteBytes(dir / "crafted.xls", c.bytes);
            const Book b = Read(dir / "crafted.xls");
            EXPECT_TRUE(b.sheets.empty()) << c.what;
            EXPECT_NE(b.error.find(c.message), std::string::npos) << c.what << ": " << b.error;
            EXPECT_NE(b.error.find("crafted.xls"), std::string::npos) << c.what;
        }
    });
    EXPECT_LT(growth, 16 * 1024) << "KiB more at the peak than before reading the crafted files";
}

// The shared strings are bounded by what the sheets can show (a cell shows one
// through a LABELSST record of 14 bytes), whatever counts the file declares; the file
// is read sector by sector, not held beside its stream; and one pool of the strings
// serves every sheet read.
TEST(Xls, SharedStringsBoundedByTheSheetsAndHeldOnce) {
    using tovk::testing::kSanitizerHeldMemory;
    using tovk::testing::PeakMemory;
    TempDir dir;
    const auto file = dir / "strings.xls";
    // 24 MiB of empty strings, declared as 0xFFFFFFFF, for a sheet of one cell.
    WriteBytes(file, Compound(Stream(SstOf((24u << 20) / 3, [](size_t) { return std::string(); }, 0xFFFFFFFF),
                                     {LabelSst(0, 0, 0)})));
    {
        malloc_trim(0);  // what building the file freed is not counted as in use
        const PeakMemory peak;
        const Book b = Read(file);
        EXPECT_TRUE(b.sheets.empty());
        EXPECT_NE(b.error.find("工作簿已损坏"), std::string::npos) << b.error;
        // The stream alone: neither the file beside it nor an entry per string.
        EXPECT_LT(peak.Growth(), (32ll << 20) + kSanitizerHeldMemory) << "bytes more at the peak";
    }

    // 100,000 strings of 80 characters, every one shown by the first sheet (400 rows
    // of 250 cells), one by the second; both sheets held at once.
    auto text = [](size_t k) {
        std::string t(80, 'x');
        const std::string n = std::to_string(k);
        return t.replace(t.size() - n.size(), n.size(), n);
    };
    std::string cells;
    for (uint32_t k = 0; k < 100000; ++k) cells += LabelSst(static_cast<uint16_t>(k / 250), k % 250, k);
    WriteBytes(file, Compound(Stream(SstOf(100000, text, 100000), {cells, LabelSst(2, 3, 4321)})));
    cells = std::string();
    malloc_trim(0);
    const PeakMemory peak;
    std::string error;
    auto book = OpenWorkbook(file, &error);
    ASSERT_TRUE(book) << error;
    SheetData first, second;
    ASSERT_TRUE(book->ReadSheet(0, 256, first, &error)) << error;
    ASSERT_TRUE(book->ReadSheet(1, 256, second, &error)) << error;
    EXPECT_EQ(first.rows, 400u);
    EXPECT_EQ(first.columns, 250u);
    for (const uint32_t k : {0u, 1u, 249u, 250u, 77777u, 99999u}) EXPECT_EQ(first.At(k / 250, k % 250), text(k)) << k;
    EXPECT_EQ(second.At(2, 3), text(4321));
    // The stream (9.7 MB) and one pool (8 MB): not the file beside the stream, nor a
    // copy of the pool per sheet.
    EXPECT_LT(peak.Growth(), (26ll << 20) + kSanitizerHeldMemory) << "bytes more at the peak";
}

// Every other byte of a small workbook changed, and the file cut at every length: each
// either reads or is refused with a message (the sanitizer build checks that no
// read leaves its buffer).
TEST(Xls, ChangedBytesNeverReadAstray) {
    const std::string original = ReadBytes(kFixtures / "sheetjs.xls");
    TempDir dir;
    const auto file = dir / "changed.xls";
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    auto check = [&](const std::string& bytes, size_t k) {
        WriteBytes(file, bytes);
        const Book b = Read(file);
        const bool read = !b.names.empty() && b.sheets.size() == b.names.size();
        if (!read) {
            EXPECT_FALSE(b.error.empty()) << k;
        }
        for (const Rows& rows : b.sheets) EXPECT_LE(rows.size(), 65536u) << k;
        return read;
    };
    for (size_t k = 0; k < original.size(); k += 2) {
        std::string bytes = original;
        bytes[k] = static_cast<char>(bytes[k] ^ (1 + next() % 255));
        check(bytes, k);
    }
    // Without its header, allocation table and directory nothing reads.
    for (size_t length = 0; length < original.size(); length += 8)
        if (check(original.substr(0, length), length)) {
            EXPECT_GE(length, 1536u);
        }
}
