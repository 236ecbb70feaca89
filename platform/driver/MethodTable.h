// Lookup over the driver method tables of every driver interface the HAL speaks:
// request number, block sizes and field layout of each (interface, method).
// The same tables generate the proxies, so whatever checks blocks against this
// lookup checks them against what the proxies send.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrkhal {

enum class tDriverFieldKind : uint8_t {
  value,    // a scalar passed by value (or an in/out / out scalar)
  address,  // a 64-bit address of a caller buffer
  record,   // a record copied into the block
  status,   // the caller's int32 status code, last field of an input block
  code,     // the driver's int32 result code, last field of an output block
};

struct tDriverFieldInfo {
  const char* name;
  uint32_t offset;
  uint32_t size;
  tDriverFieldKind kind;
  // Address fields whose buffer the driver reads: offset in the same input block of the
  // uint32 element count, and the bytes per element. kNoCount when the table does not say.
  uint32_t countOffset;
  uint32_t elementSize;
};

constexpr uint32_t kNoCount = 0xFFFFFFFFu;
// Status or code offset of a method whose blocks carry none.
constexpr uint32_t kNoField = 0xFFFFFFFFu;

struct tDriverMethodInfo {
  uint8_t interfaceId;
  uint8_t method;
  uint8_t direction;  // 0 none, 1 write, 2 read, 3 read and write
  const char* name;   // operation name, e.g. "RFConfigV1_setGains"
  uint32_t request;   // direction << 30 | 32 << 16 | interfaceId << 8 | method
  uint32_t inputSize;
  uint32_t outputSize;
  uint32_t statusOffset;  // offset of the caller's int32 status code in the input block, or kNoField
  uint32_t codeOffset;    // offset of the driver's int32 code in the output block, or kNoField
  uint32_t line;          // line the proxy reports with the driver's code (0: reports none)
  const tDriverFieldInfo* inputFields;  // in block order, the status last
  uint32_t inputFieldCount;
  const tDriverFieldInfo* outputFields;  // in block order, the code last; nullptr without an output block
  uint32_t outputFieldCount;
};

// The method of an interface, or nullptr when this driver version has no such method.
const tDriverMethodInfo* findDriverMethod(uint8_t interfaceId, uint8_t method);

// The same, from a request number; nullptr when its type/number name no method or when its
// direction or size field differs from the table's.
const tDriverMethodInfo* findDriverMethodByRequest(uint32_t request);

// Every method of every interface, interface by interface in ascending method number.
const tDriverMethodInfo* allDriverMethods(size_t* count);

}  // namespace vrkhal
