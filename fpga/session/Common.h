// Small helpers shared by the session classes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kxzel {

// Where narrowToU32 reports, as the device's tools know it.
constexpr const char* kCommonSite = "atomiczelddk/shared/Common";
constexpr uint32_t kNarrowToU32Line = 763;

// Element counts reach the driver as 32-bit values: a larger count is refused (-52005, with
// the location detail) rather than cut.
uint32_t narrowToU32(size_t value);

}  // namespace kxzel
