#pragma once
// Deflating a large entry in pieces on several threads, by zlib at level 6: where the
// pieces lie, one piece's deflating, the pieces of a mapped file deflated on a few
// threads, and the CRC of the whole file joined from the pieces' CRCs.
//
// The pieces are a small first piece (64 KiB) and pieces of 4 MiB. Each piece has the
// 32 KiB before it as its dictionary and ends with a full flush (byte-aligned, not
// final), and an empty final block follows the last, so the pieces written in order
// are one standard deflate stream: the same bytes whichever thread deflated them,
// whenever, and from a mapping or from the file. The zip writer (zip_writer.h) writes
// them; a DeflateStream (deflate_stream.h) deflates them while the file is written.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/base/content_hash.h"
#include "data/base/posix_file.h"

namespace tovk {

// A large entry is deflated in pieces of this size on several threads (zlib, which
// can end a piece with a full flush and so continue one stream in the next).
inline constexpr size_t kDeflateChunk = 4u << 20;
// Entries up to this size are deflated in one piece.
inline constexpr size_t kChunkedFrom = 3 * kDeflateChunk;
// Most threads that deflate pieces.
inline constexpr unsigned kMaxDeflateThreads = 8;
// A piece is deflated with the end of the one before it as its dictionary, as the
// single stream would have it.
inline constexpr size_t kDictionary = 32 * 1024;
// The first piece is small for a file whose first bytes are written last (the data
// file's header and directory): it waits for them and is then deflated at once.
inline constexpr uint64_t kFirstPiece = 64 * 1024;
// After the last piece: an empty final block. Every piece ends with a full flush, so
// a piece deflated before the file's length was known may turn out to be the last.
inline constexpr uint8_t kEmptyFinalBlock[] = {0x03, 0x00};
// The size of a file whose length is not known yet: PieceEnd(i, kNoEnd) is the end
// of the whole piece i.
inline constexpr uint64_t kNoEnd = UINT64_MAX;

inline size_t PieceCount(uint64_t size) {
    return size <= kFirstPiece ? 1 : 1 + static_cast<size_t>((size - kFirstPiece + kDeflateChunk - 1) / kDeflateChunk);
}
inline uint64_t PieceStart(size_t i) { return i == 0 ? 0 : kFirstPiece + (i - 1) * uint64_t{kDeflateChunk}; }
// The end of piece i in a file of size bytes.
inline uint64_t PieceEnd(size_t i, uint64_t size) {
    return std::min<uint64_t>(size, kFirstPiece + i * uint64_t{kDeflateChunk});
}
// The first byte the deflating of piece i reads: its dictionary is the 32 KiB before it.
inline uint64_t PieceReadFrom(size_t i) { return PieceStart(i) - std::min<uint64_t>(kDictionary, PieceStart(i)); }

// The CRC of a file of size bytes up to the end of piece i: crc, that of the bytes
// before the piece, joined with pieceCrc, the piece's own.
inline uint32_t JoinPieceCrc(uint32_t crc, size_t i, uint64_t size, uint32_t pieceCrc) {
    return static_cast<uint32_t>(crc32_combine(crc, pieceCrc, static_cast<z_off_t>(PieceEnd(i, size) - PieceStart(i))));
}

// One deflated piece of a large entry.
struct DeflatedPiece {
    std::shared_ptr<uint8_t[]> out;  // shared with the pieces kept for the next save
    size_t size = 0;  // deflated bytes at out
    uint32_t crc = 0;
    // The hash of the bytes the piece was made from, its dictionary included
    // ([PieceReadFrom, PieceEnd)): a kept piece serves a later file only where that
    // file's bytes hash the same.
    ContentDigest source;
    bool done = false;
    bool ok = false;
};

// Where the bytes of a piece come from: a mapping of the whole file, or the file
// itself, read with pread into the deflating thread's buffers.
class PieceInput {
public:
    static PieceInput Mapped(const uint8_t* data) {
        PieceInput in;
        in.data_ = data;
        return in;
    }
    static PieceInput File(int fd) {
        PieceInput in;
        in.fd_ = fd;
        return in;
    }
    // n bytes at pos: in the mapping, or read into buffer (room for n); null when
    // they cannot be read.
    const uint8_t* Get(uint64_t pos, size_t n, uint8_t* buffer) const {
        if (data_) return data_ + pos;
        return buffer && PreadAll(fd_, buffer, n, pos) == 0 ? buffer : nullptr;
    }

private:
    const uint8_t* data_ = nullptr;
    int fd_ = -1;
};

// A raw deflate stream of level 6 with buffers for reading a piece from a file
// (the dictionary, then one part); one per deflating thread.
class PieceCompressor {
public:
    PieceCompressor();
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // Deflates piece i of a file of size bytes into p: with the 32 KiB before it as
    // its dictionary, as one stream over the whole file would have it, handed over in
    // parts, ending with a full flush (byte-aligned, not final). The pieces written
    // one after the other, then kEmptyFinalBlock, are one deflate stream, the same
    // whichever input the bytes come from. digest: also hash the bytes read, the
    // dictionary included, into p.source.
    bool Deflate(const PieceInput& in, size_t i, uint64_t size, DeflatedPiece& p, bool digest = false);
    // The hash of the bytes [from, end) of the file at fd, as Deflate makes it; false
    // when they cannot be read.
    bool Digest(int fd, uint64_t from, uint64_t end, ContentDigest& out);

private:
    uint8_t* Buffers();

    z_stream zs_{};
    bool ready_;
    std::unique_ptr<uint8_t[]> buffers_;
};

// Deflates the pieces of one mapped entry on a few threads; the writer waits for
// them in order.
class PieceDeflater {
public:
    PieceDeflater(const uint8_t* data, size_t size, unsigned threads);
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // Waits for piece i; null when it could not be deflated (out of memory).
    DeflatedPiece* Wait(size_t i);

private:
    void Work();

    PieceInput input_;
    size_t size_;
    std::vector<DeflatedPiece> pieces_;
    std::vector<std::thread> workers_;
    std::unique_ptr<PieceCompressor> own_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    bool inline_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
};

}  // namespace tovk
