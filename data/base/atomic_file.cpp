#include "data/base/atomic_file.h"

#include "data/base/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovk {
namespace {

std::atomic<unsigned> g_tempCounter{0};

// Temporary files are named kTempPrefix + pid + "-" + counter + kTempSuffix.
constexpr std::string_view kTempPrefix = ".~tovk";
constexpr std::string_view kTempSuffix = ".tmp";

std::string ErrText(int err) { return std::strerror(err); }

// The permission bits a file created with mode 0666 gets: read before main, while no
// other thread can change the process's mask in between.
const mode_t g_newFileMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

bool IsRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The process that named a temporary file, or 0 when name is no temporary file's.
pid_t TempFileOwner(std::string_view name) {
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return 0;
    name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return 0;
    for (char c : name.substr(dash + 1))
        if (c < '0' || c > '9') return 0;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
    return ec == std::errc() && end == name.data() + dash && pid > 0 ? pid : 0;
}

// Removes the temporary files a save left in dir when its process was killed (they
// are never renamed and would stay there, as large as the file they were to become):
// those of this user's that name a process which no longer runs and that no process
// holds locked (a writer locks its temporary file, so one of another machine that
// shares the folder stays). Nothing is reported: it is tidying only.
void RemoveLeftoverTempFiles(const std::filesystem::path& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(d)) {
        const pid_t owner = TempFileOwner(e->d_name);
        if (owner == 0 || owner == self) continue;
        if (::kill(owner, 0) == 0 || errno == EPERM) continue;  // it still runs
        UniqueFd fd(RetryOnEintr(
            [&] { return ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
        struct stat st {};
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;  // being written
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

// Flushes a folder's entries to disk, so that a rename in it lasts through a power
// cut. 0 or the errno.
int SyncFolder(const std::filesystem::path& dir) {
    UniqueFd fd = OpenFile(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY);
    if (!fd.Valid()) return errno;
    if (RetryOnEintr([&] { return ::fsync(fd.Get()); }) != 0) return errno;
    return 0;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, WriteFn write)
    : target_(std::move(target)), write_(write ? write : &::write) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(std::string_view before, std::string_view after, int err) {
    failed_ = true;
    error_ = std::string(before) + "[" + target_.string() + "]" + std::string(after) + "：" + ErrText(err);
    return false;
}

std::filesystem::path AtomicFile::SparePath(const std::filesystem::path& target) {
    return target.parent_path() / (".~" + target.filename().string() + ".spare");
}

bool AtomicFile::OpenSpare() {
    const std::filesystem::path spare = SparePath(target_);
    if (spare.filename().native().size() > 255) return false;  // longer than a name can be
    struct stat named {};
    if (::lstat(spare.c_str(), &named) != 0) return false;  // none yet
    // Only a plain file of this user's with no other name is written over; anything
    // else at the spare's name goes (a link goes itself, what it names is not touched).
    UniqueFd fd;
    struct stat st {};
    const bool fit = S_ISREG(named.st_mode) && named.st_nlink == 1 && named.st_uid == ::geteuid() &&
                     (fd = OpenFile(spare, O_RDWR | O_NOFOLLOW | O_NONBLOCK)).Valid() &&
                     ::fstat(fd.Get(), &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
                     st.st_nlink == 1 &&
                     ((st.st_mode & 07777) == g_newFileMode || ::fchmod(fd.Get(), g_newFileMode) == 0);
    if (!fit) {
        fd.Reset();
        ::unlink(spare.c_str());
        return false;
    }
    fd_ = std::move(fd);
    size_ = 0;
    temp_ = spare;
    onSpare_ = true;
    failed_ = false;
    error_.clear();
    return true;
}

bool AtomicFile::Open() {
    if (fd_.Valid()) return true;
    std::filesystem::path dir = target_.parent_path();
    RemoveLeftoverTempFiles(dir);
    if (spare_ && OpenSpare()) return true;
    // A short name of the program's own, not one derived from the target's: the
    // target's name may already be near the file system's limit of 255 bytes.
    const std::string base = std::string(kTempPrefix) + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path t =
            dir / (base + "-" + std::to_string(g_tempCounter.fetch_add(1)) + std::string(kTempSuffix));
        // Read and write: Map needs both for a shared mapping.
        UniqueFd fd = OpenFile(t, O_RDWR | O_CREAT | O_EXCL);
        if (fd.Valid()) {
            // Held while the file is written: tells a process that tidies the folder
            // that the file is in use (where the file system cannot lock, the
            // process id in the name tells).
            ::flock(fd.Get(), LOCK_EX | LOCK_NB);
            fd_ = std::move(fd);
            size_ = 0;
            temp_ = std::move(t);
            failed_ = false;
            error_.clear();
            return true;
        }
        if (errno != EEXIST) return Fail("无法为文件", "创建临时文件", errno);
    }
    return Fail("无法为文件", "创建临时文件", EEXIST);
}

bool AtomicFile::Usable() {
    if (!fd_.Valid() && !failed_) Fail("文件", "没有打开", EBADF);
    return !failed_ && fd_.Valid();
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (!Usable()) return false;
    if (map_) return Fail("写入文件", "失败", EINVAL);  // the content is written through the mapping
    int err = WriteAll(fd_.Get(), data, size, write_, &size_);
    return err == 0 || Fail("写入文件", "失败", err);
}

bool AtomicFile::Skip(uint64_t n) {
    if (!Usable()) return false;
    if (size_ != 0 || map_) return Fail("写入文件", "失败", EINVAL);
    if (::lseek(fd_.Get(), static_cast<off_t>(n), SEEK_SET) < 0) return Fail("写入文件", "失败", errno);
    size_ = n;
    return true;
}

bool AtomicFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!Usable()) return false;
    if (offset + size > size_) return Fail("写入文件", "失败", EINVAL);
    int err = PwriteAll(fd_.Get(), data, size, offset);
    return err == 0 || Fail("写入文件", "失败", err);
}

uint8_t* AtomicFile::Map(uint64_t size) {
    if (!Usable()) return nullptr;
    if (size_ != 0 || map_) {
        Fail("无法把文件", "映射到内存", EINVAL);
        return nullptr;
    }
    if (size == 0) return nullptr;
    if (size > SIZE_MAX) {
        Fail("无法把文件", "映射到内存", EFBIG);
        return nullptr;
    }
    // The blocks are allocated at once (fewer and larger allocations than page by page
    // through the mapping); a file system that cannot still gets the size.
    if (::fallocate(fd_.Get(), 0, 0, static_cast<off_t>(size)) != 0 &&
        ::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0) {
        Fail("写入文件", "失败", errno);
        return nullptr;
    }
    void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_.Get(), 0);
    if (p == MAP_FAILED) {
        Fail("无法把文件", "映射到内存", errno);
        return nullptr;
    }
    map_ = p;
    mapSize_ = static_cast<size_t>(size);
    size_ = size;
    return static_cast<uint8_t*>(p);
}

void AtomicFile::Unmap() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
}

bool AtomicFile::Reserve(uint64_t size) {
    // fallocate(2), not posix_fallocate: the latter writes zeros where the file
    // system has no support, which costs more than it saves.
    return fd_.Valid() && !failed_ && ::fallocate(fd_.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
}

bool AtomicFile::Commit() {
    if (!Usable()) {
        Abandon();
        return false;
    }
    // The mapping's pages are already the file's: unmapping writes nothing, and a
    // flush below covers them.
    Unmap();
    if (readOnly_) {
        struct stat st {};
        if (::fstat(fd_.Get(), &st) != 0 || ::fchmod(fd_.Get(), st.st_mode & 07555) != 0) {
            Fail("无法设置文件", "的只读属性", errno);
            Abandon();
            return false;
        }
    }
    // A spare written over may be longer than what was written now.
    if (onSpare_ && ::ftruncate(fd_.Get(), static_cast<off_t>(size_)) != 0) {
        Fail("写入文件", "失败", errno);
        Abandon();
        return false;
    }
    if (sync_ && RetryOnEintr([&] { return ::fsync(fd_.Get()); }) != 0) {
        Fail("无法把文件", "写入磁盘", errno);
        Abandon();
        return false;
    }
    if (int err = fd_.Close(); err != 0) {
        Fail("关闭文件", "失败", err);
        Abandon();
        return false;
    }
    return Replace();
}

bool AtomicFile::Replace() {
    // The old target becomes the spare when both are plain files and the file system
    // can exchange two names at once; otherwise (exFAT, FAT, most FUSE and network
    // file systems refuse the exchange) it is replaced as without a spare.
    if (spare_ && IsRegularFile(target_) &&
        ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        const std::filesystem::path spare = SparePath(target_);
        if (temp_ != spare && ::rename(temp_.c_str(), spare.c_str()) != 0) ::unlink(temp_.c_str());
        temp_.clear();
        onSpare_ = false;
        return SyncedFolder();
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail("无法用新内容替换文件", "", errno);
        Abandon();
        return false;
    }
    temp_.clear();
    onSpare_ = false;
    return SyncedFolder();
}

bool AtomicFile::SyncedFolder() {
    if (!sync_) return true;
    // The new name reaches the disk only with its folder: flushed, a power cut after
    // the save cannot bring the old file back. A file system that cannot flush a
    // folder has nothing to flush; only a failed write is a failure.
    const int err = SyncFolder(target_.parent_path());
    if (err == EIO || err == ENOSPC || err == EDQUOT) return Fail("无法把文件", "所在的文件夹写入磁盘", err);
    return true;
}

void AtomicFile::Abandon() {
    Unmap();
    fd_.Reset();
    if (!temp_.empty()) {
        // A spare written over in part is removed like any temporary file.
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    onSpare_ = false;
}

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                     WriteFn write, bool flush) {
    AtomicFile f(target, write);
    f.SetSync(flush);
    bool ok = f.Open() && f.Write(bytes) && f.Commit();
    if (!ok && error) *error = f.Error();
    return ok;
}

bool CopyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                    bool flush) {
    auto unreadable = [&] {
        if (error) *error = "无法读取文件[" + source.string() + "]";
        return false;
    };
    UniqueFd in = OpenFile(source, O_RDONLY);
    if (!in.Valid()) return unreadable();
    AtomicFile out(target);
    out.SetSync(flush);
    if (!out.Open()) {
        if (error) *error = out.Error();
        return false;
    }
    // Piece by piece: a file from a disc or a user's folder can be larger than memory.
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ReadSome(in.Get(), buffer.data(), buffer.size());
        if (n < 0) return unreadable();  // out abandons its temporary file
        if (n == 0) break;
        if (!out.Write(buffer.data(), static_cast<size_t>(n))) {
            if (error) *error = out.Error();
            return false;
        }
    }
    if (!out.Commit()) {
        if (error) *error = out.Error();
        return false;
    }
    return true;
}

}  // namespace tovk
