/*
 * Fills GUIDs from the kernel's random source and converts them to and from braced hex text.
 * Single and bulk creation share one path, which draws all the bytes first and then stamps the
 * version and variant bits into each GUID. Formatting and parsing use the same fixed character
 * positions, so text written here parses back to an equal value. No state is kept between calls.
 */
#include "data/base/guid_util.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "data/base/posix_file.h"

namespace tovk {

void NewGuids(Guid* out, size_t count) {
    static_assert(sizeof(Guid) == 16);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    const size_t total = count * sizeof(Guid);
    size_t got = 0;
    // A call may return fewer bytes than asked, so the loop resumes at got; a count of 0 makes no
    // system call.
    while (got < total) {
        // getrandom hands out at most 32 MiB per call.
        ssize_t n = RetryOnEintr([&] { return getrandom(bytes + got, std::min<size_t>(total - got, 1u << 25), 0); });
        if (n < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        got += static_cast<size_t>(n);
    }
    // Six bits per GUID stop being random: b[7] 0xAB becomes 0x4B and b[8] 0xFF becomes 0xBF, so
    // the third text group starts with 4 and the fourth with 8, 9, A or B.
    for (size_t i = 0; i < count; ++i) {
        uint8_t* b = bytes + i * sizeof(Guid);
        // Version 4 in the top nibble of Data3, which is little-endian: byte 7.
        b[7] = static_cast<uint8_t>((b[7] & 0x0F) | 0x40);
        // Variant 10xx in the first byte of Data4.
        b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    }
}

Guid NewGuid() {
    Guid g;
    NewGuids(&g, 1);
    return g;
}

bool SameGuid(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Highest digit first, zero-padded: v = 0x1F with 4 digits gives "001F".
void PutHex(std::string& s, uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(v >> (i * 4)) & 0xF]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string GuidToString(const Guid& g) {
    std::string s;
    s.reserve(38);
    s.push_back('{');
    PutHex(s, g.Data1, 8);
    s.push_back('-');
    PutHex(s, g.Data2, 4);
    s.push_back('-');
    PutHex(s, g.Data3, 4);
    s.push_back('-');
    PutHex(s, g.Data4[0], 2);
    PutHex(s, g.Data4[1], 2);
    s.push_back('-');
    for (int i = 2; i < 8; ++i) PutHex(s, g.Data4[i], 2);
    s.push_back('}');
    return s;
}

bool TryStringToGuid(std::string_view t, Guid& out) {
    // The length test comes first, since the fixed indexes after it rely on 38 characters.
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' ||
        t[24] != '-')
        return false;
    auto hex = [&](size_t pos, int digits, uint64_t& v) {
        v = 0;
        for (int i = 0; i < digits; ++i) {
            int h = HexValue(t[pos + static_cast<size_t>(i)]);
            if (h < 0) return false;
            v = (v << 4) | static_cast<uint64_t>(h);
        }
        return true;
    };
    uint64_t d1, d2, d3, b;
    if (!hex(1, 8, d1) || !hex(10, 4, d2) || !hex(15, 4, d3)) return false;
    Guid g{static_cast<uint32_t>(d1), static_cast<uint16_t>(d2), static_cast<uint16_t>(d3), {}};
    // Text offsets of the Data4 byte pairs; the jump from 22 to 25 steps over the dash at 24.
    static constexpr size_t kPos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!hex(kPos[i], 2, b)) return false;
        g.Data4[i] = static_cast<uint8_t>(b);
    }
    // Assigned only after every digit has parsed, so a failure leaves out untouched.
    out = g;
    return true;
}

Guid StringToGuid(std::string_view text) {
    Guid g;
    if (!TryStringToGuid(text, g)) throw ConvertError("[" + std::string(text) + "]不是有效的GUID");
    return g;
}

}  // namespace tovk
