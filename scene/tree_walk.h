#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Walks of the scene's trees (the node hierarchy, a map's sub-maps) that keep
// their path in a vector instead of on the thread's stack: a file may nest
// its chunks as deep as its size allows, and no walk can run out of stack.

// One node on the path of a walk and the next of its children to visit.
template <typename Node>
struct TreeStep {
  Node* node;
  size_t next;
};

// Visits the tree in the order a recursive walk would: enter(node, depth)
// before a node's children, the children in order, then leave(node, depth).
// The root is at depth 0. `children(node)` gives a node's vector of owned
// children. `path` is scratch space: a caller that walks every frame keeps it
// so that the walk allocates nothing once it has grown.
template <typename Node, typename Children, typename Enter, typename Leave>
void WalkTree(Node& root, Children children, Enter enter, Leave leave, std::vector<TreeStep<Node>>& path) {
  path.clear();
  path.push_back({&root, 0});
  enter(root, size_t{0});
  while (!path.empty()) {
    TreeStep<Node>& top = path.back();
    const auto& list = children(*top.node);
    if (top.next < list.size()) {
      Node* child = list[top.next++].get();
      enter(*child, path.size());
      path.push_back({child, 0});
    } else {
      leave(*top.node, path.size() - 1);
      path.pop_back();
    }
  }
}

template <typename Node, typename Children, typename Enter, typename Leave>
void WalkTree(Node& root, Children children, Enter enter, Leave leave) {
  std::vector<TreeStep<Node>> path;
  WalkTree(root, children, enter, leave, path);
}

// The same with nothing to do after the children.
template <typename Node, typename Children, typename Enter>
void WalkTree(Node& root, Children children, Enter enter) {
  WalkTree(root, children, enter, [](Node&, size_t) {});
}

// Takes every descendant out of `children` and deletes them one at a time,
// so that destroying a deep tree does not recurse through the destructors.
// `childrenOf(node)` gives a node's own vector, which is emptied.
template <typename Node, typename ChildrenOf>
void DeleteSubtrees(std::vector<std::unique_ptr<Node>>& children, ChildrenOf childrenOf) {
  std::vector<std::unique_ptr<Node>> pending = std::move(children);
  children.clear();
  while (!pending.empty()) {
    std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : childrenOf(*node)) pending.push_back(std::move(child));
    childrenOf(*node).clear();
  }
}
