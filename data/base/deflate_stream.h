#pragma once
// Deflating a file in pieces while it is being written (DeflateStream), and the
// pieces of its last packed version kept for the next (DeflatedPieceCache). The
// pieces are those the zip writer deflates from the finished file (deflate_pieces.h),
// so the entry is byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovk {

struct DeflatedPiece;

// The deflated pieces of a file that a DeflateStream followed and a packing took,
// kept for the streams of the file's later versions: a piece whose bytes, and the
// 32 KiB before them, are the same in the new version is taken as it was instead of
// being deflated again (the same bytes deflate to the same piece). Each piece keeps a
// 128-bit hash of exactly the bytes it was made from (ContentHash), and is taken
// only when the new version's bytes hash the same: what lies on the disk meanwhile,
// and what its status says, proves nothing. They are replaced when a packing takes a
// later stream's pieces, and stay until then.
class DeflatedPieceCache {
public:
    DeflatedPieceCache();
    ~DeflatedPieceCache();
    DeflatedPieceCache(const DeflatedPieceCache&) = delete;
    DeflatedPieceCache& operator=(const DeflatedPieceCache&) = delete;
    void Clear();

    // The streams' calls. The kept pieces (a copy: their memory is shared) and the
    // length of the file they were deflated from; false when none are kept.
    bool Get(std::vector<DeflatedPiece>& pieces, uint64_t& length) const;
    // Keeps the pieces of a file of length bytes in place of those kept before.
    void Keep(std::vector<DeflatedPiece>&& pieces, uint64_t length);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Deflates a file in pieces while it is being written, so that packing it next
// takes the deflated pieces instead of reading the whole file back and deflating it
// then. Each piece is deflated on a thread of the stream's as soon as its bytes and
// the 32 KiB before it are in the file, reading them back from the file (the writer
// copies nothing and never waits); pieces that read bytes the writer puts in last wait
// for them. The pieces are those packing the finished file makes: the entry is byte
// for byte the same. ZipWriter::AddFile takes them only for the very file the stream
// followed to its end (device, inode, size and modification time); otherwise, on one
// core, for a file too small for pieces, or when a piece failed, it deflates the file
// as without a stream.
class DeflateStream {
public:
    // threads: those that deflate the pieces, as ZipWriter::SetThreads (0: the cores
    // the process may use, at most 8); one fewer while the file is being written,
    // since the writing thread is busy, and the packing thread joins them when it
    // collects the pieces. With one thread nothing is deflated ahead.
    // earlier (may be null): the pieces of an earlier version of the file, taken
    // where the bytes are the same, and given this file's pieces once a packing took
    // them.
    explicit DeflateStream(unsigned threads = 0, DeflatedPieceCache* earlier = nullptr);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // The writer's calls. The file being written: fd open for reading (the stream
    // keeps a duplicate); its bytes [0, headEnd) are written last.
    void Begin(int fd, uint64_t headEnd);
    // Bytes [headEnd, end) are in the file and stay as they are.
    void Reached(uint64_t end);
    // The file is complete, its first bytes included, length bytes long, and written
    // no more.
    void Complete(uint64_t length);
    // The file will not be complete: what was deflated is dropped.
    void Abandon();
    // Whether a packing took the deflated pieces, and how many of them were the
    // earlier file's.
    bool Taken() const;
    size_t Reused() const;

    // The packing's call: when the stream followed the file open at fd to its end,
    // every piece of it (the calling thread deflates those no thread has taken yet,
    // then waits for the rest). False when the stream followed another file, a piece
    // failed or the stream gave up. The pieces are taken: a second call gives false.
    bool TakePieces(int fd, std::vector<DeflatedPiece>& out);

private:
    // True when the stream followed the file open at fd to its end.
    bool Follows(int fd) const;

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovk
