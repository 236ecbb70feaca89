// Byte counts of the legacy block transfers: an element count and the width code in the
// low four bits of the access word.
#pragma once

#include <cstdint>

namespace nKXAPALS100 {
struct tStatus;
}

namespace kxzel {

// Where the block helpers report, as the device's tools know it.
constexpr const char* kReadWriteBlockSite = "atomiczelddk/shared/ReadWriteBlockHelpers";
constexpr uint32_t kBlockWidthLine = 45;

// count × width (1, 2, 4 or 8) computed in 64 bits. A bad width code, or a total the driver's
// 32-bit byte count cannot carry, sets -52005 and yields 0: nothing is cut short.
uint32_t blockByteCount(uint32_t access, uint32_t count, nKXAPALS100::tStatus& status);

}  // namespace kxzel
