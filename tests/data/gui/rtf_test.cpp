// The RTF reader and writer of the rich-text notes: the bytes written, the round
// trip, rich-edit style input and hostile input.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/gui/rtf.h"
#include "tests/support/peak_memory.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

class Rtf : public ::testing::Test {
protected:
    void SetUp() override { tovk::testing::TestApp(); }
};

QTextCharFormat Fmt(const QString& family, double pt, bool b = false, bool i = false, bool u = false,
                    QColor color = QColor()) {
    QTextCharFormat f;
    if (!family.isEmpty()) f.setFontFamilies(QStringList{family});
    if (pt > 0) f.setFontPointSize(pt);
    f.setFontWeight(b ? QFont::Bold : QFont::Normal);
    f.setFontItalic(i);
    f.setFontUnderline(u);
    if (color.isValid()) f.setForeground(color);
    return f;
}

// One line per fragment with everything the notes keep, the defaults of the
// document resolved, so that two documents that look alike describe alike.
std::vector<std::string> Describe(const QTextDocument& doc) {
    std::vector<std::string> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        std::string line = "P" + std::to_string(static_cast<int>(a == Qt::AlignLeading ? Qt::AlignLeft : a));
        out.push_back(line);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            QStringList fams = cf.fontFamilies().toStringList();
            const QString family = fams.isEmpty() ? doc.defaultFont().family() : fams.front();
            const double pt = cf.fontPointSize() > 0 ? cf.fontPointSize() : doc.defaultFont().pointSizeF();
            const QString color = cf.foreground().style() == Qt::NoBrush ? QStringLiteral("auto")
                                                                         : cf.foreground().color().name();
            out.push_back("  [" + f.text().toStdString() + "] " + family.toStdString() + " " + std::to_string(pt) +
                          (cf.fontWeight() >= QFont::DemiBold ? " b" : "") + (cf.fontItalic() ? " i" : "") +
                          (cf.fontUnderline() ? " u" : "") + " " + color.toStdString());
        }
    }
    return out;
}

std::string Plain(const QTextDocument& doc) { return doc.toPlainText().toStdString(); }

// A document with every kept property: two fonts, sizes, the three styles, colours,
// every alignment, a tab, a line break, RTF's own special characters, a character
// GBK lacks (Thai) and one outside the BMP.
void BuildRich(QTextDocument& doc) {
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 9));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("工程名称："), Fmt({}, 0));
    c.insertText(QStringLiteral("粗体"), Fmt({}, 0, true));
    c.insertText(QStringLiteral(" Italic"), Fmt(QStringLiteral("DejaVu Sans"), 14, false, true));
    c.insertText(QStringLiteral("下划线"), Fmt(QStringLiteral("黑体"), 10.5, false, false, true, QColor(255, 0, 0)));
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centre);
    c.insertText(QStringLiteral("a\tb{c}\\d") + QChar(QChar::LineSeparator) + QStringLiteral("€ ฒ 😀"),
                 Fmt({}, 0, true, true, true, QColor(0, 128, 255)));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    QTextBlockFormat justify;
    justify.setAlignment(Qt::AlignJustify);
    c.insertBlock(justify);
    c.insertText(QStringLiteral("两端"), Fmt({}, 0, false, false, false, QColor(0, 128, 255)));
}

}  // namespace

TEST_F(Rtf, WritesRichEditBytes) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 9));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("中a"), Fmt({}, 0));
    c.insertText(QStringLiteral("B"), Fmt(QStringLiteral("Arial"), 12, true, false, false, QColor(255, 0, 0)));
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centre);
    c.insertText(QStringLiteral("{\\}\t😀"), Fmt({}, 0, false, true, true));
    EXPECT_EQ(WriteRtf(doc),
              "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
              "{\\f1\\fnil\\fcharset134 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\r\n"
              "\\uc1\\pard\\fs18\\'d6\\'d0a\\f1\\fs24\\b\\cf1 B\\par\r\n"
              "\\qc\\f0\\fs18\\b0\\i\\ul\\cf0\\{\\\\\\}\\tab\\u-10179?\\u-8704?\\par\r\n"
              "}");
}

TEST_F(Rtf, RoundTripKeepsTextAndFormats) {
    QTextDocument doc;
    BuildRich(doc);
    const std::string rtf = WriteRtf(doc);
    for (unsigned char ch : rtf) ASSERT_LT(ch, 0x80) << "the written bytes are 7-bit";

    QTextDocument back;
    back.setDefaultFont(QFont(QStringLiteral("Other"), 20));  // the file alone decides
    ASSERT_TRUE(ReadRtf(rtf, back));
    const std::vector<std::string> want = Describe(doc), got = Describe(back);
    EXPECT_EQ(got, want);
    EXPECT_EQ(back.blockCount(), 4);
    // Written again with the same default font, the bytes are the same.
    back.setDefaultFont(doc.defaultFont());
    EXPECT_EQ(WriteRtf(back), rtf);
}

TEST_F(Rtf, EmptyParagraphsSurvive) {
    for (const QString& text : {QString(), QStringLiteral("\n"), QStringLiteral("a\n\nb\n")}) {
        QTextDocument doc;
        doc.setPlainText(text);
        QTextDocument back;
        ASSERT_TRUE(ReadRtf(WriteRtf(doc), back));
        EXPECT_EQ(back.toPlainText(), text);
        EXPECT_EQ(back.blockCount(), doc.blockCount());
    }
}

TEST_F(Rtf, ReadsRichEditOutput) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
        "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial{\\*\\panose 020b0604020202020204};}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\stylesheet{ Normal;}}{\\info{\\author x}}{\\header head}\r\n"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18\\'d6\\'d0\\'ce\\'c4"
        "\\cf1\\b\\f1 Bold\\cf0\\b0\\par\r\n"
        "\\pard\\qc\\i\\f0\\'b9\\'a4\\'b3\\'cc\\i0{\\pict\\wmetafile8 0102}\\par\r\n"
        "\\pard\\qr{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par\r\n"
        "}\r\n";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, doc));
    EXPECT_EQ(Describe(doc), (std::vector<std::string>{
                                 "P1",
                                 "  [中文] 宋体 9.000000 auto",
                                 "  [Bold] Arial 9.000000 b #ff0000",
                                 "P4",
                                 "  [工程] 宋体 9.000000 i auto",
                                 "P2",
                                 "  [link] 宋体 9.000000 auto",
                             }));
}

TEST_F(Rtf, HostileAndUnusualInput) {
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"GBK escapes", "{\\rtf1 \\'d6\\'d0}", "中"},
        {"unicode with fallback", "{\\rtf1 \\u20013?x}", "中x"},
        {"two fallback bytes", "{\\rtf1\\uc2\\u20013\\'d6\\'d0x}", "中x"},
        {"negative unicode and a pair", "{\\rtf1 \\u-3?\\u-10179?\\u-8704?}", "\xEF\xBF\xBD😀"},
        {"ignorable destination", "{\\rtf1 a{\\*\\x hidden {nested}}b}", "ab"},
        {"binary data", "{\\rtf1 a\\bin5 x}{\\'b}", "ab"},
        {"binary past the end", "{\\rtf1 a\\bin999 xyz", "a"},
        {"huge parameters", "{\\rtf1\\fs99999999\\f99999999999999999999 big\\u99999999999?}", "big\xEF\xBF\xBF"},
        {"cut escape", "{\\rtf1 ab\\'d", "ab"},
        {"cut backslash", "{\\rtf1 ab\\", "ab"},
        {"half a GBK character", "{\\rtf1 a\\'d6}", "a"},
        {"no header: plain GBK", "\xd6\xd0\xce\xc4\r\nx{\\b}", "中文\nx{\\b}"},
        {"Big5 font", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset136 x;}}\\f0\\'a4\\'a4}", "中"},
        {"Western font", "{\\rtf1{\\fonttbl{\\f1\\fcharset0 Arial;}}\\f1 caf\\'e9}", "café"},
        {"code page from the header", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", "café"},
        {"table cells and rows", "{\\rtf1 a\\cell b\\cell\\row c}", "a\tb\t\nc"},
        {"special characters", "{\\rtf1 \\{\\}\\\\\\~\\emdash\\line x\\tab y}", "{}\\\xC2\xA0\xE2\x80\x94\xE2\x80\xA8x\ty"},
        {"unbalanced groups", "{\\rtf1 abc{\\b d", "abcd"},
        {"text after the document", "{\\rtf1 a}b}{c", "a"},
        {"overlong control word", "{\\rtf1 \\" + std::string(100, 'q') + " x}", "x"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(c.rtf, doc)) << c.what;
        // toPlainText turns line separators into LF; compare the document's own text.
        QString raw;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) raw += (b == doc.begin() ? "" : "\n") + b.text();
        EXPECT_EQ(raw.toStdString(), c.text) << c.what;
    }

    QTextDocument doc;
    ASSERT_TRUE(ReadRtf("{\\rtf1\\fs99999999 big}", doc));
    EXPECT_DOUBLE_EQ(doc.begin().begin().fragment().charFormat().fontPointSize(), 1638.0);
}

// Plain text of common writer output, one case per line.
TEST_F(Rtf, ReadsTextAsWritten) {
    const std::vector<std::pair<std::string, QString>> cases = {
        {R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}}\f0\fs18 \'d6\'d0\'ce\'c4\par})",
         "中文"},
        {R"({\rtf1\ansi \u20013?\u25991?})", "中文"},
        {R"({\rtf1 a{\*\fldinst HYPERLINK "x"}{\fldrslt link}b})", "alinkb"},
        {"{\\rtf1 a\\bin5 {}}\\{b}", "ab"},
        {R"({\rtf1 a{\stylesheet{\s0 Normal;}}{\info{\title t}}{\header h}{\pict 0123}b})", "ab"},
        {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f1\fcharset136 PMingLiU;}}\f1 \'a4\'a4})", "中"},
        {R"({\rtf1 a\tab b\line c\par d\cell e\row f})", "a\tb\nc\nd\te\nf"},
        {R"({\rtf1 \{\}\\ \u-10179?\u-8704?})", "{}\\ \U0001F600"},
        {"\xd6\xd0\xce\xc4\r\n\xb5\xda\xb6\xfe\xd0\xd0", "中文\n第二行"},
    };
    for (const auto& [rtf, text] : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(rtf, doc)) << rtf;
        EXPECT_EQ(doc.toPlainText(), text) << rtf;
    }
}

TEST_F(Rtf, FormatsFollowTheControlWords) {
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset134 \'cb\'ce\'cc\'e5;}{\f1\fcharset0 Arial;}})"
                        R"({\colortbl;\red255\green0\blue0;}\pard\qc\f1\fs32\b\cf1 Big\b0\i it\ul u\ulnone\plain p\par)"
                        R"(\pard n})",
                        doc));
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
    EXPECT_EQ(formatAt(6).fontPointSize(), 12);
}

TEST_F(Rtf, DeepNestingAndLimits) {
    const int depth = 100000;
    const std::string deep = "{\\rtf1 " + std::string(depth, '{') + "\\b abc" + std::string(depth, '}') + "d}";
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(deep, doc));
    EXPECT_EQ(Plain(doc), "abcd");
    // The closing braces restore the state outside the deep groups.
    QTextBlock b = doc.begin();
    auto it = b.begin();
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
    ++it;
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), "d");
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Normal);

    QTextDocument kept;
    kept.setPlainText(QStringLiteral("kept"));
    std::string error;
    EXPECT_FALSE(ReadRtf(std::string(kMaxRtfBytes + 1, 'a'), kept, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Plain(kept), "kept");
}

TEST_F(Rtf, MegabyteDocument) {
    QString text;
    const QString line = QStringLiteral("第%1行 line with 中文 and {braces}\t€\n");
    for (int k = 0; text.size() < 1024 * 1024 / 2; ++k) text += line.arg(k);
    QTextDocument doc;
    doc.setPlainText(text);
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(doc), back));
    EXPECT_EQ(back.toPlainText(), text);
}

// Paragraphs cost the document memory whatever they hold: 16 MB of paragraph marks,
// as RTF and as plain text, are refused before the document changes, with the peak
// memory raised by less than 4 MiB; breaks that are no marks make no paragraphs; a
// text just below the bound of paragraphs reads with less than 32 MiB more at the
// peak (plus what the sanitizer build holds back).
TEST_F(Rtf, ParagraphsAreBounded) {
    std::string marks = "{\\rtf1\\ansi ";
    while (marks.size() < 16000000) marks += "\\par ";
    marks += "}";
    std::string lines;
    while (lines.size() < 16000000) lines += "\r\n";
    // Marks behind what the reader takes whole: binary data that ends in a backslash
    // and a hex byte whose second character is one.
    auto repeated = [](const std::string& unit) {
        std::string out = "{\\rtf1\\ansi ";
        for (size_t k = 0; k < 2 * kMaxRtfParagraphs; ++k) out += unit;
        return out + "}";
    };
    std::string afterBinary = repeated("\\bin1 \\\\par ");
    std::string afterHex = repeated("\\'a\\\\par ");
    for (const std::string* bytes : {&marks, &lines, &afterBinary, &afterHex}) {
        QTextDocument kept;
        kept.setPlainText(QStringLiteral("kept"));
        std::string error;
        const tovk::testing::PeakMemory peak;
        EXPECT_FALSE(ReadRtf(*bytes, kept, &error));
        const long long growth = peak.Growth();
        ASSERT_GE(growth, 0) << "the peak memory cannot be measured";
        EXPECT_LT(growth, 4ll << 20) << "bytes more at the peak";
        EXPECT_NE(error.find(std::to_string(kMaxRtfParagraphs)), std::string::npos) << error;
        EXPECT_EQ(Plain(kept), "kept");
    }

    // Line ends, paragraph and frame separators written as \'hh bytes or \uN? words are
    // no paragraph marks and make no paragraphs: 16 MB of them read as one paragraph,
    // with the other control characters, which the writer never writes, left out.
    std::string breaks = "{\\rtf1\\ansi a";
    while (breaks.size() < 16000000) breaks += "\\'0a\\'0d\\u8233?\\u-560?\\u-559?\\'13\\u10?";
    breaks += "b}";
    {
        QTextDocument doc;
        const tovk::testing::PeakMemory peak;
        ASSERT_TRUE(ReadRtf(breaks, doc));
        EXPECT_LT(peak.Growth(), (32ll << 20) + tovk::testing::kSanitizerHeldMemory) << "bytes more at the peak";
        EXPECT_EQ(doc.blockCount(), 1);
        EXPECT_EQ(Plain(doc), "ab");
    }

    std::string below = "{\\rtf1\\ansi ";
    for (size_t k = 0; k + 1 < kMaxRtfParagraphs; ++k) below += "x\\par ";
    below += "}";
    QTextDocument doc;
    const tovk::testing::PeakMemory peak;
    ASSERT_TRUE(ReadRtf(below, doc));
    EXPECT_LT(peak.Growth(), (32ll << 20) + tovk::testing::kSanitizerHeldMemory) << "bytes more at the peak";
    EXPECT_EQ(static_cast<size_t>(doc.blockCount()), kMaxRtfParagraphs - 1);  // the last mark ends the text
}

// A paragraph of many short runs of alternating formats is built in one pass: 1 MB of
// them reads whole with less than 32 MiB more at the peak (and the sanitizer build's
// held memory; laying the paragraph out
// again after every run took minutes).
TEST_F(Rtf, ManyRunsInOneParagraph) {
    std::string runs = "{\\rtf1\\ansi ";
    size_t pairs = 0;
    for (; runs.size() < 1000000; ++pairs) runs += "{\\b a}{\\i b}";
    runs += "}";
    QTextDocument doc;
    const tovk::testing::PeakMemory peak;
    ASSERT_TRUE(ReadRtf(runs, doc));
    EXPECT_LT(peak.Growth(), (32ll << 20) + tovk::testing::kSanitizerHeldMemory) << "bytes more at the peak";
    const QTextBlock block = doc.begin();
    size_t fragments = 0;
    bool alternate = true;
    for (auto it = block.begin(); !it.atEnd(); ++it, ++fragments) {
        const QTextCharFormat f = it.fragment().charFormat();
        alternate = alternate && (fragments % 2 == 0 ? f.fontWeight() == QFont::Bold : f.fontItalic());
    }
    EXPECT_EQ(fragments, 2 * pairs);
    EXPECT_TRUE(alternate);
    EXPECT_EQ(static_cast<size_t>(doc.characterCount()), 2 * pairs + 1);
}

// Every run of one format is a fragment of the document, some 40 bytes and a step of
// work that grows with their number (64 MB of one-letter runs took 531 MB and 26 s):
// text that makes kMaxRtfRuns runs is refused before the document changes, with
// less than 16 MiB more at the peak (and the sanitizer build's held memory), in both
// ways of changing the format; one run
// fewer reads whole, each run a fragment of its own; format words that change
// nothing make no runs, however many.
TEST_F(Rtf, FormatRunsAreBounded) {
    // Runs that alternate between two forms.
    using Forms = std::pair<std::string, std::string>;
    auto runs = [](const Forms& forms, size_t count) {
        std::string out = "{\\rtf1\\ansi ";
        for (size_t k = 0; k < count; ++k) out += k % 2 ? forms.second : forms.first;
        return out + "}";
    };
    for (const Forms& pair : {Forms{"{\\b x}", "{\\i y}"}, Forms{"\\b x", "\\b0 y"}}) {
        const std::string bytes = runs(pair, kMaxRtfRuns);
        QTextDocument kept;
        kept.setPlainText(QStringLiteral("kept"));
        std::string error;
        const tovk::testing::PeakMemory peak;
        EXPECT_FALSE(ReadRtf(bytes, kept, &error)) << pair.first;
        const long long growth = peak.Growth();
        // The process's counts of its pages lag a little, so a peak that hardly
        // moved may come out a few pages below what was in use before.
        ASSERT_NE(growth, -1) << "the peak memory cannot be measured";
        EXPECT_LT(growth, (16ll << 20) + tovk::testing::kSanitizerHeldMemory) << pair.first << ": bytes more at the peak";
        EXPECT_NE(error.find(std::to_string(kMaxRtfRuns)), std::string::npos) << error;
        EXPECT_TRUE(Plain(kept) == "kept");
    }

    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(runs({"\\b x", "\\b0 y"}, kMaxRtfRuns - 1), doc));
    size_t fragments = 0;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) ++fragments;
    EXPECT_EQ(fragments, kMaxRtfRuns - 1);

    std::string same = "{\\rtf1\\ansi \\b ";
    while (same.size() < 4 * kMaxRtfRuns) same += "x{}\\b ";
    same += "}";
    ASSERT_TRUE(ReadRtf(same, doc));
    EXPECT_EQ(doc.begin().begin().fragment().length(), doc.characterCount() - 1);
    EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// A long text of one code page is decoded in pieces: a character that a piece's end
// cuts is read whole with the next one, in GBK and in a code page of the converter,
// and 16 MB of GBK in one run read with less than 40 MiB more at the peak (the
// document's own 16 MB and its room to grow; the bytes, their UTF-8 and their text
// were held at once before).
TEST_F(Rtf, LongTextIsDecodedInPieces) {
    struct Case {
        const char* header;
        std::string character;  // its bytes
        QString text;
        size_t count;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi a", "\xD6\xD0", QStringLiteral("中"), 8u << 20},
        {"{\\rtf1\\ansi\\ansicpg932 a", "\x82\xA0", QStringLiteral("あ"), 600000},
    };
    for (const Case& c : cases) {
        std::string bytes = c.header;
        bytes.reserve(bytes.size() + c.count * c.character.size() + 1);
        for (size_t k = 0; k < c.count; ++k) bytes += c.character;
        bytes += "}";
        QTextDocument doc;
        const tovk::testing::PeakMemory peak;
        ASSERT_TRUE(ReadRtf(bytes, doc)) << c.header;
        if (c.count > 1000000) {
            EXPECT_LT(peak.Growth(), (40ll << 20) + tovk::testing::kSanitizerHeldMemory) << "bytes more at the peak";
        }
        const QString text = doc.toPlainText();
        EXPECT_TRUE(text == QStringLiteral("a") + c.text.repeated(static_cast<qsizetype>(c.count))) << c.header;
    }
}

TEST_F(Rtf, PlainTextJoinsLinesWithCrLf) {
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf("{\\rtf1 a\\par b\\line c\\par}", doc));
    EXPECT_EQ(NotesPlainText(doc), "a\r\nb\r\nc");
}

// Random damage to valid and hostile samples: the reader finishes every one and never
// produces more characters than the input has bytes, and what it read is written and
// read again unchanged (text and formats), written again to the same bytes.
TEST_F(Rtf, SeededMutationsNeverCrashOrRunAway) {
    QTextDocument rich;
    BuildRich(rich);
    const std::vector<std::string> samples = {
        WriteRtf(rich),
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce;}{\\f1\\fcharset136 b;}}"
        "{\\colortbl ;\\red1\\green2\\blue3;}\\uc2\\u20013\\'d6\\'d0{\\*\\x y}\\bin3 abc\\f1\\'a4\\'a4\\cell\\row}",
        "{\\rtf1{\\fonttbl\\f0\\fcharset0 A;\\f1\\fcharset128 J;}\\f1\\'82\\'a0\\f0\\'e9\\qc\\par\\plain\\pard x}",
    };
    const std::string alphabet = "{}\\'*;-0123456789abcdefuqbinparfs \r\n\xd6\xd0\xa4";
    std::mt19937 rng(20261217);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int iter = 0; iter < 3000; ++iter) {
        std::string s = samples[pick(samples.size())];
        const int edits = 1 + static_cast<int>(pick(8));
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = pick(s.size());
            switch (pick(5)) {
            case 0: s[at] = alphabet[pick(alphabet.size())]; break;
            case 1: s.insert(at, 1, alphabet[pick(alphabet.size())]); break;
            case 2: s.erase(at, 1 + pick(8)); break;
            case 3: s.insert(at, s.substr(pick(s.size()), 1 + pick(16))); break;
            case 4: s.resize(at); break;
            }
        }
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(s, doc));
        ASSERT_LE(static_cast<size_t>(doc.characterCount()), s.size() + 1) << "iteration " << iter;
        const std::string written = WriteRtf(doc);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        ASSERT_EQ(Describe(again), Describe(doc)) << ::testing::PrintToString(s);
        ASSERT_EQ(WriteRtf(again), written) << ::testing::PrintToString(s);
    }
}

// Reading and writing the notes is a fixpoint: a text read from another program,
// written, read again and written again gives the same document and the same bytes.
// U+FFFC (\u-4) is kept as a character, and a font name in which an EBCDIC code page
// decodes a byte to ';' keeps its whole name.
TEST_F(Rtf, ReadWriteIsAFixpoint) {
    const std::string ebcdicName = "{\\fonttbl{\\f0\\fnil \\'c1\\'c2\\'5e\\'c3\\'c4;}}\\f0\\u120?\\par}";
    const struct {
        const char* what;
        std::string rtf;
        QString text;
        QString font;  // of the first character; empty: not checked
    } cases[] = {
        {"U+FFFC", "{\\rtf1\\ansi a\\u-4?b\\par}", QStringLiteral("a\uFFFCb"), {}},
        {"code page 935", "{\\rtf1\\ansi\\ansicpg935" + ebcdicName, "x", "AB;CD"},
        {"code page 933", "{\\rtf1\\ansi\\ansicpg933" + ebcdicName, "x", "AB;CD"},
        {"code page 937", "{\\rtf1\\ansi\\ansicpg937" + ebcdicName, "x", "AB;CD"},
        {"code page 870", "{\\rtf1\\ansi\\ansicpg870" + ebcdicName, "x", "AB;CD"},
        {"control characters in a font name",
         "{\\rtf1{\\fonttbl{\\f0\\fnil A\\'09B\\u8232?C\\'3bD\\{\\}\\\\;}}\\f0 x\\par}", "x",
         QStringLiteral("A\tB\u2028C;D{}\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument first;
        ASSERT_TRUE(ReadRtf(c.rtf, first));
        EXPECT_EQ(first.toPlainText(), c.text);
        const std::string written = WriteRtf(first);
        QTextDocument again;
        ASSERT_TRUE(ReadRtf(written, again));
        EXPECT_EQ(again.toPlainText(), c.text) << written;
        EXPECT_EQ(Describe(again), Describe(first)) << written;
        EXPECT_EQ(WriteRtf(again), written);
        if (!c.font.isEmpty()) {
            EXPECT_EQ(again.begin().begin().fragment().charFormat().fontFamilies().toStringList(), QStringList{c.font})
                << written;
        }
    }

    // A picture in the document is no character of the text: it is not written.
    QTextDocument picture;
    QTextCursor cursor(&picture);
    cursor.insertText(QStringLiteral("a"));
    QTextImageFormat image;
    image.setName(QStringLiteral("x.png"));
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral("b"));
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(WriteRtf(picture), back));
    EXPECT_EQ(back.toPlainText(), "ab");
}
