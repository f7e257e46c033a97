/*
 * Exercises GridStore, a tree of rows with typed cells, without any window: the tests change the
 * grid and then compare its contents with what its observers and callbacks were told. Structural
 * changes reach an observer as begin and end pairs around the change, while OnDataChanged and
 * OnFocusedRowChanged report to a single function. Inside BeginUpdate and EndUpdate the separate
 * announcements are replaced by one reset. Rows are addressed by TreeNode, with a null node
 * standing for the invisible root.
 */
#include "data/grid_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tovk {
namespace {

// Records the observer calls as short strings, in order.
struct Recorder : GridObserver {
    // Begin calls are logged with "<" and end calls with ">", so a test can compare nesting and
    // order as plain text. The parent node is not logged, so rows at different levels look alike.
    std::vector<std::string> log;
    void ResetBegin() override { log.push_back("reset<"); }
    void ResetEnd() override { log.push_back("reset>"); }
    void RowsInsertBegin(TreeNode, int first, int last) override {
        log.push_back("ins<" + std::to_string(first) + "," + std::to_string(last));
    }
    void RowsInsertEnd() override { log.push_back("ins>"); }
    void RowsRemoveBegin(TreeNode, int first, int last) override {
        log.push_back("rem<" + std::to_string(first) + "," + std::to_string(last));
    }
    void RowsRemoveEnd() override { log.push_back("rem>"); }
    void CellChanged(TreeNode, int column) override { log.push_back("cell" + std::to_string(column)); }
    void ColumnMoveBegin(int from, int to) override {
        log.push_back("move<" + std::to_string(from) + "," + std::to_string(to));
    }
    void ColumnMoveEnd() override { log.push_back("move>"); }
};

struct CountingHolder : GridRowHolder {
    // Counts itself in and out through a counter owned by the test, which must outlive the grid's
    // holders. A count of 0 proves that the grid destroyed them.
    explicit CountingHolder(int* alive) : alive_(alive) { ++*alive_; }
    ~CountingHolder() override { --*alive_; }
    int* alive_;
};

// A grid with the columns A, B, C.
struct ThreeColumns : GridStore {
    // The ids are not set here; the tests below see them follow the order of adding, so C has id
    // 2.
    ThreeColumns() : GridStore("Grid") {
        for (const char* n : {"A", "B", "C"}) AddColumn(GridColumn{.name = n, .caption = n});
    }
};

// Covers how each cell type turns into text. The sum 0.1 + 0.2 must not show its binary rounding
// error, and a string that looks like a number keeps its comma.
TEST(GridStore, CellTextUsesTheProgramsNumberForm) {
    ThreeColumns g;
    TreeNode r = g.AppendRow();
    struct Case {
        GridCell value;
        const char* text;
    } cases[] = {
        {GridCell{}, ""},
        {GridCell{1234.5}, "1234.5"},
        {GridCell{0.1 + 0.2}, "0.3"},
        {GridCell{-2147483648.0}, ""},  // the null marker of a number shows empty
        {GridCell{int32_t{INT32_MIN}}, ""},
        {GridCell{-2147483647.0}, "-2147483647"},
        {GridCell{int32_t{-1}}, "-1"},
        {GridCell{true}, "True"},
        {GridCell{false}, "False"},
        {GridCell{std::string("1,234.5")}, "1,234.5"},
    };
    for (const Case& c : cases) {
        // The same cell is overwritten each time, so a value must also replace one of a different
        // type.
        g.SetCell(r, 1, c.value);
        EXPECT_EQ(g.CellText(r, 1), c.text);
    }
    EXPECT_EQ(g.CellText(r, 7), "");  // no such column
    EXPECT_EQ(g.CellText(nullptr, 0), "");
}

// Column arguments of the cell methods are positions on screen, while an id stays with its column.
// Moving C to the front gives C, A, B: position 0 has id 2, and the column with id 0 is now at
// position 1.
TEST(GridStore, MovingAColumnCarriesItsCells) {
    ThreeColumns g;
    TreeNode r = g.AppendRow();
    g.SetCellText(r, 0, "a");
    g.SetCellText(r, 1, "b");
    g.SetCellText(r, 2, "c");
    Recorder rec;
    g.AddObserver(&rec);
    g.MoveColumn(2, 0);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"move<2,0", "move>"}));
    EXPECT_EQ(g.Column(0).name, "C");
    EXPECT_EQ(g.Column(0).id, 2);
    EXPECT_EQ(g.ColumnPosition(0), 1);
    EXPECT_EQ(g.CellText(r, 0), "c");
    EXPECT_EQ(g.CellText(r, 1), "a");
    EXPECT_EQ(g.CellText(r, 2), "b");
    // A row made after the move has no cells yet; setting one lands under the moved column.
    TreeNode r2 = g.AppendRow();
    // Position 0 is column C at this time. After C moves back to position 2, the text must be
    // found there, even though this row was created between the two moves.
    g.SetCellText(r2, 0, "c2");
    g.MoveColumn(0, 2);
    EXPECT_EQ(g.CellText(r2, 2), "c2");
    EXPECT_EQ(g.CellText(r, 2), "c");
}

// Just the outermost pair counts: the first EndUpdate leaves the update open, so the rows added
// after it stay unannounced as well. Clear removes the first two rows, and one is added
// afterwards, hence a row count of 1.
TEST(GridStore, NestedUpdatesMakeOneResetAndNoDataChanged) {
    ThreeColumns g;
    Recorder rec;
    g.AddObserver(&rec);
    int changed = 0;
    g.OnDataChanged = [&] { ++changed; };

    g.BeginUpdate();
    g.BeginUpdate();
    TreeNode r = g.AppendRow();
    g.SetCellText(r, 0, "x");
    g.EndUpdate();
    g.AppendRow(r);
    g.Clear();
    g.AppendRow();
    g.EndUpdate();
    g.EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(rec.log, (std::vector<std::string>{"reset<", "reset>"}));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(g.RowCount(), 1);

    // Outside an update every row operation and cell change is announced.
    rec.log.clear();
    TreeNode second = g.AppendRow();
    g.SetCellText(second, 2, "y");
    // The new row takes index 1 and pushes the old one to 2, which is why the deletion below is
    // announced as 2,2.
    g.InsertRowBefore(second);
    g.DeleteRow(second);
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"ins<1,1", "ins>", "cell2", "ins<1,1", "ins>", "rem<2,2", "rem>"}));
    // Adding, setting, inserting and deleting each raise OnDataChanged once, outside an update.
    EXPECT_EQ(changed, 4);

    // An update held by a scope ends when the scope is left by an exception, so the
    // grid is not stuck in it: the next change is announced again.
    rec.log.clear();
    // The row added before the exception is kept, as leaving the scope ends the update but undoes
    // nothing. Two rows existed, this makes a third, and so the next one is announced at index 3.
    EXPECT_THROW(
        {
            const TreeListUpdate update(g);
            g.AppendRow();
            throw std::runtime_error("failed half-way");
        },
        std::runtime_error);
    g.AppendRow();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"reset<", "reset>", "ins<3,3", "ins>"}));
}

// A row comes before its children and these before its next sibling. Inserting a0 last but in
// front of a1 shows that the walk follows positions, not the order of creation, and that the index
// of a2 rises to 2.
TEST(GridStore, RowsWalkDepthFirst) {
    ThreeColumns g;
    TreeNode a = g.AppendRow();
    TreeNode a1 = g.AppendRow(a);
    TreeNode a11 = g.AppendRow(a1);
    TreeNode a2 = g.AppendRow(a);
    TreeNode b = g.AppendRow();
    TreeNode a0 = g.InsertRowBefore(a1);
    std::vector<TreeNode> walk;
    for (TreeNode n = g.FirstRow(); n; n = g.NextRow(n)) walk.push_back(n);
    EXPECT_EQ(walk, (std::vector<TreeNode>{a, a0, a1, a11, a2, b}));
    EXPECT_EQ(g.IndexInParent(a2), 2);
    EXPECT_EQ(g.Parent(a11), a1);
    EXPECT_EQ(g.Depth(a11), 2);
    // With a null node this counts the top-level rows, here a and b, whereas RowCount below
    // includes all levels.
    EXPECT_EQ(g.ChildCount(nullptr), 2);
    EXPECT_EQ(g.Child(a, 1), a1);
    EXPECT_EQ(g.Child(a, 3), nullptr);
    EXPECT_EQ(g.RowCount(), 6);
}

// Deleting a row takes its whole subtree along, so holders, selection and focus of the children
// have to be cleaned up too.
TEST(GridStore, DeletingARowFreesItsHolderAndMovesFocusAndSelection) {
    ThreeColumns g;
    int alive = 0;
    std::vector<TreeNode> focusEvents;
    g.OnFocusedRowChanged = [&](TreeNode n) { focusEvents.push_back(n); };
    TreeNode r0 = g.AppendRow();
    TreeNode r1 = g.AppendRow();
    TreeNode child = g.AppendRow(r1);
    TreeNode r2 = g.AppendRow();
    g.SetHolder(r1, std::make_unique<CountingHolder>(&alive));
    g.SetHolder(child, std::make_unique<CountingHolder>(&alive));
    ASSERT_EQ(alive, 2);

    // Focusing also selects, so with the two rows below three are selected.
    g.FocusAndSelect(child);
    g.SetSelected(r0, true);
    g.SetSelected(r2, true);
    ASSERT_EQ(g.SelectedCount(), 3);

    g.DeleteRow(r1);  // takes the focused child with it
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(g.FocusedRow(), r2);  // the next sibling
    // The focus jumps from the deleted child directly to r2, without a stop at its parent r1,
    // which is going away as well.
    EXPECT_EQ(focusEvents, (std::vector<TreeNode>{child, r2}));
    ASSERT_EQ(g.SelectedCount(), 2);
    EXPECT_EQ(g.Selected(0), r0);
    EXPECT_EQ(g.Selected(1), r2);
    EXPECT_EQ(g.RowCount(), 2);

    g.DeleteRow(r2);  // last row: the previous sibling
    EXPECT_EQ(g.FocusedRow(), r0);
    // With no sibling left the focus becomes null, and that change is announced too.
    g.DeleteRow(r0);
    EXPECT_EQ(g.FocusedRow(), nullptr);
    EXPECT_EQ(focusEvents.back(), nullptr);
    EXPECT_EQ(g.SelectedCount(), 0);

    // Clear frees every holder and drops the focus.
    TreeNode n = g.AppendRow();
    g.SetHolder(n, std::make_unique<CountingHolder>(&alive));
    g.FocusAndSelect(n);
    g.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(g.FocusedRow(), nullptr);
    EXPECT_EQ(g.SelectedCount(), 0);
    EXPECT_EQ(g.FirstRow(), nullptr);
}

// Deselects the rows about to go, as a Qt selection model does.
struct Deselector : GridObserver {
    // Keeps a reference, so the grid must outlive this observer.
    explicit Deselector(GridStore& g) : grid(g) {}
    // The rows still exist and keep their indices until the removal begins in earnest, so they can
    // be looked up here. The grid must cope with its selection being changed from inside this
    // call.
    void RowsRemoveBegin(TreeNode parent, int first, int last) override {
        for (int i = first; i <= last; ++i) grid.SetSelected(grid.Child(parent, i), false);
    }
    GridStore& grid;
};

// A bulk deletion has to accept its list in any order and group neighbours into runs. Announcing
// the last run first keeps the earlier indices valid: removing row 5 does not shift rows 1 to 3.
TEST(GridStore, DeletingManyRowsAnnouncesEachRunLastFirst) {
    ThreeColumns g;
    std::vector<TreeNode> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(g.AppendRow());
        g.SetCellText(rows.back(), 0, std::to_string(i));
    }
    TreeNode child = g.AppendRow(rows[5]);
    g.FocusAndSelect(rows[2]);
    g.SetSelected(rows[6], true);
    Recorder rec;
    Deselector view(g);
    g.AddObserver(&rec);
    g.AddObserver(&view);
    int changed = 0;
    g.OnDataChanged = [&] { ++changed; };
    std::vector<TreeNode> focus;
    g.OnFocusedRowChanged = [&](TreeNode n) { focus.push_back(n); };

    // Rows 1-3 and 5 (with its child, also listed) go; the focused row 2 passes the
    // focus to row 4, the next remaining sibling.
    const TreeNode gone[] = {rows[3], rows[1], child, rows[5], rows[2], nullptr};
    g.DeleteRows(gone);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"rem<5,5", "rem>", "rem<1,3", "rem>"}));
    std::vector<std::string> left;
    for (TreeNode n = g.FirstRow(); n; n = g.NextRow(n)) left.push_back(g.CellText(n, 0));
    EXPECT_EQ(left, (std::vector<std::string>{"0", "4", "6", "7"}));
    EXPECT_EQ(g.IndexInParent(rows[7]), 3);
    // Nine rows existed and five went. Four of these were top-level rows in front of row 7, which
    // therefore ends at index 3.
    EXPECT_EQ(g.RowCount(), 4);
    // One focus event and one data change for the whole call, not one per row or run.
    EXPECT_EQ(focus, (std::vector<TreeNode>{rows[4]}));
    ASSERT_EQ(g.SelectedCount(), 1);
    EXPECT_EQ(g.Selected(0), rows[6]);
    EXPECT_EQ(changed, 1);

    // Many separate runs make one reset instead.
    std::vector<TreeNode> every2;
    // The 4 rows left and 300 new ones make 304. Taking every second one gives 152 runs of a
    // single row, and leaves 152.
    for (int i = 0; i < 300; ++i) g.AppendRow();
    for (int i = 0; i < g.ChildCount(nullptr); i += 2) every2.push_back(g.Child(nullptr, i));
    rec.log.clear();
    g.DeleteRows(every2);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"reset<", "reset>"}));
    EXPECT_EQ(g.ChildCount(nullptr), 152);
    EXPECT_EQ(g.RowCount(), 152);
    // The last row must report its new position, so the indices have to be renumbered after such a
    // mass deletion as well.
    EXPECT_EQ(g.IndexInParent(g.Child(nullptr, 151)), 151);
}

// With multiple selection off, selecting b silently drops a; the caller need not deselect it
// first.
TEST(GridStore, SingleSelectKeepsOneRow) {
    ThreeColumns g;
    g.SetMultiSelect(false);
    TreeNode a = g.AppendRow();
    TreeNode b = g.AppendRow();
    g.SetSelected(a, true);
    g.SetSelected(b, true);
    ASSERT_EQ(g.SelectedCount(), 1);
    EXPECT_EQ(g.Selected(0), b);
    EXPECT_FALSE(g.IsSelected(a));
}

// Empty cells come first, then numbers by value, then text. Compared as text, "10" would stand
// before "9".
TEST(GridStore, SortIsStableAndNumeric) {
    ThreeColumns g;
    const char* values[] = {"10", "b", "9", "", "a", "9"};
    std::vector<TreeNode> rows;
    for (const char* v : values) {
        rows.push_back(g.AppendRow());
        g.SetCellText(rows.back(), 0, v);
    }
    g.SetCell(rows[0], 1, GridCell(1.0));  // marks which "9" is which via column 1
    g.SetCellText(rows[2], 1, "first");
    g.SortRows(0, true);
    std::vector<std::string> got;
    for (TreeNode n = g.FirstRow(); n; n = g.NextRow(n)) got.push_back(g.CellText(n, 0));
    EXPECT_EQ(got, (std::vector<std::string>{"", "9", "9", "10", "a", "b"}));
    EXPECT_EQ(g.Child(nullptr, 1), rows[2]);  // equal keys keep their order
    // The row with "10" was first and is now fourth, behind the empty one and both nines, so its
    // stored index must have been updated by the sort.
    EXPECT_EQ(g.IndexInParent(rows[0]), 3);
    g.SortRows(0, false);
    EXPECT_EQ(g.CellText(g.FirstRow(), 0), "b");
}

}  // namespace
}  // namespace tovk
