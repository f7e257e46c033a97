#pragma once
// GBK <-> UTF-8 at the storage boundary.
//
// Everything stored (records, ini files, exchange XML, rule files) keeps its GBK
// bytes; the code works in UTF-8. The mapping is Windows code page 936: glibc's
// "GBK" table (0x80 is the euro sign), plus the three user-defined areas, which
// glibc refuses and which map by formula to the Private Use Area:
//   AA A1 .. AF FE  -> U+E000 ..   (6 rows x 94)
//   F8 A1 .. FE FE  -> U+E234 ..   (7 rows x 94)
//   A1 40 .. A7 A0  -> U+E4C6 ..   (7 rows x 96, trail 0x7F skipped)
// so that no stored byte is lost when a text is rewritten.
//
// Never scan raw GBK bytes for ASCII characters: a trail byte (0x40..0xFE) can be
// '[', '\\', ']' or a letter. Decode first.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovk {

// Decodes GBK bytes. Never fails: an invalid or unassigned code becomes U+FFFD and
// decoding goes on; a lone lead byte at the very end is dropped.
std::string GbkToUtf8(std::string_view gbk);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);

// Decodes GBK bytes strictly: false at the first byte that does not start a valid,
// assigned character (0xFF, a lead byte without a trail byte, an unassigned code);
// *badOffset (when given) receives its offset and out is left partial.
bool GbkToUtf8Checked(std::string_view gbk, std::string& out, size_t* badOffset = nullptr);

// True when s is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); otherwise *badOffset (when given) receives the offset of the first bad
// sequence.
bool IsValidUtf8(std::string_view s, size_t* badOffset = nullptr);

// Encodes UTF-8 text as GBK. A character GBK cannot hold (and any invalid UTF-8
// sequence) is written as '?' and sets *lossy when given. Never writes four-byte
// GB18030 forms.
std::string Utf8ToGbk(std::string_view utf8, bool* lossy = nullptr);

// True when every byte is below 0x80 (no conversion needed either way).
bool IsAscii(std::string_view s);

// True when a and b are equal with the ASCII letters compared without regard to
// case; every other byte compares exactly (names of fields, columns, attributes).
bool SameAsciiNoCase(std::string_view a, std::string_view b);

// True when GBK can hold every character of the UTF-8 text.
bool FitsGbk(std::string_view utf8);

// Lossless mode, for every path that carries stored or exchanged bytes through the
// UTF-8 API and back. Other programs cut texts to a field width byte by byte, so a
// stored text may end in half a character or hold bytes that start no character.
// Such a byte b (0x80..0xFF) decodes to the lone surrogate U+DC00 + b (U+DC80 ..
// U+DCFF, written in UTF-8 as ED B2 80 .. ED B3 BF), which real text never holds,
// and encodes back to exactly that byte: Utf8ToGbkLossless(GbkToUtf8Lossless(x)) == x
// for every byte string x. Decoding never fails.
std::string GbkToUtf8Lossless(std::string_view gbk);

// Encodes as Utf8ToGbk does, except that U+DC80..U+DCFF become their byte again.
// A character GBK has no code for (and any other invalid sequence) is written as
// '?' and sets *lossy when given.
std::string Utf8ToGbkLossless(std::string_view utf8, bool* lossy = nullptr);

// The text as it is shown on screen: every reserved code point U+DC80..U+DCFF
// becomes U+FFFD, so no lone surrogate reaches a widget or a printed page.
std::string ForDisplay(std::string_view utf8);

// True when the text holds a reserved code point (a stored byte that is not a
// whole GBK character).
bool HasRawBytes(std::string_view utf8);

// Length of the longest prefix of gbk, at most maxBytes long, that does not end
// inside a double-byte character (walks from the start: 0x81..0xFE takes the next
// byte along).
size_t GbkCutLength(std::string_view gbk, size_t maxBytes);

}  // namespace tovk
