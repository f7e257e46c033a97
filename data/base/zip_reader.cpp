#include "data/base/zip_reader.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "data/base/atomic_file.h"
#include "data/base/cpu.h"
#include "data/base/mapped_file.h"
#include "data/base/posix_file.h"
#include "data/base/zip_crypto.h"

namespace tovk {

using namespace zip;

namespace {

constexpr uint64_t kMaxCentralDirectory = 64ull << 20;
// Deflate expands at most about 1032 times (a 258-byte match in two bits): an entry
// declaring more than this from its compressed size cannot inflate to it.
constexpr uint64_t kMaxInflateRatio = 1032;
// Extraction inflates through a buffer of this size, reused for every entry, and
// hands each filled buffer to write(2): small enough to stay in the cache between
// the inflate and the copy into the file.
constexpr size_t kInflateBuffer = 256 * 1024;
// On more than one core a thread of its own writes the filled buffers while the next
// ones are inflated; this many buffers go round.
constexpr size_t kInflateBuffers = 4;

}  // namespace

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

// Inflates the entry's data a buffer at a time: take gives the buffer to fill next
// (null when writing failed), give hands it back with the bytes put in it (possibly
// none). Checks the size and the CRC; output beyond the declared size is refused
// before it is handed on.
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
class BufferWriterThread {
public:
    BufferWriterThread(AtomicFile& file, uint8_t* buffers, size_t count) : file_(file) {
        for (size_t i = 0; i < count; ++i) free_.push_back(buffers + i * kInflateBuffer);
        thread_ = std::thread([this] { Run(); });
    }
    ~BufferWriterThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BufferWriterThread(const BufferWriterThread&) = delete;
    BufferWriterThread& operator=(const BufferWriterThread&) = delete;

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
    // Waits until every queued buffer is written; false when a write failed.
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
        std::unique_ptr<BufferWriterThread> writer;
        if (entry.size > 2 * kInflateBuffer && ProcessCores() > 1) {
            try {
                writer = std::make_unique<BufferWriterThread>(f, buffers, kInflateBuffers);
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

}  // namespace tovk
