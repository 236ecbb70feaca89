// The LO path of a system with external LO: synthesizer 9 is the external LO, every other
// index the LO/IF module; index lists are cut into runs for each party, and settle waits
// share one timeout.
#pragma once

#include "system/externallo/LOConfig4418Adaptor.h"
#include "system/sessions/ZavennaLOConfigSession.h"

namespace ZavennaV1HAL {

class ZavennaLOConfigWith18Session : public ZavennaLOConfigSession {
 public:
  // None is owned.
  ZavennaLOConfigWith18Session(LOConfigV1::LOConfigHALInterface& loIf,
                               reservationhal::ReservationHALInterface& reservation,
                               LOConfigV1::ZavennaLOConfig4418Adaptor& externalLo)
      : ZavennaLOConfigSession(loIf, reservation), loIf_(loIf), externalLo_(externalLo) {}

  void setSynthConfiguration(uint32_t synth, const LOSynthConfiguration* settings, const AuxParameter* aux,
                             uint32_t auxCount) override;
  void setSynthOutputEnable(uint32_t synth, uint8_t enable) override;
  void sendMessage(const int32_t* values, uint32_t count, uint32_t message) override;
  void setSettling(uint32_t kind, double value) override { externalLo_.setSettling(kind, value); }
  void waitUntilSettled(uint8_t which, uint32_t timeout) override;
  // `checkMode` is the statuses size in bytes: 4 per primitive ID.
  void checkStatus(const void* primitiveIDs, uint32_t count, uint32_t checkMode, void* statusesOut) override;
  void checkStatusWithContext(const void* primitiveIDs, uint32_t count, int32_t checkMode, void* statusesOut,
                              uint32_t contextSize, CheckStatusContext* contextOut) override;
  int32_t getLOControlViSession() override { return externalLo_.getLOControlViSession(); }

 private:
  // The party of a synthesizer index or of a run of them.
  LOConfigV1::LOConfigHALInterface& party(bool external) {
    if (external) return externalLo_;
    return loIf_;
  }

  LOConfigV1::LOConfigHALInterface& loIf_;
  LOConfigV1::ZavennaLOConfig4418Adaptor& externalLo_;
};

}  // namespace ZavennaV1HAL
