#pragma once
// The program's ini files (Config.ini, Setting.ini, GridColumns.ini, FLSZ.ini, ...):
// GBK text with [section] lines and key=value lines, read and written with the
// platform's profile rules:
//
//  - Lines end at LF; a CR before it is dropped. Each line is decoded from GBK
//    before it is looked at (a trail byte can look like '[' or a letter).
//  - A line whose trimmed text starts with '[' names a section: the text up to the
//    last ']' (trimmed). Any other line with '=' is a key: the text before the first
//    '=' without trailing blanks; its value is the rest, trimmed. Trimming removes
//    characters <= U+0020 (not the ideographic blank U+3000).
//  - Section and key names match without regard to case of the ASCII letters of
//    the decoded text (so 丄 and 乤, whose GBK bytes differ only by 0x20, differ).
//  - The first matching section and the first matching key in it win.
//  - A key asked for without leading blanks ignores the leading blanks of keys in
//    the file; a key asked for with leading blanks (" g_IsImportQTXMQuantities")
//    matches only a key written with exactly those blanks.
//  - Integers are decimal Int32 values; anything else ("True", "1.0", "",
//    "2147483648") gives the default, and so does a missing file, section or key.
//    Booleans are integers: 0 is false, any other integer true; written "1"/"0".
//
// The file is held as its bytes with the places of its section lines beside them
// (at most three times the file whatever its lines hold); a line is decoded when a
// look-up reaches it. A file of 4 GiB or more is not read (it reads as missing).
//
// Writes change the text in memory: the first matching key is rewritten in place,
// else the key is appended to the end of its section, else a new section is
// appended. New lines end with CRLF, and so does the line they follow (a last line
// that ended with LF, a lone CR or nothing). Every other line keeps its bytes, and no
// write changes the value of another key. Save()
// writes the whole file at once through a temporary file and a rename, so a failed
// save leaves the file on disk as it was.
//
// All names and values cross this interface as UTF-8.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/base/atomic_file.h"

namespace tovk {

class IniFile {
public:
    IniFile() = default;
    // Reads the file; a missing or unreadable file reads as empty (see Loaded()).
    explicit IniFile(std::filesystem::path path);
    // An ini text held in memory (GBK bytes); Save() needs a path.
    static IniFile FromBytes(std::string gbk, std::filesystem::path path = {});

    const std::filesystem::path& Path() const { return path_; }
    // True when the file existed and was read.
    bool Loaded() const { return loaded_; }

    // The value of the first matching key, or nothing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The keys of the first matching section, in file order, as written (a key that
    // occurs twice is listed twice).
    std::vector<std::string> ReadSectionKeys(std::string_view section) const;

    // Line breaks in a value are written as blanks (one line per key).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The whole file as it would be saved (GBK bytes).
    std::string Bytes() const;
    // True when a write changed the text since it was read or saved.
    bool Modified() const { return modified_; }
    // Writes the file (temporary file + rename). On failure the file on disk is
    // unchanged and error (when given) says why. write: test seam for the low-level
    // write.
    bool Save(std::string* error = nullptr, WriteFn write = nullptr);

private:
    // One line of text_: its bytes are [begin, end), its line break [end, next).
    struct LineSpan {
        size_t begin, end, next;
    };

    void Parse();
    LineSpan LineAt(size_t begin) const;
    std::string_view Raw(const LineSpan& l) const { return std::string_view(text_).substr(l.begin, l.end - l.begin); }
    // Index in sections_ of the first section matching, or npos.
    size_t FindSection(std::string_view section) const;
    // Where the first key line matching in section s begins, or npos.
    size_t FindKey(size_t s, std::string_view key) const;
    // Where the lines of section s end: the next section's line or the end of the text.
    size_t SectionEnd(size_t s) const;
    // Replaces count bytes at pos; the section lines after them move along.
    void Splice(size_t pos, size_t count, std::string_view bytes);
    // Gives the line a CR LF break, whatever it ended with; returns where the line
    // after it begins.
    size_t CloseLine(const LineSpan& l);

    std::filesystem::path path_;
    std::string text_;                // the whole file as it would be saved (GBK)
    std::vector<uint32_t> sections_;  // where each section line begins, in file order
    bool loaded_ = false;
    bool modified_ = false;
};

}  // namespace tovk
