/*
 * Lets one process per user hold an exclusive flock on a lock file. Acquire opens the file, checks
 * it and tries the lock; fd_ is the only state, and the lock lasts while it stays open. Release,
 * also run by the destructor, closes it but leaves the file on disk.
 */
#include "shell/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "data/base/number.h"

namespace tovk {

std::filesystem::path SingleInstanceLock::LockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset.
    if (runtime && *runtime) return std::filesystem::path(runtime) / "tovk.lock";
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / ("tovk-" + FormatInt(::getuid()) + ".lock");
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void SingleInstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(std::string* error) {
    // A repeated call gives up a lock already held before trying again.
    Release();
    const std::filesystem::path path = LockPath();
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + "[" + path.string() + "]：" + std::strerror(err);
        Release();
        return Result::Failed;
    };
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // after this process ends.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return fail("无法打开锁文件", errno);
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return fail("无法读取锁文件的属性", errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return fail("锁文件不是本用户的普通文件", EPERM);
    // LOCK_NB returns at once instead of waiting for the other holder.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            Release();
            return Result::HeldElsewhere;
        }
        return fail("无法锁定锁文件", err);
    }
    return Result::Acquired;
}

}  // namespace tovk
