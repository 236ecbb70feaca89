/*
 * Keeps the base RF platform routing, except that the external LO serves the "rxLo" and "txLo"
 * temperature sensors and the baseband module supplies part and assembly numbers.
 */
#include "system/sessions/ZavennaRFPlatWith18Session.h"

namespace ZavennaV1HAL {

ZavennaRFPlatWith18Session::ZavennaRFPlatWith18Session(rfplat::RFPlatInterface* baseband,
                                                       rfplat::RFPlatInterface* loIf,
                                                       rfplat::RFPlatInterface* externalLo)
    : ZavennaRFPlatSession(baseband, loIf) {
  // Neither name is in the base lists, so both entries are inserted and getTemperature stops
  // remapping them.
  components_.emplace("rxLo", externalLo);
  components_.emplace("txLo", externalLo);
}

// With an external LO the system is identified by its baseband module.
int32_t ZavennaRFPlatWith18Session::getModulePartNumber(const char* component, int32_t which) {
  return baseband_->getModulePartNumber(component, which);
}

std::string ZavennaRFPlatWith18Session::getModuleAssemblyNumber(const char* component) {
  return baseband_->getModuleAssemblyNumber(component);
}

}  // namespace ZavennaV1HAL
