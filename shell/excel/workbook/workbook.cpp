/*
 * Keeps a sheet's non-empty cell texts as a sparse list and picks the reader for a workbook file.
 * Putting a text appends its bytes to the pool and a cell to the list; a put that goes back in
 * position only marks the list unordered, and the next lookup sorts it and drops replaced cells.
 * Span offsets run through the shared strings first, so those must be set before any text is
 * added. OpenWorkbook decides by the file's leading bytes.
 */
#include "shell/excel/workbook/workbook.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>

#include "shell/excel/workbook/workbook_readers.h"

namespace tovk {

namespace {

// Ignores the span, so two cells of which neither comes before the other hold the same position;
// Order relies on that.
bool Before(const SheetData::Cell& a, const SheetData::Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

}  // namespace

std::string_view SheetData::At(uint32_t row, uint32_t column) const {
    const std::vector<Cell>& cells = Cells();
    const Cell key{row, column, {}};
    const auto it = std::lower_bound(cells.begin(), cells.end(), key, Before);
    if (it == cells.end() || it->row != row || it->column != column) return {};
    const Span s = it->span;
    const size_t base = shared ? shared->size() : 0;
    // With 100 shared bytes, offset 40 lies in the shared text and offset 120 is byte 20 of the
    // pool. A view into the pool lasts only until the pool next changes.
    if (s.offset < base) return std::string_view(*shared).substr(s.offset, s.length);
    return std::string_view(pool).substr(s.offset - base, s.length);
}

const std::vector<SheetData::Cell>& SheetData::Cells() const {
    // Sorting happens inside a const call, so the first lookup after an out-of-order Put changes
    // the sheet and must not run beside another.
    if (!ordered_) Order();
    return cells_;
}

void SheetData::Order() const {
    // A stable order keeps the cells put twice in the order they were put, so the
    // last of each is the one kept.
    std::stable_sort(cells_.begin(), cells_.end(), Before);
    size_t kept = 0;
    for (size_t k = 0; k < cells_.size(); ++k) {
        if (kept > 0 && !Before(cells_[kept - 1], cells_[k]))
            cells_[kept - 1] = cells_[k];
        else
            cells_[kept++] = cells_[k];
    }
    cells_.resize(kept);
    ordered_ = true;
}

bool SheetData::AddText(std::string_view text, Span& span) {
    const size_t used = (shared ? shared->size() : 0) + pool.size();
    // The first test keeps the subtraction in the second from wrapping.
    if (used > UINT32_MAX || text.size() > UINT32_MAX - used) return false;
    span.offset = static_cast<uint32_t>(used);
    span.length = static_cast<uint32_t>(text.size());
    pool.append(text);
    return true;
}

void SheetData::Put(uint32_t row, uint32_t column, Span span) {
    if (span.length == 0) return;
    const Cell cell{row, column, span};
    if (!cells_.empty()) {
        Cell& last = cells_.back();
        if (last.row == row && last.column == column) {
            last.span = span;
            return;
        }
        // While ordered_ holds, a repeat of an earlier cell comes before the last one, so it also
        // lands here and Order settles it.
        if (Before(cell, last)) ordered_ = false;
    }
    cells_.push_back(cell);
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
    static constexpr std::string_view kZip("PK\x03\x04", 4);
    static constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string head(64, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            if (error) *error = workbook_detail::Message("无法打开文件", file);
            return nullptr;
        }
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than 64 bytes leaves only the bytes read, so the zero filling takes no
        // part in the tests below.
        head.resize(static_cast<size_t>(in.gcount()));
    }
    if (head.starts_with(kZip)) return workbook_detail::OpenXlsx(file, error);
    if (head.starts_with(kCompound)) return workbook_detail::OpenXls(file, error);
    const char* what = "不是Excel工作簿";
    // Excel 2.x to 4.0 files are bare records, starting with their BOF record.
    if (head.size() >= 2 && head[0] == '\x09' && (head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04'))
        what = "不支持Excel 4.0及更早版本的工作簿，请另存为.xls或.xlsx后再导入";
    // Web pages and XML tables that other programs save under an Excel name.
    std::string_view text(head);
    // A byte order mark and blanks may stand before the first tag.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
        text.remove_prefix(1);
    if (text.starts_with("<"))
        what = "此文件是网页或XML格式的表格，不是Excel工作簿，请在Excel中另存为.xlsx或.xls后再导入";
    if (error) *error = workbook_detail::Message(what, file);
    return nullptr;
}

namespace workbook_detail {

std::string Message(std::string_view what, const std::filesystem::path& file) {
    return std::string(what) + "[" + file.string() + "]";
}

}  // namespace workbook_detail

}  // namespace tovk
