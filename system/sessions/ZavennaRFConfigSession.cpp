/*
 * Turns each RF configuration call into at most one call per module. Split sorts a caller's
 * records by the target of their Setting UID, using a per-operation accept table, and each
 * non-empty part then goes to the IQ front end, the base card or the LO/IF RF front end. Messages
 * take a separate path, through the route map the constructor builds from rfMessageRoutes. Mixer,
 * power meter and sample calls go to the LO/IF module alone, while settling calls reach both
 * modules, IQ front end first. Argument checks run before any module is called.
 */
#include "system/sessions/ZavennaRFConfigSession.h"

#include <cstring>
#include <vector>

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/ArgumentRefusal.h"
#include "system/SystemCodes.h"

// Callers see this class's name and the line of each check in the error detail.
#define KXSYS_RFCONFIG_SITE() \
  KXSYS_SITE_AT("ZavennaRFConfigSession", __LINE__, KXHAL_COMPONENT, nKXAPALS100_tStatus_kInvalidParameter)

namespace ZavennaV1HAL {

namespace {

using kxsys::refuseArgument;

// The Setting UID of a record, where its kind keeps it.
SettingUID uidOf(const SettingEntry& record) { return {record.uid.group, record.uid.id, record.uid.sub}; }
// Both record kinds keep the UID in the same three fields, so one Split template serves setting
// and settling lists through these overloads.
SettingUID uidOf(const SettlingEntry& record) { return {record.uid.group, record.uid.id, record.uid.sub}; }

// Whether an operation takes records of a target, and into which list.
enum Accept { kRefused, kToBaseband, kToLoIf, kToBasecard };

// The caller's records split into per-module lists, in the caller's order. The whole list is
// walked before anything is sent, so a bad record sends nothing.
template <class Record>
struct Split {
  // Each list holds one module's records in the caller's order; a list whose part the table
  // refuses stays empty.
  std::vector<Record> baseband, loIf, basecard;

  // accept holds one entry per target, in the order baseband, LO/IF, baseband base card.
  // refusedSite and operation only label a refusal. With kGains, records aimed at those three
  // targets land in baseband, loIf and basecard; with kSwitches, a base card record is refused.
  Split(const Record* records, uint32_t count, const Accept (&accept)[3], const kxerr_SourceLocation* refusedSite,
        const char* operation) {
    // Room for the whole list in each accepted part: one allocation per part, none per record.
    for (int part = 0; part < 3; ++part) {
      if (accept[part] == kToBaseband) baseband.reserve(count);
      if (accept[part] == kToLoIf) loIf.reserve(count);
      if (accept[part] == kToBasecard) basecard.reserve(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
      // targetOf gives the record's target ID. Any ID other than the three known targets is
      // refused, whatever the table says.
      const int32_t target = targetOf(uidOf(records[i]));
      // Example: under kLoIfOnly, a record whose target is kTargetLoIf reads accept[1] and gets
      // kToLoIf. The same record with target kTargetBaseband reads accept[0] and gets kRefused.
      const Accept where = target == kTargetBaseband  ? accept[0]
                           : target == kTargetLoIf    ? accept[1]
                           : target == kTargetBasebandBasecard ? accept[2]
                                                                 : kRefused;
      switch (where) {
        case kToBaseband: baseband.push_back(records[i]); break;
        case kToLoIf: loIf.push_back(records[i]); break;
        case kToBasecard: basecard.push_back(records[i]); break;
        // A refused record is never pushed, and the refusal names the caller's operation.
        case kRefused: refuseArgument(refusedSite, operation, "HAL not supported!");
      }
    }
  }
};

// Each list holds at most count records and count is a uint32_t, so this narrowing cast cannot
// lose bits.
uint32_t countOf(const std::vector<SettingEntry>& list) { return static_cast<uint32_t>(list.size()); }
uint32_t countOf(const std::vector<SettlingEntry>& list) { return static_cast<uint32_t>(list.size()); }

// Tables are indexed baseband, LO/IF, baseband base card. Switches and settling reach the IQ front
// end and the LO/IF module; reservable switches and filters reach LO/IF alone; gains reach all
// three.
constexpr Accept kSwitches[3] = {kToBaseband, kToLoIf, kRefused};
constexpr Accept kLoIfOnly[3] = {kRefused, kToLoIf, kRefused};
constexpr Accept kGains[3] = {kToBaseband, kToLoIf, kToBasecard};
constexpr Accept kSettling[3] = {kToBaseband, kToLoIf, kRefused};

}  // namespace

ZavennaRFConfigSession::ZavennaRFConfigSession(IQConfigV1::IQConfigHALInterface& basebandIQ,
                                               RFConfigV1::RFConfigHALInterface& loIfRF,
                                               reservationhal::ReservationHALInterface& loIfReservation,
                                               BasecardConfigV1::BasecardConfigHALInterface& basebandBasecard)
    : basebandIQ_(basebandIQ),
      loIfRF_(loIfRF),
      loIfReservation_(loIfReservation),
      basebandBasecard_(basebandBasecard) {
  // std::map::emplace keeps the first route for a target ID, so a later duplicate in
  // rfMessageRoutes is ignored.
  for (const RFMessageRoute& route : rfMessageRoutes) messageRoutes_.emplace(route.targetID, route);
}

void ZavennaRFConfigSession::sendMessage(const int32_t* targetIDs, uint32_t count, uint32_t message) {
  // Nothing to read the targets from.
  if (targetIDs == nullptr && count > 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "sendMessage", "targetIDsis NULL!");
  std::vector<uint32_t> baseband;
  std::vector<int32_t> loIf, basecard;
  for (uint32_t i = 0; i < count; ++i) {
    // at throws std::out_of_range for a target ID with no route, and this happens before any
    // module is called.
    const RFMessageRoute& route = messageRoutes_.at(static_cast<uint32_t>(targetIDs[i]));
    switch (route.kind) {
      case kRouteBaseband:
        // A baseband route expands to its own list of baseband targets, so one ID may add several,
        // and duplicates across IDs are kept.
        baseband.insert(baseband.end(), route.basebandTargets.begin(), route.basebandTargets.end());
        break;
      case kRouteLoIf: loIf.push_back(static_cast<int32_t>(route.targetID)); break;
      case kRouteLoIfAndBaseband:
        // This route kind is sent both ways: the ID itself goes to the LO/IF module and its
        // baseband targets go to the IQ front end.
        loIf.push_back(static_cast<int32_t>(route.targetID));
        baseband.insert(baseband.end(), route.basebandTargets.begin(), route.basebandTargets.end());
        break;
      case kRouteBasecard:
        // Base card targets are narrowed to int32_t to match the base card call.
        for (uint32_t t : route.basecardTargets) basecard.push_back(static_cast<int32_t>(t));
        break;
      // Routes of any other kind add no target.
      default: break;
    }
  }
  // The IQ front end and the LO/IF module hear every message, with an empty list too.
  basebandIQ_.sendMessage(baseband.data(), static_cast<uint32_t>(baseband.size()), message);
  loIfRF_.sendMessage(loIf.data(), static_cast<uint32_t>(loIf.size()), message);
  // The base card is called only when some route contributed base card targets.
  if (!basecard.empty()) basebandBasecard_.sendMessage(basecard.data(), static_cast<uint32_t>(basecard.size()), message);
}

void ZavennaRFConfigSession::setSwitches(const SettingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSwitches", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSwitches", "switchSettingCountis 0!");
  // Base card targets are refused. Baseband switches go to the IQ front end first, then LO/IF
  // switches go through the reservable path.
  Split<SettingEntry> split(settings, count, kSwitches, KXSYS_RFCONFIG_SITE(), "setSwitches");
  if (!split.baseband.empty()) basebandIQ_.setSwitches(split.baseband.data(), countOf(split.baseband));
  if (!split.loIf.empty()) {
    // Switches the LO/IF module shares are reserved for this client; its ID may change.
    uint32_t clientID = 0;
    // clientID starts at 0, so 0 is what is sent if the lookup writes nothing.
    loIfReservation_.getReservationClientID(&clientID);
    loIfRF_.setReservableSwitches(split.loIf.data(), countOf(split.loIf), clientID);
  }
}

void ZavennaRFConfigSession::setReservableSwitches(const SettingEntry* settings, uint32_t count,
                                                   uint32_t reservationID) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setReservableSwitches", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setReservableSwitches", "switchSettingCountis 0!");
  // Only LO/IF targets are accepted, and the caller's reservationID is passed through unchanged.
  Split<SettingEntry> split(settings, count, kLoIfOnly, KXSYS_RFCONFIG_SITE(),
                            "setReservableSwitches");
  if (!split.loIf.empty()) loIfRF_.setReservableSwitches(split.loIf.data(), countOf(split.loIf), reservationID);
}

void ZavennaRFConfigSession::setFilters(const SettingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setFilters", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setFilters", "filterSettingCountis 0!");
  // A single record aimed at any module other than LO/IF refuses the whole list.
  Split<SettingEntry> split(settings, count, kLoIfOnly, KXSYS_RFCONFIG_SITE(), "setFilters");
  if (!split.loIf.empty()) loIfRF_.setFilters(split.loIf.data(), countOf(split.loIf));
}

void ZavennaRFConfigSession::setGains(const SettingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setGains", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setGains", "gainSettingCountis 0!");
  // Gains are the only list that may reach all three: IQ front end, then base card, then LO/IF
  // module.
  Split<SettingEntry> split(settings, count, kGains, KXSYS_RFCONFIG_SITE(), "setGains");
  if (!split.baseband.empty()) basebandIQ_.setGains(split.baseband.data(), countOf(split.baseband));
  if (!split.basecard.empty()) basebandBasecard_.setGains(split.basecard.data(), countOf(split.basecard));
  if (!split.loIf.empty()) loIfRF_.setGains(split.loIf.data(), countOf(split.loIf));
}

void ZavennaRFConfigSession::setMixerConfiguration(const SettingEntry* setting, const void* mixerEnableArray,
                                                   uint32_t mixerEnableArraySize, const AuxParameter* parameters,
                                                   uint32_t parameterCount) {
  if (setting == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setMixerConfiguration", "settingis NULL!");
  if (mixerEnableArray == nullptr) {
    refuseArgument(KXSYS_RFCONFIG_SITE(), "setMixerConfiguration", "mixerEnableArrayis NULL!");
  }
  if (mixerEnableArraySize == 0) {
    refuseArgument(KXSYS_RFCONFIG_SITE(), "setMixerConfiguration", "mixerEnableArraySizeis 0!");
  }
  // The whole request goes unchanged to the LO/IF module; parameters and parameterCount are passed
  // on as given.
  loIfRF_.setMixerConfiguration(setting, mixerEnableArray, mixerEnableArraySize, parameters, parameterCount);
}

void ZavennaRFConfigSession::setCommonModeDACs(const SettingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setCommonModeDACs", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setCommonModeDACs", "settingCountis 0!");
  // The IQ front end takes the two words of each record the other way round.
  std::vector<IQConfigV1::CommonModeSetting> swapped(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t words[2];
    // The assert ties the copy to a SettingEntry exactly two 32-bit words wide. memcpy reads those
    // words without depending on the record's field names.
    static_assert(sizeof words == sizeof settings[i], "two words per record");
    memcpy(words, &settings[i], sizeof words);
    // Example: a record whose words read {5, 9} becomes the setting {9, 5}.
    swapped[i] = {words[1], words[0]};
  }
  basebandIQ_.setCommonMode(swapped.data(), count);
}

void ZavennaRFConfigSession::setCommonModeAuxSetting(const CommonModeAuxSetting* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setCommonModeAuxSetting", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setCommonModeAuxSetting", "settingCountis 0!");
}

void ZavennaRFConfigSession::setCalSynthConfiguration(const CalSynthConfiguration* settings,
                                                      const AuxParameter* auxParameters,
                                                      uint32_t auxParametersCount) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setCalSynthConfiguration", "settingsis NULL!");
  if (auxParameters == nullptr) {
    refuseArgument(KXSYS_RFCONFIG_SITE(), "setCalSynthConfiguration", "auxParametersis NULL!");
  }
  if (auxParametersCount == 0) {
    refuseArgument(KXSYS_RFCONFIG_SITE(), "setCalSynthConfiguration", "auxParametersCountis 0!");
  }
}

void ZavennaRFConfigSession::setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSettlingAfterIO", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSettlingAfterIO", "settingCountis 0!");
  // Settling records use the same split as switches: IQ front end and LO/IF module, with base card
  // targets refused.
  Split<SettlingEntry> split(settings, count, kSettling, KXSYS_RFCONFIG_SITE(),
                             "setSettlingAfterIO");
  if (!split.baseband.empty()) basebandIQ_.setSettlingAfterIO(split.baseband.data(), countOf(split.baseband));
  if (!split.loIf.empty()) loIfRF_.setSettlingAfterIO(split.loIf.data(), countOf(split.loIf));
}

void ZavennaRFConfigSession::setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSettlingAfterLock", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "setSettlingAfterLock", "settingCountis 0!");
  Split<SettlingEntry> split(settings, count, kSettling, KXSYS_RFCONFIG_SITE(),
                             "setSettlingAfterLock");
  // The IQ front end is called first, then the LO/IF module.
  if (!split.baseband.empty()) basebandIQ_.setSettlingAfterLock(split.baseband.data(), countOf(split.baseband));
  if (!split.loIf.empty()) loIfRF_.setSettlingAfterLock(split.loIf.data(), countOf(split.loIf));
}

// The LO/IF module answers last, so its word is the one the caller gets.
void ZavennaRFConfigSession::isSettled(uint8_t which, bool* settled) {
  if (settled == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "isSettled", "settledis NULL!");
  basebandIQ_.isSettled(which, settled);
  loIfRF_.isSettled(which, settled);
}

void ZavennaRFConfigSession::waitUntilSettled(uint8_t which, uint32_t timeout) {
  // The waits run one after the other, and each is given the whole timeout rather than a share of
  // it.
  basebandIQ_.waitUntilSettled(which, timeout);
  loIfRF_.waitUntilSettled(which, timeout);
}

void ZavennaRFConfigSession::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t, void* statusesOut) {
  if (primitiveIDs == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatus", "primitiveIDsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatus", "primitiveIDCountis 0!");
  if (statusesOut == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatus", "statusesOutis NULL!");
}

void ZavennaRFConfigSession::checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t,
                                                    void* statusesOut, uint32_t, CheckStatusContext* contextOut) {
  if (primitiveIDs == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatusWithContext", "primitiveIDsis NULL!");
  if (count == 0) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatusWithContext", "primitiveIDCountis 0!");
  if (statusesOut == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatusWithContext", "statusesOutis NULL!");
  if (contextOut == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "checkStatusWithContext", "contextOutis NULL!");
}

void ZavennaRFConfigSession::setPowerProtectionConfiguration(const PowerProtectionConfiguration* settings) {
  if (settings == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "setPowerProtectionConfiguration", "settingsis NULL!");
}

void ZavennaRFConfigSession::readPowerMeterValue(uint32_t powerMeterIndex, void* value) {
  if (value == nullptr) refuseArgument(KXSYS_RFCONFIG_SITE(), "readPowerMeterValue", "valueis NULL!");
  // The power meter is read from the LO/IF module only.
  loIfRF_.readPowerMeterValue(powerMeterIndex, value);
}

void ZavennaRFConfigSession::getSamples(uint32_t sampleSource, const SampleTarget* target, void* sampleBuffer,
                                        uint32_t sampleCount) {
  // Samples come from the LO/IF module only.
  loIfRF_.getSamples(sampleSource, target, sampleBuffer, sampleCount);
}

}  // namespace ZavennaV1HAL
