/*
 * Turns a bitfile type name into a Type descriptor. Names in the table copy a fixed descriptor.
 * FXP reads word length, integer word length and sign from the type element. Cluster, Array and
 * CFXP become a Composite sized from the owner element. Any other name leaves the default None
 * descriptor with zero sizes. fromDatatype finds the name under a register's Datatype, and
 * serialize writes the five fields in declaration order.
 */
#include "fpga/bitfile/Type.h"

#include "platform/error/Exception.h"

namespace kxzel {

namespace {

struct FixedName {
  const char* name;
  Type (*make)();
};

template <typename T>
Type fixed() {
  return T::get();
}

// Searched in order by the constructor. The Enum names share the plain unsigned descriptor of the
// same width, so an EnumU16 register compares equal to a U16 one.
const FixedName kFixedNames[] = {
    {"Boolean", fixed<TypeBool>}, {"I8", fixed<TypeI8>},       {"U8", fixed<TypeU8>},
    {"EnumU8", fixed<TypeU8>},    {"I16", fixed<TypeI16>},     {"U16", fixed<TypeU16>},
    {"EnumU16", fixed<TypeU16>},  {"I32", fixed<TypeI32>},     {"U32", fixed<TypeU32>},
    {"EnumU32", fixed<TypeU32>},  {"I64", fixed<TypeI64>},     {"U64", fixed<TypeU64>},
    {"EnumU64", fixed<TypeU64>},  {"SGL", fixed<TypeSgl>},     {"DBL", fixed<TypeDbl>},
};

}  // namespace

Type::Type(const std::string& typeName, const XmlNode* typeElement, const XmlNode* ownerElement) {
  for (const FixedName& fixedName : kFixedNames) {
    if (typeName == fixedName.name) {
      *this = fixedName.make();
      return;
    }
  }
  if (typeName == "FXP") {
    const XmlNode* wordLength = xmlFindChild(typeElement, "WordLength");
    const XmlNode* integerLength = xmlFindChild(typeElement, "IntegerWordLength");
    const XmlNode* isSignedNode = xmlFindChild(typeElement, "Signed");
    // Without all three details the type stays unknown; a channel refuses it, a register not.
    if (wordLength == nullptr || integerLength == nullptr || isSignedNode == nullptr) return;
    const uint32_t bits = xmlValueU32(wordLength);
    const int32_t integerBits = xmlValueI32(integerLength);
    const bool signedValue = xmlValueBool(isSignedNode);
    // A WordLength of 0 or 65, or an IntegerWordLength of 2048, throws here.
    if (bits < 1 || bits > 64 || integerBits < -2048 || integerBits > 2047) throwError(kBitfileElementMissing);
    elementType = ElementType::FixedPoint;
    sizeInBits = bits;
    // Rounds up to a host width: 12 bits take 2 bytes, 33 bits take 8.
    sizeInBytes = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
    isSigned = signedValue;
    integerWordLength = integerBits;
    return;
  }
  if (typeName == "Cluster" || typeName == "Array" || typeName == "CFXP") {
    uint32_t bits = 0;
    uint32_t bytes = 0;
    if (const XmlNode* sizeInBitsNode = xmlFindChild(ownerElement, "SizeInBits")) {
      bits = xmlValueU32(sizeInBitsNode);
      // Whole bytes, rounded up: 13 bits give 2 bytes.
      bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
    } else {
      const uint32_t transferBytes = xmlValueU32(xmlRequiredChild(ownerElement, "TransferSizeBytes"));
      // The mask keeps bytes times 8 within 32 bits, so bits always equals bytes times 8. For
      // example, a TransferSizeBytes of 12 gives 12 bytes and 96 bits.
      bytes = transferBytes & 0x1FFFFFFFu;
      bits = transferBytes * 8u;
    }
    *this = Composite(bits, bytes);
  }
}

Type Type::fromDatatype(const XmlNode* registerElement, bool& isArray) {
  // A null name takes the first child element, whatever its name. That element's name is the type
  // name.
  const XmlNode* typeElement = xmlRequiredChild(xmlRequiredChild(registerElement, "Datatype"), nullptr);
  std::string typeName = xmlName(typeElement);
  isArray = typeName == "Array";
  if (isArray) {
    typeElement = xmlRequiredChild(xmlRequiredChild(typeElement, "Type"), nullptr);
    typeName = xmlName(typeElement);
  }
  return Type(typeName, typeElement, registerElement);
}

void Type::serialize(ByteBuffer& buffer, nKXAPALS100::tStatus& status) const {
  appendValue(buffer, static_cast<uint8_t>(elementType), status);
  appendValue(buffer, sizeInBits, status);
  appendValue(buffer, sizeInBytes, status);
  appendValue(buffer, static_cast<uint8_t>(isSigned ? 1 : 0), status);
  appendValue(buffer, integerWordLength, status);
}

}  // namespace kxzel
