// The wrapper of the families only the system has (user generation, acquisition,
// streaming, trigger-clock synchronization, the DSP blocks): one object per family and
// device, found through the device's baseband factory. Every failure becomes a code; the
// handle is checked before the pointer arguments. Nothing of an error's detail leaves these
// functions, so none is built: a refusal is only its code.
// In every wrapper style here the pointer checks run in the wrapper, before the operation's
// body: a check written in the argument list of a call would run after the call had read the
// handle's object (its dispatch table), which a stale or foreign handle does not have.
#pragma once

#include <cstdint>
#include <initializer_list>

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

// The pointer arguments an operation checks, in the order its family lists them.
using Pointers = std::initializer_list<const void*>;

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

// An operation: the handle, then the listed pointers in order, all before anything reads the
// handle's object; then `body(object)`, which writes its outputs only after the call returned.
template <class Interface, class Body>
inline int32_t operation(void* handle, Pointers checked, Body&& body) noexcept {
  return systemCode([&] {
    required(handle);
    for (const void* pointer : checked) required(pointer);
    body(*static_cast<Interface*>(handle));
  });
}

template <class Interface, class Body>
inline int32_t operation(void* handle, Body&& body) noexcept {
  return operation<Interface>(handle, {}, body);
}

// The operations of one family, for files that name their interface once.
template <class Interface>
struct Operations {
  template <class Body>
  int32_t operator()(void* handle, Body&& body) const noexcept {
    return operation<Interface>(handle, body);
  }
  template <class Body>
  int32_t operator()(void* handle, Pointers checked, Body&& body) const noexcept {
    return operation<Interface>(handle, checked, body);
  }
};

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

inline void checkedArguments(Pointers checked) {
  for (const void* pointer : checked) checkedArgument(pointer);
}

// The return-code families: the listed pointers in order, then `body`, which passes the handle
// through the family's check and calls.
template <class Body>
inline int32_t checkedReturnCode(Pointers checked, Body&& body) noexcept {
  return kxhalutil::returnCode([&] {
    checkedArguments(checked);
    body();
  });
}

// The generation family's form of the same, into the caller's status.
template <class Body>
inline void checkedWithStatus(kxerr_Status* status, Pointers checked, Body&& body) noexcept {
  kxhalutil::withStatus(status, [&] {
    checkedArguments(checked);
    body();
  });
}

}  // namespace kxsysexport
