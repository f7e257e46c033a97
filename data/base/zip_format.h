#pragma once
// The zip container's format, shared by its reader (zip_reader.h) and its writer
// (zip_writer.h): the three record signatures, which are a parameter (project
// archives use the program's own, .xlsx files the standard ones), an entry as the
// central directory lists it, the CRC-32 of the entries' data, and the byte layout of
// the records.
//
// Of the format the container uses: methods 0 (stored) and 8 (deflate, written at
// level 6), version needed 2.0, no data descriptor, no extra fields, no Zip64
// (entries and archives stay below 4 GiB), DOS time, and the traditional PKWARE
// cipher (zip_crypto.h) when there is a password.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovk {

struct ZipSignatures {
    uint32_t local;
    uint32_t central;
    uint32_t end;
};

inline constexpr ZipSignatures kStandardZipSignatures{0x04034B50, 0x02014B50, 0x06054B50};
// Project archives (*.SL) and the start-up archive: stored little-endian, so a
// project archive begins with the bytes AF 88 25 1B.
inline constexpr ZipSignatures kProjectZipSignatures{0x1B2588AF, 0x2703E044, 0x04B3AE5F};

struct ZipEntry {
    std::string name;          // as stored (bytes)
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;

    bool IsDirectory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
    bool IsEncrypted() const { return flags & 1; }
    // DOS read-only attribute.
    bool IsReadOnly() const { return externalAttributes & 1; }
};

// An entry's name as text (UTF-8): stored names are GBK unless flag bit 11 marks
// UTF-8.
std::string EntryDisplayName(const ZipEntry& z);

// CRC-32 of zip (the same value as zlib's crc32), continuing from crc (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// The records' byte layout, for the reader and the writer.
namespace zip {

// The largest value of a 32-bit field, which marks a Zip64 entry.
inline constexpr uint32_t kMax32 = 0xFFFFFFFFu;
inline constexpr size_t kEndRecordSize = 22;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kLocalHeaderSize = 30;
// The encryption header before an encrypted entry's data.
inline constexpr size_t kCryptHeaderSize = 12;
inline constexpr int kDeflateLevel = 6;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The system's error text, as the detail of a message.
std::string SystemText(int err);

}  // namespace zip
}  // namespace tovk
