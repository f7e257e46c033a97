#pragma once
// Writing a file safely: the bytes go to a temporary file in the target's folder,
// which is flushed to disk and renamed over the target only when complete, and the
// folder is flushed after the rename. A failure at any step before the rename leaves
// the target as it was and removes the temporary file.
// The temporary file has a short name of its own (".~tovk<pid>-<n>.tmp"), so a target
// whose name is near the file system's limit can still be written; it is locked while
// it is written. Those a killed process left are removed when the folder is next
// written (of this user's, naming a process that no longer runs, locked by none).
// Error() is a message for the user: what failed and on which file, the system's text
// as a detail.
//
// Renaming replaces the target even when it is read-only or a symbolic link (the
// link itself is replaced, its target is not touched).
//
// A file rewritten often and large (the project's data file) may keep the file it
// replaces as a hidden spare beside it (".~<name>.spare") and write the next version
// over the spare: rewriting pages the system already holds for a file costs a
// fraction of writing a new file's pages, which the kernel must first allocate. The
// spare is kept only where the file system can exchange two names at once; where it
// refuses (exFAT, FAT, most FUSE and network file systems) the plain rename replaces
// the target and no spare is kept. The target is never part of a write; a spare that
// is a link, has other names or belongs to another user is removed, never written
// through.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/base/posix_file.h"

namespace tovk {

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target, WriteFn write = nullptr);
    ~AtomicFile();  // abandons an uncommitted temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (or takes the spare, see SetSpare). False (with
    // Error()) when it cannot be created.
    bool Open();
    // Before Open: write over the target's spare when there is one, and keep the
    // replaced target as the next spare (the two are exchanged atomically on Commit;
    // where the file system cannot, the old target goes as without a spare). A failed
    // write removes the spare.
    void SetSpare(bool spare) { spare_ = spare; }
    // Before the first Write: the writer fills the first n bytes later with WriteAt
    // (a header whose content is known last); Write appends from n on.
    bool Skip(uint64_t n);
    // Appends bytes; false on the first error (later calls keep failing).
    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written (headers whose sizes are known later).
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Reserves disk space for a file that will reach size bytes (fewer allocations
    // while writing). Only a hint: false when the file system cannot, and nothing
    // else changes.
    bool Reserve(uint64_t size);
    // Sizes the file to size bytes and maps it for writing, for a writer that produces
    // the whole content in place (no copy through a buffer). Only on a file nothing was
    // written to yet; the mapping lasts until Commit or Abandon, and Size() is size.
    // nullptr (with Error()) on failure; a size of 0 maps nothing and gives nullptr
    // without a failure.
    uint8_t* Map(uint64_t size);
    // Bytes written so far.
    uint64_t Size() const { return size_; }
    // Flush to disk before the rename (default true). A copy that can be made again
    // (files unpacked from an archive) may skip it.
    void SetSync(bool sync) { sync_ = sync; }
    // Removes the write permission of the new file before it is renamed.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Flushes, closes and renames over the target, then (when flushing) its folder.
    // After a failure the target is unchanged and the temporary file is gone, but
    // for a failed flush of the folder, which comes after the rename.
    bool Commit();
    // Closes and removes the temporary file; the target is untouched.
    void Abandon();

    // What failed, in Chinese, with the target's path and the system's error text:
    // "写入文件[<path>]失败：No space left on device".
    const std::string& Error() const { return error_; }
    const std::filesystem::path& TempPath() const { return temp_; }
    // The open temporary file, for reading back what was written (-1 when none).
    int Descriptor() const { return fd_.Valid() ? fd_.Get() : -1; }
    // The name of target's spare.
    static std::filesystem::path SparePath(const std::filesystem::path& target);

private:
    // Records the error before + "[" + target + "]" + after + "：" + system text.
    bool Fail(std::string_view before, std::string_view after, int err);
    bool Usable();
    // Opens the spare for writing over it; false (the spare removed) when there is
    // none fit for it.
    bool OpenSpare();
    // Renames the complete temporary file over the target; with a spare, keeps the
    // old target as the spare.
    bool Replace();
    // After the rename: flushes the target's folder when the file is flushed.
    bool SyncedFolder();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    WriteFn write_;
    void Unmap();

    UniqueFd fd_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    uint64_t size_ = 0;
    bool sync_ = true;
    bool readOnly_ = false;
    bool spare_ = false;
    bool onSpare_ = false;  // the temporary file is the spare, written over
    bool failed_ = false;
    std::string error_;
};

// Writes the whole file in one go through AtomicFile. error receives a message on
// failure when given. flush: as CopyFileAtomic's (a working copy need not be).
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error = nullptr, WriteFn write = nullptr, bool flush = true);

// Copies source over target through a temporary name, so target is either the old
// file or the whole copy. error receives a message on failure when given. flush:
// the copy reaches the disk before it replaces target; a working copy of a file that
// stays where it is need not.
bool CopyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string* error = nullptr, bool flush = true);

}  // namespace tovk
