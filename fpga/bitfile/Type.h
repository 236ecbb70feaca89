// Element-type descriptors of registers and DMA channels.
#pragma once

#include <cstdint>
#include <string>

#include "fpga/bitfile/ByteBuffer.h"
#include "fpga/bitfile/XmlAccess.h"
#include "platform/base/Immortal.h"

namespace kxzel {

enum class ElementType : uint8_t {
  None = 0,
  Bool = 1,
  I8 = 2,
  U8 = 3,
  I16 = 4,
  U16 = 5,
  I32 = 6,
  U32 = 7,
  I64 = 8,
  U64 = 9,
  FixedPoint = 10,
  Sgl = 11,
  Dbl = 12,
  Composite = 13,
};

class Type : public ISerializable {
 public:
  Type() = default;
  Type(ElementType type, uint32_t bits, uint32_t bytes, bool isSigned, int32_t integerWordLength)
      : elementType(type), sizeInBits(bits), sizeInBytes(bytes), isSigned(isSigned),
        integerWordLength(integerWordLength) {}
  // From a bitfile type name: its type element holds fixed-point details, its owner (the
  // register or channel element) the size of a composite.
  Type(const std::string& typeName, const XmlNode* typeElement, const XmlNode* ownerElement);
  Type(const Type&) = default;
  Type& operator=(const Type&) = default;
  ~Type() override = default;

  // A register's "Datatype": the element type, and whether the register is an array.
  static Type fromDatatype(const XmlNode* registerElement, bool& isArray);

  // The 14-byte element-type record.
  void serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const override;

  bool operator==(const Type& other) const {
    return elementType == other.elementType && sizeInBits == other.sizeInBits &&
           sizeInBytes == other.sizeInBytes && isSigned == other.isSigned &&
           integerWordLength == other.integerWordLength;
  }
  bool operator!=(const Type& other) const { return !(*this == other); }

  ElementType elementType = ElementType::None;
  uint32_t sizeInBits = 0;
  uint32_t sizeInBytes = 0;
  bool isSigned = false;
  int32_t integerWordLength = 0;
};

// The fixed types, one static descriptor each, with the host type a typed transfer uses.
template <ElementType E, typename Host, bool Signed, uint32_t Bits, uint32_t Bytes, int32_t IntegerWordLength>
class TypeTemplate : public Type {
 public:
  using HostType = Host;
  TypeTemplate() : Type(E, Bits, Bytes, Signed, IntegerWordLength) {}
  // Never destroyed: another thread may still parse or transfer while the process exits.
  static const TypeTemplate& get() { return kxhtl::immortal<TypeTemplate>(); }
};

using TypeBool = TypeTemplate<ElementType::Bool, uint8_t, false, 1, 1, 1>;
using TypeI8 = TypeTemplate<ElementType::I8, int8_t, true, 8, 1, 8>;
using TypeU8 = TypeTemplate<ElementType::U8, uint8_t, false, 8, 1, 8>;
using TypeI16 = TypeTemplate<ElementType::I16, int16_t, true, 16, 2, 16>;
using TypeU16 = TypeTemplate<ElementType::U16, uint16_t, false, 16, 2, 16>;
using TypeI32 = TypeTemplate<ElementType::I32, int32_t, true, 32, 4, 32>;
using TypeU32 = TypeTemplate<ElementType::U32, uint32_t, false, 32, 4, 32>;
using TypeI64 = TypeTemplate<ElementType::I64, int64_t, true, 64, 8, 64>;
using TypeU64 = TypeTemplate<ElementType::U64, uint64_t, false, 64, 8, 64>;
using TypeSgl = TypeTemplate<ElementType::Sgl, float, true, 32, 4, 32>;
using TypeDbl = TypeTemplate<ElementType::Dbl, double, true, 64, 8, 64>;

// Clusters, arrays and complex fixed point: sized by the composite, unsigned.
class Composite : public Type {
 public:
  Composite(uint32_t bits, uint32_t bytes)
      : Type(ElementType::Composite, bits, bytes, false, static_cast<int32_t>(bits)) {}
};

}  // namespace kxzel
