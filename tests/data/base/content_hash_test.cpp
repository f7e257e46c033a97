// The content hash: the published algorithm, and the same value however the bytes
// are handed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/base/content_hash.h"

using namespace tovk;

namespace {

// The published check of MurmurHash3 x64_128: the hashes of the first n bytes of
// 0, 1, ..., 255 (n = 0 … 255, seed 256 - n), laid end to end and hashed again with
// seed 0, begin with the 32-bit value 0x6384BA69. Any slip in the mixing, the tail or
// the finish changes it.
TEST(ContentHash, IsMurmurHash3x64_128) {
    uint8_t key[256];
    std::vector<uint8_t> hashes(256 * 16);
    for (int n = 0; n < 256; ++n) {
        key[n] = static_cast<uint8_t>(n);
        const ContentDigest d = HashBytes(key, static_cast<size_t>(n), static_cast<uint32_t>(256 - n));
        for (int b = 0; b < 8; ++b) {
            hashes[static_cast<size_t>(n * 16 + b)] = static_cast<uint8_t>(d.h1 >> (8 * b));
            hashes[static_cast<size_t>(n * 16 + 8 + b)] = static_cast<uint8_t>(d.h2 >> (8 * b));
        }
    }
    const ContentDigest all = HashBytes(hashes.data(), hashes.size());
    EXPECT_EQ(static_cast<uint32_t>(all.h1), 0x6384BA69u);
}

// Parts of any size, empty ones among them, give the value of the whole; one bit
// changed anywhere, or one byte more, gives another.
TEST(ContentHash, PartsOfAnySizeHashAsTheWhole) {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 7);
    const ContentDigest whole = HashBytes(bytes.data(), bytes.size());
    for (size_t part : {1u, 3u, 15u, 16u, 17u, 64u, 999u}) {
        ContentHash h;
        for (size_t at = 0; at < bytes.size(); at += part) {
            h.Update(bytes.data() + at, std::min(part, bytes.size() - at));
            h.Update(nullptr, 0);
        }
        EXPECT_EQ(h.Digest(), whole) << "parts of " << part;
    }
    for (size_t at : {0u, 15u, 16u, 500u, 999u}) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x10;
        EXPECT_FALSE(HashBytes(changed.data(), changed.size()) == whole) << "byte " << at;
    }
    EXPECT_FALSE(HashBytes(bytes.data(), bytes.size() - 1) == whole);
}

}  // namespace
