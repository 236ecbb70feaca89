// One open system device: the factories of the baseband and LO/IF module libraries and the
// system's reservation, RF platform and data-access sessions over them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "system/composition/ResourceFactory.h"

namespace dataaccesshal { class DataAccessHALSession; }
namespace kxwavodynlib { class kxWAVO_API; }
namespace kxWAVOi { class t18ProxyPolicy; }
namespace LOConfigV1 { class ZavennaLOConfig4418Adaptor; }
namespace BasecardConfigV1 { class BasecardConfig4418Adaptor; }
namespace selfcalhal { class SelfCal4418Adaptor; }
namespace rfplat { class RFPlat4418Adaptor; }

namespace ZavennaV1HAL {

enum SubsystemInstanceType : int32_t { kSubsystemAi = 1, kSubsystemAo = 2, kSubsystemNone = 3 };

struct SubsystemInstance {
  SubsystemInstanceType type;
  uint32_t index;
};

struct ModuleConfig {
  std::string resource;       // the module's JSON descriptor
  std::string deviceContext;  // the subsystem-instance text as the caller gave it
  bool simulated = false;
  bool isCalSession = false;
};

class ZavennaDeviceSession {
 public:
  // Builds everything or throws, having released what it built (libraries stay loaded).
  ZavennaDeviceSession(SubsystemInstance instance, const ModuleConfig& baseband, const ModuleConfig& system,
                       const std::string& externalLoResourceName, int32_t productId);
  virtual ~ZavennaDeviceSession();
  ZavennaDeviceSession(const ZavennaDeviceSession&) = delete;
  ZavennaDeviceSession& operator=(const ZavennaDeviceSession&) = delete;

  // The context value of the kind; valid until the session is destroyed.
  virtual void* getContext(uint32_t kind, uint8_t index);

  rfvrkresources::ResourceFactory* basebandFactory() const { return basebandFactory_.get(); }
  rfvrkresources::ResourceFactory* loIfFactory() const { return loIfFactory_.get(); }

  // The external LO's objects; null for a device opened without one.
  kxWAVOi::t18ProxyPolicy* proxyPolicy() const { return policy_.get(); }
  LOConfigV1::ZavennaLOConfig4418Adaptor* loAdaptor() const { return loAdaptor_.get(); }
  BasecardConfigV1::BasecardConfig4418Adaptor* basecardAdaptor() const { return basecardAdaptor_.get(); }
  selfcalhal::SelfCal4418Adaptor* selfCalAdaptor() const { return selfCalAdaptor_.get(); }
  rfplat::RFPlat4418Adaptor* rfPlatAdaptor() const { return rfPlatAdaptor_.get(); }

 private:
  // Members in declaration order; destruction runs backwards, so every referrer goes before
  // what it refers to and each factory closes its module's device last.
  std::unique_ptr<rfvrkresources::ResourceFactory> basebandFactory_;
  std::unique_ptr<rfvrkresources::ResourceFactory> loIfFactory_;
  // The external LO: its driver table, the driver session (closed after its users) and the
  // adaptors over it.
  std::unique_ptr<kxwavodynlib::kxWAVO_API> wavoApi_;
  std::unique_ptr<kxWAVOi::t18ProxyPolicy> policy_;
  std::unique_ptr<LOConfigV1::ZavennaLOConfig4418Adaptor> loAdaptor_;
  std::unique_ptr<BasecardConfigV1::BasecardConfig4418Adaptor> basecardAdaptor_;
  std::unique_ptr<selfcalhal::SelfCal4418Adaptor> selfCalAdaptor_;
  std::unique_ptr<rfplat::RFPlat4418Adaptor> rfPlatAdaptor_;
  SubsystemInstance instance_;
  ModuleConfig basebandConfig_;
  ModuleConfig systemConfig_;
  std::string subsystemName_;
  std::unique_ptr<rfplat::RFPlatInterface> rfPlat_;
  std::unique_ptr<dataaccesshal::DataAccessHALSession> dataAccess_;
  std::unique_ptr<reservationhal::ReservationHALInterface> reservation_;
};

}  // namespace ZavennaV1HAL
