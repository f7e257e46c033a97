// Reading and writing workbooks: what the writer writes reads back, hand-made
// packages with the format's less common forms, a committed .xls, and damaged input.
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <map>

#include "data/base/zip_format.h"
#include "data/base/zip_writer.h"
#include "shell/excel/workbook/number_format.h"
#include "shell/excel/workbook/workbook.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::ReadBytes;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

// The sheet as rows of texts, trailing empty cells dropped.
std::vector<std::vector<std::string>> Rows(const SheetData& s) {
    // Rows without text stay in the result as empty vectors, so the index of a row here is its
    // index in the sheet. Empty cells before the last filled one stay too: a lone value in B gives
    // {"", value}.
    std::vector<std::vector<std::string>> out;
    for (uint32_t r = 0; r < s.rows; ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < s.columns; ++c) row.emplace_back(s.At(r, c));
        while (!row.empty() && row.back().empty()) row.pop_back();
        out.push_back(row);
    }
    return out;
}

// Failures are recorded without ending the test, and an empty sheet is returned, so the caller's
// comparison fails as well. The book is closed on return, so the SheetData must stand on its own
// without it.
SheetData ReadSheet(const std::filesystem::path& file, size_t index = 0, uint32_t maxColumns = 34) {
    std::string error;
    auto book = OpenWorkbook(file, &error);
    EXPECT_TRUE(book) << error;
    SheetData sheet;
    if (book) {
        EXPECT_TRUE(book->ReadSheet(index, maxColumns, sheet, &error)) << error;
    }
    return sheet;
}

// Lowest byte first, as zip records want it: 0x04034B50 becomes 50 4B 03 04, the "PK" mark of a
// local header.
void Put32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
// Keeps the low 16 bits and drops the rest, so names and part counts must stay below 65536.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// An aggregate filled by position as {name, data, descriptor}; new fields belong at the end or the
// lists in HandMadeParts change meaning.
struct ZipPart {
    std::string name, data;
    bool descriptor = false;       // sizes and CRC after the data, as streaming writers do
    // A value other than zero also marks the entry as deflated, while the data is still written as
    // it stands. Such an entry is meant for tests that expect the read to fail.
    uint32_t declaredSize = 0;     // when set: the size the directory claims, deflated
};

// A zip of stored entries, written by hand so that the tests choose its forms.
std::string MakeZip(const std::vector<ZipPart>& parts) {
    // Local entries go to one string and their directory records to the other in the same pass.
    // The directory is appended after the last entry, followed by the end record.
    std::string out, central;
    for (const ZipPart& p : parts) {
        const uint32_t crc = Crc32(0, p.data.data(), p.data.size());
        const uint32_t size = static_cast<uint32_t>(p.data.size());
        // Taken before the header is appended, because the directory record must point at the
        // header's first byte.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // Flag bit 3 (value 8) tells a reader that CRC and sizes follow the data.
        const uint32_t flags = p.descriptor ? 8 : 0;
        const uint32_t method = p.declaredSize ? 8 : 0;
        Put32(out, 0x04034B50);
        Put16(out, 20), Put16(out, flags), Put16(out, method), Put16(out, 0), Put16(out, 0x21);
        // With a descriptor the local header holds zeros, so a reader that trusted these fields
        // would see an empty part.
        Put32(out, p.descriptor ? 0 : crc), Put32(out, p.descriptor ? 0 : size), Put32(out, p.descriptor ? 0 : size);
        Put16(out, static_cast<uint32_t>(p.name.size())), Put16(out, 0);
        out += p.name + p.data;
        // Signature, CRC, then the compressed and the plain size, which are equal for a stored
        // entry.
        if (p.descriptor) Put32(out, 0x08074B50), Put32(out, crc), Put32(out, size), Put32(out, size);
        Put32(central, 0x02014B50);
        Put16(central, 20), Put16(central, 20), Put16(central, flags), Put16(central, method), Put16(central, 0),
            Put16(central, 0x21);
        // The directory has the true CRC and stored size even where the local header has zeros.
        // The second size is the plain one, and that is where declaredSize makes its claim.
        Put32(central, crc), Put32(central, size), Put32(central, p.declaredSize ? p.declaredSize : size);
        Put16(central, static_cast<uint32_t>(p.name.size())), Put16(central, 0), Put16(central, 0);
        // Disk number, internal and external attributes are zero; the offset of the local header
        // closes the fixed part, and the name follows it.
        Put16(central, 0), Put16(central, 0), Put32(central, 0), Put32(central, offset);
        central += p.name;
    }
    // Must be read before the directory is appended, since the end record gives the place where
    // the directory starts.
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054B50);
    // Two disk numbers, then the entry count twice: on this disk and in total.
    Put16(out, 0), Put16(out, 0), Put16(out, static_cast<uint32_t>(parts.size())),
        Put16(out, static_cast<uint32_t>(parts.size()));
    Put32(out, static_cast<uint32_t>(central.size())), Put32(out, cdOffset), Put16(out, 0);
    return out;
}

// The workbook lies at book/main.xml and not under the customary xl folder, so a reader finds it
// through this relationship or not at all.
const char* const kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/book/main.xml"/></Relationships>)";
// Sheets are numbered by their place in this list, not by sheetId. Index 0 is "第二" (rB, b.xml) and
// index 1 is "First" (rA, a.xml), which is why tests that supply a sheet read index 1.
const char* const kWorkbook =
    R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets>)"
    R"(<x:sheet name="第二" sheetId="2" r:id="rB"/><x:sheet name="First" sheetId="1" r:id="rA"/></x:sheets></x:workbook>)";
// Targets without a leading slash are relative to the workbook's folder: "sheets/a.xml" is
// book/sheets/a.xml. The rB target comes to book/sheets/b.xml once ".." is resolved. The external
// link names no part and has to be passed over.
const char* const kWorkbookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/a.xml"/>)"
    R"(<Relationship Id="rB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/../sheets/b.xml"/>)"
    R"(<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>)"
    R"(<Relationship Id="rX" Type="http://x/hyperlink" Target="http://example.invalid/" TargetMode="External"/></Relationships>)";
// Four items, cited by index from 0. Item 1 joins the texts of its two runs and leaves out the
// phonetic one; the escape in item 2 stands for a carriage return; item 3 is two blanks that must
// survive.
const char* const kStrings =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>清单</t></si><si><r><t>富</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 文本</t></r>)"
    R"(<rPh sb="0" eb="1"><t>フ</t></rPh></si><si><t>a_x000D_b</t></si><si><t xml:space="preserve">  </t></si></sst>)";

// The rows are put in without escaping or checking, so a caller can pass broken XML, or close
// sheetData early and open a second one.
std::string Sheet(const std::string& rows) {
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

// Tests reach parts by position: 2 is the workbook, 3 its relationships, 5 the sheet passed in.
// Keep the order, or change those tests too. Both relationship parts use data descriptors, so
// every package built by MakeZip from this list exercises that form.
std::vector<ZipPart> HandMadeParts(const std::string& sheetA) {
    return {{"[Content_Types].xml", "<Types/>"},
            {"_rels/.rels", kRootRels, true},
            {"book/main.xml", kWorkbook},
            {"book/_rels/main.xml.rels", kWorkbookRels, true},
            {"book/strings.xml", kStrings},
            {"book/sheets/a.xml", sheetA},
            {"book/sheets/b.xml", Sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>二</t></is></c></row>)")}};
}

}  // namespace

TEST(Workbook, WrittenSheetReadsBackInBothModes) {
    for (const bool constantMemory : {false, true}) {  // shared strings, inline strings
        TempDir dir;
        const auto file = dir / "out.xlsx";
        XlsxWriter w(file, "清单", constantMemory);
        // Rows 1 and 2 stay empty: the used range still starts at A1.
        EXPECT_TRUE(w.Text(2, 0, "名称"));
        EXPECT_TRUE(w.Number(2, 1, 123456789012.0));
        // The sum is 0.30000000000000004 as a double; it must read back as "0.3", the way a
        // spreadsheet shows it.
        EXPECT_TRUE(w.Number(2, 2, 0.1 + 0.2));
        EXPECT_TRUE(w.Boolean(2, 3, true));
        EXPECT_TRUE(w.Boolean(2, 4, false));
        EXPECT_TRUE(w.Text(4, 1, "a\tb"));
        EXPECT_TRUE(w.Number(4, 2, -2.5e-7));
        EXPECT_TRUE(w.Number(4, 3, 8));
        EXPECT_TRUE(w.Text(4, 40, "past the 34th column"));
        // Rows count from 0, so kMaxXlsxRows is the first index past the end. The refused cell
        // does not spoil the workbook: Finish still succeeds below.
        EXPECT_FALSE(w.Text(kMaxXlsxRows, 0, "past the last row"));
        std::string error;
        ASSERT_TRUE(w.Finish(&error)) << error;

        auto book = OpenWorkbook(file, &error);
        ASSERT_TRUE(book) << error;
        EXPECT_EQ(book->SheetNames(), std::vector<std::string>{"清单"});
        SheetData s;
        ASSERT_TRUE(book->ReadSheet(0, 34, s, &error)) << error;
        // The last used row has index 4, hence 5 rows. The width is 5 because of the False in
        // column index 4; the cell in column 40 lies beyond the 34 columns asked for and does not
        // widen the sheet.
        EXPECT_EQ(s.rows, 5u);
        EXPECT_EQ(s.columns, 5u);
        EXPECT_EQ(Rows(s), (std::vector<std::vector<std::string>>{
                               {},
                               {},
                               {"名称", "123456789012", "0.3", "True", "False"},
                               {},
                               {"", "a\tb", "-2.5E-7", "8"},
                           }))
            << "constant memory " << constantMemory;
        // A second read from the same book into the same SheetData. With 50 columns allowed, the
        // cell that the first read left out appears.
        ASSERT_TRUE(book->ReadSheet(0, 50, s, &error));
        EXPECT_EQ(s.At(4, 40), "past the 34th column");
        // The workbook has a single sheet, so index 1 is out of range and must fail without a
        // crash.
        EXPECT_FALSE(book->ReadSheet(1, 34, s, &error));
    }
}

TEST(Workbook, HandMadePackageForms) {
    // Absolute and relative targets with "..", prefixed elements, data descriptors,
    // rows and cells without "r", every cell type, phonetic runs, "_x000D_".
    const std::string sheetA = Sheet(
        R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c r="E1" t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)"
        R"(<row><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c t="str"><v>x_x000A_y</v></c><c t="d"><v>2024-01-02</v></c>)"
        R"(<c><v>1.5E+3</v></c><c t="n"><v>08</v></c><c t="s"><v>99</v></c><c s="3"/></row>)"
        R"(<row r="5"><c r="B5"><v>0.1</v></c></row><row><c r="C6" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c></row>)");
    TempDir dir;
    const auto file = dir / "hand.xlsx";
    WriteBytes(file, MakeZip(HandMadeParts(sheetA)));
    std::string error;
    auto book = OpenWorkbook(file, &error);
    ASSERT_TRUE(book) << error;
    EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"第二", "First"}));
    EXPECT_EQ(Rows(ReadSheet(file, 0)), (std::vector<std::vector<std::string>>{{"二"}}));
    // Places left out follow the one before: E1 is stated, so the next cell is F1, and the row
    // after row 5 is row 6. In row 2 "08" reads as the number 8 and 1.5E+3 as 1500. Shared string
    // 99 does not exist and gives an empty cell, which Rows drops from the end together with the
    // styled empty one.
    EXPECT_EQ(Rows(ReadSheet(file, 1)), (std::vector<std::vector<std::string>>{
                                            {"清单", "富 文本", "", "", "a\rb", "  "},
                                            {"True", "#N/A", "x\ny", "2024-01-02", "1500", "8"},
                                            {},
                                            {},
                                            {"", "0.1"},
                                            {"", "", "inline"},
                                        }));
}

TEST(Workbook, SheetXmlForms) {
    // Shared strings of the hand-made package: 0 "清单", 1 "富 文本", 2 "a\rb", 3 "  ".
    using Rows_ = std::vector<std::vector<std::string>>;
    const std::string prefixed =
        R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:sheetData><x:row r="1"><x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    // The part is a whole sheet XML and not just its rows, so that a case can vary the prolog or
    // the prefixes; the label names the case when a comparison fails.
    struct Case {
        const char* what;
        std::string part;
        Rows_ rows;
    };
    // References are decoded where they name a character: &#20013; becomes 中, while &nbsp;, &#0;
    // and &#xD800; stay as written. Among the self-closing forms an empty row still counts, so
    // <row/> is row 2 and the next is row 3. Of two values in one cell the first wins, but of two
    // cells at one place the later does. Midnight is dropped from a written date, and a time with
    // a zone offset stays as it is.
    const std::vector<Case> cases = {
        {"references",
         Sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&lt;b&gt;&amp;&quot;&apos;&#20013;&#x6587;</t></is></c>)"
               R"(<c t="str"><v>x&nbsp;y &amp; &#0; &#xD800;</v></c><c t="n"><v>&#49;&#x32;</v></c></row>)"),
         {{R"(a<b>&"'中文)", "x&nbsp;y & &#0; &#xD800;", "12"}}},
        {"CDATA and mixed text",
         Sheet(R"(<row r="1"><c r="A1" t="str"><v><![CDATA[<b>&amp;</b>]]></v></c>)"
               R"(<c><v>1<![CDATA[2]]>3</v></c><c t="inlineStr"><is><t>a<![CDATA[&]]>b</t></is></c></row>)"),
         {{"<b>&amp;</b>", "123", "a&b"}}},
        {"attributes in any order, quoted either way, referenced",
         Sheet(R"(<row r = '1'><c t='s' s="1" r = 'B1'><v>0</v></c><c r="&#67;1" t="&#115;"><v>2</v></c></row>)"
               "<row r=\"\t3\n\"><c r=\"A3\"><v>4</v></c></row>"),
         {{"", "清单", "a\rb"}, {}, {"4"}}},
        {"self-closing elements",
         Sheet(R"(<row r="1"><c r="A1"/><c t="s"><v>0</v></c><c s="2"/><c t="s"><v>1</v></c></row><row/>)"
               R"(<row><c r="B3" t="inlineStr"><is/></c><c><v/></c><c t="b"><v/></c></row>)"),
         {{"", "清单", "", "富 文本"}, {}, {"", "", "", "True"}}},
        {"blanks around values",
         Sheet("<row r=\"1\"><c r=\"A1\"><v> 12 </v></c><c t=\"s\"><v>\n 0 \n</v></c>"
               "<c t=\"b\"><v>\t0\t</v></c><c t=\"str\"><v> kept </v></c></row>"),
         {{"12", "清单", "False", " kept "}}},
        {"line ends",
         Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c>"
               "<c t=\"str\"><v><![CDATA[d\r\ne]]></v></c></row>"),
         {{"a\nb\nc", "d\ne"}}},
        {"comments, instructions and passed-over elements",
         Sheet(R"(<row r="1"><!-- <c r="A1"><v>9</v></c> --><c r="A1"><?pi <v>?><f>1+1</f><v>2</v><v>3</v></c>)"
               R"(<c r="B1" t="inlineStr"><is><r><rPr><b/></rPr><t>x</t></r><rPh><t>ignored</t></rPh><t>y</t></is></c>)"
               R"(<extLst><c r="C1"><v>5</v></c></extLst></row>)"),
         {{"2", "xy"}}},
        {"prefixed elements", prefixed, {{"", "7"}}},
        {"rows and cells out of order, a cell twice",
         Sheet(R"(<row r="3"><c r="B3"><v>1</v></c><c r="A3"><v>5</v></c></row>)"
               R"(<row r="1"><c r="A1"><v>2</v></c><c r="A1"><v>3</v></c></row>)"),
         {{"3"}, {}, {"5", "1"}}},
        {"byte order mark and document type",
         "\xEF\xBB\xBF<!DOCTYPE worksheet [<!ENTITY e \"x>\">]>" +
             Sheet(R"(<row r="1"><c r="A1" t="str"><v>&e;</v></c></row>)"),
         {{"&e;"}}},
        {"dates written as text",
         Sheet(R"(<row r="1"><c r="A1" t="d"><v>2024-01-15T00:00:00.000Z</v></c><c t="d"><v>2024-01-15T10:30:00</v></c>)"
               R"(<c t="d"><v>2024-01-15 10:30</v></c><c t="d"><v>10:30:00</v></c><c t="d"><v>2024-01-15T10:30:00+08:00</v></c>)"
               R"(<c t="d"><v>soon</v></c></row>)"),
         {{"2024-01-15", "2024-01-15 10:30:00", "2024-01-15 10:30:00", "10:30:00", "2024-01-15T10:30:00+08:00",
           "soon"}}},
        {"only the first sheet data",
         Sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row></sheetData><sheetData><row><c><v>9</v></c></row>)"),
         {{"1"}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // One name for all cases: each round overwrites the file, which works because ReadSheet
        // has closed its book by then.
        const auto file = dir / "forms.xlsx";
        WriteBytes(file, MakeZip(HandMadeParts(c.part)));
        EXPECT_EQ(Rows(ReadSheet(file, 1)), c.rows) << c.what;
    }
}

TEST(Workbook, MalformedSheetGivesNothing) {
    // A sound row stands before the damage in most cases, so the reader already holds a cell when
    // it meets the error. That cell must not reach the caller.
    const std::string good = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
    const std::string whole = Sheet(good + R"(<row r="2"><c r="A2"><v>1</v></c></row>)");
    struct Case {
        const char* what;
        std::string part;
    };
    // The first cut takes 12 characters, exactly "</worksheet>", so all that is missing is the end
    // of the root. The second finds the value of row 2, as row 1 holds 0, and ends after "<v". The
    // last three step over the edges of the grid: row 1048576 and column XFD are the last ones,
    // and an element without "r" would take the place after them.
    const std::vector<Case> cases = {
        {"cut short", whole.substr(0, whole.size() - 12)},
        {"cut inside a tag", whole.substr(0, whole.find("<v>1") + 2)},
        {"end tag of another element", Sheet(good + R"(<row r="2"><c r="A2"><v>1</v></c></rows>)")},
        {"end tag of no element", Sheet(good + "</row>")},
        {"value without its closing quote", Sheet(good + R"(<row r="2"><c r="A2>)")},
        {"attribute without a value", Sheet(good + R"(<row r="2"><c r></c></row>)")},
        {"attributes run together", Sheet(good + R"(<row r="2"><c r="A2"t="s"><v>0</v></c></row>)")},
        {"comment without its end", Sheet(good + "<!-- ")},
        {"CDATA without its end", Sheet(good + R"(<row r="2"><c r="A2"><v><![CDATA[1</v></c></row>)")},
        {"bare '<' in text", Sheet(good + R"(<row r="2"><c r="A2" t="str"><v>1 < 2</v></c></row>)")},
        {"NUL character", Sheet(good + R"(<row r="2"><c r="A2" t="str"><v>1)" + std::string(1, '\0') + "</v></c></row>")},
        {"no root element", R"(<?xml version="1.0"?><!-- empty -->)"},
        {"row past the limit", Sheet(good + R"(<row r="1048577"/>)")},
        {"row without r past the limit", Sheet(good + R"(<row r="1048576"/><row/>)")},
        {"cell without r past the limit", Sheet(good + R"(<row r="2"><c r="XFD2"/><c/></row>)")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto file = dir / "bad.xlsx";
        WriteBytes(file, MakeZip(HandMadeParts(c.part)));
        std::string error;
        auto book = OpenWorkbook(file, &error);
        // Opening succeeds although the sheet is damaged: the sheet's XML is judged when it is
        // read.
        ASSERT_TRUE(book) << c.what << ": " << error;
        SheetData s;
        EXPECT_FALSE(book->ReadSheet(1, 34, s, &error)) << c.what;
        EXPECT_NE(error.find("工作簿已损坏"), std::string::npos) << c.what << ": " << error;
        // No half-read sheet: rows, cells and text pool must all be empty after a failure.
        EXPECT_EQ(s.rows, 0u) << c.what;
        EXPECT_TRUE(s.Cells().empty() && s.pool.empty()) << c.what;
    }
}

TEST(Workbook, DamagedInputIsRefused) {
    TempDir dir;
    const auto good = dir / "good.xlsx";
    {
        XlsxWriter w(good, "s", false);
        for (uint32_t r = 0; r < 200; ++r) w.Text(r, 0, "row " + std::to_string(r));
        ASSERT_TRUE(w.Finish());
    }
    // The second half, cut off in the "truncated" case, holds the zip directory at the end of the
    // file, without which no part can be found.
    const std::string bytes = ReadBytes(good);
    std::vector<ZipPart> huge = HandMadeParts(Sheet(""));
    // Index 5 is the sheet under test. Its directory record now claims 300 MiB, although the
    // stored data is tiny.
    huge[5].declaredSize = 300u << 20;  // claims to inflate past the limit
    std::vector<ZipPart> noWorkbook = HandMadeParts(Sheet(""));
    // Removes book/main.xml, while the root relationship still points to it.
    noWorkbook.erase(noWorkbook.begin() + 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;  // the directory reads; the sheet does not
    };
    // XFE is the column after XFD, the last one a sheet can have, and 1048577 the row after the
    // last. The files that do not open fail on their container; the others have a readable
    // directory and workbook, so the fault shows when sheet 1 is read.
    const std::vector<Case> cases = {
        {"empty file", "", false},
        {"plain text", "名称,数量\r\n", false},
        {"truncated", bytes.substr(0, bytes.size() / 2), false},
        {"zip header and garbage", std::string("PK\x03\x04", 4) + std::string(300, '\x7f'), false},
        {"compound header and garbage", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), false},
        {"no workbook part", MakeZip(noWorkbook), false},
        {"part past the limit", MakeZip(huge), true},
        {"column past the limit", MakeZip(HandMadeParts(Sheet(R"(<row><c r="XFE1"><v>1</v></c></row>)"))), true},
        {"row past the limit", MakeZip(HandMadeParts(Sheet(R"(<row r="1048577"><c><v>1</v></c></row>)"))), true},
        {"bad XML", MakeZip(HandMadeParts("<worksheet><sheetData><row>")), true},
    };
    for (const Case& c : cases) {
        const auto file = dir / "bad.xlsx";
        WriteBytes(file, c.bytes);
        std::string error;
        auto book = OpenWorkbook(file, &error);
        if (!c.opens) {
            EXPECT_FALSE(book) << c.what;
            // The message must name the file, so that a user knows which one was refused.
            EXPECT_NE(error.find("bad.xlsx"), std::string::npos) << c.what << ": " << error;
            continue;
        }
        ASSERT_TRUE(book) << c.what << ": " << error;
        SheetData s;
        EXPECT_FALSE(book->ReadSheet(1, 34, s, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    // A path without a file is an ordinary failure with a message, like the damaged files above.
    EXPECT_FALSE(OpenWorkbook(dir / "missing.xlsx", &error));
    EXPECT_FALSE(error.empty());
}

// sample.xls was made once from the workbook below with a spreadsheet converter;
// the .xls reader must see what the .xlsx reader sees.
TEST(Workbook, XlsMatchesTheWorkbookItWasMadeFrom) {
    TempDir dir;
    const auto xlsx = dir / "sample.xlsx";
    {
        // These cells must stay in step with the committed sample.xls: a change here without a new
        // fixture breaks the comparison below.
        XlsxWriter w(xlsx, "清单", false);
        w.Text(0, 0, "编码");
        w.Text(0, 1, "名称");
        w.Text(0, 2, "数量");
        w.Text(1, 0, "500101001001");
        w.Text(1, 1, "土方开挖");
        w.Number(1, 2, 1234.5);
        // A number here, while the code in the row above is text; both must read as plain digits
        // without an exponent.
        w.Number(2, 0, 500101001002.0);
        w.Text(2, 1, "石方");
        // Text that looks like a number with a comma has to come back unchanged.
        w.Text(2, 2, "12,3");
        w.Number(3, 2, 0.1 + 0.2);
        w.Text(4, 5, "F5");
        ASSERT_TRUE(w.Finish());
    }
    const auto xls = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures/sample.xls";
    std::string error;
    auto book = OpenWorkbook(xls, &error);
    ASSERT_TRUE(book) << error;
    EXPECT_EQ(book->SheetNames(), std::vector<std::string>{"清单"});
    EXPECT_EQ(Rows(ReadSheet(xls)), Rows(ReadSheet(xlsx)));
    // Two columns leave out the quantities in C and the text in F5, so both readers must apply the
    // column limit alike.
    EXPECT_EQ(Rows(ReadSheet(xls, 0, 2)), Rows(ReadSheet(xlsx, 0, 2)));

    const std::string bytes = ReadBytes(xls);
    const auto cut = dir / "cut.xls";
    WriteBytes(cut, bytes.substr(0, bytes.size() / 2));
    book = OpenWorkbook(cut, &error);
    SheetData s;
    // Half a file may fail at opening or at reading the sheet; the test accepts either, as long as
    // one of them does.
    EXPECT_TRUE(!book || !book->ReadSheet(0, 34, s, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Workbook, FailedWriteLeavesTheTarget) {
    TempDir dir;
    std::string error;
    // The folder "no" does not exist. The failure is expected from Finish, which has to return
    // false and say why.
    XlsxWriter missingFolder(dir / "no" / "such.xlsx", "s", false);
    missingFolder.Text(0, 0, "x");
    EXPECT_FALSE(missingFolder.Finish(&error));
    EXPECT_FALSE(error.empty());

    const auto target = dir / "kept.xlsx";
    WriteBytes(target, "old bytes");
    {
        // Goes out of scope without Finish. The inner block makes the destructor run before the
        // bytes are compared, so a writer that touched the target early or on destruction would be
        // caught.
        XlsxWriter abandoned(target, "s", false);
        abandoned.Text(0, 0, "never finished");
    }
    EXPECT_EQ(ReadBytes(target), "old bytes");
}

TEST(Workbook, DateFormats) {
    using workbook_detail::DateKind;
    using workbook_detail::FormatCodeDateKind;
    // Letters inside quotes or after a backslash or "!" are literal text and make no date. An "m"
    // is a month in "mmm-yy" but minutes beside hours or seconds, as in "mm:ss". The first section
    // decides: "[Red]yyyy-mm-dd;0.00" is a date. Colours and locale tags in brackets are skipped,
    // while a bracket of hours or minutes alone means elapsed time.
    const std::vector<std::pair<const char*, DateKind>> codes = {
        {"General", DateKind::None},
        {"0.00", DateKind::None},
        {"#,##0.00 \"元\"", DateKind::None},
        {"0.00E+00", DateKind::None},
        {"@", DateKind::None},
        {"yyyy-mm-dd", DateKind::Date},
        {"yyyy\"年\"m\"月\"d\"日\"", DateKind::Date},
        {"[$-804]dddd, mmmm dd, yyyy", DateKind::Date},
        {"mmm-yy", DateKind::Date},
        {"h:mm", DateKind::Time},
        {"mm:ss", DateKind::Time},
        {"hh:mm:ss.000", DateKind::Time},
        {"h:mm AM/PM", DateKind::Time},
        {"\"上午/下午 \"hh\"時\"mm\"分\"ss\"秒 \"", DateKind::Time},
        {"yyyy/m/d h:mm", DateKind::DateTime},
        {"[Red]yyyy-mm-dd;0.00", DateKind::Date},
        {"[$-804]yyyy\"年\"m\"月\"d\"日\" aaaa", DateKind::Date},
        {"\"d\"0", DateKind::None},
        {"\\d0.0", DateKind::None},
        // General inside a longer code is the number form; its "e" is no date letter.
        {"General\" 元\"", DateKind::None},
        {"[DBNum1][$-804]General", DateKind::None},
        {"General;[Red]-General", DateKind::None},
        {"G/通用格式\" 元\"", DateKind::None},
        {"[Red][<=100]General", DateKind::None},
        {"!d", DateKind::None},
        // Elapsed times, and brackets that are none.
        {"[h]:mm:ss", DateKind::Elapsed},
        {"[h]:mm", DateKind::Elapsed},
        {"[mm]:ss", DateKind::Elapsed},
        {"[hm]:ss", DateKind::Time},
        {"[Blue]h:mm", DateKind::Time},
    };
    for (const auto& [code, kind] : codes) EXPECT_EQ(FormatCodeDateKind(code), kind) << code;
    using workbook_detail::SerialDateText;
    EXPECT_EQ(SerialDateText(45306, false, DateKind::Date), "2024-01-15");
    // The 1904 system starts 1462 days later, so 45306 - 1462 = 43844 is the same day as above.
    EXPECT_EQ(SerialDateText(43844, true, DateKind::Date), "2024-01-15");
    // The 1900 system counts a 29 February that the calendar did not have. Serial 60 must show it,
    // or the dates from 61 on would be a day off.
    EXPECT_EQ(SerialDateText(60, false, DateKind::Date), "1900-02-29");
    EXPECT_EQ(SerialDateText(61, false, DateKind::Date), "1900-03-01");
    EXPECT_EQ(SerialDateText(1, false, DateKind::Date), "1900-01-01");
    // The missing 0.00000001 day is under a millisecond. Rounding to whole seconds reaches
    // midnight and has to carry into the next day, instead of giving 24:00:00.
    EXPECT_EQ(SerialDateText(45306.99999999, false, DateKind::DateTime), "2024-01-16 00:00:00");
    EXPECT_EQ(SerialDateText(0.4375, false, DateKind::Time), "10:30:00");
    // A time of day drops the whole days, so 1.5 is noon; elapsed time keeps them, so the same
    // number is 24 + 12 = 36 hours.
    EXPECT_EQ(SerialDateText(1.5, false, DateKind::Time), "12:00:00");
    EXPECT_EQ(SerialDateText(1.5, false, DateKind::Elapsed), "36:00:00");
    // A duration has no starting day, so the date system makes no difference.
    EXPECT_EQ(SerialDateText(1.5, true, DateKind::Elapsed), "36:00:00");
    EXPECT_EQ(SerialDateText(0.0625, false, DateKind::Elapsed), "01:30:00");
    // 4166.70833 * 24 is 100000.99992 hours, about 0.3 seconds short of the full hour, so it
    // rounds up. Hours are not cut to two digits.
    EXPECT_EQ(SerialDateText(4166.70833, false, DateKind::Elapsed), "100001:00:00");
    EXPECT_EQ(SerialDateText(-0.5, false, DateKind::Elapsed), "");
    // No styles have been read into it, so the answers come from the built-in format ids.
    workbook_detail::NumberFormats builtIn;
    EXPECT_EQ(builtIn.Kind(46), DateKind::Elapsed);
    EXPECT_EQ(builtIn.Kind(45), DateKind::Time);
    // The last day that can be shown; the next serial, like a negative one, gives an empty text.
    EXPECT_EQ(SerialDateText(2958465, false, DateKind::Date), "9999-12-31");
    EXPECT_EQ(SerialDateText(2958466, false, DateKind::Date), "");
    EXPECT_EQ(SerialDateText(-1, false, DateKind::Date), "");
}

// Number formats as other programs write them, in both kinds of workbook: each row
// holds the code, a number under it and the text the cell must read as (numbers
// under General with text around it, elapsed times with their whole days).
TEST(Workbook, NumberFormatsWrittenByOtherPrograms) {
    const auto fixtures = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures";
    for (const char* name : {"formats.xls", "formats.xlsx"}) {
        const auto rows = Rows(ReadSheet(fixtures / name));
        // A fixed count, so that a reader which loses rows cannot pass by comparing fewer of them.
        ASSERT_EQ(rows.size(), 14u) << name;
        for (const auto& row : rows) {
            // Rows drops empty cells at the end, so exactly three means that the expected text in
            // the last column was read.
            ASSERT_EQ(row.size(), 3u) << name;
            EXPECT_EQ(row[1], row[2]) << name << ": " << row[0];
        }
    }
}

TEST(Workbook, XlsxDatesFollowTheStylesAndTheDateSystem) {
    // A cell's "s" is an index into cellXfs, from 0 to 5 here. The entry in cellStyleXfs must not
    // be counted, or each index would be off by one. Id 14 is a built-in date, but this file
    // redefines it as "0.0", and the file's own code must win.
    const std::string styles =
        R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>)"
        R"(<numFmt numFmtId="165" formatCode="0.00_ "/><numFmt numFmtId="14" formatCode="0.0"/></numFmts>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="22"/></cellStyleXfs>)"
        R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/>)"
        R"(<xf numFmtId="20"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    // In order: custom date, plain number, built-in date with time, built-in time, redefined id
    // 14, General, a style index that does not exist, a shared string under a date style, and a
    // negative number under a date style.
    const std::string sheet = Sheet(
        R"(<row r="1"><c r="A1" s="1"><v>45306</v></c><c s="2"><v>45306</v></c><c s="3"><v>45306.4375</v></c>)"
        R"(<c s="4"><v>0.4375</v></c><c s="5"><v>45306</v></c><c s="0"><v>45306</v></c><c s="99"><v>45306</v></c>)"
        R"(<c s="1" t="s"><v>0</v></c><c s="1"><v>-5</v></c></row>)");
    // Adds the styles relationship just before the closing tag. Its target is relative to the
    // workbook's folder, which gives the part book/look.xml added below.
    const std::string workbookRels = std::string(kWorkbookRels).insert(
        std::string(kWorkbookRels).find("</Relationships>"),
        R"(<Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="look.xml"/>)");
    TempDir dir;
    for (const bool date1904 : {false, true}) {
        std::vector<ZipPart> parts = HandMadeParts(sheet);
        std::string workbook = kWorkbook;
        // Goes in ahead of the sheet list, and with the same prefix as the workbook's other
        // elements.
        if (date1904) workbook.insert(workbook.find("<x:sheets>"), R"(<x:workbookPr date1904="1"/>)");
        parts[2].data = workbook;
        parts[3].data = workbookRels;
        parts.push_back({"book/look.xml", styles});
        const auto file = dir / "dates.xlsx";
        WriteBytes(file, MakeZip(parts));
        // The serial stays the same and the starting day moves by 1462 days, so the date shown
        // moves by as much.
        const std::string day = date1904 ? "2028-01-16" : "2024-01-15";
        // A date style does not touch the text cell, and -5, which has no date, falls back to its
        // number. The time alone is the same in both date systems.
        EXPECT_EQ(Rows(ReadSheet(file, 1)),
                  (std::vector<std::vector<std::string>>{
                      {day, "45306", day + " 10:30:00", "10:30:00", "45306", "45306", "45306", "清单", "-5"}}))
            << "1904: " << date1904;
    }
}

TEST(Workbook, KindsNotReadAreNamed) {
    const std::filesystem::path fixtures = std::filesystem::path(TOVK_SOURCE_DIR) / "tests/shell/excel/workbook/fixtures";
    // Each name serves twice: to find the fixture, and as text that the error must contain.
    for (const auto& [name, message] : {std::pair{"sheetjs.ods", "不支持OpenDocument表格(.ods)"},
                                        std::pair{"sheetjs.xlsb", "不支持Excel二进制工作簿(.xlsb)"}}) {
        std::string error;
        EXPECT_FALSE(OpenWorkbook(fixtures / name, &error)) << name;
        EXPECT_NE(error.find(message), std::string::npos) << name << ": " << error;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    TempDir dir;
    // All of these are saved as web.xls, so the message has to come from the content and not from
    // the extension. The byte order mark and line break before the XML must not hide it. The third
    // entry gives its length because it contains zero bytes.
    const std::vector<std::pair<std::string, const char*>> others = {
        {"<html><body><table><tr><td>1</td></tr></table></body></html>", "网页或XML格式"},
        {"\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?><Workbook/>", "网页或XML格式"},
        {std::string("\x09\x04\x06\x00\x00\x00\x10\x00", 8), "不支持Excel 4.0"},
        {"编码,名称\r\n", "不是Excel工作簿"},
    };
    for (const auto& [bytes, message] : others) {
        WriteBytes(dir / "web.xls", bytes);
        std::string error;
        EXPECT_FALSE(OpenWorkbook(dir / "web.xls", &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

namespace {

// A deflated package (through the zip layer's writer) of the hand-made parts with
// the given shared strings part.
void WriteDeflated(const std::filesystem::path& target, const std::string& sheet, const std::string& sharedStrings) {
    // ZipWriter takes files, so each part is first written under a running number; part names
    // contain slashes and would need folders. The ASSERTs in here leave this helper and not the
    // test that called it. Descriptor and declaredSize of the parts are not used.
    TempDir parts;
    ZipWriter zip(target, kStandardZipSignatures);
    size_t k = 0;
    for (ZipPart& p : HandMadeParts(sheet)) {
        if (p.name == "book/strings.xml") p.data = sharedStrings;
        const auto source = parts / std::to_string(k++);
        WriteBytes(source, p.data);
        ASSERT_TRUE(zip.AddFile(source, p.name)) << zip.Error();
    }
    ASSERT_TRUE(zip.Finish()) << zip.Error();
}

std::string SharedStrings(const std::string& items) {
    return R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + items +
           "</sst>";
}

// The key includes the colon, as in "VmRSS:". stol skips the blanks before the number and stops at
// the unit. Returns -1 when no line starts with the key, or when the status file cannot be opened.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

}  // namespace

// Shared strings are read in one pass and bounded by what the sheets can show: a
// sheet shows at most one shared string per 16 bytes of its XML. Each refused
// workbook raises the process's peak memory by a bound the test names.
TEST(Workbook, SharedStringsBoundedByTheSheets) {
    TempDir dir;
    // Two string cells in a very short XML, so the number of shared strings this sheet could show
    // is small, and the long lists below go far past it.
    const std::string sheet = Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c t="s"><v>2</v></c></row>)");
    auto repeated = [](const std::string& item, size_t count) {
        std::string s;
        // Reserving the full length first avoids regrowing, which would copy these large texts
        // again and again.
        s.reserve(item.size() * count);
        for (size_t k = 0; k < count; ++k) s += item;
        return s;
    };
    struct Case {
        const char* what;
        std::string shared;
        long maxGrowthKb;
    };
    // "<si/>" is 5 bytes, so 64 MiB hold about 13.4 million items, and the 8 MiB allowed rule out
    // keeping even one byte for each. The last case opens 100000 runs without closing one, which
    // must not cost memory or stack for each level.
    const std::vector<Case> cases = {
        // 64 MiB of empty items from a tiny sheet: refused before it is inflated.
        {"64 MiB of empty items", SharedStrings(repeated("<si/>", (64u << 20) / 5)), 8 * 1024},
        // 2 MiB: inflated and scanned, refused at the first item past the bound.
        {"2 MiB of empty items", SharedStrings(repeated("<si/>", (2u << 20) / 5)), 8 * 1024},
        {"items nested past any workbook", SharedStrings("<si>" + repeated("<r>", 100000)), 8 * 1024},
    };
    for (const Case& c : cases) {
        const auto file = dir / "bomb.xlsx";
        WriteDeflated(file, sheet, c.shared);
        // Confirms that the input is as intended: a small file that grows when inflated.
        EXPECT_LT(std::filesystem::file_size(file), 1u << 20) << c.what;
        {
            // Writing 5 to clear_refs sets the peak (VmHWM) back to what is in use now. The block
            // closes the stream, so the reset has taken place before the first figure is read.
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const long before = StatusKb("VmRSS:");
        std::string error;
        auto book = OpenWorkbook(file, &error);
        // The shared strings are not judged at opening; the refusal is expected from ReadSheet, so
        // the growth below covers both steps.
        ASSERT_TRUE(book) << error;
        SheetData s;
        EXPECT_FALSE(book->ReadSheet(1, 34, s, &error)) << c.what;
        EXPECT_NE(error.find("工作簿已损坏"), std::string::npos) << c.what << ": " << error;
        EXPECT_LT(StatusKb("VmHWM:") - before, c.maxGrowthKb) << c.what << ": KiB more at the peak";
    }
    // The workbook part is scanned too: 32 MiB of defined names cost about their text.
    {
        const auto file = dir / "names.xlsx";
        std::string workbook = kWorkbook;
        // "<x:n/>" is 6 bytes, which makes about 5.6 million elements that the reader has to pass
        // over before it gets to the sheets.
        workbook.insert(workbook.find("<x:sheets>"), "<x:definedNames>" + repeated("<x:n/>", (32u << 20) / 6) + "</x:definedNames>");
        TempDir parts;
        ZipWriter zip(file, kStandardZipSignatures);
        size_t k = 0;
        for (ZipPart& p : HandMadeParts(sheet)) {
            if (p.name == "book/main.xml") p.data = workbook;
            WriteBytes(parts / std::to_string(k), p.data);
            ASSERT_TRUE(zip.AddFile(parts / std::to_string(k++), p.name)) << zip.Error();
        }
        ASSERT_TRUE(zip.Finish()) << zip.Error();
        // Lets go of the test's own 32 MiB text before the starting figure is taken.
        workbook = std::string();
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const long before = StatusKb("VmRSS:");
        std::string error;
        auto book = OpenWorkbook(file, &error);
        ASSERT_TRUE(book) << error;
        EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"第二", "First"}));
        // 48 MiB leave room for the inflated XML once and 16 MiB more, so neither a second copy of
        // it nor a tree of its elements would fit.
        EXPECT_LT(StatusKb("VmHWM:") - before, 48 * 1024) << "KiB more at the peak for 32 MiB of workbook XML";
    }
    // As many items as the sheets can show read; the texts in one pool.
    const auto file = dir / "fits.xlsx";
    std::string items;
    // The texts are s0 to s3. The sheet cites indices 0 and 2, so a reader that handed items out
    // in order would show s1 in the second cell.
    for (int k = 0; k < 4; ++k) items += "<si><t>s" + std::to_string(k) + "</t></si>";
    WriteDeflated(file, sheet, SharedStrings(items));
    EXPECT_EQ(Rows(ReadSheet(file, 1)), (std::vector<std::vector<std::string>>{{"s0", "s2"}}));
}

// A sheet costs what its cells hold, not what its rows could: 1,048,576 rows of one
// cell each (67 KB deflated; 352 MB at the peak when each row kept room for the
// columns read) read with less than 96 MiB more at the peak, most of it the
// inflated XML.
TEST(Workbook, RowsOfOneCellCostTheirCells) {
    TempDir dir;
    const auto file = dir / "rows.xlsx";
    {
        std::string rows;
        // One row's text is 26 characters, so the whole comes to 26 MiB without regrowing. The
        // enclosing block frees it before anything is measured.
        rows.reserve(kMaxXlsxRows * 26);
        for (uint32_t k = 0; k < kMaxXlsxRows; ++k) rows += "<row><c><v>7</v></c></row>";
        WriteDeflated(file, Sheet(rows), SharedStrings(""));
    }
    malloc_trim(0);  // what building the file freed is not counted as in use
    // Starts the measurement, so it has to stand after the file is built and directly before the
    // read.
    const tovk::testing::PeakMemory peak;
    const SheetData sheet = ReadSheet(file, 1);
    // Checked before the other expectations, so that their memory is not counted. The added
    // constant allows for what a sanitizer build holds back.
    EXPECT_LT(peak.Growth(), (96ll << 20) + tovk::testing::kSanitizerHeldMemory) << "bytes more at the peak";
    EXPECT_EQ(sheet.rows, kMaxXlsxRows);
    EXPECT_EQ(sheet.columns, 1u);
    // One stored cell for each row: no places are kept for columns without a value.
    EXPECT_EQ(sheet.Cells().size(), size_t{kMaxXlsxRows});
    EXPECT_EQ(sheet.At(kMaxXlsxRows - 1, 0), "7");
    // Column 1 lies outside a sheet one column wide; At answers with an empty text there.
    EXPECT_EQ(sheet.At(kMaxXlsxRows - 1, 1), "");
}
