#include "data/base/zip_crypto.h"

#include <array>

namespace tovk {
namespace {

// The CRC-32 table of the key update (the raw CRC step, without the inversions
// before and after that the CRC of data has).
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

ZipCryptoKeys::ZipCryptoKeys(std::string_view password) {
    for (char c : password) Update(static_cast<uint8_t>(c));
}

void ZipCryptoKeys::Update(uint8_t c) {
    k0_ = (k0_ >> 8) ^ kCrcTable[(k0_ ^ c) & 0xFF];
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = (k2_ >> 8) ^ kCrcTable[(k2_ ^ (k1_ >> 24)) & 0xFF];
}

}  // namespace tovk
