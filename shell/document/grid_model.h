#pragma once
// The Qt item model over a grid store. The store holds the rows and cells; the model
// only maps them to indexes and roles and forwards the store's notifications.
//
// View columns: when the grid has a row indicator, view column 0 is that indicator
// (no data: its delegate paints the row's depth-first position counted from 1) and the store's column at position
// p is view column p + 1; otherwise view column p is store position p.
//
// While the store is in an update the model is being reset: the store's focus and
// selection changes are not passed on, and the view takes them over at the reset's
// end.
//
// DisplayRole is the store's cell text (numbers already formatted by the project's
// formatter, never a double the view would format by locale). Editing is decided in
// flags() by the window's rule; an edit stores what the window's entry rule makes of
// the typed text (without one, the typed text). Rows alternate their
// background by depth-first position. Sorting reorders the store's own rows.
#include <QAbstractItemModel>
#include <QColor>

#include <functional>
#include <unordered_map>
#include <vector>

#include "data/cell_entry.h"
#include "data/datacontrol.h"
#include "data/grid_store.h"

namespace tovk {

class GridModel : public QAbstractItemModel, private GridObserver {
    Q_OBJECT
public:
    GridModel(GridStore& store, bool rowIndicator, QObject* parent = nullptr);
    ~GridModel() override;

    GridStore& Store() const { return store_; }
    bool HasIndicator() const { return indicator_; }
    int ViewColumn(int position) const { return position + (indicator_ ? 1 : 0); }
    // Store position of a view column; -1 for the indicator.
    int Position(int viewColumn) const { return viewColumn - (indicator_ ? 1 : 0); }
    TreeNode Node(const QModelIndex& index) const { return index.isValid() ? index.internalPointer() : nullptr; }
    QModelIndex IndexOf(TreeNode row, int viewColumn) const;
    // Depth-first position of a row, from 0; -1 for none.
    int RowPosition(TreeNode row) const;

    // Whether a cell of row may be edited (the window's editing rule); unset: yes.
    using EditRule = std::function<bool(TreeNode row, int position)>;
    void SetEditRule(EditRule rule) { editRule_ = std::move(rule); }
    // What the editor of a cell at a store position accepts (the window's rule from
    // the field the column is bound to); unset: any text. A text field's editor takes
    // at most its capacity in GBK bytes (0: no limit) and line breaks only when the
    // field is multi-line.
    enum class CellInput { Text, Integer, Number, BillKind };
    struct EditorInput {
        CellInput kind = CellInput::Text;
        int capacity = 0;
        bool multiLine = false;
    };
    using InputRule = std::function<EditorInput(int position)>;
    void SetInputRule(InputRule rule) { inputRule_ = std::move(rule); }
    EditorInput InputOf(int position) const { return inputRule_ ? inputRule_(position) : EditorInput{}; }
    // What an entered text makes of a cell at a store position (the window's rule:
    // the grid binding's EntryFor); unset: the text as entered.
    using EntryRule = std::function<CellEntry(int position, std::string_view text)>;
    void SetEntryRule(EntryRule rule) { entryRule_ = std::move(rule); }
    // Enters a text into a cell that takes entries (an editor's commit, a paste): the
    // cell takes what the entry rule makes of it, unless the rule refuses the text.
    // The result says what happened; a cell that takes no entries is left as it is
    // and reported refused.
    CellEntry Enter(const QModelIndex& index, const QString& text);
    // Whether a cell takes entries: an editable cell, or a check box that may be
    // clicked (it takes what its field reads as a Boolean).
    bool TakesEntries(const QModelIndex& index) const;

    // Appends count rows at the end of the grid, made as the grid's own add command
    // makes them (identity, lock, key), and returns them; unset, or no rows from it:
    // the grid adds no rows now.
    using AddRowsRule = std::function<std::vector<TreeNode>(int count)>;
    void SetAddRowsRule(AddRowsRule rule) { addRowsRule_ = std::move(rule); }

    // What a block entered from a cell left out or changed: cells cut to their field's
    // capacity, cells refused (no number where the field holds one), cells that take
    // no entries (skipped), and the block's rows below the grid's last row and cells
    // right of the last column that had no cell to go into.
    struct BlockCell {
        TreeNode row;
        int position;
        std::string text;  // the block's text for the cell
    };
    struct BlockEntry {
        std::vector<BlockCell> cut, refused, readOnly;
        int rowsLeft = 0;
        int columnsLeft = 0;  // in the block's widest row
        int rowsAdded = 0;
    };
    // Enters a block (rows of cells) from start: each block row into a grid row, from
    // start downwards in the grid's order, below the last row into rows the add-rows
    // rule makes (none without it); each cell of a block row into the store position
    // positions[k], each through Enter, cells that take no entries skipped.
    BlockEntry EnterBlock(TreeNode start, const std::vector<int>& positions, const CellBlock& block);
    void SetUserSort(bool on) { userSort_ = on; }
    bool UserSort() const { return userSort_; }

    static QColor EvenRowColor() { return QColor(232, 255, 255); }

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A column's caption, visibility, width or alignment changed, or the columns were
    // reset: the view takes the settings over.
    void columnsSettled();
    void focusMoved(const void* row);
    // A user edit (or check-box click) stored a cell.
    void cellEdited(const void* row, int position);
    void selectionMoved();

private:
    void ResetBegin() override;
    void ResetEnd() override;
    void RowsInsertBegin(TreeNode parent, int first, int last) override;
    void RowsInsertEnd() override;
    void RowsRemoveBegin(TreeNode parent, int first, int last) override;
    void RowsRemoveEnd() override;
    void LayoutBegin() override;
    void LayoutEnd() override;
    void CellChanged(TreeNode row, int column) override;
    void ColumnMoveBegin(int from, int to) override;
    void ColumnMoveEnd() override;
    void ColumnsInsertBegin(int first, int last) override;
    void ColumnsInsertEnd() override;
    void ColumnChanged(int position) override;
    void FocusChanged(TreeNode previous, TreeNode current) override;
    void SelectionChanged() override;

    QModelIndex ParentIndex(TreeNode parent) const;
    void RebuildPositions() const;

    GridStore& store_;
    bool indicator_;
    bool userSort_ = false;
    bool moving_ = false;
    EditRule editRule_;
    InputRule inputRule_;
    EntryRule entryRule_;
    AddRowsRule addRowsRule_;
    // Depth-first positions of the rows when some row has children (a flat grid uses
    // the index among the top-level rows); rebuilt lazily after a structural change.
    mutable std::unordered_map<TreeNode, int> positions_;
    mutable bool positionsValid_ = false;
    // Persistent indexes across a sort: their rows and view columns.
    std::vector<std::pair<TreeNode, int>> layoutRows_;
    QModelIndexList layoutIndexes_;
};

// The Bool reading of a cell for a check box: a Bool, or text "True"/"False" in any
// case or a number (non-zero true); anything else false.
bool CellChecked(const GridCell& cell);

}  // namespace tovk
