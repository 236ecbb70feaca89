// Dense per-range case-folding tables (generated into CaseFoldTables.cpp).
#pragma once

#include <cstdint>

namespace kxhtl {
namespace casefold {

// Up to three folded code points, unused slots 0. Every folding in our ranges
// stays inside the Basic Multilingual Plane, which the generator checks.
struct Entry {
  uint16_t cp[3];
};

struct Range {
  uint32_t first;
  uint32_t last;
  const Entry* entries;  // last - first + 1 entries
};

constexpr int kRangeCount = 6;
extern const Range kRanges[kRangeCount];

}  // namespace casefold
}  // namespace kxhtl
