// The factory's getters of the configuration families: LO (first and second), RF and IQ,
// which need the module's daughtercard, and the base card.
#include "system/binding/HALResources.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/BasecardConfigHALProxy.h"
#include "system/proxies/IQConfigHALProxy.h"
#include "system/proxies/LOConfigHALProxy.h"
#include "system/proxies/RFConfigHALProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kLOConfigContext = 1;
constexpr uint32_t kBasecardContext = 7;
constexpr uint32_t kRFConfigContext = 8;
constexpr uint32_t kIQConfigContext = 20;
constexpr uint32_t kSecondLOConfigContext = 29;

}  // namespace

LOConfigV1::LOConfigHALInterface* ResourceFactory::getLOConfigHAL() {
  if (!loConfig_) {
    // Without a daughtercard there is no LO path to configure.
    if (config_.simulated || !hasDaughtercard_) {
      loConfig_ = std::make_unique<LOConfigV1::LOConfigHALNull>();
      loConfigIsNull_ = true;
    } else {
      void* context = contextFor(kLOConfigContext);
      loConfig_ = std::make_unique<LOConfigV1::LOConfigHALProxy>(&resources_->LOConfigV1.table,
                                                                 config_.resourceName.c_str(), context);
      loConfigIsNull_ = false;
    }
  }
  return loConfig_.get();
}

// Follows the same rules as getLOConfigHAL, but keeps its own member and null flag, so either LO
// object can be made without the other. Both proxies bind the LOConfigV1 table and differ only in
// context kind: 1 for the first LO, 29 for the second.
LOConfigV1::LOConfigHALInterface* ResourceFactory::getSecondLOConfigHAL() {
  if (!secondLOConfig_) {
    if (config_.simulated || !hasDaughtercard_) {
      secondLOConfig_ = std::make_unique<LOConfigV1::LOConfigHALNull>();
      secondLOConfigIsNull_ = true;
    } else {
      // A session of its own over the same bindings as the first LO.
      void* context = contextFor(kSecondLOConfigContext);
      secondLOConfig_ = std::make_unique<LOConfigV1::LOConfigHALProxy>(&resources_->LOConfigV1.table,
                                                                       config_.resourceName.c_str(), context);
      secondLOConfigIsNull_ = false;
    }
  }
  return secondLOConfig_.get();
}

// The RF object uses the same daughtercard rule as the LO getters and sets rfConfigIsNull_ in both
// branches, so the flag matches the object that was last built.
RFConfigV1::RFConfigHALInterface* ResourceFactory::getRFConfigHAL() {
  if (!rfConfig_) {
    if (config_.simulated || !hasDaughtercard_) {
      rfConfig_ = std::make_unique<RFConfigV1::RFConfigHALNull>();
      rfConfigIsNull_ = true;
    } else {
      void* context = contextFor(kRFConfigContext);
      rfConfig_ = std::make_unique<RFConfigV1::RFConfigHALProxy>(&resources_->RFConfigV1.table,
                                                                 config_.resourceName.c_str(), context);
      rfConfigIsNull_ = false;
    }
  }
  return rfConfig_.get();
}

IQConfigV1::IQConfigHALInterface* ResourceFactory::getIQConfigHAL() {
  if (!iqConfig_) {
    if (config_.simulated || !hasDaughtercard_) {
      iqConfig_ = std::make_unique<IQConfigV1::IQConfigHALNull>();
    } else {
      void* context = contextFor(kIQConfigContext);
      iqConfig_ = std::make_unique<IQConfigV1::IQConfigHALProxy>(&resources_->IQConfigV1.table,
                                                                 config_.resourceName.c_str(), context);
    }
  }
  return iqConfig_.get();
}

BasecardConfigV1::BasecardConfigHALInterface* ResourceFactory::getBasecardConfigHAL() {
  if (!basecardConfig_) {
    if (config_.simulated) {
      basecardConfig_ = std::make_unique<BasecardConfigV1::BasecardConfigHALNull>();
    } else {
      void* context = contextFor(kBasecardContext);
      basecardConfig_ = std::make_unique<BasecardConfigV1::BasecardConfigHALProxy>(
          &resources_->BasecardConfigV1.table, config_.resourceName.c_str(), context);
    }
  }
  return basecardConfig_.get();
}

}  // namespace rfvrkresources
