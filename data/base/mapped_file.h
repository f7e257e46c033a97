#pragma once
// A read-only mapping of a whole file (nothing for an empty file): the archive the
// zip reader reads, and each file the zip writer adds.
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tovk {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() {
        if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps size bytes of fd; 0 or the errno.
    int Map(int fd, size_t size) {
        if (size == 0) return 0;
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) return errno;
        data_ = static_cast<const uint8_t*>(p);
        size_ = size;
        return 0;
    }
    // Gives up the mapping: the caller unmaps it.
    const uint8_t* Release() {
        const uint8_t* d = data_;
        data_ = nullptr;
        return d;
    }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace tovk
