/* RF configuration family: switches, filters, gains, mixer, common-mode DACs, calibration
   synthesizer, settling, status checks, power protection, power meter and samples of one
   RF subsystem instance. Every function returns 0 or a negative code. */
#ifndef RFCONFIGV1_H
#define RFCONFIGV1_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxhal_config_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* One record of RFConfigV1_setCommonModeAuxSetting: count pairs {firstValues[i],
   secondValues[i]} for the setting {group, id}. */
typedef struct CommonModeAuxSetting {
  /* The two pointers fill offsets 0 and 8 in the asserted layout, so the record assumes 8-byte
     pointers; count then sits at 16, group at 20 and id at 22. */
  const uint32_t* firstValues;
  const uint32_t* secondValues;
  uint32_t count;
  uint16_t group;
  /* With id as the last byte at offset 22, the asserted size of 24 leaves one trailing padding
     byte. */
  uint8_t id;
} CommonModeAuxSetting;

/* The calibration synthesizer's settings; p1 and p8 and p11 must fit 8 bits, p2 to p7
   and p9 must fit 16 bits. */
typedef struct CalSynthConfiguration {
  /* group takes offsets 0 and 1 and id takes offset 2; offset 3 is padding, so p1 starts on its
     4-byte boundary at offset 4. */
  uint16_t group;
  uint8_t id;
  uint32_t p1;
  uint32_t p2;
  uint32_t p3;
  uint32_t p4;
  uint32_t p5;
  uint32_t p6;
  /* From p1 at 4, each 32-bit member adds 4 bytes, so p7 ends at 32, p8 sits at 32 and p9 at 36. */
  uint32_t p7;
  uint32_t p8;
  uint32_t p9;
  /* p10 is only one byte at offset 40, and three padding bytes follow it so that p11 lands at 44,
     giving the asserted total of 48. */
  uint8_t p10;
  /* Although p11 is declared with 32 bits, it must fit 8 bits, as must p1 and p8; the type does
     not enforce that range, so the caller has to keep it. */
  uint32_t p11;
} CalSynthConfiguration;

/* The three bytes fill offsets 0 to 2, and offset 3 is padding, so value starts at offset 4 within
   the 8-byte record. */
typedef struct PowerProtectionConfiguration {
  uint8_t first;
  uint8_t second;
  uint8_t third;
  uint32_t value;
} PowerProtectionConfiguration;

typedef struct SampleTarget {
  uint16_t group;
  /* id directly follows the 16-bit group, at offset 2. */
  uint8_t id;
} SampleTarget;

typedef struct CheckStatusContext {
  /* flag is followed by seven padding bytes, so first starts at offset 8 and second at offset 16;
     that is why each record is 24 bytes. For example, a contextSize of 50 holds two whole records
     (48 bytes) and leaves 2 bytes unwritten. */
  uint8_t flag;
  uint64_t first;
  uint64_t second;
} CheckStatusContext;

/* *sessionOut receives the session that is passed as the first argument to every other function
   here, and RFConfigV1_close ends it. */
KXHAL_EXPORT int32_t RFConfigV1_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void RFConfigV1_close(void* session);

KXHAL_EXPORT int32_t RFConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                            uint32_t messageKind);
KXHAL_EXPORT int32_t RFConfigV1_setSwitches(void* session, const SettingEntry* settings,
                                            uint32_t switchSettingCount);
/* This takes the same entries as RFConfigV1_setSwitches, plus a reservationID that is passed along
   with them. */
KXHAL_EXPORT int32_t RFConfigV1_setReservableSwitches(void* session, const SettingEntry* settings,
                                                      uint32_t switchSettingCount, uint32_t reservationID);
KXHAL_EXPORT int32_t RFConfigV1_setFilters(void* session, const SettingEntry* settings,
                                           uint32_t filterSettingCount);
KXHAL_EXPORT int32_t RFConfigV1_setGains(void* session, const SettingEntry* settings,
                                         uint32_t gainSettingCount);
/* setting points to a single entry, not an array; the two arrays that follow are each paired with
   their own size or count. */
KXHAL_EXPORT int32_t RFConfigV1_setMixerConfiguration(void* session, const SettingEntry* setting,
                                                      const void* mixerEnableArray,
                                                      uint32_t mixerEnableArraySize,
                                                      const AuxParameter* parameters,
                                                      uint32_t parameterCount);
KXHAL_EXPORT int32_t RFConfigV1_setCommonModeDACs(void* session, const SettingEntry* settings,
                                                  uint32_t settingCount);
KXHAL_EXPORT int32_t RFConfigV1_setCommonModeAuxSetting(void* session, const CommonModeAuxSetting* settings,
                                                        uint32_t settingCount);
/* settings points to a single configuration record; the auxiliary pairs that follow are a separate
   array with their own count. */
KXHAL_EXPORT int32_t RFConfigV1_setCalSynthConfiguration(void* session, const CalSynthConfiguration* settings,
                                                         const AuxParameter* auxParameters,
                                                         uint32_t auxParametersCount);
KXHAL_EXPORT int32_t RFConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                   uint32_t settingCount);
KXHAL_EXPORT int32_t RFConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                     uint32_t settingCount);
/* On success, *settled receives the answer for the selector which; the non-blocking counterpart of
   RFConfigV1_waitUntilSettled takes the same selector. */
KXHAL_EXPORT int32_t RFConfigV1_isSettled(void* session, uint8_t which, bool* settled);
/* Blocks for at most timeout milliseconds. */
KXHAL_EXPORT int32_t RFConfigV1_waitUntilSettled(void* session, uint8_t which, uint32_t timeout);
/* The element types of the id and status arrays are the driver's; it reads and writes
   them in place. */
KXHAL_EXPORT int32_t RFConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                            uint32_t primitiveIDCount, uint32_t checkMode, void* statusesOut);
/* contextOut holds contextSize bytes; contextSize / 24 whole records are written. */
KXHAL_EXPORT int32_t RFConfigV1_checkStatusWithContext(void* session, const void* primitiveIDs,
                                                       uint32_t primitiveIDCount, int32_t checkMode,
                                                       void* statusesOut, uint32_t contextSize,
                                                       CheckStatusContext* contextOut);
KXHAL_EXPORT int32_t RFConfigV1_setPowerProtectionConfiguration(void* session,
                                                                const PowerProtectionConfiguration* settings);
KXHAL_EXPORT int32_t RFConfigV1_readPowerMeterValue(void* session, uint32_t powerMeterIndex, void* value);
KXHAL_EXPORT int32_t RFConfigV1_getSamples(void* session, uint32_t sampleSource, const SampleTarget* target,
                                           void* sampleBuffer, uint32_t sampleCount);

KXHAL_EXTERN_C_END

KXHAL_RECORD_ASSERT(sizeof(CommonModeAuxSetting) == 24 && offsetof(CommonModeAuxSetting, secondValues) == 8 &&
                        offsetof(CommonModeAuxSetting, count) == 16 &&
                        offsetof(CommonModeAuxSetting, group) == 20 &&
                        offsetof(CommonModeAuxSetting, id) == 22,
                    "CommonModeAuxSetting layout");
/* Each assertion pins a record's offsets at compile time, so a compiler or field order that lays a
   record out differently fails the build. */
KXHAL_RECORD_ASSERT(sizeof(CalSynthConfiguration) == 48 && offsetof(CalSynthConfiguration, id) == 2 &&
                        offsetof(CalSynthConfiguration, p1) == 4 &&
                        offsetof(CalSynthConfiguration, p2) == 8 &&
                        offsetof(CalSynthConfiguration, p8) == 32 &&
                        offsetof(CalSynthConfiguration, p9) == 36 &&
                        offsetof(CalSynthConfiguration, p10) == 40 &&
                        offsetof(CalSynthConfiguration, p11) == 44,
                    "CalSynthConfiguration layout");
KXHAL_RECORD_ASSERT(sizeof(PowerProtectionConfiguration) == 8 &&
                        offsetof(PowerProtectionConfiguration, third) == 2 &&
                        offsetof(PowerProtectionConfiguration, value) == 4,
                    "PowerProtectionConfiguration layout");
/* Only the position of id is pinned for this record; its total size is not asserted. */
KXHAL_RECORD_ASSERT(offsetof(SampleTarget, id) == 2, "SampleTarget layout");
KXHAL_RECORD_ASSERT(sizeof(CheckStatusContext) == 24 && offsetof(CheckStatusContext, first) == 8 &&
                        offsetof(CheckStatusContext, second) == 16,
                    "CheckStatusContext layout");

#endif
