// The routing adaptor: an outside routing-control framework computes, reserves and programs
// routes on the module through the driver's routing interface, one session per device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kxerr_status.h"
#include "module/routing/TopographyInfo.h"
#include "platform/driver/IONotification.h"
#include "platform/driver/StandaloneInterfaceProxies.h"

namespace kxroco {

class TerminalIteratorInterface {
 public:
  virtual ~TerminalIteratorInterface() = default;
  virtual void next() = 0;
  virtual bool isEnd() = 0;
  // The getters and resetTerminal write their errors into the status and do not throw.
  virtual const char* getStringAttribute(const char* attribute, kxerr_Status* status) = 0;
  virtual bool getBoolAttribute(const char* attribute, kxerr_Status* status) = 0;
  virtual uint32_t getU32Attribute(const char* attribute, kxerr_Status* status) = 0;
  virtual void resetTerminal(const char* mode, kxerr_Status* status) = 0;
};

class RoutingAdaptorSessionInterface {
 public:
  virtual ~RoutingAdaptorSessionInterface() = default;
  virtual void getHandledConstraints(char** out) = 0;
  virtual uint32_t calculateRoute(const char* seeds, const char* destinations, const char* modifiers,
                                  char** out) = 0;
  virtual void reserveRoute(uint32_t ticket, char** conflictsOut) = 0;
  virtual void programRoute(uint32_t ticket) = 0;
  virtual void unprogramRoute(uint32_t ticket) = 0;
  virtual void unreserveRoute(uint32_t ticket) = 0;
  virtual void beginExceptionalRouteDestruction() = 0;
  virtual void destroyRoute(uint32_t ticket) = 0;
  virtual void getRouteTerminalPath(uint32_t ticket, char** out) = 0;
  virtual TerminalIteratorInterface* getAllTerminals() = 0;
  virtual uint32_t calculateResetTerminal(TerminalIteratorInterface* terminal, const char* mode) = 0;
};

}  // namespace kxroco

namespace kxark {

using AllocateFunction = void* (*)(void* previous, uint64_t size);
using DemotionCallback = int32_t (*)(void* context, int32_t reason, kxerr_Status* status);

// The reason the demotion callback is called with.
constexpr int32_t kDemotionReason = 101;
// The cookie of the demotion registration.
constexpr uint32_t kDemotionCookie = 0x80000000u;
// Longest device path accepted, without its terminator.
constexpr size_t kMaxDevicePath = 256;
// Entries of the first conflict array of a reservation.
constexpr uint32_t kConflictCapacity = 8;
// The conflict entry of a refused reservation.
struct ConflictRecord {
  uint64_t sessionId;
  uint32_t ticket;
  uint32_t unused;
};
static_assert(sizeof(ConflictRecord) == 16, "conflict entry size");
static_assert(offsetof(ConflictRecord, ticket) == 8, "conflict ticket offset");

// Entries of the first terminal-path array; raised when a path turned out longer. Shared by
// every session, and raised from any framework thread.
std::atomic<uint32_t>& pathCapacity();

class tDemotionNotification : public vrkhal::nKXAPAL000::tIONotification {
 public:
  tDemotionNotification() = default;
  ~tDemotionNotification() override {}

 private:
  friend class ARKRoutingAdaptorSession;
  friend void dispatchDemotion(int32_t, uint64_t, const void*, uint32_t, nKXAPALS100::tStatus*);

  DemotionCallback callback_ = nullptr;
  void* context_ = nullptr;
  uint32_t inFlight_ = 0;  // callbacks running right now
};

class ARKTerminalIterator;

class ARKRoutingAdaptorSession : public kxroco::RoutingAdaptorSessionInterface {
 public:
  // Starts the reader, opens the device and registers for demotions; any failure is
  // thrown after the reader has been stopped and the device closed.
  ARKRoutingAdaptorSession(const char* deviceInterfacePath, AllocateFunction allocate,
                           DemotionCallback demotionCallback, void* demotionContext);
  // No demotion callback runs once this returns. Must not run on the demotion callback.
  ~ARKRoutingAdaptorSession() override;
  ARKRoutingAdaptorSession(const ARKRoutingAdaptorSession&) = delete;
  ARKRoutingAdaptorSession& operator=(const ARKRoutingAdaptorSession&) = delete;

  void getHandledConstraints(char** out) override;
  uint32_t calculateRoute(const char* seeds, const char* destinations, const char* modifiers, char** out) override;
  void reserveRoute(uint32_t ticket, char** conflictsOut) override;
  void programRoute(uint32_t ticket) override;
  void unprogramRoute(uint32_t ticket) override;
  void unreserveRoute(uint32_t ticket) override;
  void beginExceptionalRouteDestruction() override {}
  void destroyRoute(uint32_t ticket) override;
  void getRouteTerminalPath(uint32_t ticket, char** out) override;
  kxroco::TerminalIteratorInterface* getAllTerminals() override;
  uint32_t calculateResetTerminal(kxroco::TerminalIteratorInterface* terminal, const char* mode) override;

  const TopographyInfo& topography() const { return *topography_; }
  vrkhal::tInterfaceProxy_routing& proxy() { return proxy_; }
  // What the driver knows this session by.
  uint64_t sessionIdentifier() const { return reinterpret_cast<uintptr_t>(this); }
  uint64_t notificationIdentifier() const { return reinterpret_cast<uintptr_t>(&notification_); }

 private:
  // *out = allocate(*out, size), then the text copied in; NULL from the callback throws -52000.
  void handOutText(char** out, const std::string& text);
  void teardown() noexcept;

  vrkhal::tInterfaceProxy_routing proxy_;
  AllocateFunction allocate_;
  const TopographyInfo* topography_ = nullptr;
  std::unique_ptr<vrkhal::nKXAPAL000::tThreadedIONotificationReader> reader_;
  tDemotionNotification notification_;
};

class ARKTerminalIterator : public kxroco::TerminalIteratorInterface {
 public:
  explicit ARKTerminalIterator(ARKRoutingAdaptorSession& session) : session_(session) {}

  void next() override { ++index_; }
  bool isEnd() override { return index_ >= session_.topography().terminalCount; }
  const char* getStringAttribute(const char* attribute, kxerr_Status* status) override;
  bool getBoolAttribute(const char* attribute, kxerr_Status* status) override;
  uint32_t getU32Attribute(const char* attribute, kxerr_Status* status) override;
  void resetTerminal(const char* mode, kxerr_Status* status) override;

  // The current record; NULL at or past the end.
  const TerminalInfo* current() const;
  ARKRoutingAdaptorSession& session() const { return session_; }

 private:
  uint64_t index_ = 0;
  ARKRoutingAdaptorSession& session_;
};

// The reader's callback, on the reader's thread: calls the demotion callback of the live
// session whose notification object the identifier names.
void dispatchDemotion(int32_t kind, uint64_t identifier, const void* payload, uint32_t payloadSize,
                      nKXAPALS100::tStatus* status);

}  // namespace kxark
