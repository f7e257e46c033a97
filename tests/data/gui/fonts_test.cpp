// The derived print faces: which character-map entries they give up, that they keep
// every glyph, damaged input, and that the fonts the forms name resolve to them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <algorithm>
#include <string>

#include "data/base/gbk.h"
#include "data/gui/font_face.h"
#include "data/gui/fonts.h"
#include "tests/support/qt/qt_app.h"

using namespace tovk;

namespace {

const char* const kSerif = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";

QByteArray ReadAll(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool InGbk(char32_t c) {
    std::string u;
    AppendUtf8(u, c);
    return FitsGbk(u);
}

class PrintFaces : public ::testing::Test {
protected:
    void SetUp() override {
        tovk::testing::TestApp();
        original_ = ReadAll(kSerif);
        ASSERT_FALSE(original_.isEmpty());
    }
    QByteArray original_;
};

TEST_F(PrintFaces, SharedGlyphsBelongToTheProgramsCharacters) {
    const std::string_view file(original_.constData(), std::size_t(original_.size()));
    const auto face = DeriveTextFace(file, "Noto Serif CJK SC", "Derived Song", InGbk);
    ASSERT_TRUE(face);
    // The same face with every character counted as the program's: nothing given up.
    const auto whole = DeriveTextFace(file, "Noto Serif CJK SC", "Whole Song", [](char32_t) { return true; });
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->droppedCodes.empty());
    QRawFont before(QByteArray(whole->font.data(), qsizetype(whole->font.size())), 12);
    QRawFont after(QByteArray(face->font.data(), qsizetype(face->font.size())), 12);
    ASSERT_TRUE(before.isValid());
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(after.familyName(), "Derived Song");

    // Ideographs and the full-width tilde keep their glyphs; the radicals and the wave
    // dash that share them are gone; a radical with a glyph of its own stays.
    struct Case {
        char32_t code;
        bool kept;
    };
    for (const Case c : {Case{0x5DE5, true}, {0x6C34, true}, {0x9762, true}, {0x9875, true}, {0xFF5E, true},
                         {0x0041, true}, {0x2F2F, false}, {0x2F54, false}, {0x2FAF, false}, {0x2EDA, false},
                         {0x301C, false}, {0x2E81, true}}) {
        EXPECT_TRUE(before.supportsCharacter(c.code)) << std::hex << unsigned(c.code);
        const QString text = QString::fromUcs4(&c.code, 1);
        EXPECT_EQ(after.supportsCharacter(c.code), c.kept) << std::hex << unsigned(c.code);
        if (c.kept) {
            EXPECT_EQ(after.glyphIndexesForString(text), before.glyphIndexesForString(text)) << std::hex << unsigned(c.code);
        }
    }
    EXPECT_TRUE(std::is_sorted(face->droppedCodes.begin(), face->droppedCodes.end()));
    for (char32_t c : face->droppedCodes) EXPECT_FALSE(InGbk(c)) << std::hex << unsigned(c);
}

TEST_F(PrintFaces, DamagedOrForeignFilesGiveNoFace) {
    const std::string_view whole(original_.constData(), std::size_t(original_.size()));
    EXPECT_FALSE(DeriveTextFace(whole, "No Such Family", "X", InGbk));
    for (std::size_t cut : {std::size_t(0), std::size_t(11), std::size_t(200), std::size_t(70000)})
        EXPECT_FALSE(DeriveTextFace(whole.substr(0, cut), "Noto Serif CJK SC", "X", InGbk)) << cut;
    std::string garbage(4096, '\xFF');
    garbage.replace(0, 4, "ttcf");
    EXPECT_FALSE(DeriveTextFace(garbage, "Noto Serif CJK SC", "X", InGbk));
}

TEST_F(PrintFaces, FormFontsResolveToTheDerivedFaces) {
    InstallFontSubstitutions();
    InstallFontSubstitutions();  // a second call changes nothing
    EXPECT_EQ(QFontInfo(QFont("宋体")).family(), kPrintSerifFamily);
    EXPECT_EQ(QFontInfo(QFont("SimSun")).family(), kPrintSerifFamily);
    QFont bold("宋体");
    bold.setBold(true);
    EXPECT_EQ(QFontInfo(bold).family(), kPrintSerifFamily);
    EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "DejaVu Sans");
    // Chinese text in other fonts, installed or of the other party's machines, falls
    // back on the derived faces first (the list holds the names in lower case).
    EXPECT_EQ(QFont::substitutes("Arial").join('|'), QString("DejaVu Sans|%1").arg(kPrintSansFamily).toLower());
    EXPECT_TRUE(QFont::substitutes("DejaVu Sans").contains(kPrintSansFamily, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("DejaVu Serif").contains(kPrintSerifFamily, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("楷体_GB2312").contains(kPrintSerifFamily, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("微软雅黑").contains(kPrintSansFamily, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("Noto Sans CJK SC").isEmpty());
}

}  // namespace
