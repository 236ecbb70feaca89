// The named front-panel registers and DMA channels of a bitfile: value records that
// couple what the hardware access needs with the name a client finds them by.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "fpga/bitfile/ByteBuffer.h"
#include "fpga/bitfile/Type.h"

namespace kxzel {

// The kind byte of a descriptor; KxFpgaDescription gives every channel DmaChannel.
enum class ResourceKind : uint8_t { Register = 0, DmaChannel = 1 };

// Implementation codes of a DMA channel.
enum class FifoImplementation : uint8_t {
  TargetToHost = 0,
  HostToTarget = 1,
  PeerToPeerReader = 2,
  PeerToPeerWriter = 3,
  MemoryBufferReader = 4,
  MemoryBufferWriter = 5,
  // fifoImplementationCode returns this for any text outside the six known names.
  Other = 255,
};

// Register access flags.
constexpr uint8_t kRegisterWritable = 0x1;
constexpr uint8_t kRegisterArray = 0x2;

// Common head of register and channel records: kind, the access byte and the element type;
// serialize writes kind, then access, then the type's own record.
class ResourceDescriptor : public ISerializable {
 public:
  ResourceDescriptor() = default;
  ResourceDescriptor(uint8_t kind, uint8_t access, const Type& type) : kind(kind), access(access), type(type) {}
  ~ResourceDescriptor() override = default;
  // The 16-byte resource record.
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

  uint8_t kind = 0;
  // Register: access flags; DMA channel: implementation code.
  uint8_t access = 0;
  Type type;
};

// Distinct types with the same fields and constructors, so register and channel descriptors cannot
// be passed for each other.
class RegisterDescriptor : public ResourceDescriptor {
 public:
  using ResourceDescriptor::ResourceDescriptor;
};

class FifoDescriptor : public ResourceDescriptor {
 public:
  using ResourceDescriptor::ResourceDescriptor;
};

// The name-lookup half of a register or channel; subclasses supply the descriptor and identifier.
// Copying is protected, so only subclasses copy it and a copy through a base pointer cannot slice.
class NamedResource {
 public:
  explicit NamedResource(std::string name) : name_(std::move(name)) {}
  virtual ~NamedResource() = default;
  virtual const ResourceDescriptor& getDescriptor() const = 0;
  virtual uint32_t getIdentifier() const = 0;

  // Exact, case-sensitive comparison.
  bool matchesName(const std::string& name) const { return name_ == name; }
  const std::string& getName() const { return name_; }

 protected:
  NamedResource(const NamedResource&) = default;
  NamedResource& operator=(const NamedResource&) = default;

 private:
  std::string name_;
};

// Hardware placement of a register: base plus offset gives its address.
class RegisterInfo {
 public:
  RegisterInfo(const RegisterDescriptor& descriptor, uint32_t baseAddress, uint32_t offset, bool accessMayTimeout)
      : descriptor(descriptor), baseAddress(baseAddress), offset(offset), accessMayTimeout(accessMayTimeout) {}
  virtual ~RegisterInfo() = default;

  RegisterDescriptor descriptor;
  uint32_t baseAddress;
  uint32_t offset;
  bool accessMayTimeout;

 protected:
  RegisterInfo(const RegisterInfo&) = default;
  RegisterInfo& operator=(const RegisterInfo&) = default;
};

// Combines placement and name; it is copyable from outside, unlike its bases, so it can be stored
// in vectors.
class NamedRegister : public RegisterInfo, public NamedResource {
 public:
  NamedRegister(std::string name, const RegisterDescriptor& descriptor, uint32_t baseAddress, uint32_t offset,
                bool accessMayTimeout)
      : RegisterInfo(descriptor, baseAddress, offset, accessMayTimeout), NamedResource(std::move(name)) {}
  NamedRegister(const NamedRegister&) = default;
  NamedRegister& operator=(const NamedRegister&) = default;
  ~NamedRegister() override = default;

  const ResourceDescriptor& getDescriptor() const override { return descriptor; }
  // The register's address, bit 31 marking an access that may time out.
  uint32_t getIdentifier() const override {
    // The sum wraps modulo 2^32, and bit 31 is or'ed over it: base 0x8000, offset 0x10, may time
    // out gives 0x80008010.
    return (baseAddress + offset) | (accessMayTimeout ? 0x80000000u : 0u);
  }
};

// Channel placement and size; baseAddress and writeWindowAddress stay -1 until a register block
// places them.
class FifoInfo : public ISerializable {
 public:
  FifoInfo(const FifoDescriptor& descriptor, uint32_t number, uint32_t numberOfElements, bool userVisible)
      : descriptor(descriptor), number(number), numberOfElements(numberOfElements), userVisible(userVisible) {}
  ~FifoInfo() override = default;
  // The 37-byte FIFO record.
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

  // Its access byte holds the implementation code.
  FifoDescriptor descriptor;
  uint32_t number;
  // -1 means not yet placed; isAddressResolved tests for it.
  int32_t baseAddress = -1;
  uint32_t numberOfElements;
  bool userVisible;
  // Checked only for peer-to-peer readers in isAddressResolved, yet serialized for every channel.
  int32_t writeWindowAddress = -1;
  // 0 unless the channel has a write window.
  uint32_t writeWindowSize = 0;

 protected:
  FifoInfo(const FifoInfo&) = default;
  FifoInfo& operator=(const FifoInfo&) = default;
};

// A channel found by name.
class NamedFifo : public FifoInfo, public NamedResource {
 public:
  NamedFifo(std::string name, const FifoDescriptor& descriptor, uint32_t number, uint32_t numberOfElements,
            bool userVisible, std::string baseAddressTag)
      : FifoInfo(descriptor, number, numberOfElements, userVisible), NamedResource(std::move(name)),
        baseAddressTag_(std::move(baseAddressTag)) {}
  NamedFifo(const NamedFifo&) = default;
  NamedFifo& operator=(const NamedFifo&) = default;
  ~NamedFifo() override = default;

  const FifoDescriptor& getDescriptor() const override { return descriptor; }
  // Unlike a register's address, a channel's identifier is just its number, 0 to n-1 after
  // parsing.
  uint32_t getIdentifier() const override { return number; }

  uint32_t getNumber() const { return number; }
  int32_t getBaseAddress() const { return baseAddress; }
  void setBaseAddress(int32_t address) { baseAddress = address; }
  int32_t getWriteWindowAddress() const { return writeWindowAddress; }
  void setWriteWindowAddress(int32_t address) { writeWindowAddress = address; }
  uint32_t getWriteWindowSize() const { return writeWindowSize; }
  void setWriteWindowSize(uint32_t size) { writeWindowSize = size; }
  uint32_t getNumberOfElements() const { return numberOfElements; }
  bool isUserVisible() const { return userVisible; }
  // Name of the register block that supplies baseAddress during parsing.
  const std::string& getBaseAddressTag() const { return baseAddressTag_; }
  const std::string& getWriteWindowAddressTag() const { return writeWindowAddressTag_; }
  // Set only for a channel whose XML has a write window tag.
  void setWriteWindowAddressTag(const std::string& tag) { writeWindowAddressTag_ = tag; }

  // A peer-to-peer reader also needs its write window placed.
  bool isAddressResolved() const;
  // Bytes of one element in host memory and in every transfer: fixed point travels in 8
  // bytes; an unknown or empty type is a fault (-52003).
  uint32_t getElementSize() const;

 private:
  std::string baseAddressTag_;
  std::string writeWindowAddressTag_;
};

}  // namespace kxzel
