// Method tables of the routing (0x80), arm (0x81) and VISA PXI register-access (0x85)
// driver interfaces. Row: M(interface, method, operation, direction, line, fields...).
#pragma once

// clang-format off
#define KXDRV_METHODS_routing(M) \
  M(0x80,  0, routing_method0,               0, 2898, (O, uint32_t, value)) \
  M(0x80,  1, routing_calculateRoute,        0, 2934, (RET, uint32_t), (I, uint64_t, requester), (AN, seeds, seedCount, 12), (I, uint32_t, seedCount), (AN, destinations, destinationCount, 4), (I, uint32_t, destinationCount), (I, uint32_t, constraintFlags), (B, routes), (IO, uint32_t, routeCount)) \
  M(0x80,  2, routing_destroyRoute,          0, 2962, (I, uint32_t, route)) \
  M(0x80,  3, routing_reserveRoute,          0, 2991, (I, uint32_t, route), (B, records), (IO, uint32_t, recordCount)) \
  M(0x80,  4, routing_programRoute,          0, 3017, (I, uint32_t, route)) \
  M(0x80,  5, routing_unreserveRoute,        0, 3043, (I, uint32_t, route)) \
  M(0x80,  6, routing_unprogramRoute,        0, 3069, (I, uint32_t, route)) \
  M(0x80,  7, routing_getRouteTerminalPath,  0, 3098, (I, uint32_t, route), (B, terminals), (IO, uint32_t, terminalCount)) \
  M(0x80,  8, routing_getTopographyName,     0, 3125, (B, name), (I, uint32_t, size)) \
  M(0x80, 10, routing_resetTerminal,         0, 3152, (I, uint32_t, first), (I, uint32_t, second)) \
  M(0x80, 11, routing_calculateResetTerminal, 0, 3182, (RET, uint32_t), (I, uint64_t, requester), (I, uint32_t, terminal), (I, uint32_t, value))

// Lines the stand-alone routing proxy reports, by method number.
#define KXDRV_ALONE_LINES_routing(L) \
  L(0, 61) L(1, 97) L(2, 125) L(3, 154) L(4, 180) L(5, 206) L(6, 232) L(7, 261) L(8, 288) L(10, 315) L(11, 345)

// Unlike the routing and VISA tables, no stand-alone line list follows this one. Methods 6 and 7
// have no row, and every row uses direction 0. Every row except 4 and 18 opens with a uint64_t a1,
// and all but 5 and 19 follow it with a uint64_t a2. Methods 4 and 18 take no input and return a
// uint64_t. Method 17 is the only row with an IO field, its uint32_t a4.
#define KXDRV_METHODS_arm(M) \
  M(0x81,  0, arm_method0,  0, 1488, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint32_t, a4), (I, uint8_t, a5)) \
  M(0x81,  1, arm_method1,  0, 1518, (RET, uint32_t), (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3)) \
  M(0x81,  2, arm_method2,  0, 1549, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint8_t, a4)) \
  M(0x81,  3, arm_method3,  0, 1577, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3)) \
  M(0x81,  4, arm_method4,  0, 1604, (RET, uint64_t)) \
  M(0x81,  5, arm_method5,  0, 1632, (I, uint64_t, a1)) \
  M(0x81,  8, arm_method8,  0, 1660, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint8_t, a3)) \
  M(0x81,  9, arm_method9,  0, 1689, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint32_t, a4)) \
  M(0x81, 10, arm_method10, 0, 1719, (RET, uint32_t), (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3)) \
  M(0x81, 11, arm_method11, 0, 1752, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4), (I, uint64_t, a5), (I, uint8_t, a6)) \
  M(0x81, 12, arm_method12, 0, 1783, (RET, uint64_t), (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4)) \
  M(0x81, 13, arm_method13, 0, 1815, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4), (I, uint64_t, a5)) \
  M(0x81, 14, arm_method14, 0, 1846, (RET, uint64_t), (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4)) \
  M(0x81, 15, arm_method15, 0, 1878, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4), (I, uint8_t, a5)) \
  M(0x81, 16, arm_method16, 0, 1907, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (I, uint64_t, a4)) \
  M(0x81, 17, arm_method17, 0, 1939, (I, uint64_t, a1), (I, uint64_t, a2), (I, uint32_t, a3), (IO, uint32_t, a4), (I, uint64_t, a5), (I, uint64_t, a6)) \
  M(0x81, 18, arm_method18, 0, 1966, (RET, uint64_t)) \
  M(0x81, 19, arm_method19, 0, 1994, (I, uint64_t, a1))

// Each method from 0 to 4 has a row here and a line in the stand-alone list below. blockWrite is
// the only row with direction 1; the others use 2. blockWrite passes its data as an A field where
// blockRead receives it through a B field. Both take space, offset, width, flag, count and mode in
// the same order and with the same types.
#define KXDRV_METHODS_visapxipluginapalcodegen(M) \
  M(0x85, 0, visapxipluginapalcodegen_openSession,  2, 3717, (V, _)) \
  M(0x85, 1, visapxipluginapalcodegen_getSpaceInfo, 2, 3746, (I, uint8_t, space), (O, uint16_t, kind), (O, uint64_t, base), (O, uint64_t, size)) \
  M(0x85, 2, visapxipluginapalcodegen_blockRead,    2, 3778, (I, uint8_t, space), (I, uint64_t, offset), (I, uint32_t, width), (I, uint8_t, flag), (B, buffer), (I, uint64_t, count), (I, uint32_t, mode)) \
  M(0x85, 3, visapxipluginapalcodegen_blockWrite,   1, 3810, (I, uint8_t, space), (I, uint64_t, offset), (I, uint32_t, width), (I, uint8_t, flag), (A, buffer), (I, uint64_t, count), (I, uint32_t, mode)) \
  M(0x85, 4, visapxipluginapalcodegen_closeSession, 2, 3835, (V, _))

// Lines the stand-alone VISA PXI proxy reports, by method number.
#define KXDRV_ALONE_LINES_visapxipluginapalcodegen(L) L(0, 60) L(1, 89) L(2, 121) L(3, 153) L(4, 178)
// clang-format on
