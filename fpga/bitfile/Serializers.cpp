/*
 * Builds the common data and FIFO blocks for a bitfile. The common block holds five register
 * addresses, the bitstream version, the attribute word, its owner code and the four signature
 * words: 12 fields of 4 bytes. The FIFO block holds each channel's record in turn.
 */
#include "fpga/bitfile/Serializers.h"

#include "fpga/bitfile/FpgaSignature.h"
#include "fpga/bitfile/OwnerCodes.h"

namespace kxzel {

CommonRegisterSet CommonRegisterSet::fromBitfile(const Bitfile& bitfile) {
  const uint32_t base = bitfile.getBaseAddress();
  auto at = [base](int32_t offset) { return base + static_cast<uint32_t>(offset); };
  return CommonRegisterSet(at(bitfile.getViControlOffset()), at(bitfile.getDiagramResetOffset()),
                           at(bitfile.getInterruptEnableOffset()), at(bitfile.getViSignatureOffset()),
                           at(bitfile.getDram2DPBaseAddress()));
}

void CommonRegisterSet::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  for (uint32_t address : addresses) appendValue(buffer, address, status);
}

void CommonDataSerializer::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  CommonRegisterSet::fromBitfile(bitfile_).serialize(buffer, status);
  appendValue(buffer, bitfile_.getBitstreamVersion(), status);
  appendValue(buffer, attributeWord_, status);
  appendValue(buffer, ownerStatusToCode(attributeWord_), status);
  // The signature is parsed here, so a malformed one throws after the first 32 bytes are already
  // in the buffer.
  FpgaSignature(bitfile_.getSignature().c_str()).serialize(buffer, status);
}

void FifosSerializer::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  for (const NamedFifo& fifo : bitfile_.getFifos()) fifo.serialize(buffer, status);
}

}  // namespace kxzel
