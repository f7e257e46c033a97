#pragma once
// A tree-list grid in memory for tests: nodes with a caption and children.
#include <memory>
#include <string>
#include <vector>

#include "data/tree_list.h"

namespace tovk::testing {

class FakeTreeList : public ITreeList {
public:
    struct Node {
        std::string caption;
        std::vector<std::unique_ptr<Node>> children;
        Node* Add(std::string c) {
            children.push_back(std::make_unique<Node>());
            children.back()->caption = std::move(c);
            return children.back().get();
        }
    };

    // Adds a top-level node (parent nullptr) or a child of parent.
    Node* Add(Node* parent, std::string caption) { return (parent ? parent : &root_)->Add(std::move(caption)); }
    static const std::string& Caption(TreeNode n) { return static_cast<const Node*>(n)->caption; }

    int ChildCount(TreeNode parent) const override {
        return static_cast<int>(Of(parent)->children.size());
    }
    TreeNode Child(TreeNode parent, int index) const override {
        return Of(parent)->children.at(static_cast<size_t>(index)).get();
    }

private:
    const Node* Of(TreeNode n) const { return n ? static_cast<const Node*>(n) : &root_; }
    Node root_;
};

}  // namespace tovk::testing
