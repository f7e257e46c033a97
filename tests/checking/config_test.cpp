// The check configuration reader: GBK files made here, items, merging, MustRepear.
#include <gtest/gtest.h>

#include "checking/check_config.h"
#include "data/base/gbk.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using tovk::testing::TempDir;
using tovk::testing::WriteBytes;

namespace {

// Writes UTF-8 XML as a GBK file declared gb2312.
std::string WriteConfig(const TempDir& dir, const std::string& body, const char* name = "CheckConfig.XML") {
    // The declaration must agree with the bytes written below, because the whole text is converted
    // to GBK.
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n" + body;
    auto p = dir / name;
    WriteBytes(p, Utf8ToGbk(xml));
    return p.string();
}

}  // namespace

// Each element directly below the root is an item, whatever its tag name. Comments, loose text and
// nested children are passed over, so the count is 2.
TEST(CheckConfig, ReadsItemsInOrderWithTheirAttributes) {
    TempDir dir;
    auto path = WriteConfig(dir,
                            "<Config>\n"
                            "  <Item CheckType=\"QDJAFHJ\" Description=\"清单建安合价\" Expression=\"\" "
                            "Name=\"清单合价检查\" MustRepear=\"1\"/>\n"
                            "  <!-- a comment between items -->\n"
                            "  text between items\n"
                            "  <Anything CheckType=\"Expression1\" Description=\"合计\" "
                            "Expression=\"[JZBF.JAHJ]=[JZBF.JAHJ~]\" Name=\"建筑合计\" MustRepear=\"0\"><Child/></Anything>\n"
                            "</Config>\n");
    auto rw = TCheckRW::LoadCheckConfig(path);
    ASSERT_TRUE(rw);
    ASSERT_EQ(rw->Count(), 2);
    const TCheckConfigItem* a = rw->Items(0);
    EXPECT_EQ(a->CheckType, "QDJAFHJ");
    EXPECT_EQ(a->Description, "清单建安合价");
    EXPECT_EQ(a->Expression, "");
    EXPECT_EQ(a->Name, "清单合价检查");
    EXPECT_TRUE(a->MustRepear);
    const TCheckConfigItem* b = rw->Items(1);
    EXPECT_EQ(b->CheckType, "Expression1");
    EXPECT_EQ(b->Expression, "[JZBF.JAHJ]=[JZBF.JAHJ~]");
    EXPECT_EQ(b->Name, "建筑合计");
    EXPECT_FALSE(b->MustRepear);
    // An index outside the list gives null on either side, so callers can test the pointer instead
    // of the range.
    EXPECT_EQ(rw->Items(2), nullptr);
    EXPECT_EQ(rw->Items(-1), nullptr);
}

// Seven elements become five items. Keys are matched without regard to case or surrounding blanks,
// and a repeat overwrites the other fields of the first match, which keeps its place and its own
// spelling of the key.
TEST(CheckConfig, RepeatedKeysMergeIntoTheFirstItem) {
    TempDir dir;
    auto path = WriteConfig(dir,
                            "<R>"
                            "<I CheckType=\"FBFXQDBMCF\" Description=\"d1\" Name=\"n1\" MustRepear=\"1\"/>"
                            "<I CheckType=\"QDJAF\" Description=\"q\" Name=\"q\"/>"
                            "<I CheckType=\" fbfxqdbmcf \" Description=\"d2\" Expression=\"e2\" Name=\"n2\" MustRepear=\"0\"/>"
                            "<I CheckType=\"Expression\" Name=\"x1\"/>"
                            "<I CheckType=\"Expression\" Name=\"x2\"/>"
                            "<I CheckType=\"expression\" Name=\"x3\"/>"
                            "<I/>"
                            "</R>");
    auto rw = TCheckRW::LoadCheckConfig(path);
    ASSERT_TRUE(rw);
    ASSERT_EQ(rw->Count(), 5);
    const TCheckConfigItem* first = rw->Items(0);
    EXPECT_EQ(first->CheckType, "FBFXQDBMCF");
    EXPECT_EQ(first->Description, "d2");
    EXPECT_EQ(first->Expression, "e2");
    EXPECT_EQ(first->Name, "n2");
    EXPECT_FALSE(first->MustRepear);
    EXPECT_EQ(rw->Items(1)->CheckType, "QDJAF");
    // "Expression" exactly is always appended; "expression" merges into the first.
    EXPECT_EQ(rw->Items(2)->CheckType, "Expression");
    // The third element, in lower case, replaced the name x1 of the first expression. The second
    // expression keeps x2, because merging stops at the first match.
    EXPECT_EQ(rw->Items(2)->Name, "x3");
    EXPECT_EQ(rw->Items(3)->CheckType, "Expression");
    EXPECT_EQ(rw->Items(3)->Name, "x2");
    // An element without attributes: empty texts, False.
    EXPECT_EQ(rw->Items(4)->CheckType, "");
    EXPECT_EQ(rw->Items(4)->Name, "");
    EXPECT_FALSE(rw->Items(4)->MustRepear);
}

// A text counts as true when it is a finite number other than zero or the word "true" in any case,
// with blanks around a number ignored. Everything else is false, including "1x", where only the
// beginning is a number.
TEST(CheckConfig, MustRepearTexts) {
    for (const char* t : {"1", "-1", "2.5", " 1 ", "true", "TRUE", "True"})
        EXPECT_TRUE(TCheckRW::ReadMustRepear(t)) << t;
    for (const char* t : {"0", "0.0", "false", "FALSE", "", "yes", "1x", "inf"})
        EXPECT_FALSE(TCheckRW::ReadMustRepear(t)) << t;
    // Nothing carries over from the previous element.
    TempDir dir;
    // The second element has a text that cannot be read and the third has none. Both follow a true
    // one, so a value left over from it would show.
    auto path = WriteConfig(dir, "<C><I CheckType=\"A\" MustRepear=\"1\"/><I CheckType=\"B\" MustRepear=\"yes\"/>"
                                 "<I CheckType=\"C\"/></C>");
    auto rw = TCheckRW::LoadCheckConfig(path);
    ASSERT_TRUE(rw);
    EXPECT_TRUE(rw->Items(0)->MustRepear);
    EXPECT_FALSE(rw->Items(1)->MustRepear);
    EXPECT_FALSE(rw->Items(2)->MustRepear);
}

// A blank name gives a reader without items, while a file that cannot be read or parsed gives no
// reader at all. Callers can thus tell "nothing configured" from "broken".
TEST(CheckConfig, BlankNameGivesAnEmptyReaderAndBadFilesGiveNone) {
    auto empty = TCheckRW::LoadCheckConfig("  ");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0);

    TempDir dir;
    EXPECT_FALSE(TCheckRW::LoadCheckConfig((dir / "missing.XML").string()));
    EXPECT_FALSE(TCheckRW::LoadCheckConfig(dir.path().string()));  // a folder
    EXPECT_FALSE(TCheckRW::LoadCheckConfig(WriteConfig(dir, "<Config><I CheckType=\"A\"></Config>", "bad.XML")));
    // Only the XML declaration is written here. A document without a root element is refused,
    // while an empty root, as below, is a valid configuration with no items.
    EXPECT_FALSE(TCheckRW::LoadCheckConfig(WriteConfig(dir, "", "nothing.XML")));
    // Invalid GBK: a lead byte followed by a byte that cannot trail it.
    auto invalid = dir / "invalid.XML";
    // These bytes are written directly and not through the conversion helper, which is meant for
    // valid text.
    WriteBytes(invalid, "<Config><I CheckType=\"A\" Name=\"\x81\x20\"/></Config>");
    EXPECT_FALSE(TCheckRW::LoadCheckConfig(invalid.string()));

    auto rootOnly = TCheckRW::LoadCheckConfig(WriteConfig(dir, "<Config/>", "root.XML"));
    ASSERT_TRUE(rootOnly);
    EXPECT_EQ(rootOnly->Count(), 0);
}

// The second byte of a GBK character can equal an ASCII bracket or backslash. The name must come
// back whole, so such a byte may not be read as a character of its own, while entities like "&lt;"
// are still decoded.
TEST(CheckConfig, GbkTrailBytesAreNotMarkup) {
    // "誠" is D5 5C (trail "\\"), "癧" B0 5B (trail "["), "癩" B0 5D (trail "]").
    TempDir dir;
    auto path = WriteConfig(dir, "<Config><I CheckType=\"A\" Name=\"表誠癧癩\" Description=\"&lt;x&gt;\"/></Config>");
    auto rw = TCheckRW::LoadCheckConfig(path);
    ASSERT_TRUE(rw);
    EXPECT_EQ(rw->Items(0)->Name, "表誠癧癩");
    EXPECT_EQ(rw->Items(0)->Description, "<x>");
}
