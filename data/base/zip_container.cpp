#include "data/base/zip_container.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <thread>

#include "data/base/atomic_file.h"
#include "data/base/content_hash.h"
#include "data/base/gbk.h"
#include "data/base/posix_file.h"

namespace tovk {
namespace {

constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCryptHeaderSize = 12;
constexpr uint64_t kMaxCentralDirectory = 64ull << 20;
// Deflate expands at most about 1032 times (a 258-byte match in two bits): an entry
// declaring more than this from its compressed size cannot inflate to it.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr int kDeflateLevel = 6;
// Extraction inflates through a buffer of this size, reused for every entry, and
// hands each filled buffer to write(2): small enough to stay in the cache between
// the inflate and the copy into the file.
constexpr size_t kInflateBuffer = 256 * 1024;
// On more than one core a thread of its own writes the filled buffers while the next
// ones are inflated; this many buffers go round.
constexpr size_t kInflateBuffers = 4;
// A large entry is deflated in pieces of this size on several threads (zlib, which
// can end a piece with a full flush and so continue one stream in the next).
constexpr size_t kDeflateChunk = 4u << 20;
// Entries up to this size are deflated in one piece.
constexpr size_t kChunkedFrom = 3 * kDeflateChunk;
// Most threads that deflate pieces.
constexpr unsigned kMaxDeflateThreads = 8;
// A piece is deflated with the end of the one before it as its dictionary, as the
// single stream would have it.
constexpr size_t kDictionary = 32 * 1024;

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


// A read-only mapping of a whole file (nothing for an empty file).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() {
        if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps size bytes of fd; 0 or the errno.
    int Map(int fd, size_t size) {
        if (size == 0) return 0;
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) return errno;
        data_ = static_cast<const uint8_t*>(p);
        size_ = size;
        return 0;
    }
    const uint8_t* Release() {
        const uint8_t* d = data_;
        data_ = nullptr;
        return d;
    }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Memory for one compressed entry: mapped, not allocated, so that only the pages
// the compressor writes are ever touched, and returned to the system at once.
class CompressBuffer {
public:
    explicit CompressBuffer(size_t size) : size_(std::max<size_t>(size, 1)) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~CompressBuffer() {
        if (data_) ::munmap(data_, size_);
    }
    CompressBuffer(const CompressBuffer&) = delete;
    CompressBuffer& operator=(const CompressBuffer&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    uint8_t* data_;
};

// The cores this process may run on.
unsigned ProcessCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                       : std::max(1u, std::thread::hardware_concurrency());
}

// ISA-L's inflate uses AVX-512 and leaves the upper halves of the vector registers
// dirty: until they are cleared every SSE instruction of the thread (zlib's deflate,
// the CRC, memcpy) runs at a fraction of its speed, and threads started from it
// inherit the state.
void ClearUpperVectorState() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

// The system's error text, as the detail of a message.
std::string SystemText(int err) { return std::string("（系统信息：") + std::strerror(err) + "）"; }

// The CRC-32 table of the ZipCrypto key update (the raw CRC step, without the
// inversions before and after that the CRC of data has).
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) { return libdeflate_crc32(crc, data, size); }

std::string EntryDisplayName(const ZipEntry& z) {
    return (z.flags & 0x800) || IsAscii(z.name) ? z.name : GbkToUtf8(z.name);
}

// ---------------------------------------------------------------- ZipCrypto

ZipCryptoKeys::ZipCryptoKeys(std::string_view password) {
    for (char c : password) Update(static_cast<uint8_t>(c));
}

void ZipCryptoKeys::Update(uint8_t c) {
    k0_ = (k0_ >> 8) ^ kCrcTable[(k0_ ^ c) & 0xFF];
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = (k2_ >> 8) ^ kCrcTable[(k2_ ^ (k1_ >> 24)) & 0xFF];
}

// ---------------------------------------------------------------- reader

// Inflating entries: libdeflate for an entry read into memory at once, ISA-L's
// streaming inflate (which computes the CRC as it goes) for an entry extracted into
// a file through the reused buffer.
struct ZipReader::Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::unique_ptr<inflate_state> stream;
    std::unique_ptr<uint8_t[]> buffer;
    // Allocates the streaming state and buffer once; false when out of memory.
    bool Ready();
    ~Decompressor() {
        if (d) libdeflate_free_decompressor(d);
    }
};

// An entry's compressed bytes as they lie in the archive, or decrypted into a copy.
struct ZipReader::Stored {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> decrypted;
};

ZipReader::ZipReader(ZipSignatures sig) : sig_(sig) {}

ZipReader::~ZipReader() { Close(); }

void ZipReader::Close() {
    if (map_) ::munmap(const_cast<uint8_t*>(map_), static_cast<size_t>(fileSize_));
    map_ = nullptr;
    fileSize_ = 0;
}

std::string ZipReader::EntryWhere(const ZipEntry& z) const {
    return "压缩文件 " + path_.string() + " 中的 " + EntryDisplayName(z) + " ";
}

bool ZipReader::Fail(std::string msg) {
    error_ = std::move(msg);
    return false;
}

ZipReader::OpenResult ZipReader::Open(const std::filesystem::path& archive) {
    Close();
    entries_.clear();
    error_.clear();
    path_ = archive;

    UniqueFd fd = OpenFile(archive, O_RDONLY);
    if (!fd.Valid()) {
        error_ = "无法打开压缩文件 " + archive.string() + SystemText(errno);
        return OpenResult::IoError;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "压缩文件 " + archive.string() + " 不是普通文件";
        return OpenResult::IoError;
    }
    MappedFile map;
    if (int err = map.Map(fd.Get(), static_cast<size_t>(st.st_size)); err != 0) {
        error_ = "无法读取压缩文件 " + archive.string() + SystemText(err);
        return OpenResult::IoError;
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    map_ = map.Release();
    error_ = "文件 " + archive.string() + " 不是本程序的压缩文件，或已损坏";
    if (fileSize_ < kEndRecordSize) return OpenResult::NoEntries;

    // The end record, with a comment that reaches exactly to the end of the file.
    const size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndRecordSize + 0xFFFF));
    const uint8_t* buf = map_ + (fileSize_ - tail);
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

    const uint8_t* cd = map_ + cdOffset;
    std::vector<ZipEntry> entries;
    size_t p = 0;
    for (unsigned n = 0; n < total; ++n) {
        if (p + kCentralHeaderSize > cdSize || Get32(&cd[p]) != sig_.central) return OpenResult::NoEntries;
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
        if (next > cdSize) return OpenResult::NoEntries;
        z.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLen);
        entries.push_back(std::move(z));
        p = next;
    }
    entries_ = std::move(entries);
    error_.clear();
    return OpenResult::Ok;
}

bool ZipReader::CheckEntriesApart() {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // [start, end) of header and data
    ranges.reserve(entries_.size());
    for (const ZipEntry& z : entries_) {
        const uint64_t start = z.localHeaderOffset;
        if (!map_ || start + kLocalHeaderSize > fileSize_) continue;
        const uint8_t* lh = map_ + start;
        ranges.emplace_back(start, start + kLocalHeaderSize + Get16(lh + 26) + Get16(lh + 28) + z.compressedSize);
    }
    std::sort(ranges.begin(), ranges.end());
    uint64_t reach = 0;  // the furthest end of the ranges so far
    for (const auto& [start, end] : ranges) {
        if (start < reach)
            return Fail("压缩文件 " + path_.string() + " 的多个条目指向同一段数据（文件已损坏或被篡改）");
        reach = std::max(reach, end);
    }
    return true;
}

// Finds an entry's compressed bytes after its local header, checks what can be
// checked before inflating, and decrypts them when the entry is encrypted.
bool ZipReader::Locate(const ZipEntry& z, std::string_view password, Stored& stored) {
    const std::string where = EntryWhere(z);
    if (!map_) return Fail("压缩文件未打开");
    if (z.method != 0 && z.method != 8) return Fail(where + "使用了不支持的压缩方法 " + std::to_string(z.method));
    if (z.flags & 0x40) return Fail(where + "使用了不支持的强加密");
    if (z.compressedSize == kMax32 || z.size == kMax32 || z.localHeaderOffset == kMax32)
        return Fail(where + "是不支持的 Zip64 格式");
    if (z.IsEncrypted() && password.empty()) return Fail(where + "已加密，需要密码");

    if (uint64_t{z.localHeaderOffset} + kLocalHeaderSize > fileSize_ || Get32(map_ + z.localHeaderOffset) != sig_.local)
        return Fail(where + "的文件头已损坏");
    const uint8_t* lh = map_ + z.localHeaderOffset;
    uint64_t pos = uint64_t{z.localHeaderOffset} + kLocalHeaderSize + Get16(lh + 26) + Get16(lh + 28);
    uint64_t size = z.compressedSize;
    if (pos + size > fileSize_) return Fail(where + "的数据超出压缩文件末尾");
    stored.data = map_ + pos;
    stored.size = static_cast<size_t>(size);

    if (z.IsEncrypted()) {
        if (stored.size < kCryptHeaderSize) return Fail(where + "的加密头已损坏");
        ZipCryptoKeys keys(password);
        uint8_t hdr[kCryptHeaderSize];
        std::memcpy(hdr, stored.data, sizeof hdr);
        keys.Decrypt(hdr, sizeof hdr);
        uint8_t check = (z.flags & 8) ? static_cast<uint8_t>(z.dosTime >> 8) : static_cast<uint8_t>(z.crc >> 24);
        if (hdr[11] != check) return Fail(where + "的密码不正确");
        stored.decrypted.assign(stored.data + kCryptHeaderSize, stored.data + stored.size);
        keys.Decrypt(stored.decrypted.data(), stored.decrypted.size());
        stored.data = stored.decrypted.data();
        stored.size = stored.decrypted.size();
    }
    if (z.method == 0 && stored.size != z.size) return Fail(where + "的存储大小与声明的大小不符");
    if (z.method == 8 && z.size > uint64_t{stored.size} * kMaxInflateRatio + 1024)
        return Fail(where + "声明的大小 " + std::to_string(z.size) + " 字节超出其压缩数据所能容纳");
    return true;
}

// Produces the entry's z.size bytes at out and checks them against the CRC.
bool ZipReader::Unpack(const ZipEntry& z, const Stored& stored, uint8_t* out) {
    const std::string where = EntryWhere(z);
    const std::string declared = std::to_string(z.size) + " 字节";
    uint8_t none = 0;
    if (!out) out = &none;  // an empty entry: nothing is written
    if (z.method == 0) {
        if (z.size > 0) std::memcpy(out, stored.data, z.size);
    } else {
        if (!decompressor_) decompressor_ = std::make_unique<Decompressor>();
        if (!decompressor_->d) return Fail(where + "无法解压：内存不足");
        // Exactly the declared size: more or less output is refused.
        switch (libdeflate_deflate_decompress(decompressor_->d, stored.size ? stored.data : &none, stored.size, out,
                                              z.size, nullptr)) {
            case LIBDEFLATE_SUCCESS: break;
            case LIBDEFLATE_INSUFFICIENT_SPACE: return Fail(where + "解压后超过声明的 " + declared);
            case LIBDEFLATE_SHORT_OUTPUT: return Fail(where + "解压后不足声明的 " + declared);
            default: return Fail(where + "的压缩数据已损坏或不完整");
        }
    }
    if (Crc32(0, out, z.size) != z.crc) return Fail(where + "的 CRC 校验不符，数据已损坏");
    return true;
}

bool ZipReader::Decompressor::Ready() {
    if (!stream) stream.reset(new (std::nothrow) inflate_state);
    if (!buffer) buffer.reset(new (std::nothrow) uint8_t[kInflateBuffers * kInflateBuffer]);
    return stream && buffer;
}

// Inflates the entry's data piece by piece: take gives the buffer to fill next (null
// when writing failed), give hands it back with the bytes put in it (possibly none).
// Checks the size and the CRC; output beyond the declared size is refused before it
// is handed on.
bool ZipReader::Inflate(const ZipEntry& z, const Stored& stored, const std::function<uint8_t*()>& take,
                        const std::function<bool(uint8_t*, size_t)>& give) {
    const std::string where = EntryWhere(z);
    const std::string declared = std::to_string(z.size) + " 字节";
    inflate_state& st = *decompressor_->stream;
    isal_inflate_init(&st);
    st.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, CRC-32 of the output kept in st.crc
    static const uint8_t kNothing = 0;
    st.next_in = const_cast<uint8_t*>(stored.size ? stored.data : &kNothing);
    st.avail_in = static_cast<uint32_t>(stored.size);
    uint64_t written = 0;
    for (;;) {
        uint8_t* buffer = take();
        if (!buffer) return false;
        st.next_out = buffer;
        st.avail_out = static_cast<uint32_t>(kInflateBuffer);
        const uint32_t inBefore = st.avail_in;
        const int result = isal_inflate(&st);
        ClearUpperVectorState();
        if (result < 0) return Fail(where + "的压缩数据已损坏或不完整");
        const size_t n = kInflateBuffer - st.avail_out;
        if (written + n > z.size) return Fail(where + "解压后超过声明的 " + declared);
        if (!give(buffer, n)) return false;
        written += n;
        if (st.block_state == ISAL_BLOCK_FINISH) break;
        // No output and no input taken: the stream ends before its last block.
        if (n == 0 && st.avail_in == inBefore) return Fail(where + "的压缩数据已损坏或不完整");
    }
    if (written < z.size) return Fail(where + "解压后不足声明的 " + declared);
    if (st.crc != z.crc) return Fail(where + "的 CRC 校验不符，数据已损坏");
    return true;
}

namespace {

// Writes filled buffers to a file on a thread of its own while the caller fills the
// next ones. Only this thread writes to the file until Finish has returned.
class PieceWriter {
public:
    PieceWriter(AtomicFile& file, uint8_t* buffers, size_t count) : file_(file) {
        for (size_t i = 0; i < count; ++i) free_.push_back(buffers + i * kInflateBuffer);
        thread_ = std::thread([this] { Run(); });
    }
    ~PieceWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // The next buffer to fill; null once a write failed.
    uint8_t* Take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || !free_.empty(); });
        if (failed_) return nullptr;
        uint8_t* b = free_.back();
        free_.pop_back();
        return b;
    }
    // Queues n bytes of a buffer from Take for writing; false once a write failed.
    bool Give(uint8_t* buffer, size_t n) {
        {
            std::lock_guard lock(mutex_);
            if (failed_) return false;
            if (n == 0)
                free_.push_back(buffer);
            else
                full_.push_back({buffer, n});
        }
        changed_.notify_all();
        return true;
    }
    // Waits until every queued piece is written; false when a write failed.
    bool Finish() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || (full_.empty() && !busy_); });
        return !failed_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || !full_.empty(); });
            if (stop_ || failed_) return;
            const auto [buffer, n] = full_.front();
            full_.pop_front();
            busy_ = true;
            lock.unlock();
            const bool ok = file_.Write(buffer, n);
            lock.lock();
            busy_ = false;
            failed_ = !ok;
            free_.push_back(buffer);
            changed_.notify_all();
        }
    }

    AtomicFile& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t*> free_;
    std::deque<std::pair<uint8_t*, size_t>> full_;
    bool busy_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

bool ZipReader::ExtractTo(const ZipEntry& entry, const std::filesystem::path& target, std::string_view password) {
    Stored stored;
    if (!Locate(entry, password, stored)) return false;
    AtomicFile f(target);
    f.SetSync(false);
    f.SetReadOnly(entry.IsReadOnly());
    if (!f.Open()) return Fail(f.Error());
    f.Reserve(entry.size);  // the blocks at once; only a hint
    if (entry.method == 0) {
        if (Crc32(0, stored.data, entry.size) != entry.crc)
            return Fail(EntryWhere(entry) + "的 CRC 校验不符，数据已损坏");
        if (entry.size > 0 && !f.Write(stored.data, entry.size)) return Fail(f.Error());
    } else {
        if (!decompressor_) decompressor_ = std::make_unique<Decompressor>();
        if (!decompressor_->Ready()) return Fail(EntryWhere(entry) + "无法解压：内存不足");
        uint8_t* buffers = decompressor_->buffer.get();
        std::unique_ptr<PieceWriter> writer;
        if (entry.size > 2 * kInflateBuffer && ProcessCores() > 1) {
            try {
                writer = std::make_unique<PieceWriter>(f, buffers, kInflateBuffers);
            } catch (const std::system_error&) {
                // No thread to be had: the buffers are written in turn.
            }
        }
        bool ok = false;
        if (writer) {
            ok = Inflate(
                entry, stored, [&] { return writer->Take(); },
                [&](uint8_t* buffer, size_t n) { return writer->Give(buffer, n); });
            const bool written = writer->Finish();
            writer.reset();
            if (!written) return Fail(f.Error());
        } else {
            ok = Inflate(
                entry, stored, [&] { return buffers; },
                [&](uint8_t* buffer, size_t n) { return n == 0 || f.Write(buffer, n) || Fail(f.Error()); });
        }
        if (!ok) return false;
    }
    if (!f.Commit()) return Fail(f.Error());
    return true;
}

bool ZipReader::Read(const ZipEntry& entry, std::string& out, std::string_view password) {
    out.clear();
    Stored stored;
    if (!Locate(entry, password, stored)) return false;
    out.resize(entry.size);
    if (Unpack(entry, stored, reinterpret_cast<uint8_t*>(out.data()))) return true;
    out.clear();
    return false;
}

// ---------------------------------------------------------------- writer

struct ZipWriter::Impl {
    Impl(const std::filesystem::path& archive, ZipSignatures s, std::string pw)
        : file(archive), sig(s), password(std::move(pw)) {}
    ~Impl() {
        if (compressor) libdeflate_free_compressor(compressor);
    }

    // One file being added: the open file, its bytes once mapped, and what the
    // headers say of it.
    struct Source {
        UniqueFd fd;
        MappedFile map;
        uint64_t size = 0;
        uint16_t dosTime = 0, dosDate = 0;
        uint32_t attributes = 0;
    };
    // An entry's data as it goes into the archive.
    struct Packed {
        std::unique_ptr<CompressBuffer> buffer;
        size_t size = 0;  // bytes at buffer: encryption header and deflated data
        uint32_t crc = 0;
        uint32_t originalSize = 0;
    };

    bool Fail(std::string msg) {
        failed = true;
        error = std::move(msg);
        return false;
    }
    bool Start();
    bool CheckRoomFor(std::string_view name);
    bool OpenSource(const std::filesystem::path& source, Source& src);
    bool MapSource(const std::filesystem::path& source, Source& src);
    bool Compress(const std::filesystem::path& source, const Source& src, Packed& packed);
    // Writes a large entry's local header and its pieces (piece(i) waits for piece i;
    // null when it could not be deflated); packed receives its sizes and CRC.
    bool WritePieces(const std::filesystem::path& source, std::string_view name, const Source& src,
                     const std::function<DeflatedPiece*(size_t)>& piece, Packed& packed, uint64_t& offset);
    // The threads a large entry is deflated on (1: in one piece).
    unsigned DeflateThreads(size_t size) const;
    bool WriteLocalEntry(std::string_view name, const Source& src, const Packed& packed, uint64_t& offset);
    void AddCentralEntry(std::string_view name, const Source& src, const Packed& packed, uint64_t offset);
    uint16_t Flags() const { return password.empty() ? 0 : 1; }
    // The fields local and central headers share, from the version needed to the
    // name length.
    void PutCommonFields(std::string& s, std::string_view name, const Source& src, const Packed& packed) const;

    AtomicFile file;
    ZipSignatures sig;
    std::string password;
    std::string central;
    unsigned count = 0;
    bool opened = false;
    bool failed = false;
    std::string error;
    libdeflate_compressor* compressor = nullptr;
    unsigned threads = 0;  // 0: the machine's cores
};

bool ZipWriter::Impl::Start() {
    if (opened) return true;
    if (!file.Open()) return Fail(file.Error());
    opened = true;
    return true;
}

bool ZipWriter::Impl::CheckRoomFor(std::string_view name) {
    if (count >= 0xFFFF) return Fail("压缩文件的条目过多（最多 65535 个）");
    if (name.size() > 0xFFFF)
        return Fail("条目名长 " + std::to_string(name.size()) + " 字节，超过 65535 字节的上限：" +
                    std::string(name.substr(0, 64)) + "…");
    return true;
}

bool ZipWriter::Impl::OpenSource(const std::filesystem::path& source, Source& src) {
    src.fd = OpenFile(source, O_RDONLY);
    if (!src.fd.Valid()) return Fail("无法打开文件 " + source.string() + SystemText(errno));
    struct stat st {};
    if (::fstat(src.fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(source.string() + " 不是普通文件");
    if (static_cast<uint64_t>(st.st_size) >= kMax32)
        return Fail("文件 " + source.string() + " 达到 4 GB，无法放入压缩文件");
    src.size = static_cast<uint64_t>(st.st_size);
    DosDateTime(st.st_mtime, src.dosTime, src.dosDate);
    // DOS attributes: archive, plus read-only when the owner cannot write.
    src.attributes = 0x20 | ((st.st_mode & S_IWUSR) ? 0 : 1);
    return true;
}

bool ZipWriter::Impl::MapSource(const std::filesystem::path& source, Source& src) {
    if (int err = src.map.Map(src.fd.Get(), static_cast<size_t>(src.size)); err != 0)
        return Fail("无法读取文件 " + source.string() + SystemText(err));
    return true;
}

// Deflates the whole file into a buffer of the bound size; with a password the
// encryption header (whose check byte is the CRC's top byte) goes before the data and
// both are encrypted in place.
bool ZipWriter::Impl::Compress(const std::filesystem::path& source, const Source& src, Packed& packed) {
    if (!compressor) compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (!compressor) return Fail("内存不足，无法压缩 " + source.string());
    static const uint8_t kNothing = 0;
    const uint8_t* in = src.size ? src.map.data() : &kNothing;
    const size_t inSize = static_cast<size_t>(src.size);
    const bool encrypt = !password.empty();
    const size_t head = encrypt ? kCryptHeaderSize : 0;
    packed.buffer = std::make_unique<CompressBuffer>(head + libdeflate_deflate_compress_bound(compressor, inSize));
    if (!packed.buffer->data()) return Fail("内存不足，无法压缩 " + source.string());
    packed.crc = Crc32(0, in, inSize);
    packed.originalSize = static_cast<uint32_t>(inSize);
    uint8_t* out = packed.buffer->data();
    const size_t deflated =
        libdeflate_deflate_compress(compressor, in, inSize, out + head, packed.buffer->size() - head);
    if (deflated == 0) return Fail("压缩文件 " + source.string() + " 失败");
    packed.size = head + deflated;
    if (encrypt) {
        ZipCryptoKeys keys(password);
        std::random_device rd;
        for (size_t i = 0; i < kCryptHeaderSize - 1; ++i) out[i] = static_cast<uint8_t>(rd());
        out[kCryptHeaderSize - 1] = static_cast<uint8_t>(packed.crc >> 24);
        keys.Encrypt(out, packed.size);
    }
    return true;
}

unsigned ZipWriter::Impl::DeflateThreads(size_t size) const {
    // Encrypted entries (the small start-up archive) need the CRC before their data.
    if (!password.empty() || size <= kChunkedFrom) return 1;
    unsigned n = threads;
    if (n == 0) {
        n = ProcessCores();
        // On one core one piece through libdeflate is faster than zlib in pieces. On
        // two, both are about as fast, and zlib's stream is the smaller one.
        if (n <= 1) return 1;
    }
    return std::min(n, kMaxDeflateThreads);
}

namespace {

// Where the pieces of a large entry lie: a small first piece, then pieces of
// kDeflateChunk. The first piece is small for a file whose first bytes are written
// last (the data file's header and directory): it waits for them and is then
// deflated at once.
constexpr uint64_t kFirstPiece = 64 * 1024;
// A piece is handed to zlib in parts of this size (read into a small buffer while
// the file is being written, so that the bytes are still in the cache when deflated).
constexpr size_t kFeed = 256 * 1024;
// After the last piece: an empty final block. Every piece ends with a full flush, so
// a piece deflated before the file's length was known may turn out to be the last.
constexpr uint8_t kStreamEnd[] = {0x03, 0x00};
// A stream holding more deflated bytes than this gives up, and the file is deflated
// when it is packed: a file that hardly deflates would otherwise be held twice.
constexpr uint64_t kMaxStreamHeld = uint64_t{256} << 20;
constexpr uint64_t kNoEnd = UINT64_MAX;

size_t PieceCount(uint64_t size) {
    return size <= kFirstPiece ? 1 : 1 + static_cast<size_t>((size - kFirstPiece + kDeflateChunk - 1) / kDeflateChunk);
}
uint64_t PieceStart(size_t i) { return i == 0 ? 0 : kFirstPiece + (i - 1) * uint64_t{kDeflateChunk}; }
// The end of piece i in a file of size bytes (kNoEnd: of the whole piece).
uint64_t PieceEnd(size_t i, uint64_t size) { return std::min<uint64_t>(size, kFirstPiece + i * uint64_t{kDeflateChunk}); }
// The first byte the deflating of piece i reads: its dictionary is the 32 KiB before it.
uint64_t PieceReadFrom(size_t i) { return PieceStart(i) - std::min<uint64_t>(kDictionary, PieceStart(i)); }

}  // namespace

// One deflated piece of a large entry.
struct DeflatedPiece {
    std::shared_ptr<uint8_t[]> out;  // shared with the pieces kept for the next save
    size_t size = 0;  // deflated bytes at out
    uint32_t crc = 0;
    // The hash of the bytes the piece was made from, its dictionary included
    // ([PieceReadFrom, PieceEnd)): a kept piece serves a later file only where that
    // file's bytes hash the same.
    ContentDigest source;
    bool done = false;
    bool ok = false;
};

namespace {

// Where the bytes of a piece come from: a mapping of the whole file, or the file
// itself, read with pread into the deflating thread's buffers.
class PieceInput {
public:
    static PieceInput Mapped(const uint8_t* data) {
        PieceInput in;
        in.data_ = data;
        return in;
    }
    static PieceInput File(int fd) {
        PieceInput in;
        in.fd_ = fd;
        return in;
    }
    // n bytes at pos: in the mapping, or read into buffer (room for n); null when
    // they cannot be read.
    const uint8_t* Get(uint64_t pos, size_t n, uint8_t* buffer) const {
        if (data_) return data_ + pos;
        return buffer && PreadAll(fd_, buffer, n, pos) == 0 ? buffer : nullptr;
    }

private:
    const uint8_t* data_ = nullptr;
    int fd_ = -1;
};

// A raw deflate stream of level 6 with buffers for reading a piece from a file
// (the dictionary, then one part); one per deflating thread.
class PieceCompressor {
public:
    PieceCompressor() : ready_(deflateInit2(&zs_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {}
    ~PieceCompressor() {
        if (ready_) deflateEnd(&zs_);
    }
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // Deflates piece i of a file of size bytes into p: with the 32 KiB before it as
    // its dictionary, as one stream over the whole file would have it, handed over in
    // parts of kFeed, ending with a full flush (byte-aligned, not final). The pieces
    // written one after the other, then kStreamEnd, are one deflate stream, the same
    // whichever input the bytes come from. digest: also hash the bytes read, the
    // dictionary included, into p.source.
    bool Deflate(const PieceInput& in, size_t i, uint64_t size, DeflatedPiece& p, bool digest = false) {
        if (!ready_ || deflateReset(&zs_) != Z_OK) return false;
        const uint64_t from = PieceReadFrom(i), start = PieceStart(i), end = PieceEnd(i, size);
        ContentHash hash;
        if (start > from) {
            const uint8_t* dict = in.Get(from, static_cast<size_t>(start - from), Buffers());
            if (!dict || deflateSetDictionary(&zs_, dict, static_cast<uInt>(start - from)) != Z_OK) return false;
            if (digest) hash.Update(dict, static_cast<size_t>(start - from));
        }
        // The bound of the piece's deflated bytes, and room for the flush's empty block.
        const size_t bound = deflateBound(&zs_, static_cast<uLong>(end - start)) + 16;
        p.out = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bound]);  // only the pages written are touched
        if (!p.out) return false;
        zs_.next_out = p.out.get();
        zs_.avail_out = static_cast<uInt>(bound);
        uint32_t crc = 0;
        for (uint64_t pos = start; pos < end;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kFeed, end - pos));
            const uint8_t* part = in.Get(pos, n, Buffers() ? Buffers() + kDictionary : nullptr);
            if (!part) return false;
            crc = Crc32(crc, part, n);
            if (digest) hash.Update(part, n);
            zs_.next_in = const_cast<Bytef*>(part);
            zs_.avail_in = static_cast<uInt>(n);
            pos += n;
            if (deflate(&zs_, pos == end ? Z_FULL_FLUSH : Z_NO_FLUSH) != Z_OK || zs_.avail_in != 0 ||
                zs_.avail_out == 0)
                return false;
        }
        p.size = bound - zs_.avail_out;
        p.crc = crc;
        if (digest) p.source = hash.Digest();
        return true;
    }

    // The hash of the bytes [from, end) of the file at fd, as Deflate makes it; false
    // when they cannot be read.
    bool Digest(int fd, uint64_t from, uint64_t end, ContentDigest& out) {
        uint8_t* buffer = Buffers();
        if (!buffer) return false;
        ContentHash hash;
        for (uint64_t pos = from; pos < end;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kDictionary + kFeed, end - pos));
            if (PreadAll(fd, buffer, n, pos) != 0) return false;
            hash.Update(buffer, n);
            pos += n;
        }
        out = hash.Digest();
        return true;
    }

private:
    uint8_t* Buffers() {
        if (!buffers_) buffers_.reset(new (std::nothrow) uint8_t[kDictionary + kFeed]);
        return buffers_.get();
    }

    z_stream zs_{};
    bool ready_;
    std::unique_ptr<uint8_t[]> buffers_;
};

// Deflates the pieces of one mapped entry on a few threads; the writer waits for
// them in order.
class PieceDeflater {
public:
    PieceDeflater(const uint8_t* data, size_t size, unsigned threads)
        : input_(PieceInput::Mapped(data)), size_(size), pieces_(PieceCount(size)) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(threads, pieces_.size()));
        try {
            for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked; with none at all the caller deflates on its own.
            if (workers_.empty()) inline_ = true;
        }
    }
    ~PieceDeflater() {
        stop_ = true;
        for (std::thread& t : workers_) t.join();
    }
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // Waits for piece i; null when it could not be deflated (out of memory).
    DeflatedPiece* Wait(size_t i) {
        if (inline_) {
            if (!own_) own_ = std::make_unique<PieceCompressor>();
            pieces_[i].ok = own_->Deflate(input_, i, size_, pieces_[i]);
            pieces_[i].done = true;
        } else {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return pieces_[i].done; });
        }
        return pieces_[i].ok ? &pieces_[i] : nullptr;
    }
    // Frees a written piece's memory.
    void Drop(size_t i) { pieces_[i].out.reset(); }

private:
    void Work() {
        ClearUpperVectorState();
        PieceCompressor compressor;
        for (size_t i; !stop_ && (i = next_.fetch_add(1)) < pieces_.size();) {
            DeflatedPiece piece;
            const bool ok = compressor.Deflate(input_, i, size_, piece);
            std::lock_guard lock(mutex_);
            pieces_[i] = std::move(piece);
            pieces_[i].ok = ok;
            pieces_[i].done = true;
            done_.notify_all();
        }
    }

    PieceInput input_;
    size_t size_;
    std::vector<DeflatedPiece> pieces_;
    std::vector<std::thread> workers_;
    std::unique_ptr<PieceCompressor> own_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    bool inline_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
};

}  // namespace

// ---------------------------------------------------------------- deflate stream

namespace {
// Whether two looks at a file saw the same file, unchanged as far as its status tells.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}
}  // namespace

struct DeflatedFile::State {
    std::vector<DeflatedPiece> pieces;  // each with the hash of the bytes it was made from
    uint64_t length = 0;                // of the file they were deflated from
    bool valid = false;
};

DeflatedFile::DeflatedFile() : state_(std::make_unique<State>()) {}
DeflatedFile::~DeflatedFile() = default;

void DeflatedFile::Clear() {
    state_->pieces.clear();
    state_->valid = false;
}

struct DeflateStream::State {
    unsigned workers = 0;  // threads to deflate on while the file is written
    std::mutex mutex;
    std::condition_variable changed;
    UniqueFd fd;
    uint64_t headEnd = 0;
    uint64_t reached = 0;
    uint64_t length = 0;
    bool begun = false;
    bool complete = false;
    bool failed = false;
    bool stop = false;
    bool taken = false;
    struct stat identity {};
    std::vector<DeflatedPiece> pieces;
    std::vector<bool> claimed;
    size_t firstUnclaimed = 0;
    uint64_t held = 0;
    std::vector<std::thread> threads;
    // The pieces kept from an earlier save: a piece is taken from them when this
    // file's bytes for it, its dictionary included, hash as those it was made from.
    // They stay kept there until a packing takes this stream's pieces.
    DeflatedFile* earlier = nullptr;
    std::vector<DeflatedPiece> reusable;
    uint64_t earlierLength = 0;
    size_t reused = 0;

    // The pieces whose bytes are all known to lie in the file's range.
    size_t Known() const {
        if (complete) return PieceCount(length);
        size_t n = 0;
        while (PieceEnd(n, kNoEnd) <= reached) ++n;
        return n;
    }
    // Whether every byte piece i's deflating reads is in the file for good.
    bool Ready(size_t i) const { return complete || (PieceEnd(i, kNoEnd) <= reached && PieceReadFrom(i) >= headEnd); }
    // Claims the first piece that can be deflated now; false when there is none.
    bool Claim(size_t& i) {
        if (failed || stop || !begun) return false;
        const size_t known = Known();
        if (claimed.size() < known) claimed.resize(known, false);
        for (size_t k = firstUnclaimed; k < known; ++k) {
            if (claimed[k] || !Ready(k)) continue;
            claimed[k] = true;
            while (firstUnclaimed < claimed.size() && claimed[firstUnclaimed]) ++firstUnclaimed;
            i = k;
            return true;
        }
        return false;
    }
    // Deflates piece i outside the lock, or takes the earlier piece i when the bytes
    // it would be deflated from (its dictionary included) hash as those the earlier
    // piece was made from, and keeps it. A failed piece gives the stream up.
    void Deflate(std::unique_lock<std::mutex>& lock, PieceCompressor& compressor, size_t i) {
        const uint64_t size = complete ? length : kNoEnd;
        const PieceInput input = PieceInput::File(fd.Get());
        const uint64_t from = PieceReadFrom(i), end = PieceEnd(i, size);
        // reusable is not changed once the threads run: the piece is read unlocked.
        const DeflatedPiece* before =
            i < reusable.size() && reusable[i].ok && PieceEnd(i, earlierLength) == end ? &reusable[i] : nullptr;
        const bool digest = earlier != nullptr;
        lock.unlock();
        DeflatedPiece piece;
        bool ok = false;
        ContentDigest now;
        if (before && compressor.Digest(fd.Get(), from, end, now) && now == before->source) {
            piece = *before;
            ok = true;
        } else {
            ok = compressor.Deflate(input, i, size, piece, digest);
            before = nullptr;
        }
        lock.lock();
        if (failed) {
            changed.notify_all();  // given up meanwhile: the pieces are gone
            return;
        }
        if (!ok || held + piece.size > kMaxStreamHeld) {
            Fail();
            return;
        }
        held += piece.size;
        reused += before ? 1 : 0;
        if (pieces.size() <= i) pieces.resize(i + 1);
        pieces[i] = std::move(piece);
        pieces[i].ok = true;
        pieces[i].done = true;
        changed.notify_all();
    }
    void Fail() {
        failed = true;
        pieces.clear();
        held = 0;
        changed.notify_all();
    }
    void Work() {
        ClearUpperVectorState();
        PieceCompressor compressor;
        std::unique_lock lock(mutex);
        for (;;) {
            size_t i = 0;
            changed.wait(lock, [&] { return stop || Claim(i); });
            if (stop) return;
            Deflate(lock, compressor, i);
        }
    }
};

DeflateStream::DeflateStream(unsigned threads, DeflatedFile* earlier) : state_(std::make_unique<State>()) {
    const unsigned n = std::min(threads == 0 ? ProcessCores() : threads, kMaxDeflateThreads);
    // The thread that writes the file is busy until the file is complete; the
    // packing thread joins the others then. One core deflates when it packs.
    state_->workers = n > 1 ? n - 1 : 0;
    state_->earlier = earlier;
}

DeflateStream::~DeflateStream() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->changed.notify_all();
    for (std::thread& t : state_->threads) t.join();
}

void DeflateStream::Begin(int fd, uint64_t headEnd) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.begun || s.workers == 0) return;
    s.fd = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!s.fd.Valid()) return;
    if (s.earlier && s.earlier->state_->valid) {
        // A copy (the pieces' memory is shared): the kept pieces stay for a later
        // stream should this one not be packed.
        s.reusable = s.earlier->state_->pieces;
        s.earlierLength = s.earlier->state_->length;
    }
    s.headEnd = headEnd;
    s.begun = true;
    try {
        for (unsigned i = 0; i < s.workers; ++i) s.threads.emplace_back([&s] { s.Work(); });
    } catch (const std::system_error&) {
        // Fewer threads; with none the file is deflated when it is packed.
        if (s.threads.empty()) s.Fail();
    }
}

void DeflateStream::Reached(uint64_t end) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.begun || s.failed || end <= s.reached) return;
    const size_t before = s.Known();
    s.reached = end;
    if (s.Known() != before) s.changed.notify_all();
}

void DeflateStream::Complete(uint64_t length) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.begun || s.failed) return;
    // What the file is when complete: packing takes the pieces only for this very file.
    if (::fstat(s.fd.Get(), &s.identity) != 0 || static_cast<uint64_t>(s.identity.st_size) != length ||
        length <= kChunkedFrom) {
        s.Fail();  // a small file is deflated in one piece when it is packed
        return;
    }
    s.length = length;
    s.reached = length;
    s.complete = true;
    s.changed.notify_all();
}

void DeflateStream::Abandon() {
    std::lock_guard lock(state_->mutex);
    state_->Fail();
}

bool DeflateStream::Follows(int fd) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    return s.complete && !s.failed && SameFile(st, s.identity);
}

bool DeflateStream::Collect(std::vector<DeflatedPiece>& out) {
    State& s = *state_;
    PieceCompressor compressor;  // the calling thread deflates what no thread has taken yet
    std::unique_lock lock(s.mutex);
    if (!s.complete) return false;
    for (size_t i = 0; s.Claim(i);) s.Deflate(lock, compressor, i);
    const size_t count = PieceCount(s.length);
    s.changed.wait(lock, [&] {
        if (s.failed) return true;
        if (s.pieces.size() < count) return false;
        for (size_t i = 0; i < count; ++i)
            if (!s.pieces[i].done) return false;
        return true;
    });
    if (s.failed) return false;
    out = s.pieces;
    if (s.earlier) {
        // Kept for the next save of this file in place of the earlier ones (the
        // pieces' memory is shared).
        DeflatedFile::State& e = *s.earlier->state_;
        e.pieces = std::move(s.pieces);
        e.length = s.length;
        e.valid = true;
    }
    s.pieces.clear();
    s.reusable.clear();
    s.Fail();  // taken: a second packing deflates the file anew
    s.taken = true;
    return true;
}

bool DeflateStream::Taken() const {
    std::lock_guard lock(state_->mutex);
    return state_->taken;
}

size_t DeflateStream::Reused() const {
    std::lock_guard lock(state_->mutex);
    return state_->reused;
}

bool ZipWriter::Impl::WritePieces(const std::filesystem::path& source, std::string_view name, const Source& src,
                                  const std::function<DeflatedPiece*(size_t)>& piece, Packed& packed,
                                  uint64_t& offset) {
    packed.originalSize = static_cast<uint32_t>(src.size);
    packed.crc = 0;
    packed.size = 0;
    // The local header goes first with the sizes and CRC still unknown; it is written
    // again when the data is complete.
    offset = file.Size();
    std::string lh;
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    lh.append(name);
    if (!file.Write(lh)) return Fail(file.Error());
    uint64_t total = 0;
    uint32_t crc = 0;
    for (size_t i = 0, count = PieceCount(src.size); i < count; ++i) {
        DeflatedPiece* p = piece(i);
        if (!p) return Fail("内存不足，无法压缩 " + source.string());
        total += p->size;
        if (offset + lh.size() + total + sizeof kStreamEnd >= kMax32) return Fail("压缩文件将超过 4 GB 的上限");
        if (!file.Write(p->out.get(), p->size)) return Fail(file.Error());
        crc = static_cast<uint32_t>(
            crc32_combine(crc, p->crc, static_cast<z_off_t>(PieceEnd(i, src.size) - PieceStart(i))));
        p->out.reset();  // written: its memory goes back at once (unless the piece is kept)
    }
    if (!file.Write(kStreamEnd, sizeof kStreamEnd)) return Fail(file.Error());
    packed.crc = crc;
    packed.size = static_cast<size_t>(total + sizeof kStreamEnd);
    lh.clear();
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    if (!file.WriteAt(offset, lh.data(), lh.size())) return Fail(file.Error());
    return true;
}

void ZipWriter::Impl::PutCommonFields(std::string& s, std::string_view name, const Source& src,
                                      const Packed& packed) const {
    Put16(s, 20);  // version needed
    Put16(s, Flags());
    Put16(s, 8);  // deflate
    Put16(s, src.dosTime);
    Put16(s, src.dosDate);
    Put32(s, packed.crc);
    Put32(s, static_cast<uint32_t>(packed.size));
    Put32(s, packed.originalSize);
    Put16(s, static_cast<uint16_t>(name.size()));
    Put16(s, 0);  // extra
}

bool ZipWriter::Impl::WriteLocalEntry(std::string_view name, const Source& src, const Packed& packed,
                                      uint64_t& offset) {
    offset = file.Size();
    if (offset + kLocalHeaderSize + name.size() + packed.size >= kMax32) return Fail("压缩文件将超过 4 GB 的上限");
    std::string lh;
    Put32(lh, sig.local);
    PutCommonFields(lh, name, src, packed);
    lh.append(name);
    if (!file.Write(lh) || !file.Write(packed.buffer->data(), packed.size)) return Fail(file.Error());
    return true;
}

void ZipWriter::Impl::AddCentralEntry(std::string_view name, const Source& src, const Packed& packed,
                                      uint64_t offset) {
    std::string& c = central;
    Put32(c, sig.central);
    Put16(c, 20);  // made by: DOS, 2.0
    PutCommonFields(c, name, src, packed);
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    Put32(c, src.attributes);
    Put32(c, static_cast<uint32_t>(offset));
    c.append(name);
    ++count;
}

ZipWriter::ZipWriter(const std::filesystem::path& archive, ZipSignatures sig, std::string password)
    : impl_(std::make_unique<Impl>(archive, sig, std::move(password))) {}

ZipWriter::~ZipWriter() = default;

const std::string& ZipWriter::Error() const { return impl_->error; }

void ZipWriter::SetThreads(unsigned threads) { impl_->threads = threads; }

void ZipWriter::SetFlush(bool flush) { impl_->file.SetSync(flush); }

bool ZipWriter::AddFile(const std::filesystem::path& source, std::string_view name, DeflateStream* deflated) {
    Impl& w = *impl_;
    if (w.failed || !w.Start() || !w.CheckRoomFor(name)) return false;
    Impl::Source src;
    Impl::Packed packed;
    uint64_t offset = 0;
    if (!w.OpenSource(source, src)) return false;
    const unsigned threads = w.DeflateThreads(static_cast<size_t>(src.size));
    std::vector<DeflatedPiece> streamed;
    if (threads > 1 && deflated && deflated->Follows(src.fd.Get()) && deflated->Collect(streamed)) {
        // Deflated while the file was written: the same pieces as below.
        if (!w.WritePieces(source, name, src, [&](size_t i) { return &streamed[i]; }, packed, offset)) return false;
    } else if (!w.MapSource(source, src)) {
        return false;
    } else if (threads > 1) {
        PieceDeflater deflater(src.map.data(), static_cast<size_t>(src.size), threads);
        if (!w.WritePieces(source, name, src, [&](size_t i) { return deflater.Wait(i); }, packed, offset))
            return false;
    } else if (!w.Compress(source, src, packed) || !w.WriteLocalEntry(name, src, packed, offset)) {
        return false;
    }
    w.AddCentralEntry(name, src, packed, offset);
    return true;
}

bool ZipWriter::Finish() {
    Impl& w = *impl_;
    if (w.failed || !w.Start()) return false;
    uint64_t cdOffset = w.file.Size();
    if (cdOffset + w.central.size() >= kMax32) return w.Fail("压缩文件将超过 4 GB 的上限");
    std::string end;
    Put32(end, w.sig.end);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(w.count));
    Put16(end, static_cast<uint16_t>(w.count));
    Put32(end, static_cast<uint32_t>(w.central.size()));
    Put32(end, static_cast<uint32_t>(cdOffset));
    Put16(end, 0);
    if (!w.file.Write(w.central) || !w.file.Write(end) || !w.file.Commit()) return w.Fail(w.file.Error());
    w.failed = true;  // finished: no further entries
    return true;
}

}  // namespace tovk
