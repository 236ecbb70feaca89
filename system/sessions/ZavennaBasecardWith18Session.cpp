/*
 * Fans reference-clock and message operations out over three parties: the external LO adaptor, the
 * LO/IF module and the baseband module. One caller source becomes a source for the external LO and
 * one shared by both modules. Message index lists are expanded into per-party member vectors that
 * each call clears and refills, so calls on one session must not overlap.
 */
#include "system/sessions/ZavennaBasecardWith18Session.h"

#include "families/ErrorSite.h"
#include "system/SystemCodes.h"

#define KXSYS_BASECARD18_FAIL()                                                                          \
  kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_SITE_AT("ZavennaBasecardWith18Session", __LINE__, \
                                                               KXHAL_COMPONENT, kxapalerr_invalidParameter))

namespace ZavennaV1HAL {

void ZavennaBasecardWith18Session::setReferenceClockSource(uint32_t index, uint32_t second,
                                                           const ReferenceClockSetting* settings) {
  // Any index but 0 returns at once, without even the null check.
  if (index != 0) return;
  if (settings == nullptr) KXSYS_BASECARD18_FAIL();
  ReferenceClockSetting externalLo = *settings;
  ReferenceClockSetting modules = *settings;
  // For example, source 4 gives external LO 0 and modules 2. An unknown source such as 3 throws
  // before any party is called.
  switch (settings->source) {
    case 0:
      externalLo.source = 0;
      modules.source = 1;
      break;
    case 1:
      externalLo.source = 1;
      modules.source = 1;
      break;
    case 2:
      externalLo.source = 2;
      modules.source = 2;
      break;
    case 4:
      externalLo.source = 0;
      modules.source = 2;
      break;
    default:
      KXSYS_BASECARD18_FAIL();
  }
  externalLo_.setReferenceClockSource(0, second, &externalLo);
  loIf_.setReferenceClockSource(0, second, &modules);
  // The LO/IF module passes its reference on only when it takes it from outside.
  loIf_.setReferenceClockOutputEnable(2, second, modules.source == 1 ? 1 : 0);
  // The order is external LO, then LO/IF, then its output enable, then baseband; source 0 or 1
  // enables output 2, source 2 or 4 disables it.
  baseband_.setReferenceClockSource(0, second, &modules);
}

void ZavennaBasecardWith18Session::sendMessage(const int32_t* values, uint32_t count, uint32_t message) {
  if (values == nullptr) {
    // With no list, message 1 is refused; any other message goes to all three parties with a null
    // list and the caller's count.
    if (message == 1) KXSYS_BASECARD18_FAIL();
    externalLo_.sendMessage(nullptr, count, message);
    loIf_.sendMessage(nullptr, count, message);
    baseband_.sendMessage(nullptr, count, message);
    return;
  }
  basebandIndexes_.clear();
  loIfIndexes_.clear();
  externalLoIndexes_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    // For example, {0, 5} gives external LO {0}, LO/IF {0, 2} and baseband {0, 5}.
    if (values[i] == 0) {
      externalLoIndexes_.push_back(0);
      loIfIndexes_.push_back(0);
      loIfIndexes_.push_back(2);
      basebandIndexes_.push_back(0);
    } else if (values[i] != 6) {
      basebandIndexes_.push_back(values[i]);
    }
  }
  auto send = [message](BasecardConfigV1::BasecardConfigHALInterface& party,
                        const std::vector<int32_t>& list) {
    if (!list.empty()) party.sendMessage(list.data(), static_cast<uint32_t>(list.size()), message);
  };
  // Empty lists are skipped; the order matches setReferenceClockSource.
  send(externalLo_, externalLoIndexes_);
  send(loIf_, loIfIndexes_);
  send(baseband_, basebandIndexes_);
}

}  // namespace ZavennaV1HAL
