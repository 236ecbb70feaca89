// The two blocks that describe a bitfile to the driver at personality download: the
// common data and the FIFO data.
#pragma once

#include <cstdint>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/ByteBuffer.h"

namespace kxzel {

// ViControl, DiagramReset, InterruptEnable, ViSignature and the two-port DRAM base.
class CommonRegisterSet : public ISerializable {
 public:
  CommonRegisterSet(uint32_t viControl, uint32_t diagramReset, uint32_t interruptEnable, uint32_t viSignature,
                    uint32_t dram2DPBase)
      : addresses{viControl, diagramReset, interruptEnable, viSignature, dram2DPBase} {}
  // Each the bitfile's register base plus the offset, modulo 2^32.
  static CommonRegisterSet fromBitfile(const Bitfile& bitfile);
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

  uint32_t addresses[5];
};

// 48 bytes: register addresses, bitstream version, the open-attribute word, its owner
// code and the signature words.
class CommonDataSerializer : public ISerializable {
 public:
  CommonDataSerializer(const Bitfile& bitfile, uint32_t attributeWord)
      : bitfile_(bitfile), attributeWord_(attributeWord) {}
  // A signature without four hexadecimal words throws -52005.
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

 private:
  const Bitfile& bitfile_;
  uint32_t attributeWord_;
};

// One 37-byte record per DMA channel, in channel order; nothing for no channels.
class FifosSerializer : public ISerializable {
 public:
  explicit FifosSerializer(const Bitfile& bitfile) : bitfile_(bitfile) {}
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

 private:
  const Bitfile& bitfile_;
};

}  // namespace kxzel
