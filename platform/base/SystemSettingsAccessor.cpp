/*
 * Holds the shared bookkeeping for toggle readers: one red-black tree of loaded settings files
 * keyed by path text, and one of reader registrations keyed by the reader's address. It also holds
 * a heap mutex made at construction. The find helpers descend by the same comparison the insert
 * helpers pass to rbtree_insert, so lookups agree with how nodes were placed. Registration nodes
 * point at documents that file nodes own, so only the file tree frees documents on destruction.
 */
#include "platform/base/SystemSettingsAccessor.h"

#include <cstdint>
#include <cstring>

namespace runtime_toggles {

namespace {

const SettingsFileNode* asFile(const rbtree_Node* n) { return reinterpret_cast<const SettingsFileNode*>(n); }
const RegisteredToggleNode* asRegistration(const rbtree_Node* n) {
  return reinterpret_cast<const RegisteredToggleNode*>(n);
}

bool fileLess(const rbtree_Node* a, const rbtree_Node* b, void*) {
  return std::strcmp(asFile(a)->path, asFile(b)->path) < 0;
}

bool registrationLess(const rbtree_Node* a, const rbtree_Node* b, void*) {
  // Addresses are compared as integers because relational comparison of unrelated pointers is not
  // defined; the reader's address alone is the key.
  return reinterpret_cast<uintptr_t>(asRegistration(a)->reader) <
         reinterpret_cast<uintptr_t>(asRegistration(b)->reader);
}

void freeAll(rbtree_Tree& tree, bool ownsDocuments) {
  // Takes each node the step yields and unlinks it before freeing, so the tree never holds freed
  // memory; the loop ends when no node is left.
  while (rbtree_Node* n = rbtree_step(&tree, nullptr, 1)) {
    rbtree_erase(&tree, n);
    if (ownsDocuments) IniDocument::free(reinterpret_cast<SettingsFileNode*>(n)->document);
    kxapal::deallocate(n);
  }
}

}  // namespace

SystemSettingsAccessor::SystemSettingsAccessor(nKXAPALS100::tStatus& status) {
  rbtree_init(&settingsFiles_);
  rbtree_init(&registeredToggles_);
  kxapal::createMutex(&mutex_, status);
  // On failure mutex_ stays NULL, and the error is also copied into the accessor's own status,
  // which readers can fetch through getStatus.
  if (status.isFatal()) kxapal::setStatusAt(status_, status.code, KXERR_SITE("kx7402hal", status.code));
}

SystemSettingsAccessor::~SystemSettingsAccessor() {
  freeAll(registeredToggles_, false);
  freeAll(settingsFiles_, true);
  kxapal::destroyMutex(mutex_);
}

SettingsFileNode* findSettingsFile(rbtree_Tree& files, const char* path) {
  rbtree_Node* n = rbtree_root(&files);
  while (n != nullptr) {
    const int c = std::strcmp(path, asFile(n)->path);
    if (c == 0) return reinterpret_cast<SettingsFileNode*>(n);
    n = n->children[c < 0 ? 0 : 1];
  }
  return nullptr;
}

void insertSettingsFile(rbtree_Tree& files, SettingsFileNode* node) {
  rbtree_insert(&files, &node->links, fileLess, nullptr);
}

RegisteredToggleNode* findRegistration(rbtree_Tree& registrations, const void* reader) {
  const auto key = reinterpret_cast<uintptr_t>(reader);
  rbtree_Node* n = rbtree_root(&registrations);
  while (n != nullptr) {
    const auto here = reinterpret_cast<uintptr_t>(asRegistration(n)->reader);
    if (key == here) return reinterpret_cast<RegisteredToggleNode*>(n);
    n = n->children[key < here ? 0 : 1];
  }
  return nullptr;
}

void insertRegistration(rbtree_Tree& registrations, RegisteredToggleNode* node) {
  rbtree_insert(&registrations, &node->links, registrationLess, nullptr);
}

}  // namespace runtime_toggles
