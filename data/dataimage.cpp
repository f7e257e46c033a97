#include "data/dataimage.h"

#include "data/text/number.h"

namespace tovk {

DataFileVersionError::DataFileVersionError(std::string table, int32_t version)
    : DataFileFormatError("数据表版本号不对！（表 " + PrintableName(table) + "，版本 " + FormatInt(version) + "）"),
      table_(std::move(table)),
      version_(version) {}

namespace {
std::string DamagedText(const std::string& table, int64_t entryIndex, int64_t offset, std::string_view detail) {
    std::string s = "数据文件已损坏：";
    s += detail;
    if (entryIndex >= 0) s += "（表 " + PrintableName(table) + "，目录项 " + FormatInt(entryIndex) + "）";
    s += "，偏移 " + FormatInt(offset);
    return s;
}
}  // namespace

DataFileDamagedError::DataFileDamagedError(std::string table, int64_t entryIndex, int64_t offset,
                                           std::string_view detail)
    : DataFileError(DamagedText(table, entryIndex, offset, detail)),
      table_(std::move(table)),
      entryIndex_(entryIndex),
      offset_(offset) {}

DataFileTooLargeError::DataFileTooLargeError(int64_t size)
    : DataFileError("数据文件将达到 " + FormatInt(size) + " 字节，超过 2 GB 的上限，未保存") {}

TDirEntry TDirEntry::Make(std::string_view name) {
    TDirEntry e;
    size_t n = name.size() > kEntryNameCapacity ? kEntryNameCapacity : name.size();
    e.raw[0] = static_cast<uint8_t>(n);
    std::memcpy(e.raw.data() + 1, name.data(), n);
    return e;
}

TDirEntry TDirEntry::Decode(const uint8_t* p, int64_t index) {
    TDirEntry e;
    std::memcpy(e.raw.data(), p, 64);
    std::memcpy(&e.version, p + 28, 4);
    std::memcpy(&e.offset, p + 32, 8);
    std::memcpy(&e.size, p + 40, 8);
    e.index = index;
    return e;
}

void TDirEntry::Encode(uint8_t* p) const {
    std::memcpy(p, raw.data(), 64);
    std::memcpy(p + 28, &version, 4);
    std::memcpy(p + 32, &offset, 8);
    std::memcpy(p + 40, &size, 8);
}

void ImageReader::Seek(int64_t pos) {
    if (pos < 0 || static_cast<uint64_t>(pos) > size_)
        throw DataFileDamagedError("", -1, pos, "读取位置超出文件末尾");
    pos_ = static_cast<size_t>(pos);
}

const uint8_t* ImageReader::Take(int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > size_ - pos_)
        throw DataFileDamagedError("", -1, static_cast<int64_t>(pos_), "读取超出文件末尾");
    const uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
}

void ImageWriter::Seek(int64_t pos) {
    pos -= origin_;
    if (pos < 0 || static_cast<uint64_t>(pos) > size_) throw std::logic_error("data file image: seek past its end");
    pos_ = static_cast<size_t>(pos);
}

uint8_t* ImageWriter::Reserve(int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > size_ - pos_)
        throw std::logic_error("data file image: write past its preset length");
    uint8_t* p = data_ + pos_;
    pos_ += static_cast<size_t>(n);
    return p;
}

std::string PrintableName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            s += c;
        } else {
            s += "\\x";
            s += kHex[b >> 4];
            s += kHex[b & 15];
        }
    }
    return s;
}

}  // namespace tovk
