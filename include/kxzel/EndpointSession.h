// The endpoint of one peer-to-peer DMA channel as the outside streaming library calls it back.
// The library owns the calling contract: the order of the declarations below is its table.
#pragma once

#include <cstdint>

namespace nKXP2P {

// The element format of a channel's data.
struct tDataFormat {
  uint32_t elementSizeInBits;
  uint32_t bitWidth;
  int32_t integerWordLength;
  uint8_t isSigned;
};

class iEndpointSession {
 public:
  // *value := the driver's answer for this endpoint's channel; a code, never an exception.
  virtual int32_t queryEndpoint(uint32_t* value) = 0;
  // format NULL: *count := 1 (records needed); else one record into format, *count := 1.
  virtual int32_t getDataFormat(tDataFormat* format, uint32_t* count) = 0;
  virtual int32_t notSupported1() = 0;
  virtual int32_t notSupported2() = 0;
  virtual int32_t notSupported3() = 0;
  virtual ~iEndpointSession() = default;
};

}  // namespace nKXP2P
