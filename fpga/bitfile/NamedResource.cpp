/*
 * Writes the resource and FIFO records field by field into a ByteBuffer and answers two questions
 * about a parsed channel: whether its addresses are placed and how many bytes each element takes.
 */
#include "fpga/bitfile/NamedResource.h"

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

void ResourceDescriptor::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  appendValue(buffer, kind, status);
  appendValue(buffer, access, status);
  type.serialize(buffer, status);
}

void FifoInfo::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  descriptor.serialize(buffer, status);
  appendValue(buffer, number, status);
  appendValue(buffer, baseAddress, status);
  appendValue(buffer, numberOfElements, status);
  // The flag becomes one byte, 1 or 0; the record is 16 + 4 + 4 + 4 + 1 + 4 + 4 = 37 bytes.
  appendValue(buffer, static_cast<uint8_t>(userVisible ? 1 : 0), status);
  appendValue(buffer, writeWindowAddress, status);
  appendValue(buffer, writeWindowSize, status);
}

bool NamedFifo::isAddressResolved() const {
  if (descriptor.access == static_cast<uint8_t>(FifoImplementation::PeerToPeerReader)) {
    return baseAddress != -1 && writeWindowAddress != -1;
  }
  return baseAddress != -1;
}

uint32_t NamedFifo::getElementSize() const {
  // Checked before the size, so a fixed-point type is 8 bytes whatever sizeInBytes holds.
  if (descriptor.type.elementType == ElementType::FixedPoint) return 8;
  if (descriptor.type.elementType == ElementType::None || descriptor.type.sizeInBytes == 0) {
    throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
  return descriptor.type.sizeInBytes;
}

}  // namespace kxzel
