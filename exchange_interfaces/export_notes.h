#pragma once
// What an export did not write as the project holds it, as ExportL hands it back: on
// success its message holds one line per table and kind (and, for cut texts, field),
//   <table> TAB <kind> TAB <count> [TAB <field> TAB <width>] [TAB <code>]... LF
// with the first few rows' codes (or names); the field and its width come only with
// the kind TextCut. An export that wrote every row whole leaves the message empty.
// The library writes the lines, the program reads them; both through the two
// functions below.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

enum class ExportNoteKind : int32_t {
    ItemBeforeTitle = 1,     // left out: a bill item (any Type above 6, or none) before any title
    TitleWithoutParent = 2,  // left out: a bill title with no open title above its level
    LevelNotOpen = 3,        // left out: a levelled row whose level matches no open row above it
    TextCut = 4,             // written, but a text wider than the exchange's field was cut to it
};

struct ExportNote {
    static constexpr size_t kNamedCodes = 5;
    std::string table;  // the exchange table's code: JBXX, JZBF, JDBF, JSBF, CSXM, QTXM, LXXM, GCHZ, ZYCL, ...
    ExportNoteKind kind = ExportNoteKind::ItemBeforeTitle;
    int32_t count = 0;
    std::vector<std::string> codes;  // the first kNamedCodes rows' codes (UTF-8)
    std::string field;               // TextCut: the project's field whose text was cut
    int32_t width = 0;               // TextCut: the bytes of GBK it was cut to

    bool LeftOut() const { return kind != ExportNoteKind::TextCut; }
};

// The lines of notes, within maxBytes (codes are dropped from the end first, then
// whole lines, so a count is never cut).
inline std::string EncodeExportNotes(const std::vector<ExportNote>& notes, size_t maxBytes) {
    auto clean = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return out;
    };
    struct Line {
        std::vector<std::string> parts;
        size_t fixed;  // parts that are never dropped
    };
    std::vector<Line> lines;
    for (const ExportNote& n : notes) {
        Line line{{clean(n.table), std::to_string(static_cast<int32_t>(n.kind)), std::to_string(n.count)}, 3};
        if (!n.LeftOut()) {
            line.parts.push_back(clean(n.field));
            line.parts.push_back(std::to_string(n.width));
            line.fixed = 5;
        }
        for (const std::string& code : n.codes) line.parts.push_back(clean(code));
        lines.push_back(std::move(line));
    }
    auto join = [&] {
        std::string out;
        for (const Line& line : lines) {
            for (size_t i = 0; i < line.parts.size(); ++i) out += (i ? "\t" : "") + line.parts[i];
            out += '\n';
        }
        return out;
    };
    std::string out = join();
    for (size_t i = lines.size(); out.size() > maxBytes && i-- > 0;) {
        while (out.size() > maxBytes && lines[i].parts.size() > lines[i].fixed) {
            lines[i].parts.pop_back();
            out = join();
        }
    }
    while (out.size() > maxBytes && !lines.empty()) {
        lines.pop_back();
        out = join();
    }
    return out;
}

// The notes read back from ExportL's message; lines that do not parse are skipped.
inline std::vector<ExportNote> DecodeExportNotes(std::string_view text) {
    std::vector<ExportNote> notes;
    auto number = [](const std::string& s, long& out) {
        char* end = nullptr;
        out = std::strtol(s.c_str(), &end, 10);
        return !s.empty() && *end == '\0';
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            parts.emplace_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (parts.size() < 3) continue;
        long kind = 0, count = 0;
        if (!number(parts[1], kind) || !number(parts[2], count) || kind < 1 || kind > 4 || count <= 0 ||
            count > INT32_MAX)
            continue;
        ExportNote n;
        n.table = parts[0];
        n.kind = static_cast<ExportNoteKind>(kind);
        n.count = static_cast<int32_t>(count);
        size_t codes = 3;
        if (!n.LeftOut()) {
            long width = 0;
            if (parts.size() < 5 || parts[3].empty() || !number(parts[4], width) || width <= 0 || width > INT32_MAX)
                continue;
            n.field = parts[3];
            n.width = static_cast<int32_t>(width);
            codes = 5;
        }
        n.codes.assign(parts.begin() + static_cast<std::ptrdiff_t>(codes), parts.end());
        notes.push_back(std::move(n));
    }
    return notes;
}

}  // namespace tovk
