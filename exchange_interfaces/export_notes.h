#pragma once
// The rows an export left out of the exchange file, as ExportL hands them back: on
// success its message holds one line per table and reason,
//   <table> TAB <reason> TAB <count> [TAB <code>]... LF
// with the first few rows' codes (or names); an export that left nothing out leaves
// the message empty. The library writes the lines, the program reads them; both
// through the two functions below.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

enum class LeftOutReason : int32_t {
    ItemBeforeTitle = 1,     // a bill item (any Type above 6, or none) before any title
    TitleWithoutParent = 2,  // a bill title with no open title above its level
    LevelNotOpen = 3,        // a levelled row whose level matches no open row above it
};

struct LeftOutRows {
    static constexpr size_t kNamedCodes = 5;
    std::string table;  // the exchange table's code: JZBF, JDBF, JSBF, CSXM, QTXM, LXXM, GCHZ
    LeftOutReason reason = LeftOutReason::ItemBeforeTitle;
    int32_t count = 0;
    std::vector<std::string> codes;  // the first kNamedCodes rows' codes (UTF-8)
};

// The lines of rows, within maxBytes (codes are dropped from the end first, then
// whole lines, so a count is never cut).
inline std::string EncodeLeftOut(const std::vector<LeftOutRows>& rows, size_t maxBytes) {
    auto clean = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return out;
    };
    std::vector<std::vector<std::string>> lines;
    for (const LeftOutRows& r : rows) {
        lines.push_back({clean(r.table), std::to_string(static_cast<int32_t>(r.reason)), std::to_string(r.count)});
        for (const std::string& code : r.codes) lines.back().push_back(clean(code));
    }
    auto join = [&] {
        std::string out;
        for (const auto& line : lines) {
            for (size_t i = 0; i < line.size(); ++i) out += (i ? "\t" : "") + line[i];
            out += '\n';
        }
        return out;
    };
    std::string out = join();
    for (size_t i = lines.size(); out.size() > maxBytes && i-- > 0;) {
        while (out.size() > maxBytes && lines[i].size() > 3) {
            lines[i].pop_back();
            out = join();
        }
    }
    while (out.size() > maxBytes && !lines.empty()) {
        lines.pop_back();
        out = join();
    }
    return out;
}

// The rows read back from ExportL's message; lines that do not parse are skipped.
inline std::vector<LeftOutRows> DecodeLeftOut(std::string_view text) {
    std::vector<LeftOutRows> rows;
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
        LeftOutRows r;
        r.table = parts[0];
        char* reasonEnd = nullptr;
        char* countEnd = nullptr;
        const long reason = std::strtol(parts[1].c_str(), &reasonEnd, 10);
        const long count = std::strtol(parts[2].c_str(), &countEnd, 10);
        if (*reasonEnd || *countEnd || reason < 1 || reason > 3 || count <= 0 || count > INT32_MAX) continue;
        r.reason = static_cast<LeftOutReason>(reason);
        r.count = static_cast<int32_t>(count);
        r.codes.assign(parts.begin() + 3, parts.end());
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace tovk
