// The baseband module HAL's IQ front-end family, IQConfigV1_, as this system calls it. No
// public header declares it: the baseband library is outside the system, and this is the one
// declaration its binding table and our stand-in of that library are compiled against.
// Every function returns an int32 code (0 success, negative error, positive warning); none
// takes a status record.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "kxhal_config_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// One common-mode setting: two 32-bit words.
typedef struct IQConfigV1_CommonModeSetting {
  uint32_t first;
  uint32_t second;
} IQConfigV1_CommonModeSetting;

int32_t IQConfigV1_open(const char* resource, void* context, void** sessionOut);
int32_t IQConfigV1_close(void* session);
int32_t IQConfigV1_sendMessage(void* session, const uint32_t* targets, uint32_t targetCount, uint32_t message);
int32_t IQConfigV1_setSwitches(void* session, const SettingEntry* settings, uint32_t settingCount);
int32_t IQConfigV1_setGains(void* session, const SettingEntry* settings, uint32_t settingCount);
int32_t IQConfigV1_setCommonMode(void* session, const IQConfigV1_CommonModeSetting* settings,
                                 uint32_t settingCount);
int32_t IQConfigV1_setCommonModeIQ(void* session, uint64_t first, uint32_t second);
int32_t IQConfigV1_setSignalingMode(void* session, uint64_t first, uint32_t second);
int32_t IQConfigV1_setSynthConfiguration(void* session, uint64_t first, uint64_t second, uint32_t third);
int32_t IQConfigV1_setNumSamples(void* session, uint64_t first, uint32_t second);
int32_t IQConfigV1_setSettlingAfterIO(void* session, const SettlingEntry* settings, uint32_t settingCount);
int32_t IQConfigV1_setSettlingAfterLock(void* session, const SettlingEntry* settings, uint32_t settingCount);
int32_t IQConfigV1_setSettlingAfterIODelta(void* session, uint64_t first, uint64_t second, uint64_t third,
                                           uint32_t fourth, uint8_t fifth, uint8_t sixth, uint8_t seventh);
int32_t IQConfigV1_getADCSamples(void* session, uint64_t first, uint64_t second, uint32_t third);
int32_t IQConfigV1_isSettled(void* session, uint8_t selector, bool* settled);
int32_t IQConfigV1_waitUntilSettled(void* session, uint8_t selector, uint32_t timeout);
int32_t IQConfigV1_checkStatus(void* session, uint64_t first, uint32_t second, uint32_t third, uint64_t fourth);

#ifdef __cplusplus
}
#endif
