// The families the system device road relies on: device_, reservation_ and rfplat_, with the
// signatures of include/*.h. Identity answers (client ID, serial, texts, device lists) come
// from the model the test control sets.
#include <algorithm>

#include "device.h"
#include "reservation.h"
#include "rfplat.h"
#include "standins/modulehal/ModuleHalSim.h"

using namespace kxmodsim;

// ---- device_ ----

KXMODSIM_API int32_t device_open(const char* descriptor, const char* subsystemInstance, void** deviceOut) {
  // The Entry is built before any argument check, so even a rejected call passes through it with
  // its arguments, and every return goes through e.finish.
  Entry e("device_open", {}, Text{descriptor}, Text{subsystemInstance}, deviceOut);
  if (deviceOut == nullptr) return e.finish(kInvalidParameter);
  *deviceOut = nullptr;
  // *deviceOut is cleared before this check, so a caller whose other arguments are bad, or whose
  // call e.failed() turns away, reads null rather than a stale handle.
  if (descriptor == nullptr || subsystemInstance == nullptr) return e.finish(kInvalidParameter);
  // Argument errors are settled first, so kInvalidParameter wins over any outcome e.failed()
  // selects; this order holds in each function of the file that checks arguments.
  if (e.failed()) return e.finish();
  *deviceOut = newHandle(e.model(), "device_open");
  return e.finish();
}

// Unlike device_open, *contextOut is never cleared, so on every failure path it keeps whatever the
// caller put there.
KXMODSIM_API int32_t device_getContext(void* device, uint32_t kind, uint8_t index, void** contextOut) {
  Entry e("device_getContext", {}, device, kind, index, contextOut);
  if (!known(e.model(), "device_getContext", device) || contextOut == nullptr)
    return e.finish(kInvalidParameter);
  // The const_cast only turns the const pointer contextFor gives into the void* the out-parameter
  // needs.
  if (e.failed()) return e.finish();
  *contextOut = const_cast<void*>(contextFor(e.model(), kind, index));
  return e.finish();
}

// No status is returned; what closing an unknown or null handle does is left to closeHandle.
KXMODSIM_API void device_close(void* device) { closeHandle("device_close", device); }

// ---- reservation_ ----

KXMODSIM_API int32_t reservation_open(const char* resource, void* context, void** sessionOut) {
  // Only a null or empty resource is rejected here, with its own Entry; any other resource is
  // handed whole to openCode, so "" gives kInvalidParameter while "x" gets whatever openCode
  // answers.
  if (resource == nullptr || resource[0] == '\0') {
    Entry e("reservation_open", {}, Text{resource}, static_cast<const void*>(context), sessionOut);
    return e.finish(kInvalidParameter);
  }
  return openCode("reservation_open", resource, context, sessionOut);
}

KXMODSIM_API void reservation_close(void* session) { closeHandle("reservation_close", session); }

// The session is checked with known under the family prefix "reservation_", as in every
// reservation function below, while device_getContext passes its full function name.
KXMODSIM_API int32_t reservation_getReservationClientID(void* session, uint32_t* clientID) {
  Entry e("reservation_getReservationClientID", {}, session, clientID);
  if (!known(e.model(), "reservation_", session) || clientID == nullptr) return e.finish(kInvalidParameter);
  // *clientID is written only on success, from the model's single clientID, whatever session is
  // asked.
  if (e.failed()) return e.finish();
  *clientID = e.model().clientID;
  return e.finish();
}

namespace {

// kUnknownId answers a policy, client or descriptor the model has no entry for; kConflict answers
// a reservation another holder blocks.
constexpr int32_t kUnknownId = -52006;
constexpr int32_t kConflict = -52031;

// A descriptor text into the caller's buffer, cut at its capacity with the NUL kept; the size
// reported is always the whole text's.
int32_t writeDescriptor(Entry& e, const std::string* text, char* buffer, uint64_t* size) {
  // A null size is always invalid; a null buffer is allowed only with *size 0, which makes the
  // call a pure size query that writes nothing but *size.
  if (size == nullptr || (buffer == nullptr && *size != 0)) return e.finish(kInvalidParameter);
  // An unknown ID is reported only after the size checks pass, and leaves *size as the caller set
  // it.
  if (text == nullptr) return e.finish(kUnknownId);
  // Worked case: text "abc" gives whole 4; *size 2 copies "ab", the next step turns the second
  // byte into NUL so the buffer holds "a", and *size becomes 4.
  const uint64_t whole = text->size() + 1;
  if (*size != 0) {
    const uint64_t n = std::min<uint64_t>(whole, *size);
    memcpy(buffer, text->c_str(), n);
    // When the buffer is big enough the last copied byte is already the NUL from c_str(); the
    // overwrite matters only when the text is cut.
    buffer[n - 1] = '\0';
  }
  *size = whole;
  return e.finish();
}

// A linear search of the held list; reserveAll uses it to tell a fresh reservation from one
// already held.
bool holds(const Model& m, uint32_t policy) {
  return std::find(m.held.begin(), m.held.end(), policy) != m.held.end();
}

// All or nothing: an unknown policy or one another client holds refuses the whole list.
int32_t reserveAll(Entry& e, const std::vector<uint32_t>& ids, uint32_t* dirty, uint64_t* errorInfo) {
  // The first loop only reads the model and the second only writes it, which is how a refused list
  // leaves m.held exactly as it was.
  Model& m = e.model();
  for (uint32_t id : ids) {
    // IDs are checked in list order, so in {unknown, conflicting} the unknown ID is reported and
    // in {conflicting, unknown} the conflict is.
    if (m.policyDescriptors.count(id) == 0) return e.finish(kUnknownId);
    auto holder = m.holders.find(id);
    // A holder of 0 counts as free; any nonzero holder blocks, whatever the model's own clientID
    // is.
    if (holder != m.holders.end() && holder->second != 0) {
      // The holder goes in the high 32 bits and the policy in the low 32: holder 7 on policy 3
      // gives 0x0000000700000003. errorInfo is written only on a conflict.
      if (errorInfo != nullptr) *errorInfo = (static_cast<uint64_t>(holder->second) << 32) | id;
      return e.finish(kConflict);
    }
  }
  // Only m.held changes here; m.holders is read but never written. A repeated ID is dirty once:
  // {5,5} with 5 not held gives dirty {1,0}, because the first push happens before the second
  // holds check.
  for (size_t i = 0; i < ids.size(); ++i) {
    const bool fresh = !holds(m, ids[i]);
    if (fresh) m.held.push_back(ids[i]);
    if (dirty != nullptr) dirty[i] = fresh ? 1 : 0;
  }
  return e.finish();
}

// Every copy of each ID is removed from held; IDs not held are skipped without error, and count 0
// does nothing.
void releaseAll(Model& m, const uint32_t* ids, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) m.held.erase(std::remove(m.held.begin(), m.held.end(), ids[i]), m.held.end());
}

}  // namespace

// The session and e.failed() are checked here, but buffer and size are checked inside
// writeDescriptor, so a bad buffer is reported only after e.failed() has had its say.
KXMODSIM_API int32_t reservation_findReservationPolicyIDDescriptor(void* session, uint32_t policyID,
                                                                   char* descriptorCStr,
                                                                   uint64_t* descriptorSizePtr) {
  Entry e("reservation_findReservationPolicyIDDescriptor", {}, session, policyID,
          static_cast<void*>(descriptorCStr), descriptorSizePtr);
  if (!known(e.model(), "reservation_", session)) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  // A policy with no descriptor passes a null text, which writeDescriptor turns into kUnknownId
  // once its own checks pass.
  auto it = e.model().policyDescriptors.find(policyID);
  return writeDescriptor(e, it == e.model().policyDescriptors.end() ? nullptr : &it->second, descriptorCStr,
                         descriptorSizePtr);
}
// Same path as the policy lookup, against clientDescriptors.
KXMODSIM_API int32_t reservation_findReservationClientIDDescriptor(void* session, uint32_t clientID,
                                                                   char* descriptorCStr,
                                                                   uint64_t* descriptorSizePtr) {
  Entry e("reservation_findReservationClientIDDescriptor", {}, session, clientID,
          static_cast<void*>(descriptorCStr), descriptorSizePtr);
  if (!known(e.model(), "reservation_", session)) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  auto it = e.model().clientDescriptors.find(clientID);
  return writeDescriptor(e, it == e.model().clientDescriptors.end() ? nullptr : &it->second, descriptorCStr,
                         descriptorSizePtr);
}
// The key is exactly descriptorSize bytes, not read up to a NUL: "abc" with size 4 makes the
// four-byte key "abc\0", which differs from the key "abc".
KXMODSIM_API int32_t reservation_findReservationPolicyID(void* session, const char* descriptorCStr,
                                                         uint64_t descriptorSize, uint32_t* policyIDPtr) {
  Entry e("reservation_findReservationPolicyID", {}, session, TextN{descriptorCStr, descriptorSize},
          descriptorSize, policyIDPtr);
  if (!known(e.model(), "reservation_", session) || policyIDPtr == nullptr || descriptorCStr == nullptr)
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  // The std::string is built from the pointer and length, so embedded NULs stay part of the key.
  auto it = e.model().policies.find(std::string(descriptorCStr, descriptorSize));
  if (it == e.model().policies.end()) return e.finish(kUnknownId);
  *policyIDPtr = it->second;
  return e.finish();
}
// Unlike the policy lookup, a null descriptor is accepted here.
KXMODSIM_API int32_t reservation_findDeviceActivityContextID(void* session, const char* descriptorCStr,
                                                             uint64_t descriptorSize,
                                                             uint32_t* contextIDPtr) {
  Entry e("reservation_findDeviceActivityContextID", {}, session, TextN{descriptorCStr, descriptorSize},
          descriptorSize, contextIDPtr);
  if (!known(e.model(), "reservation_", session) || contextIDPtr == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  // With a null descriptor descriptorSize is ignored and the empty key is looked up, so a model
  // entry under "" answers it.
  const std::string key = descriptorCStr != nullptr ? std::string(descriptorCStr, descriptorSize) : std::string();
  auto it = e.model().reservationContexts.find(key);
  if (it == e.model().reservationContexts.end()) return e.finish(kUnknownId);
  *contextIDPtr = it->second;
  return e.finish();
}
// A policy is known by its entry in policyDescriptors; any other policyID gives kUnknownId before
// the child list is read.
KXMODSIM_API int32_t reservation_getNumOfReservableChildIDs(void* session, uint32_t policyID,
                                                            uint64_t* numOfChildrenPtr) {
  Entry e("reservation_getNumOfReservableChildIDs", {}, session, policyID, numOfChildrenPtr);
  if (!known(e.model(), "reservation_", session) || numOfChildrenPtr == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  if (e.model().policyDescriptors.count(policyID) == 0) return e.finish(kUnknownId);
  *numOfChildrenPtr = e.model().children[policyID].size();
  return e.finish();
}
KXMODSIM_API int32_t reservation_findReservableChildIDs(void* session, uint32_t policyID,
                                                        uint64_t* numOfChildrenPtr, uint32_t* childIDsArray) {
  Entry e("reservation_findReservableChildIDs", {}, session, policyID, numOfChildrenPtr, childIDsArray);
  // A null array with capacity 0 is a count query; a null array with any other capacity is
  // invalid.
  if (!known(e.model(), "reservation_", session) || numOfChildrenPtr == nullptr ||
      (childIDsArray == nullptr && *numOfChildrenPtr != 0))
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  if (e.model().policyDescriptors.count(policyID) == 0) return e.finish(kUnknownId);
  // Written up to the capacity; the count reported is the whole number.
  const std::vector<uint32_t>& list = e.model().children[policyID];
  // Worked case: children {10,11,12} with capacity 2 writes 10 and 11 and reports 3, so the caller
  // can see it was cut and ask again.
  const size_t n = std::min<uint64_t>(list.size(), *numOfChildrenPtr);
  std::copy(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), childIDsArray);
  *numOfChildrenPtr = list.size();
  return e.finish();
}
// With numOfPolicyIDs 0 both arrays may be null; the empty list then passes reserveAll and
// succeeds without touching the model.
KXMODSIM_API int32_t reservation_reserve(void* session, uint64_t numOfPolicyIDs,
                                         const uint32_t* policyIDsArray, uint32_t* reservationDirtyArrayOut,
                                         uint64_t* reserveErrorInfoPtrOut) {
  Entry e("reservation_reserve", {}, session, numOfPolicyIDs, policyIDsArray, reservationDirtyArrayOut,
          reserveErrorInfoPtrOut);
  // The dirty array is required whenever IDs are given, although reserveAll itself would accept a
  // null one.
  if (!known(e.model(), "reservation_", session) ||
      (numOfPolicyIDs != 0 && (policyIDsArray == nullptr || reservationDirtyArrayOut == nullptr)))
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  // The IDs are copied into a vector so reserveAll can serve both this call and reserveCache,
  // which passes its own list.
  const std::vector<uint32_t> ids(policyIDsArray, policyIDsArray + numOfPolicyIDs);
  return reserveAll(e, ids, reservationDirtyArrayOut, reserveErrorInfoPtrOut);
}
// Release checks no ID against policyDescriptors; unknown or unheld IDs are passed over silently
// by releaseAll.
KXMODSIM_API int32_t reservation_release(void* session, uint64_t numOfPolicyIDs,
                                         const uint32_t* policyIDsArray) {
  Entry e("reservation_release", {}, session, numOfPolicyIDs, policyIDsArray);
  if (!known(e.model(), "reservation_", session) || (numOfPolicyIDs != 0 && policyIDsArray == nullptr))
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  releaseAll(e.model(), policyIDsArray, numOfPolicyIDs);
  return e.finish();
}
// This function reads no model state itself; its whole result comes from codeCall.
KXMODSIM_API int32_t reservation_deferReleaseUntilIdle(void* session, uint32_t contextID,
                                                       uint64_t numOfPolicyIDs,
                                                       const uint32_t* policyIDsArray) {
  return codeCall("reservation_deferReleaseUntilIdle", session, contextID, numOfPolicyIDs, policyIDsArray);
}
// The cache is replaced wholesale and nothing in it is checked or reserved; count 0 empties it.
KXMODSIM_API int32_t reservation_setReservationCache(void* session, uint64_t numOfPolicyIDs,
                                                     const uint32_t* policyIDsArray) {
  Entry e("reservation_setReservationCache", {}, session, numOfPolicyIDs, policyIDsArray);
  if (!known(e.model(), "reservation_", session) || (numOfPolicyIDs != 0 && policyIDsArray == nullptr))
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  e.model().cache.assign(policyIDsArray, policyIDsArray + numOfPolicyIDs);
  return e.finish();
}
// The cache as one reservation: dirty when any of it was not held already.
KXMODSIM_API int32_t reservation_reserveCache(void* session, uint32_t* isDirty,
                                              uint64_t* reserveErrorInfoPtrOut) {
  // Unlike reservation_reserve, the single dirty flag is required here, while errorInfo stays
  // optional.
  Entry e("reservation_reserveCache", {}, session, isDirty, reserveErrorInfoPtrOut);
  if (!known(e.model(), "reservation_", session) || isDirty == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  const std::vector<uint32_t> ids = e.model().cache;
  // A local dirty array is made so reserveAll always has one per ID, though the caller gets only
  // one flag.
  std::vector<uint32_t> dirty(ids.size(), 0);
  const int32_t result = reserveAll(e, ids, dirty.data(), reserveErrorInfoPtrOut);
  // *isDirty is written only when reserveAll succeeds. Worked case: cache {1,2} with 1 already
  // held gives dirty {0,1}, so *isDirty is 1; an empty cache gives 0.
  if (result >= 0) *isDirty = std::find(dirty.begin(), dirty.end(), 1u) != dirty.end() ? 1 : 0;
  // reserveAll has already called e.finish, so its result is returned as is.
  return result;
}
// The cached IDs leave m.held but the cache list itself stays, so a later reserveCache reserves
// the same set again.
KXMODSIM_API int32_t reservation_releaseCache(void* session) {
  Entry e("reservation_releaseCache", {}, session);
  if (!known(e.model(), "reservation_", session)) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  releaseAll(e.model(), e.model().cache.data(), e.model().cache.size());
  return e.finish();
}
// Handled wholly by codeCall, with the context ID passed on as an argument.
KXMODSIM_API int32_t reservation_deferReleaseCacheUntilIdle(void* session, uint32_t contextID) {
  return codeCall("reservation_deferReleaseCacheUntilIdle", session, contextID);
}
// The list-mode flag is not kept in the model here; codeCall alone decides the result.
KXMODSIM_API int32_t reservation_setIsListModeActive(void* session, bool isListModeActive) {
  return codeCall("reservation_setIsListModeActive", session, isListModeActive);
}
// Handled wholly by codeCall.
KXMODSIM_API int32_t reservation_releaseIdleResources(void* session) {
  return codeCall("reservation_releaseIdleResources", session);
}

// ---- rfplat_ ----

static_assert(sizeof(rfplat_ConnectedDeviceInfo) == sizeof(DeviceRecord),
              "connected-device records cross as they are");

namespace {

// The text a text-returning function gives for a component.
std::string textOf(Model& m, const char* function, const char* component) {
  // A null component is looked up as "", so it matches texts stored under the empty component.
  auto it = m.texts.find({function, component != nullptr ? component : ""});
  if (it != m.texts.end()) return it->second;
  // The lookup runs from the exact function-and-component pair, to the function's any-component
  // text, to the built-in default.
  auto any = m.anyComponentTexts.find(function);
  if (any != m.anyComponentTexts.end()) return any->second;
  // With no text set, rfplat_getModuleRev answers "A" and every other function answers the empty
  // string.
  return strcmp(function, "rfplat_getModuleRev") == 0 ? "A" : "";
}

// A size query: a NULL buffer asks for the size (text and NUL), a buffer of *size bytes gets
// the text; a smaller *size fails with -52019 and leaves the buffer as it was.
template <typename... A>
int32_t sizeQuery(const char* function, const char* component, char* buffer, uint32_t* size, void* session,
                  A... args) {
  // The Entry is tagged "count" for a null buffer and "fill" otherwise, so the two uses of one
  // function can be told apart.
  Entry e(function, {buffer == nullptr ? "count" : "fill"}, session, args..., static_cast<void*>(buffer),
          size);
  if (!known(e.model(), function, session) || size == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  const std::string text = textOf(e.model(), function, component);
  // needed counts the NUL: text "1.2" gives 4.
  const auto needed = static_cast<uint32_t>(text.size() + 1);
  if (buffer != nullptr) {
    // No cut copy is made, unlike writeDescriptor: with "1.2" and *size 3 the call fails and *size
    // also stays 3.
    if (*size < needed) return e.finish(kBufferTooSmall);
    memcpy(buffer, text.c_str(), needed);
  }
  *size = needed;
  return e.finish();
}

// The serial number into a fixed buffer.
template <typename... A>
int32_t serialInto(const char* function, char* buffer, int32_t size, void* session, A... args) {
  // The Entry gets no "count" or "fill" tag, since this form has no size query.
  Entry e(function, {}, session, args...);
  // size is signed, so zero and negative sizes are rejected as invalid rather than read as large.
  if (!known(e.model(), function, session) || buffer == nullptr || size <= 0)
    return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  const std::string& serial = e.model().serial;
  // Room for the NUL is required: serial "AB12" needs 5 bytes, so size 4 fails and the buffer is
  // untouched; the needed size is never reported back.
  if (serial.size() + 1 > static_cast<size_t>(size)) return e.finish(kBufferTooSmall);
  memcpy(buffer, serial.c_str(), serial.size() + 1);
  return e.finish();
}

// A name list: a NULL array asks for the count; otherwise *count must equal it and each name
// must fit its buffer of maxLength bytes with its NUL.
int32_t nameList(const char* function, const std::vector<std::string>* names, void* session, char** array,
                 int32_t* count, uint32_t maxLength) {
  // Each name is copied into a buffer the caller owns; maxLength bounds each name together with
  // its NUL.
  Entry e(function, {array == nullptr ? "count" : "fill"}, session, array, count, maxLength);
  if (!known(e.model(), function, session) || count == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  // A null names pointer reads as this empty list, so such a function always counts zero and
  // accepts a fill only with *count 0.
  const std::vector<std::string> none;
  const std::vector<std::string>& list = names != nullptr ? *names : none;
  if (array == nullptr) {
    *count = static_cast<int32_t>(list.size());
    return e.finish();
  }
  // The fill must quote the exact count, so a caller is expected to query first; maxLength 0 is
  // rejected only on a fill.
  if (*count != static_cast<int32_t>(list.size()) || maxLength == 0) return e.finish(kInvalidParameter);
  // Every name is measured before any copy, so kBufferTooSmall leaves all the caller's buffers
  // untouched.
  for (const std::string& name : list)
    if (name.size() + 1 > maxLength) return e.finish(kBufferTooSmall);
  for (size_t i = 0; i < list.size(); ++i) {
    // A null slot is found during copying, so earlier slots are already filled: {"a","b"} with
    // array[1] null leaves "a" in array[0] and returns kInvalidParameter.
    if (array[i] == nullptr) return e.finish(kInvalidParameter);
    memcpy(array[i], list[i].c_str(), list[i].size() + 1);
  }
  return e.finish();
}

}  // namespace

// Unlike reservation_open, no empty-resource check is made here; the resource goes straight to
// openCode.
KXMODSIM_API int32_t rfplat_open(const char* resource, const char* options, void** sessionOut) {
  // options carries the device context through the system HAL: journalled as an address.
  return openCode("rfplat_open", resource, static_cast<const void*>(options), sessionOut);
}
// Closing is left to closeHandle, under this function's name.
KXMODSIM_API void rfplat_close(void* session) { closeHandle("rfplat_close", session); }

// These control calls read no model state in this file; each forwards its name and arguments to
// codeCall and returns what it gives.
KXMODSIM_API int32_t rfplat_resetDevice(void* session) { return codeCall("rfplat_resetDevice", session); }
KXMODSIM_API int32_t rfplat_checkInitializationStatus(void* session, const char* component) {
  return codeCall("rfplat_checkInitializationStatus", session, component);
}
KXMODSIM_API int32_t rfplat_reserveDeviceForFirmwareUpdate(void* session) {
  return codeCall("rfplat_reserveDeviceForFirmwareUpdate", session);
}
KXMODSIM_API int32_t rfplat_unreserveDeviceAfterFirmwareUpdate(void* session) {
  return codeCall("rfplat_unreserveDeviceAfterFirmwareUpdate", session);
}
KXMODSIM_API int32_t rfplat_programFirmwareRevisions(void* session, const char* firmwareTarget,
                                                     const char* component, uint32_t first, uint32_t second) {
  return codeCall("rfplat_programFirmwareRevisions", session, firmwareTarget, component, first, second);
}
// status is passed twice: as the place statusCall reports into and as a logged argument.
KXMODSIM_API void rfplat_selfTest(void* session, const char* component, kxerr_Status* status) {
  statusCall("rfplat_selfTest", status, session, component, status);
}

// The component and descriptor are passed on only as logged arguments; every session gets the same
// model serial whatever they hold.
KXMODSIM_API int32_t rfplat_getSerialNumber2(void* session, const void* descriptor, char* buffer,
                                             int32_t size, const char* component) {
  return serialInto("rfplat_getSerialNumber2", buffer, size, session, descriptor, static_cast<void*>(buffer),
                    size, component);
}
KXMODSIM_API int32_t rfplat_getSerialNumber(void* session, const void* descriptor, char* buffer,
                                            int32_t size) {
  return serialInto("rfplat_getSerialNumber", buffer, size, session, descriptor, static_cast<void*>(buffer),
                    size);
}

// firmwareTarget is logged but takes no part in the text lookup; only the function name and
// component choose the text, so this and rfplat_getFirmwareRev keep separate texts.
KXMODSIM_API int32_t rfplat_getFirmwareRev2(void* session, const char* firmwareTarget, const char* component,
                                            char* buffer, uint32_t* size) {
  return sizeQuery("rfplat_getFirmwareRev2", component, buffer, size, session, firmwareTarget, component);
}
KXMODSIM_API int32_t rfplat_getFirmwareRev(void* session, const char* component, char* buffer,
                                           uint32_t* size) {
  return sizeQuery("rfplat_getFirmwareRev", component, buffer, size, session, component);
}
// As with rfplat_getFirmwareRev2, the target is logged only and the component alone picks the
// text.
KXMODSIM_API int32_t rfplat_getOldestCompatibleFirmwareRev(void* session, const char* firmwareTarget,
                                                           const char* component, char* buffer,
                                                           uint32_t* size) {
  return sizeQuery("rfplat_getOldestCompatibleFirmwareRev", component, buffer, size, session, firmwareTarget,
                   component);
}
// With no text set this answers "A" through textOf's default, so a size query reports 2.
KXMODSIM_API int32_t rfplat_getModuleRev(void* session, const char* component, char* buffer, uint32_t* size) {
  return sizeQuery("rfplat_getModuleRev", component, buffer, size, session, component);
}
KXMODSIM_API int32_t rfplat_getModuleAssemblyNumber(void* session, const char* component, char* buffer,
                                                    uint32_t* size) {
  return sizeQuery("rfplat_getModuleAssemblyNumber", component, buffer, size, session, component);
}
// attribute is logged but not part of the lookup key, so every attribute of one component gets the
// same text.
KXMODSIM_API int32_t rfplat_getDriverAttribute(void* session, const char* component, uint32_t attribute,
                                               char* buffer, uint32_t* size) {
  return sizeQuery("rfplat_getDriverAttribute", component, buffer, size, session, component, attribute);
}

// Numeric answers are not modelled here; codeCall alone decides the result and anything written to
// value.
KXMODSIM_API int32_t rfplat_getModulePartNumber(void* session, const char* component, int32_t which,
                                                int32_t* value) {
  return codeCall("rfplat_getModulePartNumber", session, component, which, value);
}
KXMODSIM_API int32_t rfplat_getSiloVariant(void* session, const char* component, int32_t* value) {
  return codeCall("rfplat_getSiloVariant", session, component, value);
}
KXMODSIM_API int32_t rfplat_getDriverInterfaceVersion(void* session, int32_t* value) {
  return codeCall("rfplat_getDriverInterfaceVersion", session, value);
}
KXMODSIM_API int32_t rfplat_getModulePowerConsumption(void* session, double* value) {
  return codeCall("rfplat_getModulePowerConsumption", session, value);
}
KXMODSIM_API int32_t rfplat_getTemperature(void* session, const char* sensorName, int32_t argument,
                                           double* value) {
  return codeCall("rfplat_getTemperature", session, sensorName, argument, value);
}

// No port list is passed, so the count query always reports 0 and only a fill with *count 0
// succeeds.
KXMODSIM_API int32_t rfplat_getAvailablePorts(void* session, char** names, int32_t* count,
                                              uint32_t maxLength) {
  return nameList("rfplat_getAvailablePorts", nullptr, session, names, count, maxLength);
}
KXMODSIM_API int32_t rfplat_getFlashDevices(void* session, char** names, int32_t* count, uint32_t maxLength) {
  // The list is read under the entry's lock, inside nameList; the model outlives the call.
  return nameList("rfplat_getFlashDevices", &state().model.flash, session, names, count, maxLength);
}

KXMODSIM_API void rfplat_getConnectedDevices(void* session, rfplat_ConnectedDeviceInfo* devices,
                                             uint32_t* count, kxerr_Status* status) {
  // Results travel only through status, since the function returns nothing; each path ends in
  // e.finish(status).
  Entry e("rfplat_getConnectedDevices", {devices == nullptr ? "count" : "fill"}, session, devices, count,
          status);
  Model& m = e.model();
  if (!known(m, "rfplat_", session) || count == nullptr) return e.finish(status, kInvalidParameter);
  if (e.failed()) return e.finish(status);
  // A count query also steps the model: it reports the current size, then, while changesLeft is
  // above zero, swaps in connectedNext and counts one change down.
  if (devices == nullptr) {
    *count = static_cast<uint32_t>(m.connected.size());
    // Worked case: 2 connected, 3 next, changesLeft 1. The query reports 2 and swaps; a fill for 2
    // fails with detail count 3; a second query reports 3 without swapping, and a fill for 3
    // succeeds.
    if (m.changesLeft > 0) {
      std::swap(m.connected, m.connectedNext);
      --m.changesLeft;
    }
    return e.finish(status);
  }
  // The fill must quote the current count exactly; the JSON detail carries the real count so the
  // caller can tell how far off it was.
  if (*count != m.connected.size())
    return e.finish(status, kInvalidParameter,
                    "{\"kxmodsim\":{\"function\":\"rfplat_getConnectedDevices\",\"count\":" +
                        std::to_string(m.connected.size()) + "}}");
  // Records are copied as raw bytes, which the static_assert on the two record sizes allows; an
  // empty list skips the copy.
  if (!m.connected.empty()) memcpy(devices, m.connected.data(), m.connected.size() * sizeof(DeviceRecord));
  e.finish(status);
}

// Flash details are not modelled here; codeCall alone decides the result and what the
// out-parameters get.
KXMODSIM_API int32_t rfplat_getFlashDeviceInfo2(void* session, int32_t* first, int32_t* second,
                                                int32_t* third, const char* component) {
  return codeCall("rfplat_getFlashDeviceInfo2", session, first, second, third, component);
}
KXMODSIM_API int32_t rfplat_getFlashDeviceInfo(void* session, int32_t* first, int32_t* second,
                                               int32_t* third) {
  return codeCall("rfplat_getFlashDeviceInfo", session, first, second, third);
}
KXMODSIM_API int32_t rfplat_getPartitionList(void* session, uint32_t* list, uint32_t* count,
                                             const char* component) {
  return codeCall("rfplat_getPartitionList", session, list, count, component);
}
// None of the partition calls below reads or writes partition data in the model here; each hands
// its buffers and sizes to codeCall.
KXMODSIM_API int32_t rfplat_readPartitionTable2(void* session, void* buffer, uint32_t size, uint8_t option,
                                                const char* component) {
  return codeCall("rfplat_readPartitionTable2", session, buffer, size, option, component);
}
KXMODSIM_API int32_t rfplat_readPartition2(void* session, uint32_t partition, void* buffer, uint32_t* size,
                                           const char* component, uint32_t* sequenceNumber) {
  return codeCall("rfplat_readPartition2", session, partition, buffer, size, component, sequenceNumber);
}
KXMODSIM_API int32_t rfplat_writePartition2(void* session, uint32_t partition, const void* buffer,
                                            uint32_t size, uint8_t softCopy, const char* component,
                                            uint32_t* sequenceNumber) {
  return codeCall("rfplat_writePartition2", session, partition, buffer, size, softCopy, component,
                  sequenceNumber);
}
KXMODSIM_API int32_t rfplat_deletePartition2(void* session, uint32_t partition, const char* component,
                                             uint32_t* sequenceNumber) {
  // Deletion, like the reads and writes above, gets its whole result from codeCall.
  return codeCall("rfplat_deletePartition2", session, partition, component, sequenceNumber);
}
