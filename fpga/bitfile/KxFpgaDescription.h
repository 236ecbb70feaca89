// The host interface a compiled design offers: its DMA channels placed in the register
// space, an optional fixed register base, and target-specific memory data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpga/bitfile/NamedResource.h"
#include "fpga/bitfile/XmlAccess.h"

namespace kxzel {

class KxFpgaDescription {
 public:
  // From a "CompilationResults" element.
  explicit KxFpgaDescription(const XmlNode* compilationResults);
  // From a text whose first element is a "CompilationResults" element (a bitfile's
  // kxFpgaText); the text is left unchanged.
  static KxFpgaDescription parse(const char* text);

  const std::vector<NamedFifo>& getFifos() const { return fifos_; }
  std::vector<NamedFifo>& getFifos() { return fifos_; }
  // "BaseAddressOnDevice" when present, else 0 for the targets whose registers start at
  // the bottom of the space, else 0x8000.
  uint32_t getBaseAddress(const std::string& targetClass) const;
  // The two-port DRAM base; `fallback` when the design has HMB or LLB blocks but names none.
  int32_t getDram2DPBaseAddress(int32_t fallback) const;
  const std::string& getTargetSpecificData() const { return targetSpecificData_; }

 private:
  void parseDmaChannels(const XmlNode* compilationResults);
  void parseBaseAddressOnDevice(const XmlNode* compilationResults);
  void parseTargetSpecificData(const XmlNode* compilationResults);

  std::vector<NamedFifo> fifos_;
  std::string targetSpecificData_;
  uint32_t baseAddressOnDevice_ = 0;
  bool hasBaseAddressOnDevice_ = false;
  int32_t dram2DPBaseAddress_ = -1;
  bool hmbOrLlbPresent_ = false;
};

// The code of a channel's "Implementation" text (255 for any other text).
uint8_t fifoImplementationCode(const std::string& text);

}  // namespace kxzel
