// Codes and error detail of the data-access code. The same sources serve both
// deliverables; each compiles them with its own component and translator name
// (KXHAL_COMPONENT and KXHAL_TRANSLATOR, see families/ErrorSite.h), and raises with
// KXHAL_RAISE and KXHAL_RAISE_WITH(code, translated(...)).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/error/Codes.h"
#include "platform/error/Status.h"

// The module driver's storage codes, spelled as the driver names them.
namespace kxmxl {
constexpr int32_t kErrorInvalidStorage = -1074098144;             // 0xBFFA9020
constexpr int32_t kErrorStorageAlteredPriorToSave = -1074098143;  // 0xBFFA9021
constexpr int32_t kErrorReadBufferTooSmall = -1074097936;         // 0xBFFA90F0
constexpr int32_t kErrorBufferTooSmallForString = -1074097935;    // 0xBFFA90F1
constexpr int32_t kErrorOutOfRange = -1074097810;                 // 0xBFFA916E
constexpr int32_t kErrorSoftwareFault = -1074097800;              // 0xBFFA9178
}  // namespace kxmxl

namespace dataaccesshal {

// One item of the translator's ordered data.
struct Element {
  enum Kind { kText, kEmpty, kRequestedZero } kind;
  const char* text;
};
inline Element elaboration(const char* text) { return Element{Element::kText, text}; }
inline Element empty() { return Element{Element::kEmpty, nullptr}; }
// {"type":"usage","usage":"kUsageTypeRequestedValue","value":0,"value_type":"uint32_t"}
inline Element requestedZero() { return Element{Element::kRequestedZero, nullptr}; }

// Stamps the deliverable's translator and appends the elements in order.
void addTranslated(kxerr_Status& status, const Element* elements, size_t count);

// The detail of a raise: the translator stamp, then the elements in order.
template <size_t N>
struct Translated {
  std::array<Element, N> elements;
  void operator()(kxerr_Status& status) const { addTranslated(status, elements.data(), N); }
};
template <class... Elements>
Translated<sizeof...(Elements)> translated(Elements... elements) {
  return Translated<sizeof...(Elements)>{{{elements...}}};
}

}  // namespace dataaccesshal
