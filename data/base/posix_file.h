#pragma once
// The file layer: every read, write and open of a file descriptor in the program
// goes through these few functions, which retry calls interrupted by a signal
// (EINTR) and loop until a short read or write is complete. Errors are returned as
// errno values (0 = success), never thrown, so that each caller words its own
// message.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovk {

// The low-level write: same contract as POSIX write(2). Tests pass their own to make
// a write fail part-way.
using WriteFn = ssize_t (*)(int fd, const void* data, size_t size);

// Calls op until it does not fail with EINTR; returns its last result.
template <class Op>
auto RetryOnEintr(Op op) {
    for (;;) {
        auto r = op();
        if (!(r < 0 && errno == EINTR)) return r;
    }
}

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = o.Release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset();
    // Closes now; 0 or the errno of close(2) (whose failure can report a lost write).
    int Close();

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC added; an invalid descriptor with errno set on failure.
UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// Writes all size bytes at the current position. 0, or the errno of the first
// failure (EIO when a write makes no progress). written (when given) receives the
// bytes written before a failure too. write is write(2) unless given.
int WriteAll(int fd, const void* data, size_t size, WriteFn write = nullptr, uint64_t* written = nullptr);
// Writes all size bytes at offset, leaving the file position as it was.
int PwriteAll(int fd, const void* data, size_t size, uint64_t offset);
// Reads exactly size bytes at offset. 0, the errno, or EIO when the file ends first.
int PreadAll(int fd, void* data, size_t size, uint64_t offset);
// Reads up to size bytes at the current position: the count, 0 at the end of the
// file, -1 with errno on failure.
ssize_t ReadSome(int fd, void* data, size_t size);

// Reads a whole file. False when it cannot be opened or read; err (when given)
// receives the errno.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, int* err = nullptr);
// Appends bytes to path (created with mode when missing) in one write loop, so the
// bytes already in the file are never touched. 0 or the errno.
int AppendToFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0666);

}  // namespace tovk
