/*
 * Implements the intrusive red-black tree over nodes whose parent word holds the parent's address
 * with the colour packed into bit 0, which node alignment leaves free. Inserting descends with the
 * caller's comparator, links the node red and runs the insert fix-up. Erasing splices the node out
 * and runs the erase fix-up only when a black node left the tree. The fix-ups, rotations and
 * stepping all climb parent words until they reach the header, so the tree keeps no separate root
 * pointer.
 */
#include "platform/base/RbTree.h"

namespace {

constexpr uintptr_t kBlack = 1;

// Masking off the colour bit gives the parent's address; for the root this is the header.
rbtree_Node* parentOf(const rbtree_Node* n) { return reinterpret_cast<rbtree_Node*>(n->parent & ~kBlack); }
// Every linked node's parent word holds a real node or header address, so only the header's word,
// left at 0 by init, is below 2.
bool isHeader(const rbtree_Node* n) { return n->parent < 2; }
// Missing children count as black.
bool isBlack(const rbtree_Node* n) { return n == nullptr || (n->parent & kBlack) != 0; }
bool isRed(const rbtree_Node* n) { return !isBlack(n); }
void setBlack(rbtree_Node* n) { n->parent |= kBlack; }
void setRed(rbtree_Node* n) { n->parent &= ~kBlack; }
void setParent(rbtree_Node* n, rbtree_Node* p) {
  // Replaces the address while keeping n's own colour bit.
  n->parent = reinterpret_cast<uintptr_t>(p) | (n->parent & kBlack);
}
// Which child slot of p holds n (the header's root slot is 0).
int sideOf(const rbtree_Node* p, const rbtree_Node* n) { return p->children[1] == n ? 1 : 0; }

// Moves x down towards `direction`; its other child takes its place.
void rotate(rbtree_Node* x, int direction) {
  // With direction 0 (a left rotation), y is x's right child: y's left subtree becomes x's right
  // subtree, y takes x's place under p, and x becomes y's left child.
  rbtree_Node* y = x->children[!direction];
  rbtree_Node* p = parentOf(x);
  x->children[!direction] = y->children[direction];
  if (y->children[direction] != nullptr) setParent(y->children[direction], x);
  // This also works when p is the header: sideOf gives 0, the root slot, so rotating the root
  // updates the tree's root.
  p->children[sideOf(p, x)] = y;
  setParent(y, p);
  y->children[direction] = x;
  setParent(x, y);
}

// Descends to the leftmost (0) or rightmost (1) node of the subtree at n; n must not be NULL.
rbtree_Node* extreme(rbtree_Node* n, int direction) {
  while (n->children[direction] != nullptr) n = n->children[direction];
  return n;
}

}  // namespace

extern "C" {

void rbtree_init(rbtree_Tree* tree) {
  tree->header.parent = 0;
  tree->header.children[0] = nullptr;
  tree->header.children[1] = nullptr;
}

void rbtree_insert(rbtree_Tree* tree, rbtree_Node* node, rbtree_Less less, void* context) {
  node->children[0] = nullptr;
  node->children[1] = nullptr;
  rbtree_Node* parent = &tree->header;
  // Starting at the header with side 0 makes an empty tree store the new node in the root slot.
  int side = 0;
  for (rbtree_Node* at = tree->header.children[0]; at != nullptr; at = at->children[side]) {
    parent = at;
    side = less(node, at, context) ? 0 : 1;
  }
  parent->children[side] = node;
  node->parent = reinterpret_cast<uintptr_t>(parent);  // red
  // The new node starts red, so black heights are unchanged; only a red parent can break the
  // rules.
  rbtree_insertFixup(tree, node);
}

void rbtree_insertFixup(rbtree_Tree* /*tree*/, rbtree_Node* node) {
  for (;;) {
    rbtree_Node* parent = parentOf(node);
    if (isHeader(parent)) {  // the root is always black
      setBlack(node);
      return;
    }
    // A black parent means no red-red pair remains.
    if (isBlack(parent)) return;
    rbtree_Node* grand = parentOf(parent);  // a red parent is never the root
    const int side = sideOf(grand, parent);
    rbtree_Node* uncle = grand->children[!side];
    // Red uncle: parent and uncle turn black and the grandparent red. This keeps every black
    // height and moves the possible red-red pair two levels up, where the loop repeats.
    if (isRed(uncle)) {
      setBlack(parent);
      setBlack(uncle);
      setRed(grand);
      node = grand;
      continue;
    }
    // An inner grandchild (a right child of a left parent, or the mirror case) is first rotated to
    // the outer position, and node and parent swap roles.
    if (node == parent->children[!side]) {
      rotate(parent, side);
      node = parent;
      parent = parentOf(node);
    }
    // Outer case: recolouring and rotating the grandparent away puts a black node on top of the
    // subtree, so the walk ends.
    setBlack(parent);
    setRed(grand);
    rotate(grand, !side);
    return;
  }
}

void rbtree_erase(rbtree_Tree* tree, rbtree_Node* node) {
  rbtree_Node* child;
  rbtree_Node* parent;
  bool removedBlack;
  // The successor, the leftmost node of the right subtree, has no left child. It can therefore be
  // unlinked in one step and then moved into node's place.
  if (node->children[0] != nullptr && node->children[1] != nullptr) {
    // The in-order successor takes the node's place and colour.
    rbtree_Node* next = extreme(node->children[1], 0);
    child = next->children[1];
    removedBlack = isBlack(next);
    // When the successor is node's own right child, it keeps its right subtree and the fix-up
    // starts directly below it.
    if (parentOf(next) == node) {
      parent = next;
    } else {
      parent = parentOf(next);
      parent->children[0] = child;
      if (child != nullptr) setParent(child, parent);
      next->children[1] = node->children[1];
      setParent(next->children[1], next);
    }
    next->children[0] = node->children[0];
    setParent(next->children[0], next);
    rbtree_Node* above = parentOf(node);
    above->children[sideOf(above, node)] = next;
    // Copying node's whole parent word gives next both node's parent and node's colour.
    next->parent = node->parent;
  } else {
    // With at most one child, that child (or NULL) replaces node directly.
    child = node->children[node->children[0] == nullptr ? 1 : 0];
    parent = parentOf(node);
    removedBlack = isBlack(node);
    parent->children[sideOf(parent, node)] = child;
    if (child != nullptr) setParent(child, parent);
  }
  // Removing a red node changes no black height. Removing a black one leaves one path a black
  // short, which the fix-up repairs from child's place under parent.
  if (removedBlack) rbtree_eraseFixup(tree, child, parent);
  node->parent = 0;
  node->children[0] = nullptr;
  node->children[1] = nullptr;
}

void rbtree_eraseFixup(rbtree_Tree* tree, rbtree_Node* node, rbtree_Node* parent) {
  // `node` carries an extra black; push it up or resolve it by rotation.
  while (!isHeader(parent) && isBlack(node)) {
    const int side = sideOf(parent, node);
    rbtree_Node* sibling = parent->children[!side];  // never NULL: it has black height >= 1
    // A red sibling is rotated above parent so that the new sibling is black; the remaining cases
    // assume a black sibling.
    if (isRed(sibling)) {
      setBlack(sibling);
      setRed(parent);
      rotate(parent, side);
      sibling = parent->children[!side];
    }
    // Both nephews black: turning the sibling red shortens its side as well, so the deficit moves
    // up to parent. If that parent is red, the loop stops and the final line blackens it.
    if (isBlack(sibling->children[0]) && isBlack(sibling->children[1])) {
      setRed(sibling);
      node = parent;
      parent = parentOf(node);
      continue;
    }
    // Far nephew black and near nephew red: rotating the sibling makes the red nephew the far one.
    if (isBlack(sibling->children[!side])) {
      setBlack(sibling->children[side]);
      setRed(sibling);
      rotate(sibling, !side);
      sibling = parent->children[!side];
    }
    // The sibling takes parent's colour, and parent and the far nephew turn black. The rotation at
    // parent then adds the missing black on node's side. Setting node to the root ends the loop
    // and keeps the root black.
    sibling->parent = (sibling->parent & ~kBlack) | (parent->parent & kBlack);
    setBlack(parent);
    setBlack(sibling->children[!side]);
    rotate(parent, side);
    node = tree->header.children[0];
    break;
  }
  // A red node that ends the loop absorbs the extra black by turning black.
  if (node != nullptr) setBlack(node);
}

rbtree_Node* rbtree_step(rbtree_Tree* tree, rbtree_Node* node, int direction) {
  // Any nonzero direction counts as 1.
  const int d = direction != 0 ? 1 : 0;
  if (node == nullptr) {
    rbtree_Node* root = tree->header.children[0];
    return root != nullptr ? extreme(root, !d) : nullptr;
  }
  // When there is a subtree on the stepping side, the neighbour is that subtree's extreme node on
  // the other side.
  if (node->children[d] != nullptr) return extreme(node->children[d], !d);
  rbtree_Node* parent = parentOf(node);
  // Otherwise the walk climbs while it comes up from the stepping side, and the first ancestor
  // reached from the other side is the neighbour. For example, stepping forward from the maximum
  // climbs to the header and returns NULL.
  while (!isHeader(parent) && parent->children[d] == node) {
    node = parent;
    parent = parentOf(parent);
  }
  return isHeader(parent) ? nullptr : parent;
}

}  // extern "C"
