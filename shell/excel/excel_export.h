#pragma once
// Exporting a bill grid to an Excel workbook.
#include <filesystem>
#include <string>

namespace tovk {

class ITreeList;

// Writes the grid as one sheet of .xlsx: row 1 the captions of the visible columns,
// each at its position in the grid (hidden columns leave their sheet column empty),
// then every row depth-first with its typed values. Grids of many rows are written
// in constant memory. False with *error (when given) when the workbook cannot be
// written; the file is then as it was.
bool WriteGridWorkbook(const ITreeList& grid, const std::filesystem::path& file, std::string* error = nullptr);

// The "导出EXCEL" buttons: a save dialog ("保存Excel", in the program folder) picks the name, which always
// gets the extension ".xlsx" (replacing ".xls"); when that final name differs from
// the chosen one and exists, "文件已存在，是否要履盖?" must be confirmed. Reports
// "数据导出成功！" or "数据导出失败！" (caption "Excel导出"). Always returns true.
bool ExportGridToExcel(const ITreeList& grid);

}  // namespace tovk
