#pragma once
// One running program per user: an exclusive flock on a lock file in the user's
// runtime folder ($XDG_RUNTIME_DIR/tovk.lock; without it, tovk-<uid>.lock in the
// temporary folder). The file is opened with O_CREAT | O_CLOEXEC | O_NOFOLLOW and
// mode 0600 and must be a regular file of this user. The lock is held until the
// object is destroyed or the process ends (a crash releases it too).
#include <filesystem>
#include <string>

namespace tovk {

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,     // this process is the one instance
        HeldElsewhere,  // another instance runs
        Failed,       // the lock file could not be used (see error)
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Result Acquire(std::string* error = nullptr);
    void Release();

    // The lock file's path for the current environment.
    static std::filesystem::path LockPath();

private:
    int fd_ = -1;
};

}  // namespace tovk
