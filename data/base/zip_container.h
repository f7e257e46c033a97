#pragma once
// A zip container whose three record signatures are a parameter: project archives
// use the program's own signatures, .xlsx files the standard ones.
//
// Packing maps each file being added. An entry is deflated at level 6 into a buffer
// of the bound size (only the pages written are touched) by libdeflate, or, when it
// is larger than a few pieces of 4 MiB and the process may use more than one core, in
// pieces (64 KiB, then 4 MiB each) on several threads by zlib: each piece has the
// 32 KiB before it as its dictionary and ends with a full flush, and an empty final
// block follows the last, so the pieces written in order are one standard deflate
// stream; their CRCs are joined. A file that a DeflateStream followed while it was
// written is packed from the pieces deflated then, which are the same bytes. Extraction inflates with ISA-L's streaming
// inflate, which computes the CRC as it goes, through a few small reused buffers
// that are written to the file with write(2) (on more than one core by a thread of
// their own while the next ones are inflated); an entry read into memory is inflated
// by libdeflate at once.
//
// Writer: deflate level 6 (raw deflate), version needed 2.0, no data descriptor,
// no extra fields, no Zip64 (entries and archives must stay below 4 GiB), DOS time
// from the file's modification time; with a password the entries are encrypted
// with the traditional PKWARE cipher (ZipCrypto).
//
// Reader: finds the end record (scanning back at most 22 + 65535 bytes, the
// comment length must reach the end of the file exactly), walks the central
// directory and takes sizes and CRC from it; checks each local header's signature
// and skips the local name and extra lengths. Methods 0 (stored) and 8 (deflate)
// only; strong encryption is refused. Extraction never writes more than an entry's
// declared size and checks every CRC. Error() is a message for the user: what failed
// and on which archive and entry, the system's text only as a detail.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

// CRC-32 of zip (the same value as zlib's crc32), continuing from crc (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

struct DeflatedPiece;

// The deflated pieces of a file that a DeflateStream followed and a packing took,
// kept for the streams of the file's later versions: a piece whose bytes, and the
// 32 KiB before them, are the same in the new version is taken as it was instead of
// being deflated again (the same bytes deflate to the same piece). Each piece keeps a
// 128-bit hash of exactly the bytes it was made from (ContentHash), and is taken
// only when the new version's bytes hash the same: what lies on the disk meanwhile,
// and what its status says, proves nothing. They are replaced when a packing takes a
// later stream's pieces, and stay until then.
class DeflatedFile {
public:
    DeflatedFile();
    ~DeflatedFile();
    DeflatedFile(const DeflatedFile&) = delete;
    DeflatedFile& operator=(const DeflatedFile&) = delete;
    void Clear();

private:
    friend class DeflateStream;
    struct State;
    std::unique_ptr<State> state_;
};

// Deflates a file in pieces while it is being written, so that packing it next
// takes the deflated pieces instead of reading the whole file back and deflating it
// then. Each piece is deflated on a thread of the stream's as soon as its bytes and
// the 32 KiB before it are in the file, reading them back from the file (the writer
// copies nothing and never waits); pieces that read bytes the writer puts in last wait
// for them. The pieces are those packing the finished file makes: the entry is byte
// for byte the same. ZipWriter::AddFile takes them only for the very file the stream
// followed to its end (device, inode, size and modification time); otherwise, on one
// core, for a file too small for pieces, or when a piece failed, it deflates the file
// as without a stream.
class DeflateStream {
public:
    // threads: those that deflate the pieces, as ZipWriter::SetThreads (0: the cores
    // the process may use, at most 8); one fewer while the file is being written,
    // since the writing thread is busy, and the packing thread joins them when it
    // collects the pieces. With one thread nothing is deflated ahead.
    // earlier (may be null): the pieces of an earlier version of the file, taken
    // where the bytes are the same, and given this file's pieces once a packing took
    // them.
    explicit DeflateStream(unsigned threads = 0, DeflatedFile* earlier = nullptr);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // The writer's calls. The file being written: fd open for reading (the stream
    // keeps a duplicate); its bytes [0, headEnd) are written last.
    void Begin(int fd, uint64_t headEnd);
    // Bytes [headEnd, end) are in the file and stay as they are.
    void Reached(uint64_t end);
    // The file is complete, its first bytes included, length bytes long, and written
    // no more.
    void Complete(uint64_t length);
    // The file will not be complete: what was deflated is dropped.
    void Abandon();
    // Whether a packing took the deflated pieces, and how many of them were the
    // earlier file's.
    bool Taken() const;
    size_t Reused() const;

private:
    friend class ZipWriter;
    // True when the stream followed the file open at fd to its end.
    bool Follows(int fd) const;
    // Every piece of the complete file (the calling thread deflates those no thread
    // has taken yet, then waits for the rest); false when a piece failed or the stream
    // gave up. The pieces are taken: a second call gives false.
    bool Collect(std::vector<DeflatedPiece>& out);

    struct State;
    std::unique_ptr<State> state_;
};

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

class ZipReader {
public:
    enum class OpenResult {
        Ok,         // the directory lists at least one entry
        NoEntries,  // no end record with these signatures, a damaged directory or zero entries
        IoError,    // the file cannot be opened or read
    };

    explicit ZipReader(ZipSignatures sig);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    OpenResult Open(const std::filesystem::path& archive);
    const std::vector<ZipEntry>& Entries() const { return entries_; }
    // False (with Error()) when the local headers and data of two entries overlap,
    // which no writer makes: a small archive whose directory points many entries at
    // the same data would otherwise extract to any size. Entries whose local header
    // cannot be read are left to extraction, which refuses them.
    bool CheckEntriesApart();

    // Extracts one entry into a file: written under a temporary name beside target
    // and renamed over it when complete and its CRC matched, so a file or symbolic
    // link already at target is replaced, never written through. A stored read-only
    // attribute removes the write permission. The temporary file is not flushed to
    // disk (the archive stays the lasting copy).
    bool ExtractTo(const ZipEntry& entry, const std::filesystem::path& target, std::string_view password = {});
    // Reads one entry into memory (at most its declared size).
    bool Read(const ZipEntry& entry, std::string& out, std::string_view password = {});

    const std::string& Error() const { return error_; }

private:
    struct Stored;
    bool Locate(const ZipEntry& entry, std::string_view password, Stored& stored);
    bool Unpack(const ZipEntry& entry, const Stored& stored, uint8_t* out);
    bool Inflate(const ZipEntry& entry, const Stored& stored, const std::function<uint8_t*()>& take,
                 const std::function<bool(uint8_t*, size_t)>& give);
    bool Fail(std::string msg);
    void Close();
    // "压缩文件 <archive> 中的 <entry> ", the start of an entry's error messages.
    std::string EntryWhere(const ZipEntry& z) const;

    ZipSignatures sig_;
    std::filesystem::path path_;
    const uint8_t* map_ = nullptr;  // the whole archive, mapped read-only
    uint64_t fileSize_ = 0;
    std::vector<ZipEntry> entries_;
    std::string error_;
    struct Decompressor;
    std::unique_ptr<Decompressor> decompressor_;
};

class ZipWriter {
public:
    // Writes archive through a temporary file that replaces it on Finish().
    ZipWriter(const std::filesystem::path& archive, ZipSignatures sig, std::string password = {});
    ~ZipWriter();  // abandons an unfinished archive; the old file stays
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file source under the entry name (stored as given). False when the
    // file cannot be read or the archive cannot be written. deflated: a stream that
    // followed the writing of source (see DeflateStream), or null.
    bool AddFile(const std::filesystem::path& source, std::string_view name, DeflateStream* deflated = nullptr);
    // The threads a large entry is deflated on: 0 (the default) the cores the process
    // may use, at most 8, where one core deflates in one piece; n > 1 exactly n (at
    // most 8). An entry larger than a few pieces of 4 MiB is deflated in pieces when more
    // than one thread is used; smaller ones and encrypted ones in one piece.
    void SetThreads(unsigned threads);
    // Whether the archive is flushed to disk before it replaces the old one (the
    // default).
    void SetFlush(bool flush);
    // Writes the central directory and end record and replaces the archive.
    bool Finish();

    const std::string& Error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Traditional PKWARE encryption (ZipCrypto): the key state, updated with each
// plaintext byte.
class ZipCryptoKeys {
public:
    explicit ZipCryptoKeys(std::string_view password);
    uint8_t Decrypt(uint8_t c) {
        uint8_t p = c ^ Stream();
        Update(p);
        return p;
    }
    uint8_t Encrypt(uint8_t p) {
        uint8_t c = p ^ Stream();
        Update(p);
        return c;
    }
    void Decrypt(uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) data[i] = Decrypt(data[i]);
    }
    void Encrypt(uint8_t* data, size_t n) {
        for (size_t i = 0; i < n; ++i) data[i] = Encrypt(data[i]);
    }

private:
    uint8_t Stream() const {
        uint32_t t = (k2_ | 2) & 0xFFFF;
        return static_cast<uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
    }
    void Update(uint8_t c);

    uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

}  // namespace tovk
