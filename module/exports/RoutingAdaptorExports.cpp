// The kxroco_ra_kx7402hal_ family: the routing adaptor's entry points for the outside
// routing-control framework. Status chaining: nothing is done once the status holds an
// error; no exception leaves an entry point.
#include <new>

#include "kxroco_ra.h"
#include "families/ErrorHandling.h"
#include "module/routing/RoutingAdaptorSession.h"

namespace {

// The fixed value that getAPIVersion reports to the routing-control framework.
constexpr int32_t kAPIVersion = 3;

// checkNotNull fails on a null handle before the dereference; every caller runs this inside
// chained or dropping, so that failure becomes a status or is swallowed.
kxroco::RoutingAdaptorSessionInterface& sessionOf(kxroco_ra_Session* session) {
  return *static_cast<kxroco::RoutingAdaptorSessionInterface*>(kxhalutil::checkNotNull(static_cast<void*>(session)));
}

// Same null handling as sessionOf, for iterator handles.
kxroco::TerminalIteratorInterface& iteratorOf(kxroco_ra_TerminalIterator* iterator) {
  return *static_cast<kxroco::TerminalIteratorInterface*>(kxhalutil::checkNotNull(static_cast<void*>(iterator)));
}

// Runs the body unless the status already holds an error; returns whether it completed.
// A kxerr::Exception is merged by precedence, memory exhaustion is -52000 at the entry
// point's site, anything else -52003 there.
template <class Body>
bool chained(kxerr_Status* status, const kxerr_SourceLocation* memorySite, const kxerr_SourceLocation* faultSite,
             Body&& body) noexcept {
  // With no status there is nowhere to report, so nothing runs. A negative code means an earlier
  // call in the chain failed, so this call is skipped. A positive code (a warning) still lets the
  // body run.
  if (status == nullptr || status->code < 0) return false;
  try {
    body();
    return true;
  } catch (kxerr::ExceptionBase& e) {
    // Listed before bad_alloc so that the module's own errors keep their codes and details instead
    // of being reduced to a bare memory or fault code.
    kxerr_mergeStatusMove(status, &e.status, nullptr);
  } catch (const std::bad_alloc&) {
    kxerr_setCodeWithLocation(status, kxapalerr_memoryFull, memorySite, nullptr);
  } catch (...) {
    kxerr_setCodeWithLocation(status, kxapalerr_softwareFaultAPALInternalUseOnly, faultSite, nullptr);
  }
  // Each catch arm ends here, so a false result always means the status now holds this call's
  // failure.
  return false;
}

// Expanding KXHAL_SITE in each entry point, not inside chained, makes the recorded location that
// entry point's own.
#define KXRA_CHAINED(status, body) \
  chained(status, KXHAL_SITE(kxapalerr_memoryFull), KXHAL_SITE(kxapalerr_softwareFaultAPALInternalUseOnly), body)

// The entry points without a status drop every failure.
template <class Body>
void dropping(Body&& body) noexcept {
  // Runs the body for entry points that have no status to fill, so failures, including a null
  // handle, are swallowed.
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

int32_t kxroco_ra_kx7402hal_getAPIVersion(void) { return kAPIVersion; }

kxroco_ra_Session* kxroco_ra_kx7402hal_createSessionWithDemotionFunc(const char* deviceInterfacePath,
                                                                     kxroco_ra_AllocateFunction allocate,
                                                                     kxroco_ra_DemotionFunction demotionCallback,
                                                                     void* demotionContext, kxerr_Status* status) {
  // Stays null when the call is skipped or the construction throws; only the status tells the
  // caller why.
  kxroco_ra_Session* result = nullptr;
  KXRA_CHAINED(status, [&] {
    kxroco::RoutingAdaptorSessionInterface* session =
        new kxark::ARKRoutingAdaptorSession(deviceInterfacePath, allocate, demotionCallback, demotionContext);
    // The handle holds the address of the interface subobject, which is the type that sessionOf
    // and destroySession cast back to.
    result = reinterpret_cast<kxroco_ra_Session*>(session);
  });
  return result;
}

kxroco_ra_Session* kxroco_ra_kx7402hal_createSession(const char* deviceInterfacePath,
                                                    kxroco_ra_AllocateFunction allocate, kxerr_Status* status) {
  // A session with no demotion callback: both the callback and its context are null.
  return kxroco_ra_kx7402hal_createSessionWithDemotionFunc(deviceInterfacePath, allocate, nullptr, nullptr, status);
}

// Deleting a null handle does nothing.
void kxroco_ra_kx7402hal_destroySession(kxroco_ra_Session* session) {
  // The destructor throws nothing.
  delete reinterpret_cast<kxroco::RoutingAdaptorSessionInterface*>(session);
}

void kxroco_ra_kx7402hal_getHandledConstraints(kxroco_ra_Session* session, char** out, kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { sessionOf(session).getHandledConstraints(out); });
}

uint32_t kxroco_ra_kx7402hal_calculateRoute(kxroco_ra_Session* session, const char* seeds, const char* destinations,
                                            const char* modifiers, char** out, kxerr_Status* status) {
  // Both the skipped path and the failing path return 0, so only the status tells a failure apart
  // from a zero result.
  uint32_t word = 0;
  if (!KXRA_CHAINED(status, [&] { word = sessionOf(session).calculateRoute(seeds, destinations, modifiers, out); }))
    return 0;
  return word;
}

void kxroco_ra_kx7402hal_reserveRoute(kxroco_ra_Session* session, uint32_t ticket, char** conflictsOut,
                                      kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { sessionOf(session).reserveRoute(ticket, conflictsOut); });
}

void kxroco_ra_kx7402hal_programRoute(kxroco_ra_Session* session, uint32_t ticket, kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { sessionOf(session).programRoute(ticket); });
}

// These teardown calls take no status; a failure is swallowed and the caller cannot see it.
void kxroco_ra_kx7402hal_unprogramRoute(kxroco_ra_Session* session, uint32_t ticket) {
  dropping([&] { sessionOf(session).unprogramRoute(ticket); });
}

void kxroco_ra_kx7402hal_unreserveRoute(kxroco_ra_Session* session, uint32_t ticket) {
  dropping([&] { sessionOf(session).unreserveRoute(ticket); });
}

void kxroco_ra_kx7402hal_beginExceptionalRouteDestruction(kxroco_ra_Session* session) {
  dropping([&] { sessionOf(session).beginExceptionalRouteDestruction(); });
}

void kxroco_ra_kx7402hal_destroyRoute(kxroco_ra_Session* session, uint32_t ticket) {
  dropping([&] { sessionOf(session).destroyRoute(ticket); });
}

void kxroco_ra_kx7402hal_getRouteTerminalPath(kxroco_ra_Session* session, uint32_t ticket, char** out,
                                              kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { sessionOf(session).getRouteTerminalPath(ticket, out); });
}

kxroco_ra_TerminalIterator* kxroco_ra_kx7402hal_getAllTerminals(kxroco_ra_Session* session, kxerr_Status* status) {
  kxroco_ra_TerminalIterator* result = nullptr;
  KXRA_CHAINED(status, [&] {
    // The caller owns the iterator and frees it with TerminalIterator_destroy, which deletes it as
    // a TerminalIteratorInterface.
    result = reinterpret_cast<kxroco_ra_TerminalIterator*>(sessionOf(session).getAllTerminals());
  });
  return result;
}

void kxroco_ra_kx7402hal_TerminalIterator_next(kxroco_ra_TerminalIterator* iterator, kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { iteratorOf(iterator).next(); });
}

bool kxroco_ra_kx7402hal_TerminalIterator_isEnd(kxroco_ra_TerminalIterator* iterator) {
  // Starts true, so a null iterator or a failing isEnd reads as the end and stops the caller's
  // loop.
  bool end = true;
  dropping([&] { end = iteratorOf(iterator).isEnd(); });
  return end;
}

const char* kxroco_ra_kx7402hal_TerminalIterator_getStringAttribute(kxroco_ra_TerminalIterator* iterator,
                                                                    const char* attribute, kxerr_Status* status) {
  const char* value = nullptr;
  // The getter gets the status too and may write to it itself; chained reacts only to exceptions,
  // so any value the getter returns normally is passed on.
  if (!KXRA_CHAINED(status, [&] { value = iteratorOf(iterator).getStringAttribute(attribute, status); }))
    return nullptr;
  return value;
}

bool kxroco_ra_kx7402hal_TerminalIterator_getBoolAttribute(kxroco_ra_TerminalIterator* iterator,
                                                           const char* attribute, kxerr_Status* status) {
  bool value = false;
  if (!KXRA_CHAINED(status, [&] { value = iteratorOf(iterator).getBoolAttribute(attribute, status); }))
    return false;
  return value;
}

uint32_t kxroco_ra_kx7402hal_TerminalIterator_getU32Attribute(kxroco_ra_TerminalIterator* iterator,
                                                              const char* attribute, kxerr_Status* status) {
  uint32_t value = 0;
  if (!KXRA_CHAINED(status, [&] { value = iteratorOf(iterator).getU32Attribute(attribute, status); })) return 0;
  return value;
}

void kxroco_ra_kx7402hal_TerminalIterator_resetTerminal(kxroco_ra_TerminalIterator* iterator, const char* mode,
                                                        kxerr_Status* status) {
  KXRA_CHAINED(status, [&] { iteratorOf(iterator).resetTerminal(mode, status); });
}

uint32_t kxroco_ra_kx7402hal_TerminalIterator_calculateResetTerminal(kxroco_ra_Session* session,
                                                                     kxroco_ra_TerminalIterator* iterator,
                                                                     const char* mode, kxerr_Status* status) {
  uint32_t terminal = 0;
  if (!KXRA_CHAINED(status, [&] {
        // The session computes this value for the iterator's current terminal. The iterator is
        // cast directly here and not passed through iteratorOf.
        terminal = sessionOf(session).calculateResetTerminal(
            reinterpret_cast<kxroco::TerminalIteratorInterface*>(iterator), mode);
      }))
    return 0;
  return terminal;
}

void kxroco_ra_kx7402hal_TerminalIterator_destroy(kxroco_ra_TerminalIterator* iterator) {
  // Deleting a null iterator does nothing.
  delete reinterpret_cast<kxroco::TerminalIteratorInterface*>(iterator);
}

}  // extern "C"
