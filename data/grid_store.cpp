/*
 * Holds a tree of rows with typed cells and tells its observers about changes to rows, cells,
 * columns, focus and selection. Callers see rows as opaque TreeNode handles, which are the
 * addresses of heap-held Row objects and stay valid until the row is removed. Cells are stored by
 * column id, and order_ maps a shown position to that id. Structural changes are announced in
 * Begin/End pairs around the change, which BeginUpdate and EndUpdate replace by one reset pair.
 * Each row's index and selIndex, rowCount_ and focused_ repeat what the lists say, so code that
 * changes a list must bring them up to date.
 */
#include "data/grid_store.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {

// A row owns its children, so freeing it frees the whole subtree and the holders in it. Sorting or
// inserting moves only the owning pointers, never the Row itself, which is why its address can
// serve as a handle.
struct GridStore::Row {
    Row* parent = nullptr;
    int index = 0;     // position among its siblings
    int selIndex = -1;  // position in selection_, -1 when not selected
    bool doomed = false;  // marked for removal by DeleteRows
    std::vector<GridCell> cells;  // by column id; missing entries are empty
    std::unique_ptr<GridRowHolder> holder;
    std::vector<std::unique_ptr<Row>> children;
};

namespace {
// Cell returns a reference, so an empty result needs an object that outlives the call.
const GridCell kEmptyCell;
}

// The null markers NullDouble and NullInt and the empty string count as empty, like a cell never
// set. A bool never does: false shows as "False".
bool ShowsEmpty(const GridCell& c) {
    if (const auto* d = std::get_if<double>(&c)) return *d == NullDouble;
    if (const auto* i = std::get_if<int32_t>(&c)) return *i == NullInt;
    if (const auto* s = std::get_if<std::string>(&c)) return s->empty();
    return std::holds_alternative<std::monostate>(c);
}

std::string ShownCellText(const GridCell& c) {
    if (ShowsEmpty(c)) return {};
    // The case numbers are the positions of the types in the GridCell variant: 1 string, 2 double,
    // 3 int32_t, 4 bool. Reordering the variant without changing them makes std::get throw.
    switch (c.index()) {
    case 1: return std::get<std::string>(c);
    case 2: return FormatNumber(std::get<double>(c));
    case 3: return FormatInt(std::get<int32_t>(c));
    case 4: return std::get<bool>(c) ? "True" : "False";
    default: return {};
    }
}

GridStore::GridStore(std::string name) : name_(std::move(name)) {}

// Defined here, where Row is complete, because destroying top_ has to destroy Row objects.
GridStore::~GridStore() = default;

// A handle carries no type or owner, so the cast is unchecked: the caller must pass a live row of
// this store, or null.
GridStore::Row* GridStore::AsRow(TreeNode n) const { return static_cast<Row*>(const_cast<void*>(n)); }

// Null stands for the invisible root, so top-level rows and child rows go through the same code
// everywhere.
std::vector<std::unique_ptr<GridStore::Row>>& GridStore::SiblingsOf(Row* parent) {
    return parent ? parent->children : top_;
}
const std::vector<std::unique_ptr<GridStore::Row>>& GridStore::SiblingsOf(const Row* parent) const {
    return parent ? parent->children : top_;
}

// Calls f for each observer, or for none while an update is open, since the reset pair then covers
// the change. The loop runs over observers_ itself, so a callback must not add or remove
// observers.
template <class F>
void GridStore::Notify(F f) {
    if (updateDepth_ > 0) return;
    for (GridObserver* o : observers_) f(*o);
}

// Adding an observer twice has no effect, so it gets each event once. The store does not own
// observers; one must be removed before it is destroyed.
void GridStore::AddObserver(GridObserver* o) {
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}
void GridStore::RemoveObserver(GridObserver* o) { std::erase(observers_, o); }

// ---- tree ----

int GridStore::ChildCount(TreeNode parent) const {
    return static_cast<int>(SiblingsOf(static_cast<const Row*>(parent)).size());
}

TreeNode GridStore::Child(TreeNode parent, int index) const {
    const auto& rows = SiblingsOf(static_cast<const Row*>(parent));
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) return nullptr;
    return rows[static_cast<size_t>(index)].get();
}

TreeNode GridStore::FirstRow() const { return top_.empty() ? nullptr : top_.front().get(); }

// Walks the tree in display order without recursion: first child, else next sibling, else the next
// sibling of the nearest ancestor that has one. With A holding A1 and A2, followed by B, the order
// is A, A1, A2, B, then null.
TreeNode GridStore::NextRow(TreeNode node) const {
    const Row* row = static_cast<const Row*>(node);
    if (!row) return nullptr;
    if (!row->children.empty()) return row->children.front().get();
    while (row) {
        const auto& siblings = SiblingsOf(row->parent);
        if (static_cast<size_t>(row->index) + 1 < siblings.size())
            return siblings[static_cast<size_t>(row->index) + 1].get();
        row = row->parent;
    }
    return nullptr;
}

TreeNode GridStore::Parent(TreeNode row) const { return row ? static_cast<const Row*>(row)->parent : nullptr; }

int GridStore::IndexInParent(TreeNode row) const { return row ? static_cast<const Row*>(row)->index : -1; }

int GridStore::Depth(TreeNode node) const {
    // Starting at -1 gives 0 for a top-level row, 1 for its child and -1 for a null handle.
    int depth = -1;
    for (const Row* row = static_cast<const Row*>(node); row; row = row->parent) ++depth;
    return depth;
}

// ---- updates and rows ----

void GridStore::BeginUpdate() {
    // Observers are called directly because only the outermost BeginUpdate announces the reset; it
    // must go out before the depth rises and mutes Notify.
    if (updateDepth_ == 0)
        for (GridObserver* o : observers_) o->ResetBegin();
    ++updateDepth_;
}

void GridStore::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the depth never goes below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0)
        for (GridObserver* o : observers_) o->ResetEnd();
}

// Changes made while an update is open do not reach OnDataChanged, and EndUpdate does not make up
// for them; a caller that batches changes has to react itself.
void GridStore::DataChanged() {
    if (updateDepth_ == 0 && OnDataChanged) OnDataChanged();
}

// Removes the rows but keeps the columns. OnFocusedRowChanged is called only if a row had the
// focus, OnDataChanged only if there were rows.
void GridStore::Clear() {
    const bool wasEmpty = top_.empty();
    Notify([](GridObserver& o) { o.ResetBegin(); });
    selection_.clear();
    // Take the rows out first, so that nothing reaches a half-destroyed tree.
    auto rows = std::move(top_);
    top_.clear();
    rowCount_ = 0;
    TreeNode previousFocus = focused_;
    focused_ = nullptr;
    // The rows are freed inside the reset, when neither the selection, the focus nor the tree
    // refers to them any more. A holder's destructor that looks at the store finds it empty.
    rows.clear();
    Notify([](GridObserver& o) { o.ResetEnd(); });
    if (previousFocus && OnFocusedRowChanged) OnFocusedRowChanged(nullptr);
    if (!wasEmpty) DataChanged();
}

// Restores index == position from the first shifted row on; rows before it have not moved.
void GridStore::Renumber(std::vector<std::unique_ptr<Row>>& rows, size_t from) {
    for (size_t i = from; i < rows.size(); ++i) rows[i]->index = static_cast<int>(i);
}

// Every new row comes through here. index must lie between 0 and the number of siblings, the
// latter meaning append. The row starts without cell storage; SetCell allocates it on the first
// value.
TreeNode GridStore::InsertAt(Row* parent, int index) {
    auto& rows = SiblingsOf(parent);
    Notify([&](GridObserver& o) { o.RowsInsertBegin(parent, index, index); });
    auto row = std::make_unique<Row>();
    row->parent = parent;
    Row* raw = row.get();
    rows.insert(rows.begin() + index, std::move(row));
    Renumber(rows, static_cast<size_t>(index));
    ++rowCount_;
    Notify([](GridObserver& o) { o.RowsInsertEnd(); });
    DataChanged();
    // The handle is returned after the notifications, so an observer that needs the new row must
    // find it by parent and index.
    return raw;
}

TreeNode GridStore::AppendRow(TreeNode parent) {
    Row* p = AsRow(parent);
    return InsertAt(p, static_cast<int>(SiblingsOf(p).size()));
}

TreeNode GridStore::InsertRowBefore(TreeNode before) {
    if (!before) return AppendRow(nullptr);
    Row* b = AsRow(before);
    return InsertAt(b->parent, b->index);
}

void GridStore::DeleteRow(TreeNode row) {
    if (row) DeleteRows(std::span<const TreeNode>(&row, 1));
}

namespace {
// Above this many separate runs of removed rows a removal is announced as a reset.
constexpr size_t kMaxRemovalRuns = 64;
}  // namespace

// Removes the rows and everything below them in one operation: mark, choose the new focus, collect
// runs, drop selection entries, detach, then free. Null handles, duplicates and rows inside other
// marked rows are accepted. The marks need no reset, because every marked row is freed at the end.
void GridStore::DeleteRows(std::span<const TreeNode> nodes) {
    // Mark the rows; a row inside another marked row goes with it.
    std::vector<Row*> marked;
    marked.reserve(nodes.size());
    for (TreeNode n : nodes) {
        Row* r = AsRow(n);
        if (r && !r->doomed) {
            r->doomed = true;
            marked.push_back(r);
        }
    }
    if (marked.empty()) return;
    // Walks up to the top level instead of stopping at the first mark, since a marked row may sit
    // inside another marked one. Null means the row stays.
    auto goneWith = [](const Row* r) -> const Row* {  // the topmost marked row above r, or r
        const Row* top = nullptr;
        for (const Row* a = r; a; a = a->parent)
            if (a->doomed) top = a;
        return top;
    };

    // The focus leaves a removed row for its next remaining sibling, else the previous
    // one, else the parent.
    const Row* focusGone = focused_ ? goneWith(static_cast<const Row*>(focused_)) : nullptr;
    TreeNode newFocus = focused_;
    if (focusGone) {
        const auto& siblings = SiblingsOf(focusGone->parent);
        // The parent is the fallback and is sure to remain, because focusGone is the topmost
        // marked row of its branch. For a top-level row it is null, meaning no focus.
        newFocus = focusGone->parent;
        bool found = false;
        for (size_t i = static_cast<size_t>(focusGone->index) + 1; i < siblings.size() && !found; ++i)
            if (!siblings[i]->doomed) newFocus = siblings[i].get(), found = true;
        // Testing i-- > 0 starts the backward search at the sibling just before the removed row
        // and ends it after position 0 without wrapping the unsigned index.
        for (size_t i = static_cast<size_t>(focusGone->index); i-- > 0 && !found;)
            if (!siblings[i]->doomed) newFocus = siblings[i].get(), found = true;
    }

    // The sibling lists that lose rows, each with its runs of consecutive marked rows.
    std::vector<Row*> parents;  // nullptr for the top level
    std::unordered_set<Row*> seen;
    std::vector<std::vector<std::pair<int, int>>> runs;
    size_t runCount = 0;
    for (Row* r : marked) {
        if (goneWith(r) != r) continue;  // removed with a marked parent
        // One pass over a sibling list finds all its runs, so further marked rows with the same
        // parent are skipped.
        if (!seen.insert(r->parent).second) continue;
        parents.push_back(r->parent);
        auto& list = SiblingsOf(r->parent);
        std::vector<std::pair<int, int>> listRuns;
        // For siblings A B C D E with B, C and E marked, the runs are (1,2) and (4,4), both ends
        // included.
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->doomed) continue;
            size_t j = i;
            while (j + 1 < list.size() && list[j + 1]->doomed) ++j;
            listRuns.emplace_back(static_cast<int>(i), static_cast<int>(j));
            i = j;
        }
        runCount += listRuns.size();
        runs.push_back(std::move(listRuns));
    }

    // Selection entries of removed rows (and of rows inside them) are dropped.
    bool selectionChanged = false;
    if (!selection_.empty()) {
        std::vector<TreeNode> kept;
        kept.reserve(selection_.size());
        for (TreeNode n : selection_)
            if (!goneWith(static_cast<const Row*>(n))) {
                // Kept rows close the gaps in their old order, and selIndex follows the new
                // position in selection_.
                AsRow(n)->selIndex = static_cast<int>(kept.size());
                kept.push_back(n);
            } else {
                AsRow(n)->selIndex = -1;  // a view deselecting it while it goes finds it unselected
            }
        selectionChanged = kept.size() != selection_.size();
        selection_ = std::move(kept);
    }
    if (focusGone) focused_ = nullptr;  // never points at a freed row

    // With 64 runs or fewer each run is announced by itself; from 65 on one reset stands for them
    // all.
    const bool asReset = runCount > kMaxRemovalRuns;
    if (asReset) Notify([](GridObserver& o) { o.ResetBegin(); });
    // Detached rows are held here until the observers have been told, so a handle an observer
    // still keeps during RowsRemoveEnd does not point at freed memory.
    std::vector<std::unique_ptr<Row>> removed;
    for (size_t k = 0; k < parents.size(); ++k) {
        Row* parent = parents[k];
        auto& list = SiblingsOf(parent);
        // Last run first, so that the positions of the runs before it stay valid.
        for (auto it = runs[k].rbegin(); it != runs[k].rend(); ++it) {
            const auto [first, last] = *it;
            if (!asReset) Notify([&](GridObserver& o) { o.RowsRemoveBegin(parent, first, last); });
            for (int i = first; i <= last; ++i) removed.push_back(std::move(list[static_cast<size_t>(i)]));
            // Moving the owners out left null pointers in the list; they are erased before
            // anything reads the list again. The +1 is there because last is inclusive.
            list.erase(list.begin() + first, list.begin() + last + 1);
            if (!asReset) {
                // Renumbered before RowsRemoveEnd, so observers that ask for positions there get
                // the new ones. With a reset no one is told between runs, and one renumbering per
                // list after the last run is enough.
                Renumber(list, static_cast<size_t>(first));
                Notify([](GridObserver& o) { o.RowsRemoveEnd(); });
            }
        }
        if (asReset) Renumber(list, 0);
    }
    // rowCount_ counts rows at every level, so each detached subtree is walked, with an explicit
    // stack, while its rows still exist.
    for (const auto& r : removed) {
        std::vector<const Row*> stack{r.get()};
        while (!stack.empty()) {
            const Row* x = stack.back();
            stack.pop_back();
            --rowCount_;
            for (const auto& c : x->children) stack.push_back(c.get());
        }
    }
    if (asReset) Notify([](GridObserver& o) { o.ResetEnd(); });
    if (selectionChanged) Notify([](GridObserver& o) { o.SelectionChanged(); });
    // Freed only after the structure and selection events, but before the focus events, whose
    // handlers therefore see a tree without the old rows.
    removed.clear();  // the rows' holders go with them

    if (focusGone) {
        // The old focus is gone: observers get no handle of it.
        focused_ = newFocus;
        Notify([&](GridObserver& o) { o.FocusChanged(nullptr, newFocus); });
        if (OnFocusedRowChanged) OnFocusedRowChanged(newFocus);
    }
    DataChanged();
}

GridRowHolder* GridStore::Holder(TreeNode row) const { return row ? AsRow(row)->holder.get() : nullptr; }

void GridStore::SetHolder(TreeNode row, std::unique_ptr<GridRowHolder> holder) {
    if (row) AsRow(row)->holder = std::move(holder);
}

// ---- cells ----

const GridCell& GridStore::Cell(TreeNode node, int column) const {
    if (!node || column < 0 || column >= ColumnCount()) return kEmptyCell;
    const Row* row = static_cast<const Row*>(node);
    // Translates the shown position to the column id. A row last sized before a column was added
    // has no entry for it and reads as empty.
    const auto id = static_cast<size_t>(order_[static_cast<size_t>(column)]);
    return id < row->cells.size() ? row->cells[id] : kEmptyCell;
}

std::string GridStore::CellText(TreeNode row, int column) const { return ShownCellText(Cell(row, column)); }

void GridStore::SetCell(TreeNode node, int column, GridCell value) {
    if (!node || column < 0 || column >= ColumnCount()) return;
    Row* row = AsRow(node);
    const auto id = static_cast<size_t>(order_[static_cast<size_t>(column)]);
    // Storage grows to the full column count at once, so filling a row cell by cell resizes it
    // once. Writing an empty value beyond the stored cells changes nothing and notifies nobody.
    if (row->cells.size() <= id) {
        if (value.index() == 0) return;  // already empty
        row->cells.resize(columns_.size());
    }
    row->cells[id] = std::move(value);
    Notify([&](GridObserver& o) { o.CellChanged(node, column); });
    DataChanged();
}

// ---- focus and selection ----

void GridStore::ChangeFocus(TreeNode row) {
    if (row == focused_) return;
    TreeNode previous = focused_;
    focused_ = row;
    Notify([&](GridObserver& o) { o.FocusChanged(previous, row); });
    if (OnFocusedRowChanged) OnFocusedRowChanged(row);
}

void GridStore::SetFocusedRow(TreeNode row) { ChangeFocus(row); }

// The selection is set before the focus moves, so a focus handler already finds the row selected.
// Null clears both.
void GridStore::FocusAndSelect(TreeNode row) {
    ClearSelection();
    if (row) SetSelected(row, true);
    ChangeFocus(row);
}

TreeNode GridStore::Selected(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= selection_.size()) return nullptr;
    return selection_[static_cast<size_t>(index)];
}

bool GridStore::IsSelected(TreeNode row) const { return row && AsRow(row)->selIndex >= 0; }

void GridStore::SetSelected(TreeNode node, bool on) {
    Row* row = AsRow(node);
    // Returns early when the row already has the wanted state, so SelectionChanged is sent only
    // for a real change.
    if (!row || (row->selIndex >= 0) == on) return;
    if (on) {
        // In single selection the old entry goes first, and the new row then gets selIndex 0.
        // Observers see two events: the clearing and the new selection.
        if (!multiSelect_) ClearSelection();
        row->selIndex = static_cast<int>(selection_.size());
        selection_.push_back(node);
    } else {
        selection_.erase(selection_.begin() + row->selIndex);
        row->selIndex = -1;
        // Erasing shifts the later entries down: with A, B, C selected, deselecting A leaves B at
        // 0 and C at 1. A stale selIndex would make the next deselection erase the wrong entry.
        for (size_t i = 0; i < selection_.size(); ++i) AsRow(selection_[i])->selIndex = static_cast<int>(i);
    }
    Notify([](GridObserver& o) { o.SelectionChanged(); });
}

void GridStore::ClearSelection() {
    if (selection_.empty()) return;
    for (TreeNode n : selection_) AsRow(n)->selIndex = -1;
    selection_.clear();
    Notify([](GridObserver& o) { o.SelectionChanged(); });
}

// ---- columns ----

const GridColumn& GridStore::Column(int position) const {
    if (position < 0 || position >= ColumnCount()) throw std::out_of_range("grid column position");
    return columns_[static_cast<size_t>(order_[static_cast<size_t>(position)])];
}

// The id is the column's place in columns_ and never changes, whatever position the column is
// moved to. Existing rows are not touched; their missing cells read as empty.
int GridStore::AddColumn(GridColumn column) {
    const int id = static_cast<int>(columns_.size());
    const int position = ColumnCount();
    column.id = id;
    if (column.formCaption.empty()) column.formCaption = column.caption;
    Notify([&](GridObserver& o) { o.ColumnsInsertBegin(position, position); });
    columns_.push_back(std::move(column));
    order_.push_back(id);
    Notify([](GridObserver& o) { o.ColumnsInsertEnd(); });
    return id;
}

// to is the position the column has afterwards: moving 0 to 2 in the order 0 1 2 3 gives 1 2 0 3.
// Only order_ changes; cells and columns_ stay where they are.
void GridStore::MoveColumn(int from, int to) {
    const int n = ColumnCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    Notify([&](GridObserver& o) { o.ColumnMoveBegin(from, to); });
    const int id = order_[static_cast<size_t>(from)];
    order_.erase(order_.begin() + from);
    order_.insert(order_.begin() + to, id);
    Notify([](GridObserver& o) { o.ColumnMoveEnd(); });
}

void GridStore::SetColumn(int position, GridColumn column) {
    if (position < 0 || position >= ColumnCount()) return;
    const int id = order_[static_cast<size_t>(position)];
    // The id of the replaced column is kept whatever the caller passed, so the cells stored under
    // it stay attached. Unlike AddColumn, an empty formCaption is not filled in.
    column.id = id;
    columns_[static_cast<size_t>(id)] = std::move(column);
    Notify([&](GridObserver& o) { o.ColumnChanged(position); });
}

int GridStore::ColumnPosition(int id) const {
    auto it = std::find(order_.begin(), order_.end(), id);
    return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
}

int GridStore::FindColumnByName(std::string_view name) const {
    for (int p = 0; p < ColumnCount(); ++p)
        if (Column(p).name == name) return p;
    return -1;
}

// ---- sorting ----

void GridStore::SortRows(int column, bool ascending) {
    if (column < 0 || column >= ColumnCount()) return;
    struct Key {
        int cls;  // 0 empty, 1 number, 2 text
        double number;
        std::string text;
    };
    auto keyOf = [&](const Row* r) {
        const GridCell& c = Cell(r, column);
        Key k{0, 0.0, {}};  // what shows empty, the null marker of a number included
        if (ShowsEmpty(c)) return k;
        if (std::holds_alternative<double>(c)) {
            k = {1, std::get<double>(c), {}};
        } else if (std::holds_alternative<int32_t>(c)) {
            k = {1, static_cast<double>(std::get<int32_t>(c)), {}};
        } else if (std::holds_alternative<bool>(c)) {
            k = {1, std::get<bool>(c) ? 1.0 : 0.0, {}};
        } else if (std::holds_alternative<std::string>(c)) {
            const std::string& s = std::get<std::string>(c);
            // Text that reads as a number sorts as one, so "9" comes before "10"; text of blanks
            // only counts as empty.
            if (TrimBlanks(s).empty())
                k = {0, 0.0, {}};
            else if (std::optional<double> v = ParseNumber(s))
                k = {1, *v, {}};
            else
                k = {2, 0.0, s};
        }
        return k;
    };
    // Classes are compared first: ascending, the cells "abc", "10", "" and "9" become "", "9",
    // "10", "abc". Text compares byte by byte. Two empty keys have equal texts and so count as
    // equal.
    auto less = [](const Key& a, const Key& b) {
        if (a.cls != b.cls) return a.cls < b.cls;
        if (a.cls == 1) return a.number < b.number;
        return a.text < b.text;
    };
    Notify([](GridObserver& o) { o.LayoutBegin(); });
    std::vector<std::vector<std::unique_ptr<Row>>*> lists{&top_};
    while (!lists.empty()) {
        auto* rows = lists.back();
        lists.pop_back();
        std::vector<std::pair<Key, std::unique_ptr<Row>>> keyed;
        keyed.reserve(rows->size());
        for (auto& r : *rows) {
            // The key is taken while r still owns the row; the next line moves it out. Computing
            // keys once also spares parsing text at every comparison.
            Key k = keyOf(r.get());
            keyed.emplace_back(std::move(k), std::move(r));
        }
        // Descending order swaps the arguments instead of negating less, which keeps the ordering
        // strict, as the sort requires. Rows with equal keys keep their previous order in both
        // directions, while empty cells move to the end when descending.
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            return ascending ? less(a.first, b.first) : less(b.first, a.first);
        });
        for (size_t i = 0; i < keyed.size(); ++i) (*rows)[i] = std::move(keyed[i].second);
        Renumber(*rows, 0);
        for (auto& r : *rows)
            if (!r->children.empty()) lists.push_back(&r->children);
    }
    Notify([](GridObserver& o) { o.LayoutEnd(); });
}

}  // namespace tovk
