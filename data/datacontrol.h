#pragma once
// Grid bindings: one control connects one table to one grid. It fills the grid from
// the table (LoadToGrid), rebuilds the table from the grid (SaveFromGrid), adds and
// inserts rows with a new identity and the side's row lock, and deletes rows under
// the row-lock rules. The grid, not the table, is what the user edits.
//
// Every control is the same table-driven binding: the record kind's field table
// (data/fielddefs.h) gives each field's grid key in the control's table, its type
// and width; the control's family adds when a number is shown and what an empty cell
// stores. Each bindable key has a column slot; a slot is bound when it holds a column
// position 0..99 (kUnboundColumn otherwise), and unbound fields are neither shown nor
// read. The layout applier binds slots by the columns' field keys (BindGridColumns);
// the lock and identity columns are found by the captions the form gives them.
//
// Conversions (shown value when loading; stored value when saving the cell's text):
//   Str, Text   the text (GBK decoded losslessly, so unedited bytes save back as
//               they were); saved cut to the field's width on a character boundary
//   Double      shown unless it equals the family's empty value (0.0, or -1.0 for
//               norm resources, norm fees and fee settings); saved by ParseNumber,
//               an empty or unreadable text giving the empty value
//   Int32       bill items (DEID, RateClass): shown unless 0, empty 0; norm fees
//               (FeeID) and fee settings (RateID): shown unless -1, empty -1;
//               others: always shown, empty -1; saved by ParseInt32
//   Bool        "True"/"False" in any case, or a number (non-zero True); else False
//   lock        saved by ParseInt32, -1 when empty or unreadable
//   null marker a Double or Int32 field (or a lock) holding the null marker keeps it
//               in its cell, which shows empty (ShownCellText); numbers are read
//               back by value, so an unedited row saves the marker back unchanged
//               and keeps its lock rules
//   identity    the 38-character GUID text; anything else stops SaveFromGrid with
//               ConvertError (the table keeps the rows before it); a grid without
//               an identity column gives every saved row a new identity
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/datalist.h"
#include "data/tree_list.h"

namespace tovk {

inline constexpr int32_t kUnboundColumn = 100;

// True for 0..99.
bool IsColumnBound(int32_t index);

// The conversions of one family of grids.
struct ControlFamily {
    RecordKind kind;
    const char* keyTable;                   // table code whose field keys the grids use
    std::span<const char* const> gridNames;  // the grids that use this family's keys
    double emptyDouble;                     // Double not shown, and stored for an empty cell
    bool hideEmptyInt;                      // Int32 not shown when it equals emptyInt
    int32_t emptyInt;                       // Int32 stored for an empty cell
};

// One bindable field key and the grid column it is bound to.
struct KeySlot {
    const char* key;
    const FieldDef* field;
    int32_t column = kUnboundColumn;
};

// What an entered text becomes in a cell (TDataControl::EntryFor).
struct CellEntry {
    GridCell cell;         // what the cell holds after the entry
    bool refused = false;  // no number where the field holds one: the cell keeps its value
    bool cut = false;      // longer than the field holds: cut to its capacity
};

// What the deletion rule does with a row.
enum class RowDeletion { Remove, Blank, Keep };

// The deletion rule: the lock cell's text as an integer (-2147483648 when empty or
// unreadable), taken unsigned: 0..5 removable in maintenance mode, 6..10 on the
// tendering side (blanked on the bidding side), 11..20 on the bidding side; any other
// value always. Maintenance mode does not lift the two side bands.
RowDeletion DeletionFor(std::string_view lockText, bool tenderSide, bool maintenanceMode);

// The editing rule for a cell of a row: a read-only grid or a locked column never;
// otherwise maintenance mode always; otherwise by the row's lock text (0 when empty
// or not a number): -1 yes, 0 no, 1 tendering side only, 2 bidding side only, 3..5
// yes, 6 tendering side only, anything else yes.
bool MayEditCell(std::string_view lockText, bool tenderSide, bool maintenanceMode, bool gridReadOnly,
                 bool columnLocked);

class TDataControl {
public:
    virtual ~TDataControl();
    TDataControl(const TDataControl&) = delete;
    TDataControl& operator=(const TDataControl&) = delete;

    ITreeList* Grid = nullptr;               // not owned
    int32_t LockColumn = kUnboundColumn;     // position of the column that shows FlagLock
    int32_t UidColumn = kUnboundColumn;      // position of the column that shows UID

    // Stores the grid and finds the lock and identity columns by the captions the
    // form gives them ("flaglock", "uid", compared in lower case; the last such
    // column); a grid without one leaves that column unbound.
    virtual void Bind(ITreeList* grid);
    // Empties the grid and shows every record of the table as one row.
    virtual void LoadToGrid();
    // Empties the table and rebuilds it from the grid rows, depth-first.
    virtual void SaveFromGrid();
    // Appends a row with a new identity and lock 6 (tendering side) or 11 (bidding
    // side), focused and selected.
    virtual void AddRow();
    // The same, inserted before the focused row; appends when no row is focused.
    virtual void InsertRow();
    // Appends count rows as AddRow makes each, in one grid update and one row
    // command, the last of them focused and selected; returns them in order (none
    // without a grid).
    std::vector<TreeNode> AddRows(int count);
    // Asks "确定删除选择行吗？" and applies the deletion rule to the rows selected
    // when the command started (the focused row when the grid selects one row only).
    virtual void DeleteSelected();
    // Asks "确定删除全部数据吗？" and applies the deletion rule to every top-level
    // row, last to first.
    virtual void DeleteAll();

    // Whether the cell at column of row may be edited now (the editing rule, with the
    // side and maintenance mode of the program). A grid without a lock column has no
    // row locks.
    bool MayEdit(TreeNode row, int column) const;

    // The field bound to the column at position; nullptr for none (the lock and
    // identity columns and unbound columns).
    const FieldDef* FieldAt(int column) const;
    // The cell that an entered text (typed into the cell's editor, pasted) makes at
    // column: what saving the grid and loading it again would show there. Text
    // fields: cleaned of control characters and cut to the field's capacity
    // (data/cell_entry.h); numbers: read as SaveFromGrid reads them and shown as
    // LoadToGrid shows them (the family's empty value as an empty cell), refused when
    // the text is neither blank nor a number; Bool: as saved; the lock column: an
    // Int32 (-1 when blank), refused when not one; any other column: the text as
    // entered.
    CellEntry EntryFor(int column, std::string_view text) const;

    const ControlFamily& Family() const { return family_; }
    std::span<KeySlot> Slots() { return slots_; }
    std::span<const KeySlot> Slots() const { return slots_; }
    // Stores column in the slot of key when key is one of the family's bindable keys
    // (exact comparison); false otherwise.
    bool BindKey(std::string_view key, int32_t column);
    // Every slot and the lock and identity columns unbound.
    void UnbindAll();
    // The table the control loads and saves (the attached list of a sub-grid
    // control); nullptr when none.
    TDataList* Table() const { return table_; }

protected:
    TDataControl(const ControlFamily& family, TDataList* table);

    // Hooks of the bill-item control and the sub-grid controls.
    virtual void AfterRowLoaded(TreeNode /*row*/, const TDataItem& /*item*/) {}
    virtual void AfterRowSaved(TreeNode /*row*/, TDataItem& /*item*/) {}
    // Before the grid's rows are removed (also when reloading) and before one row is
    // deleted.
    virtual void BeforeRowsCleared() {}
    virtual void BeforeRowDeleted(TreeNode /*row*/) {}
    // After a row command changed the grid.
    virtual void AfterRowCommand() {}
    // After AddRow or InsertRow made a row (its identity and lock are set).
    virtual void AfterRowMade(TreeNode /*row*/) {}
    // True while a row command runs: data-changed events are handled once at its end.
    bool InRowCommand() const { return rowCommandDepth_ > 0; }

    void LoadRows(const TDataList& table);
    void SaveRows(TDataList& table);
    // Throws ConvertError when a row's identity cell is not a GUID (nothing changed).
    void CheckIdentities() const;

    TDataList* table_;

private:
    TreeNode NewRow(TreeNode before, bool focus = true);
    // The deletion rule for one row: blanks it when the rule says so and returns the
    // decision; removal is left to RemoveRows, which takes all rows in one pass.
    RowDeletion DecideDeletion(TreeNode row);
    void RemoveRows(const std::vector<TreeNode>& rows);
    void ShowField(TreeNode row, const KeySlot& slot, const uint8_t* rec);
    void StoreField(uint8_t* rec, const KeySlot& slot, const std::string& text) const;
    struct RowCommand;

    const ControlFamily& family_;
    std::vector<KeySlot> slots_;
    int rowCommandDepth_ = 0;
};

// Binds a column to a field: when gridName is one of the grids of the control's
// family (exact, case-sensitive) and key is one of its bindable keys, the key's slot
// takes column. Anything else ("", a misspelt key, "GUID", "UID", "FlagLock", a
// grid of another family) changes nothing.
void BindColumnByCaption(std::string_view gridName, std::string_view key, int32_t column, TDataControl& control);

// The field keys a column of the grid may carry as its layout's `_FlagSave`, in the
// order the column-settings dialog offers them: the family's bindable keys with the
// identity, lock and level keys among them. Chosen by the grid's component name
// (exact, case-sensitive, as BindColumnByCaption does); empty for any other name.
std::span<const char* const> FieldKeyList(std::string_view gridName);

// The binding step of applying a grid layout, run after the columns have been put
// in their new order: every slot is unbound, then each column's field key is bound
// at its position (a key carried by two columns binds the later one), and the lock
// and identity columns are found again by their form captions. So moving columns or
// keys never leaves a slot on a column that now shows another field.
void BindGridColumns(TDataControl& control);

// The column order of a layout: orders[i] is the `_Order` value of the column now at
// position i. Returns, for each new position, the current position of the column
// placed there, ordered by (`_Order`, current position): duplicate, missing and
// out-of-range values still give every column exactly one place.
std::vector<int> StableColumnOrder(std::span<const int32_t> orders);

// ---- the row holder of a bill-item row ----
class TZMRecord final : public GridRowHolder {
public:
    TDEHLDataList DEHL;
    TDEQFDataList DEQF;
    // Replace the holder's list by byte copies of the given records (none when null).
    void AssignDEHL(const TDEHLDataList* list);
    void AssignDEQF(const TDEQFDataList* list);
};

// ---- the norm sub-grids ----
// They show the lists of the focused bill row's holder and rebuild those lists from
// the grid on every data change of the grid. An identity cell that is not a GUID
// leaves the list as it was (ShowInfo says so); the bill grid's save carries the
// lists into the table.
//
// BindGrid sets an event of the grid that calls back into the control; the
// destructor clears it, so a control is destroyed before its grid.
class TDEHLDataControl final : public TDataControl {
public:
    TDEHLDataControl();
    ~TDEHLDataControl() override;
    void BindGrid(ITreeList* grid);
    void SetList(TDEHLDataList* list) { table_ = list; }
    void LoadToGrid() override;
    void SaveFromGrid() override;

protected:
    void AfterRowCommand() override;
};

class TDEQFDataControl final : public TDataControl {
public:
    TDEQFDataControl();
    ~TDEQFDataControl() override;
    void BindGrid(ITreeList* grid);
    void SetList(TDEQFDataList* list) { table_ = list; }
    void LoadToGrid() override;
    void SaveFromGrid() override;

protected:
    void AfterRowCommand() override;
};

// ---- a bill-part grid with its two norm sub-grids ----
// Every bill row carries a key in Variable (data/bill_keys.h): a row made here gets
// the key of its identity in its 变量 cell, and the save gives every row still
// without one a key, in the table and in its cell, so the key stays with the row.
class TFBFXDataControl final : public TDataControl {
public:
    TFBFXDataControl(TFBFXDataList* table, TDEQFDataControl* deqf, TDEHLDataControl* dehl);
    ~TFBFXDataControl() override;
    void BindGrid(ITreeList* grid);
    // Also detaches the sub-grids: they never show the lists of freed holders.
    void LoadToGrid() override;
    void SaveFromGrid() override;
    // Removes every row with its holder.
    void FreeRowHolders();
    // Shows the norm records of the newly focused row (a holder is made for a row
    // without one); nothing when row is null.
    void BillRowFocused(TreeNode row);

protected:
    void AfterRowLoaded(TreeNode row, const TDataItem& item) override;
    void AfterRowSaved(TreeNode row, TDataItem& item) override;
    void BeforeRowsCleared() override;
    void BeforeRowDeleted(TreeNode row) override;
    void AfterRowMade(TreeNode row) override;

private:
    void DetachSubGrids();
    // The column of the 变量 key, kUnboundColumn when the layout binds none.
    int32_t KeyColumn() const;

    TDEQFDataControl* deqf_;
    TDEHLDataControl* dehl_;
    const TZMRecord* shown_ = nullptr;  // the holder whose lists the sub-grids show
};

// ---- the other tables: configurations of the common binding ----
#define TOVK_TABLE_CONTROL(Class, ListClass)        \
    class Class final : public TDataControl {       \
    public:                                         \
        explicit Class(ListClass* table);           \
    };
TOVK_TABLE_CONTROL(TJBXXDataControl, TJBXXDataList)
TOVK_TABLE_CONTROL(TFeeDataControl, TFeeCalDataList)
TOVK_TABLE_CONTROL(TGCHZDataControl, TOOUnitDataList)
TOVK_TABLE_CONTROL(TQTXMDataControl, TOOUnitDataList)
TOVK_TABLE_CONTROL(TLXXMDataControl, TOOUnitDataList)
TOVK_TABLE_CONTROL(TZYCLDataControl, TRCJUnitDataList)
TOVK_TABLE_CONTROL(TCJHZDataControl, TRCJUnitDataList)
TOVK_TABLE_CONTROL(TJGCLDataControl, TRCJUnitDataList)
TOVK_TABLE_CONTROL(TJGJXDataControl, TRCJUnitDataList)
TOVK_TABLE_CONTROL(TPHBDataControl, TPHBCalDataList)
TOVK_TABLE_CONTROL(TConstructControl, TConstructDataList)
TOVK_TABLE_CONTROL(TFSDControl, TFSDDataList)
TOVK_TABLE_CONTROL(TSSLControl, TSSLDataList)
TOVK_TABLE_CONTROL(TSSLGXControl, TSSLGXDataList)
#undef TOVK_TABLE_CONTROL

}  // namespace tovk
