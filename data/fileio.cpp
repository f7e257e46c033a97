#include "data/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <span>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/base/deflate_stream.h"
#include "data/base/number.h"
#include "data/base/posix_file.h"

namespace tovk {

namespace {

constexpr uint8_t kMagic[6] = {5, 'R', 'X', 'Y', 'Q', 'B'};
constexpr int64_t kMagicField = 16;  // length byte + 15 characters
// A save streams the new file through a buffer of this size.
constexpr size_t kStreamBuffer = size_t{4} << 20;

// Where file offset 0 lies past an 8-byte boundary in a read image: blobs start at
// 28 + 64 N plus whole records, so this puts their records on the boundary their
// Double fields need, and records read in place are aligned.
constexpr size_t kImageShift = 4;

// Index of the first directory entry named name, -1 when there is none.
int64_t FindEntry(const std::vector<TDirEntry>& entries, std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Name() == name) return static_cast<int64_t>(i);
    return -1;
}

// The bytes of the data file: read whole into one image (a load keeps it as the
// storage of its records), or read on demand through a window of kStreamBuffer bytes
// that moves forward (a save reads only the header, the directory, the sub-entries of
// bill-item blobs and the blobs it copies, and so needs no memory of the file's size).
class FileBytes {
public:
    // Opens the file; nothing is read yet.
    FileBytes(const std::string& path, bool whole) : path_(path) {
        fd_ = OpenFile(path, O_RDONLY);
        if (!fd_.Valid()) Fail("无法打开数据文件 ", errno);
        struct stat st;
        if (::fstat(fd_.Get(), &st) != 0) Fail("无法读取数据文件 ", errno);
        if (!S_ISREG(st.st_mode)) throw DataFileIOError("数据文件 " + path_ + " 不是普通文件");
        length_ = static_cast<int64_t>(st.st_size);
        if (!whole) window_ = ByteImage(kStreamBuffer);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // The first up to 28 bytes of the file, read on their own so that the header is
    // checked before a large file is read.
    std::span<const uint8_t> Header() {
        const auto n = static_cast<size_t>(std::min(length_, kHeaderSize));
        ReadAt(0, header_, n);
        return {header_, n};
    }
    // Reads the whole file into the image; At then serves from it.
    void ReadWhole() {
        image_ = ByteImage(static_cast<size_t>(length_), kImageShift);
        ReadAt(0, image_.data(), image_.size());
    }

    int64_t Length() const { return length_; }
    // The whole file; empty when it is read through the window.
    const ByteImage& Image() const { return image_; }
    // n bytes at pos, inside the file; n at most kStreamBuffer. Valid until the next call.
    const uint8_t* At(int64_t pos, int64_t n) {
        if (pos < 0 || n < 0 || n > length_ - pos || static_cast<uint64_t>(n) > kStreamBuffer)
            throw std::logic_error("data file: read outside the file");
        if (image_.Block()) return image_.data() + pos;
        assert(window_.Block());  // a load reads the whole file before anything past the header
        if (pos < windowStart_ || pos + n > windowEnd_) {
            const int64_t size = std::min<int64_t>(static_cast<int64_t>(kStreamBuffer), length_ - pos);
            ReadAt(pos, window_.data(), static_cast<size_t>(size));
            windowStart_ = pos;
            windowEnd_ = pos + size;
        }
        return window_.data() + (pos - windowStart_);
    }

private:
    [[noreturn]] void Fail(const char* what, int err, const std::string& where = "") const {
        throw DataFileIOError(what + path_ + where + "（系统信息：" + std::generic_category().message(err) + "）");
    }
    void ReadAt(int64_t pos, uint8_t* out, size_t size) {
        // EIO also when the file shrank while it was read.
        if (int err = PreadAll(fd_.Get(), out, size, static_cast<uint64_t>(pos)); err != 0)
            Fail("读取数据文件 ", err, " 的第 " + FormatInt(pos) + " 字节起失败");
    }

    std::string path_;
    UniqueFd fd_;
    int64_t length_ = 0;
    uint8_t header_[kHeaderSize] = {};
    ByteImage image_;
    ByteImage window_;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = 0;
};

}  // namespace

// The file as read and checked: its image, the save counter and the directory.
struct TFileIO::Parsed {
    explicit Parsed(const std::string& path, bool whole) : bytes(path, whole) {}
    FileBytes bytes;
    uint8_t magicTail[kMagicField - sizeof kMagic] = {};  // bytes 6..15, kept by a save
    int32_t counter = 0;
    std::vector<TDirEntry> entries;

    int64_t Find(std::string_view name) const { return FindEntry(entries, name); }
};

TFileIO::TFileIO(std::string fileName) : fileName_(std::move(fileName)) {}

std::unique_ptr<TFileIO> TFileIO::CreateNewFile(const std::string& fileName) {
    std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) throw DataFileIOError("无法创建文件夹 " + parent.string() + "（系统信息：" + ec.message() + "）");
    }
    uint8_t header[kHeaderSize] = {};
    ImageWriter w(header, sizeof header);
    w.Put(kMagic, sizeof kMagic);
    w.Zeros(kMagicField - static_cast<int64_t>(sizeof kMagic));
    w.U16(1);
    w.U16(0);
    w.I32(1);
    w.I32(0);
    auto io = std::make_unique<TFileIO>(fileName);
    io->WriteImage(header, sizeof header);
    return io;
}

std::unique_ptr<TFileIO::Parsed> TFileIO::ReadChecked(bool whole) const {
    auto parsed = std::make_unique<Parsed>(fileName_, whole);
    Parsed& f = *parsed;
    const int64_t length = f.bytes.Length();

    // 1. Header, read on its own before anything else.
    const std::span<const uint8_t> head = f.bytes.Header();
    if (length < kMagicField || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0)
        throw DataFileFormatError("文件标示不对！");
    ImageReader header(head.data(), head.size());
    header.Seek(sizeof kMagic);
    std::memcpy(f.magicTail, header.Take(sizeof f.magicTail), sizeof f.magicTail);
    if (header.U16() != 1) throw DataFileFormatError("文件大版本号不对！");
    if (header.U16() != 0) throw DataFileFormatError("文件小版本号不对！");
    f.counter = header.I32();
    const int32_t n = header.I32();
    // No save writes a file this large, and blobs are placed with 32-bit positions:
    // refused before it is read.
    if (length >= kImageLimit) throw DataFileTooLargeError(fileName_, length);
    if (whole) f.bytes.ReadWhole();

    // 2. Directory.
    if (n < 0 || kHeaderSize + kEntrySize * n > length)
        throw DataFileDamagedError("", -1, 24, "目录项数超出文件范围");
    f.entries.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        f.entries.push_back(TDirEntry::Decode(f.bytes.At(kHeaderSize + kEntrySize * i, kEntrySize), i));

    // 3. Every entry inside the file; names unique.
    for (const TDirEntry& e : f.entries)
        if (e.offset < 0 || e.size < 0 || e.offset > length || e.size > length - e.offset)
            throw DataFileDamagedError(std::string(e.Name()), e.index, kHeaderSize + kEntrySize * e.index,
                                       "数据块超出文件末尾");
    std::vector<const TDirEntry*> byName;
    byName.reserve(f.entries.size());
    for (const TDirEntry& e : f.entries) byName.push_back(&e);
    std::sort(byName.begin(), byName.end(), [](const TDirEntry* a, const TDirEntry* b) {
        return a->Name() != b->Name() ? a->Name() < b->Name() : a->index < b->index;
    });
    for (size_t i = 1; i < byName.size(); ++i)
        if (byName[i]->Name() == byName[i - 1]->Name())
            throw DataFileDamagedError(std::string(byName[i]->Name()), byName[i]->index,
                                       kHeaderSize + kEntrySize * byName[i]->index, "目录中表名重复");

    // 4. The blobs of the project's tables.
    const SubEntryReader entryAt = [&f](int64_t pos) { return f.bytes.At(pos, kEntrySize); };
    for (const TDirEntry& e : f.entries)
        if (const TableDef* t = FindTable(e.Name())) CheckStoredBlob(t->kind, e, length, entryAt);
    return parsed;
}

void TFileIO::WriteImage(const uint8_t* data, size_t size) const {
    AtomicFile file(fileName_, write_);
    if (!(OpenDataFileWrite(file, size) && file.Write(data, size) && file.Commit()))
        throw DataFileIOError("无法保存数据文件：" + file.Error());
}

void TFileIO::LoadTable(std::string_view name, TDataList& list) {
    NamedTable t{name, &list};
    LoadTables({&t, 1});
}

void TFileIO::LoadTables(std::span<const NamedTable> tables) {
    const std::unique_ptr<Parsed> parsed = ReadChecked(true);
    Parsed& f = *parsed;
    const ByteImage& image = f.bytes.Image();
    // Blobs read under a name that is no project table are checked against the list
    // that will read them, before any list is touched.
    for (const NamedTable& t : tables) {
        int64_t i = f.Find(t.name);
        if (i >= 0 && !FindTable(t.name))
            CheckStoredBlob(t.list->Kind(), f.entries[static_cast<size_t>(i)], image.data(), image.size());
    }
    // The records are used where they lie in the image, which the tables then keep,
    // unless two blobs that are read overlap (a damaged directory can make them): a
    // record must belong to one item only, so those blobs are copied.
    std::vector<const TDirEntry*> read;
    for (const NamedTable& t : tables)
        for (const TDirEntry& e : f.entries)
            if (e.Name() == t.name && e.size > 0) read.push_back(&e);
    std::sort(read.begin(), read.end(), [](const TDirEntry* a, const TDirEntry* b) { return a->offset < b->offset; });
    std::vector<const TDirEntry*> overlapping;
    const TDirEntry* reach = nullptr;  // of the blobs so far, the one that ends last
    for (const TDirEntry* e : read) {
        if (reach && e->offset < reach->offset + reach->size) {
            overlapping.push_back(reach);
            overlapping.push_back(e);
        }
        if (!reach || e->offset + e->size > reach->offset + reach->size) reach = e;
    }
    ImageReader shared(image.Block());
    ImageReader copying(image.data(), image.size());
    for (const NamedTable& t : tables)
        for (const TDirEntry& e : f.entries) {
            if (e.Name() != t.name) continue;
            const bool copy = std::find(overlapping.begin(), overlapping.end(), &e) != overlapping.end();
            t.list->ReadFromStream(e, copy ? copying : shared);
        }
}

void TFileIO::SaveTable(std::string_view name, const TDataList& list) {
    NamedTable t{name, const_cast<TDataList*>(&list)};
    SaveTables({&t, 1}, {});
}

namespace {

// Where a save puts everything: the directory after it, which entry each table goes
// into and the new size of every blob, known once the save has written it.
struct SavePlan {
    std::vector<TDirEntry> entries;  // existing entries in stored order, then new ones
    std::vector<int64_t> slot;       // directory index of each table
    std::vector<int64_t> owner;      // table saved into each entry, -1 for a copied blob
    std::vector<int64_t> newSize;    // size of each entry's blob in the new file
    int64_t spare = 0;               // zero bytes after the last blob

    int64_t HeadEnd() const { return kHeaderSize + kEntrySize * static_cast<int64_t>(entries.size()); }
};

// The directory after the saves: existing entries in stored order, then the tables
// the file lacks, in the order they are saved.
void PlaceTables(const std::vector<TDirEntry>& stored, std::span<const TFileIO::NamedTable> tables, SavePlan& plan) {
    plan.entries = stored;
    plan.slot.assign(tables.size(), 0);
    for (size_t t = 0; t < tables.size(); ++t) {
        if (tables[t].name.size() > kEntryNameCapacity)
            throw std::invalid_argument("SaveTables: a table name is longer than 25 bytes");
        for (size_t u = 0; u < t; ++u)
            if (tables[u].name == tables[t].name) throw std::invalid_argument("SaveTables: a table is named twice");
        int64_t i = FindEntry(stored, tables[t].name);
        if (i < 0) {
            i = static_cast<int64_t>(plan.entries.size());
            plan.entries.push_back(TDirEntry::Make(tables[t].name));
        }
        plan.slot[t] = i;
    }
    plan.owner.assign(plan.entries.size(), -1);
    for (size_t t = 0; t < tables.size(); ++t) plan.owner[static_cast<size_t>(plan.slot[t])] = static_cast<int64_t>(t);
    plan.newSize.assign(plan.entries.size(), 0);
    // Each save leaves the replaced blob's old size as spare bytes and drops the
    // earlier spare bytes, so only the last table's old size stays.
    if (!tables.empty()) {
        const auto last = static_cast<size_t>(plan.slot.back());
        plan.spare = last < stored.size() ? stored[last].size : 0;
    }
}

// Where table t's blob would lie had the tables been saved one by one: the directory
// then holds only the entries made so far, and the tables saved later still have their
// old sizes. Bill-item sub-entries store that position, and later saves copy the blob
// without changing them.
int64_t PositionAtSave(const std::vector<TDirEntry>& stored, const SavePlan& plan, size_t t) {
    const auto mine = static_cast<size_t>(plan.slot[t]);
    size_t count = stored.size();
    for (size_t u = 0; u <= t; ++u)
        if (static_cast<size_t>(plan.slot[u]) >= stored.size()) ++count;
    int64_t pos = kHeaderSize + kEntrySize * static_cast<int64_t>(count);
    for (size_t j = 0; j < mine; ++j) {
        const bool savedEarlier = plan.owner[j] >= 0 && static_cast<size_t>(plan.owner[j]) < t;
        pos += savedEarlier ? plan.newSize[j] : stored[j].size;
    }
    return pos;
}

void WriteHeaderAndDirectory(ImageWriter& w, const uint8_t* magicTail, int32_t counter, const SavePlan& plan) {
    w.Put(kMagic, sizeof kMagic);
    w.Put(magicTail, kMagicField - static_cast<int64_t>(sizeof kMagic));
    w.U16(1);
    w.U16(0);
    w.I32(counter);
    w.I32(static_cast<int32_t>(plan.entries.size()));
    for (const TDirEntry& e : plan.entries) w.Entry(e);
}

// Copies a stored blob as it is, a window at a time.
void CopyBlob(ImageWriter& w, FileBytes& bytes, const TDirEntry& stored) {
    for (int64_t done = 0; done < stored.size;) {
        const int64_t piece = std::min(stored.size - done, static_cast<int64_t>(kStreamBuffer));
        w.Put(bytes.At(stored.offset + done, piece), piece);
        done += piece;
    }
}

DataFileIOError SaveError(const AtomicFile& file) { return DataFileIOError("无法保存数据文件：" + file.Error()); }

// The sink of the streamed save: the buffered bytes go to the temporary file, and a
// stream that deflates the file learns how far it reaches.
struct WriteToFile {
    AtomicFile* file;
    DeflateStream* stream;
    void operator()(const uint8_t* data, size_t size) const {
        if (!file->Write(data, size)) throw SaveError(*file);
        if (stream) stream->Reached(file->Size());
    }
};

// Drops what a stream deflated unless the file it followed was completed.
class StreamEnd {
public:
    explicit StreamEnd(DeflateStream* stream) : stream_(stream) {}
    ~StreamEnd() {
        if (stream_) stream_->Abandon();
    }
    StreamEnd(const StreamEnd&) = delete;
    StreamEnd& operator=(const StreamEnd&) = delete;
    void Complete(uint64_t length) {
        if (stream_) stream_->Complete(length);
        stream_ = nullptr;
    }

private:
    DeflateStream* stream_;
};

// The callback of a table comes before its blob is written; blobs are written in
// directory order, so the callbacks of the tables before it in the list come first.
class BeforeTableCalls {
public:
    BeforeTableCalls(const std::function<void(size_t)>& callback, size_t count) : callback_(callback), count_(count) {}
    // Calls the callback of every table up to and including t not called yet.
    void UpTo(size_t t) {
        for (; called_ <= t && called_ < count_; ++called_)
            if (callback_) callback_(called_);
    }
    void Rest() { UpTo(count_); }

private:
    const std::function<void(size_t)>& callback_;
    size_t count_;
    size_t called_ = 0;
};

}  // namespace

void TFileIO::SaveTables(std::span<const NamedTable> tables, const std::function<void(size_t)>& beforeTable,
                         DeflateStream* stream) {
    const std::unique_ptr<Parsed> parsed = ReadChecked(false);
    Parsed& f = *parsed;

    SavePlan plan;
    PlaceTables(f.entries, tables, plan);
    const int64_t headEnd = plan.HeadEnd();

    // The blobs are streamed through a buffer into the temporary file in directory
    // order. A table is sized when the save reaches it, after its callback (which may
    // fill it), so the header and the directory, known only at the end, go in last.
    AtomicFile file(fileName_, write_);
    if (!OpenDataFileWrite(file, static_cast<uint64_t>(f.bytes.Length())) ||
        !file.Skip(static_cast<uint64_t>(headEnd)))
        throw SaveError(file);
    StreamEnd streamEnd(stream);
    if (stream) stream->Begin(file.Descriptor(), static_cast<uint64_t>(headEnd));
    ByteImage buffer(kStreamBuffer);
    ImageWriter w(buffer.data(), buffer.size(), static_cast<size_t>(imageLimit_), WriteToFile{&file, stream},
                  static_cast<size_t>(headEnd));
    // Refuses a blob that would make the file reach the limit; the length named counts
    // the tables after it as they are now.
    auto checkRoom = [&](size_t i) {
        int64_t total = static_cast<int64_t>(w.Written()) + plan.newSize[i] + plan.spare;
        if (total < imageLimit_) return;
        for (size_t j = i + 1; j < plan.entries.size(); ++j)
            total += plan.owner[j] < 0 ? f.entries[j].size : tables[static_cast<size_t>(plan.owner[j])].list->DataSize();
        throw DataFileTooLargeError(total);
    };

    BeforeTableCalls calls(beforeTable, tables.size());
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        TDirEntry& entry = plan.entries[i];
        entry.offset = static_cast<int64_t>(w.Written());
        if (plan.owner[i] < 0) {
            plan.newSize[i] = entry.size;
            checkRoom(i);
            CopyBlob(w, f.bytes, f.entries[i]);
            continue;
        }
        const auto t = static_cast<size_t>(plan.owner[i]);
        calls.UpTo(t);
        const TDataList& list = *tables[t].list;
        plan.newSize[i] = list.DataSize();
        checkRoom(i);
        entry.version = list.VerControl().Version();
        entry.size = plan.newSize[i];
        TDirEntry e = entry;
        w.Rebase(PositionAtSave(f.entries, plan, t));
        list.WriteToStream(e, w);
        if (e.size != entry.size || e.version != entry.version ||
            static_cast<int64_t>(w.Written()) != entry.offset + entry.size)
            throw std::logic_error("SaveTables: a table changed while it was being saved");
    }
    calls.Rest();
    w.Zeros(plan.spare);
    w.Flush();

    ByteImage head(static_cast<size_t>(headEnd));
    ImageWriter hw(head.data(), head.size());
    const uint32_t counter = static_cast<uint32_t>(f.counter) + static_cast<uint32_t>(tables.size());
    WriteHeaderAndDirectory(hw, f.magicTail, static_cast<int32_t>(counter), plan);
    if (!file.WriteAt(0, head.data(), head.size()) || !file.Commit()) throw SaveError(file);
    streamEnd.Complete(w.Written());
}

}  // namespace tovk
