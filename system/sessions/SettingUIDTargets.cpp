/*
 * Expands a table of id runs into two lookups of a setting's target. One is an ordered map built
 * at start-up; the other is a constant dense table indexed by the group's remainder and the id.
 * Both keep the first target met for a key. A compile-time check ensures no two groups share a
 * remainder, and unregisteredUID gives a missed lookup the same exception type as a failed at() on
 * the map.
 */
#include "system/sessions/SettingUIDTargets.h"

#include <stdexcept>

namespace ZavennaV1HAL {

namespace {

// Runs of consecutive ids of one group with one target, ascending by (group, id). (3, 139)
// comes twice; the first insertion stands. Group 3 has no id 138.
struct Run {
  uint16_t group;
  uint8_t firstId;
  uint8_t lastId;
  int32_t target;
};

constexpr Run kRuns[] = {
    {1, 3, 3, kTargetBaseband},       {1, 5, 6, kTargetBaseband},       {1, 10, 10, kTargetBaseband},
    {1, 13, 17, kTargetBaseband},     {1, 20, 20, kTargetBaseband},     {1, 26, 26, kTargetBasebandBasecard},
    {1, 57, 57, kTargetBaseband},     {1, 72, 72, kTargetBaseband},     {1, 100, 100, kTargetBaseband},
    {1, 102, 102, kTargetBaseband},   {1, 113, 115, kTargetBaseband},   {1, 120, 154, kTargetLoIf},
    {1, 200, 204, kTargetLoIf},       {1, 210, 215, kTargetLoIf},       {1, 220, 226, kTargetLoIf},
    {1, 230, 231, kTargetLoIf},       {1, 234, 235, kTargetLoIf},       {1, 240, 241, kTargetLoIf},
    {1, 243, 245, kTargetLoIf},       {3, 50, 53, kTargetLoIf},         {3, 60, 67, kTargetLoIf},
    {3, 80, 80, kTargetLoIf},         {3, 120, 137, kTargetLoIf},       {3, 139, 139, kTargetLoIf},
    {3, 139, 158, kTargetLoIf},       {64, 62, 65, kTargetLoIf},        {64, 102, 102, kTargetBaseband},
    {128, 0, 6, kTargetBaseband},     {128, 12, 15, kTargetBaseband},   {128, 30, 32, kTargetBaseband},
    {128, 40, 41, kTargetLoIf},       {128, 44, 67, kTargetLoIf},       {128, 150, 157, kTargetLoIf},
    {128, 160, 170, kTargetLoIf},     {128, 180, 190, kTargetLoIf},     {128, 200, 201, kTargetLoIf},
    {128, 210, 212, kTargetLoIf},     {128, 215, 226, kTargetLoIf},     {128, 230, 236, kTargetLoIf},
    {128, 240, 248, kTargetLoIf},     {128, 252, 252, kTargetLoIf},     {1152, 241, 241, kTargetLoIf},
    {1152, 243, 243, kTargetLoIf},    {4096, 22, 22, kTargetLoIf},      {32768, 204, 204, kTargetBaseband},
};

SettingUIDTargets buildTargets() {
  SettingUIDTargets targets;
  for (const Run& run : kRuns) {
    // unsigned rather than uint8_t, so the loop ends even for a run reaching 255. For example, {1,
    // 13, 17} makes five keys, (1,13,0) through (1,17,0).
    for (unsigned id = run.firstId; id <= run.lastId; ++id) {
      targets.emplace(SettingUID{run.group, static_cast<uint8_t>(id), 0}, run.target);
    }
  }
  return targets;
}

}  // namespace

const SettingUIDTargets settingUIDTargets = buildTargets();

namespace detail {

namespace {

constexpr DenseTargets buildDense() {
  DenseTargets dense{};
  for (uint32_t bucket = 0; bucket < kGroupBuckets; ++bucket) {
    dense.group[bucket] = 0;  // no registered group is 0
    for (int8_t& t : dense.targets[bucket]) t = -1;
  }
  for (const Run& run : kRuns) {
    // The id indexes the row directly. Because this runs at compile time, an id past the row's end
    // stops the build instead of writing out of bounds.
    const uint32_t bucket = run.group % kGroupBuckets;
    dense.group[bucket] = run.group;
    for (unsigned id = run.firstId; id <= run.lastId; ++id) {
      int8_t& t = dense.targets[bucket][id];
      // The t < 0 test mirrors emplace: the first run for an id wins, so both tables agree on (3,
      // 139). Each target must fit in int8_t, since -1 marks an empty slot.
      if (t < 0) t = static_cast<int8_t>(run.target);
    }
  }
  return dense;
}

// Two groups on one remainder would share a row.
constexpr bool bucketsDistinct() {
  // Compares every pair of runs, including runs that repeat a group; equal groups may share a row.
  for (const Run& a : kRuns)
    for (const Run& b : kRuns)
      if (a.group != b.group && a.group % kGroupBuckets == b.group % kGroupBuckets) return false;
  return true;
}
static_assert(bucketsDistinct(), "each group needs a remainder of its own");

}  // namespace

constexpr DenseTargets denseTargets = buildDense();

// Throws std::out_of_range, the type a failed at() on the map throws, so callers handle a miss in
// either table the same way.
void unregisteredUID() { throw std::out_of_range("map::at"); }

}  // namespace detail

// Target 4 lists baseband targets its kind does not use: it goes to the LO/IF module only.
const std::vector<RFMessageRoute> rfMessageRoutes = {
    {1, kRouteLoIfAndBaseband, {256}, {}},
    {13, kRouteLoIf, {}, {}},
    {2, kRouteLoIf, {}, {}},
    {3, kRouteNowhere, {}, {}},
    {4, kRouteLoIf, {264, 265, 266, 267, 268}, {}},
    {5, kRouteBasecard, {}, {8}},
    {6, kRouteNowhere, {}, {}},
    {7, kRouteNowhere, {}, {}},
    {8, kRouteNowhere, {}, {}},
    {9, kRouteBaseband, {261}, {}},
    {10, kRouteNowhere, {}, {}},
    {11, kRouteNowhere, {}, {}},
    {12, kRouteLoIf, {}, {}},
};

}  // namespace ZavennaV1HAL
