// Shared state of the toggle readers of one owner: the loaded settings files, which
// reader uses which file, the settings path buffer and the mutex that guards them.
#pragma once

#include <cstddef>

#include "platform/base/IniReader.h"
#include "platform/base/RbTree.h"
#include "platform/base/Sync.h"
#include "platform/error/ApalStatus.h"

namespace runtime_toggles {

constexpr size_t kSettingsPathSize = 4096;

// A loaded settings file, ordered by path (strcmp).
struct SettingsFileNode {
  rbtree_Node links;
  char path[kSettingsPathSize];
  IniDocument* document;
};

// A toggle reader's use of a settings file, ordered by the reader's address.
struct RegisteredToggleNode {
  rbtree_Node links;
  const void* reader;
  IniDocument* document;
};

class iSystemSettingsAccessor {
 public:
  virtual ~iSystemSettingsAccessor() = default;
  virtual kxapal::Mutex* getMutex() = 0;
  virtual rbtree_Tree* getSettingsFiles() = 0;      // of SettingsFileNode
  virtual rbtree_Tree* getRegisteredToggles() = 0;  // of RegisteredToggleNode
  virtual char* getSettingsPath() = 0;              // kSettingsPathSize bytes
  virtual nKXAPALS100::tStatus* getStatus() = 0;
};

// Must outlive every toggle reader that uses it.
class SystemSettingsAccessor final : public iSystemSettingsAccessor {
 public:
  explicit SystemSettingsAccessor(nKXAPALS100::tStatus& status);
  ~SystemSettingsAccessor() override;
  SystemSettingsAccessor(const SystemSettingsAccessor&) = delete;
  SystemSettingsAccessor& operator=(const SystemSettingsAccessor&) = delete;

  kxapal::Mutex* getMutex() override { return mutex_; }
  rbtree_Tree* getSettingsFiles() override { return &settingsFiles_; }
  rbtree_Tree* getRegisteredToggles() override { return &registeredToggles_; }
  char* getSettingsPath() override { return settingsPath_; }
  nKXAPALS100::tStatus* getStatus() override { return &status_; }

 private:
  kxapal::Mutex* mutex_ = nullptr;
  rbtree_Tree settingsFiles_;
  rbtree_Tree registeredToggles_;
  char settingsPath_[kSettingsPathSize] = {};
  nKXAPALS100::tStatus status_;
};

// Tree helpers shared with the toggle readers (caller holds the accessor mutex).
SettingsFileNode* findSettingsFile(rbtree_Tree& files, const char* path);
void insertSettingsFile(rbtree_Tree& files, SettingsFileNode* node);
RegisteredToggleNode* findRegistration(rbtree_Tree& registrations, const void* reader);
void insertRegistration(rbtree_Tree& registrations, RegisteredToggleNode* node);

}  // namespace runtime_toggles
