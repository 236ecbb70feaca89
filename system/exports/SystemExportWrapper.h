// The wrapper of the families only the system has (user generation, acquisition,
// streaming, trigger-clock synchronization, the DSP blocks): one object per family and
// device, found through the device's baseband factory. Every failure becomes a code; the
// handle is checked before the pointer arguments. Nothing of an error's detail leaves these
// functions, so none is built: a refusal is only its code.
#pragma once

#include <cstdint>
#include <string>

#include "families/ErrorHandling.h"
#include "system/SystemCodes.h"
#include "system/composition/ResourceFactory.h"
#include "system/composition/SessionRegistry.h"

namespace kxsysexport {

// A kxerr::Exception gives its own code, whatever its sign; anything else, memory exhaustion
// included, is a software fault.
template <class Body>
inline int32_t systemCode(Body&& body) noexcept {
  try {
    body();
    return 0;
  } catch (const kxerr::ExceptionBase& e) {
    return e.status.code;
  } catch (...) {
    return kxapalerr_softwareFaultAPALInternalUseOnly;
  }
}

// A refused argument: -52005, no detail.
[[noreturn]] inline void refuse() {
  kxerr_Status status = kxerr::freshStatus();
  status.code = kxapalerr_invalidParameter;
  throw kxerr::Exception(static_cast<kxerr_Status&&>(status));
}

template <class T>
inline T* required(T* pointer) {
  if (pointer == nullptr) refuse();
  return pointer;
}

// The open: deviceJson, a non-zero context (the caller's proof of an open device; the
// factory opens the family with its own) and handleOut, in this order, then the device's
// object from `get(factory)`. *handleOut is written only on success, whatever it held.
template <class Get>
inline int32_t openFamily(const char* deviceJson, void* context, void** handleOut, Get&& get) noexcept {
  return systemCode([&] {
    required(deviceJson);
    required(context);
    required(handleOut);
    void* object = get(*ZavennaV1HAL::getBasebandResourceFactory(deviceJson));
    *handleOut = object;
  });
}

// An operation: the handle first, then `body(object)`, which checks its own pointers before
// it calls and writes its outputs only after the call returned.
template <class Interface, class Body>
inline int32_t operation(void* handle, Body&& body) noexcept {
  return systemCode([&] { body(*static_cast<Interface*>(required(handle))); });
}

// The checks of the return-code and generation families, whose refusals name the wrapper
// file as "ErrorHandling" (the handle check on its fixed line 134).
template <class Interface>
inline Interface& checkedHandle(void* handle) {
  if (handle == nullptr) {
    kxhalutil::invalidParameter(KXSYS_SITE_AT("ErrorHandling", 134, KXHAL_COMPONENT, kxapalerr_invalidParameter));
  }
  return *static_cast<Interface*>(handle);
}

inline void checkedArgument(const void* pointer) {
  if (pointer == nullptr) {
    kxhalutil::invalidParameter(KXSYS_SITE_AT("ErrorHandling", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter));
  }
}

// A name or script copied for the call; NULL refused as an argument.
inline std::string checkedText(const char* text) {
  checkedArgument(text);
  return text;
}

}  // namespace kxsysexport
