/*
 * Routes LO operations between the LO/IF module and the external LO adaptor by synthesizer index,
 * with kExternalLoSynth selecting the external party. Index lists are cut into maximal runs of
 * external or other indexes. Each run goes to its party in list order, with its pointers and sizes
 * offset to that run, so caller buffers are filled in place. Status checks validate pointers and
 * buffer sizes first. Settle waits spend one timeout across both parties. Operations not
 * overridden are inherited and go to the LO/IF module.
 */
#include "system/sessions/ZavennaLOConfigWith18Session.h"

#include <chrono>
#include <cstring>

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/ArgumentRefusal.h"
#include "system/SystemCodes.h"

namespace ZavennaV1HAL {

namespace {

// The width of one primitive ID and of one status slot; IDs are read as int32_t and each status
// slot is the same width.
constexpr uint64_t kStatusBytes = 4;
// The width of one context entry, as the size checks and offsets here count it.
constexpr uint64_t kContextBytes = 24;

#define KXSYS_LO18_NULL_SITE()                                             \
  KXSYS_SITE_AT("ZavennaLOConfigWith18Session", __LINE__, KXHAL_COMPONENT, \
                nKXAPALS100_tStatus_kInvalidParameter)

// A list the runs would be cut from, or a buffer they would be written to: refused before any
// party is called.
void requireList(const void* list, const kxerr_SourceLocation* site, const char* operation,
                 const char* message) {
  if (list == nullptr) kxsys::refuseArgument(site, operation, message);
}

// Sizes in 64 bits, so a large count cannot wrap past the check.
void requireSize(uint64_t actual, uint64_t desired) {
  // Equal is enough. For example, count 3 needs 12 status bytes, so checkMode 8 throws
  // bufferTooSmall with actual 8 and desired 12.
  if (actual >= desired) return;
  kxerr::throwAtSite(
      kxapalerr_bufferTooSmall,
      KXSYS_SITE_AT("ZavennaLOConfigWith18Session", __LINE__, KXHAL_COMPONENT, kxapalerr_bufferTooSmall),
      [&](kxerr_Status& status) {
        kxerr::detailCursor(status)
            .addULong("actual", static_cast<unsigned long>(actual))
            .addULong("desired", static_cast<unsigned long>(desired));
      });
}

int32_t elementAt(const void* ids, uint32_t i) {
  int32_t v = 0;
  // memcpy reads the ID from any byte alignment of the caller's buffer.
  memcpy(&v, static_cast<const unsigned char*>(ids) + i * sizeof v, sizeof v);
  return v;
}

bool isExternal(const void* ids, uint32_t i) {
  return elementAt(ids, i) == static_cast<int32_t>(LOConfigV1::kExternalLoSynth);
}

// Calls `send(start, length, external)` for each maximal run of 9s or of other indexes.
template <class Send>
void forEachRun(const void* ids, uint32_t count, Send send) {
  // For example, ids {9, 9, 1, 2, 9} give (0, 2, external), (2, 2, other), (4, 1, external); count
  // 0 gives no call.
  uint32_t start = 0;
  while (start < count) {
    const bool external = isExternal(ids, start);
    uint32_t end = start + 1;
    while (end < count && isExternal(ids, end) == external) ++end;
    send(start, end - start, external);
    start = end;
  }
}

}  // namespace

void ZavennaLOConfigWith18Session::setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                                         const AuxParameter* aux, uint32_t auxCount) {
  // Only kExternalLoSynth goes to the external LO; the index passes through unchanged.
  party(synth == LOConfigV1::kExternalLoSynth).setSynthConfiguration(synth, settings, aux, auxCount);
}

void ZavennaLOConfigWith18Session::setSynthOutputEnable(uint32_t synth, uint8_t enable) {
  party(synth == LOConfigV1::kExternalLoSynth).setSynthOutputEnable(synth, enable);
}

void ZavennaLOConfigWith18Session::sendMessage(const int32_t* values, uint32_t count, uint32_t message) {
  if (values == nullptr) {
    // Without a list, both parties get the null pointer and count, LO/IF first.
    loIf_.sendMessage(nullptr, count, message);
    externalLo_.sendMessage(nullptr, count, message);
    return;
  }
  // Each run is sent as a pointer into the caller's array, so values are never copied.
  forEachRun(values, count, [&](uint32_t start, uint32_t length, bool external) {
    party(external).sendMessage(values + start, length, message);
  });
}

// The external LO gets what is left of the timeout after the LO/IF wait, on the monotonic clock.
void ZavennaLOConfigWith18Session::waitUntilSettled(uint8_t which, uint32_t timeout) {
  const auto begin = std::chrono::steady_clock::now();
  loIf_.waitUntilSettled(which, timeout);
  const auto elapsed = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
          .count());
  // For example, timeout 1000 with a 300 ms LO/IF wait leaves 700. A 1200 ms wait leaves 0, and
  // the external LO is still called with it.
  const uint32_t remaining = timeout >= elapsed ? static_cast<uint32_t>(timeout - elapsed) : 0;
  externalLo_.waitUntilSettled(which, remaining);
}

void ZavennaLOConfigWith18Session::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode,
                                               void* statusesOut) {
  requireList(primitiveIDs, KXSYS_LO18_NULL_SITE(), "checkStatus", "primitiveIDsis NULL!");
  requireList(statusesOut, KXSYS_LO18_NULL_SITE(), "checkStatus", "statusesOutis NULL!");
  // The product is taken in 64 bits; count 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
  requireSize(checkMode, uint64_t{count} * kStatusBytes);
  unsigned char* statuses = static_cast<unsigned char*>(statusesOut);
  forEachRun(primitiveIDs, count, [&](uint32_t start, uint32_t length, bool external) {
    // For example, a run starting at 2 with length 3 reads IDs and writes statuses from byte 8,
    // with a size of 12.
    party(external).checkStatus(static_cast<const unsigned char*>(primitiveIDs) + start * kStatusBytes,
                                length, static_cast<uint32_t>(length * kStatusBytes),
                                statuses + start * kStatusBytes);
  });
}

void ZavennaLOConfigWith18Session::checkStatusWithContext(const void* primitiveIDs, uint32_t count,
                                                          int32_t checkMode, void* statusesOut,
                                                          uint32_t contextSize,
                                                          CheckStatusContext* contextOut) {
  requireList(primitiveIDs, KXSYS_LO18_NULL_SITE(), "checkStatusWithContext", "primitiveIDsis NULL!");
  requireList(statusesOut, KXSYS_LO18_NULL_SITE(), "checkStatusWithContext", "statusesOutis NULL!");
  requireList(contextOut, KXSYS_LO18_NULL_SITE(), "checkStatusWithContext", "contextOutis NULL!");
  requireSize(static_cast<uint32_t>(checkMode), uint64_t{count} * kStatusBytes);
  // The context buffer needs 24 bytes per ID; count 2 needs 8 status bytes and 48 context bytes.
  requireSize(contextSize, uint64_t{count} * kContextBytes);
  unsigned char* statuses = static_cast<unsigned char*>(statusesOut);
  unsigned char* context = reinterpret_cast<unsigned char*>(contextOut);
  forEachRun(primitiveIDs, count, [&](uint32_t start, uint32_t length, bool external) {
    // The context pointer advances 24 bytes per preceding ID, so each run writes its own slice.
    party(external).checkStatusWithContext(
        static_cast<const unsigned char*>(primitiveIDs) + start * kStatusBytes, length,
        static_cast<int32_t>(length * kStatusBytes), statuses + start * kStatusBytes,
        static_cast<uint32_t>(length * kContextBytes),
        reinterpret_cast<CheckStatusContext*>(context + start * kContextBytes));
  });
}

}  // namespace ZavennaV1HAL
