// The factory's getters of the families both module HALs export: self-calibration, routing,
// the reservation adapter, settings, the LO block and data access.
#include "families/dataaccess/DataAccessHALInterface.h"
#include "families/routing/RoutingHALInterface.h"
#include "families/selfcal/SelfCalHALInterface.h"
#include "families/settings/SettingsHALInterface.h"
#include "families/varnlo/varnLoHalInterface.h"
#include "system/binding/HALResources.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/DataAccessHALProxy.h"
#include "system/proxies/ReservationHALCppAdapter.h"
#include "system/proxies/RoutingHALProxy.h"
#include "system/proxies/SelfCalHALProxy.h"
#include "system/proxies/SettingsHALProxy.h"
#include "system/proxies/varnLoHalProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kSelfCalContext = 24;
constexpr uint32_t kRoutingContext = 25;
constexpr uint32_t kReservationContext = 28;
constexpr uint32_t kSettingsContext = 30;
constexpr uint32_t kLOBlockContext = 31;
constexpr uint32_t kDataAccessContext = 32;
constexpr uint32_t kIndexedSettingsContext = 34;
constexpr uint32_t kSecondSettingsContext = 35;
constexpr uint32_t kThirdSettingsContext = 38;

}  // namespace

selfcalhal::SelfCalHALInterface* ResourceFactory::getSelfCalHAL() {
  if (!selfCal_) {
    // A calibration session calibrates through the module HAL itself, not through us.
    if (config_.simulated || config_.isCalSession) {
      selfCal_ = std::make_unique<selfcalhal::SelfCalHALNull>();
    } else {
      void* context = contextFor(kSelfCalContext);
      selfCal_ = std::make_unique<selfcalhal::SelfCalHALProxy>(&resources_->selfcal.table,
                                                               config_.resourceName.c_str(), context);
    }
  }
  return selfCal_.get();
}

routinghal::RoutingHALInterface* ResourceFactory::getRoutingHAL() {
  // Like the other getters here, the object is made on first call, and later calls return the same
  // object whatever the configuration says by then.
  if (!routing_) {
    if (config_.simulated) {
      routing_ = std::make_unique<routinghal::RoutingHALNull>();
    } else {
      void* context = contextFor(kRoutingContext);
      routing_ = std::make_unique<routinghal::RoutingHALProxy>(&resources_->routinghal.table,
                                                               config_.resourceName.c_str(), context);
    }
  }
  return routing_.get();
}

reservationhal::ReservationHALCppInterface* ResourceFactory::getReservationHALCpp() {
  if (!reservationCpp_) {
    if (config_.simulated) {
      reservationCpp_ = std::make_unique<reservationhal::ReservationHALCppNull>();
    } else {
      // A reservation session of its own, beside the one of getReservationHAL.
      void* context = contextFor(kReservationContext);
      reservationCpp_ = std::make_unique<reservationhal::ReservationHALCppAdapter>(
          &resources_->reservation.table, config_.resourceName.c_str(), context);
    }
  }
  return reservationCpp_.get();
}

settingshal::SettingsHALInterface* ResourceFactory::getSettingsHAL() {
  if (!settings_) {
    if (config_.simulated) {
      settings_ = std::make_unique<settingshal::SettingsHALNull>();
    } else {
      void* context = contextFor(kSettingsContext);
      settings_ = std::make_unique<settingshal::SettingsHALProxy>(&resources_->settingsHal.table,
                                                                  config_.resourceName.c_str(), context);
    }
  }
  return settings_.get();
}

settingshal::SettingsHALInterface* ResourceFactory::getSettingsHALByIndex(uint8_t index) {
  // The vector grows just enough for the index, as in the DSP file's entryAt, but holds
  // unique_ptr. Because the index is uint8_t, there can be at most 256 entries.
  if (index >= settingsByIndex_.size()) settingsByIndex_.resize(static_cast<size_t>(index) + 1);
  std::unique_ptr<settingshal::SettingsHALInterface>& entry = settingsByIndex_[index];
  if (!entry) {
    if (config_.simulated) {
      entry = std::make_unique<settingshal::SettingsHALNull>();
    } else {
      // Kind 34 with the index gives each indexed settings object its own context.
      void* context = contextFor(kIndexedSettingsContext, index);
      entry = std::make_unique<settingshal::SettingsHALProxy>(&resources_->settingsHal.table,
                                                              config_.resourceName.c_str(), context);
    }
  }
  return entry.get();
}

// The second and third settings objects share the settingsHal table with getSettingsHAL and the
// indexed objects. They differ only in context kind, 35 and 38, so each is a separate object from
// all the others.
settingshal::SettingsHALInterface* ResourceFactory::getSecondSettingsHAL() {
  if (!secondSettings_) {
    if (config_.simulated) {
      secondSettings_ = std::make_unique<settingshal::SettingsHALNull>();
    } else {
      void* context = contextFor(kSecondSettingsContext);
      secondSettings_ = std::make_unique<settingshal::SettingsHALProxy>(&resources_->settingsHal.table,
                                                                        config_.resourceName.c_str(), context);
    }
  }
  return secondSettings_.get();
}

settingshal::SettingsHALInterface* ResourceFactory::getThirdSettingsHAL() {
  if (!thirdSettings_) {
    if (config_.simulated) {
      thirdSettings_ = std::make_unique<settingshal::SettingsHALNull>();
    } else {
      void* context = contextFor(kThirdSettingsContext);
      thirdSettings_ = std::make_unique<settingshal::SettingsHALProxy>(&resources_->settingsHal.table,
                                                                       config_.resourceName.c_str(), context);
    }
  }
  return thirdSettings_.get();
}

varnLo::varnLoHalInterface* ResourceFactory::getVarnLoHAL() {
  if (!varnLo_) {
    if (config_.simulated) {
      varnLo_ = std::make_unique<varnLo::varnLoHalNull>();
    } else {
      // Not in the binding set: the proxy finds its functions in the library itself.
      void* context = contextFor(kLOBlockContext);
      // The proxy gets the library handle from resources_ instead of a table pointer. The context
      // still comes from contextFor, like every other family.
      varnLo_ = std::make_unique<varnLo::varnLoHalProxy>(resources_->handle(), config_.resourceName.c_str(), context);
    }
  }
  return varnLo_.get();
}

dataaccesshal::DataAccessHALInterface* ResourceFactory::getDataAccessHAL() {
  if (!dataAccess_) {
    if (config_.simulated) {
      dataAccess_ = std::make_unique<dataaccesshal::DataAccessHALNull>();
    } else {
      void* context = contextFor(kDataAccessContext);
      dataAccess_ = std::make_unique<dataaccesshal::DataAccessHALProxy>(&resources_->da.table,
                                                                        config_.resourceName.c_str(), context);
    }
  }
  return dataAccess_.get();
}

}  // namespace rfvrkresources
