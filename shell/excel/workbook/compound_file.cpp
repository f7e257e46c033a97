#include "shell/excel/workbook/compound_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/base/posix_file.h"

namespace tovk::workbook_detail {

namespace {

constexpr uint32_t kMaxSector = 0xFFFFFFFA;  // larger numbers mark free, end of chain and the like
constexpr uint64_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSector = 64;
constexpr size_t kEntryBytes = 128;  // one directory entry

uint16_t Get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Get32(std::string_view s, size_t at) {
    return static_cast<uint32_t>(Get16(s, at)) | static_cast<uint32_t>(Get16(s, at + 2)) << 16;
}

class Compound {
public:
    Compound(int fd, uint64_t size) : fd_(fd), size_(size) {}

    bool IoFailed() const { return ioError_; }

    bool Header() {
        if (size_ < 512) return false;
        std::string h(512, '\0');
        if (!ReadAt(0, h.data(), h.size())) return false;
        if (std::memcmp(h.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return false;
        const uint16_t shift = Get16(h, 30);
        if (Get16(h, 28) != 0xFFFE || (shift != 9 && shift != 12) || Get16(h, 32) != 6) return false;
        sector_ = uint32_t{1} << shift;
        // Sectors that start inside the file; the last one may be cut short.
        sectors_ = (size_ - 1) / sector_;
        const uint32_t fatSectors = Get32(h, 44);
        firstDirectory_ = Get32(h, 48);
        firstMiniFat_ = Get32(h, 60);
        miniFatSectors_ = Get32(h, 64);
        uint32_t difat = Get32(h, 68);
        const uint32_t difatSectors = Get32(h, 72);
        if (fatSectors == 0 || fatSectors > sectors_ || difatSectors > sectors_) return false;

        // The allocation table's sectors: 109 in the header, the rest in a chain of
        // sectors whose last entry points to the next. Entries past the file's
        // sectors could only point outside it, so only the table sectors that cover
        // the file are read.
        const uint32_t perSector = sector_ / 4;
        const uint64_t needed = std::min<uint64_t>(fatSectors, (sectors_ + perSector - 1) / perSector);
        std::vector<uint32_t> fatList;
        for (uint32_t k = 0; k < 109 && fatList.size() < needed; ++k) fatList.push_back(Get32(h, 76 + 4 * k));
        std::string s;
        for (uint32_t k = 0; k < difatSectors && fatList.size() < needed; ++k) {
            if (difat >= sectors_ || !FullSector(difat, s)) return false;
            for (uint32_t e = 0; e + 1 < perSector && fatList.size() < needed; ++e) fatList.push_back(Get32(s, 4 * e));
            difat = Get32(s, sector_ - 4);
        }
        if (fatList.size() < needed) return false;
        fat_.reserve(fatList.size() * perSector);
        for (const uint32_t f : fatList) {
            if (f >= sectors_ || !FullSector(f, s)) return false;
            for (uint32_t e = 0; e < perSector; ++e) fat_.push_back(Get32(s, 4 * e));
        }
        return true;
    }

    CompoundResult Read(std::string_view name, std::string& out) {
        // The directory's chain is checked whole before any entry is trusted.
        std::vector<uint32_t> directory;
        if (!ChainSectors(firstDirectory_, UINT64_MAX, directory) || directory.empty()) return Damaged();
        std::string sector;
        uint32_t rootStart = 0;
        uint64_t rootSize = 0;
        for (size_t k = 0; k < directory.size(); ++k) {
            if (!FullSector(directory[k], sector)) return Damaged();
            if (k == 0) {
                // Entry 0 is the root; its stream holds the mini sectors.
                rootStart = Get32(sector, 116);
                rootSize = EntrySize(sector, 0);
            }
            for (size_t at = 0; at + kEntryBytes <= sector.size(); at += kEntryBytes) {
                if (!Named(sector, at, name)) continue;
                const uint32_t start = Get32(sector, at + 116);
                const uint64_t size = EntrySize(sector, at);
                const bool ok = size >= kMiniCutoff ? Chain(start, size, out) : Mini(rootStart, rootSize, start, size, out);
                return ok ? CompoundResult::Ok : Damaged();
            }
        }
        return CompoundResult::NotFound;
    }

private:
    CompoundResult Damaged() const { return ioError_ ? CompoundResult::IoError : CompoundResult::Damaged; }

    bool ReadAt(uint64_t at, char* into, size_t n) {
        if (PreadAll(fd_, into, n, at) == 0) return true;
        ioError_ = true;
        return false;
    }

    // Sector s whole into buffer; false when the file ends inside it.
    bool FullSector(uint32_t s, std::string& buffer) {
        const uint64_t at = (uint64_t{s} + 1) * sector_;
        if (at > size_ || size_ - at < sector_) return false;
        buffer.resize(sector_);
        return ReadAt(at, buffer.data(), sector_);
    }

    // A stream entry (type 2) whose name is name, compared without regard to ASCII case.
    static bool Named(std::string_view sector, size_t at, std::string_view name) {
        if (static_cast<uint8_t>(sector[at + 66]) != 2) return false;
        const uint16_t nameBytes = Get16(sector, at + 64);
        if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) return false;
        if (size_t{nameBytes} / 2 - 1 != name.size()) return false;
        for (size_t k = 0; k < name.size(); ++k) {
            const uint16_t c = Get16(sector, at + 2 * k);
            if (c >= 0x80 || (c | 0x20) != static_cast<uint16_t>(name[k] | 0x20)) return false;
        }
        return true;
    }

    uint64_t EntrySize(std::string_view sector, size_t at) const {
        return Get32(sector, at + 120) | (sector_ == 4096 ? uint64_t{Get32(sector, at + 124)} << 32 : 0);
    }

    // The sector numbers of a chain of the allocation table from start: count of them,
    // or (count UINT64_MAX) up to the chain's end. False when the chain leaves the
    // file, loops or ends too soon.
    bool ChainSectors(uint32_t start, uint64_t count, std::vector<uint32_t>& list) {
        list.clear();
        std::vector<bool> seen(sectors_);
        for (uint32_t s = start; list.size() < count; s = fat_[s]) {
            if (count == UINT64_MAX && s > kMaxSector) return true;
            if (s >= sectors_ || s >= fat_.size() || seen[s]) return false;
            seen[s] = true;
            list.push_back(s);
        }
        return true;
    }

    // A chain of the allocation table from start, as many sectors as size needs,
    // read in runs of adjacent sectors once the whole chain has been checked.
    bool Chain(uint32_t start, uint64_t size, std::string& out) {
        out.clear();
        if (size > size_) return false;
        std::vector<uint32_t> sectors;
        if (!ChainSectors(start, (size + sector_ - 1) / sector_, sectors)) return false;
        uint64_t done = 0;
        for (const uint32_t s : sectors) {
            const uint64_t at = (uint64_t{s} + 1) * sector_;
            const uint64_t take = std::min<uint64_t>(sector_, size - done);
            if (at > size_ || size_ - at < take) return false;  // the file ends too soon
            done += take;
        }
        out.resize(size);
        uint64_t runAt = 0, runLength = 0, runOut = 0;
        done = 0;
        for (const uint32_t s : sectors) {
            const uint64_t at = (uint64_t{s} + 1) * sector_;
            const uint64_t take = std::min<uint64_t>(sector_, size - done);
            if (runLength > 0 && at == runAt + runLength) {
                runLength += take;
            } else {
                if (runLength > 0 && !ReadAt(runAt, out.data() + runOut, runLength)) return false;
                runAt = at, runOut = done, runLength = take;
            }
            done += take;
        }
        return ReadAt(runAt, out.data() + runOut, runLength);
    }

    // A stream under the cutoff: a chain of the mini allocation table through the
    // mini sectors of the root's stream, each read where it lies in the file.
    bool Mini(uint32_t rootStart, uint64_t rootSize, uint32_t start, uint64_t size, std::string& out) {
        out.clear();
        if (size == 0) return true;
        std::vector<uint32_t> miniFat, root;
        if (miniFatSectors_ == 0 || miniFatSectors_ > sectors_ || rootSize > size_ ||
            !ChainSectors(firstMiniFat_, miniFatSectors_, miniFat) ||
            !ChainSectors(rootStart, (rootSize + sector_ - 1) / sector_, root))
            return false;
        const uint64_t miniSectors = rootSize / kMiniSector;
        const uint64_t entries = uint64_t{miniFatSectors_} * sector_ / 4;
        // Where byte pos of a chain lies in the file; 0 when the file ends before
        // bytes more of it.
        auto inFile = [&](const std::vector<uint32_t>& chain, uint64_t pos, uint64_t bytes) -> uint64_t {
            const uint64_t at = (uint64_t{chain[pos / sector_]} + 1) * sector_ + pos % sector_;
            return at > size_ || size_ - at < bytes ? 0 : at;
        };
        std::vector<uint32_t> visited;  // a stream under the cutoff has at most 64 mini sectors
        out.reserve(size);
        char data[kMiniSector];
        char next[4];
        for (uint32_t s = start; out.size() < size;) {
            if (s >= miniSectors || s >= entries || std::find(visited.begin(), visited.end(), s) != visited.end())
                return false;
            visited.push_back(s);
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kMiniSector, size - out.size()));
            const uint64_t at = inFile(root, uint64_t{s} * kMiniSector, take);
            if (at == 0 || !ReadAt(at, data, take)) return false;
            out.append(data, take);
            const uint64_t entryAt = inFile(miniFat, uint64_t{s} * 4, 4);
            if (entryAt == 0 || !ReadAt(entryAt, next, 4)) return false;
            s = Get32(std::string_view(next, 4), 0);
        }
        return true;
    }

    int fd_;
    uint64_t size_;
    bool ioError_ = false;
    uint32_t sector_ = 512;
    uint64_t sectors_ = 0;
    uint32_t firstDirectory_ = 0, firstMiniFat_ = 0, miniFatSectors_ = 0;
    std::vector<uint32_t> fat_;
};

}  // namespace

CompoundResult ReadCompoundStream(const std::filesystem::path& file, std::string_view name, std::string& out) {
    out.clear();
    const UniqueFd fd = OpenFile(file, O_RDONLY);
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0) return CompoundResult::IoError;
    Compound c(fd.Get(), static_cast<uint64_t>(st.st_size));
    CompoundResult r = c.Header() ? c.Read(name, out) : CompoundResult::Damaged;
    if (r == CompoundResult::Damaged && c.IoFailed()) r = CompoundResult::IoError;
    if (r != CompoundResult::Ok) out.clear();
    return r;
}

}  // namespace tovk::workbook_detail
