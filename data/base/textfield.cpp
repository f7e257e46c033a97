#include "data/base/textfield.h"

#include "data/base/gbk.h"

namespace tovk::textfield {

std::string_view StrRaw(const uint8_t* field, int n) {
    size_t len = field[0] <= n ? field[0] : static_cast<size_t>(n);
    return std::string_view(reinterpret_cast<const char*>(field + 1), len);
}

namespace {
// Bytes that fit are stored as they stand (a text cut byte-wise elsewhere may end
// in half a character and must come back unchanged); a longer text is cut on a
// character boundary.
size_t StoredLength(std::string_view gbk, size_t capacity) {
    return gbk.size() <= capacity ? gbk.size() : GbkCutLength(gbk, capacity);
}
}  // namespace

size_t StrSetRaw(uint8_t* field, int n, std::string_view gbk) {
    size_t len = StoredLength(gbk, static_cast<size_t>(n));
    field[0] = static_cast<uint8_t>(len);
    if (len) std::memcpy(field + 1, gbk.data(), len);
    return len;
}

std::string StrGet(const uint8_t* field, int n) { return GbkToUtf8Lossless(StrRaw(field, n)); }

bool StrSet(uint8_t* field, int n, std::string_view utf8) {
    bool lossy = false;
    std::string gbk = Utf8ToGbkLossless(utf8, &lossy);
    StrSetRaw(field, n, gbk);
    return !lossy;
}

std::string_view TextRaw(const char* field, size_t size) {
    const void* z = std::memchr(field, 0, size - 1);
    size_t len = z ? static_cast<size_t>(static_cast<const char*>(z) - field) : size - 1;
    return std::string_view(field, len);
}

size_t TextSetRaw(char* field, size_t size, std::string_view gbk) {
    size_t len = StoredLength(gbk, size - 1);
    if (len) std::memcpy(field, gbk.data(), len);
    field[len] = 0;
    return len;
}

std::string TextGet(const char* field, size_t size) { return GbkToUtf8Lossless(TextRaw(field, size)); }

bool TextSet(char* field, size_t size, std::string_view utf8) {
    bool lossy = false;
    std::string gbk = Utf8ToGbkLossless(utf8, &lossy);
    TextSetRaw(field, size, gbk);
    return !lossy;
}

}  // namespace tovk::textfield
