/*
 * Converts stored entry names to UTF-8 and wraps libdeflate's CRC-32 and strerror.
 */
#include "data/base/zip_format.h"

#include <libdeflate.h>

#include <cstring>

#include "data/base/gbk.h"

namespace tovk {

std::string EntryDisplayName(const ZipEntry& z) {
    // ASCII bytes read the same in GBK and UTF-8, so such names need no conversion.
    return (z.flags & 0x800) || IsAscii(z.name) ? z.name : GbkToUtf8(z.name);
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) { return libdeflate_crc32(crc, data, size); }

namespace zip {

std::string SystemText(int err) { return std::string("（系统信息：") + std::strerror(err) + "）"; }

}  // namespace zip
}  // namespace tovk
