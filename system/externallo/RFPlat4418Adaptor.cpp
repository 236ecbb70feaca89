/*
 * Defines every RFPlat4418Adaptor member that the header leaves undefined. Each one throws
 * featureUnsupported at an adaptor error site without touching the policy, and none of them reads
 * its parameters.
 */
#include "system/externallo/RFPlat4418Adaptor.h"

#include "system/externallo/ExternalLoSites.h"

namespace rfplat {

// KXEXTLO_SITE expands __LINE__ where this macro is used, so each member's error records its own
// source line.
#define KXRFP_UNSUPPORTED()                        \
  kxerr::throwAtSite(kxapalerr_featureUnsupported, \
                     KXEXTLO_SITE("RFPlat4418Adaptor", kxapalerr_featureUnsupported))

// The value-returning members build no result, because the throw is the whole body.
std::string RFPlat4418Adaptor::getSerialNumber(const void*, const char*) { KXRFP_UNSUPPORTED(); }
std::string RFPlat4418Adaptor::getFirmwareRev(const char*, const char*) { KXRFP_UNSUPPORTED(); }
void RFPlat4418Adaptor::programFirmwareRevisions(const char*, const char*, uint32_t, uint32_t) {
  KXRFP_UNSUPPORTED();
}
std::string RFPlat4418Adaptor::getOldestCompatibleFirmwareRev(const char*, const char*) {
  KXRFP_UNSUPPORTED();
}
void RFPlat4418Adaptor::getFlashDeviceInfo(int32_t*, int32_t*, int32_t*, const char*) { KXRFP_UNSUPPORTED(); }
void RFPlat4418Adaptor::getPartitionList(uint32_t*, uint32_t*, const char*) { KXRFP_UNSUPPORTED(); }
void RFPlat4418Adaptor::readPartitionTable(void*, uint32_t, uint8_t, const char*) { KXRFP_UNSUPPORTED(); }
void RFPlat4418Adaptor::readPartition(uint32_t, void*, uint32_t*, const char*, uint32_t*) {
  KXRFP_UNSUPPORTED();
}
void RFPlat4418Adaptor::writePartition(uint32_t, const void*, uint32_t, uint8_t, const char*, uint32_t*) {
  KXRFP_UNSUPPORTED();
}
void RFPlat4418Adaptor::deletePartition(uint32_t, const char*, uint32_t*) { KXRFP_UNSUPPORTED(); }
std::string RFPlat4418Adaptor::getModuleRev(const char*) { KXRFP_UNSUPPORTED(); }
// Power consumption is not read from the driver, unlike the temperature, which the header reads
// through the policy.
double RFPlat4418Adaptor::getModulePowerConsumption() { KXRFP_UNSUPPORTED(); }
int32_t RFPlat4418Adaptor::getModulePartNumber(const char*, int32_t) { KXRFP_UNSUPPORTED(); }
std::string RFPlat4418Adaptor::getModuleAssemblyNumber(const char*) { KXRFP_UNSUPPORTED(); }
// Device reset is unsupported here, whereas the LO configuration adaptor resets through message
// kind 10.
void RFPlat4418Adaptor::resetDevice() { KXRFP_UNSUPPORTED(); }
std::vector<std::string> RFPlat4418Adaptor::getAvailablePorts() { KXRFP_UNSUPPORTED(); }
std::vector<rfplat_ConnectedDeviceInfo> RFPlat4418Adaptor::getConnectedDevices() { KXRFP_UNSUPPORTED(); }
int32_t RFPlat4418Adaptor::getDriverInterfaceVersion() { KXRFP_UNSUPPORTED(); }
int32_t RFPlat4418Adaptor::getSiloVariant(const char*) { KXRFP_UNSUPPORTED(); }
// Both firmware-update reservations fail, as do the flash and partition members above.
void RFPlat4418Adaptor::reserveDeviceForFirmwareUpdate() { KXRFP_UNSUPPORTED(); }
void RFPlat4418Adaptor::unreserveDeviceAfterFirmwareUpdate() { KXRFP_UNSUPPORTED(); }
std::string RFPlat4418Adaptor::getDriverAttribute(const char*, uint32_t) { KXRFP_UNSUPPORTED(); }

}  // namespace rfplat
