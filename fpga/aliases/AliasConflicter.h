// Who else already answers to a proposed alias: stored aliases, then present default names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpga/aliases/AliasStorage.h"
#include "fpga/discovery/DeviceManager.h"

namespace kxzel {

// The result is the token of the device already holding the alias, or an empty string when none
// does, which is how the composite tells a conflict apart.
class IAliasConflicter {
 public:
  virtual ~IAliasConflicter() = default;
  virtual std::string findConflict(IAliasStorageData& table, const std::string& alias) = 0;
};

class AliasConflicterAliasesInStorage : public IAliasConflicter {
 public:
  std::string findConflict(IAliasStorageData& table, const std::string& alias) override {
    return table.findTokenByAlias(alias);
  }
};

class AliasConflicterDefaultAliases : public IAliasConflicter {
 public:
  explicit AliasConflicterDefaultAliases(IDeviceDiscoverer& manager);
  std::string findConflict(IAliasStorageData& table, const std::string& alias) override;

 private:
  IDeviceDiscoverer& manager_;
  uint64_t generation_ = ~uint64_t{0};
  DeviceInfoList devices_;
};

// Asks members in the order they were added and stops at the first non-empty token, so earlier
// members take priority.
class AliasConflicterComposite : public IAliasConflicter {
 public:
  void addConflicter(IAliasConflicter* conflicter) { members_.push_back(conflicter); }
  std::string findConflict(IAliasStorageData& table, const std::string& alias) override;

 private:
  // The pointers are not owned; each member must outlive the composite.
  std::vector<IAliasConflicter*> members_;
};

// The plug-in's order: stored aliases first, then the default names of the listed devices.
class AliasConflicterCommon : public AliasConflicterComposite {
 public:
  // defaults_ is built in the initializer list before the body takes its address, so both members
  // exist when they are registered.
  AliasConflicterCommon(AliasConflicterAliasesInStorage& stored, IDeviceDiscoverer& manager)
      : defaults_(manager) {
    addConflicter(&stored);
    addConflicter(&defaults_);
  }
  // Copying is deleted because members_ holds the address of this object's defaults_; a copy would
  // still point at the original's.
  AliasConflicterCommon(const AliasConflicterCommon&) = delete;
  AliasConflicterCommon& operator=(const AliasConflicterCommon&) = delete;

 private:
  AliasConflicterDefaultAliases defaults_;
};

}  // namespace kxzel
