#pragma once
// Reading and writing Excel workbooks, without Qt.
//
// Reading: OpenWorkbook looks at the file's first bytes and picks the reader:
// 50 4B 03 04 (a zip: .xlsx, read through the zip layer, every part in one streaming
// scan; .ods and .xlsb packages are named as kinds not read) or
// D0 CF 11 E0 A1 B1 1A E1 (a compound file: .xls, BIFF8 records of Excel 97 and
// later or BIFF5 records of Excel 5.0/95, read by our own reader; encrypted
// workbooks are named as such). Excel 4.0 and older files and web pages or XML saved
// under an Excel name are named as kinds not read. A sheet is
// read as the texts its cells show: numbers in the program's general form
// (FormatNumber: 15 significant digits, a 12-digit code without exponent), numbers
// under a date or time format as "2024-01-15", "10:30:00" or "2024-01-15 10:30:00"
// (in the workbook's 1900 or 1904 date system), Booleans "True"/"False", rich text
// flattened without its phonetic runs, errors as their text. Everything read is
// bounded: each inflated part, the shared strings by what the sheets can show, the
// rows and columns (the formats' own limits) and the file.
//
// Writing: XlsxWriter writes one sheet of .xlsx with libxlsxwriter into a scratch
// file, then puts it in place through WriteFileAtomic.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

// A part of an .xlsx larger than this (inflated) is refused, as is an .xls file.
inline constexpr uint64_t kMaxWorkbookPartBytes = uint64_t{256} << 20;
inline constexpr uint32_t kMaxXlsxRows = 1048576;
inline constexpr uint32_t kMaxXlsxColumns = 16384;

// The used range of one sheet as cell texts: A1 to the last row and column that hold
// a non-empty text (empty top rows and left columns are kept, so sheet row r is
// row r - 1 here). A cell is a span of the texts: the workbook's shared strings
// (shared, held once by the reader and every sheet read from it), then the sheet's
// own pool, counted on after them; so a text that many cells share is stored once.
// Only the cells that hold a text are stored, 16 bytes each, however the rows and
// columns lie.
struct SheetData {
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Cell {
        uint32_t row = 0;
        uint32_t column = 0;
        Span span;
    };
    uint32_t rows = 0;
    uint32_t columns = 0;
    // Set before any text is added.
    std::shared_ptr<const std::string> shared;
    std::string pool;

    std::string_view At(uint32_t row, uint32_t column) const;
    // Adds a text to the pool; false when the texts would pass 4 GiB.
    bool AddText(std::string_view text, Span& span);
    // Stores a span of the pool at (row, column), from 0; an empty span stores nothing.
    // A cell stored again keeps the last span.
    void Put(uint32_t row, uint32_t column, Span span);
    // Both at once.
    bool Put(uint32_t row, uint32_t column, std::string_view text);
    // The stored cells by row, then column.
    const std::vector<Cell>& Cells() const;

private:
    // Cells come in the order of rows and columns from every writer of workbooks;
    // those put out of it are ordered once, when the cells are next looked at.
    void Order() const;
    mutable std::vector<Cell> cells_;
    mutable bool ordered_ = true;
};

class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    // Sheet names in the workbook's order (UTF-8).
    virtual const std::vector<std::string>& SheetNames() const = 0;
    // Reads one sheet; columns past maxColumns are ignored. False with *error (when
    // given) and out empty when the sheet cannot be read whole.
    virtual bool ReadSheet(size_t index, uint32_t maxColumns, SheetData& out, std::string* error = nullptr) = 0;
};

// Opens a workbook by its first bytes; null with *error (when given) when the file
// cannot be read or is neither kind.
std::unique_ptr<WorkbookReader> OpenWorkbook(const std::filesystem::path& file, std::string* error = nullptr);

// One sheet of .xlsx. Rows must come in order when constantMemory is set (large
// grids: each finished row goes to disk).
class XlsxWriter {
public:
    XlsxWriter(std::filesystem::path target, std::string_view sheetName, bool constantMemory);
    ~XlsxWriter();  // an unfinished workbook leaves the target as it was
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Row and column from 0. Writes past the format's limits are refused (false).
    bool Text(uint32_t row, uint32_t column, std::string_view utf8);
    bool Number(uint32_t row, uint32_t column, double value);
    bool Boolean(uint32_t row, uint32_t column, bool value);
    // Closes the workbook and replaces the target. False with *error (when given) on
    // any failure before or here; the target is then unchanged.
    bool Finish(std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovk
