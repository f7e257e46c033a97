#pragma once
// A grid with one text column for tests that only need rows with a caption.
#include <string>

#include "data/grid_store.h"

namespace tovk::testing {

class FakeTreeList : public GridStore {
public:
    FakeTreeList() : GridStore("FakeTreeList") { AddColumn(GridColumn{.name = "Caption", .caption = "Caption"}); }

    // Adds a row under parent (nullptr: top level) with the caption in column 0.
    TreeNode Add(TreeNode parent, std::string caption) {
        TreeNode row = AppendRow(parent);
        SetCell(row, 0, GridCell(std::move(caption)));
        return row;
    }
    std::string Caption(TreeNode row) const { return CellText(row, 0); }
};

}  // namespace tovk::testing
