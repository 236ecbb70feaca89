// Which module owns each setting the system knows, by its Setting UID, and where each RF
// message target goes. Both tables are constant data built at library load and only read
// afterwards, from any thread, without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace ZavennaV1HAL {

struct SettingUID {
  uint16_t group;
  uint8_t id;
  uint8_t sub;
};

inline bool operator<(const SettingUID& a, const SettingUID& b) {
  if (a.group != b.group) return a.group < b.group;
  if (a.id != b.id) return a.id < b.id;
  return a.sub < b.sub;
}

// Route targets.
constexpr int32_t kTargetBaseband = 0;
constexpr int32_t kTargetLoIf = 1;
constexpr int32_t kTargetBasebandBasecard = 4;

using SettingUIDTargets = std::map<SettingUID, int32_t>;

// 244 keys. An unregistered UID (any sub but 0 among them) makes at() throw
// std::out_of_range ("map::at"), which the exported boundary reports as -52003.
extern const SettingUIDTargets settingUIDTargets;

// The target of a UID, as settingUIDTargets.at() gives it (the same "map::at" error for an
// unregistered one), from a dense copy of the table made at load: the sessions look up every
// record of lists hundreds long, and a tree walk per record would cost more than the module
// calls themselves. Allocates nothing.
namespace detail {
// The seven groups that have keys fall on distinct remainders of 11; per remainder, the group
// it stands for and one target per id (-1: none), built at compile time from the map's rows.
constexpr uint32_t kGroupBuckets = 11;
struct DenseTargets {
  uint16_t group[kGroupBuckets];
  int8_t targets[kGroupBuckets][256];
};
extern const DenseTargets denseTargets;
[[noreturn]] void unregisteredUID();
}  // namespace detail

inline int32_t targetOf(const SettingUID& uid) {
  const uint32_t bucket = uid.group % detail::kGroupBuckets;
  const int8_t target = detail::denseTargets.targets[bucket][uid.id];
  if (detail::denseTargets.group[bucket] != uid.group || uid.sub != 0 || target < 0) detail::unregisteredUID();
  return target;
}

// Route kinds of an RF message target.
enum RFMessageRouteKind : int32_t {
  kRouteBaseband = 0,         // the route's baseband targets
  kRouteLoIf = 1,             // the target itself, to the LO/IF module
  kRouteNowhere = 2,          // nothing is sent for it
  kRouteLoIfAndBaseband = 3,  // the target to the LO/IF module, then the baseband targets
  kRouteBasecard = 4,         // the route's base-card targets
};

struct RFMessageRoute {
  uint32_t targetID;
  int32_t kind;
  std::vector<uint32_t> basebandTargets;
  std::vector<uint32_t> basecardTargets;
};

// The 13 routes in their table order.
extern const std::vector<RFMessageRoute> rfMessageRoutes;

}  // namespace ZavennaV1HAL
