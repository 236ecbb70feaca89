// The one door to the outside routing-control library: loads it by name, binds its
// entry points, opens library sessions on first need and turns every failure the
// library reports into kxerr::Exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kxerr_status.h"
#include "module/routing/RoCoLib.h"

namespace rocout {

class RoCoSessionInterface {
 public:
  virtual ~RoCoSessionInterface() = default;
  virtual uint32_t calculateRoute(const char* source, const char* destination, void* attributes) = 0;
  virtual void reserveRoute(uint32_t routeId) = 0;
  virtual void programRoute(uint32_t routeId) = 0;
  virtual void unprogramRoute(uint32_t routeId) = 0;
  virtual void unreserveRoute(uint32_t routeId) = 0;
  virtual void destroyRoute(uint32_t routeId) = 0;
  virtual void resetTerminal(const char* terminal, const char* value) = 0;
  virtual uint32_t calculateResetTerminal(void* first, void* second) = 0;
  virtual void destroyImmediateRoute(void* first, void* second) = 0;
  virtual void initiateDeviceReset(const char* device) = 0;
  virtual void completeDeviceReset(const char* device) = 0;
  virtual void* getTerminalNamesAndAttributesForDevice(const char* device,
                                                       const std::vector<std::string>& attributeNames) = 0;
  virtual void* TerminalContainer_begin(void* container) = 0;
  virtual void TerminalIterator_next(void** iterator) = 0;
  virtual bool TerminalIterator_isEnd(void* container, void* iterator) = 0;
  virtual void TerminalContainer_destroy(void* container) = 0;
  virtual const char* TerminalIterator_getStringAttribute(void* container, void* iterator,
                                                          const char* name) = 0;
  virtual bool TerminalIterator_getBoolAttribute(void* container, void* iterator, const char* name) = 0;
  virtual void* RouteAttributes_new() = 0;
  virtual void RouteAttributes_destroy(void* attributes) = 0;
  virtual void RouteAttributes_setCalculationTargetState(void* attributes, uint32_t state) = 0;
  virtual uint32_t validateTerminalURI(const char* terminal) = 0;
  virtual uint32_t areTerminalURIsEqual(const char* first, const char* second) = 0;
};

class RoCoSession : public RoCoSessionInterface {
 public:
  // Never throws for a missing library or entry point: the failure is kept and reported
  // by every operation that needs the library.
  RoCoSession() noexcept;
  ~RoCoSession() override;
  RoCoSession(const RoCoSession&) = delete;
  RoCoSession& operator=(const RoCoSession&) = delete;

  uint32_t calculateRoute(const char* source, const char* destination, void* attributes) override;
  void reserveRoute(uint32_t routeId) override;
  void programRoute(uint32_t routeId) override;
  void unprogramRoute(uint32_t routeId) override;
  void unreserveRoute(uint32_t routeId) override;
  void destroyRoute(uint32_t routeId) override;
  void resetTerminal(const char* terminal, const char* value) override;
  uint32_t calculateResetTerminal(void* first, void* second) override;
  void destroyImmediateRoute(void* first, void* second) override;
  void initiateDeviceReset(const char* device) override;
  void completeDeviceReset(const char* device) override;
  void* getTerminalNamesAndAttributesForDevice(const char* device,
                                               const std::vector<std::string>& attributeNames) override;
  void* TerminalContainer_begin(void* container) override;
  void TerminalIterator_next(void** iterator) override;
  bool TerminalIterator_isEnd(void* container, void* iterator) override;
  void TerminalContainer_destroy(void* container) override;
  const char* TerminalIterator_getStringAttribute(void* container, void* iterator, const char* name) override;
  bool TerminalIterator_getBoolAttribute(void* container, void* iterator, const char* name) override;
  void* RouteAttributes_new() override;
  void RouteAttributes_destroy(void* attributes) override;
  void RouteAttributes_setCalculationTargetState(void* attributes, uint32_t state) override;
  uint32_t validateTerminalURI(const char* terminal) override;
  uint32_t areTerminalURIsEqual(const char* first, const char* second) override;

  // Outcome of loading and binding (code 0 when the library is usable).
  const kxerr_Status& loadStatus() const noexcept { return loadStatus_.status; }

 private:
  // Holds the load outcome; frees its text last, after the library is unloaded.
  struct OwnedStatus {
    OwnedStatus() noexcept;
    ~OwnedStatus();
    kxerr_Status status;
  };

  void checkLoaded() const;
  void checkEntry(kxrocoapi::dynlib::Entry entry) const;
  void* mainSession();
  void* openLibrarySession();

  void* mainSession_ = nullptr;
  void* resetSession_ = nullptr;
  OwnedStatus loadStatus_;
  kxdynlib::AutoLibWithInterface<kxrocoapi::dynlib::RoCoLib> library_;
  kxrocoapi::dynlib::RoCoLib* table_ = nullptr;
};

// Owns a terminal container of one device; destroyed on every exit.
class TerminalContainerGuard {
 public:
  TerminalContainerGuard(RoCoSessionInterface& session, const char* device,
                         const std::vector<std::string>& attributeNames);
  ~TerminalContainerGuard();
  TerminalContainerGuard(const TerminalContainerGuard&) = delete;
  TerminalContainerGuard& operator=(const TerminalContainerGuard&) = delete;
  void* container() const noexcept { return container_; }

 private:
  RoCoSessionInterface& session_;
  void* container_;
};

// One terminal during an iteration of a container.
class TerminalEntry {
 public:
  TerminalEntry(RoCoSessionInterface& session, void* container, void* iterator) noexcept
      : session_(session), container_(container), iterator_(iterator) {}
  // The library's text, copied before the next call can replace it.
  std::string getStringAttribute(const char* name) const;
  std::string getName() const { return getStringAttribute("name"); }

 private:
  RoCoSessionInterface& session_;
  void* container_;
  void* iterator_;
};

}  // namespace rocout
