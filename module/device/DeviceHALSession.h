// The root object of one open LO/IF module: the parsed device descriptor, the FPGA
// session, the module's driver proxy with its device file open, and every sub-session,
// made at open (RF platform, data access) or on the first request of its context kind.
// One device handle is used by one thread at a time; the session takes no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "module/device/DeviceDescriptor.h"

namespace vrkhal {
class tInterfaceProxy_kx7402k;
}
namespace rfplat {
class RFPlatInterface;
}
namespace dataaccesshal {
class DataAccessHALSession;
}
namespace listmodehal {
class ListModeHALSession;
}
namespace reservationhal {
class ReservationSession;
}
namespace LOConfigV1 {
class LOConfigBaseProxyWrapper;
}
namespace RFConfigV1 {
class RFConfigBaseProxyWrapper;
}
namespace BasecardConfigV1 {
class BasecardConfigSession;
}
namespace varnLo {
class varnLoHalSession;
}
namespace settingshal {
class SettingsHALSession;
}
namespace routinghal {
class RoutingHALSession;
}
namespace selfcalhal {
class SelfCalHALSession;
}

namespace kx7402hal {

class AutoFpgaSession;

// List-mode participants registered with the driver beside the side's own id.
constexpr uint16_t kListModeResourceIdAO = 2400;
constexpr uint16_t kListModeResourceIdAI = 2401;
constexpr uint16_t kListModeSharedParticipant = 2404;

constexpr const char* kSelfCalLibrary = "libkxmqt7419cal.so";
constexpr const char* kSelfCalLibraryWith8281 = "libkxmqt7419_8281cal.so";
constexpr int32_t kPid8281Child = 31412;

// What getContext gives for a kind the module does not serve: one fixed, non-NULL address
// that designates no session.
void* unservedContext();

class DeviceHALSession {
 public:
  // Opens the module; throws kxerr::Exception (or a standard exception) and then releases
  // everything it had made.
  DeviceHALSession(SubsystemInstanceType type, const char* descriptorJson);
  // Closes the device file first, then deletes the sub-sessions and the FPGA session.
  ~DeviceHALSession();
  DeviceHALSession(const DeviceHALSession&) = delete;
  DeviceHALSession& operator=(const DeviceHALSession&) = delete;

  // The sub-session of that kind, made on first request and kept; a failed request leaves
  // nothing behind, so a later one tries again.
  void* getContext(uint32_t kind, uint8_t index);
  // "ai/" or "ao/" followed by the index; a "none" session throws std::runtime_error.
  std::string getDeviceContextString() const;

  SubsystemInstanceType type() const { return type_; }
  const std::string& resourceName() const { return resourceName_; }
  bool hasFpgaSession() const { return fpga_ != nullptr; }

 private:
  LOConfigV1::LOConfigBaseProxyWrapper* getLOConfigSession(uint8_t index);
  LOConfigV1::LOConfigBaseProxyWrapper* getSecondLOConfigSession(uint8_t index);
  BasecardConfigV1::BasecardConfigSession* getBasecardConfigSession(uint8_t index);
  RFConfigV1::RFConfigBaseProxyWrapper* getRFConfigSession(uint8_t index);
  listmodehal::ListModeHALSession* getListModeSession(uint8_t index);
  selfcalhal::SelfCalHALSession* getSelfCalSession(uint8_t index);
  routinghal::RoutingHALSession* getRoutingSession(uint8_t index);
  reservationhal::ReservationSession* getReservationSession(uint8_t index);
  settingshal::SettingsHALSession* getSettingsSession();
  varnLo::varnLoHalSession* getVarnLoSession(uint8_t index);

  std::unique_ptr<LOConfigV1::LOConfigBaseProxyWrapper> makeLOConfigSession(uint32_t loIndex);
  void openDataAccess();

  // Declared in the order a failed open releases them backwards: the data-access and RF
  // platform sessions, the FPGA session, the proxy reference, the strings, the descriptor.
  SubsystemInstanceType type_;
  uint32_t index_ = 0;
  DeviceDescriptor descriptor_;
  std::string resourceName_;
  std::string sessionClientName_;
  uint16_t listModeResourceId_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<AutoFpgaSession> fpga_;
  std::unique_ptr<rfplat::RFPlatInterface> rfPlatform_;
  std::unique_ptr<dataaccesshal::DataAccessHALSession> dataAccess_;
  std::unique_ptr<listmodehal::ListModeHALSession> listMode_;
  std::unique_ptr<reservationhal::ReservationSession> reservation_;
  std::unique_ptr<LOConfigV1::LOConfigBaseProxyWrapper> loConfig_;
  std::unique_ptr<LOConfigV1::LOConfigBaseProxyWrapper> secondLoConfig_;
  std::unique_ptr<RFConfigV1::RFConfigBaseProxyWrapper> rfConfig_;
  std::unique_ptr<BasecardConfigV1::BasecardConfigSession> basecardConfig_;
  std::unique_ptr<varnLo::varnLoHalSession> varnLo_;
  std::unique_ptr<settingshal::SettingsHALSession> settings_;
  std::unique_ptr<routinghal::RoutingHALSession> routing_;
  std::unique_ptr<selfcalhal::SelfCalHALSession> selfCal_;
};

// The opaque device handle of a session: its address.
void* handleFromSession(DeviceHALSession* session);
// A NULL handle throws -52005 with the member "sessionPtrFromHandle": "null input".
DeviceHALSession* sessionPtrFromHandle(void* handle);
DeviceHALSession& sessionRefFromHandle(void* handle);

}  // namespace kx7402hal
