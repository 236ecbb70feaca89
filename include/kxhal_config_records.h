/* Records shared by the RF, LO and base-card configuration families. Little-endian,
   natural alignment; the offsets are part of the interface with the caller and the driver. */
#ifndef KXHAL_CONFIG_RECORDS_H
#define KXHAL_CONFIG_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "kxhal_export.h"

#ifdef __cplusplus
#define KXHAL_RECORD_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KXHAL_RECORD_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

KXHAL_EXTERN_C_BEGIN

/* The key of one configurable setting. */
typedef struct SettingUID {
  uint16_t group;
  uint8_t id;
  uint8_t sub;
} SettingUID;

/* One element of the switch, filter, gain and common-mode DAC arrays. */
typedef struct SettingEntry {
  uint32_t value;
  SettingUID uid;
} SettingEntry;

/* The driver's element of the filter methods: the value twice, then {group, id, 0}. */
typedef struct FilterEntry {
  uint32_t value;
  uint32_t valueAgain;
  uint16_t group;
  uint8_t id;
  uint8_t sub;
} FilterEntry;

/* One settling record. */
typedef struct SettlingEntry {
  uint32_t firstTime;
  uint32_t secondTime;
  SettingUID uid;
} SettlingEntry;

/* One auxiliary parameter pair. */
typedef struct AuxParameter {
  uint32_t first;
  uint32_t second;
} AuxParameter;

KXHAL_EXTERN_C_END

KXHAL_RECORD_ASSERT(sizeof(SettingUID) == 4, "SettingUID size");
KXHAL_RECORD_ASSERT(offsetof(SettingUID, id) == 2 && offsetof(SettingUID, sub) == 3, "SettingUID layout");
KXHAL_RECORD_ASSERT(sizeof(SettingEntry) == 8 && offsetof(SettingEntry, uid) == 4, "SettingEntry layout");
KXHAL_RECORD_ASSERT(sizeof(FilterEntry) == 12, "FilterEntry size");
KXHAL_RECORD_ASSERT(offsetof(FilterEntry, valueAgain) == 4 && offsetof(FilterEntry, group) == 8 &&
                        offsetof(FilterEntry, id) == 10 && offsetof(FilterEntry, sub) == 11,
                    "FilterEntry layout");
KXHAL_RECORD_ASSERT(sizeof(SettlingEntry) == 12 && offsetof(SettlingEntry, secondTime) == 4 &&
                        offsetof(SettlingEntry, uid) == 8,
                    "SettlingEntry layout");
KXHAL_RECORD_ASSERT(sizeof(AuxParameter) == 8 && offsetof(AuxParameter, second) == 4, "AuxParameter layout");

#endif
