#pragma once
// The view of a tree-list grid that position lookups need: nodes as opaque handles,
// children in order. The GUI grid and the test fakes implement it.
namespace tovk {

using TreeNode = const void*;  // nullptr: no node

class ITreeList {
public:
    virtual ~ITreeList() = default;
    // Children of parent in display order; parent nullptr gives the top-level nodes.
    virtual int ChildCount(TreeNode parent) const = 0;
    virtual TreeNode Child(TreeNode parent, int index) const = 0;
};

}  // namespace tovk
