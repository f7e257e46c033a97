/*
 * Deflates a large entry as separate pieces that join into one raw stream. PieceCompressor makes
 * one piece at a time with a zlib state it resets in between, and PieceDeflater runs a compressor
 * on each of its threads over a mapped file. The threads draw piece numbers from next_ and publish
 * results in pieces_ under mutex_, where Wait collects them. When no thread could be started, Wait
 * deflates the piece on the calling thread.
 */
#include "data/base/deflate_pieces.h"

#include <new>
#include <system_error>

#include "data/base/cpu.h"
#include "data/base/zip_format.h"

namespace tovk {
namespace {

// A piece is handed to zlib in parts of this size (read into a small buffer while
// the file is being written, so that the bytes are still in the cache when deflated).
constexpr size_t kFeed = 256 * 1024;

}  // namespace

// ---------------------------------------------------------------- one piece

PieceCompressor::PieceCompressor()
    : ready_(deflateInit2(&zs_, zip::kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {}

PieceCompressor::~PieceCompressor() {
    if (ready_) deflateEnd(&zs_);
}

uint8_t* PieceCompressor::Buffers() {
    if (!buffers_) buffers_.reset(new (std::nothrow) uint8_t[kDictionary + kFeed]);
    return buffers_.get();
}

bool PieceCompressor::Deflate(const PieceInput& in, size_t i, uint64_t size, DeflatedPiece& p, bool digest) {
    // The reset drops the previous piece's history but keeps the level and window, so a piece's
    // bytes do not depend on what this compressor did before.
    if (!ready_ || deflateReset(&zs_) != Z_OK) return false;
    const uint64_t from = PieceReadFrom(i), start = PieceStart(i), end = PieceEnd(i, size);
    ContentHash hash;
    // Piece 1 starts at 65536 and takes its dictionary from 32768; piece 0 has nothing before it.
    if (start > from) {
        const uint8_t* dict = in.Get(from, static_cast<size_t>(start - from), Buffers());
        if (!dict || deflateSetDictionary(&zs_, dict, static_cast<uInt>(start - from)) != Z_OK) return false;
        if (digest) hash.Update(dict, static_cast<size_t>(start - from));
    }
    // The bound of the piece's deflated bytes, and room for the flush's empty block.
    const size_t bound = deflateBound(&zs_, static_cast<uLong>(end - start)) + 16;
    p.out = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bound]);  // only the pages written are touched
    if (!p.out) return false;
    zs_.next_out = p.out.get();
    zs_.avail_out = static_cast<uInt>(bound);
    uint32_t crc = 0;
    for (uint64_t pos = start; pos < end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kFeed, end - pos));
        // A mapping ignores the buffer, so a failed allocation matters only when reading from a
        // file.
        const uint8_t* part = in.Get(pos, n, Buffers() ? Buffers() + kDictionary : nullptr);
        if (!part) return false;
        crc = Crc32(crc, part, n);
        if (digest) hash.Update(part, n);
        zs_.next_in = const_cast<Bytef*>(part);
        zs_.avail_in = static_cast<uInt>(n);
        pos += n;
        // Input left over or a full output buffer means the flush may be incomplete, so the piece
        // is refused.
        if (deflate(&zs_, pos == end ? Z_FULL_FLUSH : Z_NO_FLUSH) != Z_OK || zs_.avail_in != 0 || zs_.avail_out == 0)
            return false;
    }
    p.size = bound - zs_.avail_out;
    p.crc = crc;
    if (digest) p.source = hash.Digest();
    return true;
}

// The parts differ in size from those in Deflate, which does not change the hash.
bool PieceCompressor::Digest(int fd, uint64_t from, uint64_t end, ContentDigest& out) {
    uint8_t* buffer = Buffers();
    if (!buffer) return false;
    ContentHash hash;
    for (uint64_t pos = from; pos < end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kDictionary + kFeed, end - pos));
        if (PreadAll(fd, buffer, n, pos) != 0) return false;
        hash.Update(buffer, n);
        pos += n;
    }
    out = hash.Digest();
    return true;
}

// ---------------------------------------------------------------- the pieces of a mapped file

PieceDeflater::PieceDeflater(const uint8_t* data, size_t size, unsigned threads)
    : input_(PieceInput::Mapped(data)), size_(size), pieces_(PieceCount(size)) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(threads, pieces_.size()));
    try {
        // Started in the body, when next_, stop_, the mutex and the condition variable are already
        // constructed.
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked; with none at all the caller deflates on its own.
        if (workers_.empty()) inline_ = true;
    }
}

PieceDeflater::~PieceDeflater() {
    // Read only between pieces: joining waits for those being deflated.
    stop_ = true;
    for (std::thread& t : workers_) t.join();
}

DeflatedPiece* PieceDeflater::Wait(size_t i) {
    if (inline_) {
        if (!own_) own_ = std::make_unique<PieceCompressor>();
        pieces_[i].ok = own_->Deflate(input_, i, size_, pieces_[i]);
        pieces_[i].done = true;
    } else {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pieces_[i].done; });
    }
    // The pointer stays good as long as the deflater, since pieces_ is never resized.
    return pieces_[i].ok ? &pieces_[i] : nullptr;
}

void PieceDeflater::Work() {
    ClearUpperVectorState();
    PieceCompressor compressor;
    // fetch_add gives each index to one thread only.
    for (size_t i; !stop_ && (i = next_.fetch_add(1)) < pieces_.size();) {
        DeflatedPiece piece;
        const bool ok = compressor.Deflate(input_, i, size_, piece);
        std::lock_guard lock(mutex_);
        // The move overwrites the flags too, so ok and done are set after it.
        pieces_[i] = std::move(piece);
        pieces_[i].ok = ok;
        pieces_[i].done = true;
        done_.notify_all();
    }
}

}  // namespace tovk
