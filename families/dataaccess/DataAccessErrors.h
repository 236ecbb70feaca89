// Codes and error raising of the data-access code. The same sources serve both
// deliverables; a deliverable that compiles them itself defines KXDA_COMPONENT and
// KXDA_TRANSLATOR (the module HAL's names are the default).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

#ifndef KXDA_COMPONENT
#define KXDA_COMPONENT "kx7402hal"
#endif
#ifndef KXDA_TRANSLATOR
#define KXDA_TRANSLATOR "mxlator_kx7402HAL"
#endif

namespace dataaccesshal {

// The module driver's storage codes.
namespace codes {
constexpr int32_t kErrorInvalidStorage = -1074098144;             // 0xBFFA9020
constexpr int32_t kErrorStorageAlteredPriorToSave = -1074098143;  // 0xBFFA9021
constexpr int32_t kErrorReadBufferTooSmall = -1074097936;         // 0xBFFA90F0
constexpr int32_t kErrorBufferTooSmallForString = -1074097935;    // 0xBFFA90F1
constexpr int32_t kErrorOutOfRange = -1074097810;                 // 0xBFFA916E
constexpr int32_t kErrorSoftwareFault = -1074097800;              // 0xBFFA9178
}  // namespace codes

// One item of the translator's ordered data.
struct Element {
  enum Kind { kText, kEmpty, kRequestedZero } kind;
  const char* text;
};
inline Element elaboration(const char* text) { return Element{Element::kText, text}; }
inline Element empty() { return Element{Element::kEmpty, nullptr}; }
// {"type":"usage","usage":"kUsageTypeRequestedValue","value":0,"value_type":"uint32_t"}
inline Element requestedZero() { return Element{Element::kRequestedZero, nullptr}; }

// Raises `code` at `site`, stamped with the translator and the elements in order.
[[noreturn]] void raiseTranslated(int32_t code, const kxerr_SourceLocation* site,
                                  std::initializer_list<Element> elements = {});

}  // namespace dataaccesshal

// A site whose constant is one of the module's codes, spelled as the driver names it.
#define KXDA_SITE(name) KXERR_SITE(KXDA_COMPONENT, kxmxl::name)
// Raises a module code with the translator stamp and the given elements.
#define KXDA_RAISE(name, ...) \
  ::dataaccesshal::raiseTranslated(::dataaccesshal::codes::name, KXDA_SITE(name), {__VA_ARGS__})
// The translator stamp without ordered items.
#define KXDA_RAISE_STAMPED(name) \
  ::dataaccesshal::raiseTranslated(::dataaccesshal::codes::name, KXDA_SITE(name), {})
// -52005 at this line.
#define KXDA_INVALID_PARAMETER() \
  ::kxerr::throwAtSite(kxapalerr_invalidParameter, KXERR_SITE(KXDA_COMPONENT, kxapalerr_invalidParameter))
// Raises a module code with its location only.
#define KXDA_RAISE_PLAIN(name) ::kxerr::throwAtSite(::dataaccesshal::codes::name, KXDA_SITE(name))
