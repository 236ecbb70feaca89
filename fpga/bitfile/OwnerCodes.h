// FPGA owner codes.
#pragma once

#include <cstdint>
#include <string>

namespace kxzel {

// The owner code that bits 26 to 28 of a session's attribute word select.
int32_t ownerStatusToCode(uint32_t attributeWord);
// Owner code of an owner text (byte-wise; any other text gives -61141).
int32_t ownerCodeFromText(const char* text);
// Owner text of a code with a newline appended ("other\n" for a code not in the table).
std::string ownerTextFromCode(int32_t code);

}  // namespace kxzel
