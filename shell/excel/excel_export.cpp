#include "shell/excel/excel_export.h"

#include <optional>
#include <system_error>
#include <vector>

#include "data/base/gbk.h"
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
    // The visible columns in the grid's order, side by side: a hidden column leaves
    // no empty column behind.
    std::vector<int> shown;
    for (int j = 0; j < grid.ColumnCount(); ++j)
        if (grid.Column(j).visible) shown.push_back(j);
    bool ok = true;
    for (size_t c = 0; c < shown.size(); ++c)
        ok &= w.Text(0, static_cast<uint32_t>(c), ForDisplay(grid.Column(shown[c]).caption));
    uint32_t row = 1;
    for (TreeNode r = grid.FirstRow(); r && ok; r = grid.NextRow(r), ++row) {
        for (size_t c = 0; c < shown.size() && ok; ++c) {
            const int j = shown[c];
            const GridCell& cell = grid.Cell(r, j);
            // What the grid shows empty (the null marker of a number too) stays empty.
            if (ShowsEmpty(cell)) continue;
            const auto col = static_cast<uint32_t>(c);
            if (const auto* text = std::get_if<std::string>(&cell)) {
                // A number typed into a value column is a number in the workbook too,
                // so that its sums count it; but only when the workbook shows it as the
                // grid does ("08", "1.10" and "1e3" stay texts).
                const std::optional<double> number =
                    grid.Column(j).type > 0 ? ParseNumber(*text) : std::optional<double>{};
                if (number && FormatNumber(*number) == TrimBlanks(*text))
                    ok &= w.Number(row, col, *number);
                else
                    ok &= w.Text(row, col, ForDisplay(*text));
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
    dialog.types = {{"Excel(*.xlsx)", {"xlsx"}}};
    dialog.defaultExtension = "xlsx";
    dialog.confirmOverwrite = true;
    const std::string name = ChooseFile(std::move(dialog));
    if (name.empty()) return true;
    // What is written is a workbook of Excel 2007 and later: a name typed with
    // ".xls" (or another ending) gets ".xlsx", and the dialog's question did not
    // cover that name.
    std::filesystem::path file(name);
    const std::string ext = file.extension().string();
    if (ext == ".xls" || ext == ".XLS") file.replace_extension();
    if (ext != ".xlsx" && ext != ".XLSX") file += ".xlsx";
    std::error_code ec;
    if (file.string() != name && std::filesystem::exists(file, ec) &&
        AskOkCancel("文件已存在，是否要履盖?", "提示") != MessageResult::Ok)
        return true;
    std::string error;
    if (WriteGridWorkbook(grid, file, &error))
        ShowInfo("数据导出成功！\n" + file.string(), "Excel导出");
    else
        ShowInfo("数据导出失败！\n" + file.string() + "\n" + error, "Excel导出");
    return true;
}

}  // namespace tovk
