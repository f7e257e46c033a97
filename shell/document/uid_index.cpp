/*
 * Finds grid rows by uid through a table built on demand. The index registers as an observer of
 * its store, and Find rebuilds the table whenever valid_ is false.
 */
#include "shell/document/uid_index.h"

namespace tovk {

int LastColumnCaptioned(const ITreeList& grid, std::string_view caption) {
    // Searching from the right makes the last of several equal captions win.
    for (int p = grid.ColumnCount() - 1; p >= 0; --p)
        if (grid.Column(p).caption == caption) return p;
    return -1;
}

UidIndex::UidIndex(GridStore& store, std::string kindCaption, std::function<bool(std::string_view)> acceptKind)
    : store_(store), kindCaption_(std::move(kindCaption)), acceptKind_(std::move(acceptKind)) {
    store_.AddObserver(this);
}

// The store must outlive the index, which still calls it here.
UidIndex::~UidIndex() { store_.RemoveObserver(this); }

void UidIndex::Build() {
    rows_.clear();
    uidColumn_ = LastColumnCaptioned(store_, "UID");
    kindColumn_ = kindCaption_.empty() ? -1 : LastColumnCaptioned(store_, kindCaption_);
    valid_ = true;
    ++builds_;
    // valid_ is already set, so a grid lacking a needed column gives an empty index, not a rebuild
    // at each Find.
    if (uidColumn_ < 0 || (!kindCaption_.empty() && kindColumn_ < 0)) return;
    rows_.reserve(static_cast<size_t>(store_.RowCount()));
    for (TreeNode r = store_.FirstRow(); r; r = store_.NextRow(r)) {
        if (kindColumn_ >= 0 && !(acceptKind_ && acceptKind_(store_.CellText(r, kindColumn_)))) continue;
        rows_.emplace(store_.CellText(r, uidColumn_), r);  // keeps the first row of a uid
    }
}

TreeNode UidIndex::Find(const std::string& uid) {
    if (!valid_) Build();
    auto it = rows_.find(uid);
    return it == rows_.end() ? nullptr : it->second;
}

}  // namespace tovk
