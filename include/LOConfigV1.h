/* LO configuration family: synthesizers and their outputs, switches and filters (also in
   reservable form), gains, settling, self-calibration results, enables, power meter,
   status checks and switch reservation of one of the module's two LOs. Every function but
   LOConfigV1_close returns 0 or a negative code. */
#ifndef KXHAL_LOCONFIGV1_H
#define KXHAL_LOCONFIGV1_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "RFConfigV1.h" /* SampleTarget, CheckStatusContext */
#include "kxhal_config_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* A synthesizer's settings; divisor must not be 0, duration is in seconds. A record for
   synthesizer 9 (an external LO) is at least 56 bytes: its frequency is the double at byte
   offset 48, past this record. */
typedef struct LOSynthConfiguration {
  uint32_t p1;
  uint32_t p2;
  uint32_t p3;
  uint32_t reserved;
  double duration;
  uint32_t p4;
  uint32_t p5;
  uint32_t p6;
  uint32_t p7;
  uint32_t divisor;
} LOSynthConfiguration;

typedef struct SynthSelfCalResult {
  uint32_t words[3];
} SynthSelfCalResult;

KXHAL_EXPORT int32_t LOConfigV1_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void LOConfigV1_close(void* session);

KXHAL_EXPORT int32_t LOConfigV1_setSynthConfiguration(void* session, uint32_t synth,
                                                      const LOSynthConfiguration* settings,
                                                      const AuxParameter* auxParameters,
                                                      uint32_t auxParametersCount);
KXHAL_EXPORT int32_t LOConfigV1_setSynthOutputEnable(void* session, uint32_t synth, bool enable);
KXHAL_EXPORT int32_t LOConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                            uint32_t messageKind);
KXHAL_EXPORT int32_t LOConfigV1_setSwitches(void* session, const SettingEntry* settings,
                                            uint32_t switchSettingCount);
KXHAL_EXPORT int32_t LOConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                                      uint32_t switchSettingCount, uint32_t reservationID);
KXHAL_EXPORT int32_t LOConfigV1_setFilters(void* session, const SettingEntry* settings,
                                           uint32_t filterSettingCount);
KXHAL_EXPORT int32_t LOConfigV1_setReservableFilters(void* session, const SettingEntry* settings,
                                                     uint32_t filterSettingCount, uint32_t reservationID);
KXHAL_EXPORT int32_t LOConfigV1_setGains(void* session, const SettingEntry* settings,
                                         uint32_t gainSettingCount);
KXHAL_EXPORT int32_t LOConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                   uint32_t settingCount);
KXHAL_EXPORT int32_t LOConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                     uint32_t settingCount);
/* Not supported by the module: always -52002. */
KXHAL_EXPORT int32_t LOConfigV1_setSettling(void* session, uint32_t settlingKind, double settlingTime);
KXHAL_EXPORT int32_t LOConfigV1_isSettled(void* session, uint8_t which, bool* settled);
/* Blocks for at most timeout milliseconds. */
KXHAL_EXPORT int32_t LOConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout);
KXHAL_EXPORT int32_t LOConfigV1_readSynthSelfCalResult(void* session, uint32_t synth,
                                                       SynthSelfCalResult* result);
KXHAL_EXPORT int32_t LOConfigV1_setEnable(void* session, const SampleTarget* target, bool enable);
/* The value's type is the driver's; it writes it in place. */
KXHAL_EXPORT int32_t LOConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value);
KXHAL_EXPORT int32_t LOConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                            uint32_t primitiveIDCount, uint32_t checkMode, void* statusesOut);
/* contextOut holds contextSize bytes; contextSize / 24 whole records are written. */
KXHAL_EXPORT int32_t LOConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs,
                                                       uint32_t primitiveIDCount, int32_t checkMode,
                                                       void* statusesOut, uint32_t contextSize,
                                                       CheckStatusContext* contextOut);
/* *result is false unless the call succeeded. */
KXHAL_EXPORT int32_t LOConfigV1_reserveSwitch(void* session, uint32_t switchID, uint8_t switchSelector,
                                              bool* result);
KXHAL_EXPORT int32_t LOConfigV1_releaseSwitch(void* session, uint32_t switchID, uint8_t switchSelector,
                                              bool* result);
KXHAL_EXPORT int32_t LOConfigV1_getLOControlViSession(void* session, int32_t* viSession);

KXHAL_EXTERN_C_END

KXHAL_RECORD_ASSERT(sizeof(LOSynthConfiguration) == 48 && offsetof(LOSynthConfiguration, duration) == 16 &&
                        offsetof(LOSynthConfiguration, p4) == 24 &&
                        offsetof(LOSynthConfiguration, p7) == 36 &&
                        offsetof(LOSynthConfiguration, divisor) == 40,
                    "LOSynthConfiguration layout");
KXHAL_RECORD_ASSERT(sizeof(SynthSelfCalResult) == 12, "SynthSelfCalResult size");

#endif
