#pragma once
// Exporting a bill grid to an Excel workbook.
#include <filesystem>
#include <string>

namespace tovk {

class ITreeList;

// Writes the grid as one sheet of .xlsx: row 1 the captions of the visible columns,
// side by side in the grid's order (hidden columns are left out), then every row
// depth-first with the values the grid shows: numbers as numbers, Booleans, texts
// (a stored byte that is no character as U+FFFD, as on screen), nothing where the
// grid shows nothing (the null marker of a number included); a text of a value
// column (`_Type` above 0) is a number when the number reads back as that text.
// Grids of many rows are written in constant memory. False with *error (when given)
// when the workbook cannot be written; the file is then as it was.
bool WriteGridWorkbook(const ITreeList& grid, const std::filesystem::path& file, std::string* error = nullptr);

// The "导出EXCEL" buttons: a save dialog ("保存Excel", in the program folder,
// offering "Excel(*.xlsx)") picks the name, which always ends in ".xlsx" (replacing
// ".xls"); when that final name differs from the chosen one and exists,
// "文件已存在，是否要履盖?" must be confirmed. Reports "数据导出成功！" or
// "数据导出失败！" with the file's name (and the reason of a failure), caption
// "Excel导出". Always returns true.
bool ExportGridToExcel(const ITreeList& grid);

}  // namespace tovk
