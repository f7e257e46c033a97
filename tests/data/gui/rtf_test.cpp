// The RTF layer: hand-written rich-edit style input, hostile input, the written bytes,
// and documents through a write and a read.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <random>

#include "data/gui/rtf.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

class Rtf : public ::testing::Test {
protected:
    void SetUp() override { tovk::testing::TestApp(); }
    static QString Read(std::string_view rtf) {
        QTextDocument doc;
        EXPECT_TRUE(ReadRtf(rtf, doc));
        return doc.toPlainText();
    }
};

TEST_F(Rtf, ReadsTextAsWritten) {
    const std::vector<std::pair<std::string, QString>> cases = {
        {R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}\f0\fs18 \'d6\'d0\'ce\'c4\par})",
         "中文\n"},
        {R"({\rtf1\ansi \u20013?\u25991?})", "中文"},
        {R"({\rtf1\ansi\uc2 \u20013\'d6\'d0x})", "中x"},
        {R"({\rtf1 a{\*\x hidden {nested}}b})", "ab"},
        {R"({\rtf1 a{\*\fldinst HYPERLINK "x"}{\fldrslt link}b})", "alinkb"},
        {"{\\rtf1 a\\bin5 {}}\\{b}", "ab"},
        {R"({\rtf1 a{\stylesheet{\s0 Normal;}}{\info{\title t}}{\header h}{\pict 0123}b})", "ab"},
        {R"({\rtf1 x\fs99999999 y})", "xy"},
        {R"({\rtf1 a\'d)", "a"},
        {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f1\fcharset136 PMingLiU;}}\f1 \'a4\'a4})", "中"},
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9})", "café"},
        {R"({\rtf1 a\tab b\line c\par d\cell e\row f})", "a\tb\nc\nd\te\nf"},  // \line: a line break in its paragraph
        {R"({\rtf1 \{\}\\ \u-10179?\u-8704?})", "{}\\ \U0001F600"},
        {"\xd6\xd0\xce\xc4\r\n\xb5\xda\xb6\xfe\xd0\xd0", "中文\n第二行"},
    };
    for (const auto& [rtf, text] : cases) EXPECT_EQ(Read(rtf), text) << rtf;
}

TEST_F(Rtf, FormatsAndAlignment) {
    QTextDocument doc;
    ReadRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset134 \'cb\'ce\'cc\'e5;}{\f1\fcharset0 Arial;}})"
            R"({\colortbl;\red255\green0\blue0;}\pard\qc\f1\fs32\b\cf1 Big\b0\i it\ul u\ulnone\plain p\par)"
            R"(\pard n})",
            doc);
    QTextBlock first = doc.begin();
    EXPECT_EQ(first.text(), "Bigitup");
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    auto formatAt = [&](int pos) {
        QTextCursor c(&doc);
        c.setPosition(pos + 1);
        return c.charFormat();
    };
    EXPECT_EQ(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(0).fontPointSize(), 16);
    EXPECT_EQ(formatAt(0).fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatAt(0).foreground().color(), QColor(Qt::red));
    EXPECT_NE(formatAt(3).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(3).fontItalic());
    EXPECT_TRUE(formatAt(5).fontUnderline());
    EXPECT_FALSE(formatAt(6).fontItalic());
    EXPECT_EQ(formatAt(6).fontFamilies().toStringList(), QStringList{"宋体"});
}

TEST_F(Rtf, WritesTheProjectsForm) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(12);
    c.insertText("中{a}", bold);
    const std::string rtf = WriteRtf(doc);
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\n"
              "{\\colortbl;}\n\\uc1\\pard\\ql {\\f0\\fs24\\b \\'d6\\'d0\\{a\\}}}\n");
}

// A document through RTF and back keeps text, bold, italic, underline, font, size,
// colour and alignment; characters GBK lacks survive as \u.
TEST_F(Rtf, RoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({"Arial"});
    f.setFontPointSize(15);
    f.setFontItalic(true);
    f.setForeground(QColor(10, 20, 30));
    c.insertText("Latin 中文 \U0001F600 €", f);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    QTextCharFormat g;
    g.setFontWeight(QFont::Bold);
    g.setFontUnderline(true);
    g.setFontPointSize(9);
    c.insertText("第二段\t{}\\", g);

    QTextDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    QTextCursor a(&back);
    a.setPosition(1);
    EXPECT_TRUE(a.charFormat().fontItalic());
    EXPECT_EQ(a.charFormat().fontPointSize(), 15);
    EXPECT_EQ(a.charFormat().fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(a.charFormat().foreground().color(), QColor(10, 20, 30));
    const QTextBlock second = back.begin().next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTextCursor b(&back);
    b.setPosition(second.position() + 1);
    EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(b.charFormat().fontUnderline());
    EXPECT_EQ(b.charFormat().fontPointSize(), 9);
}

TEST_F(Rtf, HostileInputIsBounded) {
    // Deep nesting, a 1 MB document, and the size limit.
    std::string deep = "{\\rtf1 a";
    deep += std::string(100000, '{') + "b" + std::string(100000, '}') + "c}";
    EXPECT_EQ(Read(deep), "abc");
    std::string big = "{\\rtf1\\ansi ";
    while (big.size() < (1u << 20)) big += "\\'d6\\'d0 text\\par ";
    big += "}";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(big, doc));
    EXPECT_GT(doc.blockCount(), 50000);
    EXPECT_FALSE(ReadRtf(std::string(kMaxRtfBytes + 1, 'x'), doc));
    EXPECT_GT(doc.blockCount(), 50000);  // left as it was

    // Seeded mutations of written and hand-written samples: no crash, no hang.
    QTextDocument sample;
    QTextCursor c(&sample);
    c.insertText("中文 text {x} \U0001F600");
    const std::vector<std::string> seeds = {
        WriteRtf(sample), R"({\rtf1\ansi{\fonttbl{\f0\fcharset136 x;}}{\colortbl;\red1;}\f0\'a4\'a4\u-10179?\bin3 abc})"};
    std::mt19937 random(20);
    const std::string alphabet = "{}\\'*0123456789abcdefu- ;";
    for (int i = 0; i < 3000; ++i) {
        std::string s = seeds[static_cast<size_t>(i) % seeds.size()];
        for (int m = 0; m < 4; ++m) {
            const size_t at = random() % (s.size() + 1);
            switch (random() % 3) {
                case 0: s.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                case 1:
                    if (at < s.size()) s.erase(at, 1);
                    break;
                default: s = s.substr(0, at); break;
            }
        }
        QTextDocument d;
        ReadRtf(s, d);
    }
}

}  // namespace
