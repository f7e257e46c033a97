/*
 * Converts between GBK and UTF-8 through two tables built on first need; pure ASCII input is
 * returned before they are touched. For bytes that form no character, GbkToUtf8 mostly writes
 * U+FFFD, GbkToUtf8Checked stops, and GbkToUtf8Lossless writes a reserved code point, U+DC00 plus
 * the byte, which Utf8ToGbkLossless turns back into that byte. Those code points are surrogates,
 * so NextUtf8 and IsValidUtf8 reject them, and lossless text has to be tested with IsRawByteForm
 * before it is decoded.
 */
#include "data/base/gbk.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace tovk {
namespace {

// Tables built once from glibc's GBK converter plus the user-defined areas.
// Plain arrays without destructors: the exchange library links this file and
// must be able to unload.
constexpr int kLeadCount = 0xFE - 0x81 + 1;   // 126
// Includes a column for 0x7F, which is no trail byte and stays 0, so that trail - 0x40 is the
// index without a correction.
constexpr int kTrailCount = 0xFE - 0x40 + 1;  // 191
uint16_t g_decode[kLeadCount][kTrailCount];   // 0 = unassigned
uint16_t g_encode[0x10000];                   // 0 = GBK cannot hold it (for c >= 0x80)
std::once_flag g_tablesOnce;

// Maps a user-defined double-byte code to its Private Use Area character, or 0.
uint16_t UserAreaToPua(unsigned lead, unsigned trail) {
    // The three areas lie end to end: six leads of 94 characters fill 0x234 code points from
    // U+E000, and seven more leads fill 0x292, up to U+E4C6.
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<uint16_t>(0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1));
    if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<uint16_t>(0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1));
    if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F) {
        // Closes the gap at 0x7F: trail 0x7E gives 62 and 0x80 gives 63. The pair A2 80 becomes
        // 0xE4C6 + 96 + 63, which is U+E565.
        unsigned t = trail < 0x7F ? trail - 0x40 : trail - 0x41;
        return static_cast<uint16_t>(0xE4C6 + (lead - 0xA1) * 96 + t);
    }
    return 0;
}

void BuildTables() {
    // Naming the byte order keeps iconv from writing a byte order mark, which would fail the
    // two-byte check below.
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char out[8];
                char* ip = in;
                char* op = out;
                size_t il = 2, ol = sizeof out;
                // Puts the converter back into its initial state, so that a pair that failed
                // cannot affect the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                uint16_t u = 0;
                // Accepts a pair only when both bytes were consumed and exactly one 16-bit unit
                // came out; a longer result would not fit a table entry.
                if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == sizeof out - 2) {
                    u = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) |
                                              (static_cast<unsigned char>(out[1]) << 8));
                }
                // The converter's answer comes first, and the user-defined areas fill only what it
                // leaves open.
                if (u == 0) u = UserAreaToPua(lead, trail);
                g_decode[lead - 0x81][trail - 0x40] = u;
            }
        }
        iconv_close(cd);
    } else {
        // Without glibc's converter only the user-defined areas are known.
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                g_decode[lead - 0x81][trail - 0x40] = UserAreaToPua(lead, trail);
    }
    // The encoder is the inverse of the decoder; where two codes decode to one
    // character the first code (in table order) wins, as in code page 936.
    g_encode[0x20AC] = 0x80;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            uint16_t u = g_decode[lead - 0x81][trail - 0x40];
            // The test against 0x80 skips unassigned entries, which are 0. U+20AC already has its
            // single byte, so a pair decoding to it would not replace that.
            if (u >= 0x80 && g_encode[u] == 0) g_encode[u] = static_cast<uint16_t>((lead << 8) | trail);
        }
    }
}

// Has to run before either table is read. Threads arriving together wait until the tables are
// complete, and afterwards they are only read.
void EnsureTables() { std::call_once(g_tablesOnce, BuildTables); }

// Decodes one UTF-8 sequence at s[i]; returns the code point (0xFFFFFFFF when
// invalid) and advances i past what was consumed (at least one byte).
uint32_t NextUtf8(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int need;
    uint32_t cp;
    uint32_t min;
    if ((c & 0xE0) == 0xC0) { need = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { need = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { need = 3; cp = c & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFFFFFF; }
    size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        if (j >= s.size() || (b(j) & 0xC0) != 0x80) {
            // Stops at the byte that broke the sequence, since it may start a character: in E4 41
            // only E4 is consumed, and 41 is then read as A.
            i = j;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (b(j) & 0x3F);
    }
    i = j;
    // Rejects overlong forms, such as C0 80 for 0, as well as surrogates and values past the
    // Unicode range. The whole sequence counts as consumed even so.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFFFFFF;
    return cp;
}

// The reserved code point of a raw byte, and its three-byte UTF-8 form.
constexpr uint32_t kRawByteBase = 0xDC00;
bool IsRawByteForm(std::string_view s, size_t i) {
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED &&
           (static_cast<unsigned char>(s[i + 1]) == 0xB2 || static_cast<unsigned char>(s[i + 1]) == 0xB3) &&
           (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}
// Needs IsRawByteForm to hold at i. For ED B3 85 the low bit of B3 gives 0x40 and 85 gives 0x05;
// with 0x80 added the byte is C5.
unsigned char RawByteOf(std::string_view s, size_t i) {
    // ED B2 80 .. ED B3 BF is U+DC80 .. U+DCFF.
    return static_cast<unsigned char>(((static_cast<unsigned char>(s[i + 1]) & 0x01) << 6) |
                                      (static_cast<unsigned char>(s[i + 2]) & 0x3F) | 0x80);
}

}  // namespace

// Does not refuse surrogates: GbkToUtf8Lossless relies on its reserved code points passing through
// the three-byte branch.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    EnsureTables();
    std::string out;
    // A pair gives at most three UTF-8 bytes. Single bytes that turn into three can exceed this,
    // and the string then grows by itself.
    out.reserve(gbk.size() * 3 / 2 + 4);
    for (size_t i = 0; i < gbk.size();) {
        unsigned c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c == 0x80) {
            AppendUtf8(out, 0x20AC);
            ++i;
        } else if (c == 0xFF) {
            AppendUtf8(out, 0xFFFD);
            ++i;
        } else {
            if (i + 1 >= gbk.size()) break;  // lone lead byte at the end: dropped
            unsigned t = static_cast<unsigned char>(gbk[i + 1]);
            if (t < 0x40 || t == 0x7F || t == 0xFF) {
                // Not a trail byte: the lead byte alone is invalid; the next byte
                // is decoded on its own.
                AppendUtf8(out, 0xFFFD);
                ++i;
                continue;
            }
            // The checks above keep both indexes in range: c is 0x81 to 0xFE here, and t is 0x40
            // to 0xFE.
            uint16_t u = g_decode[c - 0x81][t - 0x40];
            AppendUtf8(out, u ? u : 0xFFFD);
            i += 2;
        }
    }
    return out;
}

// On failure out holds the text decoded before the bad byte, and badOffset is written only then.
// Unlike GbkToUtf8, a lone lead byte at the end is an error here.
bool GbkToUtf8Checked(std::string_view gbk, std::string& out, size_t* badOffset) {
    out.clear();
    if (IsAscii(gbk)) {
        out.assign(gbk);
        return true;
    }
    EnsureTables();
    out.reserve(gbk.size() * 3 / 2 + 4);
    for (size_t i = 0; i < gbk.size();) {
        unsigned c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c == 0x80) {
            AppendUtf8(out, 0x20AC);
            ++i;
            continue;
        }
        // Stays 0 for 0xFF, a lead byte at the end, a wrong trail byte and an unassigned pair
        // alike.
        uint16_t u = 0;
        if (c != 0xFF && i + 1 < gbk.size()) {
            unsigned t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= 0x40 && t != 0x7F && t != 0xFF) u = g_decode[c - 0x81][t - 0x40];
        }
        if (u == 0) {
            if (badOffset) *badOffset = i;
            return false;
        }
        AppendUtf8(out, u);
        i += 2;
    }
    return true;
}

bool IsValidUtf8(std::string_view s, size_t* badOffset) {
    for (size_t i = 0; i < s.size();) {
        size_t start = i;
        if (NextUtf8(s, i) == 0xFFFFFFFF) {
            // Reports where the sequence begins, not the byte that broke it.
            if (badOffset) *badOffset = start;
            return false;
        }
    }
    return true;
}

namespace {

// The one encoder behind both modes: keepRawBytes turns the stand-ins for stored
// bytes back into those bytes instead of encoding them as characters.
std::string EncodeGbk(std::string_view utf8, bool keepRawBytes, bool* lossy) {
    // Set before the ASCII shortcut, so the caller's flag is defined on that path too.
    if (lossy) *lossy = false;
    if (IsAscii(utf8)) return std::string(utf8);
    EnsureTables();
    std::string out;
    out.reserve(utf8.size());
    bool lost = false;
    for (size_t i = 0; i < utf8.size();) {
        // Comes before NextUtf8, which would reject the form as a surrogate and lose the byte to a
        // question mark.
        if (keepRawBytes && IsRawByteForm(utf8, i)) {
            out.push_back(static_cast<char>(RawByteOf(utf8, i)));
            i += 3;
            continue;
        }
        uint32_t cp = NextUtf8(utf8, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // An invalid sequence arrives as 0xFFFFFFFF, fails the range test and is replaced like a
        // character GBK cannot hold.
        uint16_t g = cp < 0x10000 ? g_encode[cp] : 0;
        if (g == 0) {
            out.push_back('?');
            lost = true;
        } else if (g < 0x100) {
            // Only 0x80 for U+20AC gets here, since pairs start at 0x8140.
            out.push_back(static_cast<char>(g));
        } else {
            out.push_back(static_cast<char>(g >> 8));
            out.push_back(static_cast<char>(g & 0xFF));
        }
    }
    if (lossy) *lossy = lost;
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8, bool* lossy) { return EncodeGbk(utf8, false, lossy); }

// Encoding the result with Utf8ToGbkLossless gives the input back byte for byte. A lone 0x81
// becomes U+DC81, stored as ED B2 81, and is restored from that.
std::string GbkToUtf8Lossless(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    EnsureTables();
    std::string out;
    out.reserve(gbk.size() * 3 / 2 + 4);
    for (size_t i = 0; i < gbk.size();) {
        unsigned c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c == 0x80) {
            AppendUtf8(out, 0x20AC);
            ++i;
            continue;
        }
        if (c != 0xFF && i + 1 < gbk.size()) {
            unsigned t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= 0x40 && t != 0x7F && t != 0xFF) {
                uint16_t u = g_decode[c - 0x81][t - 0x40];
                // Only a code the encoder gives back is decoded as a character; a
                // second code for the same character stays two raw bytes.
                if (u != 0 && g_encode[u] == ((c << 8) | t)) {
                    AppendUtf8(out, u);
                    i += 2;
                    continue;
                }
            }
        }
        // A byte that starts no whole character; the next byte is decoded on its own.
        AppendUtf8(out, kRawByteBase + c);
        ++i;
    }
    return out;
}

std::string Utf8ToGbkLossless(std::string_view utf8, bool* lossy) { return EncodeGbk(utf8, true, lossy); }

std::string ForDisplay(std::string_view utf8) {
    if (!HasRawBytes(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        if (IsRawByteForm(utf8, i)) {
            // U+FFFD also takes three bytes, so the length is unchanged, but the stored byte can
            // no longer be recovered from the result.
            out += "\xEF\xBF\xBD";
            i += 3;
        } else {
            out.push_back(utf8[i++]);
        }
    }
    return out;
}

bool HasRawBytes(std::string_view utf8) {
    // Written as i + 2 because size() - 2 would wrap around for shorter strings. Trying every
    // offset is fine: 0xED cannot occur inside a valid character.
    for (size_t i = 0; i + 2 < utf8.size(); ++i)
        if (IsRawByteForm(utf8, i)) return true;
    return false;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only a to z are folded; bytes from 0x80 up have to match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Raw byte forms count as not fitting, since the plain encoder does not restore them.
bool FitsGbk(std::string_view utf8) {
    bool lossy = false;
    Utf8ToGbk(utf8, &lossy);
    return !lossy;
}

// Walks from the start because a trail byte can look like a lead byte. For 41 C4 E3 and a limit of
// 2, the pair would end at 3, so the result is 1.
size_t GbkCutLength(std::string_view gbk, size_t maxBytes) {
    size_t n = gbk.size() < maxBytes ? gbk.size() : maxBytes;
    size_t i = 0;
    while (i < n) {
        unsigned c = static_cast<unsigned char>(gbk[i]);
        size_t w = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (i + w > n) break;
        i += w;
    }
    return i;
}

}  // namespace tovk
