// The immutable model of a parsed bitfile, shared by the FPGA object and its sessions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fpga/bitfile/NamedResource.h"

namespace kxzel {

// One parsed bitfile; the getters only read fields. Copying is deleted, and PersonalityImage and
// the serializers keep a reference to it, so it has to outlive them.
class Bitfile {
 public:
  // `text` is the document itself, or a file path when `isPath`. The bitstream is checked
  // and decoded only when `decodeBitstream`. Failures throw the bare code.
  Bitfile(const char* text, bool isPath, bool decodeBitstream);
  Bitfile(const Bitfile&) = delete;
  Bitfile& operator=(const Bitfile&) = delete;

  const std::string& getSignature() const { return signature_; }
  const std::string& getTargetClass() const { return targetClass_; }
  bool getAutoRunWhenDownloaded() const { return autoRunWhenDownloaded_; }
  bool getAllowImplicitEnableRemoval() const { return allowImplicitEnableRemoval_; }
  bool isResetNotSupported() const { return resetNotSupported_; }
  bool isAbortNotSupported() const { return abortNotSupported_; }
  bool getZynqBsEnablePatch() const { return zynqBsEnablePatch_; }
  uint32_t getBitfileVersionMajor() const { return bitfileVersionMajor_; }
  uint32_t getBitfileVersionMinor() const { return bitfileVersionMinor_; }
  // Register base that CommonRegisterSet::fromBitfile adds each offset below to, wrapping modulo
  // 2^32.
  uint32_t getBaseAddress() const { return baseAddress_; }
  // -1 marks an offset the bitfile did not give; fromBitfile still adds it, so with base 0x8000 a
  // -1 offset yields address 0x7FFF.
  int32_t getViSignatureOffset() const { return viSignatureOffset_; }
  int32_t getViControlOffset() const { return viControlOffset_; }
  int32_t getDiagramResetOffset() const { return diagramResetOffset_; }
  int32_t getInterruptEnableOffset() const { return interruptEnableOffset_; }
  int32_t getInterruptStatusOffset() const { return interruptStatusOffset_; }
  // FifosSerializer writes one 37-byte record per entry, in this vector's order.
  const std::vector<NamedRegister>& getRegisters() const { return registers_; }
  const std::vector<NamedFifo>& getFifos() const { return fifos_; }
  // NULL when no register (channel) has the name, or when two have it.
  const NamedRegister* findRegister(const std::string& name) const;
  const NamedFifo* findFifo(const std::string& name) const;
  // Written into the common data block right after the five register addresses.
  uint32_t getBitstreamVersion() const { return bitstreamVersion_; }
  const std::string& getBitstreamMd5() const { return bitstreamMd5_; }
  // PersonalityImage passes this vector's data() and size() straight through, without copying.
  const std::vector<uint8_t>& getBitstream() const { return bitstream_; }
  const std::string& getKxFpgaText() const { return kxFpgaText_; }
  const std::string& getClientText() const { return clientText_; }
  // -1 when absent; fromBitfile adds it to the base like the register offsets.
  int32_t getDram2DPBaseAddress() const { return dram2DPBaseAddress_; }
  // Returns a copy, unlike the other string getters.
  std::string getTargetSpecificData() const { return targetSpecificData_; }

 protected:
  void parseFile(const char* path, bool decodeBitstream);
  void parse(const char* text, bool decodeBitstream);

 private:
  uint32_t bitfileVersionMajor_ = 0;
  uint32_t bitfileVersionMinor_ = 0;
  std::string signature_;
  std::string targetClass_;
  bool autoRunWhenDownloaded_ = false;
  bool allowImplicitEnableRemoval_ = false;
  bool resetNotSupported_ = false;
  bool abortNotSupported_ = false;
  bool zynqBsEnablePatch_ = false;
  // All ones until parsing sets it.
  uint32_t baseAddress_ = 0xFFFFFFFFu;
  int32_t viSignatureOffset_ = -1;
  int32_t viControlOffset_ = -1;
  int32_t diagramResetOffset_ = -1;
  int32_t interruptEnableOffset_ = -1;
  int32_t interruptStatusOffset_ = -1;
  std::vector<NamedRegister> registers_;
  std::vector<NamedFifo> fifos_;
  uint32_t bitstreamVersion_ = 0;
  std::string bitstreamMd5_;
  std::vector<uint8_t> bitstream_;
  std::string targetSpecificData_;
  std::string kxFpgaText_;
  std::string clientText_;
  int32_t dram2DPBaseAddress_ = -1;
};

}  // namespace kxzel
