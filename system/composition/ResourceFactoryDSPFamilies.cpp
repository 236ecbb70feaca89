// The factory's getters of the baseband module's DSP blocks: resampler, frequency shift,
// impairments, IQ data trigger, digital offset and gain, the equalizers, IQ manipulation,
// the calibration DSP blocks, and the bundle of them all.
#include "system/binding/HALResources.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/CalDSPHALProxy.h"
#include "system/proxies/DSPControlHALProxies.h"
#include "system/proxies/EqualizerHALProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kResamplerContext = 2;
constexpr uint32_t kFreqShiftContext = 3;
constexpr uint32_t kImpairmentsContext = 4;
constexpr uint32_t kDSPDigitalOffsetContext = 5;
constexpr uint32_t kEqualizerContext = 6;
constexpr uint32_t kDigitalGainContext = 9;
constexpr uint32_t kCalInDSPContext = 12;
constexpr uint32_t kCalOutDSPContext = 14;
constexpr uint32_t kIQDataTriggerContext = 16;
constexpr uint32_t kIQManipulationContext = 18;
constexpr uint32_t kSecondEqualizerContext = 26;
constexpr uint32_t kThirdEqualizerContext = 27;
constexpr uint32_t kADCDigitalOffsetContext = 33;

// Traits modes of the equalizer stand-ins.
constexpr int32_t kSimulatedTraits = 0;
constexpr int32_t kSimulatedVariantTraits = 1;
// The simulated modes 0 and 1 are passed in by the equalizer getters. Mode 2 is used only by
// equalizerFor, when a real session gets no context for an equalizer.
constexpr int32_t kAbsentTraits = 2;

// The entry of an indexed array, which grows to hold it.
template <class T>
std::shared_ptr<T>& entryAt(std::vector<std::shared_ptr<T>>& entries, uint8_t index) {
  // Grows the vector just enough to hold the index. For example, index 3 on an empty vector
  // resizes it to 4, and entries 0 to 2 stay empty until their own first request. The returned
  // reference points into the vector, so a later resize of the same vector invalidates it.
  if (index >= entries.size()) entries.resize(static_cast<size_t>(index) + 1);
  return entries[index];
}

}  // namespace

// Outside a calibration session the calibration blocks are not ours to drive: no object.
caldsphal::CalInDSPHALInterface* ResourceFactory::getCalInDSPHAL() {
  if (!calInDSP_) {
    if (config_.simulated) {
      calInDSP_ = std::make_unique<caldsphal::CalInDSPHALNull>();
    } else if (config_.isCalSession) {
      void* context = contextFor(kCalInDSPContext);
      calInDSP_ = std::make_unique<caldsphal::CalInDSPHALProxy>(&resources_->calindsp.table,
                                                                config_.resourceName.c_str(), context);
    }
  }
  return calInDSP_.get();
}

// This getter has the same three outcomes as getCalInDSPHAL, with its own context kind, 14.
// Callers outside simulation and calibration get nullptr.
caldsphal::CalOutDSPHALInterface* ResourceFactory::getCalOutDSPHAL() {
  if (!calOutDSP_) {
    if (config_.simulated) {
      calOutDSP_ = std::make_unique<caldsphal::CalOutDSPHALNull>();
    } else if (config_.isCalSession) {
      void* context = contextFor(kCalOutDSPContext);
      calOutDSP_ = std::make_unique<caldsphal::CalOutDSPHALProxy>(&resources_->caloutdsp.table,
                                                                  config_.resourceName.c_str(), context);
    }
  }
  return calOutDSP_.get();
}

iqmaniphal::IQManipulationHALInterface* ResourceFactory::getIQManipulationHAL() {
  if (!iqManipulation_) {
    if (config_.simulated) {
      iqManipulation_ = std::make_unique<iqmaniphal::IQManipulationHALNull>();
    } else {
      void* context = contextFor(kIQManipulationContext);
      iqManipulation_ = std::make_unique<iqmaniphal::IQManipulationHALProxy>(&resources_->iqmanip.table,
                                                                             config_.resourceName.c_str(), context);
    }
  }
  return iqManipulation_.get();
}

kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface* ResourceFactory::getIQDataTriggerHAL() {
  // These DSP members are shared_ptr, unlike the unique_ptr calibration members, because
  // getDSPControlBundle copies them into the bundle and shares ownership.
  if (!iqDataTrigger_) {
    if (config_.simulated) {
      iqDataTrigger_ = std::make_shared<iqDataTriggerHal::HWControlNull>();
    } else {
      void* context = contextFor(kIQDataTriggerContext);
      iqDataTrigger_ = std::make_shared<iqDataTriggerHal::IQDataTriggerHALProxy>(
          &resources_->iqDataTrigger.table, config_.resourceName.c_str(), context);
    }
  }
  return iqDataTrigger_.get();
}

kxdspcontrol_interfaces::v1::resampler::HWControlInterface* ResourceFactory::getResamplerHAL() {
  if (!resampler_) {
    if (config_.simulated) {
      resampler_ = std::make_shared<resamplerhal::HWControlNull>();
    } else {
      void* context = contextFor(kResamplerContext);
      resampler_ = std::make_shared<resamplerhal::ResamplerHALProxy>(&resources_->resampler.table,
                                                                     config_.resourceName.c_str(), context);
    }
  }
  return resampler_.get();
}

kxdspcontrol_interfaces::v1::freqShift::HWControlInterface* ResourceFactory::getFreqShiftHAL(uint8_t index) {
  // Each index keeps its own lazily made object. Index 0 is the one the bundle takes.
  auto& entry = entryAt(freqShift_, index);
  if (!entry) {
    if (config_.simulated) {
      entry = std::make_shared<freqshifthal::HWControlNull>();
    } else {
      // The index goes to contextFor along with the kind, so each frequency shift index gets a
      // separate context over the same table.
      void* context = contextFor(kFreqShiftContext, index);
      entry = std::make_shared<freqshifthal::FreqShiftHALProxy>(&resources_->freqshift.table,
                                                                config_.resourceName.c_str(), context);
    }
  }
  return entry.get();
}

kxdspcontrol_interfaces::v1::iqGain::HWControlInterface* ResourceFactory::getDigitalGainHAL(uint8_t index) {
  // This getter is indexed like getFreqShiftHAL. The bundle takes only index 0.
  auto& entry = entryAt(digitalGain_, index);
  if (!entry) {
    if (config_.simulated) {
      entry = std::make_shared<digitalgainhal::HWControlNull>();
    } else {
      void* context = contextFor(kDigitalGainContext, index);
      entry = std::make_shared<digitalgainhal::DigitalGainHALProxy>(&resources_->digitalgain.table,
                                                                    config_.resourceName.c_str(), context);
    }
  }
  return entry.get();
}

kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface* ResourceFactory::getImpairmentsHAL() {
  if (!impairments_) {
    if (config_.simulated) {
      impairments_ = std::make_shared<impairmentshal::HWControlNull>();
    } else {
      void* context = contextFor(kImpairmentsContext);
      impairments_ = std::make_shared<impairmentshal::ImpairmentsHALProxy>(&resources_->impairments.table,
                                                                           config_.resourceName.c_str(), context);
    }
  }
  return impairments_.get();
}

// Both offset blocks share the family's table; each has its own session.
digitaloffsethal::HWControlInterface* ResourceFactory::getDSPDigitalOffsetHAL() {
  if (!dspDigitalOffset_) {
    if (config_.simulated) {
      dspDigitalOffset_ = std::make_shared<digitaloffsethal::HWControlNull>();
    } else {
      void* context = contextFor(kDSPDigitalOffsetContext);
      dspDigitalOffset_ = std::make_shared<digitaloffsethal::DigitalOffsetHALProxy>(
          &resources_->digitaloffset.table, config_.resourceName.c_str(), context);
    }
  }
  return dspDigitalOffset_.get();
}

digitaloffsethal::HWControlInterface* ResourceFactory::getADCDigitalOffsetHAL() {
  if (!adcDigitalOffset_) {
    if (config_.simulated) {
      adcDigitalOffset_ = std::make_shared<digitaloffsethal::HWControlNull>();
    } else {
      // This is the same proxy type and table as the DSP offset, but with context kind 33 instead
      // of 5. The two objects are therefore separate and can be driven independently.
      void* context = contextFor(kADCDigitalOffsetContext);
      adcDigitalOffset_ = std::make_shared<digitaloffsethal::DigitalOffsetHALProxy>(
          &resources_->digitaloffset.table, config_.resourceName.c_str(), context);
    }
  }
  return adcDigitalOffset_.get();
}

// A module that gives no context for an equalizer does not have it: a null one stands in.
std::shared_ptr<equalizerhal::EqualizerHALInterface>& ResourceFactory::equalizerFor(
    std::shared_ptr<equalizerhal::EqualizerHALInterface>& member, uint32_t kind, int32_t simulatedMode) {
  // Returns a reference to the member itself, so the getters and the bundle see one object. In
  // simulation, the caller's traits mode is used. A real module that gives no context gets mode 2.
  // Once the member is set, later calls return it unchanged, even if a different mode is passed.
  if (!member) {
    if (config_.simulated) {
      member = std::make_shared<equalizerhal::EqualizerHALNull>(simulatedMode);
    } else {
      void* context = contextFor(kind);
      if (context == nullptr) {
        member = std::make_shared<equalizerhal::EqualizerHALNull>(kAbsentTraits);
      } else {
        member = std::make_shared<equalizerhal::EqualizerHALProxy>(&resources_->equalizer.table,
                                                                   config_.resourceName.c_str(), context);
      }
    }
  }
  return member;
}

equalizerhal::EqualizerHALInterface* ResourceFactory::getEqualizerHAL() {
  // The mode matters only in simulation and only before the first equalizer is made.
  // equalizerTraitsVariant true gives mode 1, otherwise mode 0.
  const int32_t mode = config_.equalizerTraitsVariant ? kSimulatedVariantTraits : kSimulatedTraits;
  return equalizerFor(equalizer_, kEqualizerContext, mode).get();
}

equalizerhal::EqualizerHALInterface* ResourceFactory::getSecondEqualizerHAL() {
  const int32_t mode = config_.equalizerTraitsVariant ? kSimulatedVariantTraits : kSimulatedTraits;
  return equalizerFor(secondEqualizer_, kSecondEqualizerContext, mode).get();
}

equalizerhal::EqualizerHALInterface* ResourceFactory::getThirdEqualizerHAL() {
  // The third equalizer ignores equalizerTraitsVariant and always simulates with mode 0.
  return equalizerFor(thirdEqualizer_, kThirdEqualizerContext, kSimulatedTraits).get();
}

// Filled in a fixed order from the getters; complete only once all of them returned, so a
// failure leaves it to be filled again by the next call. Generation ("ao/0") has no IQ data
// trigger.
ResourceFactory::DSPControlBundle* ResourceFactory::getDSPControlBundle() {
  // Once complete, the bundle is returned without calling the getters again. That holds because
  // every getter only fills empty members.
  if (dspBundleComplete_) return &dspBundle_;
  getResamplerHAL();
  // Copying the shared_ptr gives the bundle shared ownership of the factory's object, not a
  // separate instance.
  dspBundle_.resampler = resampler_;
  getFreqShiftHAL(0);
  // Indexing freqShift_[0] is valid because getFreqShiftHAL(0) has just grown the vector to at
  // least one entry. The same holds for digitalGain_[0] below.
  dspBundle_.freqShift = freqShift_[0];
  getDigitalGainHAL(0);
  dspBundle_.digitalGain = digitalGain_[0];
  getImpairmentsHAL();
  dspBundle_.impairments = impairments_;
  getDSPDigitalOffsetHAL();
  dspBundle_.dspDigitalOffset = dspDigitalOffset_;
  getADCDigitalOffsetHAL();
  dspBundle_.adcDigitalOffset = adcDigitalOffset_;
  // For "ao/0" the iqDataTrigger field is not assigned at all, so that getter is never called
  // through the bundle.
  if (config_.deviceContext != "ao/0") {
    getIQDataTriggerHAL();
    dspBundle_.iqDataTrigger = iqDataTrigger_;
  }
  getEqualizerHAL();
  dspBundle_.equalizer = equalizer_;
  getSecondEqualizerHAL();
  dspBundle_.secondEqualizer = secondEqualizer_;
  getThirdEqualizerHAL();
  dspBundle_.thirdEqualizer = thirdEqualizer_;
  // The flag is set only after the last assignment. The calibration DSP blocks and IQ manipulation
  // are not part of the bundle.
  dspBundleComplete_ = true;
  return &dspBundle_;
}

}  // namespace rfvrkresources
