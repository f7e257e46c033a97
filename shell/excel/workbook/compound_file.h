#pragma once
// The compound file that holds an .xls: a small file system of fixed-size sectors
// (512 or 4096 bytes) chained through an allocation table, streams under 4,096
// bytes in 64-byte mini sectors inside the root's stream. Only what reading one
// stream needs is read, sector by sector from the file, so memory holds the stream
// and the allocation table (4 bytes a sector), never the file; every sector number,
// chain and size is checked against the file, so a damaged or crafted file fails
// instead of reading astray.
#include <filesystem>
#include <string>
#include <string_view>

namespace tovk::workbook_detail {

enum class CompoundResult { Ok, NotFound, Damaged, IoError };

// Copies the first stream named name (compared without regard to ASCII case) out of
// the compound file; its stored size is kept.
CompoundResult ReadCompoundStream(const std::filesystem::path& file, std::string_view name, std::string& out);

}  // namespace tovk::workbook_detail
