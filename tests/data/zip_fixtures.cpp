/*
 * Builds zip archives in memory, field by field, and changes the record signatures of finished
 * ones. Content becomes an entry, either stored or as raw deflate, and BuildZip lays out the local
 * records, then the central directory, then the end record. SwapSignatures goes the other way:
 * from the end record to the directory, and from there to each local header. Both rely on the same
 * little-endian helpers.
 */
#include "tests/data/zip_fixtures.h"

#include <zlib.h>

#include <stdexcept>

namespace tovk::testing {
namespace {

// The casts through uint8_t keep a byte such as 0x80 from being sign-extended into the higher bits
// where char is signed.
uint32_t Get32(const std::string& s, size_t p) {
    if (p + 4 > s.size()) throw std::runtime_error("zip structure out of range");
    return static_cast<uint32_t>(static_cast<uint8_t>(s[p])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[p + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[p + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[p + 3])) << 24);
}
uint16_t Get16(const std::string& s, size_t p) {
    if (p + 2 > s.size()) throw std::runtime_error("zip structure out of range");
    return static_cast<uint16_t>(static_cast<uint8_t>(s[p]) | (static_cast<uint8_t>(s[p + 1]) << 8));
}
// Has no range check of its own; Swap reads the same four bytes with Get32 first, which throws
// when they are out of range.
void Set32(std::string& s, size_t p, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[p + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Swap(std::string& s, size_t p, uint32_t from, uint32_t to) {
    if (Get32(s, p) != from) throw std::runtime_error("unexpected signature");
    Set32(s, p, to);
}

}  // namespace

// Works on its own copy, so a throw halfway leaves the caller's archive as it was.
std::string SwapSignatures(std::string zip, const ZipSignatures& from, const ZipSignatures& to) {
    if (zip.size() < 22) throw std::runtime_error("too short");
    size_t end = std::string::npos;
    // Searches backwards from the last place a 22-byte end record fits. The comment length must
    // also reach exactly to the end of the string, so signature bytes inside a comment don't match
    // by themselves.
    for (size_t i = zip.size() - 22 + 1; i-- > 0;) {
        if (Get32(zip, i) == from.end && i + 22 + Get16(zip, i + 20) == zip.size()) {
            end = i;
            break;
        }
    }
    if (end == std::string::npos) throw std::runtime_error("no end record");
    unsigned count = Get16(zip, end + 10);
    size_t p = Get32(zip, end + 16);
    for (unsigned n = 0; n < count; ++n) {
        size_t local = Get32(zip, p + 42);
        // A central header is 46 fixed bytes plus name, extra field and comment: a 5-byte name
        // alone puts the next header at p + 51.
        size_t next = p + 46 + Get16(zip, p + 28) + Get16(zip, p + 30) + Get16(zip, p + 32);
        Swap(zip, p, from.central, to.central);
        Swap(zip, local, from.local, to.local);
        p = next;
    }
    Swap(zip, end, from.end, to.end);
    return zip;
}

uint32_t Crc(const std::string& content) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

std::string RawDeflate(const std::string& content) {
    z_stream zs{};
    // Negative window bits give a bare deflate stream without zlib header and checksum, as zip
    // entries need.
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single Z_FINISH call complete the stream.
    std::string out(deflateBound(&zs, content.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

RawEntry StoredEntry(std::string name, std::string content) {
    RawEntry e;
    e.name = std::move(name);
    // Checksum and size must be taken before content is moved away.
    e.crc = Crc(content);
    e.size = static_cast<uint32_t>(content.size());
    e.data = std::move(content);
    return e;
}

RawEntry DeflatedEntry(std::string name, std::string content) {
    // Passes a copy of content, so crc and size describe the uncompressed bytes, and content is
    // still there to compress.
    RawEntry e = StoredEntry(std::move(name), content);
    e.method = 8;
    e.data = RawDeflate(content);
    return e;
}

std::string BuildZip(const std::vector<RawEntry>& entries, const ZipSignatures& sig, const std::string& comment,
                     int commentLengthDelta) {
    std::string out, central;
    for (const RawEntry& e : entries) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        // The run of fields that local and central headers share. crc, method and size are written
        // as the entry gives them, unchecked against data, so a test can make them disagree.
        auto common = [&](std::string& s) {
            Put16(s, 20);
            Put16(s, e.flags);
            Put16(s, e.method);
            Put16(s, 0x6000);  // 12:00
            Put16(s, 0x5A21);  // 2025-01-01
            Put32(s, e.crc);
            Put32(s, static_cast<uint32_t>(e.data.size()));
            Put32(s, e.size);
            Put16(s, static_cast<uint16_t>(e.name.size()));
            Put16(s, 0);
        };
        Put32(out, sig.local);
        common(out);
        out += e.name;
        out += e.data;
        Put32(central, sig.central);
        Put16(central, 20);
        common(central);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.externalAttributes);
        Put32(central, offset);
        central += e.name;
    }
    uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, sig.end);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put16(out, static_cast<uint16_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, cdOffset);
    // With comment "abc" and a delta of 2 the field says 5 while 3 bytes follow.
    Put16(out, static_cast<uint16_t>(static_cast<int>(comment.size()) + commentLengthDelta));
    out += comment;
    return out;
}

}  // namespace tovk::testing
