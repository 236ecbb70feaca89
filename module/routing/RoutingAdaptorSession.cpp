/*
 * Connects the routing-control framework to the driver: the session owns the device proxy, the
 * topography found by the driver's topography name, and a threaded notification reader whose
 * demotion messages are forwarded to the caller's callback. Construction builds the reader,
 * registers the demotion object in a process-wide table, opens the device, reads the topography
 * and enables notification; teardown undoes this in reverse and is also the failure path of
 * construction. Route operations pass tickets to the proxy, turn fatal statuses into exceptions
 * and hand JSON texts out through the caller's allocate function. The terminal iterator walks the
 * topography's terminal table and reports faults through a status instead of throwing.
 */
#include "module/routing/RoutingAdaptorSession.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "families/ErrorSite.h"
#include "module/routing/RouteCalculation.h"
#include "module/ModuleCodes.h"
#include "platform/base/ExitHook.h"
#include "platform/error/Exception.h"

namespace kxark {

namespace {

// The demotion objects of the live sessions, by identifier. A message is handed on only when
// its identifier names one of them, so the driver's echo is never dereferenced blindly and a
// session being destroyed cannot be reached any more.
struct LiveDemotions {
  // The mutex guards byIdentifier and the inFlight_ count of every registered notification; idle
  // is signalled when a count drops to zero, which teardown waits for.
  std::mutex mutex;
  std::condition_variable idle;
  std::unordered_map<uint64_t, tDemotionNotification*> byIdentifier;
};

// A forked child leaves it: a close of its parent's may have been waiting on it, and
// destroying a condition with a waiter blocks for good.
LiveDemotions& live() {
  static kxhtl::ProcessOwned<LiveDemotions> table;
  return table.get();
}

// Replies can name more entries than were offered; beyond this many the reply is taken as
// corrupt rather than trusted with an allocation of its size.
constexpr uint32_t kMaxReplyEntries = 1u << 16;

// The status is copied into a thrower whose scope ends at the closing brace, which is where the
// error is raised.
[[noreturn]] void throwApal(const nKXAPALS100::tStatus& status) {
  {
    kxerr::ApalStatusThrower failure;
    static_cast<nKXAPALS100::tStatus&>(failure) = status;
  }
  // The thrower threw unless the status held no error, which callers rule out.
  KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
}

void throwIfFatal(const nKXAPALS100::tStatus& status) {
  if (status.isFatal()) throwApal(status);
}

// "default" 0, "floating" 1, anything else -1 (exact comparison).
int32_t resetMode(const char* mode) {
  if (mode == nullptr) return -1;
  if (std::strcmp(mode, "default") == 0) return 0;
  if (std::strcmp(mode, "floating") == 0) return 1;
  return -1;
}

}  // namespace

// One capacity shared by all sessions of the process; getRouteTerminalPath only ever raises it, so
// a path length seen once is asked for on the first try afterwards.
std::atomic<uint32_t>& pathCapacity() {
  static std::atomic<uint32_t> capacity{32};
  return capacity;
}

void dispatchDemotion(int32_t kind, uint64_t identifier, const void* payload, uint32_t payloadSize,
                      nKXAPALS100::tStatus* status) {
  static_cast<void>(payload);
  static_cast<void>(payloadSize);
  // Only the first notification kind, with a nonzero identifier and no fatal status, is handed on;
  // the payload is never read.
  if (kind != vrkhal::nKXAPAL000::kIONotificationKindFirst || identifier == 0) return;
  if (status != nullptr && status->isFatal()) return;

  LiveDemotions& table = live();
  std::unique_lock<std::mutex> lock(table.mutex);
  const auto found = table.byIdentifier.find(identifier);
  if (found == table.byIdentifier.end()) return;
  tDemotionNotification& notification = *found->second;
  // Callback and context are read under the lock; raising inFlight_ before unlocking makes
  // teardown wait, so the notification object stays alive while the lock is released.
  const DemotionCallback callback = notification.callback_;
  void* const context = notification.context_;
  if (callback == nullptr) return;
  ++notification.inFlight_;
  // The callback runs unlocked, so other dispatches and registrations are not held up while it
  // works.
  lock.unlock();

  kxerr_Status callbackStatus = kxerr::freshStatus();
  try {
    callback(context, kDemotionReason, &callbackStatus);
  } catch (...) {
    // Nothing may unwind through the reader's thread.
  }
  kxerr::releaseStatus(callbackStatus);

  lock.lock();
  // Only the last callback to finish wakes the waiters.
  if (--notification.inFlight_ == 0) table.idle.notify_all();
}

ARKRoutingAdaptorSession::ARKRoutingAdaptorSession(const char* deviceInterfacePath, AllocateFunction allocate,
                                                   DemotionCallback demotionCallback, void* demotionContext)
    : allocate_(allocate) {
  if (allocate_ == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  {
    nKXAPALS100::tStatus status;
    // The reader is made outside the try: when it fails nothing else exists yet, so resetting it
    // is all there is to undo.
    reader_ = std::make_unique<vrkhal::nKXAPAL000::tThreadedIONotificationReader>(0, &dispatchDemotion, status);
    if (status.isFatal()) {
      reader_.reset();
      throwApal(status);
    }
  }
  try {
    {
      LiveDemotions& table = live();
      std::lock_guard<std::mutex> lock(table.mutex);
      notification_.callback_ = demotionCallback;
      notification_.context_ = demotionContext;
      // Registered before the device is opened; if a later step throws, teardown erases the entry
      // again.
      table.byIdentifier.emplace(notificationIdentifier(), &notification_);
    }

    if (deviceInterfacePath == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
    char path[kMaxDevicePath + 1] = {};
    // strnlen scans at most one byte beyond the limit, so an over-long or unterminated path is
    // rejected without reading further; the zeroed buffer supplies the terminator.
    const size_t length = strnlen(deviceInterfacePath, kMaxDevicePath + 1);
    if (length > kMaxDevicePath) KXHAL_RAISE(kxapalerr_invalidParameter);
    std::memcpy(path, deviceInterfacePath, length);
    {
      kxerr::ApalStatusThrower status;
      proxy_.open(path, status);
    }

    char name[129] = {};
    {
      kxerr::ApalStatusThrower status;
      proxy_.routing_getTopographyName(name, 128, status);
    }
    name[128] = '\0';  // never read beyond the driver's 128 bytes
    topography_ = findTopography(name);

    nKXAPALS100::tStatus status;
    // Enabled as the last step, after the device is open and topography_ is set.
    notification_.enable(*reader_, proxy_, kDemotionCookie, status);
    throwIfFatal(status);
  } catch (...) {
    // teardown copes with a partly built session: it withdraws the entry, disables the
    // notification only when registered, closes the proxy and stops the reader.
    teardown();
    throw;
  }
}

ARKRoutingAdaptorSession::~ARKRoutingAdaptorSession() { teardown(); }

void ARKRoutingAdaptorSession::teardown() noexcept {
  {
    // Withdrawn first, so that no further callback starts for this session; then wait for
    // one that is running.
    LiveDemotions& table = live();
    std::unique_lock<std::mutex> lock(table.mutex);
    table.byIdentifier.erase(notificationIdentifier());
    // After the erase no new callback can start for this session, so the count can only fall, and
    // the wait ends once running callbacks return.
    table.idle.wait(lock, [this] { return notification_.inFlight_ == 0; });
  }
  if (notification_.isRegistered()) notification_.disable();
  proxy_.close();
  reader_.reset();  // stops and joins the thread
}

void ARKRoutingAdaptorSession::handOutText(char** out, const std::string& text) {
  if (out == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // allocate_ receives the caller's current block and the rounded size, e.g. 256 for a text of up
  // to 255 bytes and 512 for one of 300. *out is written before the null check, so on failure the
  // caller sees NULL.
  void* block = allocate_(*out, handOutSize(text));
  *out = static_cast<char*>(block);
  if (block == nullptr) KXHAL_RAISE(nKXAPALS100::tStatus::kMemoryFull);
  std::memcpy(block, text.c_str(), text.size() + 1);
}

void ARKRoutingAdaptorSession::getHandledConstraints(char** out) { handOutText(out, handledConstraintsText()); }

uint32_t ARKRoutingAdaptorSession::calculateRoute(const char* seeds, const char* destinations,
                                                  const char* modifiers, char** out) {
  if (out == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const RouteRequest request = parseRouteRequest(*topography_, seeds, destinations, modifiers);
  // Without seeds or destinations, or when parsing found the request unsatisfiable, the driver is
  // not called: the result is an empty list and word 0.
  if (request.seeds.empty() || request.destinations.empty() || request.unsatisfiable) {
    handOutText(out, "[]");
    return 0;
  }

  std::vector<RouteResultRecord> results(request.destinations.size() * kResultsPerDestination);
  // count goes in as the room in results and comes back as the number of records filled; two are
  // prepared per destination, so 3 destinations give room for 6.
  uint32_t count = static_cast<uint32_t>(results.size());
  nKXAPALS100::tStatus status;
  const uint32_t word = proxy_.routing_calculateRoute(
      sessionIdentifier(), request.seeds.data(), static_cast<uint32_t>(request.seeds.size()),
      request.destinations.data(), static_cast<uint32_t>(request.destinations.size()), request.flags, results.data(),
      count, status);
  if (status.isFatal()) {
    // The caller still receives a valid empty list before the driver's error is thrown.
    handOutText(out, "[]");
    throwApal(status);
  }
  if (count > kMaxReplyEntries) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  results.resize(count);
  handOutText(out, routeListText(*topography_, results));
  return word;
}

void ARKRoutingAdaptorSession::reserveRoute(uint32_t ticket, char** conflictsOut) {
  std::vector<ConflictRecord> conflicts(kConflictCapacity);
  uint32_t count = kConflictCapacity;
  nKXAPALS100::tStatus status;
  proxy_.routing_reserveRoute(ticket, conflicts.data(), count, status);
  // Success hands nothing out and leaves *conflictsOut untouched; every fatal status throws at the
  // end.
  if (!status.isFatal()) return;
  if (status.code == kRouteReservationConflict) {
    // Entries past those the driver could fill stay zero; a count beyond any sane reply is
    // cut rather than allocated.
    conflicts.resize(count < kMaxReplyEntries ? count : kMaxReplyEntries);
    // Each conflict becomes one object, e.g. [{"sessionId":7,"ticket":3}] for a single entry;
    // other fatal codes throw without a text.
    std::string text = "[";
    for (size_t i = 0; i < conflicts.size(); ++i) {
      if (i != 0) text += ',';
      text += "{\"sessionId\":" + std::to_string(conflicts[i].sessionId) +
              ",\"ticket\":" + std::to_string(conflicts[i].ticket) + "}";
    }
    text += ']';
    handOutText(conflictsOut, text);
  }
  throwApal(status);
}

void ARKRoutingAdaptorSession::programRoute(uint32_t ticket) {
  // The thrower raises the driver's error as it leaves scope; the next three operations work the
  // same way.
  kxerr::ApalStatusThrower status;
  proxy_.routing_programRoute(ticket, status);
}

void ARKRoutingAdaptorSession::unprogramRoute(uint32_t ticket) {
  kxerr::ApalStatusThrower status;
  proxy_.routing_unprogramRoute(ticket, status);
}

void ARKRoutingAdaptorSession::unreserveRoute(uint32_t ticket) {
  kxerr::ApalStatusThrower status;
  proxy_.routing_unreserveRoute(ticket, status);
}

void ARKRoutingAdaptorSession::destroyRoute(uint32_t ticket) {
  kxerr::ApalStatusThrower status;
  proxy_.routing_destroyRoute(ticket, status);
}

void ARKRoutingAdaptorSession::getRouteTerminalPath(uint32_t ticket, char** out) {
  if (out == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  std::atomic<uint32_t>& capacity = pathCapacity();
  // The first try uses the shared capacity, which is 32 until some path has proved longer.
  std::vector<uint32_t> ids(capacity.load(std::memory_order_relaxed));
  uint32_t count = static_cast<uint32_t>(ids.size());
  {
    nKXAPALS100::tStatus status;
    proxy_.routing_getRouteTerminalPath(ticket, ids.data(), count, status);
    // On bufferTooSmall, count holds the length needed; the buffer is grown to it and the call
    // repeated once, with a second failure throwing.
    if (status.code == kxapalerr_bufferTooSmall) {
      if (count > kMaxReplyEntries) throwApal(status);
      ids.assign(count, 0);
      uint32_t known = capacity.load(std::memory_order_relaxed);
      // compare_exchange_weak reloads known when it fails, so the loop ends once the shared value
      // is at least count, whether stored here or by another thread. Example: capacity 32 and a
      // path of 40 terminals leave it at 40.
      while (count > known && !capacity.compare_exchange_weak(known, count, std::memory_order_relaxed)) {
      }
      nKXAPALS100::tStatus again;
      proxy_.routing_getRouteTerminalPath(ticket, ids.data(), count, again);
      throwIfFatal(again);
    } else {
      throwIfFatal(status);
    }
  }
  if (count > kMaxReplyEntries) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  ids.resize(count);

  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) text += ',';
    appendJsonString(text, terminalNameById(*topography_, ids[i]));
  }
  text += ']';
  handOutText(out, text);
}

kxroco::TerminalIteratorInterface* ARKRoutingAdaptorSession::getAllTerminals() {
  // Allocated with new and handed to the caller; it reads this session's topography through its
  // session reference, so it must not outlive the session.
  return new ARKTerminalIterator(*this);
}

uint32_t ARKRoutingAdaptorSession::calculateResetTerminal(kxroco::TerminalIteratorInterface* terminal,
                                                          const char* mode) {
  const int32_t modeValue = resetMode(mode);
  if (modeValue < 0) KXHAL_RAISE(kxpalerr_badSelector);
  // The iterator must be this adaptor's own kind and belong to this session, so its record comes
  // from this session's topography.
  auto* iterator = dynamic_cast<ARKTerminalIterator*>(terminal);
  if (iterator == nullptr || &iterator->session() != this) KXHAL_RAISE(kxapalerr_invalidParameter);
  const TerminalInfo* record = iterator->current();
  if (record == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  kxerr::ApalStatusThrower status;
  return proxy_.routing_calculateResetTerminal(sessionIdentifier(), record->id, static_cast<uint32_t>(modeValue),
                                               status);
}

const TerminalInfo* ARKTerminalIterator::current() const {
  const TopographyInfo& topography = session_.topography();
  // An index at or past terminalCount means the iterator stands beyond the table and has no
  // current record.
  return index_ < topography.terminalCount ? &topography.terminals[index_] : nullptr;
}

namespace {

// The getters never read past the table: at its end they report -52005; an attribute the
// terminal does not have is a bad selector.
template <class T>
T readAttribute(const TerminalInfo* record, const char* attribute, kxerr_Status* status,
                bool (*lookup)(const TerminalInfo&, const char*, T*)) {
  // Both failures set the status and return a value-initialised T, so a caller that ignores the
  // status gets a null string, false or 0.
  if (record == nullptr) {
    kxerr_setCodeWithLocation(status, kxapalerr_invalidParameter, KXHAL_SITE(kxapalerr_invalidParameter),
                              nullptr);
    return T{};
  }
  T value{};
  if (!lookup(*record, attribute, &value)) {
    kxerr_setCodeWithLocation(status, kxpalerr_badSelector, KXHAL_SITE(kxpalerr_badSelector), nullptr);
    return T{};
  }
  return value;
}

}  // namespace

const char* ARKTerminalIterator::getStringAttribute(const char* attribute, kxerr_Status* status) {
  return readAttribute<const char*>(current(), attribute, status, &stringAttribute);
}

bool ARKTerminalIterator::getBoolAttribute(const char* attribute, kxerr_Status* status) {
  return readAttribute<bool>(current(), attribute, status, &boolAttribute);
}

uint32_t ARKTerminalIterator::getU32Attribute(const char* attribute, kxerr_Status* status) {
  return readAttribute<uint32_t>(current(), attribute, status, &u32Attribute);
}

void ARKTerminalIterator::resetTerminal(const char* mode, kxerr_Status* status) {
  const int32_t modeValue = resetMode(mode);
  if (modeValue < 0) {
    kxerr_setCodeWithLocation(status, kxpalerr_badSelector, KXHAL_SITE(kxpalerr_badSelector), nullptr);
    return;
  }
  const TerminalInfo* record = current();
  if (record == nullptr) {
    kxerr_setCodeWithLocation(status, kxapalerr_invalidParameter, KXHAL_SITE(kxapalerr_invalidParameter),
                              nullptr);
    return;
  }
  nKXAPALS100::tStatus apal;
  kxerr::convertToApalStatus(*status, apal);
  // A fatal status coming in stops the reset before the driver is called.
  if (apal.isFatal()) return;
  session_.proxy().routing_resetTerminal(record->id, static_cast<uint32_t>(modeValue), apal);
  // The caller's own code came in through the platform status; only a code it gained is
  // carried back, with its location.
  if (apal.code != status->code) kxerr::convertApalStatus(apal, *status);
}

}  // namespace kxark
