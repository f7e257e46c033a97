/*
 * Turns a grid's rows and cells into JSON text and back, in memory or through a file. Saving walks
 * the tree recursively and appends to one string. Loading first runs TemplateReader over the whole
 * text, which checks it and stages rows and cells in two flat lists; the grid is cleared and
 * refilled from those lists only after the read has succeeded. The order matters: Read must return
 * true before Apply is called, and Apply hands the staged values over, so a reader serves for one
 * load. Errors travel as a false return with a message, from the reader's own Fail to the caller's
 * optional string.
 */
#include "data/grid_template.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include "data/base/atomic_file.h"
#include "data/base/gbk.h"

namespace tovk {

namespace {

// Written by SaveGridTemplate without escaping, so it must hold no quote, backslash or control
// character. Read compares against the same constant, so changing it makes files already saved
// unreadable.
constexpr std::string_view kFormat = "tovk-grid-template";

// ---------------------------------------------------------------------------
// Writing

void AppendEscaped(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    // Writes u as four hex digits, highest first: 0xDC90 gives d, c, 9, 0 at shifts 12, 8, 4 and
    // 0.
    auto unit = [&](uint32_t u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
    };
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) unit(c);
                else out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A lone surrogate (the lossless form of a stored byte) goes as its escape;
        // any other byte that starts no valid sequence goes as U+DC00 + byte.
        if (c == 0xED && i + 2 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
            (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80) {
            // Undoes the three-byte encoding: for ED B2 90, 0x32 << 6 is 0xC80 and the last byte
            // adds 0x10, so the unit is 0xDC90. This test has to come before the UTF-8 check,
            // because surrogates are not valid UTF-8 and would otherwise be split into three
            // single bytes.
            unit(0xD000u | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu));
            i += 3;
            continue;
        }
        size_t bad = 0;
        // The lead byte only suggests a length. A stray continuation byte such as 0x90 falls into
        // the two-byte case and is then turned down by IsValidUtf8. The bound on i + len keeps a
        // sequence cut off at the end of s from being taken as whole.
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + len <= s.size() && IsValidUtf8(s.substr(i, len), &bad)) {
            out.append(s.substr(i, len));
            i += len;
            continue;
        }
        unit(0xDC00u + c);
        ++i;
    }
    out += '"';
}

// Gives each cell type its own JSON shape, so that Cell() can restore the type as well as the
// value: an int32 1 becomes {"i":1} and a double 1 becomes {"d":"1"}. A cell holding none of the
// four tested types is written as null.
void AppendCell(std::string& out, const GridCell& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) {
        AppendEscaped(out, *text);
    } else if (const auto* d = std::get_if<double>(&cell)) {
        char buf[64];
        // Without a precision to_chars gives the shortest text that from_chars reads back to the
        // same double. It goes out in quotes, which also lets infinities and NaN through, for
        // which JSON has no number form.
        const auto r = std::to_chars(buf, buf + sizeof buf, *d);
        out += "{\"d\":\"";
        out.append(buf, r.ptr);
        out += "\"}";
    } else if (const auto* i = std::get_if<int32_t>(&cell)) {
        out += "{\"i\":" + std::to_string(*i) + "}";
    } else if (const auto* b = std::get_if<bool>(&cell)) {
        out += *b ? "true" : "false";
    } else {
        out += "null";
    }
}

// Writes the children of parent as a list and calls itself for each row's own children; nullptr
// stands for the top level. A row without children still gets an empty list.
void AppendRows(std::string& out, const ITreeList& grid, TreeNode parent) {
    out += '[';
    const int n = grid.ChildCount(parent);
    for (int k = 0; k < n; ++k) {
        const TreeNode row = grid.Child(parent, k);
        if (k) out += ',';
        out += "{\"cells\":{";
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            if (c) out += ',';
            AppendEscaped(out, grid.Column(c).name);
            out += ':';
            AppendCell(out, grid.Cell(row, c));
        }
        out += "},\"children\":";
        AppendRows(out, grid, row);
        out += '}';
    }
    out += ']';
}

// ---------------------------------------------------------------------------
// Reading: one pass over the text that checks the template's structure as it goes
// and stages only the cells of the grid's columns, so that memory stays within a
// small multiple of the file whatever it holds.

// A staged row, in depth-first order: its parent's position (-1 for a top-level row).
struct StagedRow {
    // Smaller than the row's own position, since a row is staged before its children are read.
    // Apply relies on this.
    int32_t parent;
};
// A staged cell of a row.
struct StagedCell {
    // Position in the staged row list, not a grid handle: no grid row exists yet while the file is
    // being read.
    int32_t row;
    // The column's position in the grid, as Column() and SetCell() take it.
    int32_t column;
    GridCell value;
};

// kDamaged answers text that breaks JSON syntax, and also a second list of rows. The messages
// after it tell the user which part has the wrong kind or value.
constexpr std::string_view kDamaged = "不是表格模板文件，或文件已损坏";
constexpr std::string_view kNotTemplate = "不是表格模板文件";
constexpr std::string_view kBadVersion = "模板的版本不对";
constexpr std::string_view kOtherGrid = "模板不属于这个表格";
constexpr std::string_view kBadRow = "模板的行格式不对";

// A recursive descent reader over in_, with pos_ as its only cursor. The methods that read a value
// expect pos_ on its first character and leave it just behind the value on success; after a
// failure the position means nothing and reading stops. It keeps a view of the text and a
// reference to the grid, so both must outlive it.
class TemplateReader {
public:
    TemplateReader(std::string_view in, const ITreeList& grid) : in_(in), grid_(grid) {
        // Positions are looked up once here, so the grid's columns must not move between
        // construction and Apply.
        for (int c = 0; c < grid.ColumnCount(); ++c) columns_.emplace(grid.Column(c).name, c);
    }

    // Reads the whole text; false with Error() at the first fault.
    bool Read() {
        Skip();
        if (!Take('{')) return Fail(kDamaged);
        bool format = false, version = false, name = false, rows = false;
        Skip();
        if (!Take('}')) {
            for (;;) {
                Skip();
                std::string key;
                // String() steps over its first character unseen, so each call needs the Peek for
                // a quote before it. This also refuses a trailing comma, as a closing brace is no
                // key.
                if (!Peek('"') || !String(key)) return Fail(kDamaged);
                Skip();
                if (!Take(':')) return Fail(kDamaged);
                Skip();
                if (key == "format") {
                    std::string text;
                    // A value of another kind means that this is some other JSON file, while a
                    // string that cannot be read means a broken one; hence the two messages.
                    if (!Peek('"')) return Fail(kNotTemplate);
                    if (!String(text)) return Fail(kDamaged);
                    if (text != kFormat) return Fail(kNotTemplate);
                    format = true;
                } else if (key == "version") {
                    if (!Version()) return false;
                    version = true;
                } else if (key == "grid") {
                    std::string text;
                    if (!Peek('"')) return Fail(kOtherGrid);
                    if (!String(text)) return Fail(kDamaged);
                    if (text != grid_.Name()) return Fail(kOtherGrid);
                    name = true;
                } else if (key == "rows") {
                    // The rows are staged only once the file has shown what it is.
                    if (rows) return Fail(kDamaged);
                    if (!format) return Fail(kNotTemplate);
                    if (!version) return Fail(kBadVersion);
                    if (!name) return Fail(kOtherGrid);
                    if (!Rows(-1, 0)) return false;
                    rows = true;
                } else if (!SkipValue(0)) {
                    return Fail(kDamaged);
                }
                Skip();
                if (Take(',')) continue;
                if (Take('}')) break;
                return Fail(kDamaged);
            }
        }
        Skip();
        // Only white space may follow the closing brace, such as the newline that SaveGridTemplate
        // adds.
        if (pos_ != in_.size()) return Fail(kDamaged);
        // These checks decide when the file has no rows member, since Rows() is not reached
        // without the other three. An empty object, for instance, is reported as no template.
        if (!format) return Fail(kNotTemplate);
        if (!version) return Fail(kBadVersion);
        if (!name) return Fail(kOtherGrid);
        if (!rows) return Fail("模板中没有行");
        return true;
    }

    const std::string& Error() const { return error_; }

    // Replaces the grid's rows with the staged ones.
    void Apply(ITreeList& grid) {
        std::vector<TreeNode> nodes;
        nodes.reserve(rows_.size());
        for (const StagedRow& r : rows_)
            nodes.push_back(grid.AppendRow(r.parent < 0 ? nullptr : nodes[static_cast<size_t>(r.parent)]));
        for (StagedCell& c : cells_) grid.SetCell(nodes[static_cast<size_t>(c.row)], c.column, std::move(c.value));
    }

private:
    // Keeps the first message, the one closest to the fault, and returns false so that callers can
    // report and leave in one statement.
    bool Fail(std::string_view message) {
        if (error_.empty()) error_ = message;
        return false;
    }
    void Skip() {
        while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r'))
            ++pos_;
    }
    bool Peek(char c) const { return pos_ < in_.size() && in_[pos_] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++pos_;
        return true;
    }
    bool Literal(std::string_view word) {
        if (in_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // Collects the run of characters that can occur in a number without checking their order;
    // Version() and Cell() convert the run and require all of it to be used. An empty result means
    // that no number starts here. The test for a zero byte is needed because strchr would find the
    // terminator of its own list.
    std::string_view Number() {
        const size_t start = pos_;
        while (pos_ < in_.size() && in_[pos_] != '\0' && std::strchr("+-0123456789.eE", in_[pos_])) ++pos_;
        return in_.substr(start, pos_ - start);
    }

    bool Version() {
        const std::string_view text = Number();
        int v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole run must convert: 1.0 stops at the point and is refused, as are 0 and a number
        // too large for int.
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 1) return Fail(kBadVersion);
        if (v > kGridTemplateVersion) return Fail("模板由更新版本的程序制作");
        return true;
    }

    // A list of rows under parent, at depth levels of nesting.
    bool Rows(int32_t parent, int depth) {
        if (!Peek('[')) return Fail("模板的行不是列表");
        // Rows() and Row() call each other, so this limit also bounds the stack that a deeply
        // nested file can use.
        if (depth >= kMaxTemplateNesting) return Fail("模板的行嵌套过深");
        ++pos_;
        Skip();
        if (Take(']')) return true;
        for (;;) {
            Skip();
            if (!Peek('{')) return Fail(kBadRow);
            if (!Row(parent, depth)) return false;
            Skip();
            if (Take(',')) continue;
            if (Take(']')) return true;
            return Fail(kDamaged);
        }
    }

    bool Row(int32_t parent, int depth) {
        // Checked before staging, so the limit itself is still accepted, and positions always fit
        // the int32_t that StagedRow and StagedCell use.
        if (rows_.size() >= static_cast<size_t>(kMaxTemplateRows))
            return Fail("模板的行数超过 " + std::to_string(kMaxTemplateRows) + " 行");
        const auto self = static_cast<int32_t>(rows_.size());
        // Staged before its members are read, so that children find their parent's position
        // whether "cells" or "children" comes first.
        rows_.push_back({parent});
        ++pos_;  // '{'
        bool cells = false, children = false;
        Skip();
        if (Take('}')) return true;
        for (;;) {
            Skip();
            std::string key;
            if (!Peek('"') || !String(key)) return Fail(kDamaged);
            Skip();
            if (!Take(':')) return Fail(kDamaged);
            Skip();
            if (key == "cells") {
                if (cells) return Fail(kBadRow);
                if (!Cells(self)) return false;
                cells = true;
            } else if (key == "children") {
                if (children) return Fail(kBadRow);
                if (!Rows(self, depth + 1)) return false;
                children = true;
            } else if (!SkipValue(0)) {
                return Fail(kDamaged);
            }
            Skip();
            if (Take(',')) continue;
            if (Take('}')) return true;
            return Fail(kDamaged);
        }
    }

    // The cells of a row: a cell named twice keeps its last value, so a row stages at
    // most one cell per column of the grid.
    bool Cells(int32_t row) {
        if (!Peek('{')) return Fail("模板的单元格格式不对");
        ++pos_;
        // Marks where this row's cells begin. No other row is read while Cells() runs, so
        // everything staged from here on belongs to this row, and the search for a repeated name
        // stays within it.
        const size_t first = cells_.size();
        Skip();
        if (Take('}')) return true;
        for (;;) {
            Skip();
            std::string name;
            if (!Peek('"') || !String(name)) return Fail(kDamaged);
            Skip();
            if (!Take(':')) return Fail(kDamaged);
            Skip();
            GridCell cell;
            // The value is parsed before the name is looked up, so a malformed cell refuses the
            // file even when the grid has no such column.
            if (!Cell(name, cell)) return false;
            const auto col = columns_.find(name);
            if (col != columns_.end()) {
                auto same = std::find_if(cells_.begin() + static_cast<std::ptrdiff_t>(first), cells_.end(),
                                         [&](const StagedCell& c) { return c.column == col->second; });
                if (same != cells_.end())
                    same->value = std::move(cell);
                else
                    cells_.push_back({row, col->second, std::move(cell)});
            }
            Skip();
            if (Take(',')) continue;
            if (Take('}')) return true;
            return Fail(kDamaged);
        }
    }

    // Reads one value in the shapes AppendCell writes. Well-formed JSON of the wrong kind gives
    // the message naming the cell, broken JSON gives kDamaged; to tell them apart, an unwanted
    // value is passed over with SkipValue() first.
    bool Cell(const std::string& name, GridCell& out) {
        const std::string bad = "模板的单元格[" + name + "]格式不对";
        if (pos_ >= in_.size()) return Fail(kDamaged);
        const char c = in_[pos_];
        if (c == '"') {
            std::string text;
            if (!String(text)) return Fail(kDamaged);
            out = std::move(text);
            return true;
        }
        if (c == 'n' || c == 't' || c == 'f') {
            if (Literal("null")) out = std::monostate{};
            else if (Literal("true")) out = true;
            else if (Literal("false")) out = false;
            else return Fail(kDamaged);
            return true;
        }
        if (c != '{') {
            if (!SkipValue(0)) return Fail(kDamaged);
            return Fail(bad);
        }
        // {"i":n} or {"d":"text"}: exactly one member.
        ++pos_;
        Skip();
        std::string key;
        // An empty object is sound JSON but holds no value, so it gets the message that names the
        // cell.
        if (!Peek('"') || !String(key)) return Peek('}') ? Fail(bad) : Fail(kDamaged);
        Skip();
        if (!Take(':')) return Fail(kDamaged);
        Skip();
        if (key == "i" && pos_ < in_.size() && in_[pos_] != '"' && in_[pos_] != '{' && in_[pos_] != '[') {
            const std::string_view text = Number();
            int32_t i = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), i);
            // Nothing was consumed, so SkipValue() starts on the same character: {"i":true} is
            // reported as a bad cell, {"i":?} as a damaged file.
            if (text.empty()) return Fail(SkipValue(0) ? bad : std::string(kDamaged));
            // Refuses fractions and exponents, where the conversion stops early, and values beyond
            // int32, such as 2147483648.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return Fail(bad);
            out = i;
        } else if (key == "d" && Peek('"')) {
            std::string text;
            if (!String(text)) return Fail(kDamaged);
            double d = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return Fail(bad);
            out = d;
        } else {
            if (!SkipValue(0)) return Fail(kDamaged);
            return Fail(bad);
        }
        Skip();
        if (Take('}')) return true;
        // A comma means a second member, which is valid JSON but no cell.
        return Fail(Peek(',') ? bad : std::string(kDamaged));
    }

    // Passes over a value the template does not use, keeping nothing of it.
    bool SkipValue(int depth) {
        if (depth > kMaxSkippedDepth || pos_ >= in_.size()) return false;
        const char c = in_[pos_];
        if (c == '"') return String(scratch_);
        if (c == 't') return Literal("true");
        if (c == 'f') return Literal("false");
        if (c == 'n') return Literal("null");
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++pos_;
            Skip();
            if (Take(close)) return true;
            for (;;) {
                Skip();
                if (c == '{') {
                    if (!Peek('"') || !String(scratch_)) return false;
                    Skip();
                    if (!Take(':')) return false;
                    Skip();
                }
                if (!SkipValue(depth + 1)) return false;
                Skip();
                if (Take(',')) continue;
                return Take(close);
            }
        }
        return !Number().empty();
    }

    // Reads four hex digits of either case. pos_ may have moved even when it returns false, so a
    // caller that wants to go on must restore it.
    bool Hex4(uint32_t& u) {
        if (pos_ + 4 > in_.size()) return false;
        u = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = in_[pos_++];
            u <<= 4;
            if (c >= '0' && c <= '9') u |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') u |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') u |= static_cast<uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // Decodes a string into out, replacing what it held. Raw bytes from 0x20 up are copied without
    // a UTF-8 check. Reaching the end of the text before the closing quote is a failure.
    bool String(std::string& out) {
        out.clear();
        ++pos_;  // the opening quote
        for (;;) {
            // The bytes up to the next quote, backslash or control byte at once.
            const size_t start = pos_;
            while (pos_ < in_.size() && in_[pos_] != '"' && in_[pos_] != '\\' &&
                   static_cast<unsigned char>(in_[pos_]) >= 0x20)
                ++pos_;
            out.append(in_.substr(start, pos_ - start));
            if (pos_ >= in_.size()) return false;
            const char c = in_[pos_++];
            if (c == '"') return true;
            if (c != '\\') return false;  // a control byte
            if (pos_ >= in_.size()) return false;
            const char e = in_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t u = 0;
                if (!Hex4(u)) return false;
                // A high surrogate followed by a low one is one character, but for a
                // low one of U+DC80..U+DCFF: that is a stored byte in the program's
                // lossless form, which the writer puts after a lone high surrogate as
                // its own escape. A lone surrogate stays itself.
                if (u >= 0xD800 && u <= 0xDBFF && in_.substr(pos_, 2) == "\\u") {
                    const size_t save = pos_;
                    pos_ += 2;
                    uint32_t low = 0;
                    if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF && !(low >= 0xDC80 && low <= 0xDCFF)) {
                        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    // Goes back to just before the second escape, so that the outer loop decodes
                    // it by itself, or refuses it if its digits are bad.
                    pos_ = save;
                }
                AppendUtf8(out, u);
                break;
            }
            default: return false;
            }
        }
    }

    // Values the template does not use may nest this deep.
    static constexpr int kMaxSkippedDepth = 64;

    std::string_view in_;
    size_t pos_ = 0;
    const ITreeList& grid_;
    std::map<std::string, int, std::less<>> columns_;
    // A row's index here is its identity until Apply: StagedRow::parent and StagedCell::row both
    // refer to it.
    std::vector<StagedRow> rows_;
    std::deque<StagedCell> cells_;  // grows without copying what it holds
    // Takes strings that are skipped, so that they share one buffer; its content is never used.
    std::string scratch_;
    std::string error_;
};

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

// Read() requires format, version and grid before rows, so the order of these members must not
// change.
std::string SaveGridTemplate(const ITreeList& grid) {
    std::string out = "{\"format\":\"" + std::string(kFormat) + "\",\"version\":" +
                      std::to_string(kGridTemplateVersion) + ",\"grid\":";
    AppendEscaped(out, grid.Name());
    out += ",\"rows\":";
    AppendRows(out, grid, nullptr);
    out += "}\n";
    return out;
}

// The early returns come before Clear(), which is what leaves the grid unchanged on a refused
// text. An empty list of rows is a valid template and leaves the grid without rows.
bool LoadGridTemplate(std::string_view text, ITreeList& grid, std::string* error) {
    if (text.size() > kMaxTemplateBytes) return Fail(error, "模板文件过大");
    TemplateReader reader(text, grid);
    if (!reader.Read()) return Fail(error, reader.Error());
    // Lives until the return, so clearing and refilling fall into one update.
    const TreeListUpdate update(grid);
    grid.Clear();
    reader.Apply(grid);
    return true;
}

bool WriteGridTemplateFile(const std::filesystem::path& file, const ITreeList& grid, std::string* error) {
    return WriteFileAtomic(file, SaveGridTemplate(grid), error);
}

bool ReadGridTemplateFile(const std::filesystem::path& file, ITreeList& grid, std::string* error) {
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing. The size check
    // that follows comes before the buffer is allocated, so the limit also bounds the memory
    // taken.
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return Fail(error, "无法读取模板文件[" + file.string() + "]");
    if (size > kMaxTemplateBytes) return Fail(error, "模板文件过大[" + file.string() + "]");
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    // Fails when the file could not be opened or has become shorter than the size measured above.
    // An empty file passes here and is then refused by LoadGridTemplate.
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return Fail(error, "无法读取模板文件[" + file.string() + "]");
    return LoadGridTemplate(text, grid, error);
}

}  // namespace tovk
