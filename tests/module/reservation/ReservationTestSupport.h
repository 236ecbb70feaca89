// Fixture of the reservation tests: the simulated driver with the module's method tables
// and its reservation model, the module's proxy over one simulated device file, and the
// deliverable loaded by name with its reservation_ functions looked up.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "module/reservation/ReservationSession.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/error/Exception.h"
#include "reservation.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimReservationListMode.h"

namespace restest {

constexpr uint8_t kReservation = 0x55;
constexpr int32_t kNullPtrForCApi = -1074097937;

struct Exports {
#define RESTEST_ALL(X)                                                                                      \
  X(reservation_open) X(reservation_close) X(reservation_findReservationPolicyIDDescriptor)                 \
  X(reservation_findReservationClientIDDescriptor) X(reservation_findReservationPolicyID)                   \
  X(reservation_findDeviceActivityContextID) X(reservation_getReservationClientID)                          \
  X(reservation_getNumOfReservableChildIDs) X(reservation_findReservableChildIDs) X(reservation_reserve)    \
  X(reservation_release) X(reservation_deferReleaseUntilIdle) X(reservation_setReservationCache)            \
  X(reservation_reserveCache) X(reservation_releaseCache) X(reservation_deferReleaseCacheUntilIdle)         \
  X(reservation_setIsListModeActive) X(reservation_releaseIdleResources)
#define RESTEST_FN(name) decltype(&::name) name = nullptr;
  RESTEST_ALL(RESTEST_FN)
#undef RESTEST_FN

  bool load(void* lib) {
    bool all = true;
#define RESTEST_SYM(name)                                        \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && name != nullptr;
    RESTEST_ALL(RESTEST_SYM)
#undef RESTEST_SYM
    return all;
  }
};

// The code of what `body` throws, 0 when it returns; `detail` receives the JSON detail.
template <class Body>
int32_t codeOf(Body&& body, std::string* detail = nullptr) {
  try {
    body();
    return 0;
  } catch (const kxerr::Exception& e) {
    if (detail != nullptr) *detail = e.what();
    return e.status.code;
  }
}

class ReservationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    proxy_ = std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
    nKXAPALS100::tStatus status;
    proxy_->open(path_.c_str(), status);
    ASSERT_EQ(status.code, 0);
  }

  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  std::shared_ptr<vrkhal::iInterfaceProxy_reservation> face() { return proxy_; }

  // A session registered as a new client (clientID 0) or joined to `clientID`; the call log
  // starts empty afterwards.
  reservationhal::ReservationSession* makeSession(const char* descriptor = "{}", uint32_t clientID = 0) {
    session_ = std::make_unique<reservationhal::ReservationSession>(face(), descriptor, clientID);
    sim_.clearCalls();
    return session_.get();
  }

  void loadLibrary() {
    lib_ = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    ASSERT_TRUE(x_.load(lib_));
  }

  std::vector<uint8_t> methods() const {
    std::vector<uint8_t> out;
    for (auto& c : sim_.calls())
      if (c.interfaceId == kReservation) out.push_back(c.method);
    return out;
  }

  kxsim::SimDriver sim_;
  kxsim::SimReservation model_{sim_};
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<reservationhal::ReservationSession> session_;
  void* lib_ = nullptr;
  Exports x_;
};

template <class T>
T fieldAt(const std::vector<uint8_t>& block, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= block.size()) std::memcpy(&v, block.data() + offset, sizeof(T));
  return v;
}

}  // namespace restest
