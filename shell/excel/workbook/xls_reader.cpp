// .xls (BIFF in a compound file) through FreeXL.
#include <freexl.h>

#include <algorithm>
#include <system_error>

#include "data/base/number.h"
#include "shell/excel/workbook/workbook_readers.h"

namespace tovk::workbook_detail {

namespace {

// An .xls sheet has at most 65536 rows and 256 columns; FreeXL reports what the file
// declares, so the loops are bounded by these too.
constexpr unsigned kMaxXlsRows = 65536;
constexpr unsigned kMaxXlsColumns = 256;

class XlsReader : public WorkbookReader {
public:
    ~XlsReader() override {
        if (handle_) freexl_close(handle_);
    }

    bool Open(const std::filesystem::path& file, std::string* error) {
        file_ = file;
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec || size > kMaxWorkbookPartBytes) return Fail(ec ? "无法打开文件" : "文件过大", error);
        if (freexl_open(file.c_str(), &handle_) != FREEXL_OK) {
            if (handle_) freexl_close(handle_);
            handle_ = nullptr;
            return Fail("工作簿已损坏", error);
        }
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return Fail("工作簿已损坏", error);
        for (unsigned int k = 0; k < count && k < 65535; ++k) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(k), &name) != FREEXL_OK)
                return Fail("工作簿已损坏", error);
            names_.emplace_back(name ? name : "");
        }
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, uint32_t maxColumns, SheetData& out, std::string* error) override {
        out = SheetData{};
        if (index >= names_.size()) return Fail("没有这个工作表", error);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            return Fail("工作簿已损坏", error);
        rows = std::min(rows, kMaxXlsRows);
        const unsigned cols = std::min<unsigned>({columns, kMaxXlsColumns, maxColumns});
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                bool ok = true;
                if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) {
                    out = SheetData{};
                    return Fail("工作簿已损坏", error);
                }
                switch (v.type) {
                case FREEXL_CELL_INT: ok = out.Put(r, c, FormatNumber(v.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: ok = out.Put(r, c, FormatNumber(v.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) ok = out.Put(r, c, std::string_view(v.value.text_value));
                    break;
                default: break;
                }
                if (!ok) {
                    out = SheetData{};
                    return Fail("工作表过大", error);
                }
            }
        return true;
    }

private:
    bool Fail(std::string_view what, std::string* error) const {
        if (error) *error = Message(what, file_);
        return false;
    }

    std::filesystem::path file_;
    const void* handle_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXls(const std::filesystem::path& file, std::string* error) {
    auto reader = std::make_unique<XlsReader>();
    if (!reader->Open(file, error)) return nullptr;
    return reader;
}

}  // namespace tovk::workbook_detail
