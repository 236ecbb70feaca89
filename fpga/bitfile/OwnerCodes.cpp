/*
 * Maps FPGA owner texts to status codes and back through one table, and picks an owner code from
 * three bits of an attribute word.
 */
#include "fpga/bitfile/OwnerCodes.h"

#include <cstring>

namespace kxzel {

namespace {

struct OwnerEntry {
  const char* text;
  int32_t code;
  bool givesText;  // the text a code gives back (one code has two texts)
};

constexpr int32_t kOtherOwner = -61141;

constexpr OwnerEntry kOwners[] = {
    {"FPGAQol", -61202, true},
    {"interactive", -61203, true},
    {"emulation", -61204, true},
    {"other;FpgaQolCApi", -61200, true},
    {"other;The chassis is in Vorta Interface programming mode. In order to run FPGA designs, you must go to "
     "the chassis properties page, select FPGA programming mode, and deploy settings",
     -61201, true},
    {"other;configuration", -61252, true},
    {"other;ZEL Device Setup", -61252, false},
    {"other;FpgaQolCApiGenericError", -63199, true},
};

}  // namespace

int32_t ownerStatusToCode(uint32_t attributeWord) {
  static const int32_t kCodes[8] = {-61200, -61201, -61202, -61203, -61204, -61252, -63199, -61141};
  // Bits 26 to 28 index the table: attribute word 0x0C000000 gives index 3 and -61203.
  return kCodes[(attributeWord >> 26) & 0x7u];
}

int32_t ownerCodeFromText(const char* text) {
  if (text == nullptr) return kOtherOwner;
  for (const OwnerEntry& entry : kOwners) {
    // First match wins; the whole text is compared byte by byte.
    if (strcmp(entry.text, text) == 0) return entry.code;
  }
  return kOtherOwner;
}

std::string ownerTextFromCode(int32_t code) {
  for (const OwnerEntry& entry : kOwners) {
    // Rows marked false are skipped, so -61252 gives back only its first text.
    if (entry.givesText && entry.code == code) return std::string(entry.text) + "\n";
  }
  return "other\n";
}

}  // namespace kxzel
