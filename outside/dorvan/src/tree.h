// A walkable copy of one type tree: pre-order walk, current node, array copies and grafts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace dorvan {

class TypeTree {
public:
    /// The node the walk read last, with its absolute offset and the name it reads under.
    struct Step {
        const Node* node = nullptr;
        uint32_t offset = 0;
        std::string name;
    };

    /// A tree of its own copy of `root`.
    explicit TypeTree(Node root);
    /// A tree that reads `*shared` where it stands until its first graft or override, which
    /// copies it: the node must outlive the tree or that first change, whichever comes first.
    explicit TypeTree(const Node* shared);
    // The walk points into the tree: it stays where it was made.
    TypeTree(const TypeTree&) = delete;
    TypeTree& operator=(const TypeTree&) = delete;

    /// Makes the tree one of `*shared`, as the constructor does, dropping any copy it owns; the
    /// walk keeps its room.
    void assign(const Node* shared);
    /// Drops the copy the tree owns, if any; the tree reads nothing until assigned again.
    void release();

    uint16_t size() const { return root_->size; }
    /// Nodes of a plain walk (every array element once).
    uint32_t nodeCount() const;
    /// Starts the walk again before the root.
    void reset();
    /// Reads the next node; false when none is left.
    bool next();
    /// The current node, or null before the first read and after the end.
    const Step* current() const { return hasCurrent_ ? &current_ : nullptr; }
    /// Mode 0: the current array's element once; mode 1: once per index.
    void setArrayMode(uint32_t mode);
    /// Positions the walk so that the next read gives the node at `path`; 4 when none.
    VeskErrorCode find(std::string_view path);
    /// Replaces the current reference node by a copy of `referenced`; 23 or 21 on failure.
    VeskErrorCode graft(const Node& referenced);
    /// Takes each leaf's minimum and maximum from raw big-endian values (either may be null).
    void applyOverride(const std::span<const uint8_t>* min, const std::span<const uint8_t>* max);
    const Node& root() const { return *root_; }

private:
    struct Pending {
        const Node* node;
        uint32_t offset;
        // The name an array element reads under; the others read under their node's own name,
        // which the walk does not copy.
        bool ownName;
        std::string name;
    };
    void pushChildren(const Step& step, uint32_t arrayMode);
    /// Makes the tree its own before a change, carrying the walk over to the copy.
    void own();

    const Node* root_;  // the shared node or own_
    Node own_;
    bool owned_ = false;
    std::vector<Pending> pending_;  // the walk's stack; the next node is at the back
    Step current_;
    bool hasCurrent_ = false;
    size_t childBase_ = 0;  // stack size before the current node's children were pushed
    int grafts_ = 0;
    struct Overridden {
        Node* n;
        uint32_t offset;
    };
    std::vector<Overridden> overridden_;  // applyOverride's stack
};

/// The depth of a tree (a leaf has depth 1).
size_t treeDepth(const Node& node);

}  // namespace dorvan
