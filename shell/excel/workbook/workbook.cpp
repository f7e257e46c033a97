#include "shell/excel/workbook/workbook.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <fstream>

#include "shell/excel/workbook/workbook_readers.h"

namespace tovk {

std::string_view SheetData::At(uint32_t row, uint32_t column) const {
    if (row >= data.size()) return {};
    const std::vector<Span>& r = data[row];
    if (column >= r.size()) return {};
    return std::string_view(pool).substr(r[column].offset, r[column].length);
}

bool SheetData::AddText(std::string_view text, Span& span) {
    if (text.size() > UINT32_MAX - pool.size()) return false;
    span.offset = static_cast<uint32_t>(pool.size());
    span.length = static_cast<uint32_t>(text.size());
    pool.append(text);
    return true;
}

void SheetData::Put(uint32_t row, uint32_t column, Span span) {
    if (span.length == 0) return;
    if (row >= data.size()) data.resize(size_t{row} + 1);
    std::vector<Span>& r = data[row];
    if (column >= r.size()) {
        if (r.capacity() == 0) r.reserve(std::max<size_t>(size_t{column} + 1, rowReserve));
        r.resize(size_t{column} + 1);
    }
    r[column] = span;
    rows = std::max(rows, row + 1);
    columns = std::max(columns, column + 1);
}

bool SheetData::Put(uint32_t row, uint32_t column, std::string_view text) {
    if (text.empty()) return true;
    Span span;
    if (!AddText(text, span)) return false;
    Put(row, column, span);
    return true;
}

std::unique_ptr<WorkbookReader> OpenWorkbook(const std::filesystem::path& file, std::string* error) {
    static constexpr std::array<unsigned char, 4> kZip = {0x50, 0x4B, 0x03, 0x04};
    static constexpr std::array<unsigned char, 8> kCompound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::array<unsigned char, 8> head{};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            if (error) *error = workbook_detail::Message("无法打开文件", file);
            return nullptr;
        }
        in.read(reinterpret_cast<char*>(head.data()), head.size());
        if (in.gcount() < 4) head = {};
    }
    if (std::equal(kZip.begin(), kZip.end(), head.begin())) return workbook_detail::OpenXlsx(file, error);
    if (head == kCompound) return workbook_detail::OpenXls(file, error);
    if (error) *error = workbook_detail::Message("不是Excel工作簿", file);
    return nullptr;
}

namespace workbook_detail {

std::string Message(std::string_view what, const std::filesystem::path& file) {
    return std::string(what) + "[" + file.string() + "]";
}

}  // namespace workbook_detail

}  // namespace tovk
