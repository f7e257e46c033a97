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
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The image would reach 2 GiB, which the file format cannot address.
class DataFileTooLargeError : public DataFileError {
public:
    explicit DataFileTooLargeError(int64_t size);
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

// A byte image of the file: one allocation, not initialised by the constructor.
class ByteImage {
public:
    ByteImage() = default;
    explicit ByteImage(size_t size) : data_(size ? new uint8_t[size] : nullptr), size_(size) {}
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// Bounds-checked little-endian reader over a byte range. Reading past the end
// throws DataFileDamagedError.
class ImageReader {
public:
    ImageReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Size() const { return size_; }
    size_t Pos() const { return pos_; }
    const uint8_t* Data() const { return data_; }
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
    size_t pos_ = 0;
};

// Bounds-checked little-endian writer over a preallocated byte range. Writing past
// the end throws std::logic_error (the writer's caller sized the image wrongly).
// Positions are counted from origin: a writer over part of an image reports the file
// positions that its bytes are to have (bill-item sub-entries store them).
class ImageWriter {
public:
    ImageWriter(uint8_t* data, size_t size, int64_t origin = 0) : data_(data), size_(size), origin_(origin) {}
    size_t Size() const { return size_; }
    size_t Pos() const { return static_cast<size_t>(origin_) + pos_; }
    // Moves to file position pos (origin .. origin + size).
    void Seek(int64_t pos);
    void Put(const void* p, int64_t n) { std::memcpy(Reserve(n), p, static_cast<size_t>(n)); }
    void Zeros(int64_t n) { std::memset(Reserve(n), 0, static_cast<size_t>(n)); }
    void U16(uint16_t v) { Put(&v, sizeof v); }
    void I32(int32_t v) { Put(&v, sizeof v); }
    void I64(int64_t v) { Put(&v, sizeof v); }
    void Entry(const TDirEntry& e) { e.Encode(Reserve(kEntrySize)); }

private:
    uint8_t* Reserve(int64_t n);
    uint8_t* data_;
    size_t size_;
    int64_t origin_;
    size_t pos_ = 0;
};

// Printable form of a stored name for messages: ASCII as is, other bytes as \xNN.
std::string PrintableName(std::string_view name);

}  // namespace tovk
