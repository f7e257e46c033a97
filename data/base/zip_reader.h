#pragma once
// The zip container's reader. Finds the end record (scanning back at most 22 + 65535
// bytes, the comment length must reach the end of the file exactly), walks the
// central directory and takes sizes and CRC from it; checks each local header's
// signature and skips the local name and extra lengths. Methods 0 (stored) and 8
// (deflate) only; strong encryption is refused. Extraction never writes more than an
// entry's declared size and checks every CRC.
//
// Extraction inflates with ISA-L's streaming inflate, which computes the CRC as it
// goes, through a few small reused buffers that are written to the file with write(2)
// (on more than one core by a thread of their own while the next ones are inflated);
// an entry read into memory is inflated by libdeflate at once. Error() is a message
// for the user: what failed and on which archive and entry, the system's text only as
// a detail.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/base/zip_format.h"

namespace tovk {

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

}  // namespace tovk
