#pragma once
// TFileIO: reader and writer of the project data file ("ATemp.dat").
//
// The file holds the tables of one project as named blobs behind a 28-byte header and
// a directory (layout in dataimage.h). TFileIO keeps only the path; every call opens
// the file anew.
//  - A load reads the whole file into one image; the records of the current layout
//    stay in it (the loaded items share it) instead of being copied out.
//  - A save reads the old file through a window of a few megabytes (only the header,
//    the directory, the sub-entries of bill-item blobs and the blobs it copies are
//    needed) and streams the new file's blobs through a buffer into a temporary file,
//    each sized when the save reaches it; the header and directory go in last, and the
//    file is renamed over the old one when complete.
//
// Before anything is read or written, the whole file is checked, in this order:
//  1. magic, major and minor version ("文件标示不对！", "文件大版本号不对！",
//     "文件小版本号不对！": DataFileFormatError);
//  2. N >= 0 and 28 + 64 N <= file length;
//  3. per entry: offset >= 0, size >= 0, offset + size <= length; no two entries of
//     the same name;
//  4. the blob of every project table (and every blob the caller reads) is whole
//     records of its stored layout, bill-item blobs parse exactly, and no layout is
//     newer than the current one (CheckStoredBlob).
// A damaged file throws DataFileDamagedError: nothing is appended, nothing written.
//
// Saving a table (SaveTable) replaces its blob (adding an entry at the end of the
// directory when the file has none of that name), copies every other blob as stored
// (entries keep their stored version), raises the save counter by one and leaves as
// many zero spare bytes at the end as the replaced blob had. Names compare byte for
// byte, case-sensitively.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "data/datalist.h"
#include "data/base/atomic_file.h"

namespace tovk {

class DeflateStream;

// How every data file is written: a temporary file in the same folder, renamed over
// the target when complete, so that a failed save or a crash of the program leaves
// the old file or the new one, never part of one. The file is not flushed to disk
// before the rename: the data file is a working copy in the Temp folder (the project
// archive is the lasting copy, and unpacking the archive writes the working files
// unflushed too), and flushing a large project would cost more than the save itself.
// The file's final size is reserved on disk at once, which makes writing a large file
// much cheaper than growing it page by page (only a hint: without it the write is
// the same, only slower).
// Opens the temporary file of a data file write of size bytes, set up as above; false
// (with file.Error()) when it cannot be created.
// A data file is rewritten at every save: the file it replaces is kept as the spare
// the next write goes over (AtomicFile::SetSpare).
inline bool OpenDataFileWrite(AtomicFile& file, uint64_t size) {
    file.SetSync(false);
    file.SetSpare(true);
    if (!file.Open()) return false;
    file.Reserve(size);
    return true;
}

class TFileIO {
public:
    // One table of a batched load or save: its name in the directory and its list.
    struct NamedTable {
        std::string_view name;
        TDataList* list;
    };

    // Binds to a file; touches nothing on disk.
    explicit TFileIO(std::string fileName);
    // Writes a new empty data file (28 bytes: magic, 1, 0, save counter 1, N = 0),
    // creating missing folders and replacing a file of that name, and binds to it.
    static std::unique_ptr<TFileIO> CreateNewFile(const std::string& fileName);

    const std::string& FileName() const { return fileName_; }

    // Appends to list the records of the entry named name; no such entry leaves the
    // list as it was.
    void LoadTable(std::string_view name, TDataList& list);
    // Replaces the blob of table name by the records of list and rewrites the file.
    void SaveTable(std::string_view name, const TDataList& list);

    // Loads several tables from one reading of the file; the same result as LoadTable
    // for each in turn.
    void LoadTables(std::span<const NamedTable> tables);
    // Saves several tables (distinct names) in one write; the file gets exactly the
    // bytes that SaveTable for each in turn would leave. beforeTable (may be empty) is
    // called with the table's index, in order, before each table is put into the new
    // file, and may fill that table: a table is sized when the save reaches it. The
    // data file is replaced by the new one after the last call. A failure leaves the
    // old file whole. stream (may be null) follows the writing of the new file, to
    // deflate it as it is written (its header and directory go in last).
    void SaveTables(std::span<const NamedTable> tables, const std::function<void(size_t)>& beforeTable,
                    DeflateStream* stream = nullptr);

    // ---- seams for tests ----
    // The low-level write of every save; write(2) unless replaced (nullptr restores it).
    void SetWriteFn(WriteFn write) { write_ = write; }
    // Images of this many bytes or more are refused (DataFileTooLargeError); 2 GiB,
    // since the format places blobs with 32-bit signed positions.
    void SetImageLimit(int64_t limit) { imageLimit_ = limit; }
    static constexpr int64_t kImageLimit = int64_t{1} << 31;

private:
    struct Parsed;
    // Reads and checks the file, whole (for loads) or through a window (for saves).
    std::unique_ptr<Parsed> ReadChecked(bool whole) const;
    void WriteImage(const uint8_t* data, size_t size) const;

    std::string fileName_;
    WriteFn write_ = nullptr;
    int64_t imageLimit_ = kImageLimit;
};

}  // namespace tovk
