// Numbered device attributes as 32-bit numbers or texts. Every operation clears `handled`
// first and sets it when this handler answers the id; an unanswered number reads 0xFFFFFFFF.
#pragma once

#include <cstdint>

namespace kxzel {

class IAttributeHandler {
 public:
  virtual ~IAttributeHandler() = default;
  virtual uint32_t getU32Attribute(uint32_t id, bool* handled) = 0;
  // Copies the text with its NUL when it fits (-63080 otherwise); a NULL buffer asks for
  // the length only.
  virtual void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                  bool* handled) = 0;
  virtual void setU32Attribute(uint32_t id, uint32_t value, bool* handled) = 0;
  virtual void setStringAttribute(uint32_t id, const char* value, bool* handled) = 0;
};

// Device attributes the FPGA object reads.
constexpr uint32_t kAttributeTargetClasses = 6;
constexpr uint32_t kAttributeNumaNode = 92;

}  // namespace kxzel
