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

}  // namespace
}  // namespace tovk
