/*
 * Implements the external LO adaptor's working members, which mostly refuse any synthesizer other
 * than kExternalLoSynth and then set a driver attribute or call the policy. setSynthOutputEnable
 * records outputEnabled_, and waitUntilSettled reads it, so a settle wait reaches the driver only
 * after the output was enabled through this adaptor. ZavennaLOConfig4418Adaptor applies
 * direct-mode aux items first and may skip the base configuration.
 */
#include "system/externallo/LOConfig4418Adaptor.h"

#include <cstring>

#include "system/externallo/ExternalLoSites.h"

namespace LOConfigV1 {

namespace {

#define KXLO_ADAPTOR_FAIL()                      \
  kxerr::throwAtSite(kxapalerr_invalidParameter, \
                     KXEXTLO_SITE("LOConfig4418Adaptor", kxapalerr_invalidParameter))
// The component is a parameter so that a NULL can be reported under either the external-LO
// component or the HAL component, as checkStatus does.
#define KXLO_NULL_FAIL(component)                \
  kxerr::throwAtSite(kxapalerr_invalidParameter, \
                     KXSYS_SITE_AT("ErrorHandling", __LINE__, component, kxapalerr_invalidParameter))

// The record for synthesizer 9 carries the frequency past the module's 48-byte record.
constexpr size_t kFrequencyOffset = 48;

// Settling kinds 0, 1, 2 as the driver's codes.
constexpr int32_t kSettlingCodes[3] = {12002, 12001, 12000};

constexpr uint32_t kItemDirectMode = 23;

}  // namespace

void LOConfig4418Adaptor::setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                                const AuxParameter*, uint32_t) {
  if (synth != kExternalLoSynth) KXLO_ADAPTOR_FAIL();
  if (settings == nullptr) KXLO_NULL_FAIL(KXEXTLO_COMPONENT);
  double frequency = 0;
  // memcpy reads the 8-byte double at offset 48 without assuming alignment, so the record must be
  // at least 56 bytes.
  memcpy(&frequency, reinterpret_cast<const unsigned char*>(settings) + kFrequencyOffset, sizeof frequency);
  policy_.setAttributeViReal64("", kxWAVOi::kAttrFrequency, frequency);
}

void LOConfig4418Adaptor::setSynthOutputEnable(uint32_t synth, uint8_t enable) {
  if (synth != kExternalLoSynth) KXLO_ADAPTOR_FAIL();
  policy_.setAttributeViBoolean("", kxWAVOi::kAttrOutputEnabled, enable != 0);
  // The flag is recorded after the driver call, so a throwing set leaves it as it was.
  outputEnabled_ = enable != 0;
}

void LOConfig4418Adaptor::sendMessage(const int32_t* values, uint32_t valueCount, uint32_t messageKind) {
  if (values != nullptr) {
    if (valueCount != 1) KXLO_ADAPTOR_FAIL();
    // When values is given, it must be exactly one element equal to 9.
    if (values[0] != static_cast<int32_t>(kExternalLoSynth)) KXLO_ADAPTOR_FAIL();
  }
  switch (messageKind) {
    case 1:
      policy_.commit();
      break;
    case 2:
      policy_.initiate();
      break;
    case 3:
      policy_.abort();
      break;
    case 10:
      // Message kind 10 is handled here, but the base-card adaptor ignores it.
      policy_.reset();
      break;
    default:
      break;
  }
}

void LOConfig4418Adaptor::setSettling(uint32_t settlingKind, double settlingTime) {
  // The kind is bounded before it indexes the three-entry table: kind 1 sends 12001, and kind 3
  // throws.
  if (settlingKind > 2) KXLO_ADAPTOR_FAIL();
  policy_.setAttributeViInt32("", kxWAVOi::kAttrSettlingKind, kSettlingCodes[settlingKind]);
  policy_.setAttributeViReal64("", kxWAVOi::kAttrSettlingValue, settlingTime);
}

// Only an enabled output has anything to settle.
void LOConfig4418Adaptor::waitUntilSettled(uint8_t, uint32_t timeout) {
  // Timeouts of 2^31 and above turn negative as int32 and are refused, because the policy takes an
  // int32 timeout.
  if (static_cast<int32_t>(timeout) < 0) KXLO_ADAPTOR_FAIL();
  if (outputEnabled_) policy_.waitUntilSettled(static_cast<int32_t>(timeout));
}

void LOConfig4418Adaptor::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode,
                                      void* statusesOut) {
  if (primitiveIDs == nullptr) KXLO_NULL_FAIL(KXEXTLO_COMPONENT);
  if (statusesOut == nullptr) KXLO_NULL_FAIL(KXHAL_COMPONENT);
  if (count != 1) KXLO_ADAPTOR_FAIL();
  int32_t id = 0;
  memcpy(&id, primitiveIDs, sizeof id);
  if (id != static_cast<int32_t>(kExternalLoSynth)) KXLO_ADAPTOR_FAIL();
  if (checkMode <= 3) {
    // checkMode is treated as the byte size of statusesOut: 4 passes, and 3 or less throws
    // bufferTooSmall.
    kxerr::throwAtSite(kxapalerr_bufferTooSmall,
                       KXEXTLO_SITE("LOConfig4418Adaptor", kxapalerr_bufferTooSmall));
  }
  (void)policy_.checkGenerationStatus();
  const int32_t settled = 0;
  // memcpy writes the single status without assuming statusesOut is aligned.
  memcpy(statusesOut, &settled, sizeof settled);
}

void LOConfig4418Adaptor::checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode,
                                                 void* statusesOut, uint32_t, CheckStatusContext*) {
  // A negative checkMode becomes a large unsigned value, for example -1 becomes 4294967295, and so
  // passes the size check.
  checkStatus(primitiveIDs, count, static_cast<uint32_t>(checkMode), statusesOut);
}

void ZavennaLOConfig4418Adaptor::setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings,
                                                       const AuxParameter* aux, uint32_t auxCount) {
  bool found = false;
  bool lastOn = false;
  // Every item-23 entry sets the attribute in turn. A NULL aux or a zero count skips the loop.
  for (uint32_t i = 0; aux != nullptr && i < auxCount; ++i) {
    if (aux[i].first != kItemDirectMode) continue;
    found = true;
    lastOn = aux[i].second != 0;
    policy_.setAttributeViBoolean("", kxWAVOi::kAttrLoDirectMode, lastOn);
  }
  // Example: items {23,1} then {23,0} set the mode on and then off, so lastOn is false and the
  // base call sets the frequency. If the last item is on, the method returns before synth or
  // settings is checked.
  if (found && lastOn) return;
  LOConfig4418Adaptor::setSynthConfiguration(synth, settings, aux, auxCount);
}

}  // namespace LOConfigV1
