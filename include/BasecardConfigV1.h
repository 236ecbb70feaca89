/* Base-card configuration family of the HAL libraries: reference clock, gains, messages,
   status checks, ADC full scale and input-buffer currents, settling. Every function returns
   0 or a negative code. */
#ifndef KXHAL_BASECARDCONFIGV1_H
#define KXHAL_BASECARDCONFIGV1_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxhal_config_records.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Reference clock source: source 0 and 2 have fixed rates, source 1 takes `rate` (a whole
   number of hertz). */
typedef struct ReferenceClockSetting {
  uint32_t source;
  uint32_t sourceOption;
  double rate;
} ReferenceClockSetting;

typedef struct AdcFullScaleSetting {
  double fullScale;
  uint16_t group;
  uint8_t id;
} AdcFullScaleSetting;

/* Currents from 0.0 to 1260.0, in steps of 20. */
typedef struct AdcInputBufferCurrentsSetting {
  double currents[4];
  uint16_t group;
  uint8_t id;
} AdcInputBufferCurrentsSetting;

KXHAL_EXPORT int32_t BasecardConfigV1_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void BasecardConfigV1_close(void* session);
KXHAL_EXPORT int32_t BasecardConfigV1_setReferenceClockSource(void* session, uint32_t option, uint32_t port,
                                                              const ReferenceClockSetting* settings);
KXHAL_EXPORT int32_t BasecardConfigV1_setReferenceClockOutputEnable(void* session, uint32_t option,
                                                                    uint32_t port, bool enable);
KXHAL_EXPORT int32_t BasecardConfigV1_setGains(void* session, const SettingEntry* settings,
                                               uint32_t gainSettingCount);
/* Kinds 2 and 5, and kind 1 with a zero value, wait up to about 10 s for the base card to
   settle after lock. */
KXHAL_EXPORT int32_t BasecardConfigV1_sendMessage(void* session, const int32_t* values, uint32_t valueCount,
                                                  uint32_t messageKind);
KXHAL_EXPORT int32_t BasecardConfigV1_checkStatus(void* session, const void* primitiveIDs,
                                                  uint32_t primitiveIDCount, uint32_t checkMode,
                                                  void* statusesOut);
KXHAL_EXPORT int32_t BasecardConfigV1_setAdcFullScale(void* session, const AdcFullScaleSetting* settings);
KXHAL_EXPORT int32_t
BasecardConfigV1_setAdcInputBufferCurrents(void* session, const AdcInputBufferCurrentsSetting* settings);
KXHAL_EXPORT int32_t BasecardConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings,
                                                         uint32_t settingCount);
KXHAL_EXPORT int32_t BasecardConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings,
                                                           uint32_t settingCount);

KXHAL_EXTERN_C_END

KXHAL_RECORD_ASSERT(sizeof(ReferenceClockSetting) == 16 && offsetof(ReferenceClockSetting, rate) == 8,
                    "ReferenceClockSetting layout");
KXHAL_RECORD_ASSERT(sizeof(AdcFullScaleSetting) == 16 && offsetof(AdcFullScaleSetting, group) == 8 &&
                        offsetof(AdcFullScaleSetting, id) == 10,
                    "AdcFullScaleSetting layout");
KXHAL_RECORD_ASSERT(sizeof(AdcInputBufferCurrentsSetting) == 40 &&
                        offsetof(AdcInputBufferCurrentsSetting, group) == 32 &&
                        offsetof(AdcInputBufferCurrentsSetting, id) == 34,
                    "AdcInputBufferCurrentsSetting layout");

#endif
