/*
 * Answers which device already holds a proposed alias: one conflicter reloads its discoverer
 * device list when the stored generation is stale and matches default names ignoring ASCII case;
 * the composite asks members in order.
 */
#include "fpga/aliases/AliasConflicter.h"

namespace kxzel {

AliasConflicterDefaultAliases::AliasConflicterDefaultAliases(IDeviceDiscoverer& manager) : manager_(manager) {
  manager_.getDevices(devices_, generation_);
}

std::string AliasConflicterDefaultAliases::findConflict(IAliasStorageData&, const std::string& alias) {
  if (manager_.hasChanged(generation_)) {
    DeviceInfoList fresh;
    uint64_t generation = generation_;
    // The new list and generation go into locals and replace the cache only after getDevices
    // returns.
    manager_.getDevices(fresh, generation);
    devices_.swap(fresh);
    generation_ = generation;
  }
  for (const auto& device : devices_) {
    if (equalsIgnoringAsciiCase(device->defaultName, alias)) return device->persistentToken;
  }
  return std::string();
}

std::string AliasConflicterComposite::findConflict(IAliasStorageData& table, const std::string& alias) {
  for (IAliasConflicter* member : members_) {
    std::string token = member->findConflict(table, alias);
    if (!token.empty()) return token;
  }
  return std::string();
}

}  // namespace kxzel
