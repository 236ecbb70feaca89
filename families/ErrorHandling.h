// The one template of every exported wrapper: argument checks, handle to interface,
// copy rules for caller memory, and the catch ladder that turns exceptions into a
// code or into the caller's status record. Compiled into each deliverable with that
// deliverable's component name (KXHAL_COMPONENT) and its own family hooks.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "families/ErrorSite.h"
#include "kxerr_status.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

// Raises -52005 at this line when the condition does not hold.
#define KXHAL_CHECK(cond)                                                          \
  do {                                                                             \
    if (!(cond)) ::kxhalutil::invalidParameter(KXHAL_SITE(kxapalerr_invalidParameter)); \
  } while (0)

namespace kxhalutil {

[[noreturn]] inline void invalidParameter(const kxerr_SourceLocation* site) {
  kxerr::throwAtSite(kxapalerr_invalidParameter, site);
}

// The template's own NULL-check site, shared by every plain pointer check.
[[noreturn]] inline void nullArgument() { invalidParameter(KXHAL_SITE(kxapalerr_invalidParameter)); }

template <class T>
inline T* checkNotNull(T* pointer) {
  if (pointer == nullptr) nullArgument();
  return pointer;
}

// Both deliverables treat a non-NULL handle as the interface object itself.
template <class Interface>
inline Interface& sessionFromHandle(void* handle) {
  return *static_cast<Interface*>(checkNotNull(handle));
}

// Return-code style: 0, the exception's own code, -52000 or -52003.
template <class Body>
inline int32_t returnCode(Body&& body) noexcept {
  try {
    body();
    return 0;
  } catch (const kxerr::ExceptionBase& e) {
    return e.status.code;
  } catch (const std::bad_alloc&) {
    return kxapalerr_memoryFull;
  } catch (...) {
    return kxapalerr_softwareFaultAPALInternalUseOnly;
  }
}

// Status-pointer style: nothing at all with a NULL status; failures merge into it by
// precedence, so an error already there is kept.
template <class Body>
inline void withStatus(kxerr_Status* status, Body&& body) noexcept {
  if (status == nullptr) return;
  try {
    body();
  } catch (kxerr::ExceptionBase& e) {
    kxerr_mergeStatusMove(status, &e.status, nullptr);
  } catch (const std::bad_alloc&) {
    kxerr_setCode(status, kxapalerr_memoryFull);
  } catch (...) {
    kxerr_setCode(status, kxapalerr_softwareFaultAPALInternalUseOnly);
  }
}

// Status-pointer style for functions with a result: the result, or `failed` when the
// status is NULL or the call failed.
template <class Result, class Body>
inline Result withStatusValue(kxerr_Status* status, Result failed, Body&& body) noexcept {
  Result result = failed;
  bool ok = false;
  withStatus(status, [&] {
    result = body();
    ok = true;
  });
  return ok ? result : failed;
}

// Close style: every failure is swallowed.
template <class Body>
inline void closing(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// Family open, return-code style: *sessionOut must be NULL on entry; it is written
// only on success.
template <class Open>
inline int32_t openFamily(void** sessionOut, const kxerr_SourceLocation* site, Open&& open) noexcept {
  return returnCode([&] {
    if (sessionOut == nullptr || *sessionOut != nullptr) invalidParameter(site);
    void* session = open();
    *sessionOut = session;
  });
}

// Family open, status-pointer style: the same rule.
template <class Open>
inline void openFamilyStatus(void** sessionOut, kxerr_Status* status, const kxerr_SourceLocation* site,
                             Open&& open) noexcept {
  withStatus(status, [&] {
    if (sessionOut == nullptr || *sessionOut != nullptr) invalidParameter(site);
    void* session = open();
    *sessionOut = session;
  });
}

// Fixed buffer (char* buffer, int32 size): checked before the operation runs...
inline void checkFixedBuffer(const char* buffer, int32_t size, const kxerr_SourceLocation* sizeSite) {
  checkNotNull(buffer);
  if (size <= 0) invalidParameter(sizeSite);
}

// ...and filled after it: text and terminator, or -52019 with the buffer untouched.
inline void copyToFixedBuffer(const std::string& text, char* buffer, int32_t size,
                              const kxerr_SourceLocation* tooSmallSite) {
  if (text.size() + 1 > static_cast<uint64_t>(size)) kxerr::throwAtSite(kxapalerr_bufferTooSmall, tooSmallSite);
  memcpy(buffer, text.c_str(), text.size() + 1);
}

// Size in and out (char* buffer, uint32* size): the size pointer is checked first.
inline void checkSizePointer(const uint32_t* size) { checkNotNull(size); }

// *size always receives the needed size; a NULL buffer is a length query.
inline void copyToSizedBuffer(const std::string& text, char* buffer, uint32_t* size, uint32_t sizeOnEntry,
                              const kxerr_SourceLocation* tooSmallSite) {
  const uint64_t needed = static_cast<uint64_t>(text.size()) + 1;
  if (needed > UINT32_MAX) kxerr::throwAtSite(kxapalerr_bufferTooSmall, tooSmallSite);
  *size = static_cast<uint32_t>(needed);
  if (buffer == nullptr) return;
  if (needed > sizeOnEntry) kxerr::throwAtSite(kxapalerr_bufferTooSmall, tooSmallSite);
  memcpy(buffer, text.c_str(), text.size() + 1);
}

// String list (char** values, int32* count, uint32 maxLength): NULL values is a count
// query; otherwise *count must match, and entries are copied in order until one does
// not fit (the earlier ones stay copied).
inline void copyStringListToCaller(const std::vector<std::string>& list, char** values, int32_t* count,
                                   uint32_t maxLength) {
  checkNotNull(count);
  if (values == nullptr) {
    *count = static_cast<int32_t>(list.size());
    return;
  }
  if (*count < 0 || static_cast<size_t>(*count) != list.size()) invalidParameter(KXHAL_SITE(kxapalerr_invalidParameter));
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].size() + 1 > maxLength) kxerr::throwAtSite(kxapalerr_bufferTooSmall, KXHAL_SITE(kxapalerr_bufferTooSmall));
    checkNotNull(values[i]);
    memcpy(values[i], list[i].c_str(), list[i].size() + 1);
  }
}

// Record list (element array, uint32* count): NULL array is a count query; otherwise
// *count must match and the records are copied whole.
template <class Record>
inline void copyRecordList(const std::vector<Record>& list, Record* array, uint32_t* count,
                           const kxerr_SourceLocation* countSite) {
  checkNotNull(count);
  if (array == nullptr) {
    *count = static_cast<uint32_t>(list.size());
    return;
  }
  if (*count != list.size()) invalidParameter(countSite);
  if (!list.empty()) memcpy(static_cast<void*>(array), list.data(), list.size() * sizeof(Record));
}

// Owned text from a caller's argument; a NULL text is refused rather than crashing.
inline std::string ownedText(const char* text) { return std::string(checkNotNull(text)); }

}  // namespace kxhalutil
