// The installation directories (prefix, bindir, libdir, ...) with their standard defaults,
// which the optional installation-relocation library may move. The library is asked once
// per process, when the table is first used, and closed again right after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kxerr_status.h"
#include "platform/base/StatusString.h"

namespace kxsysq {

// Entry point of the relocation library: above 0, the NUL-terminated answer is in the
// buffer; 0, the default stays; below 0, the library failed.
using RelocatedDirFunction = int32_t (*)(const char* name, char* buffer, int32_t size);

constexpr const char* kRelocationLibrary = "libkxrelocations.so.0";
constexpr const char* kRelocationSymbol = "get_relocated_dir";
constexpr int32_t kRelocationAnswerSize = 255;

struct DirectoryDefault {
  const char* name;
  const char* value;
};
// The nineteen directories, in the order in which they are filled and asked for.
constexpr size_t kInstallationDirectoryCount = 19;
extern const DirectoryDefault kInstallationDirectories[kInstallationDirectoryCount];

struct RelocationEntry {
  kxhtl::StatusString name;
  kxhtl::StatusString defaultValue;
  kxhtl::StatusString currentValue;
};

class RelocationTable {
 public:
  // The entry's current value; -52008 (no location) for a name not in the table.
  void lookup(const char* name, kxhtl::StatusString& out, kxerr_Status& status) const;

  size_t size() const { return entries_.size(); }
  const RelocationEntry& entry(size_t index) const { return entries_[index]; }

  // Appends an entry with its default as the current value.
  void addDefault(const char* name, const char* value, kxerr_Status& status);
  // Asks the entry point about `name` and applies the answer; a negative answer sets
  // -52006 (no location), after which every later call does nothing.
  void addDirectory(const char* name, kxerr_Status& status);
  void setEntryPoint(RelocatedDirFunction entryPoint) { entryPoint_ = entryPoint; }

 private:
  RelocationEntry* find(const char* name);
  const RelocationEntry* find(const char* name) const;
  bool makeRoom(kxerr_Status& status);

  RelocatedDirFunction entryPoint_ = nullptr;  // only while the table is built
  std::vector<RelocationEntry> entries_;
};

// Fills the defaults and asks the relocation library when it is there. A missing library
// or entry point is no error.
void loadRelocations(RelocationTable& table, kxerr_Status& loadStatus);
// The process-wide table, built on first use; its load status is merged into `status`.
const RelocationTable& getRelocationTable(kxerr_Status& status);
// The current "sharedstatedir" (empty when the lookup failed); throws kxerr::Exception
// when the lookup or the table's loading failed.
void getSharedStateDir(std::string& out);
// Builds the table now, so the relocation library is asked before any session exists.
void preloadRelocations();

}  // namespace kxsysq
