#pragma once
// A 128-bit hash of a run of bytes, fed in parts of any size: MurmurHash3 x64_128
// (Austin Appleby, placed in the public domain), the same value as hashing the whole
// run at once. Not a defence against someone who crafts collisions: it tells whether
// bytes are the ones seen before, with a chance of 2^-128 for a change to go unseen.
#include <cstddef>
#include <cstdint>

namespace tovk {

struct ContentDigest {
    uint64_t h1 = 0;
    uint64_t h2 = 0;
    bool operator==(const ContentDigest&) const = default;
};

class ContentHash {
public:
    explicit ContentHash(uint32_t seed = 0) : h1_(seed), h2_(seed) {}
    // Adds the next size bytes.
    void Update(const void* data, size_t size);
    // The hash of every byte added so far (more may still be added).
    ContentDigest Digest() const;

private:
    void Blocks(const uint8_t* p, size_t blocks);

    uint64_t h1_;
    uint64_t h2_;
    uint64_t length_ = 0;
    uint8_t tail_[16] = {};
    size_t tailSize_ = 0;  // bytes at tail_ that do not yet fill a block
};

// The hash of one run of bytes.
ContentDigest HashBytes(const void* data, size_t size, uint32_t seed = 0);

}  // namespace tovk
