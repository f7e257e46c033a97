#include "data/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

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

// The bytes of the data file: read whole into one image (a load keeps it as the
// storage of its records), or read on demand through a window of kStreamBuffer bytes
// that moves forward (a save reads only the header, the directory, the sub-entries of
// bill-item blobs and the blobs it copies, and so needs no memory of the file's size).
class FileBytes {
public:
    FileBytes(const std::string& path, bool whole) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) Fail(errno);
        struct stat st;
        if (::fstat(fd_, &st) != 0) Fail(errno);
        if (!S_ISREG(st.st_mode)) Fail(EINVAL);
        length_ = static_cast<int64_t>(st.st_size);
        if (whole) {
            image_ = ByteImage(static_cast<size_t>(length_), kImageShift);
            ReadAt(0, image_.data(), image_.size());
        } else {
            window_ = ByteImage(kStreamBuffer);
        }
    }
    ~FileBytes() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    int64_t Length() const { return length_; }
    // The whole file; empty when it is read through the window.
    const ByteImage& Image() const { return image_; }
    // n bytes at pos, inside the file; n at most kStreamBuffer. Valid until the next call.
    const uint8_t* At(int64_t pos, int64_t n) {
        if (pos < 0 || n < 0 || n > length_ - pos || static_cast<uint64_t>(n) > kStreamBuffer)
            throw std::logic_error("data file: read outside the file");
        if (image_.Block()) return image_.data() + pos;
        if (pos < windowStart_ || pos + n > windowEnd_) {
            const int64_t size = std::min<int64_t>(static_cast<int64_t>(kStreamBuffer), length_ - pos);
            ReadAt(pos, window_.data(), static_cast<size_t>(size));
            windowStart_ = pos;
            windowEnd_ = pos + size;
        }
        return window_.data() + (pos - windowStart_);
    }

private:
    [[noreturn]] void Fail(int err) const {
        throw DataFileIOError("无法读取数据文件 " + path_ + ": " + std::generic_category().message(err));
    }
    void ReadAt(int64_t pos, uint8_t* out, size_t size) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(errno);
            if (n == 0) Fail(EIO);  // the file shrank while it was read
            done += static_cast<size_t>(n);
        }
    }

    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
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

    int64_t Find(std::string_view name) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Name() == name) return static_cast<int64_t>(i);
        return -1;
    }
};

TFileIO::TFileIO(std::string fileName) : fileName_(std::move(fileName)) {}

std::unique_ptr<TFileIO> TFileIO::CreateNewFile(const std::string& fileName) {
    std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) throw DataFileIOError("无法创建文件夹 " + parent.string() + ": " + ec.message());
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

    // 1. Header.
    if (length < kMagicField || std::memcmp(f.bytes.At(0, sizeof kMagic), kMagic, sizeof kMagic) != 0)
        throw DataFileFormatError("文件标示不对！");
    const int64_t headerSize = std::min(length, kHeaderSize);
    ImageReader header(f.bytes.At(0, headerSize), static_cast<size_t>(headerSize));
    header.Seek(sizeof kMagic);
    std::memcpy(f.magicTail, header.Take(sizeof f.magicTail), sizeof f.magicTail);
    if (header.U16() != 1) throw DataFileFormatError("文件大版本号不对！");
    if (header.U16() != 0) throw DataFileFormatError("文件小版本号不对！");
    f.counter = header.I32();
    const int32_t n = header.I32();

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
        throw DataFileIOError("无法保存数据文件: " + file.Error());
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

void TFileIO::SaveTables(std::span<const NamedTable> tables, const std::function<void(size_t)>& beforeTable) {
    const std::unique_ptr<Parsed> parsed = ReadChecked(false);
    Parsed& f = *parsed;

    // The directory after the saves: existing entries in stored order, then the
    // tables the file lacks, in the order they are saved.
    std::vector<TDirEntry> entries = f.entries;
    std::vector<int64_t> slot(tables.size());  // directory index of each table
    for (size_t t = 0; t < tables.size(); ++t) {
        if (tables[t].name.size() > kEntryNameCapacity)
            throw std::invalid_argument("SaveTables: a table name is longer than 25 bytes");
        for (size_t u = 0; u < t; ++u)
            if (tables[u].name == tables[t].name) throw std::invalid_argument("SaveTables: a table is named twice");
        int64_t i = f.Find(tables[t].name);
        if (i < 0) {
            i = static_cast<int64_t>(entries.size());
            entries.push_back(TDirEntry::Make(tables[t].name));
        }
        slot[t] = i;
    }
    std::vector<int64_t> owner(entries.size(), -1);  // table saved into each entry
    for (size_t t = 0; t < tables.size(); ++t) owner[static_cast<size_t>(slot[t])] = static_cast<int64_t>(t);

    // Each save leaves the replaced blob's old size as spare bytes and drops the
    // earlier spare bytes, so only the last table's old size stays.
    int64_t spare = 0;
    if (!tables.empty()) {
        const auto last = static_cast<size_t>(slot.back());
        spare = last < f.entries.size() ? f.entries[last].size : 0;
    }

    // Sizes and positions of the new blobs.
    std::vector<int64_t> newSize(entries.size());
    int64_t total = kHeaderSize + kEntrySize * static_cast<int64_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        newSize[i] = owner[i] >= 0 ? tables[static_cast<size_t>(owner[i])].list->DataSize() : entries[i].size;
        entries[i].offset = total;
        total += newSize[i];
    }
    total += spare;
    if (total >= imageLimit_) throw DataFileTooLargeError(total);

    // A blob is written as the table-by-table save would place it at its own save:
    // the directory then holds only the entries made so far, and the tables saved
    // later still have their old sizes. Bill-item sub-entries store that position, and
    // later saves copy the blob without changing them.
    auto positionAtSave = [&](size_t t) {
        const size_t mine = static_cast<size_t>(slot[t]);
        size_t count = f.entries.size();
        for (size_t u = 0; u <= t; ++u)
            if (static_cast<size_t>(slot[u]) >= f.entries.size()) ++count;
        int64_t pos = kHeaderSize + kEntrySize * static_cast<int64_t>(count);
        for (size_t j = 0; j < mine; ++j)
            pos += owner[j] >= 0 && static_cast<size_t>(owner[j]) < t ? newSize[j] : f.entries[j].size;
        return pos;
    };

    // The new file is streamed through a buffer into the temporary file, in file
    // order: header and directory (every value is known by now), then the blobs.
    for (size_t t = 0; t < tables.size(); ++t) {
        TDirEntry& e = entries[static_cast<size_t>(slot[t])];
        e.version = tables[t].list->VerControl().Version();
        e.size = newSize[static_cast<size_t>(slot[t])];
    }
    AtomicFile file(fileName_, write_);
    auto failed = [&] { return DataFileIOError("无法保存数据文件: " + file.Error()); };
    if (!OpenDataFileWrite(file, static_cast<uint64_t>(total))) throw failed();
    ByteImage buffer(kStreamBuffer);
    ImageWriter w(buffer.data(), buffer.size(), static_cast<size_t>(total), [&](const uint8_t* data, size_t size) {
        if (!file.Write(data, size)) throw failed();
    });
    w.Put(kMagic, sizeof kMagic);
    w.Put(f.magicTail, sizeof f.magicTail);
    w.U16(1);
    w.U16(0);
    w.I32(static_cast<int32_t>(static_cast<uint32_t>(f.counter) + static_cast<uint32_t>(tables.size())));
    w.I32(static_cast<int32_t>(entries.size()));
    for (const TDirEntry& e : entries) w.Entry(e);

    // The callback of a table comes before its blob is written; blobs are written in
    // directory order, so the callbacks of the tables before it in the list come first.
    size_t called = 0;
    auto callUpTo = [&](size_t t) {
        for (; called <= t && called < tables.size(); ++called)
            if (beforeTable) beforeTable(called);
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (owner[i] < 0) {
            for (int64_t done = 0; done < entries[i].size;) {
                const int64_t piece = std::min(entries[i].size - done, static_cast<int64_t>(kStreamBuffer));
                w.Put(f.bytes.At(f.entries[i].offset + done, piece), piece);
                done += piece;
            }
            continue;
        }
        const auto t = static_cast<size_t>(owner[i]);
        callUpTo(t);
        TDirEntry e = entries[i];
        w.Rebase(positionAtSave(t));
        tables[t].list->WriteToStream(e, w);
        if (e.size != newSize[i] || e.version != entries[i].version)
            throw std::logic_error("SaveTables: a table changed while it was being saved");
    }
    callUpTo(tables.size());
    w.Zeros(spare);
    w.Flush();
    if (w.Written() != static_cast<size_t>(total)) throw std::logic_error("SaveTables: the image is shorter than its length");
    if (!file.Commit()) throw failed();
}

}  // namespace tovk
