// Cutting an entry to its field's capacity in GBK bytes: whole characters only, each
// counted as it is stored.
#include "data/cell_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "data/base/gbk.h"

namespace tovk {
namespace {

TEST(CellEntry, GbkPrefixKeepsWholeCharactersWithinTheBytes) {
    const std::string rawByte = GbkToUtf8Lossless("\x81");  // a stored byte that starts no character
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string kept;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, "abc"},  // the UTF-8 length fits: whole at once
        {"abc", 2, "ab"},
        {"中文", 4, "中文"},  // six UTF-8 bytes, four GBK bytes
        {"中文", 3, "中"},    // no half character
        {"a中", 2, "a"},
        {"€€€", 3, "€€€"},   // one GBK byte each
        {"😀a", 2, "😀a"},    // GBK cannot hold it: one '?'
        {rawByte + "中", 3, rawByte + "中"},  // the stored byte again
        {rawByte + "中", 2, rawByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.maxBytes));
        EXPECT_EQ(GbkPrefix(c.text, c.maxBytes), c.kept);
        EXPECT_LE(GbkLength(c.kept), c.maxBytes);
    }
}

// Blocks as spreadsheets copy them: tabs between cells, CR LF or LF between rows,
// quotes around cells that hold tabs, line breaks or quotes.
TEST(CellEntry, ParseCellBlockReadsSpreadsheetClipboards) {
    using Block = CellBlock;
    struct Case {
        const char* what;
        std::string text;
        Block block;
    } cases[] = {
        {"empty", "", {{""}}},
        {"one value", "500101", {{"500101"}}},
        {"one value with its row's line break", "500101\r\n", {{"500101"}}},
        {"a row", "500101\t8\t石方开挖", {{"500101", "8", "石方开挖"}}},
        {"two rows, CR LF, the last ended", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"two rows, LF", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"empty cells kept", "\t\tx\n\t", {{"", "", "x"}, {"", ""}}},
        {"an empty row inside", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"only a line break", "\r\n", {{""}}},
        {"quoted line breaks and tabs", "\"1.部位\r\n2.强度\"\tm3\r\n\"x\ty\"\t\"\"\n",
         {{"1.部位\r\n2.强度", "m3"}, {"x\ty", ""}}},
        {"doubled quotes", "\"6\"\"管\"\t\"a\"\"\"", {{"6\"管", "a\""}}},
        {"a quote that closes nowhere", "\"abc\tx", {{"\"abc", "x"}}},
        {"a quote closed inside the cell", "\"a\"b\tc", {{"\"a\"b", "c"}}},
        {"quotes inside a cell", "6\"管\t\"", {{"6\"管", "\""}}},
        {"a lone CR stays in its cell", "a\rb\tc", {{"a\rb", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseCellBlock(c.text), c.block);
    }
}

}  // namespace
}  // namespace tovk
