// The module's bitfile: the bitfile model plus the revisions the module's compilation
// recorded, which travel to the driver with the personality download.
#pragma once

#include <cstdint>
#include <string>

#include "fpga/bitfile/Bitfile.h"

namespace VRKSharedErrors {
constexpr int32_t kErrorIncompatibleBitfile = static_cast<int32_t>(0xBFFA8714u);
}

namespace atomiczelhal {

class BitfileMqt : public kxzel::Bitfile {
 public:
  // Parses the document text (bitstream decoded), then its compilation results; throws.
  explicit BitfileMqt(const char* text);

  uint32_t getDesiredModuleRev() const { return compilationResults_.desiredModuleRev; }
  uint32_t getMinModuleRev() const { return compilationResults_.minModuleRev; }
  uint32_t getDesiredDriverInterfaceVersion() const {
    return compilationResults_.desiredDriverInterfaceVersion;
  }
  uint32_t getMinDriverInterfaceVersion() const { return compilationResults_.minDriverInterfaceVersion; }
  bool getHasCompilationResults() const { return compilationResults_.hasCompilationResults; }

  // The two words of the download: desired value in the low half, minimum in the high half.
  uint64_t getModuleRevisionWord() const;
  uint64_t getDriverInterfaceVersionWord() const;

  // The compilation-results read on its own, over a target-specific data text; also what the
  // constructor runs. Throws -1074100460 with the reason under "parseCompilationResults".
  struct CompilationResults {
    uint32_t desiredModuleRev = 0;
    uint32_t minModuleRev = 0;
    uint32_t desiredDriverInterfaceVersion = 0;
    uint32_t minDriverInterfaceVersion = 0;
    bool hasCompilationResults = false;
  };
  static CompilationResults parseCompilationResults(const std::string& targetSpecificData);

 private:
  CompilationResults compilationResults_;
};

}  // namespace atomiczelhal
