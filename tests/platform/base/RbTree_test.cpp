/*
 * Tests an intrusive red-black tree whose nodes are embedded in caller structs. Each node's colour
 * lives in the low bit of its parent word, and a set bit means black. After every change,
 * checkTree walks the raw links to confirm parent links, the absence of red-red pairs, equal black
 * heights and a black root hanging off the header. It then compares forward and backward
 * rbtree_step walks against a std::multiset model. Random, sorted and single-node scenarios drive
 * inserts and erases, including many equal keys, which must come out in insertion order.
 */
#include "platform/base/RbTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Item {
  rbtree_Node node;  // first, as owners embed it
  int key;
  uint64_t sequence;
};

// This cast is valid only because node is Item's first member, so a node's address equals its
// Item's address.
Item* itemOf(rbtree_Node* n) { return reinterpret_cast<Item*>(n); }

bool lessByKey(const rbtree_Node* a, const rbtree_Node* b, void* context) {
  // Counts each call through the opaque context pointer, so tests can see whether insert consulted
  // the comparator at all.
  ++*static_cast<int*>(context);
  return reinterpret_cast<const Item*>(a)->key < reinterpret_cast<const Item*>(b)->key;
}

rbtree_Node* parentOf(const rbtree_Node* n) {
  // Masks off the colour bit. For example, a parent word of header address | 1 yields the header
  // address.
  return reinterpret_cast<rbtree_Node*>(n->parent & ~uintptr_t{1});
}
// NULL children count as black, so a leaf's missing children never form a red-red pair.
bool black(const rbtree_Node* n) { return n == nullptr || (n->parent & 1) != 0; }

// Checks links, colours and black heights below n; returns the black height.
int checkSubtree(const rbtree_Node* n, const rbtree_Node* parent) {
  // An empty subtree has black height 1, so a single black node with no children returns 2.
  if (n == nullptr) return 1;
  EXPECT_EQ(parentOf(n), parent) << "broken parent link";
  if (!black(n)) {
    EXPECT_TRUE(black(n->children[0]) && black(n->children[1])) << "red node with a red child";
  }
  const int left = checkSubtree(n->children[0], n);
  const int right = checkSubtree(n->children[1], n);
  EXPECT_EQ(left, right) << "unequal black heights";
  return left + (black(n) ? 1 : 0);
}

using Order = std::vector<std::pair<int, uint64_t>>;

void checkTree(rbtree_Tree& tree, const std::multiset<std::pair<int, uint64_t>>& model) {
  // The header's own parent word may hold only the colour bit (0 or 1), and its right child stays
  // unused; the root lives in children[0].
  EXPECT_LT(tree.header.parent, 2u);
  EXPECT_EQ(tree.header.children[1], nullptr);
  rbtree_Node* root = tree.header.children[0];
  if (root != nullptr) {
    EXPECT_EQ(root->parent, reinterpret_cast<uintptr_t>(&tree.header) | 1)
        << "root must be black below the header";
  }
  checkSubtree(root, &tree.header);

  // Forward order: by key, equal keys in insertion order.
  Order forward;
  // Passing NULL with direction 1 starts at the first node in order, and NULL with direction 0
  // starts at the last.
  for (rbtree_Node* n = rbtree_step(&tree, nullptr, 1); n != nullptr; n = rbtree_step(&tree, n, 1)) {
    forward.emplace_back(itemOf(n)->key, itemOf(n)->sequence);
  }
  EXPECT_EQ(forward, Order(model.begin(), model.end()));
  Order backward;
  for (rbtree_Node* n = rbtree_step(&tree, nullptr, 0); n != nullptr; n = rbtree_step(&tree, n, 0)) {
    backward.emplace_back(itemOf(n)->key, itemOf(n)->sequence);
  }
  EXPECT_EQ(backward, Order(model.rbegin(), model.rend()));
}

TEST(RbTree, RandomInsertsAndErasesKeepOrderAndInvariants) {
  for (unsigned seed : {1u, 2u, 3u, 42u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    rbtree_Tree tree;
    std::vector<std::unique_ptr<Item>> linked;
    std::multiset<std::pair<int, uint64_t>> model;
    uint64_t sequence = 0;
    int comparisons = 0;
    // Small key space: many duplicates. Phases favour growth, then shrinking.
    for (int step = 0; step < 3000; ++step) {
      const bool growing = (step / 500) % 2 == 0;
      // Phases alternate every 500 steps: steps 0-499 insert 70% of the time, steps 500-999 only
      // 30%, and so on. An empty tree always takes an insert, since there is nothing to erase.
      const bool insert = linked.empty() || random() % 100 < (growing ? 70u : 30u);
      if (insert) {
        auto item = std::make_unique<Item>();
        item->node = {0xDEADBEEF, {reinterpret_cast<rbtree_Node*>(8), nullptr}};  // insert must clear it
        // Keys range only from 0 to 39 while hundreds of items are live, so ties are constant and
        // the ordering of equal keys by sequence is exercised.
        item->key = static_cast<int>(random() % 40);
        item->sequence = ++sequence;
        rbtree_insert(&tree, &item->node, lessByKey, &comparisons);
        model.emplace(item->key, item->sequence);
        linked.push_back(std::move(item));
      } else {
        const size_t index = random() % linked.size();
        Item* item = linked[index].get();
        rbtree_erase(&tree, &item->node);
        // Erase must leave the removed node's words zeroed, so it reads as unlinked afterwards.
        EXPECT_EQ(item->node.parent, 0u);
        EXPECT_EQ(item->node.children[0], nullptr);
        EXPECT_EQ(item->node.children[1], nullptr);
        model.erase(model.find({item->key, item->sequence}));
        // Swap-with-last removal keeps the vector compact; the order of linked carries no meaning.
        linked[index] = std::move(linked.back());
        linked.pop_back();
      }
      checkTree(tree, model);
      // Stops at the first broken invariant, so one fault does not repeat through thousands of
      // later checks.
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(comparisons, 0);
  }
}

TEST(RbTree, SortedInsertionsAndErasuresFromEitherEnd) {
  // Monotone sequences drive the rotations of one side only.
  for (int direction : {0, 1}) {
    rbtree_Tree tree;
    std::vector<Item> items(200);
    std::multiset<std::pair<int, uint64_t>> model;
    int comparisons = 0;
    for (int i = 0; i < 200; ++i) {
      // Direction 1 inserts ascending keys 0..199; direction 0 inserts descending keys 200..1.
      items[i].key = direction ? i : 200 - i;
      items[i].sequence = static_cast<uint64_t>(i);
      rbtree_insert(&tree, &items[i].node, lessByKey, &comparisons);
      model.emplace(items[i].key, items[i].sequence);
    }
    checkTree(tree, model);
    while (!rbtree_empty(&tree)) {
      // Erases from the end the keys grew toward: the smallest key when direction is 0, the
      // largest when direction is 1.
      rbtree_Node* end = rbtree_step(&tree, nullptr, direction);
      model.erase(model.find({itemOf(end)->key, itemOf(end)->sequence}));
      rbtree_erase(&tree, end);
      checkTree(tree, model);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(RbTree, SingleNodeAndEmptyTreeEdges) {
  rbtree_Tree tree;
  EXPECT_EQ(rbtree_step(&tree, nullptr, 1), nullptr);
  EXPECT_EQ(rbtree_step(&tree, nullptr, 0), nullptr);

  int comparisons = 0;
  Item only{};
  only.key = 5;
  rbtree_insert(&tree, &only.node, lessByKey, &comparisons);
  // Inserting into an empty tree must not need a single comparison.
  EXPECT_EQ(comparisons, 0);
  EXPECT_EQ(rbtree_root(&tree), &only.node);
  // A lone node becomes the root, black, with the header as its parent.
  EXPECT_EQ(only.node.parent, reinterpret_cast<uintptr_t>(&tree.header) | 1);
  EXPECT_EQ(rbtree_step(&tree, nullptr, 1), &only.node);
  EXPECT_EQ(rbtree_step(&tree, nullptr, 0), &only.node);
  EXPECT_EQ(rbtree_step(&tree, &only.node, 1), nullptr);
  EXPECT_EQ(rbtree_step(&tree, &only.node, 0), nullptr);

  rbtree_erase(&tree, &only.node);
  EXPECT_TRUE(rbtree_empty(&tree));
  EXPECT_EQ(tree.header.parent, 0u);
  EXPECT_EQ(rbtree_step(&tree, nullptr, 1), nullptr);

  // The last node steps forward to NULL, the first backward to NULL.
  Item a{}, b{}, c{};
  a.key = 1;
  b.key = 2;
  c.key = 3;
  // The middle key goes in first, so a and c end up on opposite sides of b before stepping across
  // them is tested.
  for (Item* it : {&b, &c, &a}) rbtree_insert(&tree, &it->node, lessByKey, &comparisons);
  EXPECT_EQ(rbtree_step(&tree, &c.node, 1), nullptr);
  EXPECT_EQ(rbtree_step(&tree, &a.node, 0), nullptr);
  EXPECT_EQ(rbtree_step(&tree, &a.node, 1), &b.node);
  EXPECT_EQ(rbtree_step(&tree, &c.node, 0), &b.node);

  // A zero-filled header is an empty tree too, as is one reset with rbtree_init.
  rbtree_init(&tree);
  EXPECT_TRUE(rbtree_empty(&tree));
}

}  // namespace
