#include "data/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tovk {
namespace {

std::atomic<unsigned> g_tempCounter{0};

std::string ErrText(int err) { return std::strerror(err); }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, WriteFn write)
    : target_(std::move(target)), write_(write ? write : &::write) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(std::string what, int err) {
    failed_ = true;
    error_ = what + ": " + target_.string() + ": " + ErrText(err);
    return false;
}

bool AtomicFile::Open() {
    if (fd_ >= 0) return true;
    std::filesystem::path dir = target_.parent_path();
    std::string base = "." + target_.filename().string() + ".~" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path t = dir / (base + "-" + std::to_string(g_tempCounter.fetch_add(1)) + ".tmp");
        int fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            size_ = 0;
            temp_ = std::move(t);
            failed_ = false;
            error_.clear();
            return true;
        }
        if (errno != EEXIST) return Fail("cannot create a temporary file", errno);
    }
    return Fail("cannot create a temporary file", EEXIST);
}

bool AtomicFile::Usable() {
    if (fd_ < 0 && !failed_) Fail("file not open", EBADF);
    return !failed_ && fd_ >= 0;
}

template <class WriteSome>
bool AtomicFile::WriteLoop(const void* data, size_t size, WriteSome writeSome) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = writeSome(p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail("cannot write", errno);
        }
        if (n == 0) return Fail("cannot write", EIO);
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (!Usable()) return false;
    return WriteLoop(data, size, [&](const char* p, size_t n) {
        ssize_t w = write_(fd_, p, n);
        if (w > 0) size_ += static_cast<uint64_t>(w);
        return w;
    });
}

bool AtomicFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!Usable()) return false;
    if (offset + size > size_) return Fail("cannot write", EINVAL);
    return WriteLoop(data, size, [&](const char* p, size_t n) {
        ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (w > 0) offset += static_cast<uint64_t>(w);
        return w;
    });
}

bool AtomicFile::Reserve(uint64_t size) {
    // fallocate(2), not posix_fallocate: the latter writes zeros where the file
    // system has no support, which costs more than it saves.
    return fd_ >= 0 && !failed_ && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
}

bool AtomicFile::Commit() {
    if (!Usable()) {
        Abandon();
        return false;
    }
    if (readOnly_) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || ::fchmod(fd_, st.st_mode & 07555) != 0) {
            Fail("cannot set permissions", errno);
            Abandon();
            return false;
        }
    }
    if (sync_ && ::fsync(fd_) != 0) {
        Fail("cannot flush", errno);
        Abandon();
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("cannot close", errno);
        Abandon();
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail("cannot replace", errno);
        Abandon();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                     WriteFn write) {
    AtomicFile f(target, write);
    bool ok = f.Open() && f.Write(bytes) && f.Commit();
    if (!ok && error) *error = f.Error();
    return ok;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace tovk
