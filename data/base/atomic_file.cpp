#include "data/base/atomic_file.h"

#include "data/base/posix_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tovk {
namespace {

std::atomic<unsigned> g_tempCounter{0};

std::string ErrText(int err) { return std::strerror(err); }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, WriteFn write)
    : target_(std::move(target)), write_(write ? write : &::write) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(std::string_view before, std::string_view after, int err) {
    failed_ = true;
    error_ = std::string(before) + "[" + target_.string() + "]" + std::string(after) + "：" + ErrText(err);
    return false;
}

bool AtomicFile::Open() {
    if (fd_.Valid()) return true;
    std::filesystem::path dir = target_.parent_path();
    // A short name of the program's own, not one derived from the target's: the
    // target's name may already be near the file system's limit of 255 bytes.
    std::string base = ".~tovk" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path t = dir / (base + "-" + std::to_string(g_tempCounter.fetch_add(1)) + ".tmp");
        // Read and write: Map needs both for a shared mapping.
        UniqueFd fd = OpenFile(t, O_RDWR | O_CREAT | O_EXCL);
        if (fd.Valid()) {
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
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail("无法用新内容替换文件", "", errno);
        Abandon();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicFile::Abandon() {
    Unmap();
    fd_.Reset();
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

bool CopyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error) {
    auto unreadable = [&] {
        if (error) *error = "无法读取文件[" + source.string() + "]";
        return false;
    };
    UniqueFd in = OpenFile(source, O_RDONLY);
    if (!in.Valid()) return unreadable();
    AtomicFile out(target);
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
