/*
 * Builds data file errors with readable messages, manages the memory behind file images, and moves
 * bytes between images and typed values. An image block is obtained from the mapped buffer cache
 * or the ordinary heap, and its last release returns it the same way; the cache is shared
 * process-wide under a mutex. Reader and writer check a length before touching memory, so a failed
 * check leaves the position unmoved. A streaming writer needs a final Flush, since its last bytes
 * otherwise stay in the buffer.
 */
#include "data/dataimage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>
#include <vector>

#include "data/base/number.h"

namespace tovk {

// The base class is initialised before the members, so the message is built from table before
// table_ moves its contents away.
DataFileVersionError::DataFileVersionError(std::string table, int32_t version)
    : DataFileFormatError("数据表版本号不对！（表 " + PrintableName(table) + "，版本 " + FormatInt(version) + "）"),
      table_(std::move(table)),
      version_(version) {}

namespace {
std::string DamagedText(const std::string& table, int64_t entryIndex, int64_t offset, std::string_view detail) {
    std::string s = "数据文件已损坏：";
    s += detail;
    // A negative index means no entry is concerned, so the table part is dropped while detail and
    // offset remain.
    if (entryIndex >= 0) s += "（表 " + PrintableName(table) + "，目录项 " + FormatInt(entryIndex) + "）";
    s += "，偏移 " + FormatInt(offset);
    return s;
}
}  // namespace

DataFileDamagedError::DataFileDamagedError(std::string table, int64_t entryIndex, int64_t offset,
                                           std::string_view detail)
    : DataFileError(DamagedText(table, entryIndex, offset, detail)),
      table_(std::move(table)),
      entryIndex_(entryIndex),
      offset_(offset) {}

DataFileTooLargeError::DataFileTooLargeError(int64_t size)
    : DataFileError("数据文件将达到 " + FormatInt(size) + " 字节，超过 2 GB 的上限，未保存") {}

DataFileTooLargeError::DataFileTooLargeError(const std::string& path, int64_t size)
    : DataFileError("数据文件 " + path + " 有 " + FormatInt(size) +
                    " 字节，达到 2 GB 的上限，不是本程序能写出的数据文件，未读取") {}

// ---- image blocks ----

namespace {

// Blocks from this size on are mapped buffers kept for reuse.
constexpr size_t kLargeBlock = size_t{1} << 20;
constexpr size_t kMapGranule = size_t{2} << 20;  // a huge page where the system has them
constexpr std::align_val_t kSmallAlign{16};

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block is an ordinary allocation, so that reads past an
// image's end are caught.
constexpr bool kUseMappedBlocks = false;
#else
constexpr bool kUseMappedBlocks = true;
#endif

// Mapped buffers of released blocks, oldest first.
class BufferCache {
public:
    // A buffer of at least size bytes: the smallest cached one that fits, else a new
    // mapping. Null when the system has no memory left.
    void* Acquire(size_t size, size_t& capacity) {
        {
            // The lock covers only the search; a miss releases it before mmap, so a slow mapping
            // does not hold up other threads.
            std::lock_guard lock(mutex_);
            size_t best = buffers_.size();
            // Best fit, where best == buffers_.size() means none found yet. With cached capacities
            // of 8, 4 and 2 MiB, a request for 3 MiB takes the 4 MiB buffer.
            for (size_t i = 0; i < buffers_.size(); ++i)
                if (buffers_[i].capacity >= size && (best == buffers_.size() || buffers_[i].capacity < buffers_[best].capacity))
                    best = i;
            if (best < buffers_.size()) {
                Buffer b = buffers_[best];
                // Erasing in place instead of swapping with the last element keeps the
                // oldest-first order that Put relies on for eviction.
                buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(best));
                total_ -= b.capacity;
                capacity = b.capacity;
                return b.base;
            }
        }
        // Rounds up to whole granules: 3 MiB becomes 4 MiB, and exactly 2 MiB stays 2 MiB. The
        // caller must keep this capacity, because munmap later needs the full mapped length.
        capacity = (size + kMapGranule - 1) / kMapGranule * kMapGranule;
        void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
        ::madvise(p, capacity, MADV_HUGEPAGE);  // fewer faults on first touch; only a hint
#endif
#ifdef MADV_POPULATE_WRITE
        // Every page made present in one call instead of one fault per page as the
        // image is filled; a kernel without it leaves the faults to the first touch.
        ::madvise(p, capacity, MADV_POPULATE_WRITE);
#endif
        return p;
    }

    // Keeps a released buffer, unmapping the oldest ones beyond the retained total.
    void Put(void* base, size_t capacity) {
        // Declared outside the locked scope so that the munmap calls run after the mutex is
        // released.
        std::vector<Buffer> unmap;
        {
            std::lock_guard lock(mutex_);
            try {
                buffers_.push_back({base, capacity});
                total_ += capacity;
            } catch (const std::bad_alloc&) {
                // If the list cannot grow, the buffer is unmapped instead of kept, and total_
                // stays unchanged because it was never counted.
                unmap.push_back({base, capacity});
            }
            // Eviction starts at the front, so the buffer just added goes last. One that alone
            // exceeds the limit pushes out everything before it and then itself.
            while (total_ > kRetainedImageMemory && !buffers_.empty()) {
                unmap.push_back(buffers_.front());
                total_ -= buffers_.front().capacity;
                buffers_.erase(buffers_.begin());
            }
        }
        for (const Buffer& b : unmap) ::munmap(b.base, b.capacity);
    }

private:
    struct Buffer {
        void* base;
        size_t capacity;
    };
    std::mutex mutex_;
    std::vector<Buffer> buffers_;
    size_t total_ = 0;
};

BufferCache& Cache() {
    static BufferCache* cache = new BufferCache;  // never destroyed: blocks may be released late
    return *cache;
}

}  // namespace

// Returns a block whose single reference belongs to the caller. The offset lets fields of an image
// be aligned: with offset 4, the byte at image position 28 lies on a 16-byte boundary, as 4 + 28 =
// 32.
ImageBlock* ImageBlock::Create(size_t size, size_t offset) {
    if (offset >= 16) throw std::invalid_argument("ImageBlock: offset past the alignment");
    auto* b = new ImageBlock;
    const size_t need = size + offset;
    // The offset counts towards the threshold. On the mapped path Acquire sets capacity_ above
    // zero; on the other it stays 0, which is how Destroy tells them apart.
    if (kUseMappedBlocks && need >= kLargeBlock) {
        b->base_ = Cache().Acquire(need, b->capacity_);
        if (!b->base_) {
            delete b;
            throw std::bad_alloc();
        }
    } else {
        try {
            b->base_ = ::operator new(need ? need : 1, kSmallAlign);
        } catch (...) {
            delete b;
            throw;
        }
    }
    b->data_ = static_cast<uint8_t*>(b->base_) + offset;
    b->size_ = size;
    // The image lies inside its allocation, offset bytes past a 16-byte boundary.
    assert(reinterpret_cast<uintptr_t>(b->data_) % 16 == offset);
    assert(b->capacity_ == 0 || b->capacity_ >= need);
    return b;
}

void ImageBlock::Destroy() noexcept {
    // base_ is given back, not data_, which may lie up to 15 bytes further on. The deallocation
    // must name the same alignment as the allocation.
    if (capacity_ > 0)
        Cache().Put(base_, capacity_);
    else
        ::operator delete(base_, kSmallAlign);
    delete this;
}

// ---- directory entries ----

TDirEntry TDirEntry::Make(std::string_view name) {
    TDirEntry e;
    // A 30-byte name is stored as length 25 and its first 25 bytes, filling raw[1] to raw[25]; the
    // padding after it stays zero.
    size_t n = name.size() > kEntryNameCapacity ? kEntryNameCapacity : name.size();
    e.raw[0] = static_cast<uint8_t>(n);
    std::memcpy(e.raw.data() + 1, name.data(), n);
    return e;
}

// The caller must supply 64 readable bytes. Copying with memcpy lets p have any alignment, and the
// numbers are taken in the machine's own byte order.
TDirEntry TDirEntry::Decode(const uint8_t* p, int64_t index) {
    TDirEntry e;
    std::memcpy(e.raw.data(), p, 64);
    std::memcpy(&e.version, p + 28, 4);
    std::memcpy(&e.offset, p + 32, 8);
    std::memcpy(&e.size, p + 40, 8);
    e.index = index;
    return e;
}

// Raw goes first because it still holds the numbers as decoded; the fields then overwrite them, so
// changes made since Decode win while reserved bytes survive.
void TDirEntry::Encode(uint8_t* p) const {
    std::memcpy(p, raw.data(), 64);
    std::memcpy(p + 28, &version, 4);
    std::memcpy(p + 32, &offset, 8);
    std::memcpy(p + 40, &size, 8);
}

void ImageReader::Seek(int64_t pos) {
    // A position equal to the size is allowed: it is the end, where only a Take of zero bytes
    // succeeds.
    if (pos < 0 || static_cast<uint64_t>(pos) > size_)
        throw DataFileDamagedError("", -1, pos, "读取位置超出文件末尾");
    pos_ = static_cast<size_t>(pos);
}

const uint8_t* ImageReader::Take(int64_t n) {
    // Compared with the bytes left instead of adding n to pos_, which could overflow. Since pos_
    // never passes size_, the subtraction cannot wrap.
    if (n < 0 || static_cast<uint64_t>(n) > size_ - pos_)
        throw DataFileDamagedError("", -1, static_cast<int64_t>(pos_), "读取超出文件末尾");
    const uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
}

void ImageWriter::Seek(int64_t pos) {
    // Bytes already handed to the sink cannot be revisited, so streaming output must be written in
    // order.
    if (sink_) throw std::logic_error("data file image: seek in a streamed image");
    // Turns a file position into a buffer index: with origin 1000, Seek(1040) sets pos_ to 40.
    pos -= origin_;
    if (pos < 0 || static_cast<uint64_t>(pos) > size_) throw std::logic_error("data file image: seek past its end");
    pos_ = static_cast<size_t>(pos);
}

void ImageWriter::CheckRoom(int64_t n) const {
    if (n < 0 || static_cast<uint64_t>(n) > limit_ - Written())
        throw std::logic_error("data file image: write past its preset length");
}

uint8_t* ImageWriter::Reserve(int64_t n) {
    CheckRoom(n);
    // The total has room but the buffer may not. Flushing empties it, so a piece up to the full
    // buffer size then fits; the returned pointer is valid only until the next write.
    if (static_cast<uint64_t>(n) > size_ - pos_) {
        if (!sink_) throw std::logic_error("data file image: write past its preset length");
        Flush();
        if (static_cast<uint64_t>(n) > size_) throw std::logic_error("data file image: piece larger than the buffer");
    }
    uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
}

void ImageWriter::Put(const void* p, int64_t n) {
    // Large pieces (blobs copied from the old file) go to the sink directly.
    if (sink_ && static_cast<uint64_t>(n) > size_ / 4) {
        CheckRoom(n);
        // Earlier buffered bytes must reach the sink first, or the output would be out of order.
        Flush();
        sink_(static_cast<const uint8_t*>(p), static_cast<size_t>(n));
        done_ += static_cast<size_t>(n);
        return;
    }
    std::memcpy(Reserve(n), p, static_cast<size_t>(n));
}

void ImageWriter::Zeros(int64_t n) {
    // Checking the whole run first means an oversized request fails before any zero is written.
    CheckRoom(n);
    while (n > 0) {
        // Streaming splits the run into buffer-sized pieces: 250 zeros through a 100-byte buffer
        // go as 100, 100 and 50.
        const int64_t piece = sink_ ? std::min<int64_t>(n, static_cast<int64_t>(size_)) : n;
        std::memset(Reserve(piece), 0, static_cast<size_t>(piece));
        n -= piece;
    }
}

void ImageWriter::Flush() {
    if (!sink_ || pos_ == 0) return;
    sink_(data_, pos_);
    // Counted only after the sink returns, so if it throws, the bytes remain buffered and Written
    // is unchanged.
    done_ += pos_;
    pos_ = 0;
}

std::string PrintableName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (char c : name) {
        // Plain char may be signed; without the conversion, bytes from 0x80 up would be negative
        // and index outside kHex.
        auto b = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so a literal one in a name cannot be mistaken for
        // an escape.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            s += c;
        } else {
            s += "\\x";
            s += kHex[b >> 4];
            s += kHex[b & 15];
        }
    }
    return s;
}

}  // namespace tovk
