#pragma once
// The project data file in memory: the errors of the data file, a directory entry,
// and a bounds-checked little-endian reader and writer over one byte image.
//
// Layout of the file (all numbers little-endian, offsets from the start):
//   header, 28 bytes: [0] = 5, [1..5] = "RXYQB", [6..15] unused (kept as stored),
//                     UInt16 major = 1 at 16, UInt16 minor = 0 at 18,
//                     Int32 save counter at 20, Int32 entry count N at 24;
//   directory:        N entries of 64 bytes, entry i at 28 + 64 i;
//   blobs:            one per entry, back to back in directory order;
//   spare bytes:      zero bytes after the last blob, never read.
// A directory entry (and a sub-entry inside a bill-item blob) is: name as a length
// byte + 25 characters (0..25), padding 26..27, Int32 layout version at 28, Int64
// offset at 32, Int64 size at 40, reserved 48..63.
#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tovk {

inline constexpr int64_t kHeaderSize = 28;
inline constexpr int64_t kEntrySize = 64;  // a directory entry and a bill-item sub-entry
inline constexpr int kEntryNameCapacity = 25;

// Every error of the data file derives from this one.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Not a data file of this format: wrong magic, major or minor version. The message is
// the user text ("文件标示不对！", "文件大版本号不对！", "文件小版本号不对！").
class DataFileFormatError : public DataFileError {
public:
    using DataFileError::DataFileError;
};

// A table or sub-table stored in a layout newer than this program knows.
class DataFileVersionError : public DataFileFormatError {
public:
    DataFileVersionError(std::string table, int32_t version);
    const std::string& Table() const { return table_; }
    int32_t Version() const { return version_; }

private:
    std::string table_;
    int32_t version_;
};

// A damaged file: the directory, a blob or a sub-entry does not fit the file or its
// record sizes. Table is the entry's name ("" for the header and directory), entry
// index -1 when no entry is concerned; offset is the file offset where it went wrong.
class DataFileDamagedError : public DataFileError {
public:
    DataFileDamagedError(std::string table, int64_t entryIndex, int64_t offset, std::string_view detail);
    const std::string& Table() const { return table_; }
    int64_t EntryIndex() const { return entryIndex_; }
    int64_t Offset() const { return offset_; }

private:
    std::string table_;
    int64_t entryIndex_;
    int64_t offset_;
};

// Reading or writing the file failed; the message carries the system's error text.
class DataFileIOError : public DataFileError {
public:
    using DataFileError::DataFileError;
};

// The image would reach 2 GiB, which the file format cannot address: a save that would
// write one (size), or a file of that size that is opened (path and size).
class DataFileTooLargeError : public DataFileError {
public:
    explicit DataFileTooLargeError(int64_t size);
    DataFileTooLargeError(const std::string& path, int64_t size);
};

// One 64-byte directory entry or bill-item sub-entry. Raw keeps the stored bytes
// (name, padding, reserved); Version, Offset and Size are the decoded fields and are
// what the writer stores back.
struct TDirEntry {
    std::array<uint8_t, 64> raw{};
    int32_t version = 0;
    int64_t offset = 0;
    int64_t size = 0;
    int64_t index = -1;  // position in the directory, -1 for a sub-entry

    // The stored name: the length byte clamped to 25, then that many bytes.
    std::string_view Name() const {
        size_t n = raw[0] > kEntryNameCapacity ? kEntryNameCapacity : raw[0];
        return {reinterpret_cast<const char*>(raw.data() + 1), n};
    }
    // A new entry: every byte zero apart from the name (cut to 25 bytes).
    static TDirEntry Make(std::string_view name);
    // Decodes 64 stored bytes.
    static TDirEntry Decode(const uint8_t* p, int64_t index);
    // The 64 bytes to store: raw with version, offset and size put in.
    void Encode(uint8_t* p) const;
};

// A block of bytes shared by a file image and the records read from it: records of
// the current layout are used where they lie in the image instead of being copied, and
// each such record holds a reference to the block. Counted references (the first one
// belongs to the creator); the last Release frees the block.
//
// Large blocks come from a small cache of mapped buffers that keeps the buffers of
// released blocks (up to kRetainedImageMemory in all) for the next load or save of
// the same project: touching fresh memory faults in every page, which on a large
// project costs more than reading or writing the file.
class ImageBlock {
public:
    // A block of size bytes, not initialised, whose data() lies at offset bytes
    // (0..15) past a 16-byte boundary.
    static ImageBlock* Create(size_t size, size_t offset = 0);
    ImageBlock(const ImageBlock&) = delete;
    ImageBlock& operator=(const ImageBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
    }

private:
    ImageBlock() = default;
    void Destroy() noexcept;

    std::atomic<long> refs_{1};
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* base_ = nullptr;  // the allocation
    size_t capacity_ = 0;   // its size; 0 for a small block from operator new
};

// Freed image memory kept mapped for reuse, at most.
inline constexpr size_t kRetainedImageMemory = size_t{1} << 30;

// A byte image of the file: one block, not initialised by the constructor. Holds one
// reference to its block; the block outlives the image while records use it.
class ByteImage {
public:
    ByteImage() = default;
    explicit ByteImage(size_t size, size_t offset = 0) : block_(size ? ImageBlock::Create(size, offset) : nullptr) {}
    ByteImage(ByteImage&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    ByteImage& operator=(ByteImage&& o) noexcept {
        if (this != &o) {
            if (block_) block_->Release();
            block_ = std::exchange(o.block_, nullptr);
        }
        return *this;
    }
    ~ByteImage() {
        if (block_) block_->Release();
    }
    uint8_t* data() { return block_ ? block_->data() : nullptr; }
    const uint8_t* data() const { return block_ ? block_->data() : nullptr; }
    size_t size() const { return block_ ? block_->size() : 0; }
    ImageBlock* Block() const { return block_; }

private:
    ImageBlock* block_ = nullptr;
};

// Bounds-checked little-endian reader over a byte range. Reading past the end
// throws DataFileDamagedError.
//
// A reader over a whole image may carry the image's block: the records it reads may
// then stay where they lie (SharedBlock, TakeShared) instead of being copied.
class ImageReader {
public:
    ImageReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ImageReader(ImageBlock* block) : data_(block->data()), size_(block->size()), block_(block) {}
    size_t Size() const { return size_; }
    size_t Pos() const { return pos_; }
    const uint8_t* Data() const { return data_; }
    // The block the image lives in, when records may be used in place; else nullptr.
    ImageBlock* SharedBlock() const { return block_; }
    // Take for a reader with a block: the bytes may be changed by their user.
    uint8_t* TakeShared(int64_t n) {
        assert(block_ && data_ == block_->data());
        return block_->data() + (Take(n) - data_);
    }
    void Seek(int64_t pos);
    // Pointer to the next n bytes; the position moves past them.
    const uint8_t* Take(int64_t n);
    uint16_t U16() { return Get<uint16_t>(); }
    int32_t I32() { return Get<int32_t>(); }
    int64_t I64() { return Get<int64_t>(); }

private:
    template <class T>
    T Get() {
        T v;
        std::memcpy(&v, Take(sizeof v), sizeof v);
        return v;
    }
    const uint8_t* data_;
    size_t size_;
    ImageBlock* block_ = nullptr;
    size_t pos_ = 0;
};

// Bounds-checked little-endian writer, in one of two forms:
//  - over a preallocated byte range, which it fills; Seek moves within the range;
//  - streaming: the bytes pass through a buffer to a sink each time the buffer fills,
//    up to a preset total, so that a file is written without its whole image in
//    memory. Flush hands over the rest; the sink reports failure by throwing.
// Writing past the range or the total throws std::logic_error (the writer's caller
// sized the image wrongly). Positions are counted from origin: a writer over part of
// an image reports the file positions that its bytes are to have (bill-item sub-entries
// store them); Rebase sets the position that the next byte reports.
class ImageWriter {
public:
    using Sink = std::function<void(const uint8_t* data, size_t size)>;

    ImageWriter(uint8_t* data, size_t size, int64_t origin = 0)
        : data_(data), size_(size), limit_(size), origin_(origin) {}
    // Streaming: the bytes go through buffer to sink. start: bytes before the first
    // one this writer writes, which the caller writes itself (they count in Written).
    ImageWriter(uint8_t* buffer, size_t bufferSize, size_t total, Sink sink, size_t start = 0)
        : data_(buffer), size_(bufferSize), limit_(total), done_(start), sink_(std::move(sink)) {}
    // The range's size, or the total of a streaming writer.
    size_t Size() const { return limit_; }
    size_t Pos() const { return static_cast<size_t>(origin_) + Written(); }
    // Bytes written so far.
    size_t Written() const { return done_ + pos_; }
    // Moves to file position pos (origin .. origin + size); not when streaming.
    void Seek(int64_t pos);
    void Rebase(int64_t pos) { origin_ = pos - static_cast<int64_t>(Written()); }
    void Put(const void* p, int64_t n);
    void Zeros(int64_t n);
    void U16(uint16_t v) { Put(&v, sizeof v); }
    void I32(int32_t v) { Put(&v, sizeof v); }
    void I64(int64_t v) { Put(&v, sizeof v); }
    void Entry(const TDirEntry& e) { e.Encode(Reserve(kEntrySize)); }
    // Streaming: hands the buffered bytes to the sink.
    void Flush();

private:
    uint8_t* Reserve(int64_t n);
    void CheckRoom(int64_t n) const;
    uint8_t* data_;
    size_t size_;
    size_t limit_;
    int64_t origin_ = 0;
    size_t done_ = 0;  // streaming: bytes handed to the sink
    size_t pos_ = 0;
    Sink sink_;
};

// Printable form of a stored name for messages: ASCII as is, other bytes as \xNN.
std::string PrintableName(std::string_view name);

}  // namespace tovk
