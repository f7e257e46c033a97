#include "data/base/ini_file.h"

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {
namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return s.substr(b);
}

std::string_view TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

// The line a new line goes after ends with CR LF, whatever it ended with: the last
// line of a file may end with LF, a lone CR or nothing, and text appended after a
// lone CR or after nothing would join that line on the next reading, where only LF
// ends a line.
void CloseLine(std::string& eol) { eol = "\r\n"; }

std::string OneLine(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    std::string bytes;
    if (ReadWholeFile(path_, bytes)) {
        loaded_ = true;
        Parse(bytes);
    }
}

IniFile IniFile::FromBytes(std::string gbk, std::filesystem::path path) {
    IniFile f;
    f.path_ = std::move(path);
    f.Parse(gbk);
    return f;
}

IniFile::Line IniFile::MakeLine(std::string raw, std::string eol) {
    Line l;
    l.raw = std::move(raw);
    l.eol = std::move(eol);
    std::string text = GbkToUtf8(l.raw);
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '[') {
        l.isSection = true;
        std::string_view inner = t.substr(1);
        size_t close = inner.rfind(']');
        if (close != npos) inner = inner.substr(0, close);
        l.name = std::string(TrimBlanks(inner));
        return l;
    }
    size_t eq = text.find('=');
    if (eq != npos) {
        l.isKey = true;
        l.name = std::string(TrimRight(std::string_view(text).substr(0, eq)));
        l.value = std::string(TrimBlanks(std::string_view(text).substr(eq + 1)));
    }
    return l;
}

void IniFile::Parse(std::string_view gbk) {
    lines_.clear();
    size_t pos = 0;
    while (pos < gbk.size()) {
        size_t nl = gbk.find('\n', pos);
        std::string_view body;
        std::string eol;
        if (nl == npos) {
            body = gbk.substr(pos);
            pos = gbk.size();
        } else {
            body = gbk.substr(pos, nl - pos);
            eol = "\n";
            pos = nl + 1;
        }
        // 0x0A and 0x0D are never part of a double-byte character.
        if (!body.empty() && body.back() == '\r') {
            body.remove_suffix(1);
            eol.insert(eol.begin(), '\r');
        }
        lines_.push_back(MakeLine(std::string(body), std::move(eol)));
    }
}

size_t IniFile::FindSection(std::string_view section) const {
    std::string_view want = TrimBlanks(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].isSection && SameAsciiNoCase(lines_[i].name, want)) return i;
    return npos;
}

size_t IniFile::FindKey(size_t s, std::string_view key) const {
    std::string_view want = TrimRight(key);
    bool exact = !want.empty() && IsBlank(want.front());
    for (size_t i = s + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
        if (!lines_[i].isKey) continue;
        std::string_view name = lines_[i].name;
        if (!exact) name = TrimLeft(name);
        if (SameAsciiNoCase(name, want)) return i;
    }
    return npos;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    size_t s = FindSection(section);
    if (s == npos) return std::nullopt;
    size_t k = FindKey(s, key);
    if (k == npos) return std::nullopt;
    return lines_[k].value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = Find(section, key);
    return v ? *v : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    auto v = Find(section, key);
    if (!v) return def;
    auto n = ParseInt32(*v);
    return n ? *n : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != npos; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
    std::vector<std::string> keys;
    size_t s = FindSection(section);
    if (s == npos) return keys;
    for (size_t i = s + 1; i < lines_.size() && !lines_[i].isSection; ++i)
        if (lines_[i].isKey) keys.push_back(lines_[i].name);
    return keys;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string v = OneLine(TrimBlanks(value));
    std::string gbkValue = Utf8ToGbk(v);
    size_t s = FindSection(section);
    if (s != npos) {
        size_t k = FindKey(s, key);
        if (k != npos) {
            Line& l = lines_[k];
            // '=' (0x3D) is never a trail byte, so the raw key part ends at the first one.
            std::string_view rawKey = TrimRight(std::string_view(l.raw).substr(0, l.raw.find('=')));
            std::string raw = std::string(rawKey) + "=" + gbkValue;
            if (raw != l.raw) {
                lines_[k] = MakeLine(std::move(raw), l.eol);
                modified_ = true;
            }
            return;
        }
        // Append after the last non-blank line of the section.
        size_t last = s;
        for (size_t i = s + 1; i < lines_.size() && !lines_[i].isSection; ++i)
            if (!TrimBlanks(lines_[i].raw).empty()) last = i;
        CloseLine(lines_[last].eol);
        std::string raw = Utf8ToGbk(OneLine(TrimRight(key))) + "=" + gbkValue;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), MakeLine(std::move(raw), "\r\n"));
        modified_ = true;
        return;
    }
    if (!lines_.empty()) {
        CloseLine(lines_.back().eol);
        if (!TrimBlanks(lines_.back().raw).empty()) lines_.push_back(MakeLine("", "\r\n"));
    }
    lines_.push_back(MakeLine("[" + Utf8ToGbk(OneLine(TrimBlanks(section))) + "]", "\r\n"));
    lines_.push_back(MakeLine(Utf8ToGbk(OneLine(TrimRight(key))) + "=" + gbkValue, "\r\n"));
    modified_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, FormatInt(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Bytes() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

bool IniFile::Save(std::string* error, WriteFn write) {
    if (path_.empty()) {
        if (error) *error = "配置文件没有文件名，无法保存";
        return false;
    }
    if (!WriteFileAtomic(path_, Bytes(), error, write)) return false;
    loaded_ = true;
    modified_ = false;
    return true;
}

}  // namespace tovk
