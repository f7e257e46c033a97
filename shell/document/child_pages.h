#pragma once
// The parts of the project window that are not grids bound to tables: the fee page's
// three choices with the fee catalogue "费率设置.ini", the navigation tree, and the
// toolbars of the two rich-text pages.
#include <string>

class QToolBar;

namespace tovk {

class TfrmChild;
class TNotesEditor;

// ---- fee page ----
// Fills the three choice lists from [FlszItems] of the catalogue (each item ends
// with ","; text after the last comma is ignored) and the overhead, fee and profit
// columns of every fee row from [管理费], [规费], [利润] by the row's fee id (a
// missing key empties the cell). With restore, sets the three choices from
// g_TempPath + "FLSZ.ini" [费率设置] without counting that as a change (the rows'
// stored rates stay); a restored text the list lacks is added to it first. No
// catalogue: the lists stay empty and the rows are not touched.
void LoadFeeCatalogue(TfrmChild& window, const std::string& catalogue, bool restore);
// Connects the choices 工程性质 and 计税施工地区 to the rows: a new non-empty nature N
// fills the measure-fee limits from [N + "(上)"] / [N + "(下)"], a new area A the
// tax from [A], of g_AppPath + "费率设置.ini"; missing keys empty the cells.
void ConnectFeeChoices(TfrmChild& window);

// ---- navigation tree ----
// Builds the tree once: the project name (g_PrjAttri.ProjectName, bold) as root and
// one child per main page whose tab is visible, in page order, with the page's
// caption. Focusing a node shows the first main page with that caption; the focused
// node is drawn bold, 13 points, blue, the others 11 points, black. The root follows
// the project's renaming. The root shows the picture kTreeRootPicture, the pages
// kTreePagePicture, of g_AppPath + "工程资源/" (none when missing). Does nothing when
// the tree already has nodes.
void BuildNavigationTree(TfrmChild& window);
// The tree's pictures: positions 0 (root) and 10 (page) of its image list.
inline constexpr const char* kTreeRootPicture = "tree_0.png";
inline constexpr const char* kTreePagePicture = "tree_10.png";
// Focuses the node of the active main page; when the page has no node, none is
// focused. The window runs it whenever its main page changes.
void SelectNavigationNode(TfrmChild& window);

// ---- grid templates ----
// Connects the template buttons of the basic-information, fee, summary, other-items,
// sporadic-work and wind-price grids to ExportGridTemplate / ImportGridTemplate with
// g_AppPath + "模板数据" and each grid's extension.
void ConnectTemplateButtons(TfrmChild& window);
// Connects the "导出EXCEL" buttons of the four bill grids to ExportGridToExcel.
void ConnectExcelExportButtons(TfrmChild& window);
// Connects the "导入EXCEL" buttons of the four bill grids: every grid is saved into
// its table first, then the import dialog replaces the bill part's table and the
// grid is refilled from it.
void ConnectExcelImportButtons(TfrmChild& window);

// ---- rich-text pages ----
// Fills a rich-text page's toolbar: open, save, (hidden) preview and print, undo,
// redo, cut, copy, paste, bold, italic, underline, font name, font size, colour and
// the three alignments, acting on editor; the toolbar shows the state of the text
// at the cursor. tender selects the item names of the page 招标说明, else those of
// 填表须知. The items that change the text are enabled while the editor takes edits;
// 打开 also while it holds notes the reader refused (which it replaces), so long as
// the project lets the notes change. 保存 writes the held notes as they were stored.
void BuildRichTextTools(QToolBar& toolbar, TNotesEditor& editor, bool tender);

}  // namespace tovk
