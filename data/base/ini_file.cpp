#include "data/base/ini_file.h"

#include <algorithm>
#include <system_error>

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

std::string OneLine(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Whether a line's bytes name a section: its first byte after the blanks is '['.
// Blanks are single bytes, so that byte starts a character.
bool IsSectionLine(std::string_view raw) {
    std::string_view t = TrimLeft(raw);
    return !t.empty() && t.front() == '[';
}

// The name of a section line: the text up to the last ']', trimmed. The line is
// decoded first, since a trail byte can be ']'.
std::string_view SectionName(std::string_view raw, std::string& storage) {
    std::string_view text = raw;
    if (!IsAscii(raw)) {
        storage = GbkToUtf8(raw);
        text = storage;
    }
    std::string_view inner = TrimBlanks(text).substr(1);
    size_t close = inner.rfind(']');
    if (close != npos) inner = inner.substr(0, close);
    return TrimBlanks(inner);
}

// The key of a key line (the text before its first '=', without trailing blanks, its
// leading blanks kept) into name, or false for a line without '='. '=' (0x3D) is
// never a trail byte, so the first one in the bytes is the first one of the text;
// the bytes before it are decoded with the '=' so that a lead byte before it decodes
// as it does in the whole line.
bool KeyName(std::string_view raw, std::string& storage, std::string_view& name) {
    const size_t eq = raw.find('=');
    if (eq == npos) return false;
    if (IsAscii(raw.substr(0, eq))) {
        name = TrimRight(raw.substr(0, eq));
        return true;
    }
    storage = GbkToUtf8(raw.substr(0, eq + 1));
    storage.pop_back();
    name = TrimRight(storage);
    return true;
}

std::string KeyValue(std::string_view raw) {
    return std::string(TrimBlanks(GbkToUtf8(raw.substr(raw.find('=') + 1))));
}

}  // namespace

// The index keeps 32-bit places; the text must stay below 4 GiB.
constexpr uint64_t kMaxIniBytes = 0xFFFFFFFFu;

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path_, ec);
    if (!ec && size >= kMaxIniBytes) return;
    if (ReadWholeFile(path_, text_) && text_.size() < kMaxIniBytes) {
        loaded_ = true;
        Parse();
    } else {
        text_.clear();
    }
}

IniFile IniFile::FromBytes(std::string gbk, std::filesystem::path path) {
    IniFile f;
    f.path_ = std::move(path);
    f.text_ = std::move(gbk);
    if (f.text_.size() >= kMaxIniBytes) f.text_.clear();
    f.Parse();
    return f;
}

// Lines end at LF (0x0A is never part of a double-byte character); a CR before the
// LF, or at the very end, belongs to the line break.
IniFile::LineSpan IniFile::LineAt(size_t begin) const {
    const size_t nl = text_.find('\n', begin);
    LineSpan l{begin, nl == npos ? text_.size() : nl, nl == npos ? text_.size() : nl + 1};
    if (l.end > l.begin && text_[l.end - 1] == '\r') --l.end;
    return l;
}

void IniFile::Parse() {
    // Counted first, so that the index takes exactly its room.
    sections_.clear();
    size_t count = 0;
    for (size_t pos = 0; pos < text_.size();) {
        const LineSpan l = LineAt(pos);
        count += IsSectionLine(Raw(l));
        pos = l.next;
    }
    sections_.reserve(count);
    for (size_t pos = 0; pos < text_.size();) {
        const LineSpan l = LineAt(pos);
        if (IsSectionLine(Raw(l))) sections_.push_back(static_cast<uint32_t>(l.begin));
        pos = l.next;
    }
}

size_t IniFile::FindSection(std::string_view section) const {
    std::string_view want = TrimBlanks(section);
    std::string storage;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (SameAsciiNoCase(SectionName(Raw(LineAt(sections_[i])), storage), want)) return i;
    return npos;
}

size_t IniFile::SectionEnd(size_t s) const { return s + 1 < sections_.size() ? sections_[s + 1] : text_.size(); }

size_t IniFile::FindKey(size_t s, std::string_view key) const {
    std::string_view want = TrimRight(key);
    bool exact = !want.empty() && IsBlank(want.front());
    std::string storage;
    const size_t end = SectionEnd(s);
    for (size_t pos = LineAt(sections_[s]).next; pos < end;) {
        const LineSpan l = LineAt(pos);
        std::string_view name;
        if (KeyName(Raw(l), storage, name)) {
            if (!exact) name = TrimLeft(name);
            if (SameAsciiNoCase(name, want)) return l.begin;
        }
        pos = l.next;
    }
    return npos;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    size_t s = FindSection(section);
    if (s == npos) return std::nullopt;
    size_t k = FindKey(s, key);
    if (k == npos) return std::nullopt;
    return KeyValue(Raw(LineAt(k)));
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
    std::string storage;
    const size_t end = SectionEnd(s);
    for (size_t pos = LineAt(sections_[s]).next; pos < end;) {
        const LineSpan l = LineAt(pos);
        std::string_view name;
        if (KeyName(Raw(l), storage, name)) keys.emplace_back(name);
        pos = l.next;
    }
    return keys;
}

void IniFile::Splice(size_t pos, size_t count, std::string_view bytes) {
    text_.replace(pos, count, bytes);
    // Section lines at or after the end of the replaced bytes move by the difference.
    const auto first = std::lower_bound(sections_.begin(), sections_.end(), pos + count);
    for (auto it = first; it != sections_.end(); ++it) *it = static_cast<uint32_t>(*it - count + bytes.size());
}

// The last line of a file may end with LF, a lone CR or nothing; text appended
// after a lone CR or after nothing would join that line on the next reading, where
// only LF ends a line.
size_t IniFile::CloseLine(const LineSpan& l) {
    Splice(l.end, l.next - l.end, "\r\n");
    return l.end + 2;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string v = OneLine(TrimBlanks(value));
    std::string gbkValue = Utf8ToGbk(v);
    size_t s = FindSection(section);
    if (s != npos) {
        size_t k = FindKey(s, key);
        if (k != npos) {
            const LineSpan l = LineAt(k);
            const std::string_view raw = Raw(l);
            // '=' (0x3D) is never a trail byte, so the raw key part ends at the first one.
            std::string_view rawKey = TrimRight(raw.substr(0, raw.find('=')));
            std::string line = std::string(rawKey) + "=" + gbkValue;
            if (line != raw) {
                Splice(l.begin, l.end - l.begin, line);
                modified_ = true;
            }
            return;
        }
        // Append after the last non-blank line of the section.
        LineSpan last = LineAt(sections_[s]);
        const size_t end = SectionEnd(s);
        for (size_t pos = last.next; pos < end;) {
            const LineSpan l = LineAt(pos);
            if (!TrimBlanks(Raw(l)).empty()) last = l;
            pos = l.next;
        }
        const size_t at = CloseLine(last);
        Splice(at, 0, Utf8ToGbk(OneLine(TrimRight(key))) + "=" + gbkValue + "\r\n");
        modified_ = true;
        return;
    }
    if (!text_.empty()) {
        // The last line begins after the last LF that is not the final byte (a final
        // LF ends the last line and starts none).
        const size_t body = text_.back() == '\n' ? text_.size() - 1 : text_.size();
        const size_t lastBreak = body == 0 ? npos : text_.rfind('\n', body - 1);
        const LineSpan last = LineAt(lastBreak == npos ? 0 : lastBreak + 1);
        const bool blank = TrimBlanks(Raw(last)).empty();
        CloseLine(last);
        if (!blank) text_ += "\r\n";
    }
    sections_.push_back(static_cast<uint32_t>(text_.size()));
    text_ += "[" + Utf8ToGbk(OneLine(TrimBlanks(section))) + "]\r\n";
    text_ += Utf8ToGbk(OneLine(TrimRight(key))) + "=" + gbkValue + "\r\n";
    modified_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, FormatInt(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Bytes() const { return text_; }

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
