// The derived print faces: which character-map entries they give up, that they keep
// every glyph, damaged input, and that the fonts the forms name resolve to them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>
#include <string>

#include "data/base/gbk.h"
#include "data/gui/font_face.h"
#include "data/gui/fonts.h"
#include "tests/support/peak_memory.h"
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

// A small font made here: a head table of headSize bytes, a name table whose family
// record "Tiny" is followed by `copies` records pointing at one text of copyBytes
// bytes (which begins with the family's text), and a character map of A to Z plus
// `overlaps` segments each of the whole plane.
std::string Put16(unsigned v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Put32(std::uint32_t v) { return Put16(v >> 16) + Put16(v & 0xFFFF); }

using TinyTables = std::vector<std::pair<std::string, std::string>>;  // tag, bytes

TinyTables MakeTinyTables(std::size_t headSize, std::size_t copies, std::size_t copyBytes, std::size_t overlaps) {
    std::string head = Put32(0x00010000) + Put32(0) + Put32(0) + std::string(54, '\0');
    head.resize(headSize);

    const std::string family = Put16('T') + Put16('i') + Put16('n') + Put16('y');
    const std::size_t count = 1 + copies;
    const std::size_t strings = 6 + count * 12;  // the field has 16 bits
    if (strings > 0xFFFF) throw std::invalid_argument("too many name records");
    std::string name = Put16(0) + Put16(unsigned(count)) + Put16(unsigned(strings));
    name += Put16(3) + Put16(1) + Put16(0x409) + Put16(1) + Put16(unsigned(family.size())) + Put16(0);
    for (std::size_t i = 0; i < copies; ++i)
        name += Put16(3) + Put16(1) + Put16(0x409) + Put16(0) + Put16(unsigned(copyBytes)) + Put16(0);
    name += family;
    if (copyBytes > family.size()) name.append(copyBytes - family.size(), 'c');

    // Segments: the whole plane `overlaps` times, A..Z to glyphs 1..26, the end mark.
    std::vector<std::array<unsigned, 3>> segments(overlaps, {0x0000, 0xFFFE, 1});  // first, last, delta
    segments.push_back({0x41, 0x5A, (0x10000 + 1 - 0x41) & 0xFFFF});
    segments.push_back({0xFFFF, 0xFFFF, 1});
    const unsigned segX2 = unsigned(segments.size() * 2);
    std::string format4 = Put16(4) + Put16(16 + 4 * segX2) + Put16(0) + Put16(segX2) + Put16(0) + Put16(0) + Put16(0);
    for (const auto& g : segments) format4 += Put16(g[1]);
    format4 += Put16(0);
    for (const auto& g : segments) format4 += Put16(g[0]);
    for (const auto& g : segments) format4 += Put16(g[2]);
    for (std::size_t i = 0; i < segments.size(); ++i) format4 += Put16(0);
    const std::string cmap = Put16(0) + Put16(1) + Put16(3) + Put16(1) + Put32(12) + format4;
    return {{"cmap", cmap}, {"head", head}, {"name", name}};
}

// A face directory (60 bytes) over tables stored one after another, each padded to 4
// bytes, from `at` in the file; the name table's length is given `nameCut` bytes short.
std::string Directory(const TinyTables& tables, std::size_t at, std::size_t nameCut = 0) {
    std::string out = Put32(0x00010000) + Put16(unsigned(tables.size())) + Put16(32) + Put16(1) + Put16(16);
    for (const auto& [tag, bytes] : tables) {
        const std::size_t length = tag == "name" ? bytes.size() - nameCut : bytes.size();
        out += tag + Put32(0) + Put32(std::uint32_t(at)) + Put32(std::uint32_t(length));
        at += (bytes.size() + 3) / 4 * 4;
    }
    return out;
}

std::string Padded(const TinyTables& tables) {
    std::string out;
    for (const auto& [tag, bytes] : tables) out += bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    return out;
}

std::string TinyFont(std::size_t headSize, std::size_t copies = 0, std::size_t copyBytes = 0, std::size_t overlaps = 0) {
    const TinyTables tables = MakeTinyTables(headSize, copies, copyBytes, overlaps);
    return Directory(tables, 60) + Padded(tables);
}

// A collection of `faces` faces, each with a directory of its own over one set of
// tables, each listed `listings` times; face k's name table is k * `nameCut` bytes
// shorter (so every face has a name table of its own, overlapping the others).
std::string TinyCollection(std::size_t faces, std::size_t listings, std::size_t copies, std::size_t nameCut) {
    const TinyTables tables = MakeTinyTables(54, copies, 8, 0);
    const std::size_t directories = 12 + 4 * faces * listings;
    const std::size_t data = directories + 60 * faces;
    std::string out = "ttcf" + Put32(0x00010000) + Put32(std::uint32_t(faces * listings));
    for (std::size_t k = 0; k < faces; ++k)
        for (std::size_t n = 0; n < listings; ++n) out += Put32(std::uint32_t(directories + 60 * k));
    for (std::size_t k = 0; k < faces; ++k) out += Directory(tables, data, k * nameCut);
    return out + Padded(tables);
}

// Damaged tables are refused before they are trusted: a head table too short for its
// checksum adjustment (written into the next table before), name records that point
// 5,000 times at a text of 64 KiB (330 MB of copies from a 130 KB table before) and a
// character map whose segments overlap 8,000 times (half a billion steps before).
// Each is refused with the peak memory raised by less than 16 MiB; the same font
// whole derives, and shares of one text within the table stay allowed.
TEST_F(PrintFaces, DamagedTablesAreRefusedWithinTheirSizes) {
    const auto any = [](char32_t) { return true; };
    const std::string sound = TinyFont(54, 3, 8);
    const auto face = DeriveTextFace(sound, "Tiny", "Derived Tiny", any);
    ASSERT_TRUE(face);
    std::string derivedName;
    for (char ch : std::string("Derived Tiny")) derivedName += Put16(std::uint8_t(ch));
    EXPECT_NE(face->font.find(derivedName), std::string::npos);

    const struct {
        const char* what;
        std::string font;
    } cases[] = {
        {"head of 11 bytes", TinyFont(11)},
        {"head of 4 bytes", TinyFont(4)},
        {"name records over one long text", TinyFont(54, 5000, 65535)},
        {"overlapping segments", TinyFont(54, 0, 0, 8000)},
    };
    for (const auto& c : cases) {
        const tovk::testing::PeakMemory peak;
        EXPECT_FALSE(DeriveTextFace(c.font, "Tiny", "X", any)) << c.what;
        EXPECT_LT(peak.Growth(), 16ll << 20) << c.what << ": bytes more at the peak";
    }
}

// The faces of a collection are searched in a bounded number of steps: one face
// listed 60,000 times (each listing read its names again, 12 s before) and a name
// table that 1,000 faces share are read once; faces whose name tables overlap are
// refused once more of them is read than the file holds. The family is still found,
// and every refusal says why.
TEST_F(PrintFaces, CollectionsAreSearchedOnceAndRefusedWithAReason) {
    const auto any = [](char32_t) { return true; };
    const struct {
        const char* what;
        std::string file;
        std::size_t namesRead;  // at most, when the family is missing
        const char* refusal;
    } cases[] = {
        {"one face listed 60,000 times", TinyCollection(1, 60000, 2000, 0), 1, "没有字体“Other”"},
        {"1,000 faces of one name table", TinyCollection(1000, 1, 2000, 0), 1, "没有字体“Other”"},
        {"100 faces of overlapping name tables", TinyCollection(100, 1, 2000, 4), 2, "互相重叠"},
    };
    for (const auto& c : cases) {
        FaceSearch search;
        EXPECT_FALSE(DeriveTextFace(c.file, "Other", "X", any, &search)) << c.what;
        EXPECT_LE(search.namesRead, c.namesRead) << c.what;
        EXPECT_NE(search.refusal.find(c.refusal), std::string::npos) << c.what << ": " << search.refusal;
        EXPECT_TRUE(DeriveTextFace(c.file, "Tiny", "Derived Tiny", any, &search)) << c.what;
        EXPECT_EQ(search.refusal, "") << c.what;
    }

    FaceSearch search;
    EXPECT_FALSE(DeriveTextFace(std::string(64, '\xFF'), "Tiny", "X", any, &search));
    EXPECT_NE(search.refusal.find("不是OpenType字体"), std::string::npos) << search.refusal;
    EXPECT_FALSE(DeriveTextFace(TinyFont(11), "Tiny", "X", any, &search));
    EXPECT_NE(search.refusal.find("head"), std::string::npos) << search.refusal;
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
