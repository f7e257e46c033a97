#include "data/base/zip_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

#include "data/base/atomic_file.h"
#include "data/base/posix_file.h"

namespace tovk {
namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint64_t kMaxCentralDirectory = 64ull << 20;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads exactly n bytes at offset.
bool ReadAt(int fd, void* buf, size_t n, uint64_t offset) { return PreadAll(fd, buf, n, offset) == 0; }

void DosDateTime(time_t t, uint16_t& dosTime, uint16_t& dosDate) {
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;  // 1980-01-01
        return;
    }
    if (year > 2107) year = 2107;
    dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

// ---------------------------------------------------------------- CRC-32

namespace {

#if defined(__x86_64__)
// CRC-32 by folding with carry-less multiplication (PCLMULQDQ), for whole blocks of
// 16 bytes, at least 64. Works on the bit-reflected state (the CRC inverted);
// constants for the polynomial 0x04C11DB7 in bit-reflected form: x^(4*128+32),
// x^(4*128-32), x^(128+32), x^(128-32), x^64 mod P, and P with Barrett's mu.
#define TOVK_CLMUL __attribute__((target("sse4.1,pclmul")))

TOVK_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Folds a forward by the distance the constant pair k stands for, and adds b.
TOVK_CLMUL inline __m128i Fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)), b);
}

TOVK_CLMUL uint32_t FoldCrc(const uint8_t* buf, size_t len, uint32_t state) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = _mm_xor_si128(Load(buf), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load(buf + 16), x3 = Load(buf + 32), x4 = Load(buf + 48);
    buf += 64;
    len -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; len >= 64; buf += 64, len -= 64) {
        x1 = Fold(x1, k, Load(buf));
        x2 = Fold(x2, k, Load(buf + 16));
        x3 = Fold(x3, k, Load(buf + 32));
        x4 = Fold(x4, k, Load(buf + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; len >= 16; buf += 16, len -= 16) x1 = Fold(x1, k, Load(buf));

    // 128 -> 64 bits, then Barrett reduction to 32 bits.
    __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), _mm_srli_si128(x1, 4));
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10), mask);
    x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(t, k, 0x00));
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

#undef TOVK_CLMUL

bool HasFoldCrc() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (size >= 64 && HasFoldCrc()) {
        size_t blocks = size & ~size_t{15};
        crc = ~FoldCrc(p, blocks, ~crc);
        p += blocks;
        size -= blocks;
    }
#endif
    // zlib takes the rest (and everything on other machines); uInt is 32 bits.
    while (size > 0) {
        uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, p, n));
        p += n;
        size -= n;
    }
    return crc;
}

// ---------------------------------------------------------------- ZipCrypto

ZipCryptoKeys::ZipCryptoKeys(std::string_view password) : table_(reinterpret_cast<const uint32_t*>(get_crc_table())) {
    for (char c : password) Update(static_cast<uint8_t>(c));
}

void ZipCryptoKeys::Update(uint8_t c) {
    // The raw CRC step over zlib's table; not crc32(), which inverts before and after.
    k0_ = (k0_ >> 8) ^ table_[(k0_ ^ c) & 0xFF];
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = (k2_ >> 8) ^ table_[(k2_ ^ (k1_ >> 24)) & 0xFF];
}

// ---------------------------------------------------------------- reader

class ZipReader::Sink {
public:
    virtual ~Sink() = default;
    virtual bool Put(const uint8_t* data, size_t n) = 0;
};

namespace {

class FileSink : public ZipReader::Sink {
public:
    explicit FileSink(AtomicFile& f) : f_(f) {}
    bool Put(const uint8_t* data, size_t n) override { return f_.Write(data, n); }

private:
    AtomicFile& f_;
};

class StringSink : public ZipReader::Sink {
public:
    explicit StringSink(std::string& s) : s_(s) {}
    bool Put(const uint8_t* data, size_t n) override {
        s_.append(reinterpret_cast<const char*>(data), n);
        return true;
    }

private:
    std::string& s_;
};

}  // namespace

ZipReader::~ZipReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool ZipReader::Fail(std::string msg) {
    error_ = std::move(msg);
    return false;
}

ZipReader::OpenResult ZipReader::Open(const std::filesystem::path& archive) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    entries_.clear();
    error_.clear();

    fd_ = OpenFile(archive, O_RDONLY).Release();
    if (fd_ < 0) {
        error_ = "cannot open " + archive.string() + ": " + std::strerror(errno);
        return OpenResult::IoError;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "not a file: " + archive.string();
        return OpenResult::IoError;
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    error_ = "not an archive of this kind: " + archive.string();
    if (fileSize_ < kEndRecordSize) return OpenResult::NoEntries;

    // The end record, with a comment that reaches exactly to the end of the file.
    size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndRecordSize + 0xFFFF));
    std::vector<uint8_t> buf(tail);
    if (!ReadAt(fd_, buf.data(), tail, fileSize_ - tail)) {
        error_ = "cannot read " + archive.string();
        return OpenResult::IoError;
    }
    size_t at = 0;
    bool found = false;
    for (size_t i = tail - kEndRecordSize + 1; i-- > 0;) {
        if (Get32(&buf[i]) == sig_.end && i + kEndRecordSize + Get16(&buf[i + 20]) == tail) {
            at = i;
            found = true;
            break;
        }
    }
    if (!found) return OpenResult::NoEntries;
    const uint8_t* e = &buf[at];
    uint64_t endPos = fileSize_ - tail + at;
    uint16_t disk = Get16(e + 4), cdDisk = Get16(e + 6), onDisk = Get16(e + 8), total = Get16(e + 10);
    uint64_t cdSize = Get32(e + 12), cdOffset = Get32(e + 16);
    if (disk != 0 || cdDisk != 0 || onDisk != total || total == 0) return OpenResult::NoEntries;
    if (cdOffset + cdSize > endPos || cdSize > kMaxCentralDirectory) return OpenResult::NoEntries;

    std::vector<uint8_t> cd(static_cast<size_t>(cdSize));
    if (!ReadAt(fd_, cd.data(), cd.size(), cdOffset)) {
        error_ = "cannot read " + archive.string();
        return OpenResult::IoError;
    }
    std::vector<ZipEntry> entries;
    size_t p = 0;
    for (unsigned n = 0; n < total; ++n) {
        if (p + kCentralHeaderSize > cd.size() || Get32(&cd[p]) != sig_.central) return OpenResult::NoEntries;
        const uint8_t* h = &cd[p];
        ZipEntry z;
        z.versionMadeBy = Get16(h + 4);
        z.flags = Get16(h + 8);
        z.method = Get16(h + 10);
        z.dosTime = Get16(h + 12);
        z.dosDate = Get16(h + 14);
        z.crc = Get32(h + 16);
        z.compressedSize = Get32(h + 20);
        z.size = Get32(h + 24);
        size_t nameLen = Get16(h + 28), extraLen = Get16(h + 30), commentLen = Get16(h + 32);
        z.externalAttributes = Get32(h + 38);
        z.localHeaderOffset = Get32(h + 42);
        size_t next = p + kCentralHeaderSize + nameLen + extraLen + commentLen;
        if (next > cd.size()) return OpenResult::NoEntries;
        z.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLen);
        entries.push_back(std::move(z));
        p = next;
    }
    entries_ = std::move(entries);
    error_.clear();
    return OpenResult::Ok;
}

bool ZipReader::Stream(const ZipEntry& z, std::string_view password, Sink& sink) {
    const std::string& name = z.name;
    if (fd_ < 0) return Fail("archive not open");
    if (z.method != 0 && z.method != 8) return Fail(name + ": unsupported compression method");
    if (z.flags & 0x40) return Fail(name + ": unsupported strong encryption");
    if (z.compressedSize == kMax32 || z.size == kMax32 || z.localHeaderOffset == kMax32)
        return Fail(name + ": Zip64 entries are not supported");
    if (z.IsEncrypted() && password.empty()) return Fail(name + ": entry is encrypted");

    uint8_t lh[kLocalHeaderSize];
    if (uint64_t{z.localHeaderOffset} + kLocalHeaderSize > fileSize_ ||
        !ReadAt(fd_, lh, sizeof lh, z.localHeaderOffset) || Get32(lh) != sig_.local)
        return Fail(name + ": damaged local header");
    uint64_t pos = uint64_t{z.localHeaderOffset} + kLocalHeaderSize + Get16(lh + 26) + Get16(lh + 28);
    uint64_t remaining = z.compressedSize;
    if (pos + remaining > fileSize_) return Fail(name + ": data beyond the end of the archive");

    std::unique_ptr<ZipCryptoKeys> keys;
    if (z.IsEncrypted()) {
        if (remaining < 12) return Fail(name + ": damaged encryption header");
        uint8_t hdr[12];
        if (!ReadAt(fd_, hdr, sizeof hdr, pos)) return Fail(name + ": cannot read");
        keys = std::make_unique<ZipCryptoKeys>(password);
        keys->Decrypt(hdr, sizeof hdr);
        uint8_t check = (z.flags & 8) ? static_cast<uint8_t>(z.dosTime >> 8) : static_cast<uint8_t>(z.crc >> 24);
        if (hdr[11] != check) return Fail(name + ": wrong password");
        pos += 12;
        remaining -= 12;
    }
    if (z.method == 0 && remaining != z.size) return Fail(name + ": stored size mismatch");

    std::vector<uint8_t> in(kChunk);
    uint32_t crc = 0;
    uint64_t produced = 0;

    if (z.method == 0) {
        while (remaining > 0) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, in.size()));
            if (!ReadAt(fd_, in.data(), n, pos)) return Fail(name + ": cannot read");
            if (keys) keys->Decrypt(in.data(), n);
            crc = Crc32(crc, in.data(), n);
            if (!sink.Put(in.data(), n)) return Fail(name + ": cannot write");
            pos += n;
            remaining -= n;
            produced += n;
        }
    } else {
        z_stream zs{};
        if (inflateInit2(&zs, -15) != Z_OK) return Fail(name + ": inflate failed");
        struct Ender {
            z_stream* z;
            ~Ender() { inflateEnd(z); }
        } ender{&zs};
        std::vector<uint8_t> out(kChunk);
        bool done = false;
        while (!done) {
            if (zs.avail_in == 0 && remaining > 0) {
                size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, in.size()));
                if (!ReadAt(fd_, in.data(), n, pos)) return Fail(name + ": cannot read");
                if (keys) keys->Decrypt(in.data(), n);
                pos += n;
                remaining -= n;
                zs.next_in = in.data();
                zs.avail_in = static_cast<uInt>(n);
            }
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            int rc = inflate(&zs, Z_NO_FLUSH);
            size_t got = out.size() - zs.avail_out;
            if (rc == Z_STREAM_END) {
                done = true;
            } else if (rc == Z_BUF_ERROR || (rc == Z_OK && got == 0 && zs.avail_in == 0)) {
                if (remaining == 0 && zs.avail_in == 0) return Fail(name + ": compressed data ends early");
            } else if (rc != Z_OK) {
                return Fail(name + ": damaged compressed data");
            }
            // Never write past the declared size.
            if (produced + got > z.size) return Fail(name + ": data larger than its declared size");
            if (got > 0) {
                crc = Crc32(crc, out.data(), got);
                if (!sink.Put(out.data(), got)) return Fail(name + ": cannot write");
                produced += got;
            }
        }
    }
    if (produced != z.size) return Fail(name + ": size mismatch");
    if (static_cast<uint32_t>(crc) != z.crc) return Fail(name + ": CRC mismatch");
    return true;
}

bool ZipReader::ExtractTo(const ZipEntry& entry, const std::filesystem::path& target, std::string_view password) {
    AtomicFile f(target);
    f.SetSync(false);
    f.SetReadOnly(entry.IsReadOnly());
    if (!f.Open()) return Fail(f.Error());
    // Deflate expands at most about 1032 times; a larger declared size is a damaged
    // entry that will fail, so no space is reserved for it.
    if (entry.size >= (4u << 20) && uint64_t{entry.size} <= uint64_t{entry.compressedSize} * 1032 + 1024)
        f.Reserve(entry.size);
    FileSink sink(f);
    if (!Stream(entry, password, sink)) {
        if (!f.Error().empty()) error_ = f.Error();
        return false;
    }
    if (!f.Commit()) return Fail(f.Error());
    return true;
}

bool ZipReader::Read(const ZipEntry& entry, std::string& out, std::string_view password) {
    out.clear();
    out.reserve(std::min<size_t>(entry.size, 64u << 20));
    StringSink sink(out);
    if (Stream(entry, password, sink)) return true;
    out.clear();
    return false;
}

// ---------------------------------------------------------------- writer

struct ZipWriter::Impl {
    Impl(const std::filesystem::path& archive, ZipSignatures s, std::string pw)
        : file(archive), sig(s), password(std::move(pw)) {}
    AtomicFile file;
    ZipSignatures sig;
    std::string password;
    std::string central;
    unsigned count = 0;
    bool opened = false;
    bool failed = false;
};

ZipWriter::ZipWriter(const std::filesystem::path& archive, ZipSignatures sig, std::string password)
    : impl_(std::make_unique<Impl>(archive, sig, std::move(password))) {}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::AddFile(const std::filesystem::path& source, std::string_view name) {
    Impl& w = *impl_;
    auto fail = [&](std::string msg) {
        w.failed = true;
        error_ = std::move(msg);
        return false;
    };
    if (w.failed) return false;
    if (!w.opened) {
        if (!w.file.Open()) return fail(w.file.Error());
        w.opened = true;
    }
    if (w.count >= 0xFFFF) return fail("too many entries");
    if (name.size() > 0xFFFF) return fail("entry name longer than 65535 bytes: " + std::string(name.substr(0, 64)));

    UniqueFd src = OpenFile(source, O_RDONLY);
    if (!src.Valid()) return fail("cannot open " + source.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(src.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a file: " + source.string());
    if (static_cast<uint64_t>(st.st_size) >= kMax32) return fail("file too large for the archive: " + source.string());
    std::vector<uint8_t> in(kChunk), out(kChunk);

    // With a password the check byte of the encryption header is taken from the
    // CRC, which must therefore be known before the data: one extra pass.
    uint32_t preCrc = 0;
    const bool encrypt = !w.password.empty();
    if (encrypt) {
        for (;;) {
            ssize_t n = ReadSome(src.Get(), in.data(), in.size());
            if (n < 0) return fail("cannot read " + source.string());
            if (n == 0) break;
            preCrc = Crc32(preCrc, in.data(), static_cast<size_t>(n));
        }
        if (::lseek(src.Get(), 0, SEEK_SET) != 0) return fail("cannot read " + source.string());
    }

    uint16_t dosTime, dosDate;
    DosDateTime(st.st_mtime, dosTime, dosDate);
    const uint16_t flags = encrypt ? 1 : 0;
    const uint64_t offset = w.file.Size();
    if (offset >= kMax32) return fail("archive too large");

    std::string lh;
    Put32(lh, w.sig.local);
    Put16(lh, 20);  // version needed
    Put16(lh, flags);
    Put16(lh, 8);  // deflate
    Put16(lh, dosTime);
    Put16(lh, dosDate);
    Put32(lh, 0);  // CRC, compressed size, size: filled in below
    Put32(lh, 0);
    Put32(lh, 0);
    Put16(lh, static_cast<uint16_t>(name.size()));
    Put16(lh, 0);
    lh.append(name);
    if (!w.file.Write(lh)) return fail(w.file.Error());

    std::unique_ptr<ZipCryptoKeys> keys;
    uint64_t compressed = 0;
    if (encrypt) {
        keys = std::make_unique<ZipCryptoKeys>(w.password);
        uint8_t hdr[12];
        std::random_device rd;
        for (int i = 0; i < 11; ++i) hdr[i] = static_cast<uint8_t>(rd());
        hdr[11] = static_cast<uint8_t>(preCrc >> 24);
        keys->Encrypt(hdr, sizeof hdr);
        if (!w.file.Write(hdr, sizeof hdr)) return fail(w.file.Error());
        compressed += sizeof hdr;
    }

    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return fail("deflate failed");
    struct Ender {
        z_stream* z;
        ~Ender() { deflateEnd(z); }
    } ender{&zs};
    uint32_t crc = 0;
    uint64_t size = 0;
    bool eof = false;
    while (!eof) {
        ssize_t n = ReadSome(src.Get(), in.data(), in.size());
        if (n < 0) return fail("cannot read " + source.string());
        eof = n == 0;
        crc = Crc32(crc, in.data(), static_cast<size_t>(n));
        size += static_cast<uint64_t>(n);
        if (size >= kMax32) return fail("file too large for the archive: " + source.string());
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
        int rc;
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&zs, eof ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return fail("deflate failed");
            size_t got = out.size() - zs.avail_out;
            if (got > 0) {
                if (keys) keys->Encrypt(out.data(), got);
                if (!w.file.Write(out.data(), got)) return fail(w.file.Error());
                compressed += got;
            }
        } while (zs.avail_out == 0 || (eof && rc != Z_STREAM_END));
    }
    if (encrypt && crc != preCrc) return fail("file changed while it was packed: " + source.string());
    if (compressed >= kMax32 || offset + lh.size() + compressed >= kMax32) return fail("archive too large");

    std::string sizes;
    Put32(sizes, static_cast<uint32_t>(crc));
    Put32(sizes, static_cast<uint32_t>(compressed));
    Put32(sizes, static_cast<uint32_t>(size));
    if (!w.file.WriteAt(offset + 14, sizes.data(), sizes.size())) return fail(w.file.Error());

    // DOS attributes: archive, plus read-only when the owner cannot write.
    uint32_t attributes = 0x20 | ((st.st_mode & S_IWUSR) ? 0 : 1);
    std::string& c = w.central;
    Put32(c, w.sig.central);
    Put16(c, 20);  // made by: DOS, 2.0
    Put16(c, 20);  // version needed
    Put16(c, flags);
    Put16(c, 8);
    Put16(c, dosTime);
    Put16(c, dosDate);
    c += sizes;
    Put16(c, static_cast<uint16_t>(name.size()));
    Put16(c, 0);  // extra
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    Put32(c, attributes);
    Put32(c, static_cast<uint32_t>(offset));
    c.append(name);
    ++w.count;
    return true;
}

bool ZipWriter::Finish() {
    Impl& w = *impl_;
    if (w.failed) return false;
    if (!w.opened) {
        if (!w.file.Open()) {
            w.failed = true;
            error_ = w.file.Error();
            return false;
        }
        w.opened = true;
    }
    uint64_t cdOffset = w.file.Size();
    if (cdOffset + w.central.size() >= kMax32) {
        w.failed = true;
        error_ = "archive too large";
        return false;
    }
    std::string end;
    Put32(end, w.sig.end);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(w.count));
    Put16(end, static_cast<uint16_t>(w.count));
    Put32(end, static_cast<uint32_t>(w.central.size()));
    Put32(end, static_cast<uint32_t>(cdOffset));
    Put16(end, 0);
    if (!w.file.Write(w.central) || !w.file.Write(end) || !w.file.Commit()) {
        w.failed = true;
        error_ = w.file.Error();
        return false;
    }
    w.failed = true;  // finished: no further entries
    return true;
}

}  // namespace tovk
