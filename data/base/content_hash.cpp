/*
 * Hashes bytes in 16-byte blocks, keeping two 64-bit halves of state between calls. Update
 * completes a block left in tail_, passes whole blocks to Blocks straight from the caller's
 * memory, and keeps the last 0 to 15 bytes in tail_. Digest mixes that tail and the total length
 * into copies of the state, so Update may go on afterwards.
 */
#include "data/base/content_hash.h"

#include <cstring>

namespace tovk {
namespace {

constexpr uint64_t kC1 = 0x87c37b91114253d5ull;
constexpr uint64_t kC2 = 0x4cf5ad432745937full;

inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A little-endian 64-bit word, as the algorithm reads its blocks.
inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    // Copied, since p may lie at any alignment within the caller's bytes.
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline uint64_t Mix1(uint64_t k1) { return Rotl(k1 * kC1, 31) * kC2; }
inline uint64_t Mix2(uint64_t k2) { return Rotl(k2 * kC2, 33) * kC1; }

inline uint64_t Final64(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

}  // namespace

void ContentHash::Blocks(const uint8_t* p, size_t blocks) {
    uint64_t h1 = h1_, h2 = h2_;
    for (size_t i = 0; i < blocks; ++i, p += 16) {
        h1 ^= Mix1(Load64(p));
        h1 = Rotl(h1, 27) + h2;
        h1 = h1 * 5 + 0x52dce729;
        h2 ^= Mix2(Load64(p + 8));
        h2 = Rotl(h2, 31) + h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    h1_ = h1;
    h2_ = h2;
}

void ContentHash::Update(const void* data, size_t size) {
    if (size == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    length_ += size;
    if (tailSize_ > 0) {
        // With 10 bytes held and 20 arriving, n is 6: the block is hashed, no whole block follows,
        // and the other 14 bytes become the new tail.
        const size_t n = size < 16 - tailSize_ ? size : 16 - tailSize_;
        std::memcpy(tail_ + tailSize_, p, n);
        tailSize_ += n;
        p += n;
        size -= n;
        if (tailSize_ < 16) return;
        Blocks(tail_, 1);
        tailSize_ = 0;
    }
    Blocks(p, size / 16);
    tailSize_ = size % 16;
    std::memcpy(tail_, p + (size - tailSize_), tailSize_);
}

ContentDigest ContentHash::Digest() const {
    uint64_t h1 = h1_, h2 = h2_;
    uint64_t k1 = 0, k2 = 0;
    // Puts the bytes where Load64 would have: of 9 held bytes, tail_[8] enters k2 unshifted and
    // the first eight fill k1.
    for (size_t i = tailSize_; i > 8; --i) k2 |= uint64_t{tail_[i - 1]} << (8 * (i - 9));
    for (size_t i = tailSize_ < 8 ? tailSize_ : 8; i > 0; --i) k1 |= uint64_t{tail_[i - 1]} << (8 * (i - 1));
    if (tailSize_ > 8) h2 ^= Mix2(k2);
    if (tailSize_ > 0) h1 ^= Mix1(k1);
    h1 ^= length_;
    h2 ^= length_;
    h1 += h2;
    h2 += h1;
    h1 = Final64(h1);
    h2 = Final64(h2);
    h1 += h2;
    h2 += h1;
    return {h1, h2};
}

ContentDigest HashBytes(const void* data, size_t size, uint32_t seed) {
    ContentHash h(seed);
    h.Update(data, size);
    return h.Digest();
}

}  // namespace tovk
