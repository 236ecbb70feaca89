/*
 * Reads integer toggles from an INI settings file through a shared accessor. The accessor supplies
 * a recursive mutex, a path buffer, a tree of loaded settings files keyed by path, and a tree of
 * registrations that tie each reader to the document it uses. A reader first records its base
 * directory, prefix, file name and company folder with init or initAt. getValue then answers from
 * the reader's own name-keyed cache, or loads the file, reads key Value in the section named
 * prefix plus name, and caches the result. Readers of the same path share one loaded document:
 * reload and unload drop it for all of them, while the destructor frees it only when the last
 * registration for it goes.
 */
#include "platform/base/RuntimeToggles.h"

#include <cstring>

#include "platform/base/Memory.h"
#include "platform/base/Sync.h"
#include "platform/error/Codes.h"

#define KXTOGGLES_COMPONENT "kx7402hal"
#define KXTOGGLES_SET(status, constant) KXAPAL_SET_STATUS(status, KXTOGGLES_COMPONENT, constant)

namespace runtime_toggles {

namespace {

// Cache nodes carry their name inline at its full length.
struct CacheNode {
  rbtree_Node links;
  int32_t value;
  // Declared with one char, but set() allocates each node with room for the whole name, sized with
  // offsetof.
  char name[1];
};

// Valid because links is the first member, so a node's address is also its record's address.
const CacheNode* asCache(const rbtree_Node* n) { return reinterpret_cast<const CacheNode*>(n); }

bool cacheLess(const rbtree_Node* a, const rbtree_Node* b, void*) {
  return std::strcmp(asCache(a)->name, asCache(b)->name) < 0;
}

// Names are unique in the cache because set updates an existing node instead of inserting a second
// one, so the first match is the only one.
CacheNode* findCacheNode(const rbtree_Tree& tree, const char* name) {
  rbtree_Node* n = rbtree_root(&tree);
  while (n != nullptr) {
    const int c = std::strcmp(name, asCache(n)->name);
    if (c == 0) return reinterpret_cast<CacheNode*>(n);
    n = n->children[c < 0 ? 0 : 1];
  }
  return nullptr;
}

// Copies at most size - 1 characters.
void copyPart(char* destination, const char* source, size_t size) {
  // NULL counts as empty. size must be at least 1, since size - 1 would wrap at 0. For example,
  // size 8 with an 8-character source copies 7 characters and writes the terminator at index 7.
  if (source == nullptr) source = "";
  size_t n = std::strlen(source);
  if (n > size - 1) n = size - 1;
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

// Appends within the buffer; false when the text does not fit.
bool appendBounded(char* buffer, size_t size, const char* text) {
  const size_t used = std::strlen(buffer);
  const size_t n = std::strlen(text);
  // The +1 keeps room for the terminator. For example, size 10 with 6 used accepts at most 3 more
  // characters.
  if (used + n + 1 > size) return false;
  std::memcpy(buffer + used, text, n + 1);
  return true;
}

// Holds the accessor's recursive mutex for a scope.
class Locked {
 public:
  // A NULL mutex from the accessor makes the guard do nothing.
  explicit Locked(kxapal::Mutex* mutex) : mutex_(mutex) {
    if (mutex_ != nullptr) kxapal::lockMutex(mutex_);
  }
  ~Locked() {
    if (mutex_ != nullptr) kxapal::unlockMutex(mutex_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  kxapal::Mutex* mutex_;
};

}  // namespace

// ---------------------------------------------------------------- ToggleCache

bool ToggleCache::find(const char* name, int32_t* value) const {
  // On a miss *value is left untouched.
  const CacheNode* node = findCacheNode(tree_, name);
  if (node == nullptr) return false;
  *value = node->value;
  return true;
}

void ToggleCache::set(const char* name, int32_t value, nKXAPALS100::tStatus& status) {
  // An existing name is updated in place, so each name has exactly one node.
  if (CacheNode* node = findCacheNode(tree_, name)) {
    node->value = value;
    return;
  }
  const size_t length = std::strlen(name);
  // The size is the fixed part up to name plus the name and its terminator; for example, "abc"
  // needs offsetof(CacheNode, name) + 4 bytes. On failure the error stays in status and the cache
  // is unchanged.
  auto* node = static_cast<CacheNode*>(kxapal::allocate(offsetof(CacheNode, name) + length + 1, status));
  if (node == nullptr) return;
  node->links = rbtree_Node{0, {nullptr, nullptr}};
  node->value = value;
  std::memcpy(node->name, name, length + 1);
  rbtree_insert(&tree_, &node->links, cacheLess, nullptr);
}

void ToggleCache::clear() {
  // The loop takes the first node again after each erase, since erasing invalidates the position;
  // it ends when stepping from NULL finds the tree empty.
  while (rbtree_Node* n = rbtree_step(&tree_, nullptr, 1)) {
    rbtree_erase(&tree_, n);
    kxapal::deallocate(n);
  }
}

// ---------------------------------------------------------------- RuntimeToggles

template <typename tValue, typename tDefault, unsigned long kRevision>
RuntimeToggles<tValue, tDefault, kRevision>::RuntimeToggles(iSystemSettingsAccessor& accessor)
    : accessor_(accessor) {}

template <typename tValue, typename tDefault, unsigned long kRevision>
RuntimeToggles<tValue, tDefault, kRevision>::~RuntimeToggles() {
  // Drops this reader's registration, and the loaded document if no other reader uses it, so the
  // accessor must still exist when the reader is destroyed.
  unregister();
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::init(const char* prefix, const char* fileName,
                                                       const char* companyFolder,
                                                       nKXAPALS100::tStatus& status) {
  initAt(kBaseDirectory, prefix, fileName, companyFolder, status);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::initAt(const char* baseDirectory, const char* prefix,
                                                         const char* fileName, const char* companyFolder,
                                                         nKXAPALS100::tStatus& status) {
  // Each part is cut to fit its buffer without any error; only buildSettingsPath reports an
  // overlong result.
  copyPart(baseDirectory_, baseDirectory, sizeof baseDirectory_);
  copyPart(prefix_, prefix, sizeof prefix_);
  copyPart(fileName_, fileName, sizeof fileName_);
  copyPart(companyFolder_, companyFolder, sizeof companyFolder_);
  // A fatal incoming status, or a fatal status held by the accessor, is copied into ownStatus_.
  // From then on getValue, setValue, load, reload and unload return at once.
  if (status.isFatal())
    kxapal::setStatusAt(ownStatus_, status.code, KXERR_SITE(KXTOGGLES_COMPONENT, status.code));
  const nKXAPALS100::tStatus* shared = accessor_.getStatus();
  if (shared->isFatal()) {
    const int64_t code = shared->code;
    kxapal::setStatusAt(status, code, KXERR_SITE(KXTOGGLES_COMPONENT, code));
    kxapal::setStatusAt(ownStatus_, code, KXERR_SITE(KXTOGGLES_COMPONENT, code));
  }
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::getValue(const char* name, tDefault defaultValue,
                                                           tValue* value, nKXAPALS100::tStatus& status) {
  // The default is stored before any check, so even a refused or failed call leaves a usable
  // value.
  if (value != nullptr) *value = static_cast<tValue>(defaultValue);
  if (ownStatus_.isFatal()) return;
  Locked locked(accessor_.getMutex());
  // An empty prefix is refused here, so getValue works only for a reader with a prefix.
  if (prefix_[0] == '\0' || name == nullptr || name[0] == '\0' || value == nullptr) {
    KXTOGGLES_SET(status, kxapalerr_invalidParameter);
    return;
  }
  int32_t cached = 0;
  // A cached name is answered without touching the file; this includes values stored by setValue.
  if (cache_.find(name, &cached)) {
    *value = static_cast<tValue>(cached);
    return;
  }

  // Load errors go into status, but the lookup still runs against whatever document is now stored
  // for the path.
  loadSettingsFile(status);
  int32_t result = static_cast<int32_t>(defaultValue);
  // Looks up the document under the path that loadSettingsFile has just built in the accessor's
  // buffer.
  const SettingsFileNode* file = findSettingsFile(*accessor_.getSettingsFiles(), accessor_.getSettingsPath());
  if (file == nullptr || file->document == nullptr) {
    KXTOGGLES_SET(status, kxapalerr_softwareFaultAPALInternalUseOnly);
  } else {
    // The section name is the prefix and the name joined without a separator; for example, prefix
    // "A" and name "B" give section "AB".
    const size_t prefixLength = std::strlen(prefix_);
    const size_t nameLength = std::strlen(name);
    auto* section = static_cast<char*>(kxapal::allocate(prefixLength + nameLength + 1, status));
    if (section != nullptr) {
      std::memcpy(section, prefix_, prefixLength);
      std::memcpy(section + prefixLength, name, nameLength + 1);
      IniDocument* document = file->document;
      if (document->hasKey(section, "Value") == 0) {
        KXTOGGLES_SET(status, kxapalerr_resourceNotFound);
      } else {
        int32_t read = 0;
        const int rc = document->getU32(section, "Value", &read);
        if (rc == 1)
          result = read;
        else if (rc == 0)  // blank
          KXTOGGLES_SET(status, kxapalerr_softwareFaultAPALInternalUseOnly);
        // Text that is no int32 number keeps the default without an error.
      }
      kxapal::deallocate(section);
    }
  }
  *value = static_cast<tValue>(result);
  // A failed read caches the default too: the error is reported once.
  nKXAPALS100::tStatus cacheStatus;
  // The result is cached under a fresh status because allocate does nothing when handed a fatal
  // one. A fatal read error in status would otherwise keep the default out of the cache.
  cache_.set(name, result, cacheStatus);
  status.merge(cacheStatus);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::setValue(const char* name, tValue value,
                                                           nKXAPALS100::tStatus& status) {
  // Only the in-memory cache changes: the file is never written, and reload or unload discard the
  // value.
  if (ownStatus_.isFatal()) return;
  if (name == nullptr || name[0] == '\0') {
    KXTOGGLES_SET(status, kxapalerr_invalidParameter);
    return;
  }
  Locked locked(accessor_.getMutex());
  nKXAPALS100::tStatus cacheStatus;
  cache_.set(name, static_cast<int32_t>(value), cacheStatus);
  status.merge(cacheStatus);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::load(nKXAPALS100::tStatus& status) {
  if (ownStatus_.isFatal()) return;
  Locked locked(accessor_.getMutex());
  // Loads and registers the file without reading a value. Repeated calls find the stored document
  // and the existing registration, and do nothing more.
  loadSettingsFile(status);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::reload(nKXAPALS100::tStatus& status) {
  if (ownStatus_.isFatal()) return;
  Locked locked(accessor_.getMutex());
  // The cache is cleared first and then the shared document is dropped, so this reader's next
  // getValue rereads the file.
  cache_.clear();
  dropSettingsFile();
  // A fresh status is needed because allocate refuses when given a fatal status, so an earlier
  // error in the caller's status would otherwise block the reload.
  nKXAPALS100::tStatus fresh;
  loadSettingsFile(fresh);
  status.merge(fresh);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::unload(nKXAPALS100::tStatus&) {
  if (ownStatus_.isFatal()) return;
  Locked locked(accessor_.getMutex());
  // Unlike reload, nothing is loaded again here; the next getValue or load of this path reads the
  // file afresh.
  cache_.clear();
  dropSettingsFile();
}

// <base>[/<company>]/systemsettings[/<prefix>]_<file name>, into the accessor's buffer.
// Built for this reader every time, so readers of different files can share an accessor.
template <typename tValue, typename tDefault, unsigned long kRevision>
bool RuntimeToggles<tValue, tDefault, kRevision>::buildSettingsPath(nKXAPALS100::tStatus& status) {
  // With an empty company folder and an empty prefix, the path is the base directory, "/",
  // kSettingsFolder, "_" and the file name.
  char* buffer = accessor_.getSettingsPath();
  // A NULL buffer or an empty file name is refused before the buffer is touched.
  if (buffer == nullptr || fileName_[0] == '\0') {
    KXTOGGLES_SET(status, kxapalerr_invalidParameter);
    return false;
  }
  buffer[0] = '\0';
  // The && chain stops at the first append that does not fit and leaves fits false.
  bool fits = appendBounded(buffer, kSettingsPathSize, baseDirectory_);
  if (companyFolder_[0] != '\0')
    fits = fits && appendBounded(buffer, kSettingsPathSize, "/") &&
           appendBounded(buffer, kSettingsPathSize, companyFolder_);
  fits = fits && appendBounded(buffer, kSettingsPathSize, "/") &&
         appendBounded(buffer, kSettingsPathSize, kSettingsFolder);
  if (prefix_[0] != '\0')
    fits = fits && appendBounded(buffer, kSettingsPathSize, "/") &&
           appendBounded(buffer, kSettingsPathSize, prefix_);
  fits = fits && appendBounded(buffer, kSettingsPathSize, "_") &&
         appendBounded(buffer, kSettingsPathSize, fileName_);
  if (!fits) {
    // A cut path would name another file.
    buffer[0] = '\0';
    KXTOGGLES_SET(status, kxapalerr_invalidParameter);
  }
  return fits;
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::loadSettingsFile(nKXAPALS100::tStatus& status) {
  // The path is built into the shared buffer first; every lookup below uses that buffer.
  if (!buildSettingsPath(status)) return;
  rbtree_Tree& files = *accessor_.getSettingsFiles();
  const char* path = accessor_.getSettingsPath();
  SettingsFileNode* file = findSettingsFile(files, path);
  // On the first use of this path through the accessor, a document is created, loaded and stored
  // under the path.
  if (file == nullptr) {
    IniDocument* document = IniDocument::create(0);
    if (document == nullptr) {
      KXTOGGLES_SET(status, kxapalerr_memoryFull);
      return;
    }
    // The document is loaded before the node is allocated. If the node allocation then fails, the
    // document is freed and the load result is not reported.
    const int loadResult = document->load(path);
    file = static_cast<SettingsFileNode*>(kxapal::allocate(sizeof(SettingsFileNode), status));
    if (file == nullptr) {
      IniDocument::free(document);
      return;
    }
    file->links = rbtree_Node{0, {nullptr, nullptr}};
    std::memcpy(file->path, path, std::strlen(path) + 1);
    file->document = document;
    // Stored whatever the result: a failed load stays cached until reload.
    insertSettingsFile(files, file);
    if (loadResult != 0) kxapal::setStatusAt(status, loadResult, KXERR_SITE(KXTOGGLES_COMPONENT, loadResult));
  }
  // Registration is separate from loading. A reader that finds a document already stored by
  // another reader still registers itself, which lets unregister tell when the document is shared.
  rbtree_Tree& registrations = *accessor_.getRegisteredToggles();
  if (findRegistration(registrations, this) == nullptr) {
    auto* node = static_cast<RegisteredToggleNode*>(kxapal::allocate(sizeof(RegisteredToggleNode), status));
    // Without memory the document stays stored but this reader has no registration, so its
    // destructor leaves the document alone.
    if (node == nullptr) return;
    node->links = rbtree_Node{0, {nullptr, nullptr}};
    node->reader = this;
    node->document = file->document;
    insertRegistration(registrations, node);
  }
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::dropSettingsFile() {
  // Errors are ignored: neither unload nor reload reports anything about the drop.
  nKXAPALS100::tStatus ignored;
  if (!buildSettingsPath(ignored)) return;
  rbtree_Tree& files = *accessor_.getSettingsFiles();
  SettingsFileNode* file = findSettingsFile(files, accessor_.getSettingsPath());
  if (file == nullptr) return;
  rbtree_Tree& registrations = *accessor_.getRegisteredToggles();
  // The next node is fetched before erasing, since erase clears the current node's links. Every
  // registration of this document is removed, including other readers'.
  for (rbtree_Node* n = rbtree_step(&registrations, nullptr, 1); n != nullptr;) {
    rbtree_Node* next = rbtree_step(&registrations, n, 1);
    if (reinterpret_cast<RegisteredToggleNode*>(n)->document == file->document) {
      rbtree_erase(&registrations, n);
      kxapal::deallocate(n);
    }
    n = next;
  }
  rbtree_erase(&files, &file->links);
  IniDocument::free(file->document);
  kxapal::deallocate(file);
}

template <typename tValue, typename tDefault, unsigned long kRevision>
void RuntimeToggles<tValue, tDefault, kRevision>::unregister() {
  // Runs from the destructor and, unlike the public calls, does not check ownStatus_.
  Locked locked(accessor_.getMutex());
  rbtree_Tree& registrations = *accessor_.getRegisteredToggles();
  RegisteredToggleNode* mine = findRegistration(registrations, this);
  if (mine == nullptr) return;
  IniDocument* document = mine->document;
  rbtree_erase(&registrations, &mine->links);
  kxapal::deallocate(mine);
  for (rbtree_Node* n = rbtree_step(&registrations, nullptr, 1); n != nullptr;
       n = rbtree_step(&registrations, n, 1))
    if (reinterpret_cast<RegisteredToggleNode*>(n)->document == document) return;  // still in use
  rbtree_Tree& files = *accessor_.getSettingsFiles();
  // The file tree is searched by document rather than by path, because the shared path buffer may
  // hold another reader's path.
  for (rbtree_Node* n = rbtree_step(&files, nullptr, 1); n != nullptr; n = rbtree_step(&files, n, 1)) {
    auto* file = reinterpret_cast<SettingsFileNode*>(n);
    if (file->document == document) {
      rbtree_erase(&files, n);
      IniDocument::free(document);
      kxapal::deallocate(file);
      return;
    }
  }
}

// The member definitions live in this .cpp file, so other files link against this int
// instantiation.
template class RuntimeToggles<int, int, 12ul>;

// A temporary accessor and reader serve one lookup. The reader, declared later, is destroyed first
// while the accessor still exists. Errors are not returned, and after a failure value holds
// kPoolThreadLimitDefault because getValue stores the default first.
int32_t readPoolThreadLimit() {
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  toggles.init(kPoolPrefix, kPoolFileName, kPoolCompanyFolder, status);
  int value = kPoolThreadLimitDefault;
  toggles.getValue(kPoolThreadLimitToggle, kPoolThreadLimitDefault, &value, status);
  return value;
}

}  // namespace runtime_toggles
