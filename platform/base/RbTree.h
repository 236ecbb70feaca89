// Intrusive red-black tree. A node is embedded at the start of its owner's record;
// lookups are done by the owners, walking from the root with their comparator.
#pragma once

#include <cstdint>

extern "C" {

// `parent` holds the parent's address with the colour in bit 0 (1 = black).
struct rbtree_Node {
  uintptr_t parent;
  rbtree_Node* children[2];  // 0 left, 1 right
};

// The header is laid out like a node: its first child is the root, and the root's
// parent word is the header's address with the black bit. The header's own parent
// word stays below 2, which is how climbing recognises it.
struct rbtree_Tree {
  rbtree_Node header = {0, {nullptr, nullptr}};
};

typedef bool (*rbtree_Less)(const rbtree_Node* a, const rbtree_Node* b, void* context);

// Empties the tree (the nodes are not touched).
void rbtree_init(rbtree_Tree* tree);
// Links `node` after every node it is not less than (equal keys keep insertion order).
void rbtree_insert(rbtree_Tree* tree, rbtree_Node* node, rbtree_Less less, void* context);
// Unlinks `node` and clears its three words.
void rbtree_erase(rbtree_Tree* tree, rbtree_Node* node);
// Next (direction 1) or previous (0) node in order; NULL node gives the first or
// last node; NULL past the end.
rbtree_Node* rbtree_step(rbtree_Tree* tree, rbtree_Node* node, int direction);
// Restores the red-black properties after `node` was linked in red.
void rbtree_insertFixup(rbtree_Tree* tree, rbtree_Node* node);
// Restores them after a black node was removed; `node` (may be NULL) took its place
// below `parent`.
void rbtree_eraseFixup(rbtree_Tree* tree, rbtree_Node* node, rbtree_Node* parent);

}  // extern "C"

inline rbtree_Node* rbtree_root(const rbtree_Tree* tree) { return tree->header.children[0]; }
inline bool rbtree_empty(const rbtree_Tree* tree) { return tree->header.children[0] == nullptr; }
