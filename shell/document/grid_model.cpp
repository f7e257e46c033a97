/*
 * Maps the rows of a grid store to Qt indexes and turns the store's paired begin and end
 * notifications into the model signals a view needs. An index carries the store's row handle as
 * its internal pointer, so a row is reached from an index without a lookup. Edits run the other
 * way: setData, Enter and EnterBlock ask flags() whether the cell may change, store the value
 * under a guard and then emit cellEdited. The depth-first position map is shared by the painting
 * code and is marked stale whenever rows are reset, inserted, removed or reordered.
 */
#include "shell/document/grid_model.h"

#include <QBrush>

#include <algorithm>
#include <cctype>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/gui/guard.h"
#include "data/gui/qtext.h"

namespace tovk {

namespace {

// Alignment 1 is right, 2 is centre and other values are left; vertically 0 is top, 1 is bottom
// and other values are the middle. So alignment 0 with alignmentVert 2 gives left and vertically
// centred.
Qt::Alignment AlignmentOf(const GridColumn& c) {
    Qt::Alignment h = c.alignment == 1 ? Qt::AlignRight : c.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment v = c.alignmentVert == 0 ? Qt::AlignTop : c.alignmentVert == 1 ? Qt::AlignBottom : Qt::AlignVCenter;
    return h | v;
}

}  // namespace

// Tries the cell's types in turn and falls through to false for a type or text it can't read. Text
// is trimmed and lower-cased in a copy: " TRUE " and "2" count as checked, "0.0" and "yes" do not.
bool CellChecked(const GridCell& cell) {
    if (const bool* b = std::get_if<bool>(&cell)) return *b;
    if (const int32_t* i = std::get_if<int32_t>(&cell)) return *i != 0;
    if (const double* d = std::get_if<double>(&cell)) return *d != 0.0;
    if (const std::string* s = std::get_if<std::string>(&cell)) {
        std::string t(TrimBlanks(*s));
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (t == "true") return true;
        if (std::optional<double> v = ParseNumber(t)) return *v != 0.0;
    }
    return false;
}

GridModel::GridModel(GridStore& store, bool rowIndicator, QObject* parent)
    : QAbstractItemModel(parent), store_(store), indicator_(rowIndicator) {
    // The store keeps a pointer to this model until the destructor takes it back, and the model
    // holds the store by reference, so the store has to outlive the model.
    store_.AddObserver(this);
}

GridModel::~GridModel() { store_.RemoveObserver(this); }

// ---- rows and indexes ----

QModelIndex GridModel::ParentIndex(TreeNode parent) const {
    // A null parent stands for the top level, which Qt expresses as an invalid index. Parent
    // indexes sit in column 0 because index() and rowCount() give no children for other columns.
    if (!parent) return {};
    return createIndex(store_.IndexInParent(parent), 0, const_cast<void*>(parent));
}

QModelIndex GridModel::IndexOf(TreeNode row, int viewColumn) const {
    if (!row || viewColumn < 0 || viewColumn >= columnCount()) return {};
    // The row number in an index counts among the siblings; it is not the depth-first position
    // that RowPosition gives.
    return createIndex(store_.IndexInParent(row), viewColumn, const_cast<void*>(row));
}

// Walks the rows in depth-first order and numbers them from 0. It is const because data() reaches
// it while painting, hence the mutable map.
void GridModel::RebuildPositions() const {
    positions_.clear();
    positions_.reserve(static_cast<size_t>(store_.RowCount()));
    int p = 0;
    for (TreeNode r = store_.FirstRow(); r; r = store_.NextRow(r)) positions_.emplace(r, p++);
    positionsValid_ = true;
}

int GridModel::RowPosition(TreeNode row) const {
    if (!row) return -1;
    // When the top level holds as many rows as the whole store, no row has children and the
    // sibling index is already the answer, without the map. With three top rows whose second has
    // two children, the counts are 5 and 3, and the third top row gets position 4 from the map.
    if (store_.RowCount() == store_.ChildCount(nullptr)) return store_.IndexInParent(row);
    if (!positionsValid_) RebuildPositions();
    auto it = positions_.find(row);
    return it == positions_.end() ? -1 : it->second;
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= columnCount() || row < 0) return {};
    if (parent.isValid() && parent.column() != 0) return {};
    // A row past the last child comes back as null from the store and becomes an invalid index.
    TreeNode node = store_.Child(Node(parent), row);
    if (!node) return {};
    return createIndex(row, column, const_cast<void*>(node));
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return ParentIndex(store_.Parent(Node(child)));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return store_.ChildCount(Node(parent));
}

int GridModel::columnCount(const QModelIndex&) const { return store_.ColumnCount() + (indicator_ ? 1 : 0); }

// ---- cells ----

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    TreeNode row = Node(index);
    const int pos = Position(index.column());
    if (role == Qt::BackgroundRole) {
        // Answered before the indicator check. Counting starts at 0, so the first row has the
        // colour.
        if (RowPosition(row) % 2 == 0) return QBrush(EvenRowColor());
        return {};
    }
    if (pos < 0) return {};  // the indicator: its delegate paints the row number
    const GridColumn& col = store_.Column(pos);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A stored byte that starts no GBK character shows as U+FFFD; the store keeps
        // the byte, so an unedited cell saves back unchanged.
        return ToQString(ForDisplay(store_.CellText(row, pos)));
    case Qt::ToolTipRole: {
        // A text of several lines shows whole, line by line, when the mouse rests on it.
        const std::string text = store_.CellText(row, pos);
        if (text.find_first_of("\r\n") == std::string::npos) return {};
        return ToQString(ForDisplay(text));
    }
    case Qt::CheckStateRole:
        if (!col.checkBox) return {};
        return CellChecked(store_.Cell(row, pos)) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(col));
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // A masked flag test refuses a cell that takes neither text nor clicks before anything reaches
    // the store.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const int pos = Position(index.column());
    if (pos < 0) return false;
    // A text that was cut to its field's capacity still counts as stored; only a refused one makes
    // this false.
    if (role == Qt::EditRole) return !Enter(index, value.toString()).refused;
    if (role != Qt::CheckStateRole || !store_.Column(pos).checkBox) return false;
    TreeNode row = Node(index);
    // Called by the view's editing; what the store's observers raise ends here.
    bool stored = false;
    // stored turns true after SetCell returns, so an exception in between leaves it false and no
    // cellEdited goes out for a failed edit.
    RunGuarded("setData", [&] {
        store_.SetCell(row, pos, value.toInt() == Qt::Checked);
        stored = true;
    });
    if (stored) emit cellEdited(row, pos);
    return stored;
}

CellEntry GridModel::Enter(const QModelIndex& index, const QString& text) {
    CellEntry entry;
    // Refused is the starting answer, so a cell that takes no entries and an exception inside the
    // guard both report it. The real result replaces it at the end of the guarded block, after the
    // store has taken the cell.
    entry.refused = true;
    const int pos = Position(index.column());
    if (pos < 0 || !TakesEntries(index)) return entry;
    TreeNode row = Node(index);
    // Called by the view's editing; what the store's observers raise ends here.
    RunGuarded("setData", [&] {
        const std::string typed = ToUtf8(text);
        CellEntry e = entryRule_ ? entryRule_(pos, typed) : CellEntry{GridCell(typed)};
        if (!e.refused) store_.SetCell(row, pos, e.cell);
        entry = std::move(e);
    });
    if (!entry.refused) emit cellEdited(row, pos);
    return entry;
}

// Relies on flags() for the conditions, so a read-only store, a locked column and the window's
// edit rule apply to pasting just as they do to editors.
bool GridModel::TakesEntries(const QModelIndex& index) const {
    return index.isValid() && Position(index.column()) >= 0 &&
           (flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

// Collects the target rows first and fills them afterwards, so the add-rows rule runs at most once
// per block. A block of five rows pasted on the third row of a flat grid of four finds two rows
// and asks for three more; if the rule makes two, rowsLeft is 1.
GridModel::BlockEntry GridModel::EnterBlock(TreeNode start, const std::vector<int>& positions,
                                            const CellBlock& block) {
    BlockEntry result;
    if (!start || block.empty()) return result;
    // The grid's rows from start down, then the rows it adds below its last, all at once.
    std::vector<TreeNode> rows{start};
    while (rows.size() < block.size())
        if (TreeNode next = store_.NextRow(rows.back()))
            rows.push_back(next);
        else
            break;
    if (rows.size() < block.size() && addRowsRule_) {
        std::vector<TreeNode> added;
        // If the rule throws, added stays empty and the rows without a place are counted in
        // rowsLeft.
        RunGuarded("AddRows", [&] { added = addRowsRule_(static_cast<int>(block.size() - rows.size())); });
        result.rowsAdded = static_cast<int>(added.size());
        rows.insert(rows.end(), added.begin(), added.end());
    }
    // The min keeps the unsigned subtraction from wrapping when the rule returns more rows than
    // were asked for.
    result.rowsLeft = static_cast<int>(block.size() - std::min(block.size(), rows.size()));
    for (size_t r = 0; r < block.size() && r < rows.size(); ++r) {
        const TreeNode row = rows[r];
        const std::vector<std::string>& cells = block[r];
        // The widest row decides: rows of three and five cells over two positions leave 1 and 3,
        // and columnsLeft becomes 3.
        if (cells.size() > positions.size())
            result.columnsLeft = std::max(result.columnsLeft, static_cast<int>(cells.size() - positions.size()));
        for (size_t k = 0; k < cells.size() && k < positions.size(); ++k) {
            // The index is built from the row handle for this very cell, so it doesn't depend on
            // one made before an earlier entry changed the grid.
            const QModelIndex index = IndexOf(row, ViewColumn(positions[k]));
            BlockCell cell{row, positions[k], cells[k]};
            if (!TakesEntries(index)) {
                result.readOnly.push_back(std::move(cell));
                continue;
            }
            // A refused or cut cell is noted and the loop goes on, so one bad cell doesn't hold up
            // the rest of the block.
            const CellEntry entry = Enter(index, ToQString(cells[k]));
            if (entry.refused)
                result.refused.push_back(std::move(cell));
            else if (entry.cut)
                result.cut.push_back(std::move(cell));
        }
    }
    return result;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const int pos = Position(section);
    if (role == Qt::DisplayRole) {
        if (pos < 0) return QString();
        // A caption that ends (or starts) with a line break shows as its text alone,
        // centred in the header like the others; line breaks inside it stay.
        QString caption = ToQString(store_.Column(pos).caption);
        while (caption.endsWith(QLatin1Char('\n')) || caption.endsWith(QLatin1Char('\r'))) caption.chop(1);
        while (caption.startsWith(QLatin1Char('\n')) || caption.startsWith(QLatin1Char('\r'))) caption.remove(0, 1);
        return caption;
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// The tests go from the whole grid to the column to the single cell, and the first that forbids
// editing leaves the cell selectable. A check box column gets the checkable flag instead of the
// editable one, so no text editor opens on it.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int pos = Position(index.column());
    if (pos < 0 || store_.ReadOnly()) return f;
    const GridColumn& col = store_.Column(pos);
    if (col.locked) return f;
    if (editRule_ && !editRule_(Node(index), pos)) return f;
    return f | (col.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

// Has no effect until SetUserSort(true), nor on the indicator, whose position is -1.
void GridModel::sort(int column, Qt::SortOrder order) {
    const int pos = Position(column);
    if (!userSort_ || pos < 0 || pos >= store_.ColumnCount()) return;
    store_.SortRows(pos, order == Qt::AscendingOrder);
}

// ---- the store's notifications ----

void GridModel::ResetBegin() { beginResetModel(); }
void GridModel::ResetEnd() {
    // Marked stale before endResetModel, because views may ask for row colours and numbers while
    // that signal is being handled. The insert, remove and layout ends keep the same order.
    positionsValid_ = false;
    endResetModel();
    emit columnsSettled();
}

void GridModel::RowsInsertBegin(TreeNode parent, int first, int last) {
    beginInsertRows(ParentIndex(parent), first, last);
}
void GridModel::RowsInsertEnd() {
    positionsValid_ = false;
    endInsertRows();
}

void GridModel::RowsRemoveBegin(TreeNode parent, int first, int last) {
    beginRemoveRows(ParentIndex(parent), first, last);
}
void GridModel::RowsRemoveEnd() {
    positionsValid_ = false;
    endRemoveRows();
}

// A sort changes the row numbers inside the persistent indexes, so the row handles and columns
// behind them are saved here, before the store reorders anything.
void GridModel::LayoutBegin() {
    emit layoutAboutToBeChanged();
    layoutIndexes_ = persistentIndexList();
    layoutRows_.clear();
    layoutRows_.reserve(static_cast<size_t>(layoutIndexes_.size()));
    for (const QModelIndex& i : layoutIndexes_) layoutRows_.emplace_back(Node(i), i.column());
}
void GridModel::LayoutEnd() {
    positionsValid_ = false;
    QModelIndexList moved;
    moved.reserve(layoutIndexes_.size());
    // Builds the new indexes in the order of the saved ones, since changePersistentIndexList pairs
    // the two lists by place.
    for (const auto& [row, column] : layoutRows_) moved.append(IndexOf(row, column));
    changePersistentIndexList(layoutIndexes_, moved);
    layoutIndexes_.clear();
    layoutRows_.clear();
    emit layoutChanged();
}

void GridModel::CellChanged(TreeNode row, int column) {
    const QModelIndex i = IndexOf(row, ViewColumn(column));
    if (i.isValid()) emit dataChanged(i, i);
}

void GridModel::ColumnMoveBegin(int from, int to) {
    const int f = ViewColumn(from), t = ViewColumn(to);
    // Qt wants the column before which the moved one lands, counted before the move. With an
    // indicator, moving position 0 to 2 is view column 1 to 3 and needs destination 4, while 2 to
    // 0 needs 1. Qt refuses a move onto itself, so moving_ records whether the move began and
    // ColumnMoveEnd must close it.
    moving_ = f != t && beginMoveColumns({}, f, f, {}, t > f ? t + 1 : t);
}
void GridModel::ColumnMoveEnd() {
    if (moving_) endMoveColumns();
    moving_ = false;
    emit columnsSettled();
}

void GridModel::ColumnsInsertBegin(int first, int last) {
    beginInsertColumns({}, ViewColumn(first), ViewColumn(last));
}
void GridModel::ColumnsInsertEnd() {
    endInsertColumns();
    emit columnsSettled();
}

void GridModel::ColumnChanged(int position) {
    const int c = ViewColumn(position);
    emit headerDataChanged(Qt::Horizontal, c, c);
    emit columnsSettled();
}

void GridModel::FocusChanged(TreeNode, TreeNode current) {
    if (!store_.InUpdate()) emit focusMoved(current);
}
void GridModel::SelectionChanged() {
    if (!store_.InUpdate()) emit selectionMoved();
}

}  // namespace tovk
