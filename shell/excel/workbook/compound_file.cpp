#include "shell/excel/workbook/compound_file.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tovk::workbook_detail {

namespace {

constexpr uint32_t kMaxSector = 0xFFFFFFFA;  // larger numbers mark free, end of chain and the like
constexpr uint64_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSector = 64;

uint16_t Get16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Get32(std::string_view s, size_t at) {
    return static_cast<uint32_t>(Get16(s, at)) | static_cast<uint32_t>(Get16(s, at + 2)) << 16;
}

class Compound {
public:
    explicit Compound(std::string_view file) : file_(file) {}

    bool Header() {
        if (file_.size() < 512 || std::memcmp(file_.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return false;
        const uint16_t shift = Get16(file_, 30);
        if (Get16(file_, 28) != 0xFFFE || (shift != 9 && shift != 12) || Get16(file_, 32) != 6) return false;
        sector_ = uint32_t{1} << shift;
        // Sectors that start inside the file; the last one may be cut short.
        sectors_ = (file_.size() - 1) / sector_;
        const uint32_t fatSectors = Get32(file_, 44);
        firstDirectory_ = Get32(file_, 48);
        firstMiniFat_ = Get32(file_, 60);
        miniFatSectors_ = Get32(file_, 64);
        uint32_t difat = Get32(file_, 68);
        const uint32_t difatSectors = Get32(file_, 72);
        if (fatSectors == 0 || fatSectors > sectors_ || difatSectors > sectors_) return false;

        // The allocation table's sectors: 109 in the header, the rest in a chain of
        // sectors whose last entry points to the next.
        std::vector<uint32_t> fatList;
        for (uint32_t k = 0; k < 109 && fatList.size() < fatSectors; ++k) fatList.push_back(Get32(file_, 76 + 4 * k));
        const uint32_t perSector = sector_ / 4;
        for (uint32_t k = 0; k < difatSectors && fatList.size() < fatSectors; ++k) {
            if (difat >= sectors_) return false;
            const std::string_view s = Sector(difat);
            if (s.size() < sector_) return false;
            for (uint32_t e = 0; e + 1 < perSector && fatList.size() < fatSectors; ++e) fatList.push_back(Get32(s, 4 * e));
            difat = Get32(s, sector_ - 4);
        }
        if (fatList.size() < fatSectors) return false;
        fat_.reserve(size_t{fatSectors} * perSector);
        for (const uint32_t f : fatList) {
            if (f >= sectors_) return false;
            const std::string_view s = Sector(f);
            if (s.size() < sector_) return false;
            for (uint32_t e = 0; e < perSector; ++e) fat_.push_back(Get32(s, 4 * e));
        }
        return true;
    }

    // A chain of the allocation table from start, as many sectors as size needs.
    bool Chain(uint32_t start, uint64_t size, std::string& out) {
        out.clear();
        if (size > file_.size()) return false;
        out.reserve(size);
        std::vector<bool> seen(sectors_);
        uint32_t s = start;
        while (out.size() < size) {
            if (s >= sectors_ || s >= fat_.size() || seen[s]) return false;
            seen[s] = true;
            const std::string_view data = Sector(s);
            const size_t take = std::min<uint64_t>(data.size(), size - out.size());
            if (take < std::min<uint64_t>(sector_, size - out.size())) return false;  // the file ends too soon
            out.append(data.substr(0, take));
            s = fat_[s];
        }
        return true;
    }

    // A chain of the allocation table whose length the chain itself gives (the
    // directory), at most the file's sectors.
    bool WholeChain(uint32_t start, std::string& out) {
        out.clear();
        std::vector<bool> seen(sectors_);
        for (uint32_t s = start; s <= kMaxSector;) {
            if (s >= sectors_ || s >= fat_.size() || seen[s]) return false;
            seen[s] = true;
            const std::string_view data = Sector(s);
            if (data.size() < sector_) return false;
            out.append(data);
            s = fat_[s];
        }
        return true;
    }

    CompoundResult Read(std::string_view name, std::string& out) {
        std::string directory;
        if (!WholeChain(firstDirectory_, directory) || directory.size() < 128) return CompoundResult::Damaged;
        // Entry 0 is the root; its stream holds the mini sectors.
        const uint32_t rootStart = Get32(directory, 116);
        const uint64_t rootSize = Get32(directory, 120) | (sector_ == 4096 ? uint64_t{Get32(directory, 124)} << 32 : 0);
        for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
            const uint8_t type = static_cast<uint8_t>(directory[at + 66]);
            if (type != 2) continue;  // streams only
            const uint16_t nameBytes = Get16(directory, at + 64);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) continue;
            if (size_t{nameBytes} / 2 - 1 != name.size()) continue;
            bool match = true;
            for (size_t k = 0; k < name.size() && match; ++k) {
                const uint16_t c = Get16(directory, at + 2 * k);
                match = c < 0x80 && (c | 0x20) == static_cast<uint16_t>(name[k] | 0x20);
            }
            if (!match) continue;
            const uint32_t start = Get32(directory, at + 116);
            const uint64_t size =
                Get32(directory, at + 120) | (sector_ == 4096 ? uint64_t{Get32(directory, at + 124)} << 32 : 0);
            if (size >= kMiniCutoff) return Chain(start, size, out) ? CompoundResult::Ok : CompoundResult::Damaged;
            return Mini(rootStart, rootSize, start, size, out) ? CompoundResult::Ok : CompoundResult::Damaged;
        }
        return CompoundResult::NotFound;
    }

private:
    std::string_view Sector(uint32_t s) const {
        const uint64_t at = (uint64_t{s} + 1) * sector_;
        return at >= file_.size() ? std::string_view() : file_.substr(at, sector_);
    }

    bool Mini(uint32_t rootStart, uint64_t rootSize, uint32_t start, uint64_t size, std::string& out) {
        if (size == 0) {
            out.clear();
            return true;
        }
        std::string miniFat, ministream;
        if (miniFatSectors_ == 0 || miniFatSectors_ > sectors_ ||
            !Chain(firstMiniFat_, uint64_t{miniFatSectors_} * sector_, miniFat) ||
            !Chain(rootStart, rootSize, ministream))
            return false;
        const uint32_t miniSectors = static_cast<uint32_t>(ministream.size() / kMiniSector);
        const uint32_t entries = static_cast<uint32_t>(miniFat.size() / 4);
        std::vector<bool> seen(miniSectors);
        out.clear();
        out.reserve(size);
        for (uint32_t s = start; out.size() < size;) {
            if (s >= miniSectors || s >= entries || seen[s]) return false;
            seen[s] = true;
            out.append(std::string_view(ministream).substr(size_t{s} * kMiniSector,
                                                          std::min<uint64_t>(kMiniSector, size - out.size())));
            s = Get32(miniFat, size_t{s} * 4);
        }
        return true;
    }

    std::string_view file_;
    uint32_t sector_ = 512;
    uint64_t sectors_ = 0;
    uint32_t firstDirectory_ = 0, firstMiniFat_ = 0, miniFatSectors_ = 0;
    std::vector<uint32_t> fat_;
};

}  // namespace

CompoundResult ReadCompoundStream(std::string_view file, std::string_view name, std::string& out) {
    out.clear();
    Compound c(file);
    if (!c.Header()) return CompoundResult::Damaged;
    const CompoundResult r = c.Read(name, out);
    if (r != CompoundResult::Ok) out.clear();
    return r;
}

}  // namespace tovk::workbook_detail
