// Method tables of the RF configuration (0x57) and LO configuration (0x56) driver interfaces.
// Row: M(interface, method, operation, direction, line, fields...); see MethodTableMacros.h.
#pragma once

// clang-format off
#define KXDRV_METHODS_RFConfigV1(M) \
  M(0x57,  1, RFConfigV1_sendMessage,          3,  891, (I, uint32_t, index), (A, values), (I, uint32_t, valueCount), (I, uint32_t, messageKind)) \
  M(0x57,  2, RFConfigV1_setSwitches,          3,  918, (AN, entries, count, 8), (I, uint32_t, count)) \
  M(0x57,  3, RFConfigV1_setFilters,           3,  945, (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x57,  4, RFConfigV1_setGains,             3,  972, (AN, entries, count, 8), (I, uint32_t, count)) \
  M(0x57,  5, RFConfigV1_setMixerConfiguration, 3, 1002, (AR, setting, 8), (A, mixerEnable), (I, uint32_t, mixerEnableSize), (AN, auxParameters, pairCount, 8), (I, uint32_t, pairCount)) \
  M(0x57,  6, RFConfigV1_setCommonModeDACs,    3, 1028, (AR, setting, 8)) \
  M(0x57,  7, RFConfigV1_setCommonModeAuxSetting, 3, 1056, (AN, auxParameters, count, 8), (I, uint32_t, count), (I, uint32_t, key)) \
  M(0x57,  8, RFConfigV1_setCalSynthConfiguration, 3, 1084, (AR, configuration, 24), (AN, auxParameters, pairCount, 8), (I, uint32_t, pairCount)) \
  M(0x57,  9, RFConfigV1_setSettlingAfterIO,   3, 1112, (I, uint32_t, index), (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x57, 10, RFConfigV1_setSettlingAfterLock, 3, 1140, (I, uint32_t, index), (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x57, 11, RFConfigV1_isSettled,            3, 1168, (I, uint32_t, index), (I, uint8_t, which), (B, settled)) \
  M(0x57, 12, RFConfigV1_setSettledInterruptEnable, 3, 1197, (I, uint32_t, index), (I, uint8_t, which), (I, uint8_t, enable), (I, uint32_t, mask)) \
  M(0x57, 13, RFConfigV1_checkStatus,          3, 1227, (I, uint32_t, index), (A, ids), (I, uint32_t, count), (I, uint32_t, checkMode), (B, statuses)) \
  M(0x57, 14, RFConfigV1_setPowerProtectionConfiguration, 3, 1254, (I, uint32_t, index), (R, ::vrkhal::tPowerProtectionRecord, settings)) \
  M(0x57, 15, RFConfigV1_open,                 3, 1280, (I, uint32_t, index)) \
  M(0x57, 16, RFConfigV1_queryDriverSettleWait, 3, 1309, (RET, uint8_t), (I, uint32_t, index), (I, uint8_t, which)) \
  M(0x57, 17, RFConfigV1_waitUntilSettled,     3, 1340, (I, uint32_t, index), (I, uint8_t, which), (I, uint32_t, timeout), (I, int32_t, timeoutCode)) \
  M(0x57, 18, RFConfigV1_checkStatusWithContext, 3, 1372, (I, uint32_t, index), (A, ids), (I, uint32_t, count), (I, uint32_t, checkMode), (B, statuses), (I, uint32_t, contextSize), (AN, contexts, contextSize, 1)) \
  M(0x57, 19, RFConfigV1_readPowerMeterValue,  3, 1400, (I, uint32_t, index), (I, uint32_t, powerMeterIndex), (B, value)) \
  M(0x57, 20, RFConfigV1_getSamples,           3, 1430, (I, uint32_t, index), (I, uint32_t, sampleSource), (R, ::vrkhal::tSampleTargetRecord, target), (B, sampleBuffer), (I, uint32_t, sampleCount)) \
  M(0x57, 21, RFConfigV1_setReservableSwitches, 3, 1458, (AN, entries, count, 8), (I, uint32_t, count), (I, uint32_t, reservationID))

#define KXDRV_METHODS_LOConfigV1(M) \
  M(0x56,  1, LOConfigV1_sendMessage,          3, 2271, (I, uint32_t, index), (A, values), (I, uint32_t, valueCount), (I, uint32_t, messageKind)) \
  M(0x56,  2, LOConfigV1_setSynthConfiguration, 3, 2301, (I, uint32_t, index), (I, uint32_t, synth), (AR, configuration, 20), (AN, auxParameters, pairCount, 8), (I, uint32_t, pairCount)) \
  M(0x56,  3, LOConfigV1_setSynthOutputEnable, 3, 2329, (I, uint32_t, index), (I, uint32_t, synth), (I, uint8_t, enable)) \
  M(0x56,  4, LOConfigV1_setSwitches,          3, 2356, (AN, entries, count, 8), (I, uint32_t, count)) \
  M(0x56,  5, LOConfigV1_setFilters,           3, 2383, (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x56,  6, LOConfigV1_setGains,             3, 2410, (AN, entries, count, 8), (I, uint32_t, count)) \
  M(0x56,  9, LOConfigV1_setSettlingAfterIO,   3, 2437, (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x56, 10, LOConfigV1_setSettlingAfterLock, 3, 2464, (AN, entries, count, 12), (I, uint32_t, count)) \
  M(0x56, 11, LOConfigV1_isSettled,            3, 2492, (I, uint32_t, index), (I, uint8_t, which), (B, settled)) \
  M(0x56, 12, LOConfigV1_setSettledInterruptEnable, 3, 2521, (I, uint32_t, index), (I, uint8_t, which), (I, uint8_t, enable), (I, uint32_t, mask)) \
  M(0x56, 13, LOConfigV1_readSynthSelfCalResult, 3, 2549, (I, uint32_t, index), (I, uint32_t, synth), (B, selfCalResult)) \
  M(0x56, 14, LOConfigV1_setEnable,            3, 2576, (AR, target, 4), (I, uint8_t, enable)) \
  M(0x56, 15, LOConfigV1_readPowerMeterValue,  3, 2604, (I, uint32_t, index), (I, uint32_t, powerMeterIndex), (B, value)) \
  M(0x56, 16, LOConfigV1_checkStatus,          3, 2634, (I, uint32_t, index), (A, ids), (I, uint32_t, count), (I, uint32_t, checkMode), (B, statuses)) \
  M(0x56, 17, LOConfigV1_open,                 3, 2660, (I, uint32_t, index)) \
  M(0x56, 18, LOConfigV1_queryDriverSettleWait, 3, 2689, (RET, uint8_t), (I, uint32_t, index), (I, uint8_t, which)) \
  M(0x56, 19, LOConfigV1_waitUntilSettled,     3, 2720, (I, uint32_t, index), (I, uint8_t, which), (I, uint32_t, timeout), (I, int32_t, timeoutCode)) \
  M(0x56, 20, LOConfigV1_checkStatusWithContext, 3, 2752, (I, uint32_t, index), (A, ids), (I, uint32_t, count), (I, uint32_t, checkMode), (B, statuses), (I, uint32_t, contextSize), (AN, contexts, contextSize, 1)) \
  M(0x56, 21, LOConfigV1_reserveSwitch,        3, 2782, (RET, uint8_t), (I, uint32_t, index), (I, uint32_t, switchID), (I, uint8_t, switchSelector)) \
  M(0x56, 22, LOConfigV1_releaseSwitch,        3, 2814, (RET, uint8_t), (I, uint32_t, index), (I, uint32_t, switchID), (I, uint8_t, switchSelector)) \
  M(0x56, 23, LOConfigV1_setReservableFilters, 3, 2844, (AN, entries, count, 12), (I, uint32_t, count), (I, uint32_t, reservationID)) \
  M(0x56, 24, LOConfigV1_setReservableSwitches, 3, 2872, (AN, entries, count, 8), (I, uint32_t, count), (I, uint32_t, reservationID))
// clang-format on
