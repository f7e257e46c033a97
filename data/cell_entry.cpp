#include "data/cell_entry.h"

#include <algorithm>

#include "data/base/gbk.h"

namespace tovk {

namespace {

bool LineBreak(char c) { return c == '\r' || c == '\n'; }

bool Control(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The length of the UTF-8 sequence that starts with c (1 for a byte that starts none).
size_t SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

std::string CleanEnteredText(std::string_view utf8, bool multiLine) {
    size_t end = utf8.size();
    while (end > 0 && LineBreak(utf8[end - 1])) --end;
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        const char c = utf8[i];
        if (LineBreak(c) && multiLine) {
            out += c;
        } else if (Control(c)) {
            // CR LF is one line break, and so one blank.
            if (c == '\r' && i + 1 < end && utf8[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

size_t GbkLength(std::string_view utf8) { return Utf8ToGbkLossless(utf8).size(); }

std::string_view GbkPrefix(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    size_t bytes = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t n = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const size_t stored = n == 1 ? 1 : Utf8ToGbkLossless(utf8.substr(i, n)).size();
        if (bytes + stored > maxBytes) break;
        bytes += stored;
        i += n;
    }
    return utf8.substr(0, i);
}

TextEntry EnterText(std::string_view utf8, const FieldDef& field) {
    TextEntry e{CleanEnteredText(utf8, field.MultiLine())};
    const size_t kept = GbkPrefix(e.text, static_cast<size_t>(field.Capacity())).size();
    if (kept < e.text.size()) {
        e.text.resize(kept);
        e.cut = true;
    }
    return e;
}

}  // namespace tovk
