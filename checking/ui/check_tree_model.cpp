/*
 * Keeps the rows of a tree and serves them to Qt's views. Each row owns its children and knows its
 * parent and its own position, so an index needs just the row's pointer, and index, parent and
 * rowCount walk the tree without searching. Rows are built with Add, handed over by Reset and
 * changed later through SetText. A row's stored index must match its place among its siblings, or
 * the views are given wrong parents.
 */
#include "checking/ui/check_tree_model.h"

namespace tovk {

QStringView CheckTreeRow::View(int column) const {
    if (column < 0 || column >= ends_.size()) return {};
    // Texts "ab", "" and "c" are packed as "abc" with ends 2, 2 and 3: column 1 is empty, and
    // column 2 starts at 2 with length 1.
    const int start = column == 0 ? 0 : ends_[column - 1];
    return QStringView(packed_).mid(start, ends_[column] - start);
}

std::vector<QString> CheckTreeRow::Texts() const {
    std::vector<QString> out;
    for (int c = 0; c < ends_.size(); ++c) out.push_back(Text(c));
    return out;
}

void CheckTreeRow::SetTexts(const std::vector<QString>& texts) {
    qsizetype size = 0;
    for (const QString& t : texts) size += t.size();
    packed_.clear();
    packed_.reserve(size);
    ends_.clear();
    for (const QString& t : texts) {
        packed_ += t;
        ends_.append(static_cast<int>(packed_.size()));
    }
}

CheckTreeRow* CheckTreeRow::Add(const std::vector<QString>& t) {
    auto row = std::make_unique<CheckTreeRow>();
    row->parent = this;
    row->SetTexts(t);
    // Taken before push_back, so the size is the new row's own position.
    row->index = static_cast<int>(children.size());
    children.push_back(std::move(row));
    return children.back().get();
}

CheckTreeModel::CheckTreeModel(QStringList captions, QObject* parent)
    : QAbstractItemModel(parent), captions_(std::move(captions)), root_(std::make_unique<CheckTreeRow>()) {}

void CheckTreeModel::Reset(std::unique_ptr<CheckTreeRow> root) {
    beginResetModel();
    root_ = root ? std::move(root) : std::make_unique<CheckTreeRow>();
    root_->parent = nullptr;
    endResetModel();
}

void CheckTreeModel::SetText(CheckTreeRow* row, int column, const QString& text) {
    if (!row || column < 0) return;
    // The packed string is not changed in place, since the ends of the later columns would shift;
    // the row is unpacked, padded up to the column and packed again.
    std::vector<QString> texts = row->Texts();
    if (static_cast<int>(texts.size()) <= column) texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text;
    row->SetTexts(texts);
    const QModelIndex first = IndexOf(row, 0);
    // The whole row is announced, since the style function may draw the other columns by the text
    // that changed.
    emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
}

CheckTreeRow* CheckTreeModel::RowOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<CheckTreeRow*>(index.internalPointer()) : nullptr;
}

QModelIndex CheckTreeModel::IndexOf(const CheckTreeRow* row, int column) const {
    // Qt stands for the invisible root with an invalid index.
    if (!row || row == root_.get()) return {};
    return createIndex(row->index, column, const_cast<CheckTreeRow*>(row));
}

int CheckTreeModel::CountAll() const {
    int n = 0;
    std::function<void(const CheckTreeRow&)> walk = [&](const CheckTreeRow& r) {
        for (const auto& c : r.children) {
            ++n;
            walk(*c);
        }
    };
    walk(*root_);
    return n;
}

QModelIndex CheckTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const CheckTreeRow* p = parent.isValid() ? RowOf(parent) : root_.get();
    if (!p || row < 0 || row >= static_cast<int>(p->children.size()) || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, p->children[static_cast<size_t>(row)].get());
}

QModelIndex CheckTreeModel::parent(const QModelIndex& index) const {
    const CheckTreeRow* r = RowOf(index);
    // A top row's parent is the root, which views know as the invalid index.
    if (!r || !r->parent || r->parent == root_.get()) return {};
    return createIndex(r->parent->index, 0, r->parent);
}

int CheckTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children hang under column 0; other columns report none.
    if (parent.isValid() && parent.column() != 0) return 0;
    const CheckTreeRow* p = parent.isValid() ? RowOf(parent) : root_.get();
    return p ? static_cast<int>(p->children.size()) : 0;
}

int CheckTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(captions_.size()); }

QVariant CheckTreeModel::data(const QModelIndex& index, int role) const {
    const CheckTreeRow* r = RowOf(index);
    if (!r) return {};
    if (role == Qt::DisplayRole) return r->Text(index.column());
    return style_ ? style_(*r, index.column(), role) : QVariant();
}

QVariant CheckTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

Qt::ItemFlags CheckTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace tovk
