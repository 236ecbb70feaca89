// Fixture of the reservation tests: the simulated driver with the module's method tables
// and its reservation model, the module's proxy over one simulated device file, and the
// deliverable loaded by name with its reservation_ functions looked up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/ModuleTestSupport.h"
#include "module/reservation/ReservationSession.h"
#include "reservation.h"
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
  KXMODTEST_EXPORTS(RESTEST_ALL)
};

using kxmodtest::codeOf;
using kxmodtest::fieldAt;

class ReservationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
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

  void loadLibrary() { kxmodtest::loadDeliverable(lib_, x_); }

  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kReservation); }

  kxsim::SimDriver sim_;
  kxsim::SimReservation model_{sim_};
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<reservationhal::ReservationSession> session_;
  void* lib_ = nullptr;
  Exports x_;
};

}  // namespace restest
