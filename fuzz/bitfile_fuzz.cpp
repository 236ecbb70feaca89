// Fuzzes the bitfile reader: the whole model with and without the bitstream decoded, and
// the description read back from a compilation-results text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "fpga/atomiczelddk/shared/Bitfile.h"
#include "fpga/atomiczelddk/shared/KxFpgaDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the terminator is caught.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  for (bool decode : {true, false}) {
    try {
      const kxzel::Bitfile bitfile(text.data(), false, decode);
      // What is printed must read back.
      (void)kxzel::KxFpgaDescription::parse(bitfile.getKxFpgaText().c_str());
    } catch (const std::exception&) {
    }
  }
  try {
    (void)kxzel::KxFpgaDescription::parse(text.data());
  } catch (const std::exception&) {
  }
  return 0;
}
