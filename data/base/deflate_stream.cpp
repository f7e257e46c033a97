#include "data/base/deflate_stream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "data/base/cpu.h"
#include "data/base/deflate_pieces.h"
#include "data/base/posix_file.h"

namespace tovk {
namespace {

// A stream holding more deflated bytes than this gives up, and the file is deflated
// when it is packed: a file that hardly deflates would otherwise be held twice.
constexpr uint64_t kMaxStreamHeld = uint64_t{256} << 20;

// Whether two looks at a file saw the same file, unchanged as far as its status tells.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

// ---------------------------------------------------------------- kept pieces

struct DeflatedPieceCache::State {
    std::vector<DeflatedPiece> pieces;  // each with the hash of the bytes it was made from
    uint64_t length = 0;                // of the file they were deflated from
    bool valid = false;
};

DeflatedPieceCache::DeflatedPieceCache() : state_(std::make_unique<State>()) {}
DeflatedPieceCache::~DeflatedPieceCache() = default;

void DeflatedPieceCache::Clear() {
    state_->pieces.clear();
    state_->valid = false;
}

bool DeflatedPieceCache::Get(std::vector<DeflatedPiece>& pieces, uint64_t& length) const {
    if (!state_->valid) return false;
    pieces = state_->pieces;
    length = state_->length;
    return true;
}

void DeflatedPieceCache::Keep(std::vector<DeflatedPiece>&& pieces, uint64_t length) {
    state_->pieces = std::move(pieces);
    state_->length = length;
    state_->valid = true;
}

// ---------------------------------------------------------------- the stream

struct DeflateStream::State {
    unsigned workers = 0;  // threads to deflate on while the file is written
    std::mutex mutex;
    std::condition_variable changed;
    UniqueFd fd;
    uint64_t headEnd = 0;
    uint64_t reached = 0;
    uint64_t length = 0;
    bool begun = false;
    bool complete = false;
    bool failed = false;
    bool stop = false;
    bool taken = false;
    struct stat identity {};
    std::vector<DeflatedPiece> pieces;
    std::vector<bool> claimed;
    size_t firstUnclaimed = 0;
    uint64_t held = 0;
    std::vector<std::thread> threads;
    // The pieces kept from an earlier save: a piece is taken from them when this
    // file's bytes for it, its dictionary included, hash as those it was made from.
    // They stay kept there until a packing takes this stream's pieces.
    DeflatedPieceCache* earlier = nullptr;
    std::vector<DeflatedPiece> reusable;
    uint64_t earlierLength = 0;
    size_t reused = 0;

    // The pieces whose bytes are all known to lie in the file's range.
    size_t Known() const {
        if (complete) return PieceCount(length);
        size_t n = 0;
        while (PieceEnd(n, kNoEnd) <= reached) ++n;
        return n;
    }
    // Whether every byte piece i's deflating reads is in the file for good.
    bool Ready(size_t i) const { return complete || (PieceEnd(i, kNoEnd) <= reached && PieceReadFrom(i) >= headEnd); }
    // Claims the first piece that can be deflated now; false when there is none.
    bool Claim(size_t& i) {
        if (failed || stop || !begun) return false;
        const size_t known = Known();
        if (claimed.size() < known) claimed.resize(known, false);
        for (size_t k = firstUnclaimed; k < known; ++k) {
            if (claimed[k] || !Ready(k)) continue;
            claimed[k] = true;
            while (firstUnclaimed < claimed.size() && claimed[firstUnclaimed]) ++firstUnclaimed;
            i = k;
            return true;
        }
        return false;
    }
    // Deflates piece i outside the lock, or takes the earlier piece i when the bytes
    // it would be deflated from (its dictionary included) hash as those the earlier
    // piece was made from, and keeps it. A failed piece gives the stream up.
    void Deflate(std::unique_lock<std::mutex>& lock, PieceCompressor& compressor, size_t i) {
        const uint64_t size = complete ? length : kNoEnd;
        const PieceInput input = PieceInput::File(fd.Get());
        const uint64_t from = PieceReadFrom(i), end = PieceEnd(i, size);
        // reusable is not changed once the threads run: the piece is read unlocked.
        const DeflatedPiece* before =
            i < reusable.size() && reusable[i].ok && PieceEnd(i, earlierLength) == end ? &reusable[i] : nullptr;
        const bool digest = earlier != nullptr;
        lock.unlock();
        DeflatedPiece piece;
        bool ok = false;
        ContentDigest now;
        if (before && compressor.Digest(fd.Get(), from, end, now) && now == before->source) {
            piece = *before;
            ok = true;
        } else {
            ok = compressor.Deflate(input, i, size, piece, digest);
            before = nullptr;
        }
        lock.lock();
        if (failed) {
            changed.notify_all();  // given up meanwhile: the pieces are gone
            return;
        }
        if (!ok || held + piece.size > kMaxStreamHeld) {
            Fail();
            return;
        }
        held += piece.size;
        reused += before ? 1 : 0;
        if (pieces.size() <= i) pieces.resize(i + 1);
        pieces[i] = std::move(piece);
        pieces[i].ok = true;
        pieces[i].done = true;
        changed.notify_all();
    }
    void Fail() {
        failed = true;
        pieces.clear();
        held = 0;
        changed.notify_all();
    }
    void Work() {
        ClearUpperVectorState();
        PieceCompressor compressor;
        std::unique_lock lock(mutex);
        for (;;) {
            size_t i = 0;
            changed.wait(lock, [&] { return stop || Claim(i); });
            if (stop) return;
            Deflate(lock, compressor, i);
        }
    }
};

DeflateStream::DeflateStream(unsigned threads, DeflatedPieceCache* earlier) : state_(std::make_unique<State>()) {
    const unsigned n = std::min(threads == 0 ? ProcessCores() : threads, kMaxDeflateThreads);
    // The thread that writes the file is busy until the file is complete; the
    // packing thread joins the others then. One core deflates when it packs.
    state_->workers = n > 1 ? n - 1 : 0;
    state_->earlier = earlier;
}

DeflateStream::~DeflateStream() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->changed.notify_all();
    for (std::thread& t : state_->threads) t.join();
}

void DeflateStream::Begin(int fd, uint64_t headEnd) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.begun || s.workers == 0) return;
    s.fd = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!s.fd.Valid()) return;
    // A copy (the pieces' memory is shared): the kept pieces stay for a later stream
    // should this one not be packed.
    if (s.earlier) s.earlier->Get(s.reusable, s.earlierLength);
    s.headEnd = headEnd;
    s.begun = true;
    try {
        for (unsigned i = 0; i < s.workers; ++i) s.threads.emplace_back([&s] { s.Work(); });
    } catch (const std::system_error&) {
        // Fewer threads; with none the file is deflated when it is packed.
        if (s.threads.empty()) s.Fail();
    }
}

void DeflateStream::Reached(uint64_t end) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.begun || s.failed || end <= s.reached) return;
    const size_t before = s.Known();
    s.reached = end;
    if (s.Known() != before) s.changed.notify_all();
}

void DeflateStream::Complete(uint64_t length) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.begun || s.failed) return;
    // What the file is when complete: packing takes the pieces only for this very file.
    if (::fstat(s.fd.Get(), &s.identity) != 0 || static_cast<uint64_t>(s.identity.st_size) != length ||
        length <= kChunkedFrom) {
        s.Fail();  // a small file is deflated in one piece when it is packed
        return;
    }
    s.length = length;
    s.reached = length;
    s.complete = true;
    s.changed.notify_all();
}

void DeflateStream::Abandon() {
    std::lock_guard lock(state_->mutex);
    state_->Fail();
}

bool DeflateStream::Follows(int fd) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    return s.complete && !s.failed && SameFile(st, s.identity);
}

bool DeflateStream::TakePieces(int fd, std::vector<DeflatedPiece>& out) {
    if (!Follows(fd)) return false;
    State& s = *state_;
    PieceCompressor compressor;  // the calling thread deflates what no thread has taken yet
    std::unique_lock lock(s.mutex);
    if (!s.complete) return false;
    for (size_t i = 0; s.Claim(i);) s.Deflate(lock, compressor, i);
    const size_t count = PieceCount(s.length);
    s.changed.wait(lock, [&] {
        if (s.failed) return true;
        if (s.pieces.size() < count) return false;
        for (size_t i = 0; i < count; ++i)
            if (!s.pieces[i].done) return false;
        return true;
    });
    if (s.failed) return false;
    out = s.pieces;
    // Kept for the next save of this file in place of the earlier ones (the pieces'
    // memory is shared).
    if (s.earlier) s.earlier->Keep(std::move(s.pieces), s.length);
    s.pieces.clear();
    s.reusable.clear();
    s.Fail();  // taken: a second packing deflates the file anew
    s.taken = true;
    return true;
}

bool DeflateStream::Taken() const {
    std::lock_guard lock(state_->mutex);
    return state_->taken;
}

size_t DeflateStream::Reused() const {
    std::lock_guard lock(state_->mutex);
    return state_->reused;
}

}  // namespace tovk
