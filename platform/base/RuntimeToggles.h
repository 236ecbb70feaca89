// Run-time feature toggles: integer settings read from a system-wide INI file, so
// behaviour can be tuned on an installed system without a new build. The file is
// <base>/<company>/systemsettings/<prefix>_<file name>; a toggle's value is key
// "Value" of section <prefix><toggle name>. Reading a toggle never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/RbTree.h"
#include "platform/base/SystemSettingsAccessor.h"
#include "platform/error/ApalStatus.h"

namespace runtime_toggles {

// The system's one toggle file and its one toggle.
constexpr const char* kBaseDirectory = "/var/local";
constexpr const char* kSettingsFolder = "systemsettings";
constexpr const char* kPoolPrefix = "kxrf";
constexpr const char* kPoolFileName = "features.ini";
constexpr const char* kPoolCompanyFolder = "quorvex";
constexpr const char* kPoolThreadLimitToggle = "UpperBoundValueOfThreadsInPool";
constexpr int32_t kPoolThreadLimitDefault = -1;

constexpr size_t kPartSize = 512;  // prefix, file name, company folder (511 characters each)

// Values read or set, by toggle name.
class ToggleCache {
 public:
  ToggleCache() { rbtree_init(&tree_); }
  ~ToggleCache() { clear(); }
  ToggleCache(const ToggleCache&) = delete;
  ToggleCache& operator=(const ToggleCache&) = delete;

  bool find(const char* name, int32_t* value) const;
  // Replaces or inserts; an allocation failure goes into the status.
  void set(const char* name, int32_t value, nKXAPALS100::tStatus& status);
  void clear();

 private:
  rbtree_Tree tree_;
};

template <typename tValue, typename tDefault, unsigned long kRevision>
class iRuntimeToggles {
 public:
  virtual ~iRuntimeToggles() = default;
  virtual void getValue(const char* name, tDefault defaultValue, tValue* value,
                        nKXAPALS100::tStatus& status) = 0;
  virtual void setValue(const char* name, tValue value, nKXAPALS100::tStatus& status) = 0;
  virtual void reload(nKXAPALS100::tStatus& status) = 0;
  virtual void load(nKXAPALS100::tStatus& status) = 0;
  virtual void unload(nKXAPALS100::tStatus& status) = 0;
};

// Every operation does nothing once the reader's own status holds an error. The
// accessor must outlive the reader.
template <typename tValue, typename tDefault, unsigned long kRevision>
class RuntimeToggles final : public iRuntimeToggles<tValue, tDefault, kRevision> {
 public:
  explicit RuntimeToggles(iSystemSettingsAccessor& accessor);
  ~RuntimeToggles() override;
  RuntimeToggles(const RuntimeToggles&) = delete;
  RuntimeToggles& operator=(const RuntimeToggles&) = delete;

  // Names the file under the system base directory.
  void init(const char* prefix, const char* fileName, const char* companyFolder,
            nKXAPALS100::tStatus& status);
  // The same under another base directory.
  void initAt(const char* baseDirectory, const char* prefix, const char* fileName, const char* companyFolder,
              nKXAPALS100::tStatus& status);

  // `value` gets the default first, then the cached or read value.
  void getValue(const char* name, tDefault defaultValue, tValue* value,
                nKXAPALS100::tStatus& status) override;
  void setValue(const char* name, tValue value, nKXAPALS100::tStatus& status) override;
  void reload(nKXAPALS100::tStatus& status) override;
  void load(nKXAPALS100::tStatus& status) override;
  void unload(nKXAPALS100::tStatus& status) override;

  const nKXAPALS100::tStatus& ownStatus() const { return ownStatus_; }

 private:
  bool buildSettingsPath(nKXAPALS100::tStatus& status);
  void loadSettingsFile(nKXAPALS100::tStatus& status);
  void dropSettingsFile();
  void unregister();

  char prefix_[kPartSize] = {};
  char fileName_[kPartSize] = {};
  char companyFolder_[kPartSize] = {};
  char baseDirectory_[kPartSize] = {};
  iSystemSettingsAccessor& accessor_;
  ToggleCache cache_;
  nKXAPALS100::tStatus ownStatus_;
};

extern template class RuntimeToggles<int, int, 12ul>;
using IntRuntimeToggles = RuntimeToggles<int, int, 12ul>;

// The worker pool's thread limit from the system toggle file; -1 when the file or
// the value is missing or unreadable (the status is not reported).
int32_t readPoolThreadLimit();

}  // namespace runtime_toggles
