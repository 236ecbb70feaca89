// Method table of the RF platform driver interface (0x42).
// Row: M(interface, method, operation, direction, line, fields...); see MethodTableMacros.h.
#pragma once

// clang-format off
#define KXDRV_METHODS_rfplat(M) \
  M(0x42,  0, rfplat_getSerialNumber,          0,  62, (O, uint64_t, serialNumber), (D, descriptor)) \
  M(0x42,  1, rfplat_getModuleRevision,        0,  89, (I, uint32_t, moduleIndex), (O, uint32_t, revision)) \
  M(0x42,  2, rfplat_getTemperature,           0, 118, (I, uint32_t, sensorId), (I, uint32_t, argument), (O, int32_t, raw), (O, int32_t, divisor)) \
  M(0x42,  3, rfplat_getFlashDeviceInfo,       3, 147, (O, int32_t, first), (O, int32_t, second), (O, int32_t, third), (D, descriptor)) \
  M(0x42,  4, rfplat_readPartitionTable,       3, 176, (B, buffer), (I, uint32_t, size), (I, uint8_t, option), (D, descriptor)) \
  M(0x42,  5, rfplat_readPartition,            3, 208, (I, uint32_t, partition), (B, buffer), (IO, uint32_t, size), (D, descriptor), (IO, uint32_t, sequenceNumber)) \
  M(0x42,  6, rfplat_writePartition,           3, 240, (I, uint32_t, partition), (AN, data, size, 1), (I, uint32_t, size), (I, uint8_t, softCopy), (D, descriptor), (IO, uint32_t, sequenceNumber)) \
  M(0x42,  7, rfplat_deletePartition,          3, 269, (I, uint32_t, partition), (D, descriptor), (IO, uint32_t, sequenceNumber)) \
  M(0x42,  8, rfplat_getModulePowerConsumption, 0, 295, (O, int32_t, value)) \
  M(0x42,  9, rfplat_checkInitializationStatus, 0, 321, (I, uint32_t, moduleIndex)) \
  M(0x42, 10, rfplat_method10,                 0, 350, (B, buffer), (I, uint32_t, size), (O, uint16_t, first), (O, uint16_t, second)) \
  M(0x42, 11, rfplat_getModuleInfoValue,       0, 379, (RET, uint32_t), (I, uint32_t, moduleIndex), (I, uint32_t, which)) \
  M(0x42, 12, rfplat_resetDevice,              0, 406, (V, _)) \
  M(0x42, 13, rfplat_method13,                 0, 435, (RET, uint32_t), (B, buffer), (I, uint32_t, size)) \
  M(0x42, 14, rfplat_getModuleList,            0, 466, (RET, uint32_t), (B, buffer), (I, uint32_t, size)) \
  M(0x42, 15, rfplat_selfTest,                 0, 494, (D, descriptor)) \
  M(0x42, 16, rfplat_getPartitionList,         0, 524, (RET, uint32_t), (B, list), (I, uint32_t, size), (D, descriptor)) \
  M(0x42, 17, rfplat_method17,                 0, 552, (I, uint16_t, value)) \
  M(0x42, 18, rfplat_getFirmwareRevision,      0, 581, (I, uint32_t, targetIndex), (D, descriptor), (O, uint32_t, current), (O, uint32_t, oldestCompatible)) \
  M(0x42, 19, rfplat_programFirmwareRevisions, 0, 610, (I, uint32_t, targetIndex), (D, descriptor), (I, uint32_t, first), (I, uint32_t, second)) \
  M(0x42, 20, rfplat_getSerialNumberString,    0, 637, (O, uint64_t, value), (D, descriptor)) \
  M(0x42, 21, rfplat_reserveDeviceForFirmwareUpdate,     0, 662, (V, _)) \
  M(0x42, 22, rfplat_unreserveDeviceAfterFirmwareUpdate, 0, 687, (V, _)) \
  M(0x42, 23, rfplat_method23,                 0, 716, (RET, uint32_t), (B, buffer), (I, uint32_t, size)) \
  M(0x42, 24, rfplat_method24,                 0, 747, (RET, uint32_t), (B, buffer), (I, uint32_t, size)) \
  M(0x42, 26, rfplat_getDriverAttribute,       0, 803, (I, uint32_t, moduleIndex), (I, uint32_t, attribute), (O, uint32_t, value)) \
  M(0x42, 27, rfplat_getDriverInterfaceVersion, 0, 830, (RET, uint32_t)) \
  M(0x42, 28, rfplat_getSiloVariant,           0, 860, (RET, uint32_t), (D, descriptor))
// clang-format on
