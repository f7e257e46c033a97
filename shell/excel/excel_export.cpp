#include "shell/excel/excel_export.h"

#include <optional>
#include <system_error>

#include "data/base/number.h"
#include "data/globals.h"
#include "data/tree_list.h"
#include "data/user_interaction.h"
#include "shell/excel/workbook/workbook.h"

namespace tovk {

namespace {

// Grids with more rows than this are written row by row to disk.
constexpr int kConstantMemoryRows = 10000;

}  // namespace

bool WriteGridWorkbook(const ITreeList& grid, const std::filesystem::path& file, std::string* error) {
    int rows = 0;
    for (TreeNode r = grid.FirstRow(); r && rows <= kConstantMemoryRows; r = grid.NextRow(r)) ++rows;
    XlsxWriter w(file, "Sheet1", rows > kConstantMemoryRows);
    const int columns = grid.ColumnCount();
    bool ok = true;
    for (int j = 0; j < columns; ++j)
        if (grid.Column(j).visible) ok &= w.Text(0, static_cast<uint32_t>(j), grid.Column(j).caption);
    uint32_t row = 1;
    for (TreeNode r = grid.FirstRow(); r && ok; r = grid.NextRow(r), ++row) {
        for (int j = 0; j < columns && ok; ++j) {
            if (!grid.Column(j).visible) continue;
            const GridCell& cell = grid.Cell(r, j);
            const auto col = static_cast<uint32_t>(j);
            if (const auto* text = std::get_if<std::string>(&cell)) {
                // A number typed into a value column is a number in the workbook too,
                // so that its sums count it.
                const std::optional<double> number =
                    grid.Column(j).type > 0 ? ParseNumber(*text) : std::optional<double>{};
                if (number)
                    ok &= w.Number(row, col, *number);
                else if (!text->empty())
                    ok &= w.Text(row, col, *text);
            } else if (const auto* d = std::get_if<double>(&cell)) {
                ok &= w.Number(row, col, *d);
            } else if (const auto* i = std::get_if<int32_t>(&cell)) {
                ok &= w.Number(row, col, *i);
            } else if (const auto* b = std::get_if<bool>(&cell)) {
                ok &= w.Boolean(row, col, *b);
            }
        }
    }
    if (!ok) {
        if (error) *error = "写入工作簿失败";
        return false;
    }
    return w.Finish(error);
}

bool ExportGridToExcel(const ITreeList& grid) {
    FileDialogRequest dialog;
    dialog.kind = FileDialogKind::Save;
    dialog.caption = "保存Excel";
    dialog.folder = g_AppPath;
    dialog.types = {{"Excel(*.xlsx;*.xls)", {"xlsx", "xls"}}};
    dialog.confirmOverwrite = true;
    const std::string name = ChooseFile(std::move(dialog));
    if (name.empty()) return true;
    std::filesystem::path file(name);
    const std::string ext = file.extension().string();
    if (ext == ".xls" || ext == ".XLS" || ext == ".xlsx" || ext == ".XLSX") file.replace_extension();
    file += ".xlsx";
    std::error_code ec;
    if (file.string() != name && std::filesystem::exists(file, ec) &&
        AskOkCancel("文件已存在，是否要履盖?", "提示") != MessageResult::Ok)
        return true;
    std::string error;
    if (WriteGridWorkbook(grid, file, &error))
        ShowInfo("数据导出成功！", "Excel导出");
    else
        ShowInfo("数据导出失败！", "Excel导出");
    return true;
}

}  // namespace tovk
