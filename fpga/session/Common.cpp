/*
 * Checks that a size fits in 32 bits, and otherwise throws an invalid-parameter status stamped
 * with this module's fixed location.
 */
#include "fpga/session/Common.h"

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

uint32_t narrowToU32(size_t value) {
  // Example: 4294967295 passes through unchanged, while 4294967296 throws.
  if (value <= 0xFFFFFFFFu) return static_cast<uint32_t>(value);
  nKXAPALS100::tStatus status;
  status.setCode(nKXAPALS100::tStatus::kInvalidParameter, KXAPAL_COMPONENT, kCommonSite, kNarrowToU32Line);
  kxerr_Status local = kxerr::freshStatus();
  kxerr::convertApalStatus(status, local);
  kxerr::throwStatus(local);
}

}  // namespace kxzel
