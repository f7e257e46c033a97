// GBK conversion, the general number form and GUID text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <set>
#include <string>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/base/textfield.h"
#include "tests/support/comma_locale.h"
#include "tests/support/temp_dir.h"

using namespace tovk;

namespace {
// Takes ints because a value such as 0xD6 in a braced list of char would be a narrowing error
// where char is signed.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}
}  // namespace

TEST(Gbk, EveryDoubleByteCodeRoundTripsOrIsUnassigned) {
    int unassigned = 0;
    // Lead bytes 0x81..0xFE and trail bytes 0x40..0xFE without 0x7F make 126 * 190 = 23940 pairs.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            std::string g = Bytes({lead, trail});
            std::string u = GbkToUtf8(g);
            // The whole result must be one U+FFFD for the pair to count as unassigned. A pair
            // decoded to U+FFFD plus a second character goes on to the round-trip check instead.
            if (u == "\xEF\xBF\xBD") {
                ++unassigned;
                continue;
            }
            // Starts as true so that the check below shows the encoder clears the flag, not just
            // that it leaves it alone.
            bool lossy = true;
            ASSERT_EQ(Utf8ToGbk(u, &lossy), g) << std::hex << lead << " " << trail;
            ASSERT_FALSE(lossy);
        }
    }
    // A GB2312 table would leave far more unassigned, a GB18030 one none at all.
    EXPECT_GT(unassigned, 0);
    EXPECT_LT(unassigned, 400);
    // The single byte 0x80 lies below the lead bytes of the loop, so its mapping to the euro sign
    // is checked here in both directions.
    EXPECT_EQ(GbkToUtf8(Bytes({0x80})), "€");
    EXPECT_EQ(Utf8ToGbk("€"), Bytes({0x80}));
}

TEST(Gbk, UserDefinedAreasMapToPrivateUseArea) {
    struct Case { std::string gbk; std::string utf8; };
    // The three areas follow each other without a gap. Rows AA..AF hold 6 * 94 = 564 (0x234)
    // codes, so F8A1 is U+E000 + 0x234 = U+E234. Rows F8..FE add 7 * 94 = 658 (0x292), which gives
    // U+E4C6 for A140. Rows A1..A7 with trails 40..A0 except 7F add 7 * 96 = 672, so the last code
    // is U+E765.
    const Case cases[] = {
        {Bytes({0xAA, 0xA1}), "\xEE\x80\x80"},  // U+E000
        {Bytes({0xF8, 0xA1}), "\xEE\x88\xB4"},  // U+E234
        {Bytes({0xA1, 0x40}), "\xEE\x93\x86"},  // U+E4C6
        {Bytes({0xA7, 0xA0}), "\xEE\x9D\xA5"},  // U+E765, last of the third area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

// A GBK trail byte can lie in the ASCII range, so code that scans the bytes one by one could take
// half a character for a backslash or a letter.
TEST(Gbk, TrailBytesThatLookLikeAsciiSurvive) {
    for (const char* s : {"乕", "乗", "乚", "丄", "乤"}) {
        std::string g = Utf8ToGbk(s);
        ASSERT_EQ(g.size(), 2u) << s;
        EXPECT_EQ(GbkToUtf8(g), s);
    }
    // A round trip would also pass with two tables that are wrong in the same way, so one code is
    // pinned to its bytes. The second byte, 0x5C, is the ASCII backslash.
    EXPECT_EQ(Utf8ToGbk("乗"), Bytes({0x81, 0x5C}));
}

TEST(Gbk, InvalidInputNeverThrows) {
    // One bad byte becomes one U+FFFD and decoding resumes at the next byte. The expected literal
    // is split before "b" because b is a hex digit and would be read as part of the \xBD escape.
    EXPECT_EQ(GbkToUtf8(Bytes({'a', 0xFF, 'b'})), "a\xEF\xBF\xBD" "b");
    // A lead byte at the very end is dropped without a replacement character, unlike a bad byte in
    // the middle.
    EXPECT_EQ(GbkToUtf8(Bytes({'a', 0xD6})), "a");             // lone lead byte at the end
    EXPECT_EQ(GbkToUtf8(Bytes({0xD6, 0x30})), "\xEF\xBF\xBD" "0");  // lead byte + non-trail
    bool lossy = false;
    // The four UTF-8 bytes of the emoji give a single '?': the replacement is per character, not
    // per byte.
    EXPECT_EQ(Utf8ToGbk("a😀b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(Utf8ToGbk("\xC3", &lossy), "?");  // truncated UTF-8
    EXPECT_TRUE(lossy);
    EXPECT_FALSE(FitsGbk("😀"));
    EXPECT_TRUE(FitsGbk("中文 立方米 m3"));
}

// Stored bytes that are not whole characters (texts cut byte-wise by other programs)
// decode to reserved code points and encode back to the very same bytes.
TEST(GbkLossless, ByteStringsRoundTripExactly) {
    struct Case { const char* what; std::string gbk; std::string utf8; };
    const std::string zhong = Utf8ToGbk("中");  // D6 D0
    // A byte that belongs to no whole character is kept as the code point U+DC00 plus its value:
    // 0xCB becomes U+DCCB, in UTF-8 ED B3 8B. Bytes that do form a character, and the lone 0x80,
    // decode as usual, so the reserved code points appear just where they are needed.
    const Case cases[] = {
        {"plain ASCII", "abc", "abc"},
        {"whole characters", zhong + "a", "中a"},
        {"trailing lead byte", Bytes({0x41, 0x42, 0xCB}), "AB\xED\xB3\x8B"},
        {"lead byte before an ASCII byte", Bytes({0xD6, 0x30}), "\xED\xB3\x96" "0"},
        {"euro byte 80", Bytes({0x80}), "€"},
        {"FF", Bytes({0xFF}), "\xED\xB3\xBF"},
        {"FF FF", Bytes({0xFF, 0xFF}), "\xED\xB3\xBF\xED\xB3\xBF"},
        {"user-defined pair", Bytes({0xAA, 0xA1}), "\xEE\x80\x80"},
        {"trail byte like a backslash", Bytes({0x81, 0x5C}), "乗"},
        {"lead byte before FF", Bytes({0x81, 0xFF}), "\xED\xB2\x81\xED\xB3\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GbkToUtf8Lossless(c.gbk), c.utf8);
        bool lossy = true;
        EXPECT_EQ(Utf8ToGbkLossless(GbkToUtf8Lossless(c.gbk), &lossy), c.gbk);
        EXPECT_FALSE(lossy);
        // The display form must hold none of the reserved code points, since as lone surrogates
        // they are not valid UTF-8.
        EXPECT_FALSE(HasRawBytes(ForDisplay(GbkToUtf8Lossless(c.gbk))));
    }
    // Every single byte and every pair round-trips, assigned or not.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // These 65536 strings include the unassigned pairs, which the plain decoder turns into
            // U+FFFD and could not give back.
            std::string g = Bytes({a, b});
            ASSERT_EQ(Utf8ToGbkLossless(GbkToUtf8Lossless(g)), g) << std::hex << a << " " << b;
        }
    }
}

TEST(GbkLossless, DisplayAndEncodingLimits) {
    // The display form is one-way: the stored byte 0xCB becomes U+FFFD, so this text must not be
    // written back to a record.
    EXPECT_EQ(ForDisplay("AB\xED\xB3\x8B"), "AB\xEF\xBF\xBD");
    EXPECT_EQ(ForDisplay("中文"), "中文");
    // A character GBK has no code for is still written as '?' and flagged.
    bool lossy = false;
    EXPECT_EQ(Utf8ToGbkLossless("a😀b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    // Only U+DC80..U+DCFF are reserved: another lone surrogate is invalid UTF-8.
    EXPECT_EQ(Utf8ToGbkLossless("\xED\xB0\x80", &lossy), "?");
    EXPECT_TRUE(lossy);
    // The strict and display decoders are unchanged.
    EXPECT_EQ(GbkToUtf8(Bytes({0x41, 0xFF})), "A\xEF\xBF\xBD");
}

// A record text read through the UTF-8 API and written back unedited (record ->
// grid -> record) keeps its stored bytes, also when they are not whole characters.
TEST(TextField, StoredBytesSurviveReadingAndWritingBack) {
    // The last string fills ten bytes and ends in half a character, so it tests the full capacity
    // and the broken end together.
    for (const std::string& bytes : {Bytes({0x41, 0x42, 0xCB}), Bytes({0xD6, 0x31}), Bytes({0x80}), Bytes({0xFF, 0xFF}),
                                     Bytes({0xAA, 0xA1}), Bytes({0x81, 0x5C}), std::string(9, 'a') + "\xD6"}) {
        // Str<10> holds ten bytes, while Text<11> below is one larger for the same ten: the last
        // checks of this test show Text<5> keeping at most four.
        Str<10> s{};
        s.setRaw(bytes);
        ASSERT_EQ(s.raw(), bytes);
        // A true result means the text was stored without loss, so a field left unedited is not
        // reported as cut.
        EXPECT_TRUE(s.set(s.get()));
        EXPECT_EQ(s.raw(), bytes);
        Text<11> t{};
        t.setRaw(bytes);
        EXPECT_TRUE(t.set(t.get()));
        EXPECT_EQ(t.raw(), bytes);
        EXPECT_FALSE(HasRawBytes(ForDisplay(s.get())));
    }
    // Text that does not fit is still cut on a character boundary.
    Str<4> s{};
    // The text needs 2 + 4 = 6 GBK bytes and four fit, which is "ab" and one character. In the
    // next case the character would need bytes 4 and 5, so it is left out whole.
    s.set("ab中文");
    EXPECT_EQ(s.get(), "ab中");
    s.set("abc中");
    EXPECT_EQ(s.get(), "abc");
    Text<5> t{};
    // "abc" and a two-byte character need five bytes, one more than Text<5> can hold.
    t.set("abc中");
    EXPECT_EQ(t.get(), "abc");
}

TEST(Gbk, CutLengthNeverSplitsACharacter) {
    // Six bytes: two letters and two characters of two bytes each. A limit of 3 falls inside the
    // first character and moves back to 2, and a limit beyond the end gives the full length.
    std::string g = "ab" + Utf8ToGbk("中文");
    EXPECT_EQ(GbkCutLength(g, 3), 2u);
    EXPECT_EQ(GbkCutLength(g, 4), 4u);
    EXPECT_EQ(GbkCutLength(g, 100), 6u);
}

namespace {
// Kept apart from the tests so that the same tables run under the default locale and under one
// with a decimal comma.
void CheckNumberTables() {
    struct F { double v; const char* text; };
    // Values are rounded to 15 significant digits, which hides the binary error of 0.1 + 0.2 and
    // turns 999999999999999.9 into 1E15. The exponent form starts at 1E15 and below 0.00001, and
    // negative zero loses its sign.
    const F fmt[] = {
        {0, "0"},
        {-0.0, "0"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.3"},
        {0.00001, "0.00001"},
        {0.00005, "0.00005"},
        {0.0000099, "9.9E-6"},
        {1e-7, "1E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {1.5e20, "1.5E20"},
        {1234567890123456.0, "1.23456789012346E15"},
        {-2147483648.0, "-2147483648"},
        {-3, "-3"},
        {0.5, "0.5"},
        {100, "100"},
    };
    for (const F& f : fmt) EXPECT_EQ(FormatNumber(f.v), f.text) << f.text;

    struct P { const char* text; bool ok; double v; };
    // Outer blanks, a plus sign and a missing digit on one side of the point are accepted. Group
    // commas, hex, infinities, NaN, incomplete exponents and values too large for a double are
    // refused with an empty result.
    const P parse[] = {
        {"+1", true, 1},       {" 12.5 ", true, 12.5}, {"1E-7", true, 1e-7}, {"-3", true, -3},
        {"1.5e3", true, 1500}, {".5", true, 0.5},      {"5.", true, 5},      {"1,234.5", false, 0},
        {"0x10", false, 0},    {"inf", false, 0},      {"nan", false, 0},    {"", false, 0},
        {"1.2.3", false, 0},   {"1e", false, 0},       {"-", false, 0},      {"1e400", false, 0},
    };
    for (const P& p : parse) {
        auto r = ParseNumber(p.text);
        EXPECT_EQ(r.has_value(), p.ok) << '"' << p.text << '"';
        // An unexpected failure has been reported above, and an empty optional must not be
        // dereferenced.
        if (p.ok && r) {
            EXPECT_EQ(*r, p.v) << p.text;
        }
    }
    // The smallest value is accepted, and 2147483648 is one above the largest. A fraction is
    // refused even when it is zero.
    EXPECT_EQ(ParseInt32(" -2147483648 "), INT32_MIN);
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32("1.0"));
    EXPECT_FALSE(ParseInt32("True"));
    EXPECT_FALSE(ParseInt32(""));
}
}  // namespace

TEST(Number, FormatAndParse) { CheckNumberTables(); }

TEST(Number, IndependentOfTheCLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name must be copied now: the pointer from setlocale may be overwritten by the next call
    // to it.
    std::string saved = old ? old : "C";
    tovk::testing::TempDir locales;
    const bool ok = tovk::testing::UseCommaDecimalLocale(locales.path());
    ASSERT_TRUE(ok) << "could not set up the de_DE.UTF-8 locale (package locales)";
    // Proves that the comma is in force. Without it the tables could pass without having tested
    // anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    CheckNumberTables();
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(GuidText, WindowsByteOrder) {
    Guid g;
    uint8_t* b = reinterpret_cast<uint8_t*>(&g);
    // The bytes 0 to 15 show where each one lands. The first three fields are little-endian
    // numbers, so 00 01 02 03 prints as 03020100, while the last eight bytes keep their order.
    for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(GuidToString(g), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
    EXPECT_TRUE(SameGuid(StringToGuid("{03020100-0504-0706-0809-0a0b0c0d0e0f}"), g));
    Guid h = g;
    // One changed bit in the last byte must be enough to make the two differ, so the comparison
    // has to reach the end.
    h.Data4[7] ^= 1;
    EXPECT_FALSE(SameGuid(g, h));
    EXPECT_TRUE(SameGuid(g, g));
}

TEST(GuidText, RefusesEverythingButTheBracedForm) {
    // The third text has the right length of 38 but one hyphen a place too far on, so a length
    // check alone would not refuse it.
    for (const char* bad : {"", "03020100-0504-0706-0809-0A0B0C0D0E0F", "{03020100-0504-0706-08090-A0B0C0D0E0F}",
                            "{03020100-0504-0706-0809-0A0B0C0D0E0G}", "{03020100-0504-0706-0809-0A0B0C0D0E0F",
                            "(03020100-0504-0706-0809-0A0B0C0D0E0F)"}) {
        EXPECT_THROW(StringToGuid(bad), ConvertError) << bad;
    }
}

TEST(GuidText, NewGuidsAreUniqueVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        std::string s = GuidToString(NewGuid());
        // With the opening brace at index 0, the version digit is at 15 and the variant digit at
        // 20. A variant of 8, 9, A or B has the top bits 10.
        ASSERT_EQ(s[15], '4');
        ASSERT_NE(std::string("89AB").find(s[20]), std::string::npos);
        seen.insert(s);
    }
    // The set drops duplicates, so a single repeated GUID would make it smaller than 10000.
    EXPECT_EQ(seen.size(), 10000u);
}
