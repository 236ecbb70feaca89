/*
 * Turns a session's attribute word into an owner code through a fixed eight-entry table.
 */
#include "fpga/atomiczelddk/user/devicemanager/OwnerCodes.h"

namespace kxzel {

int32_t ownerStatusToCode(uint32_t attributeWord) {
  static const int32_t kCodes[8] = {-61200, -61201, -61202, -61203, -61204, -61252, -63199, -61141};
  return kCodes[(attributeWord >> 26) & 0x7u];
}

}  // namespace kxzel
