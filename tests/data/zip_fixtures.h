#pragma once
// Test helpers for zip archives: swapping the three record signatures by walking
// the structure, and building archives byte by byte (including damaged ones).
#include <cstdint>
#include <string>
#include <vector>

#include "data/base/zip_format.h"

namespace tovk::testing {

// Rewrites the signatures of every local header, central header and the end record
// from one set to the other, following the central directory. Throws when the
// structure is not what it should be.
std::string SwapSignatures(std::string zip, const ZipSignatures& from, const ZipSignatures& to);

struct RawEntry {
    std::string name;
    std::string data;  // the bytes stored after the local header
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t size = 0;
    uint32_t externalAttributes = 0;
};

RawEntry StoredEntry(std::string name, std::string content);
RawEntry DeflatedEntry(std::string name, std::string content);
std::string RawDeflate(const std::string& content);
uint32_t Crc(const std::string& content);

// An archive of the entries; commentLengthDelta falsifies the end record's comment
// length.
std::string BuildZip(const std::vector<RawEntry>& entries, const ZipSignatures& sig, const std::string& comment = "",
                     int commentLengthDelta = 0);

}  // namespace tovk::testing
