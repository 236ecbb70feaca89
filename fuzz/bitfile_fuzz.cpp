// Fuzzes the bitfile reader: the whole model with and without the bitstream decoded, the
// description read back from a compilation-results text, the host-memory section of that
// printed text, and the module's compilation results of its target-specific data (also the
// input itself as each such text).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/KxFpgaDescription.h"
#include "fpga/device/HMBVirtualMemoryManager.h"
#include "fpga/plugin/BitfileMqt.h"

namespace {
// The section is read without the driver; a fresh manager per text, so each parse starts empty.
void parseHostMemory(const char* text, const char* signature) {
  try {
    kxzel::HMBVirtualMemoryManager manager(nullptr);
    (void)manager.parseTargetSpecificData(text, signature);
  } catch (const std::exception&) {
  }
}

void parseModuleResults(const std::string& text) {
  try {
    (void)atomiczelhal::BitfileMqt::parseCompilationResults(text);
  } catch (const std::exception&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the terminator is caught.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  for (bool decode : {true, false}) {
    try {
      const kxzel::Bitfile bitfile(text.data(), false, decode);
      parseHostMemory(bitfile.getKxFpgaText().c_str(), bitfile.getSignature().c_str());
      parseModuleResults(bitfile.getTargetSpecificData());
      // What is printed must read back.
      (void)kxzel::KxFpgaDescription::parse(bitfile.getKxFpgaText().c_str());
    } catch (const std::exception&) {
    }
  }
  try {
    (void)kxzel::KxFpgaDescription::parse(text.data());
  } catch (const std::exception&) {
  }
  parseHostMemory(text.data(), "0123456789abcdef0011223344556677");
  parseModuleResults(std::string(text.data(), size));
  return 0;
}
