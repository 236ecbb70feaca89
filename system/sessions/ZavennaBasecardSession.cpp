/*
 * Adapts one base-card interface onto two modules, the baseband one and the LO/IF one, and holds
 * nothing but the two references it does not own. Gain and settling lists are split record by
 * record through targetOf. An unregistered UID throws from that lookup, and a registered UID
 * routed elsewhere is refused; both happen before either module is called. The reference clock
 * goes to the LO/IF module and then a derived setting to the baseband one. Message indexes are
 * expanded for base card 0 and dropped for 6. Status and ADC settings go to the baseband module
 * alone.
 */
#include "system/sessions/ZavennaBasecardSession.h"

#include <vector>

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/ArgumentRefusal.h"
#include "system/SystemCodes.h"

// Callers see this class's name and the line of each check in the error detail.
#define KXSYS_BASECARD_SITE(constant) KXSYS_SITE_AT("ZavennaBasecardSession", __LINE__, KXHAL_COMPONENT, constant)
// Null pointers and zero counts carry the status-family invalid-parameter code, while the routing
// refusal below carries the HAL code, so the two failures report different constants.
#define KXSYS_BASECARD_ARGUMENT() KXSYS_BASECARD_SITE(nKXAPALS100_tStatus_kInvalidParameter)
#define KXSYS_BASECARD_ROUTE() KXSYS_BASECARD_SITE(kxapalerr_invalidParameter)

namespace ZavennaV1HAL {

namespace {

using kxsys::refuseArgument;

// Copies the three UID fields into the key type targetOf takes; the two overloads let splitAndSend
// work on gain and settling records alike.
SettingUID uidOf(const SettingEntry& record) { return {record.uid.group, record.uid.id, record.uid.sub}; }
SettingUID uidOf(const SettlingEntry& record) { return {record.uid.group, record.uid.id, record.uid.sub}; }

// The records of each base card, in the caller's order; the walk ends before anything is
// sent. The base-card target of the RF family (4) is none of ours.
template <class Record, class Send>
void splitAndSend(const Record* records, uint32_t count, const kxerr_SourceLocation* refusedSite, Send send) {
  // Both halves are reserved to the full count, so the walk never reallocates whichever way the
  // records fall.
  std::vector<Record> baseband, loIf;
  baseband.reserve(count);
  loIf.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // targetOf throws for an unregistered UID, for example any sub other than 0, so such a record
    // ends the call before send runs.
    const int32_t target = targetOf(uidOf(records[i]));
    if (target == kTargetBaseband) {
      baseband.push_back(records[i]);
    } else if (target == kTargetLoIf) {
      loIf.push_back(records[i]);
    } else {
      // A registered UID whose target is neither module, such as the base-card target 4, is
      // refused here, before either module has been sent anything.
      refuseArgument(refusedSite, "Setting UID", "unregistered input");
    }
  }
  // Each half keeps the caller's relative order; the lambda chooses the module order and skips an
  // empty half.
  send(baseband, loIf);
}

}  // namespace

ZavennaBasecardSession::ZavennaBasecardSession(BasecardConfigV1::BasecardConfigHALInterface& baseband,
                                               BasecardConfigV1::BasecardConfigHALInterface& loIf)
    : baseband_(baseband), loIf_(loIf) {}

void ZavennaBasecardSession::setReferenceClockSource(uint32_t index, uint32_t second,
                                                     const ReferenceClockSetting* setting) {
  if (setting == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setReferenceClockSource", "settingsis NULL!");
  // The LO/IF module gets the caller's index and setting unchanged, before the baseband module is
  // touched.
  loIf_.setReferenceClockSource(index, second, setting);
  // The baseband module follows the LO/IF module's 10 MHz reference, or the shared one.
  const ReferenceClockSetting basebandSetting = {setting->source == 2 ? 2u : 1u, 0, 10000000.0};
  // The baseband module is always addressed at index 0. For example, caller source 3 at index 1
  // gives baseband source 1 at index 0, and caller source 2 gives baseband source 2.
  baseband_.setReferenceClockSource(0, second, &basebandSetting);
}

void ZavennaBasecardSession::setReferenceClockOutputEnable(uint32_t index, uint32_t second, uint8_t enable) {
  baseband_.setReferenceClockOutputEnable(index, second, enable);
  // Output 2 of the LO/IF module is switched on whatever enable the caller passed.
  loIf_.setReferenceClockOutputEnable(2, second, 1);
}

void ZavennaBasecardSession::setGains(const SettingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setGains", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setGains", "gainSettingCountis 0!");
  // The baseband half goes first, and an empty half is not sent, so a list of only LO/IF gains
  // never calls the baseband module.
  splitAndSend(settings, count, KXSYS_BASECARD_ROUTE(),
               [&](const std::vector<SettingEntry>& baseband, const std::vector<SettingEntry>& loIf) {
                 if (!baseband.empty()) baseband_.setGains(baseband.data(), static_cast<uint32_t>(baseband.size()));
                 if (!loIf.empty()) loIf_.setGains(loIf.data(), static_cast<uint32_t>(loIf.size()));
               });
}

void ZavennaBasecardSession::sendMessage(const int32_t* indexes, uint32_t count, uint32_t message) {
  // An empty list is a no-op even with a null pointer; the null check only applies when count is
  // nonzero.
  if (count == 0) return;
  // Nothing to read the indexes from.
  if (indexes == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "sendMessage", "indexesis NULL!");
  // For example, indexes {0, 3, 6} give LO/IF {0, 2} and baseband {0, 3}; 6 is dropped and other
  // indexes pass through unchecked.
  std::vector<int32_t> baseband, loIf;
  for (uint32_t i = 0; i < count; ++i) {
    // Base card 0 is the LO/IF module's two (0 and 2) and the baseband's own; 6 is no one's.
    if (indexes[i] == 0) {
      loIf.push_back(0);
      loIf.push_back(2);
      baseband.push_back(0);
    } else if (indexes[i] != 6) {
      baseband.push_back(indexes[i]);
    }
  }
  // LO/IF goes before baseband. A list such as {6} leaves both empty and sends nothing.
  if (!loIf.empty()) loIf_.sendMessage(loIf.data(), static_cast<uint32_t>(loIf.size()), message);
  if (!baseband.empty()) baseband_.sendMessage(baseband.data(), static_cast<uint32_t>(baseband.size()), message);
}

void ZavennaBasecardSession::checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode,
                                         void* statusesOut) {
  if (primitiveIDs == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "checkStatus", "primitiveIDsis NULL!");
  if (count == 0) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "checkStatus", "primitiveIDCountis 0!");
  if (statusesOut == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "checkStatus", "statusesOutis NULL!");
  // Only the baseband module is asked, and checkMode is passed through unchecked.
  baseband_.checkStatus(primitiveIDs, count, checkMode, statusesOut);
}

void ZavennaBasecardSession::setAdcFullScale(const AdcFullScaleSetting* settings) {
  if (settings == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setAdcFullScale", "settingsis NULL!");
  baseband_.setAdcFullScale(settings);
}

void ZavennaBasecardSession::setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting* settings) {
  if (settings == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setAdcInputBufferCurrents", "settingsis NULL!");
  baseband_.setAdcInputBufferCurrents(settings);
}

void ZavennaBasecardSession::setSettlingAfterIO(const SettlingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setSettlingAfterIO", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setSettlingAfterIO", "settingCountis 0!");
  splitAndSend(settings, count, KXSYS_BASECARD_ROUTE(),
               [&](const std::vector<SettlingEntry>& baseband, const std::vector<SettlingEntry>& loIf) {
                 if (!baseband.empty()) {
                   baseband_.setSettlingAfterIO(baseband.data(), static_cast<uint32_t>(baseband.size()));
                 }
                 if (!loIf.empty()) loIf_.setSettlingAfterIO(loIf.data(), static_cast<uint32_t>(loIf.size()));
               });
}

void ZavennaBasecardSession::setSettlingAfterLock(const SettlingEntry* settings, uint32_t count) {
  if (settings == nullptr) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setSettlingAfterLock", "settingsis NULL!");
  if (count == 0) refuseArgument(KXSYS_BASECARD_ARGUMENT(), "setSettlingAfterLock", "settingCountis 0!");
  splitAndSend(settings, count, KXSYS_BASECARD_ROUTE(),
               [&](const std::vector<SettlingEntry>& baseband, const std::vector<SettlingEntry>& loIf) {
                 if (!baseband.empty()) {
                   baseband_.setSettlingAfterLock(baseband.data(), static_cast<uint32_t>(baseband.size()));
                 }
                 if (!loIf.empty()) loIf_.setSettlingAfterLock(loIf.data(), static_cast<uint32_t>(loIf.size()));
               });
}

}  // namespace ZavennaV1HAL
