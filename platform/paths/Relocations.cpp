/*
 * Builds one process-wide table of installation directories. Each of the nineteen defaults is
 * appended first. Then, when the relocation library and its entry point load, each name is asked
 * of it, and a positive answer replaces that entry's current value. The entry point is set on the
 * table only for that pass. The table lives in a function-local static built on the first
 * getRelocationTable call, and the status of that single load is merged into every later caller's
 * status.
 */
#include "platform/paths/Relocations.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/DynLib.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"
#include "platform/paths/StandardPaths.h"

namespace kxsysq {

const DirectoryDefault kInstallationDirectories[kInstallationDirectoryCount] = {
    {"prefixdir", "/usr"},
    {"execprefixdir", "/usr"},
    {"bindir", "/usr/bin"},
    {"sbindir", "/usr/sbin"},
    {"libdir", "/usr/lib"},
    {"lib32dir", "/usr/lib"},
    {"lib64dir", "/usr/lib64"},
    {"nativelibdir", "/usr/lib64"},
    {"multiarchlibdir", "/usr/lib/x86_64-linux-gnu"},
    {"libexecdir", "/usr/libexec"},
    {"sharedstatedir", "/var/lib"},
    {"datarootdir", "/usr/share"},
    {"datadir", "/usr/share"},
    {"sysconfdir", "/etc"},
    {"localstatedir", "/var"},
    {"runstatedir", "/var/run"},
    {"includedir", "/usr/include"},
    {"docdir", "/usr/share/doc"},
    {"initddir", "/etc/init.d"},
};

RelocationEntry* RelocationTable::find(const char* name) {
  for (RelocationEntry& entry : entries_) {
    if (strcmp(entry.name.c_str(), name) == 0) return &entry;
  }
  return nullptr;
}

const RelocationEntry* RelocationTable::find(const char* name) const {
  // The non-const find changes nothing, so casting away const here only shares the loop.
  return const_cast<RelocationTable*>(this)->find(name);
}

bool RelocationTable::makeRoom(kxerr_Status& status) {
  // Growing here rather than inside push_back keeps the allocation where bad_alloc is caught; once
  // size is below capacity, push_back does not reallocate.
  if (entries_.size() < entries_.capacity()) return true;
  const size_t capacity =
      std::max<size_t>({8, entries_.capacity() + entries_.capacity() / 2, entries_.size() + 1});
  try {
    entries_.reserve(capacity);
  } catch (const std::bad_alloc&) {
    kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull,
                              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull), nullptr);
    return false;
  }
  return true;
}

void RelocationTable::addDefault(const char* name, const char* value, kxerr_Status& status) {
  // The three assignments share one status, which is checked once after all of them, so a partly
  // filled entry is not appended.
  if (status.code < 0 || !makeRoom(status)) return;
  RelocationEntry entry;
  entry.name.assign(name, status);
  entry.defaultValue.assign(value, status);
  entry.currentValue.assign(value, status);
  if (status.code < 0) return;
  entries_.push_back(std::move(entry));
}

void RelocationTable::addDirectory(const char* name, kxerr_Status& status) {
  if (status.code < 0 || entryPoint_ == nullptr) return;
  // One byte more than the library is told about, so the answer always ends inside.
  char answer[kRelocationAnswerSize + 1] = {};
  const int32_t result = entryPoint_(name, answer, kRelocationAnswerSize);
  if (result < 0) {
    kxerr_setCode(&status, kxapalerr_resourceNotFound);
    return;
  }
  // A zero answer keeps the entry as it is. For a known name only currentValue changes, so
  // defaultValue keeps the built-in path; a name not yet in the table gets the answer as both
  // values.
  if (result == 0) return;
  const size_t length = strnlen(answer, kRelocationAnswerSize);
  if (RelocationEntry* entry = find(name)) {
    entry->currentValue.assignN(answer, length, status);
    return;
  }
  if (!makeRoom(status)) return;
  RelocationEntry entry;
  entry.name.assign(name, status);
  entry.defaultValue.assignN(answer, length, status);
  entry.currentValue.assignN(answer, length, status);
  if (status.code < 0) return;
  entries_.push_back(std::move(entry));
}

void RelocationTable::lookup(const char* name, kxhtl::StatusString& out, kxerr_Status& status) const {
  if (status.code < 0) return;
  // A null name is reported like an unknown one, with the same error and with out left as it was.
  const RelocationEntry* entry = name != nullptr ? find(name) : nullptr;
  if (entry == nullptr) {
    kxerr_setCode(&status, kxapalerr_osFault);
    return;
  }
  out.assign(entry->currentValue.c_str(), status);
}

void loadRelocations(RelocationTable& table, kxerr_Status& loadStatus) {
  for (const DirectoryDefault& directory : kInstallationDirectories) {
    table.addDefault(directory.name, directory.value, loadStatus);
  }
  // The relocation library is optional: its absence keeps the defaults without an error.
  kxerr_Status scratch = kxerr::freshStatus();
  // Errors from loading or from the symbol lookup land in scratch and are dropped; only a non-null
  // symbol decides whether the library is asked.
  void* library = kxdynlib_load(kRelocationLibrary, kxdynlib_defaultFlags, scratch);
  void* symbol = kxdynlib_getSymbol(library, kRelocationSymbol, scratch);
  kxerr::releaseStatus(scratch);
  if (symbol != nullptr) {
    table.setEntryPoint(reinterpret_cast<RelocatedDirFunction>(symbol));
    for (const DirectoryDefault& directory : kInstallationDirectories)
      table.addDirectory(directory.name, loadStatus);
    // Cleared before the unload below, so the table keeps no pointer into the unloaded library.
    table.setEntryPoint(nullptr);
  }
  if (library != nullptr) kxdynlib_unload(library);
}

namespace {

struct LoadedTable {
  // The body runs after loadStatus has got its fresh value from its member initializer.
  LoadedTable() { loadRelocations(table, loadStatus); }
  ~LoadedTable() { kxerr::releaseStatus(loadStatus); }
  LoadedTable(const LoadedTable&) = delete;
  LoadedTable& operator=(const LoadedTable&) = delete;

  RelocationTable table;
  kxerr_Status loadStatus = kxerr::freshStatus();
};

}  // namespace

const RelocationTable& getRelocationTable(kxerr_Status& status) {
  static LoadedTable loaded;
  // Merged on every call, so each caller sees the same load error, not just the first.
  kxerr_mergeStatus(&status, &loaded.loadStatus, nullptr);
  return loaded.table;
}

void getSharedStateDir(std::string& out) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString text;
  getRelocationTable(status).lookup("sharedstatedir", text, status);
  if (status.code < 0) {
    // out is emptied before the throw so it never keeps an earlier value on failure.
    out.clear();
    kxerr::throwStatus(status);
  }
  kxerr::releaseStatus(status);
  out = text.c_str();
}

void expandMultiarchLibDir(kxhtl::StatusString& out, kxerr_Status& status) {
  if (status.code < 0) return;
  getRelocationTable(status).lookup("multiarchlibdir", out, status);
}

void preloadRelocations() {
  kxerr_Status status = kxerr::freshStatus();
  getRelocationTable(status);
  kxerr::releaseStatus(status);
}

}  // namespace kxsysq
