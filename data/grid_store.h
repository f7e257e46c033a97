#pragma once
// The grid's rows and cells in memory: the implementation of ITreeList that the
// document window shows through its Qt model and that tests drive directly.
//
// Rows form a tree; each row keeps its cells by column id, so moving a column (which
// only changes the position -> id vector) carries its cells along. Cells hold typed
// values, the null marker of a number included; CellText makes the text that is
// shown (ShownCellText: the marker as an empty text), and the bindings read numbers
// back by their values.
//
// Notifications for a view go to the observers, in the order a QAbstractItemModel
// needs them (about-to, change, done). While an update is open (BeginUpdate nests)
// no structural or cell notification is sent: the outermost BeginUpdate sends
// ResetBegin and the matching EndUpdate sends ResetEnd, once. OnDataChanged fires
// after a cell change or a row operation made outside an update, never during one.
// OnFocusedRowChanged fires whenever the focused row changes, also during an update
// (a deleted focused row passes the focus to its next remaining sibling, else the
// previous one, else its parent). Removing rows announces each run of consecutive
// removed rows, or a reset when there are many runs; it costs one pass over the
// sibling lists concerned however many rows go.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/tree_list.h"

namespace tovk {

class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void ResetBegin() {}
    virtual void ResetEnd() {}
    virtual void RowsInsertBegin(TreeNode /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsInsertEnd() {}
    virtual void RowsRemoveBegin(TreeNode /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsRemoveEnd() {}
    // Rows of every level reordered (sorting); handles stay valid.
    virtual void LayoutBegin() {}
    virtual void LayoutEnd() {}
    virtual void CellChanged(TreeNode /*row*/, int /*column*/) {}
    virtual void ColumnMoveBegin(int /*from*/, int /*to*/) {}
    virtual void ColumnMoveEnd() {}
    virtual void ColumnsInsertBegin(int /*first*/, int /*last*/) {}
    virtual void ColumnsInsertEnd() {}
    // A column's caption, visibility, width or other setting changed.
    virtual void ColumnChanged(int /*position*/) {}
    virtual void FocusChanged(TreeNode /*previous*/, TreeNode /*current*/) {}
    virtual void SelectionChanged() {}
};

class GridStore : public ITreeList {
public:
    explicit GridStore(std::string name = {});
    ~GridStore() override;
    GridStore(const GridStore&) = delete;
    GridStore& operator=(const GridStore&) = delete;

    // ---- ITreeList ----
    int ChildCount(TreeNode parent) const override;
    TreeNode Child(TreeNode parent, int index) const override;
    TreeNode FirstRow() const override;
    TreeNode NextRow(TreeNode row) const override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override;
    TreeNode AppendRow(TreeNode parent = nullptr) override;
    TreeNode InsertRowBefore(TreeNode before) override;
    void DeleteRow(TreeNode row) override;
    void DeleteRows(std::span<const TreeNode> rows) override;
    GridRowHolder* Holder(TreeNode row) const override;
    void SetHolder(TreeNode row, std::unique_ptr<GridRowHolder> holder) override;
    const GridCell& Cell(TreeNode row, int column) const override;
    std::string CellText(TreeNode row, int column) const override;
    void SetCell(TreeNode row, int column, GridCell value) override;
    TreeNode FocusedRow() const override { return focused_; }
    void SetFocusedRow(TreeNode row) override;
    void FocusAndSelect(TreeNode row) override;
    bool MultiSelect() const override { return multiSelect_; }
    int SelectedCount() const override { return static_cast<int>(selection_.size()); }
    TreeNode Selected(int index) const override;
    int ColumnCount() const override { return static_cast<int>(order_.size()); }
    const GridColumn& Column(int position) const override;
    std::string_view Name() const override { return name_; }
    bool ReadOnly() const override { return readOnly_; }

    // ---- the text of a cell as a typed entry ----
    // What a user edit stores: the typed text as it is (the binding converts at save).
    void SetCellText(TreeNode row, int column, std::string text) { SetCell(row, column, GridCell(std::move(text))); }

    // ---- tree helpers for a view ----
    TreeNode Parent(TreeNode row) const override;
    int IndexInParent(TreeNode row) const;  // position among its siblings
    int Depth(TreeNode row) const;          // 0 for a top-level row
    int RowCount() const { return rowCount_; }  // every row, all levels

    // ---- columns ----
    // Appends a column; its id is the number of columns made before it. Returns the id.
    int AddColumn(GridColumn column);
    // Moves the column at position from to position to (the others shift).
    void MoveColumn(int from, int to);
    // Replaces the settings of the column at position; its id stays.
    void SetColumn(int position, GridColumn column);
    int ColumnPosition(int id) const;                // -1 when unknown
    int FindColumnByName(std::string_view name) const;  // position, -1 when none

    // ---- selection ----
    void SetMultiSelect(bool on) { multiSelect_ = on; }
    void SetSelected(TreeNode row, bool on);  // adds at the end / removes
    void ClearSelection();
    bool IsSelected(TreeNode row) const;
    void SetReadOnly(bool on) { readOnly_ = on; }

    // ---- user sorting: stable, each level by the column's values ----
    // Cells that show empty first, then numbers (and number texts) by value, then
    // other texts by bytes.
    void SortRows(int column, bool ascending);

    // ---- observers (not owned) ----
    void AddObserver(GridObserver* o);
    void RemoveObserver(GridObserver* o);
    bool InUpdate() const { return updateDepth_ > 0; }

private:
    struct Row;
    Row* AsRow(TreeNode n) const;
    std::vector<std::unique_ptr<Row>>& SiblingsOf(Row* parent);
    const std::vector<std::unique_ptr<Row>>& SiblingsOf(const Row* parent) const;
    TreeNode InsertAt(Row* parent, int index);
    void Renumber(std::vector<std::unique_ptr<Row>>& rows, size_t from);
    void ChangeFocus(TreeNode row);
    void DataChanged();
    template <class F>
    void Notify(F f);

    std::string name_;
    std::vector<GridColumn> columns_;  // by id
    std::vector<int> order_;           // position -> id
    std::vector<std::unique_ptr<Row>> top_;
    int rowCount_ = 0;
    TreeNode focused_ = nullptr;
    std::vector<TreeNode> selection_;
    bool multiSelect_ = true;
    bool readOnly_ = false;
    int updateDepth_ = 0;
    std::vector<GridObserver*> observers_;
};

}  // namespace tovk
