#pragma once
// The tree-list grid as the core sees it: rows as opaque handles in a tree, cells
// addressed by column position, columns with their captions and settings, the
// focused row and the selection, updates, and the two events the bindings use.
// GridStore (data/grid_store.h) implements it; the document window shows a
// GridStore through its Qt model, and tests drive a GridStore directly.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tovk {

using TreeNode = const void*;  // nullptr: no node

// A cell value: empty, text (UTF-8), Double, Int32 or Bool.
using GridCell = std::variant<std::monostate, std::string, double, int32_t, bool>;

// The text a cell shows, the one form every grid, cell editor, copy and export of a
// grid reads: empty "", text as it is, Double by FormatNumber, Int32 by FormatInt,
// Bool "True"/"False". The null marker of a number (NullInt, NullDouble: an empty
// number field, data/records.h) shows as "": the cell keeps the number, so the grid
// binding saves it back unchanged, but nobody sees -2147483648.
std::string ShownCellText(const GridCell& cell);
// True when the cell shows nothing: empty, an empty text or the null marker.
bool ShowsEmpty(const GridCell& cell);

// What a row may carry besides its cells (a bill row's norm records); owned by the
// row and destroyed with it.
class GridRowHolder {
public:
    virtual ~GridRowHolder() = default;
};

// One grid column. id is fixed when the column is made and never changes; the
// column's position changes when it is moved, and its cells move with it.
struct GridColumn {
    int id = -1;
    std::string name;         // component name, e.g. "CxTLCJzgc_Name"
    std::string caption;      // caption shown in the header
    std::string formCaption;  // caption as the form defines it (AddColumn: the caption when
                              // empty); layout files never change it
    std::string fieldKey;     // field key the layout binds to this column ("" binds nothing)
    bool visible = true;
    int width = 80;
    int alignment = 0;      // 0 left, 1 right, 2 centre
    int alignmentVert = 2;  // 0 top, 1 bottom, 2 centre
    bool locked = false;    // not editable
    int type = 0;           // the layout's column type (`_Type`): > 0 marks a value column
    bool checkBox = false;  // shown as a check box
};

class ITreeList {
public:
    virtual ~ITreeList() = default;

    // ---- the tree ----
    // Children of parent in display order; parent nullptr gives the top-level nodes.
    virtual int ChildCount(TreeNode parent) const = 0;
    virtual TreeNode Child(TreeNode parent, int index) const = 0;
    virtual TreeNode Parent(TreeNode row) const = 0;  // nullptr for a top-level row
    // First row and the row after row, depth-first (a row, its children, then the
    // next row); nullptr after the last.
    virtual TreeNode FirstRow() const = 0;
    virtual TreeNode NextRow(TreeNode row) const = 0;

    // ---- rows ----
    // Updates nest; while one is open no data-changed event fires.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;                                // removes every row
    virtual TreeNode AppendRow(TreeNode parent = nullptr) = 0;  // last child of parent
    virtual TreeNode InsertRowBefore(TreeNode before) = 0;   // sibling before `before`
    virtual void DeleteRow(TreeNode row) = 0;                // the row and its children
    // Several rows at once (each with its children), in one pass.
    virtual void DeleteRows(std::span<const TreeNode> rows) = 0;

    // The row's holder (nullptr when it has none); setting one destroys the old one.
    virtual GridRowHolder* Holder(TreeNode row) const = 0;
    virtual void SetHolder(TreeNode row, std::unique_ptr<GridRowHolder> holder) = 0;

    // ---- cells, by column position ----
    virtual const GridCell& Cell(TreeNode row, int column) const = 0;
    // The cell as it shows (ShownCellText; the null marker of a number as "").
    // Out-of-range columns read "".
    virtual std::string CellText(TreeNode row, int column) const = 0;
    virtual void SetCell(TreeNode row, int column, GridCell value) = 0;

    // ---- focus and selection ----
    virtual TreeNode FocusedRow() const = 0;
    virtual void SetFocusedRow(TreeNode row) = 0;
    virtual void FocusAndSelect(TreeNode row) = 0;  // focus it; the selection becomes that row
    virtual bool MultiSelect() const = 0;
    virtual int SelectedCount() const = 0;
    virtual TreeNode Selected(int index) const = 0;  // in selection order

    // ---- columns, by position ----
    virtual int ColumnCount() const = 0;
    virtual const GridColumn& Column(int position) const = 0;
    virtual std::string_view Name() const = 0;  // component name of the grid
    virtual bool ReadOnly() const = 0;

    // ---- events (one handler each; the binding controls set them) ----
    // After the focused row changed (to nullptr when none).
    std::function<void(TreeNode)> OnFocusedRowChanged;
    // After a cell was set or a row added, inserted or deleted outside an update.
    std::function<void()> OnDataChanged;
};

// Holds a tree list in one update from construction to destruction, so that an
// exception thrown in between still ends the update. Ending the update tells the
// list's observers (the windows), which may fail: on the normal way out that
// failure goes to the caller; while another exception is on its way it is dropped,
// so that the first one arrives.
class TreeListUpdate {
public:
    explicit TreeListUpdate(ITreeList& list) : list_(list), pending_(std::uncaught_exceptions()) {
        list_.BeginUpdate();
    }
    ~TreeListUpdate() noexcept(false) {
        if (std::uncaught_exceptions() == pending_) {
            list_.EndUpdate();
            return;
        }
        try {
            list_.EndUpdate();
        } catch (...) {
        }
    }
    TreeListUpdate(const TreeListUpdate&) = delete;
    TreeListUpdate& operator=(const TreeListUpdate&) = delete;

private:
    ITreeList& list_;
    int pending_;
};

}  // namespace tovk
