#pragma once
// The zip container's writer: deflate level 6 (raw deflate), version needed 2.0, no
// data descriptor, no extra fields, no Zip64 (entries and archives must stay below
// 4 GiB), DOS time from the file's modification time; with a password the entries are
// encrypted with the traditional PKWARE cipher (ZipCrypto).
//
// Packing maps each file being added. An entry is deflated at level 6 into a buffer
// of the bound size (only the pages written are touched) by libdeflate, or, when it
// is larger than a few pieces of 4 MiB and the process may use more than one core, in
// pieces on several threads by zlib (deflate_pieces.h), one standard deflate stream
// whose CRC is joined from the pieces'. A file that a DeflateStream followed while it
// was written is packed from the pieces deflated then, which are the same bytes.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "data/base/zip_format.h"

namespace tovk {

class DeflateStream;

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

}  // namespace tovk
