// The RF platform of a system with external LO: as without one, except that the LO sensors
// "rxLo" and "txLo" are the external LO's and part and assembly numbers come from the
// baseband module.
#pragma once

#include <string>

#include "system/sessions/ZavennaRFPlatSession.h"

namespace ZavennaV1HAL {

class ZavennaRFPlatWith18Session : public ZavennaRFPlatSession {
 public:
  // None is owned: the factories and the device session own them and outlive this session.
  ZavennaRFPlatWith18Session(rfplat::RFPlatInterface* baseband, rfplat::RFPlatInterface* loIf,
                             rfplat::RFPlatInterface* externalLo);

  int32_t getModulePartNumber(const char* component, int32_t which) override;
  std::string getModuleAssemblyNumber(const char* component) override;
};

}  // namespace ZavennaV1HAL
