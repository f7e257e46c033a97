/*
 * Turns single POSIX calls, which may transfer only part of what was asked, into complete
 * transfers on a descriptor. The whole-file helpers open through OpenFile, hold the result in a
 * UniqueFd so that each return path closes it, and move their data with the loops and reads
 * defined here. Error codes are taken from errno straight after the failing call, before a later
 * call can change it.
 */
#include "data/base/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovk {

// The result of close is dropped here, so a caller that must learn of a failed close calls Close
// first.
void UniqueFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int UniqueFd::Close() {
    if (fd_ < 0) return 0;
    // close(2) is not retried: on Linux the descriptor is gone even after EINTR.
    int rc = ::close(Release());
    return rc == 0 || errno == EINTR ? 0 : errno;
}

UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode) {
    return UniqueFd(RetryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }));
}

int WriteAll(int fd, const void* data, size_t size, WriteFn write, uint64_t* written) {
    if (!write) write = &::write;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = RetryOnEintr([&] { return write(fd, p, size); });
        if (n < 0) return errno;
        // No progress on a non-empty request would otherwise repeat forever.
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<size_t>(n);
        // Added to what the caller's counter already holds, so the caller must initialise it.
        if (written) *written += static_cast<uint64_t>(n);
    }
    return 0;
}

int PwriteAll(int fd, const void* data, size_t size, uint64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = RetryOnEintr([&] { return ::pwrite(fd, p, size, static_cast<off_t>(offset)); });
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        size -= static_cast<size_t>(n);
        // pwrite does not move the file position, so the offset has to advance along with the
        // data.
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

int PreadAll(int fd, void* data, size_t size, uint64_t offset) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = RetryOnEintr([&] { return ::pread(fd, p, size, static_cast<off_t>(offset)); });
        if (n < 0) return errno;
        if (n == 0) return EIO;  // the file ends (or shrank while it was read)
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

ssize_t ReadSome(int fd, void* data, size_t size) {
    return RetryOnEintr([&] { return ::read(fd, data, size); });
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, int* err) {
    out.clear();
    // The error is passed by value, so it is fixed before the clearing and before the descriptor
    // is closed on return.
    auto fail = [&](int e) {
        out.clear();
        if (err) *err = e;
        return false;
    };
    UniqueFd fd = OpenFile(path, O_RDONLY);
    if (!fd.Valid()) return fail(errno);
    // One read into a buffer of the file's size when it has one; files that report
    // none (pipes, /proc) are read in pieces until the end.
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size) + 1);
    char buf[65536];
    for (;;) {
        // With at least 16384 bytes of spare capacity the read goes straight into out. For a 1 MiB
        // file one read can fill nearly all of the reserved space, and the read that finds the end
        // then goes through buf.
        if (out.capacity() - out.size() >= sizeof buf / 4) {
            const size_t before = out.size();
            out.resize(out.capacity());
            ssize_t n = ReadSome(fd.Get(), out.data() + before, out.size() - before);
            // Cuts the string back to the bytes that really arrived; after an error or at the end
            // that is none.
            out.resize(before + (n > 0 ? static_cast<size_t>(n) : 0));
            if (n < 0) return fail(errno);
            if (n == 0) break;
            continue;
        }
        ssize_t n = ReadSome(fd.Get(), buf, sizeof buf);
        if (n < 0) return fail(errno);
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

int AppendToFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    // O_APPEND makes the system place each write at the current end, even if the file has grown
    // since it was opened.
    UniqueFd fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, mode);
    if (!fd.Valid()) return errno;
    int err = WriteAll(fd.Get(), bytes.data(), bytes.size());
    int closeErr = fd.Close();
    // The file is closed even after a failed write, and the write's error, being the earlier one,
    // takes precedence.
    return err ? err : closeErr;
}

}  // namespace tovk
