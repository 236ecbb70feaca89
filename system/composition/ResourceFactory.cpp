/*
 * Builds and keeps the family interface objects of one device for the system HAL. Unless
 * simulated, the constructor takes the library's bindings; it always opens the device, and outside
 * simulation it asks the RF platform whether a daughtercard is fitted. Each getter creates its
 * object on the first call and returns the same pointer afterwards. That object is a null object
 * in a simulated factory; otherwise it is a proxy built from the family's binding table in
 * resources_, the configured resource name and a context the device hands out for that family's
 * kind. Daughtercard getters either share the module's object or make a separate null one.
 */
#include "system/composition/ResourceFactory.h"

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessHALInterface.h"
#include "families/reservation/ReservationHALInterface.h"
#include "families/routing/RoutingHALInterface.h"
#include "families/selfcal/SelfCalHALInterface.h"
#include "families/settings/SettingsHALInterface.h"
#include "families/varnlo/varnLoHalInterface.h"
#include "families/rfplat/RFPlatInterface.h"
#include "system/binding/HALResources.h"
#include "system/proxies/CalDSPHALProxy.h"
#include "system/proxies/EqualizerHALProxy.h"
#include "system/proxies/BasecardConfigHALProxy.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/IQConfigHALProxy.h"
#include "system/proxies/LOConfigHALProxy.h"
#include "system/proxies/ListModeHALNull.h"
#include "system/proxies/ListModeHALProxy.h"
#include "system/proxies/RFConfigHALProxy.h"
#include "system/proxies/DataPathHALProxy.h"
#include "system/proxies/RFPlatHALNull.h"
#include "system/proxies/ReservationHALCppAdapter.h"
#include "system/proxies/RFPlatProxy.h"
#include "system/proxies/ReservationHALNull.h"
#include "system/proxies/ReservationHALProxy.h"
#include "system/proxies/TimerHALProxy.h"
#include "system/proxies/TrigHALProxy.h"
#include "system/proxies/UserGenHALProxy.h"
#include "system/proxies/WGenHALProxy.h"
// The acquisition, streaming, synchronization, fusion and fetch members (their getters are in
// ResourceFactoryAcquisition.cpp).
#include "system/composition/AJELClient.h"
#include "system/proxies/FetchHALProxy.h"
#include "system/proxies/FusionHALProxy.h"
#include "system/proxies/MRAHALProxy.h"
#include "system/proxies/MeshSyncHALProxy.h"
#include "system/proxies/P2PHALProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kDataPathContext = 0;
// Every getter here passes its kind to contextFor with the default index 0, so each family gets
// the device's first context of that kind.
constexpr uint32_t kTrigContext = 10;
constexpr uint32_t kRFPlatContext = 11;
constexpr uint32_t kWGenContext = 15;
constexpr uint32_t kUserGenContext = 21;
constexpr uint32_t kListModeContext = 22;
constexpr uint32_t kTimerContext = 23;
constexpr uint32_t kReservationContext = 28;

}  // namespace

// resources_ is set first because the device proxy built next binds to resources_->device.table. A
// simulated factory leaves resources_ null, and every getter then takes its null-object branch
// without touching it.
ResourceFactory::ResourceFactory(const Config& config) : config_(config) {
  if (!config_.simulated) resources_ = getHALResources(config_.libraryFileName);
  getDeviceHAL();
  // hasDaughtercard_ is set true here, but the daughtercard getters test simulated first, so a
  // simulated factory still gets separate null daughtercard objects.
  if (config_.simulated) {
    hasDaughtercard_ = true;
    return;
  }
  // Members made so far are released by their own destructors if this throws: the RF
  // platform before the device, so the library sees its family closed first.
  hasDaughtercard_ = !getRFPlat()->getModuleRev("daughtercard").empty();
}

// Defaulted here rather than in the header because the members are smart pointers to types the
// header only forward-declares. Their deleters need the complete types included above.
ResourceFactory::~ResourceFactory() = default;

// Goes through getDeviceHAL, so the device is built on demand if it does not exist yet.
void* ResourceFactory::contextFor(uint32_t kind, uint8_t index) { return getDeviceHAL()->getContext(kind, index); }

devicehal::DeviceHALInterface* ResourceFactory::getDeviceHAL() {
  // The constructor's own call builds device_, and every later call returns that same object.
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
    if (config_.simulated) {
      rfPlat_ = std::make_shared<rfplat::RFPlatHALNull>();
      return rfPlat_.get();
    }
    // The context is fetched from the already open device before the proxy is built, and is handed
    // to the proxy as is.
    void* context = contextFor(kRFPlatContext);
    rfPlat_ = std::make_shared<rfplat::RFPlatProxy>(&resources_->rfplat.table, config_.resourceName.c_str(), context);
  }
  return rfPlat_.get();
}

rfplat::RFPlatInterface* ResourceFactory::getDaughtercardRFPlat() {
  if (!daughtercardRFPlat_) {
    // Without a daughtercard the view is a null object of its own; the module's RF
    // platform stays as it is.
    if (config_.simulated || !hasDaughtercard_) {
      daughtercardRFPlat_ = std::make_shared<rfplat::RFPlatHALNull>();
    } else {
      // getRFPlat() runs first so that rfPlat_ exists before it is copied, and the daughtercard
      // view then holds the same shared object. For example, on a device with a fitted
      // daughtercard both getters return the same pointer; without one they return two distinct
      // objects.
      getRFPlat();
      daughtercardRFPlat_ = rfPlat_;
    }
  }
  return daughtercardRFPlat_.get();
}

reservationhal::ReservationHALInterface* ResourceFactory::getReservationHAL() {
  // A unique_ptr, unlike the trigger and RF platform members, because no daughtercard getter
  // shares this object.
  if (!reservation_) {
    if (config_.simulated) {
      reservation_ = std::make_unique<reservationhal::ReservationHALNull>();
      return reservation_.get();
    }
    void* context = contextFor(kReservationContext);
    reservation_ = std::make_unique<reservationhal::ReservationHALProxy>(&resources_->reservation.table,
                                                                         config_.resourceName.c_str(), context);
  }
  return reservation_.get();
}

trighal::TrigHALInterface* ResourceFactory::getTrigHAL() {
  if (!trig_) {
    if (config_.simulated) {
      trig_ = std::make_shared<trighal::TrigHALNull>();
    } else {
      void* context = contextFor(kTrigContext);
      trig_ = std::make_shared<trighal::TrigHALProxy>(&resources_->trig.table, config_.resourceName.c_str(), context);
    }
  }
  return trig_.get();
}

timerhal::TimerHALInterface* ResourceFactory::getTimerHAL() {
  if (!timer_) {
    if (config_.simulated) {
      timer_ = std::make_unique<timerhal::TimerHALNull>();
    } else {
      void* context = contextFor(kTimerContext);
      timer_ = std::make_unique<timerhal::TimerHALProxy>(&resources_->timer.table, config_.resourceName.c_str(),
                                                         context);
    }
  }
  return timer_.get();
}

// Without a daughtercard its trigger is a null one of its own; the module's stays as it is.
trighal::TrigHALInterface* ResourceFactory::getDaughtercardTrigHAL() {
  if (!daughtercardTrig_) {
    // Same pattern as the RF platform: getTrigHAL() makes sure trig_ exists, then
    // daughtercardTrig_ shares it, which is why both trigger members are shared_ptr.
    if (config_.simulated || !hasDaughtercard_) {
      daughtercardTrig_ = std::make_shared<trighal::TrigHALNull>();
    } else {
      getTrigHAL();
      daughtercardTrig_ = trig_;
    }
  }
  return daughtercardTrig_.get();
}

// A calibration session generates nothing; a module that gives no generation context has
// none to offer.
wgenhal::WGenHALInterface* ResourceFactory::getWGenHAL() {
  if (!wgen_) {
    // There are three outcomes, checked in this order. A simulated or calibration session gets
    // WGenHALNull without asking the device. A real device that returns a null context for
    // kWGenContext gives WGenHALNotPresent, and any other context gives a proxy. For example, a
    // calibration session on real hardware never calls contextFor for this family.
    if (config_.simulated || config_.isCalSession) {
      wgen_ = std::make_unique<wgenhal::WGenHALNull>();
    } else {
      void* context = contextFor(kWGenContext);
      if (context == nullptr) {
        wgen_ = std::make_unique<WGenHALNotPresent>();
      } else {
        wgen_ = std::make_unique<wgenhal::WGenHALProxy>(&resources_->wgen.table, config_.resourceName.c_str(),
                                                        context);
      }
    }
  }
  return wgen_.get();
}

usergenhal::UserGenHALInterface* ResourceFactory::getUserGenHAL() {
  if (!usergen_) {
    if (config_.simulated) {
      usergen_ = std::make_unique<usergenhal::UserGenHALNull>();
    } else {
      void* context = contextFor(kUserGenContext);
      usergen_ = std::make_unique<usergenhal::UserGenHALProxy>(&resources_->usergen.table,
                                                               config_.resourceName.c_str(), context);
    }
  }
  return usergen_.get();
}

datapathhal::DataPathHALInterface* ResourceFactory::getDataPathHAL() {
  if (!dataPath_) {
    if (config_.simulated) {
      dataPath_ = std::make_unique<datapathhal::DataPathHALNull>();
    } else {
      void* context = contextFor(kDataPathContext);
      dataPath_ = std::make_unique<datapathhal::DataPathHALProxy>(&resources_->datapath.table,
                                                                  config_.resourceName.c_str(), context);
    }
  }
  return dataPath_.get();
}

// Follows the same lazy pattern; listMode_ owns the object until the factory is destroyed.
listmodehal::ListModeHALInterface* ResourceFactory::getListModeHAL() {
  if (!listMode_) {
    if (config_.simulated) {
      listMode_ = std::make_unique<listmodehal::ListModeHALNull>();
    } else {
      void* context = contextFor(kListModeContext);
      listMode_ = std::make_unique<listmodehal::ListModeHALProxy>(&resources_->listmode.table,
                                                                  config_.resourceName.c_str(), context);
    }
  }
  return listMode_.get();
}

}  // namespace rfvrkresources
