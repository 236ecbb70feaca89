/*
 * Turns the reservation proxy's pointer-and-count calls into value calls: strings go in as data
 * and size, ID vectors as size and data, and IDs and lists come back as return values. Descriptor
 * texts are read into a first room and, when longer, fetched again at the reported size. When
 * reserve or reserveCache fails with error info that names a policy, the library's error is
 * replaced by a report built from that policy's descriptor and the holding client's JSON
 * descriptor, including the client's parsed device context.
 */
#include "system/proxies/ReservationHALCppAdapter.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/JsonUtils.h"
#include "system/proxies/ProxyPattern.h"

namespace reservationhal {

namespace {

// What the library says of the session that holds a resource.
struct HolderDetails {
  std::string resourceName;
  std::string deviceContext;
  std::string sessionID;
  std::string sessionClientName;
};

// Each member is looked up with getItemOrThrow, so a descriptor lacking one throws rather than
// leaving it empty; the client name is read only when asked for.
HolderDetails describeHolder(const std::string& descriptor, bool withClientName) {
  kxjsonlh::JsonPtr tree = kxjsonlh::parseJson(descriptor);
  HolderDetails details;
  details.resourceName = kxjsonlh::getCString(kxjsonlh::getItemOrThrow(tree.get(), "Resource Name"));
  details.deviceContext = kxjsonlh::getCString(kxjsonlh::getItemOrThrow(tree.get(), "Device Context"));
  details.sessionID = kxjsonlh::getCString(kxjsonlh::getItemOrThrow(tree.get(), "Session ID"));
  if (withClientName)
    details.sessionClientName = kxjsonlh::getCString(kxjsonlh::getItemOrThrow(tree.get(), "Session Client Name"));
  return details;
}

// e.g. 0x0000000500000002 splits into low half 2 and high half 5.
constexpr uint32_t lowHalf(uint64_t value) { return static_cast<uint32_t>(value); }
constexpr uint32_t highHalf(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

}  // namespace

uint64_t parseDeviceContextString(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = strlen(text);
  // Two characters or fewer give 0 before any compare; "ai/" alone, at length 3, gives kind 1 with
  // index 0.
  if (length <= 2) return 0;
  if (strcmp(text, "none") == 0) return 3;
  uint64_t kind = 0;
  if (strncmp(text, "ai/", 3) == 0) {
    kind = 1;
  } else if (strncmp(text, "ao/", 3) == 0) {
    kind = 2;
  } else {
    return 0;
  }
  if (length == 3) return kind;
  char* end = nullptr;
  const unsigned long index = strtoul(text + 3, &end, 10);
  // Anything after the digits, or no digits at all, makes the whole text 0: "ai/2x" and "ai/x"
  // both give 0, as strtoul leaves end at the first unread character.
  if (end == nullptr || *end != '\0') return 0;
  // The index is cut to 32 bits and shifted up: "ao/7" gives 2 | (7 << 32).
  return kind | (static_cast<uint64_t>(static_cast<uint32_t>(index)) << 32);
}

kxerr::JsonCursor& appendHeaderDetail(kxerr::JsonCursor& cursor, const char* text) {
  return cursor.openObject(nullptr).addString("type", "header").addString("usage", text).close();
}

kxerr::JsonCursor& appendDeviceContextDetail(kxerr::JsonCursor& cursor, uint64_t deviceContext) {
  const uint32_t kind = lowHalf(deviceContext);
  const uint32_t index = highHalf(deviceContext);
  // Kinds 3 and 0 both show Unknown; an index of 0 is left out, so "ai/" and "ai/0" read the same.
  cursor.addUsageString("Device Context",
                        kind == 1 ? "Signal Analyzer" : kind == 2 ? "Signal Generator" : "Unknown");
  if (index != 0) cursor.addUsageUInt32("kUsageTypeChannel", index);
  return cursor;
}

namespace {

// A refused reservation whose error info names the failing policy (low half) and the client
// holding it (high half): the report names the resource and describes that client.
[[noreturn]] void throwNamingHolder(ReservationHALCppAdapter& adapter, int32_t code, uint64_t errorInfo,
                                    bool withClientName, const kxerr_SourceLocation* site) {
  // The high half is the holding client's ID and the low half the failing policy's ID, each
  // resolved to its descriptor before the report is built.
  const HolderDetails holder =
      describeHolder(adapter.findReservationClientIDDescriptor(highHalf(errorInfo)), withClientName);
  const uint64_t holderContext = parseDeviceContextString(holder.deviceContext.c_str());
  const std::string failingResource = adapter.findReservationPolicyIDDescriptor(lowHalf(errorInfo));
  kxerr_Status report = kxerr::freshStatus();
  // Details are added only if the code is set; the report is thrown either way.
  if (kxerr_setCodeWithLocation(&report, code, site, nullptr)) {
    kxerr::JsonCursor cursor = kxmxl::openTranslatorOrderedData(report, kxmxl::kTranslatorZavennaV1Hal);
    cursor.addUsageString("Failing resource", failingResource.c_str());
    appendHeaderDetail(cursor, "Previous reservation client details:");
    cursor.addUsageString("Resource Name", holder.resourceName.c_str());
    if (withClientName) cursor.addUsageString("Session Client Name", holder.sessionClientName.c_str());
    appendDeviceContextDetail(cursor, holderContext);
    cursor.addUsageString("Session ID", holder.sessionID.c_str());
  }
  kxerr::throwStatus(report);
}

// Asks at the first room; a longer text is asked for again, whole, at the size the library needs.
template <class Find>
std::string descriptorText(Find&& find) {
  constexpr uint64_t room = ReservationHALCppAdapter::kDescriptorRoom;
  std::string text(room, '\0');
  uint64_t size = room;
  find(&text[0], &size);
  // e.g. a 300-byte descriptor: the first call reports 300 > 256, so the text is fetched again
  // whole into 300 bytes.
  if (size > room) {
    text.assign(size, '\0');
    find(&text[0], &size);
  }
  // Trims to the last reported size, so a 40-byte descriptor comes back as 40 characters, not 256.
  text.resize(size);
  return text;
}

}  // namespace

ReservationHALCppAdapter::ReservationHALCppAdapter(reservationhaldynlib::ReservationHALInterface* table,
                                                   const char* resourceName, void* context)
    : proxy_(table, resourceName, context) {}

uint32_t ReservationHALCppAdapter::findReservationPolicyID(const std::string& descriptor) {
  uint32_t id = 0;
  proxy_.findReservationPolicyID(descriptor.data(), descriptor.size(), &id);
  return id;
}

uint32_t ReservationHALCppAdapter::findDeviceActivityContextID(const std::string& descriptor) {
  uint32_t id = 0;
  proxy_.findDeviceActivityContextID(descriptor.data(), descriptor.size(), &id);
  return id;
}

uint32_t ReservationHALCppAdapter::getReservationClientID() {
  uint32_t id = 0;
  proxy_.getReservationClientID(&id);
  return id;
}

// Count, then fill; children.data() is passed only for a non-zero count, and the result is resized
// to what the fill reports, e.g. 4 asked and 3 written gives 3.
std::vector<uint32_t> ReservationHALCppAdapter::findReservableChildIDs(uint32_t policyID) {
  uint64_t count = 0;
  proxy_.getNumOfReservableChildIDs(policyID, &count);
  std::vector<uint32_t> children(count, 0);
  proxy_.findReservableChildIDs(policyID, &count, count != 0 ? children.data() : nullptr);
  children.resize(count, 0);
  return children;
}

// One zeroed int32 per policy, handed to the library as its uint32 array. A failure whose error
// info has a low half of 0 goes on unchanged; otherwise the holder report, with client name,
// replaces it.
std::vector<int32_t> ReservationHALCppAdapter::reserve(const std::vector<uint32_t>& policyIDs) {
  std::vector<int32_t> dirty(policyIDs.size(), 0);
  uint64_t errorInfo = 0;
  try {
    proxy_.reserve(policyIDs.size(), policyIDs.data(), reinterpret_cast<uint32_t*>(dirty.data()), &errorInfo);
    return dirty;
  } catch (const kxerr::ExceptionBase& caught) {
    if (lowHalf(errorInfo) == 0) throw;
    throwNamingHolder(*this, caught.status.code, errorInfo, true,
                      KXSYS_PROXY_SITE("ReservationHALCppAdapter", 119, e.status.code));
  }
}

void ReservationHALCppAdapter::release(const std::vector<uint32_t>& policyIDs) {
  proxy_.release(policyIDs.size(), policyIDs.data());
}

void ReservationHALCppAdapter::deferReleaseUntilIdle(uint32_t contextID, const std::vector<uint32_t>& policyIDs) {
  proxy_.deferReleaseUntilIdle(contextID, policyIDs.size(), policyIDs.data());
}

void ReservationHALCppAdapter::setReservationCache(const std::vector<uint32_t>& policyIDs) {
  proxy_.setReservationCache(policyIDs.size(), policyIDs.data());
}

// isDirty is the caller's buffer, passed as uint32 without a size; a failure naming a policy
// becomes the holder report without the client name.
void ReservationHALCppAdapter::reserveCache(int32_t* isDirty) {
  uint64_t errorInfo = 0;
  try {
    proxy_.reserveCache(reinterpret_cast<uint32_t*>(isDirty), &errorInfo);
  } catch (const kxerr::ExceptionBase& caught) {
    // No holder named: nothing to describe, the library's own error goes on.
    if (lowHalf(errorInfo) == 0) throw;
    throwNamingHolder(*this, caught.status.code, errorInfo, false,
                      KXSYS_PROXY_SITE("ReservationHALCppAdapter", 190, e.status.code));
  }
}

void ReservationHALCppAdapter::releaseCache() { proxy_.releaseCache(); }

void ReservationHALCppAdapter::deferReleaseCacheUntilIdle(uint32_t contextID) {
  proxy_.deferReleaseCacheUntilIdle(contextID);
}

void ReservationHALCppAdapter::setIsListModeActive(bool active) { proxy_.setIsListModeActive(active); }

void ReservationHALCppAdapter::releaseIdleResources() { proxy_.releaseIdleResources(); }

std::string ReservationHALCppAdapter::findReservationPolicyIDDescriptor(uint32_t policyID) {
  return descriptorText([&](char* text, uint64_t* size) {
    proxy_.findReservationPolicyIDDescriptor(policyID, text, size);
  });
}

std::string ReservationHALCppAdapter::findReservationClientIDDescriptor(uint32_t clientID) {
  return descriptorText([&](char* text, uint64_t* size) {
    proxy_.findReservationClientIDDescriptor(clientID, text, size);
  });
}

}  // namespace reservationhal
