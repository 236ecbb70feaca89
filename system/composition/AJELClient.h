// The session-registration client: our binding to the outside registration library
// libkxajel.so, loaded by name when a client is made and unloaded when it goes. Every
// operation takes the caller's status last and does nothing once that status holds an error;
// a library that could not be loaded, or lacks a name, fails nothing until an operation copies
// its load status into the caller's.
#pragma once

#include <cstdint>
#include <memory>

#include "kxerr_status.h"

namespace ajel_wrapper {

class AJELClientInterfaceWrapper {
 public:
  virtual ~AJELClientInterfaceWrapper() = default;
  virtual void registerSession(uint32_t first, uint32_t second, uint32_t third, uintptr_t fourth,
                               uintptr_t fifth, uintptr_t sixth, kxerr_Status* status) = 0;
  virtual uintptr_t registerSessionGetKey(uint32_t first, uint32_t second, uintptr_t third, uintptr_t fourth,
                                          uintptr_t fifth, kxerr_Status* status) = 0;
  virtual void unregisterSession(uint32_t session, kxerr_Status* status) = 0;
  virtual uintptr_t getRefTimestamp(uint32_t first, uint32_t second, uintptr_t third, uintptr_t fourth,
                                    kxerr_Status* status) = 0;
  virtual void registerRemoteSession(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                                     uintptr_t fifth, uintptr_t sixth, kxerr_Status* status) = 0;
  virtual void unregisterRemoteSession(uint32_t session, kxerr_Status* status) = 0;
  virtual void getServerSessionFromRemoteClientSession(uint32_t session, uintptr_t out,
                                                       kxerr_Status* status) = 0;
  virtual void getRemoteClientSessionFromServerSession(uint32_t session, uintptr_t out,
                                                       kxerr_Status* status) = 0;
};

// The library's eight functions, in the client's slot order.
struct AJELClientFunctions {
  void (*registerSession)(uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t,
                          kxerr_Status*) = nullptr;
  uintptr_t (*registerSessionGetKey)(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t,
                                     kxerr_Status*) = nullptr;
  void (*unregisterSession)(uint32_t, kxerr_Status*) = nullptr;
  uintptr_t (*getRefTimestamp)(uint32_t, uint32_t, uintptr_t, uintptr_t, kxerr_Status*) = nullptr;
  void (*registerRemoteSession)(uint32_t, uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t,
                                kxerr_Status*) = nullptr;
  void (*unregisterRemoteSession)(uint32_t, kxerr_Status*) = nullptr;
  void (*getServerSessionFromRemoteClientSession)(uint32_t, uintptr_t, kxerr_Status*) = nullptr;
  void (*getRemoteClientSessionFromServerSession)(uint32_t, uintptr_t, kxerr_Status*) = nullptr;
};

class AJELClientFunctionsInitializer {
 public:
  virtual ~AJELClientFunctionsInitializer() = default;
  // True when the library loaded whole; otherwise the load status replaces the caller's.
  virtual bool getStatus(kxerr_Status* status) = 0;
};

// Loads the library and resolves the names in order; the first failure stops the rest.
class AJELClientFunctionsInitializerImpl final : public AJELClientFunctionsInitializer {
 public:
  explicit AJELClientFunctionsInitializerImpl(AJELClientFunctions& functions);
  ~AJELClientFunctionsInitializerImpl() override;
  AJELClientFunctionsInitializerImpl(const AJELClientFunctionsInitializerImpl&) = delete;
  AJELClientFunctionsInitializerImpl& operator=(const AJELClientFunctionsInitializerImpl&) = delete;
  bool getStatus(kxerr_Status* status) override;

 private:
  void* library_ = nullptr;
  kxerr_Status loadStatus_;
};

class AJELClientInterfaceWrapperImpl final : public AJELClientInterfaceWrapper {
 public:
  // Never throws for a missing library or name.
  AJELClientInterfaceWrapperImpl();
  ~AJELClientInterfaceWrapperImpl() override = default;
  AJELClientInterfaceWrapperImpl(const AJELClientInterfaceWrapperImpl&) = delete;
  AJELClientInterfaceWrapperImpl& operator=(const AJELClientInterfaceWrapperImpl&) = delete;

  void registerSession(uint32_t first, uint32_t second, uint32_t third, uintptr_t fourth, uintptr_t fifth,
                       uintptr_t sixth, kxerr_Status* status) override;
  uintptr_t registerSessionGetKey(uint32_t first, uint32_t second, uintptr_t third, uintptr_t fourth,
                                  uintptr_t fifth, kxerr_Status* status) override;
  void unregisterSession(uint32_t session, kxerr_Status* status) override;
  uintptr_t getRefTimestamp(uint32_t first, uint32_t second, uintptr_t third, uintptr_t fourth,
                            kxerr_Status* status) override;
  void registerRemoteSession(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                             uintptr_t fifth, uintptr_t sixth, kxerr_Status* status) override;
  void unregisterRemoteSession(uint32_t session, kxerr_Status* status) override;
  void getServerSessionFromRemoteClientSession(uint32_t session, uintptr_t out,
                                               kxerr_Status* status) override;
  void getRemoteClientSessionFromServerSession(uint32_t session, uintptr_t out,
                                               kxerr_Status* status) override;

 private:
  // True when the function may be called: the caller's status holds no error and the library
  // loaded (else its load status is now the caller's).
  bool ready(kxerr_Status* status);

  AJELClientFunctions functions_;
  std::unique_ptr<AJELClientFunctionsInitializer> loader_;
};

}  // namespace ajel_wrapper

namespace rfvrkresources {

// The client of a module without trigger-clock synchronization: loads nothing, writes no
// status, answers 0.
class AJELClientInterfaceWrapperNull final : public ajel_wrapper::AJELClientInterfaceWrapper {
 public:
  void registerSession(uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t,
                       kxerr_Status*) override {}
  uintptr_t registerSessionGetKey(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t,
                                  kxerr_Status*) override {
    return 0;
  }
  void unregisterSession(uint32_t, kxerr_Status*) override {}
  uintptr_t getRefTimestamp(uint32_t, uint32_t, uintptr_t, uintptr_t, kxerr_Status*) override { return 0; }
  void registerRemoteSession(uint32_t, uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t,
                             kxerr_Status*) override {}
  void unregisterRemoteSession(uint32_t, kxerr_Status*) override {}
  void getServerSessionFromRemoteClientSession(uint32_t, uintptr_t, kxerr_Status*) override {}
  void getRemoteClientSessionFromServerSession(uint32_t, uintptr_t, kxerr_Status*) override {}
};

}  // namespace rfvrkresources
