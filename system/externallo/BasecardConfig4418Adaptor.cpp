/*
 * Gives the external LO's base-card view its two working members. The reference clock choice
 * becomes a driver string attribute, and commit, initiate and abort messages become policy calls.
 * Bad input throws invalidParameter at an error site.
 */
#include "system/externallo/BasecardConfig4418Adaptor.h"

#include <string>

#include "system/externallo/ExternalLoSites.h"

namespace BasecardConfigV1 {

namespace {

#define KXBC_ADAPTOR_FAIL()                      \
  kxerr::throwAtSite(kxapalerr_invalidParameter, \
                     KXEXTLO_SITE("BasecardConfig4418Adaptor", kxapalerr_invalidParameter))

constexpr const char* kReferenceClockSources[3] = {"OnboardClock", "RefIn", "PXI_CLK"};

}  // namespace

void BasecardConfig4418Adaptor::setReferenceClockSource(uint32_t option, uint32_t,
                                                        const ReferenceClockSetting* settings) {
  // Only option 0 is accepted, and the port argument is ignored.
  if (option != 0) KXBC_ADAPTOR_FAIL();
  if (settings == nullptr) {
    // A NULL settings pointer is reported at an ErrorHandling site under the external-LO
    // component, not at this adaptor's own site.
    kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_SITE_AT("ErrorHandling", __LINE__, KXEXTLO_COMPONENT,
                                                                 kxapalerr_invalidParameter));
  }
  // The source is checked before it indexes the three-entry table: source 1 sends "RefIn", and
  // source 3 throws.
  if (settings->source > 2) KXBC_ADAPTOR_FAIL();
  policy_.setAttributeViString("", kxWAVOi::kAttrReferenceClock, kReferenceClockSources[settings->source]);
}

void BasecardConfig4418Adaptor::sendMessage(const int32_t* values, uint32_t valueCount,
                                            uint32_t messageKind) {
  // values may be NULL, but when given it must hold exactly one element equal to 0.
  if (values != nullptr) {
    if (valueCount != 1) KXBC_ADAPTOR_FAIL();
    if (values[0] != 0) KXBC_ADAPTOR_FAIL();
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
    // Every other message kind is accepted and does nothing.
    default:
      break;
  }
}

}  // namespace BasecardConfigV1
