/*
 * Upper-cases ASCII letters and replaces substrings in UTF-8 text byte by byte, each function
 * working on its own copy.
 */
#include "checking/text_util.h"

namespace tovk {

namespace {
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string UpperCaseAscii(std::string_view s) {
    // Bytes of multi-byte UTF-8 sequences are all >= 0x80 and stay untouched.
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from would match at pos without moving it on, so the loop below would not end.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s, pos);
    return out;
}

}  // namespace tovk
