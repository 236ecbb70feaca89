// FPGA owner codes.
#pragma once

#include <cstdint>

namespace kxzel {

// The owner code that bits 26 to 28 of a session's attribute word select.
int32_t ownerStatusToCode(uint32_t attributeWord);

}  // namespace kxzel
