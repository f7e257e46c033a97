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

namespace {

// A quoted cell that starts at text[at] (a quote): its text and the position after
// its closing quote, which stands before a tab, a line break or the end; false when
// the quote closes nowhere there.
bool QuotedCell(std::string_view text, size_t at, std::string& cell, size_t& end) {
    std::string out;
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        if (rest.empty() || rest[0] == '\t' || rest[0] == '\n' || rest.starts_with("\r\n")) {
            cell = std::move(out);
            end = i + 1;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

CellBlock ParseCellBlock(std::string_view text) {
    CellBlock block(1);
    size_t i = 0;
    for (;;) {
        std::string cell;
        size_t end = 0;
        if (i < text.size() && text[i] == '"' && QuotedCell(text, i, cell, end)) {
            i = end;
        } else {
            const size_t stop = text.find_first_of("\t\n", i);
            end = stop == std::string_view::npos ? text.size() : stop;
            // The CR of a CR LF belongs to the line break.
            const size_t cellEnd = end > i && end < text.size() && text[end] == '\n' && text[end - 1] == '\r' ? end - 1 : end;
            cell.assign(text.substr(i, cellEnd - i));
            i = end;
        }
        block.back().push_back(std::move(cell));
        if (i >= text.size()) break;
        if (text[i] == '\t') {
            ++i;
            continue;
        }
        // A line break: CR LF or LF. One at the very end makes no row.
        i += text[i] == '\r' ? 2 : 1;
        if (i >= text.size()) break;
        block.emplace_back();
    }
    return block;
}

}  // namespace tovk
