// One sheet of .xlsx through libxlsxwriter. The library writes to a file name, so
// the workbook goes to a scratch file in the temporary folder first and its bytes
// then replace the target through WriteFileAtomic.
#include <xlsxwriter.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "data/base/atomic_file.h"
#include "shell/excel/workbook/workbook.h"

namespace tovk {

// The scratch file belongs to this struct from the moment scratch is set. failed is sticky: once
// set, no later cell is accepted and Finish cannot succeed.
struct XlsxWriter::Impl {
    std::filesystem::path target;
    std::filesystem::path scratch;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    bool failed = false;
    std::string error;

    // The book is closed before the removal because closing is what writes the scratch file. Doing
    // it the other way round would leave a file behind when Finish was never called.
    ~Impl() {
        if (book) workbook_close(book);
        RemoveScratch();
    }
    void RemoveScratch() {
        if (scratch.empty()) return;
        std::error_code ec;
        std::filesystem::remove(scratch, ec);
    }
    bool Check(lxw_error e) {
        if (e != LXW_NO_ERROR) failed = true;
        return e == LXW_NO_ERROR;
    }
    // A position outside the limits is refused without setting failed, so the caller gets false
    // but the workbook can still be finished.
    bool Usable(uint32_t row, uint32_t column) const {
        return sheet && !failed && row < kMaxXlsxRows && column < kMaxXlsxColumns;
    }
};

XlsxWriter::XlsxWriter(std::filesystem::path target, std::string_view sheetName, bool constantMemory)
    : impl_(std::make_unique<Impl>()) {
    impl_->target = std::move(target);
    std::error_code ec;
    // mkstemp fills in the X characters in place and creates the file, so the name is already
    // taken when the library opens it by path.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "tovk-xlsx-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        impl_->failed = true;
        impl_->error = "无法创建临时文件";
        return;
    }
    close(fd);
    // Recorded before the workbook is created, so the destructor removes the file even if creation
    // fails.
    impl_->scratch = pattern;
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    impl_->book = workbook_new_opt(pattern.c_str(), &options);
    if (impl_->book) {
        const std::string name(sheetName);
        impl_->sheet = workbook_add_worksheet(impl_->book, name.empty() ? nullptr : name.c_str());
    }
    if (!impl_->sheet) {
        impl_->failed = true;
        impl_->error = "无法创建工作簿";
    }
}

XlsxWriter::~XlsxWriter() = default;

bool XlsxWriter::Text(uint32_t row, uint32_t column, std::string_view utf8) {
    if (!impl_->Usable(row, column)) return false;
    // The library expects a NUL-terminated string, which a string_view does not promise.
    const std::string text(utf8);
    return impl_->Check(worksheet_write_string(impl_->sheet, row, static_cast<lxw_col_t>(column), text.c_str(), nullptr));
}

bool XlsxWriter::Number(uint32_t row, uint32_t column, double value) {
    if (!impl_->Usable(row, column)) return false;
    return impl_->Check(worksheet_write_number(impl_->sheet, row, static_cast<lxw_col_t>(column), value, nullptr));
}

bool XlsxWriter::Boolean(uint32_t row, uint32_t column, bool value) {
    if (!impl_->Usable(row, column)) return false;
    return impl_->Check(worksheet_write_boolean(impl_->sheet, row, static_cast<lxw_col_t>(column), value, nullptr));
}

bool XlsxWriter::Finish(std::string* error) {
    Impl& m = *impl_;
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    // Also reached on a second call, since the first one clears book.
    if (!m.book) return fail(m.error.empty() ? "无法创建工作簿" : m.error);
    // Closing frees the workbook even when it reports an error, so the pointer is dropped before
    // any result is looked at. Otherwise the destructor would close it again.
    const lxw_error closed = workbook_close(m.book);
    m.book = nullptr;
    m.sheet = nullptr;
    if (m.failed) return fail("写入工作簿失败");
    if (closed != LXW_NO_ERROR) return fail(std::string("写入工作簿失败：") + lxw_strerror(closed));
    std::ifstream in(m.scratch, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return fail("写入工作簿失败");
    std::string message;
    if (!WriteFileAtomic(m.target, bytes.str(), &message)) return fail(message);
    m.RemoveScratch();
    return true;
}

}  // namespace tovk
