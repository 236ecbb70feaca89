/*
 * Wraps the routing-control library behind RoCoSessionInterface. The constructor loads the library
 * and binds its entry table without throwing, and keeps any failure in loadStatus_. Each operation
 * first checks that outcome with checkLoaded or checkEntry, then takes a library session: the main
 * one, opened on first need, or a separate reset session for device resets. It runs the entry
 * through callChecked, which gives the call a fresh status record, frees it afterwards and throws
 * a negative code as a kxerr exception. While another exception is unwinding, a failure is dropped
 * and a default result is returned instead. The destructor destroys both sessions before the
 * library owner unloads the library, and TerminalContainerGuard and TerminalEntry use only the
 * interface.
 */
#include "module/routing/RoCoSession.h"

#include <exception>
#include <type_traits>

#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace rocout {

namespace dl = kxrocoapi::dynlib;

namespace {

// The name handed to kxdynlib_load; the loader's default search rules decide which file is found.
constexpr const char* kLibraryName = "libkxrocoapi.so.1";

// Frees a call's status text on every exit.
struct StatusRelease {
  // Refers to a status record declared before the guard in the same scope, so the record outlives
  // the release.
  kxerr_Status& status;
  // Runs at every scope exit, including when settle throws, so each call's status text is released
  // exactly once.
  ~StatusRelease() { kxerr::releaseStatus(status); }
};

// A negative code becomes the exception, unless another exception is already on its way
// out (a destructor during unwinding): then the failure is dropped.
void settle(kxerr_Status& status) {
  // Only negative codes throw; zero and positive codes pass silently. std::uncaught_exceptions is
  // nonzero while unwinding, and throwing then from a destructor path would end in std::terminate,
  // so the failure is discarded instead.
  if (status.code < 0 && std::uncaught_exceptions() == 0) kxerr::throwStatus(status);
}

// Calls `body` with a fresh status record and settles it.
template <class Result, class Body>
Result callChecked(Body&& body) {
  // Each call gets its own record, so a code left by an earlier call cannot be mistaken for this
  // one.
  kxerr_Status status = kxerr::freshStatus();
  StatusRelease release{status};
  // if constexpr lets one template serve entries returning void, which have no result to hold.
  if constexpr (std::is_void_v<Result>) {
    body(&status);
    settle(status);
  } else {
    // The result is read before settling. If settle throws, it is discarded; if the failure is
    // dropped during unwinding, it is returned as the library gave it.
    Result result = body(&status);
    settle(status);
    return result;
  }
}

// The result of a call that was skipped.
template <class Result>
Result noResult() {
  // Value-initialised, so 0 for uint32_t, nullptr for void* and false for bool; for void the
  // function body is empty.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace

// Starts as a fresh record so that the load code can be read even when kxdynlib_load is never
// reached.
RoCoSession::OwnedStatus::OwnedStatus() noexcept : status(kxerr::freshStatus()) {}
// Being declared before library_, this member is destroyed after it, so the load status text is
// freed only after the library is unloaded.
RoCoSession::OwnedStatus::~OwnedStatus() { kxerr::releaseStatus(status); }

// The order matters: the load writes into loadStatus_, the table is cleared, and binding runs only
// on a clean load. A failed load therefore leaves every slot null, and checkEntry then reports the
// load failure.
RoCoSession::RoCoSession() noexcept {
  library_.reset(kxdynlib_load(kLibraryName, kxdynlib_defaultFlags, loadStatus_.status));
  library_.table().clear();
  if (loadStatus_.status.code >= 0) dl::bindRoCoLib(library_.handle(), library_.table(), loadStatus_.status);
  // Points into library_, which lives as long as this object; every method reaches the entries
  // through this pointer.
  table_ = &library_.table();
}

RoCoSession::~RoCoSession() {
  // A failed load leaves destroySession unbound; then no session can have been opened, so there is
  // nothing to destroy.
  if (table_->isBound(dl::k_destroySession)) {
    const auto destroy = table_->get<dl::destroySession_t>(dl::k_destroySession);
    // Iterating over the members' addresses lets each one be nulled in place after it is
    // destroyed.
    for (void** session : {&mainSession_, &resetSession_}) {
      if (*session == nullptr) continue;
      kxerr_Status status = kxerr::freshStatus();
      // Failures are released unread, because a destructor must not throw.
      destroy(*session, &status);
      kxerr::releaseStatus(status);
      *session = nullptr;
    }
  }
  // The library is unloaded by its owner, then the load status text is freed.
}

// Throws a copy so that loadStatus_ keeps its text for later calls and for loadStatus(). When the
// copy fails, only the code is carried over.
void RoCoSession::checkLoaded() const {
  if (loadStatus_.status.code >= 0) return;
  kxerr_Status copy = kxerr::freshStatus();
  if (!kxerr_copyStatus(&copy, &loadStatus_.status)) copy.code = loadStatus_.status.code;
  kxerr::throwStatus(copy);
}

// An unbound entry with a clean load status falls through to the generic raise below.
void RoCoSession::checkEntry(dl::Entry entry) const {
  if (table_->isBound(entry)) return;
  checkLoaded();
  // Not reachable with a consistent table: every unbound entry leaves its failure behind.
  KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound);
}

// Does not test createSession's slot: callers run checkLoaded first, and a clean load status means
// bindRoCoLib recorded no failed lookup.
void* RoCoSession::openLibrarySession() {
  const auto create = table_->get<dl::createSession_t>(dl::k_createSession);
  return callChecked<void*>([&](kxerr_Status* status) {
    // Normally a negative code makes settle throw, so the nullptr below escapes only when the
    // failure was dropped during unwinding.
    void* session = create(status);
    // A failure dropped during unwinding must not leave a half-made session behind.
    return status->code < 0 ? nullptr : session;
  });
}

// Opened once and reused by every later operation until the destructor. A failed open leaves the
// member null, so the next call tries again.
void* RoCoSession::mainSession() {
  checkLoaded();
  if (mainSession_ == nullptr) mainSession_ = openLibrarySession();
  return mainSession_;
}

// Every operation with a library session. A session that could not be made while another
// exception unwinds (its failure dropped) means no call; otherwise the failure was thrown.
#define KXROCO_WITH_SESSION(Result, sessionExpr, body)                                       \
  void* session = (sessionExpr);                                                             \
  if (session == nullptr && std::uncaught_exceptions() > 0) return noResult<Result>();      \
  return callChecked<Result>(body)

// The macro declares session, returns 0 without calling the library when no session could be made
// during unwinding, and otherwise runs the lambda, which captures session by reference, through
// callChecked.
uint32_t RoCoSession::calculateRoute(const char* source, const char* destination, void* attributes) {
  KXROCO_WITH_SESSION(uint32_t, mainSession(), [&](kxerr_Status* status) {
    return table_->get<dl::calculateRoute_t>(dl::k_calculateRoute)(session, source, destination, attributes,
                                                                   status);
  });
}

// Generates the five route operations. Each one passes routeId to the entry named after the method
// through k_##name, and all five share routeOperation_t.
#define KXROCO_ROUTE_OPERATION(name)                                             \
  void RoCoSession::name(uint32_t routeId) {                                     \
    KXROCO_WITH_SESSION(void, mainSession(), [&](kxerr_Status* status) {         \
      table_->get<dl::routeOperation_t>(dl::k_##name)(session, routeId, status); \
    });                                                                          \
  }
KXROCO_ROUTE_OPERATION(reserveRoute)
KXROCO_ROUTE_OPERATION(programRoute)
KXROCO_ROUTE_OPERATION(unprogramRoute)
KXROCO_ROUTE_OPERATION(unreserveRoute)
KXROCO_ROUTE_OPERATION(destroyRoute)
#undef KXROCO_ROUTE_OPERATION

void RoCoSession::resetTerminal(const char* terminal, const char* value) {
  KXROCO_WITH_SESSION(void, mainSession(), [&](kxerr_Status* status) {
    table_->get<dl::resetTerminal_t>(dl::k_resetTerminal)(session, terminal, value, status);
  });
}

uint32_t RoCoSession::calculateResetTerminal(void* first, void* second) {
  KXROCO_WITH_SESSION(uint32_t, mainSession(), [&](kxerr_Status* status) {
    return table_->get<dl::calculateResetTerminal_t>(dl::k_calculateResetTerminal)(session, first, second,
                                                                                   status);
  });
}

void RoCoSession::destroyImmediateRoute(void* first, void* second) {
  KXROCO_WITH_SESSION(void, mainSession(), [&](kxerr_Status* status) {
    table_->get<dl::destroyImmediateRoute_t>(dl::k_destroyImmediateRoute)(session, first, second, status);
  });
}

// Throws the load failure before touching resetSession_, so a failed library never reaches an
// unbound destroySession.
void RoCoSession::initiateDeviceReset(const char* device) {
  checkLoaded();
  // Every reset starts on a library session of its own.
  if (resetSession_ != nullptr) {
    kxerr_Status status = kxerr::freshStatus();
    // A failure while destroying the previous reset session is released unread, so it never blocks
    // the new reset.
    table_->get<dl::destroySession_t>(dl::k_destroySession)(resetSession_, &status);
    kxerr::releaseStatus(status);
    resetSession_ = nullptr;
  }
  // If the open throws, resetSession_ stays null and completeDeviceReset will open its own
  // session.
  resetSession_ = openLibrarySession();
  KXROCO_WITH_SESSION(void, resetSession_, [&](kxerr_Status* status) {
    table_->get<dl::deviceReset_t>(dl::k_initiateDeviceReset)(session, device, status);
  });
}

void RoCoSession::completeDeviceReset(const char* device) {
  checkLoaded();
  // Reuses the session of the preceding initiateDeviceReset. Without one, a new session is opened,
  // so completion still runs, though on a different session than the initiation.
  if (resetSession_ == nullptr) resetSession_ = openLibrarySession();
  KXROCO_WITH_SESSION(void, resetSession_, [&](kxerr_Status* status) {
    table_->get<dl::deviceReset_t>(dl::k_completeDeviceReset)(session, device, status);
  });
}

// The library receives a null-terminated array of C strings, e.g. {"name","type"} becomes
// {"name","type",nullptr}. The pointers refer into attributeNames, which must not change until the
// call returns.
void* RoCoSession::getTerminalNamesAndAttributesForDevice(const char* device,
                                                          const std::vector<std::string>& attributeNames) {
  std::vector<const char*> names;
  names.reserve(attributeNames.size() + 1);
  for (const std::string& name : attributeNames) names.push_back(name.c_str());
  names.push_back(nullptr);
  KXROCO_WITH_SESSION(void*, mainSession(), [&](kxerr_Status* status) {
    return table_->get<dl::getTerminalNamesAndAttributesForDevice_t>(
        dl::k_getTerminalNamesAndAttributesForDevice)(session, device, names.data(), status);
  });
}

// These iterator entries take no status record, so the only failure reported is an unbound entry;
// nothing the library does inside them is checked.
void* RoCoSession::TerminalContainer_begin(void* container) {
  checkEntry(dl::k_TerminalContainer_begin);
  return table_->get<dl::TerminalContainer_begin_t>(dl::k_TerminalContainer_begin)(container);
}

void RoCoSession::TerminalIterator_next(void** iterator) {
  checkEntry(dl::k_TerminalIterator_next);
  table_->get<dl::TerminalIterator_next_t>(dl::k_TerminalIterator_next)(iterator);
}

bool RoCoSession::TerminalIterator_isEnd(void* container, void* iterator) {
  checkEntry(dl::k_TerminalIterator_isEnd);
  return table_->get<dl::TerminalIterator_isEnd_t>(dl::k_TerminalIterator_isEnd)(container, iterator);
}

void RoCoSession::TerminalContainer_destroy(void* container) {
  // Cleanup returns quietly when the entry is unbound, so guards and destructors never throw for a
  // missing library.
  if (!table_->isBound(dl::k_TerminalContainer_destroy)) return;
  table_->get<dl::TerminalContainer_destroy_t>(dl::k_TerminalContainer_destroy)(container);
}

const char* RoCoSession::TerminalIterator_getStringAttribute(void* container, void* iterator,
                                                             const char* name) {
  checkEntry(dl::k_TerminalIterator_getStringAttribute);
  // The returned text stays owned by the library; TerminalEntry copies it at once.
  return callChecked<const char*>([&](kxerr_Status* status) {
    return table_->get<dl::TerminalIterator_getStringAttribute_t>(dl::k_TerminalIterator_getStringAttribute)(
        container, iterator, name, status);
  });
}

bool RoCoSession::TerminalIterator_getBoolAttribute(void* container, void* iterator, const char* name) {
  checkEntry(dl::k_TerminalIterator_getBoolAttribute);
  return callChecked<bool>([&](kxerr_Status* status) {
    return table_->get<dl::TerminalIterator_getBoolAttribute_t>(dl::k_TerminalIterator_getBoolAttribute)(
        container, iterator, name, status);
  });
}

// Needs no library session, only a bound entry.
void* RoCoSession::RouteAttributes_new() {
  checkEntry(dl::k_RouteAttributes_new);
  return callChecked<void*>([&](kxerr_Status* status) {
    return table_->get<dl::RouteAttributes_new_t>(dl::k_RouteAttributes_new)(status);
  });
}

void RoCoSession::RouteAttributes_destroy(void* attributes) {
  // Like TerminalContainer_destroy, this is silent when unbound so that cleanup paths stay free of
  // throws.
  if (!table_->isBound(dl::k_RouteAttributes_destroy)) return;
  table_->get<dl::RouteAttributes_destroy_t>(dl::k_RouteAttributes_destroy)(attributes);
}

void RoCoSession::RouteAttributes_setCalculationTargetState(void* attributes, uint32_t state) {
  checkEntry(dl::k_RouteAttributes_setCalculationTargetState);
  callChecked<void>([&](kxerr_Status* status) {
    table_->get<dl::RouteAttributes_setCalculationTargetState_t>(
        dl::k_RouteAttributes_setCalculationTargetState)(attributes, state, status);
  });
}

uint32_t RoCoSession::validateTerminalURI(const char* terminal) {
  KXROCO_WITH_SESSION(uint32_t, mainSession(), [&](kxerr_Status* status) {
    return table_->get<dl::validateTerminalURI_t>(dl::k_validateTerminalURI)(session, terminal, status);
  });
}

uint32_t RoCoSession::areTerminalURIsEqual(const char* first, const char* second) {
  KXROCO_WITH_SESSION(uint32_t, mainSession(), [&](kxerr_Status* status) {
    return table_->get<dl::areTerminalURIsEqual_t>(dl::k_areTerminalURIsEqual)(session, first, second,
                                                                               status);
  });
}

#undef KXROCO_WITH_SESSION

// If the query throws, no guard exists and its destructor never runs, so nothing is destroyed
// twice.
TerminalContainerGuard::TerminalContainerGuard(RoCoSessionInterface& session, const char* device,
                                               const std::vector<std::string>& attributeNames)
    : session_(session), container_(session.getTerminalNamesAndAttributesForDevice(device, attributeNames)) {}

TerminalContainerGuard::~TerminalContainerGuard() {
  // Every exception is swallowed so that a failing destroy during unwinding cannot terminate the
  // program; a null container is passed on as is.
  try {
    session_.TerminalContainer_destroy(container_);
  } catch (...) {
  }
}

std::string TerminalEntry::getStringAttribute(const char* name) const {
  const char* text = session_.TerminalIterator_getStringAttribute(container_, iterator_, name);
  // A null pointer becomes an empty string, so a missing attribute and an empty one look the same
  // to the caller.
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace rocout
