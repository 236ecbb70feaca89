// Method tables of the base-card configuration (0x40), settings (0x5B) and LO block (0x5C)
// driver interfaces. Row: M(interface, method, operation, direction, line, fields...).
#pragma once

// clang-format off
#define KXDRV_METHODS_BasecardConfigV1(M) \
  M(0x40, 1, BasecardConfigV1_sendMessage,     3, 2023, (I, uint32_t, index), (A, values), (I, uint32_t, valueCount), (I, uint32_t, messageKind)) \
  M(0x40, 2, BasecardConfigV1_setReferenceClockSource, 3, 2051, (I, uint32_t, option), (I, uint32_t, port), (AR, setting, 12)) \
  M(0x40, 3, BasecardConfigV1_setReferenceClockOutputEnable, 3, 2079, (I, uint32_t, option), (I, uint32_t, port), (I, uint8_t, enable)) \
  M(0x40, 4, BasecardConfigV1_checkStatus,     3, 2108, (A, ids), (I, uint32_t, count), (I, uint32_t, checkMode), (B, statuses)) \
  M(0x40, 5, BasecardConfigV1_pollMessageState, 3, 2136, (I, uint32_t, selector), (IO, uint32_t, value)) \
  M(0x40, 6, BasecardConfigV1_setGains,        3, 2163, (AN, entries, count, 8), (I, uint32_t, count)) \
  M(0x40, 7, BasecardConfigV1_setAdcFullScale, 3, 2189, (AR, record, 8)) \
  M(0x40, 8, BasecardConfigV1_setAdcInputBufferCurrents, 3, 2215, (AR, record, 8)) \
  M(0x40, 9, BasecardConfigV1_setSettlingAfterIO, 3, 2242, (AN, entries, count, 12), (I, uint32_t, count))

// Both rows use direction 3, as every base-card row above does. settingsHal_sendMessage takes
// seven inputs after its A data field, and from arg3 on they alternate between 32-bit and 64-bit
// widths.
#define KXDRV_METHODS_settingsHal(M) \
  M(0x5B, 0, settingsHal_deploy,      3, 4507, (A, settings), (I, uint32_t, count)) \
  M(0x5B, 1, settingsHal_sendMessage, 3, 4539, (A, data), (I, uint32_t, dataCount), (I, uint32_t, arg3), (I, uint64_t, arg4), (I, uint32_t, arg5), (I, uint64_t, arg6), (I, uint32_t, arg7))

// Method numbers 2 and 3 have no row, so the numbering jumps from 1 to 4. Every row uses direction
// 3, and the line values rise with the method number from 4360 to 4478, all below those of the
// settings table. Only varnLo_waitUntilSettled returns a value, a uint8_t, through its RET field.
#define KXDRV_METHODS_varnLo(M) \
  M(0x5C, 0, varnLo_sendMessage,      3, 4360, (I, uint64_t, arg1), (I, uint32_t, arg2), (I, uint32_t, arg3), (I, uint32_t, arg4)) \
  M(0x5C, 1, varnLo_deploy,           3, 4386, (I, uint64_t, arg1)) \
  M(0x5C, 4, varnLo_checkStatus,      3, 4416, (I, uint64_t, arg1), (I, uint32_t, arg2), (I, uint64_t, arg3), (I, uint32_t, arg4), (I, uint32_t, arg5)) \
  M(0x5C, 5, varnLo_checkStatusWithContext, 3, 4448, (I, uint64_t, arg1), (I, uint32_t, arg2), (I, uint64_t, arg3), (I, uint32_t, arg4), (I, uint64_t, arg5), (I, uint32_t, arg6), (I, uint32_t, arg7)) \
  M(0x5C, 6, varnLo_waitUntilSettled, 3, 4478, (RET, uint8_t), (I, uint64_t, arg1), (I, uint32_t, arg2), (I, uint32_t, arg3))
// clang-format on
