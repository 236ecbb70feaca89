/*
 * Puts the external LO's policy on top of the driver session. An output-enable write is held until
 * commit, and commit and initiate do nothing while recording or generating. During a list compile,
 * attribute writes are stored as steps instead of reaching the driver.
 * processListCompileControlMessage drives the compile: arm (3), start recording (0), next step
 * (1), and finish (2), which creates the driver configuration list, replays the steps and commits;
 * 4 deletes the list. reset and selfCal reapply the fixed defaults and clear the generating and
 * list flags.
 */
#include "system/externallo/t18ProxyPolicy.h"

#include <cstring>

#include "system/externallo/ExternalLoSites.h"

namespace kxWAVOi {

namespace {

// memcpy keeps the double's exact bits in the uint64 a RecordedWrite holds, e.g. 1.0 becomes
// 0x3FF0000000000000; realOf reverses it.
uint64_t bitsOf(double value) {
  uint64_t b = 0;
  memcpy(&b, &value, sizeof b);
  return b;
}

double realOf(uint64_t b) {
  double value = 0;
  memcpy(&value, &b, sizeof value);
  return value;
}

}  // namespace

t18ProxyPolicy::t18ProxyPolicy(const kxwavodynlib::kxWAVO_APIInterface& api, const std::string& resourceName,
                               const std::string& options, bool convertErrors, uint32_t reservationClientID)
    : kxWAVOSession(api, resourceName, options, convertErrors), reservationClientID_(reservationClientID) {
  // A failing write here unwinds the base, which closes the driver session again.
  applyAssociatedDeviceDefaults();
}

t18ProxyPolicy::~t18ProxyPolicy() = default;

// Straight to the driver: never recorded, never deferred.
void t18ProxyPolicy::applyAssociatedDeviceDefaults() {
  kxWAVOSession::setAttributeViBoolean("", kAttrAssociatedDevice, true);
  kxWAVOSession::setAttributeViBoolean("", kAttrListActive, false);
  kxWAVOSession::setAttributeViInt32("", kAttrAssociatedMode, 1);
  kxWAVOSession::setAttributeViInt32("", kAttrReservationClient, static_cast<int32_t>(reservationClientID_));
}

void t18ProxyPolicy::commit() {
  // The deferred enable is written just before the driver commit, so the commit carries it; until
  // enabled it stays false, so a commit turns the output off.
  if (recording_ || generating_) return;
  kxWAVOSession::setAttributeViBoolean("", kAttrOutputEnabled, deferredOutputEnable_);
  kxWAVOSession::commit();
}

void t18ProxyPolicy::initiate() {
  if (recording_ || generating_) return;
  // generating_ is set only after the driver call returns; a thrown status leaves it false.
  kxWAVOSession::initiate();
  generating_ = true;
}

void t18ProxyPolicy::abort() {
  // If the driver abort throws, generating_ stays true.
  kxWAVOSession::abort();
  generating_ = false;
}

void t18ProxyPolicy::reset() {
  kxWAVOSession::reset();
  applyAssociatedDeviceDefaults();
  generating_ = false;
  // Unlike selfCal, reset also drops the deferred output enable; clearing listExists_ makes a
  // later message 4 do nothing.
  deferredOutputEnable_ = false;
  listExists_ = false;
}

void t18ProxyPolicy::selfCal() {
  kxWAVOSession::selfCal();
  applyAssociatedDeviceDefaults();
  generating_ = false;
  listExists_ = false;
}

// Recorded writes go to the last step; a write before any step opens one, so nothing is lost.
t18ProxyPolicy::Step& t18ProxyPolicy::lastStep() {
  if (steps_.empty()) steps_.emplace_back();
  return steps_.back();
}

void t18ProxyPolicy::record(const std::string& channel, uint32_t id, int32_t kind, uint64_t value) {
  lastStep().push_back({channel, static_cast<int32_t>(id), kind, value});
}

void t18ProxyPolicy::setAttributeViBoolean(const std::string& channel, uint32_t id, bool value) {
  // The enable is always remembered; only while generating does it also go on to be recorded or
  // written at once.
  if (id == kAttrOutputEnabled) {
    deferredOutputEnable_ = value;
    // Reaches the driver with the next commit.
    if (!generating_) return;
  }
  if (recording_) {
    record(channel, id, 0, value ? 1 : 0);
    return;
  }
  kxWAVOSession::setAttributeViBoolean(channel, id, value);
}

void t18ProxyPolicy::setAttributeViInt32(const std::string& channel, uint32_t id, int32_t value) {
  if (recording_) {
    // Going through uint32 stores a negative value in the low 32 bits without sign extension, e.g.
    // -1 becomes 0xFFFFFFFF; the replay reverses it.
    record(channel, id, 1, static_cast<uint32_t>(value));
    return;
  }
  kxWAVOSession::setAttributeViInt32(channel, id, value);
}

void t18ProxyPolicy::setAttributeViInt64(const std::string& channel, uint32_t id, int64_t value) {
  if (recording_) {
    record(channel, id, 2, static_cast<uint64_t>(value));
    return;
  }
  kxWAVOSession::setAttributeViInt64(channel, id, value);
}

void t18ProxyPolicy::setAttributeViReal64(const std::string& channel, uint32_t id, double value) {
  // Remembered even outside recording, so a finished list can fill an empty step with the last
  // frequency and settling value.
  if (id == kAttrFrequency) {
    rememberedFrequency_ = value;
  } else if (id == kAttrSettlingValue) {
    rememberedSettling_ = value;
  }
  if (recording_) {
    record(channel, id, 3, bitsOf(value));
    return;
  }
  kxWAVOSession::setAttributeViReal64(channel, id, value);
}

void t18ProxyPolicy::setAttributeViString(const std::string& channel, uint32_t id, const std::string& value) {
  // A list step holds numbers only.
  if (recording_) {
    kxerr::throwAtSite(kxapalerr_featureUnsupported,
                       KXEXTLO_SITE("t18ProxyPolicy", kxapalerr_featureUnsupported));
  }
  kxWAVOSession::setAttributeViString(channel, id, value);
}

void t18ProxyPolicy::appendRememberedValues() {
  Step& step = lastStep();
  step.push_back({"", static_cast<int32_t>(kAttrFrequency), 3, bitsOf(rememberedFrequency_)});
  step.push_back({"", static_cast<int32_t>(kAttrSettlingValue), 3, bitsOf(rememberedSettling_)});
}

// Opens a driver step, then replays through this class's own setters; recording_ is already false
// by then, so the writes reach the driver, except an output enable while not generating.
void t18ProxyPolicy::applyRecordedStep(const Step& step) {
  kxWAVOSession::createConfigurationListStep(true);
  for (const RecordedWrite& w : step) {
    const uint32_t id = static_cast<uint32_t>(w.id);
    switch (w.kind) {
      case 0:
        setAttributeViBoolean(w.channel, id, (w.value & 0xFF) != 0);
        break;
      case 1:
        setAttributeViInt32(w.channel, id, static_cast<int32_t>(static_cast<uint32_t>(w.value)));
        break;
      case 2:
        setAttributeViInt64(w.channel, id, static_cast<int64_t>(w.value));
        break;
      case 3:
        setAttributeViReal64(w.channel, id, realOf(w.value));
        break;
      // Kinds other than 0 to 3 are skipped.
      default:
        break;
    }
  }
}

// The last step first: it is the one the list starts over from.
void t18ProxyPolicy::applyRecordedSteps() {
  if (steps_.empty()) return;
  // Copies: the setters below update the remembered values, never the steps.
  const std::vector<Step> steps = steps_;
  applyRecordedStep(steps.back());
  // For steps A, B, C the driver sees C, then A, then B.
  for (size_t i = 0; i + 1 < steps.size(); ++i) applyRecordedStep(steps[i]);
}

void t18ProxyPolicy::processListCompileControlMessage(int32_t message) {
  switch (message) {
    case 3:
      compileArmed_ = true;
      break;
    case 0:
      // Recording starts only when armed, but the stored steps are cleared either way.
      if (compileArmed_) recording_ = true;
      steps_.clear();
      break;
    case 1:
      // A step closed while empty gets the remembered values, so no empty step reaches the driver.
      if (!steps_.empty() && steps_.back().empty()) appendRememberedValues();
      steps_.emplace_back();
      break;
    case 2: {
      if (!compileArmed_) break;
      // Cleared before the replay, so replayed writes go to the driver instead of back into
      // steps_.
      recording_ = false;
      if (steps_.empty() || steps_.back().empty()) appendRememberedValues();
      kxWAVOSession::setAttributeViBoolean("", kAttrListActive, true);
      static const int32_t kListAttributes[2] = {static_cast<int32_t>(kAttrFrequency),
                                                 static_cast<int32_t>(kAttrSettlingValue)};
      kxWAVOSession::createConfigurationList(listName_, 2, kListAttributes, true);
      listExists_ = true;
      applyRecordedSteps();
      // Goes through the override, so it is skipped while generating and otherwise also writes the
      // deferred output enable.
      commit();
      // Disarmed only when everything above succeeded; a throw leaves the compile armed with
      // recording off.
      compileArmed_ = false;
      break;
    }
    case 4:
      if (!listExists_) break;
      // The trigger export is cleared before the list is deleted, and the list is marked inactive
      // last.
      kxWAVOSession::setAttributeViString("", kAttrStepTriggerExport, "");
      kxWAVOSession::deleteConfigurationList(listName_);
      kxWAVOSession::setAttributeViBoolean("", kAttrListActive, false);
      listExists_ = false;
      break;
    default:
      break;
  }
}

}  // namespace kxWAVOi
