#pragma once
// The two text encodings of records.
//
//   Str<N>    N + 1 bytes: a length byte (0..N), then at most N bytes of GBK text.
//             Bytes after the text are not part of the value (but are kept as stored).
//   Text2048  2048 bytes of zero-terminated GBK text (at most 2047 bytes of text).
//
// Reading clamps and never reads past the field: a length byte above N reads as N,
// a Text with no zero in its 2048 bytes reads as its first 2047 bytes. The stored
// bytes themselves are left as they are.
// Texts are converted losslessly (GbkToUtf8Lossless): bytes that are not whole
// characters read as reserved code points and are written back as the same bytes.
// Writing stores a value that fits as it stands and cuts a longer one to the
// capacity on a character boundary. Writing touches only the value bytes: the
// length byte and the text (Str), or the text and its terminating zero (Text).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tovk {

namespace textfield {
// Raw (GBK) value of a length-prefixed field of capacity n.
std::string_view StrRaw(const uint8_t* field, int n);
// Stores GBK bytes, cut to n on a character boundary; returns the bytes stored.
size_t StrSetRaw(uint8_t* field, int n, std::string_view gbk);
// UTF-8 value; setting returns false when a character had to be written as '?'.
std::string StrGet(const uint8_t* field, int n);
bool StrSet(uint8_t* field, int n, std::string_view utf8);

std::string_view TextRaw(const char* field, size_t size);
size_t TextSetRaw(char* field, size_t size, std::string_view gbk);
std::string TextGet(const char* field, size_t size);
bool TextSet(char* field, size_t size, std::string_view utf8);
}  // namespace textfield

template <int N>
struct Str {
    static_assert(N > 0 && N <= 255);
    static constexpr int Capacity = N;
    uint8_t len;
    char text[N];

    // UTF-8 value.
    std::string get() const { return textfield::StrGet(&len, N); }
    // Stores UTF-8 text as GBK; false when a character GBK cannot hold became '?'.
    bool set(std::string_view utf8) { return textfield::StrSet(&len, N, utf8); }
    // GBK bytes of the value.
    std::string_view raw() const { return textfield::StrRaw(&len, N); }
    size_t setRaw(std::string_view gbk) { return textfield::StrSetRaw(&len, N, gbk); }
    bool empty() const { return len == 0; }
};

template <int Size>
struct Text {
    static constexpr int Capacity = Size - 1;
    char text[Size];

    std::string get() const { return textfield::TextGet(text, Size); }
    bool set(std::string_view utf8) { return textfield::TextSet(text, Size, utf8); }
    std::string_view raw() const { return textfield::TextRaw(text, Size); }
    size_t setRaw(std::string_view gbk) { return textfield::TextSetRaw(text, Size, gbk); }
    bool empty() const { return text[0] == 0; }
};

using Text2048 = Text<2048>;

}  // namespace tovk
