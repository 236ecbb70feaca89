/*
 * Computes the byte size of a legacy block transfer from the access word's width code, and reports
 * bad input through the status instead of throwing.
 */
#include "fpga/session/ReadWriteBlockHelpers.h"

#include "platform/error/ApalStatus.h"
#include "platform/error/Codes.h"

namespace kxzel {

uint32_t blockByteCount(uint32_t access, uint32_t count, nKXAPALS100::tStatus& status) {
  const uint32_t width = access & 0xFu;
  if (width == 1 || width == 2 || width == 4 || width == 8) {
    const uint64_t bytes = static_cast<uint64_t>(count) * width;
    // For example, count 0x40000000 with width 8 gives 2^33 bytes and falls through to the error.
    if (bytes <= UINT32_MAX) return static_cast<uint32_t>(bytes);
  }
  status.setCode(nKXAPALS100::tStatus::kInvalidParameter, KXAPAL_COMPONENT, kReadWriteBlockSite,
                 kBlockWidthLine);
  return 0;
}

}  // namespace kxzel
