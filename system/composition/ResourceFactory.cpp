#include "system/composition/ResourceFactory.h"

#include "families/ErrorSite.h"
#include "families/reservation/ReservationHALInterface.h"
#include "families/rfplat/RFPlatInterface.h"
#include "system/binding/HALResources.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/RFPlatProxy.h"
#include "system/proxies/ReservationHALProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kRFPlatContext = 11;
constexpr uint32_t kReservationContext = 28;

// A family whose objects this factory does not make yet.
[[noreturn]] void notYetServed() { KXHAL_RAISE(kxapalerr_featureUnsupported); }

}  // namespace

ResourceFactory::ResourceFactory(const Config& config) : config_(config) {
  if (!config_.simulated) resources_ = getHALResources(config_.libraryFileName);
  getDeviceHAL();
  if (config_.simulated) {
    hasDaughtercard_ = true;
    return;
  }
  // Members made so far are released by their own destructors if this throws: the RF
  // platform before the device, so the library sees its family closed first.
  hasDaughtercard_ = !getRFPlat()->getModuleRev("daughtercard").empty();
}

ResourceFactory::~ResourceFactory() = default;

void* ResourceFactory::contextFor(uint32_t kind, uint8_t index) { return getDeviceHAL()->getContext(kind, index); }

devicehal::DeviceHALInterface* ResourceFactory::getDeviceHAL() {
  if (!device_) {
    if (config_.simulated) {
      device_ = std::make_unique<devicehal::DeviceHALNull>();
    } else {
      device_ = std::make_unique<devicehal::DeviceHALProxy>(&resources_->device.table, config_.resourceName.c_str(),
                                                            config_.deviceContext.c_str());
    }
  }
  return device_.get();
}

rfplat::RFPlatInterface* ResourceFactory::getRFPlat() {
  if (!rfPlat_) {
    // The simulated factory's null RF platform comes with the RF platform family.
    if (config_.simulated) notYetServed();
    void* context = contextFor(kRFPlatContext);
    rfPlat_ = std::make_shared<rfplat::RFPlatProxy>(&resources_->rfplat.table, config_.resourceName.c_str(), context);
  }
  return rfPlat_.get();
}

rfplat::RFPlatInterface* ResourceFactory::getDaughtercardRFPlat() {
  if (!daughtercardRFPlat_) {
    if (config_.simulated || !hasDaughtercard_) notYetServed();
    getRFPlat();
    daughtercardRFPlat_ = rfPlat_;
  }
  return daughtercardRFPlat_.get();
}

reservationhal::ReservationHALInterface* ResourceFactory::getReservationHAL() {
  if (!reservation_) {
    if (config_.simulated) notYetServed();
    void* context = contextFor(kReservationContext);
    reservation_ = std::make_unique<reservationhal::ReservationHALProxy>(&resources_->reservation.table,
                                                                         config_.resourceName.c_str(), context);
  }
  return reservation_.get();
}

// The other families' getters come with their families.
LOConfigV1::LOConfigHALInterface* ResourceFactory::getLOConfigHAL() { notYetServed(); }
LOConfigV1::LOConfigHALInterface* ResourceFactory::getSecondLOConfigHAL() { notYetServed(); }
RFConfigV1::RFConfigHALInterface* ResourceFactory::getRFConfigHAL() { notYetServed(); }
IQConfigV1::IQConfigHALInterface* ResourceFactory::getIQConfigHAL() { notYetServed(); }
trighal::TrigHALInterface* ResourceFactory::getTrigHAL() { notYetServed(); }
timerhal::TimerHALInterface* ResourceFactory::getTimerHAL() { notYetServed(); }
trighal::TrigHALInterface* ResourceFactory::getDaughtercardTrigHAL() { notYetServed(); }
mrahal::MRAHALInterface* ResourceFactory::getMRAHAL() { notYetServed(); }
wgenhal::WGenHALInterface* ResourceFactory::getWGenHAL() { notYetServed(); }
usergenhal::UserGenHALInterface* ResourceFactory::getUserGenHAL() { notYetServed(); }
p2phal::p2pHALInterface* ResourceFactory::getP2PHAL() { notYetServed(); }
listmodehal::ListModeHALInterface* ResourceFactory::getListModeHAL() { notYetServed(); }
BasecardConfigV1::BasecardConfigHALInterface* ResourceFactory::getBasecardConfigHAL() { notYetServed(); }
selfcalhal::SelfCalHALInterface* ResourceFactory::getSelfCalHAL() { notYetServed(); }
caldsphal::CalInDSPHALInterface* ResourceFactory::getCalInDSPHAL() { notYetServed(); }
caldsphal::CalOutDSPHALInterface* ResourceFactory::getCalOutDSPHAL() { notYetServed(); }
iqmaniphal::IQManipulationHALInterface* ResourceFactory::getIQManipulationHAL() { notYetServed(); }
kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface* ResourceFactory::getIQDataTriggerHAL() { notYetServed(); }
datapathhal::DataPathHALInterface* ResourceFactory::getDataPathHAL() { notYetServed(); }
kxdspcontrol_interfaces::v1::resampler::HWControlInterface* ResourceFactory::getResamplerHAL() { notYetServed(); }
kxdspcontrol_interfaces::v1::freqShift::HWControlInterface* ResourceFactory::getFreqShiftHAL(uint8_t) { notYetServed(); }
kxdspcontrol_interfaces::v1::iqGain::HWControlInterface* ResourceFactory::getDigitalGainHAL(uint8_t) { notYetServed(); }
kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface* ResourceFactory::getImpairmentsHAL() { notYetServed(); }
digitaloffsethal::HWControlInterface* ResourceFactory::getDSPDigitalOffsetHAL() { notYetServed(); }
digitaloffsethal::HWControlInterface* ResourceFactory::getADCDigitalOffsetHAL() { notYetServed(); }
equalizerhal::EqualizerHALInterface* ResourceFactory::getEqualizerHAL() { notYetServed(); }
equalizerhal::EqualizerHALInterface* ResourceFactory::getSecondEqualizerHAL() { notYetServed(); }
equalizerhal::EqualizerHALInterface* ResourceFactory::getThirdEqualizerHAL() { notYetServed(); }
meshsynchal::MeshSyncHALInterface* ResourceFactory::getMeshSyncHAL() { notYetServed(); }
ajel_wrapper::AJELClientInterfaceWrapper* ResourceFactory::getAJELClient() { notYetServed(); }
routinghal::RoutingHALInterface* ResourceFactory::getRoutingHAL() { notYetServed(); }
reservationhal::ReservationHALCppInterface* ResourceFactory::getReservationHALCpp() { notYetServed(); }
ResourceFactory::DSPControlBundle* ResourceFactory::getDSPControlBundle() { notYetServed(); }
settingshal::SettingsHALInterface* ResourceFactory::getSettingsHAL() { notYetServed(); }
settingshal::SettingsHALInterface* ResourceFactory::getSettingsHALByIndex(uint8_t) { notYetServed(); }
settingshal::SettingsHALInterface* ResourceFactory::getSecondSettingsHAL() { notYetServed(); }
settingshal::SettingsHALInterface* ResourceFactory::getThirdSettingsHAL() { notYetServed(); }
varnLo::varnLoHalInterface* ResourceFactory::getVarnLoHAL() { notYetServed(); }
dataaccesshal::DataAccessHALInterface* ResourceFactory::getDataAccessHAL() { notYetServed(); }
fusionhal::FusionHALInterface* ResourceFactory::getFusionHAL() { notYetServed(); }
fetchhal::FetchHALInterface* ResourceFactory::getFetchHAL(uint8_t) { notYetServed(); }

}  // namespace rfvrkresources
