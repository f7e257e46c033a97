#pragma once
// The rows of a grid by identity text, for marks set once per row by a caller that
// walks a list of identities: uid -> the first row, depth-first, whose "UID" cell
// holds it (and, when a kind column is asked for, whose kind is accepted). Built on
// the first look-up and dropped on any structural change of the grid, any move or
// renaming of its columns and any edit of the identity or kind column.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/grid_store.h"

namespace tovk {

// The position of the last column whose caption is exactly caption; -1 when none.
int LastColumnCaptioned(const ITreeList& grid, std::string_view caption);

class UidIndex : private GridObserver {
public:
    // kindCaption empty: every row with the identity counts.
    UidIndex(GridStore& store, std::string kindCaption = {},
             std::function<bool(std::string_view kind)> acceptKind = {});
    ~UidIndex() override;
    UidIndex(const UidIndex&) = delete;
    UidIndex& operator=(const UidIndex&) = delete;

    // The target row of uid; nullptr when none or when a column is missing.
    TreeNode Find(const std::string& uid);
    // How many times the index was built (for tests of when it is dropped).
    int Builds() const { return builds_; }

private:
    void Build();
    void Drop() { valid_ = false; }
    void ResetEnd() override { Drop(); }
    void RowsInsertEnd() override { Drop(); }
    void RowsRemoveEnd() override { Drop(); }
    void LayoutEnd() override { Drop(); }
    void ColumnMoveEnd() override { Drop(); }
    void ColumnsInsertEnd() override { Drop(); }
    void ColumnChanged(int) override { Drop(); }
    void CellChanged(TreeNode, int column) override {
        if (column == uidColumn_ || column == kindColumn_) Drop();
    }

    GridStore& store_;
    std::string kindCaption_;
    std::function<bool(std::string_view)> acceptKind_;
    std::unordered_map<std::string, TreeNode> rows_;
    int uidColumn_ = -1;
    int kindColumn_ = -1;
    bool valid_ = false;
    int builds_ = 0;
};

}  // namespace tovk
