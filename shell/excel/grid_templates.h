#pragma once
// The template buttons of the project window's grids: saving a grid's rows as a
// template file and loading one back (data/grid_template.h holds the format).
#include <string>

namespace tovk {

class ITreeList;

// A grid without top-level rows: nothing (no dialog). Otherwise the folder is made,
// a save dialog in folder (type "*." + extension) picks the file, an existing one is
// overwritten only after "文件已存在，要覆盖吗？" is answered Yes, and the written
// template is confirmed with "导出模板成功！". A failed write is reported and leaves
// the file as it was.
void ExportGridTemplate(const ITreeList& grid, const std::string& folder, const std::string& extension);

// With an extension (a button): an open dialog in folder (made when missing) picks a
// template; "模板导入成功" when it loaded, "模板导入失败" when it could not be read or
// belongs to another grid (the grid is then unchanged). Without an extension (a new
// project): path is the template file, loaded silently when it exists; a file that
// is refused gives "模板导入失败" with the file and the reason, and leaves the grid
// unchanged.
void ImportGridTemplate(ITreeList& grid, const std::string& path, const std::string& extension);

}  // namespace tovk
