#include "data/grid_template.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

#include "data/base/atomic_file.h"
#include "data/base/gbk.h"

namespace tovk {

namespace {

constexpr std::string_view kFormat = "tovk-grid-template";

// ---------------------------------------------------------------------------
// Writing

void AppendEscaped(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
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
            unit(0xD000u | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu));
            i += 3;
            continue;
        }
        size_t bad = 0;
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

void AppendCell(std::string& out, const GridCell& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) {
        AppendEscaped(out, *text);
    } else if (const auto* d = std::get_if<double>(&cell)) {
        char buf[64];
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
// Reading: a small JSON parser into a value tree, bounded in depth.

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool flag = false;
    std::string text;  // String, and Number as written
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* Member(std::string_view name) const {
        for (const auto& [k, v] : members)
            if (k == name) return &v;
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view in, int maxDepth) : in_(in), maxDepth_(maxDepth) {}

    bool Parse(Json& out) {
        if (!Value(out, 0)) return false;
        Skip();
        return pos_ == in_.size();
    }

private:
    void Skip() {
        while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(std::string_view word) {
        if (in_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    bool Value(Json& v, int depth) {
        if (depth > maxDepth_) return false;
        Skip();
        if (pos_ >= in_.size()) return false;
        const char c = in_[pos_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.kind = Json::Kind::String;
            return String(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = Json::Kind::Bool;
            v.flag = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            v.kind = Json::Kind::Null;
            return Literal("null");
        }
        const size_t start = pos_;
        while (pos_ < in_.size() && std::strchr("+-0123456789.eE", in_[pos_]) && in_[pos_] != '\0') ++pos_;
        if (pos_ == start) return false;
        v.kind = Json::Kind::Number;
        v.text.assign(in_.substr(start, pos_ - start));
        return true;
    }

    bool Object(Json& v, int depth) {
        v.kind = Json::Kind::Object;
        ++pos_;
        Skip();
        if (pos_ < in_.size() && in_[pos_] == '}') return ++pos_, true;
        for (;;) {
            Skip();
            std::string key;
            if (pos_ >= in_.size() || in_[pos_] != '"' || !String(key)) return false;
            Skip();
            if (pos_ >= in_.size() || in_[pos_++] != ':') return false;
            v.members.emplace_back(std::move(key), Json{});
            if (!Value(v.members.back().second, depth + 1)) return false;
            Skip();
            if (pos_ >= in_.size()) return false;
            if (in_[pos_] == ',') {
                ++pos_;
                continue;
            }
            return in_[pos_++] == '}';
        }
    }

    bool Array(Json& v, int depth) {
        v.kind = Json::Kind::Array;
        ++pos_;
        Skip();
        if (pos_ < in_.size() && in_[pos_] == ']') return ++pos_, true;
        for (;;) {
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
            Skip();
            if (pos_ >= in_.size()) return false;
            if (in_[pos_] == ',') {
                ++pos_;
                continue;
            }
            return in_[pos_++] == ']';
        }
    }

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

    bool String(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= in_.size()) return false;
            const char c = in_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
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
                // A high surrogate followed by a low one is one character; a lone
                // surrogate stays itself (the lossless form of a stored byte).
                if (u >= 0xD800 && u <= 0xDBFF && in_.substr(pos_, 2) == "\\u") {
                    const size_t save = pos_;
                    pos_ += 2;
                    uint32_t low = 0;
                    if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    pos_ = save;
                }
                AppendUtf8(out, u);
                break;
            }
            default: return false;
            }
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    int maxDepth_;
};

// A template row, staged before the grid changes.
struct StagedRow {
    std::vector<std::pair<int, GridCell>> cells;  // column position, value
    std::vector<StagedRow> children;
};

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool ToCell(const Json& v, GridCell& out) {
    switch (v.kind) {
    case Json::Kind::Null: out = std::monostate{}; return true;
    case Json::Kind::String: out = v.text; return true;
    case Json::Kind::Bool: out = v.flag; return true;
    case Json::Kind::Object: {
        if (v.members.size() != 1) return false;
        const auto& [key, value] = v.members.front();
        if (key == "i" && value.kind == Json::Kind::Number) {
            int32_t i = 0;
            const auto r = std::from_chars(value.text.data(), value.text.data() + value.text.size(), i);
            if (r.ec != std::errc() || r.ptr != value.text.data() + value.text.size()) return false;
            out = i;
            return true;
        }
        if (key == "d" && value.kind == Json::Kind::String) {
            double d = 0;
            const auto r = std::from_chars(value.text.data(), value.text.data() + value.text.size(), d);
            if (r.ec != std::errc() || r.ptr != value.text.data() + value.text.size()) return false;
            out = d;
            return true;
        }
        return false;
    }
    default: return false;
    }
}

bool StageRows(const Json& rows, const std::map<std::string, int, std::less<>>& columns, int depth,
               std::vector<StagedRow>& out, std::string* error) {
    if (rows.kind != Json::Kind::Array) return Fail(error, "模板的行不是列表");
    if (depth >= kMaxTemplateNesting) return Fail(error, "模板的行嵌套过深");
    out.reserve(rows.items.size());
    for (const Json& r : rows.items) {
        if (r.kind != Json::Kind::Object) return Fail(error, "模板的行格式不对");
        StagedRow staged;
        if (const Json* cells = r.Member("cells")) {
            if (cells->kind != Json::Kind::Object) return Fail(error, "模板的单元格格式不对");
            for (const auto& [name, value] : cells->members) {
                GridCell cell;
                if (!ToCell(value, cell)) return Fail(error, "模板的单元格[" + name + "]格式不对");
                auto col = columns.find(name);
                if (col != columns.end()) staged.cells.emplace_back(col->second, std::move(cell));
            }
        }
        if (const Json* children = r.Member("children"))
            if (!StageRows(*children, columns, depth + 1, staged.children, error)) return false;
        out.push_back(std::move(staged));
    }
    return true;
}

void AddRows(ITreeList& grid, TreeNode parent, std::vector<StagedRow>& rows) {
    for (StagedRow& r : rows) {
        const TreeNode row = grid.AppendRow(parent);
        for (auto& [column, value] : r.cells) grid.SetCell(row, column, std::move(value));
        AddRows(grid, row, r.children);
    }
}

}  // namespace

std::string SaveGridTemplate(const ITreeList& grid) {
    std::string out = "{\"format\":\"" + std::string(kFormat) + "\",\"version\":" +
                      std::to_string(kGridTemplateVersion) + ",\"grid\":";
    AppendEscaped(out, grid.Name());
    out += ",\"rows\":";
    AppendRows(out, grid, nullptr);
    out += "}\n";
    return out;
}

bool LoadGridTemplate(std::string_view text, ITreeList& grid, std::string* error) {
    if (text.size() > kMaxTemplateBytes) return Fail(error, "模板文件过大");
    // Each row level takes two JSON levels (the row and its children list), its cells
    // three more; the row nesting itself is checked while staging.
    Json doc;
    if (!JsonParser(text, 3 * kMaxTemplateNesting + 4).Parse(doc) || doc.kind != Json::Kind::Object)
        return Fail(error, "不是表格模板文件，或文件已损坏");
    const Json* format = doc.Member("format");
    if (!format || format->kind != Json::Kind::String || format->text != kFormat)
        return Fail(error, "不是表格模板文件");
    const Json* version = doc.Member("version");
    int v = 0;
    if (!version || version->kind != Json::Kind::Number ||
        std::from_chars(version->text.data(), version->text.data() + version->text.size(), v).ec != std::errc() ||
        v < 1)
        return Fail(error, "模板的版本不对");
    if (v > kGridTemplateVersion) return Fail(error, "模板由更新版本的程序制作");
    const Json* name = doc.Member("grid");
    if (!name || name->kind != Json::Kind::String || name->text != grid.Name())
        return Fail(error, "模板不属于这个表格");
    const Json* rows = doc.Member("rows");
    if (!rows) return Fail(error, "模板中没有行");

    std::map<std::string, int, std::less<>> columns;
    for (int c = 0; c < grid.ColumnCount(); ++c) columns.emplace(grid.Column(c).name, c);
    std::vector<StagedRow> staged;
    if (!StageRows(*rows, columns, 0, staged, error)) return false;

    const TreeListUpdate update(grid);
    grid.Clear();
    AddRows(grid, nullptr, staged);
    return true;
}

bool WriteGridTemplateFile(const std::filesystem::path& file, const ITreeList& grid, std::string* error) {
    return WriteFileAtomic(file, SaveGridTemplate(grid), error);
}

bool ReadGridTemplateFile(const std::filesystem::path& file, ITreeList& grid, std::string* error) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return Fail(error, "无法读取模板文件[" + file.string() + "]");
    if (size > kMaxTemplateBytes) return Fail(error, "模板文件过大[" + file.string() + "]");
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return Fail(error, "无法读取模板文件[" + file.string() + "]");
    return LoadGridTemplate(text, grid, error);
}

}  // namespace tovk
