// The lookup over all driver methods, and the layout checks of every block against the
// offsets and sizes of the driver's method tables, typed here by hand.
#include "platform/driver/MethodTable.h"

#include <initializer_list>

#include "platform/driver/DriverBlocks.h"

namespace vrkhal {
namespace {

// Compares a block's field table with the offsets typed in the layout lines, in order. It is
// constexpr so that KXDRV_LAYOUT can use it inside static_assert, where a mismatch stops the build
// with the operation's name. Only offsets are compared, not field sizes; each block's total size
// is checked separately with sizeof. Example: for rfplat_getSerialNumber, kInFields must hold
// exactly two fields at offsets 0 and 32. A third field, or a second field at 36, gives false.
template <size_t N>
constexpr bool offsetsAre(const tDriverFieldInfo (&fields)[N], std::initializer_list<uint32_t> offsets) {
  // The count check comes first, so the loop below never indexes fields past N when the list is
  // longer. Without it, a shorter list would pass while leaving the table's later fields
  // unchecked.
  if (offsets.size() != N) return false;
  // An initializer_list cannot be indexed, so a separate counter walks the field array in step
  // with the range loop.
  size_t i = 0;
  // Offsets are matched by position. The list must follow the table's field order: for inputs the
  // status comes last, for outputs the code comes last. A right set of offsets in the wrong order
  // fails.
  for (uint32_t o : offsets) {
    // The first differing offset decides the result; the remaining fields are not looked at.
    if (fields[i++].offset != o) return false;
  }
  // This is reached only when the counts agree and every offset matched at its position.
  return true;
}

// KXDRV_LAYOUT(operation, input size, {input offsets, status last}, output size,
//              {output offsets, code last})
#define KXDRV_LAYOUT(name, inSize, inOffsets, outSize, outOffsets)                              \
  static_assert(sizeof(blocks::name::In) == inSize, #name " input size");                       \
  static_assert(offsetsAre(blocks::name::kInFields, {KXDRV_EXPAND inOffsets}), #name " input"); \
  static_assert(sizeof(blocks::name::Out) == outSize, #name " output size");                    \
  static_assert(offsetsAre(blocks::name::kOutFields, {KXDRV_EXPAND outOffsets}), #name " output");
// The same for a method without status and output block.
#define KXDRV_LAYOUT_LOCAL(name, inSize, inOffsets)                       \
  static_assert(sizeof(blocks::name::In) == inSize, #name " input size"); \
  static_assert(offsetsAre(blocks::name::kInFields, {KXDRV_EXPAND inOffsets}), #name " input");

// clang-format off
// RF platform (0x42)
KXDRV_LAYOUT(rfplat_getSerialNumber, 40, (0, 32), 16, (0, 8))
KXDRV_LAYOUT(rfplat_getModuleRevision, 8, (0, 4), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getTemperature, 12, (0, 4, 8), 12, (0, 4, 8))
KXDRV_LAYOUT(rfplat_getFlashDeviceInfo, 40, (0, 32), 16, (0, 4, 8, 12))
KXDRV_LAYOUT(rfplat_readPartitionTable, 56, (0, 8, 12, 16, 48), 4, (0))
KXDRV_LAYOUT(rfplat_readPartition, 64, (0, 8, 16, 24, 56, 60), 12, (0, 4, 8))
KXDRV_LAYOUT(rfplat_writePartition, 64, (0, 8, 16, 20, 24, 56, 60), 8, (0, 4))
KXDRV_LAYOUT(rfplat_deletePartition, 48, (0, 8, 40, 44), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getModulePowerConsumption, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(rfplat_checkInitializationStatus, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(rfplat_method10, 16, (0, 8, 12), 8, (0, 2, 4))
KXDRV_LAYOUT(rfplat_getModuleInfoValue, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(rfplat_resetDevice, 4, (0), 4, (0))
KXDRV_LAYOUT(rfplat_method13, 16, (0, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getModuleList, 16, (0, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(rfplat_selfTest, 40, (0, 32), 4, (0))
KXDRV_LAYOUT(rfplat_getPartitionList, 56, (0, 8, 16, 48), 8, (0, 4))
KXDRV_LAYOUT(rfplat_method17, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(rfplat_getFirmwareRevision, 48, (0, 8, 40), 12, (0, 4, 8))
KXDRV_LAYOUT(rfplat_programFirmwareRevisions, 56, (0, 8, 40, 44, 48), 4, (0))
KXDRV_LAYOUT(rfplat_getSerialNumberString, 40, (0, 32), 16, (0, 8))
KXDRV_LAYOUT(rfplat_reserveDeviceForFirmwareUpdate, 4, (0), 4, (0))
KXDRV_LAYOUT(rfplat_unreserveDeviceAfterFirmwareUpdate, 4, (0), 4, (0))
KXDRV_LAYOUT(rfplat_method23, 16, (0, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(rfplat_method24, 16, (0, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getDriverAttribute, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getDriverInterfaceVersion, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(rfplat_getSiloVariant, 40, (0, 32), 8, (0, 4))

// RF configuration (0x57)
KXDRV_LAYOUT(RFConfigV1_sendMessage, 32, (0, 8, 16, 20, 24), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setSwitches, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setFilters, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setGains, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setMixerConfiguration, 40, (0, 8, 16, 24, 32, 36), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setCommonModeDACs, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setCommonModeAuxSetting, 24, (0, 8, 12, 16), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setCalSynthConfiguration, 24, (0, 8, 16, 20), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setSettlingAfterIO, 24, (0, 8, 16, 20), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setSettlingAfterLock, 24, (0, 8, 16, 20), 4, (0))
KXDRV_LAYOUT(RFConfigV1_isSettled, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setSettledInterruptEnable, 16, (0, 4, 5, 8, 12), 4, (0))
KXDRV_LAYOUT(RFConfigV1_checkStatus, 40, (0, 8, 16, 20, 24, 32), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setPowerProtectionConfiguration, 16, (0, 4, 12), 4, (0))
KXDRV_LAYOUT(RFConfigV1_open, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(RFConfigV1_queryDriverSettleWait, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(RFConfigV1_waitUntilSettled, 20, (0, 4, 8, 12, 16), 4, (0))
KXDRV_LAYOUT(RFConfigV1_checkStatusWithContext, 56, (0, 8, 16, 20, 24, 32, 40, 48), 4, (0))
KXDRV_LAYOUT(RFConfigV1_readPowerMeterValue, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(RFConfigV1_getSamples, 32, (0, 4, 8, 16, 24, 28), 4, (0))
KXDRV_LAYOUT(RFConfigV1_setReservableSwitches, 24, (0, 8, 12, 16), 4, (0))

// LO configuration (0x56)
KXDRV_LAYOUT(LOConfigV1_sendMessage, 32, (0, 8, 16, 20, 24), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSynthConfiguration, 32, (0, 4, 8, 16, 24, 28), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSynthOutputEnable, 16, (0, 4, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSwitches, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setFilters, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setGains, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSettlingAfterIO, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSettlingAfterLock, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_isSettled, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setSettledInterruptEnable, 16, (0, 4, 5, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_readSynthSelfCalResult, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setEnable, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(LOConfigV1_readPowerMeterValue, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(LOConfigV1_checkStatus, 40, (0, 8, 16, 20, 24, 32), 4, (0))
KXDRV_LAYOUT(LOConfigV1_open, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(LOConfigV1_queryDriverSettleWait, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(LOConfigV1_waitUntilSettled, 20, (0, 4, 8, 12, 16), 4, (0))
KXDRV_LAYOUT(LOConfigV1_checkStatusWithContext, 56, (0, 8, 16, 20, 24, 32, 40, 48), 4, (0))
KXDRV_LAYOUT(LOConfigV1_reserveSwitch, 16, (0, 4, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(LOConfigV1_releaseSwitch, 16, (0, 4, 8, 12), 8, (0, 4))
KXDRV_LAYOUT(LOConfigV1_setReservableFilters, 24, (0, 8, 12, 16), 4, (0))
KXDRV_LAYOUT(LOConfigV1_setReservableSwitches, 24, (0, 8, 12, 16), 4, (0))

// Base-card configuration (0x40)
KXDRV_LAYOUT(BasecardConfigV1_sendMessage, 32, (0, 8, 16, 20, 24), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_setReferenceClockSource, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_setReferenceClockOutputEnable, 16, (0, 4, 8, 12), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_checkStatus, 32, (0, 8, 12, 16, 24), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_pollMessageState, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(BasecardConfigV1_setGains, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_setAdcFullScale, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_setAdcInputBufferCurrents, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(BasecardConfigV1_setSettlingAfterIO, 16, (0, 8, 12), 4, (0))

// Settings (0x5B)
KXDRV_LAYOUT(settingsHal_deploy, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(settingsHal_sendMessage, 48, (0, 8, 12, 16, 24, 32, 40, 44), 4, (0))

// LO block (0x5C)
KXDRV_LAYOUT(varnLo_sendMessage, 24, (0, 8, 12, 16, 20), 4, (0))
KXDRV_LAYOUT(varnLo_deploy, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(varnLo_checkStatus, 40, (0, 8, 16, 24, 28, 32), 4, (0))
KXDRV_LAYOUT(varnLo_checkStatusWithContext, 56, (0, 8, 16, 24, 32, 40, 44, 48), 4, (0))
KXDRV_LAYOUT(varnLo_waitUntilSettled, 24, (0, 8, 12, 16), 8, (0, 4))

// List mode (0x52)
KXDRV_LAYOUT(listmode_getTraits, 4, (0), 32, (0, 24))
KXDRV_LAYOUT(listmode_initiate, 4, (0), 4, (0))
KXDRV_LAYOUT(listmode_abort, 4, (0), 4, (0))
KXDRV_LAYOUT(listmode_setParticipants, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(listmode_commit, 4, (0), 4, (0))
KXDRV_LAYOUT(listmode_startCommitSnooping, 4, (0), 4, (0))
KXDRV_LAYOUT(listmode_setListStepUnderCompile, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(listmode_stopCommitSnooping, 4, (0), 4, (0))
KXDRV_LAYOUT(listmode_getSnoopedCommitCount, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(listmode_readSnoopedCommits, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(listmode_deployListSettings, 24, (0, 16), 4, (0))
KXDRV_LAYOUT(listmode_readStepInProgress, 4, (0), 16, (0, 8))
KXDRV_LAYOUT(listmode_readIterationInProgress, 4, (0), 16, (0, 8))
KXDRV_LAYOUT(listmode_readListIsDone, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(listmode_readIsFifoUnderflow, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(listmode_readDeviceStatus, 4, (0), 32, (0, 8, 16, 24))
KXDRV_LAYOUT(listmode_waitForListTrigger, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(listmode_generateListEvent, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(listmode_readyForListTrigger, 8, (0, 4), 4, (0))

// Reservation (0x55)
KXDRV_LAYOUT(reservation_findReservationPolicyIDDescriptor, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(reservation_findReservationClientIDDescriptor, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(reservation_findReservationPolicyID, 24, (0, 8, 12, 16), 8, (0, 4))
KXDRV_LAYOUT(reservation_findDeviceActivityContextID, 24, (0, 8, 12, 16), 8, (0, 4))
KXDRV_LAYOUT(reservation_getReservationClientID, 8, (0, 4), 8, (0, 4))
KXDRV_LAYOUT(reservation_getNumOfReservableChildIDs, 12, (0, 4, 8), 8, (0, 4))
KXDRV_LAYOUT(reservation_findReservableChildIDs, 24, (0, 4, 8, 16), 8, (0, 4))
KXDRV_LAYOUT(reservation_reserve, 40, (0, 8, 16, 24, 32), 12, (0, 8))
KXDRV_LAYOUT(reservation_release, 24, (0, 8, 16), 4, (0))
KXDRV_LAYOUT(reservation_deferReleaseUntilIdle, 24, (0, 4, 8, 16), 4, (0))
KXDRV_LAYOUT(reservation_registerClient, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(reservation_setReservationCache, 24, (0, 8, 16), 4, (0))
KXDRV_LAYOUT(reservation_reserveCache, 4, (0), 16, (0, 4, 12))
KXDRV_LAYOUT(reservation_releaseCache, 4, (0), 4, (0))
KXDRV_LAYOUT(reservation_deferReleaseCacheUntilIdle, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(reservation_registerExistingClient, 24, (0, 8, 12, 16), 4, (0))
KXDRV_LAYOUT(reservation_setIsListModeActive, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(reservation_releaseIdleResources, 4, (0), 4, (0))

// Routing (0x80)
KXDRV_LAYOUT(routing_method0, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(routing_calculateRoute, 56, (0, 8, 16, 24, 32, 36, 40, 48, 52), 12, (0, 4, 8))
KXDRV_LAYOUT(routing_destroyRoute, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(routing_reserveRoute, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(routing_programRoute, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(routing_unreserveRoute, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(routing_unprogramRoute, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(routing_getRouteTerminalPath, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(routing_getTopographyName, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(routing_resetTerminal, 12, (0, 4, 8), 4, (0))
KXDRV_LAYOUT(routing_calculateResetTerminal, 24, (0, 8, 12, 16), 8, (0, 4))

// Arm (0x81)
KXDRV_LAYOUT(arm_method0, 32, (0, 8, 16, 20, 24, 28), 4, (0))
KXDRV_LAYOUT(arm_method1, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(arm_method2, 32, (0, 8, 16, 20, 24), 4, (0))
KXDRV_LAYOUT(arm_method3, 24, (0, 8, 16, 20), 4, (0))
KXDRV_LAYOUT(arm_method4, 4, (0), 16, (0, 8))
KXDRV_LAYOUT(arm_method5, 16, (0, 8), 4, (0))
KXDRV_LAYOUT(arm_method8, 24, (0, 8, 16, 20), 4, (0))
KXDRV_LAYOUT(arm_method9, 32, (0, 8, 16, 20, 24), 4, (0))
KXDRV_LAYOUT(arm_method10, 24, (0, 8, 16, 20), 8, (0, 4))
KXDRV_LAYOUT(arm_method11, 48, (0, 8, 16, 24, 32, 40, 44), 4, (0))
KXDRV_LAYOUT(arm_method12, 40, (0, 8, 16, 24, 32), 16, (0, 8))
KXDRV_LAYOUT(arm_method13, 48, (0, 8, 16, 24, 32, 40), 4, (0))
KXDRV_LAYOUT(arm_method14, 40, (0, 8, 16, 24, 32), 16, (0, 8))
KXDRV_LAYOUT(arm_method15, 40, (0, 8, 16, 24, 32, 36), 4, (0))
KXDRV_LAYOUT(arm_method16, 40, (0, 8, 16, 24, 32), 4, (0))
KXDRV_LAYOUT(arm_method17, 48, (0, 8, 16, 20, 24, 32, 40), 8, (0, 4))
KXDRV_LAYOUT(arm_method18, 4, (0), 16, (0, 8))
KXDRV_LAYOUT(arm_method19, 16, (0, 8), 4, (0))

// VISA PXI register access (0x85)
KXDRV_LAYOUT(visapxipluginapalcodegen_openSession, 4, (0), 4, (0))
KXDRV_LAYOUT(visapxipluginapalcodegen_getSpaceInfo, 8, (0, 4), 32, (0, 8, 16, 24))
KXDRV_LAYOUT(visapxipluginapalcodegen_blockRead, 48, (0, 8, 16, 20, 24, 32, 40, 44), 4, (0))
KXDRV_LAYOUT(visapxipluginapalcodegen_blockWrite, 48, (0, 8, 16, 20, 24, 32, 40, 44), 4, (0))
KXDRV_LAYOUT(visapxipluginapalcodegen_closeSession, 4, (0), 4, (0))

// FPGA device (0x83)
KXDRV_LAYOUT(attribute_getAttribute, 8, (0, 4), 8, (0, 4))
KXDRV_LAYOUT(attribute_setAttribute, 12, (0, 4, 8), 4, (0))
KXDRV_LAYOUT(attribute_readFlag, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(attribute_transferBuffers, 72, (0, 8, 16, 24, 32, 40, 44, 52, 60, 64), 8, (0, 4))
KXDRV_LAYOUT_LOCAL(configuration_releaseSession, 16, (0, 8))
KXDRV_LAYOUT(configuration_download, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(configuration_prepareControl, 4, (0), 4, (0))
KXDRV_LAYOUT(configuration_reset, 4, (0), 4, (0))
KXDRV_LAYOUT(configuration_abort, 4, (0), 4, (0))
KXDRV_LAYOUT(configuration_mapBuffer, 48, (0, 4, 8, 16, 24, 32, 40), 4, (0))
KXDRV_LAYOUT(io_readBlock, 32, (0, 8, 16, 20, 24, 28), 4, (0))
KXDRV_LAYOUT(io_writeBlock, 32, (0, 8, 16, 20, 24, 28), 4, (0))
KXDRV_LAYOUT(io_read32, 8, (0, 4), 8, (0, 4))
KXDRV_LAYOUT(io_write32, 12, (0, 4, 8), 4, (0))
KXDRV_LAYOUT(io_readValue, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(irq_reserveIrqContext, 4, (0), 4, (0))
KXDRV_LAYOUT(irq_unreserveIrqContext, 4, (0), 4, (0))
KXDRV_LAYOUT(irq_waitOnIrqs, 12, (0, 4, 8), 12, (0, 4, 8))
KXDRV_LAYOUT(fifo_clearConfiguration, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(fifo_start, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(fifo_stop, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(fifo_acquireElements, 32, (0, 8, 16, 24, 28), 16, (0, 8, 12))
KXDRV_LAYOUT(fifo_releaseElements, 32, (0, 8, 16, 24), 4, (0))
KXDRV_LAYOUT(fifo_unconfigure, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(fifo_configure, 56, (0, 8, 16, 48), 4, (0))
KXDRV_LAYOUT(flash_sendBuffer, 16, (0, 8, 12), 4, (0))
KXDRV_LAYOUT(flash_sendValue, 8, (0, 4), 4, (0))
KXDRV_LAYOUT(flash_readValue, 4, (0), 8, (0, 4))
KXDRV_LAYOUT(flash_trigger, 4, (0), 4, (0))
KXDRV_LAYOUT(p2p_queryValue, 8, (0, 4), 8, (0, 4))
// clang-format on

#define KXDRV_X(family) KXDRV_METHODS_##family(KXDRV_ROW)
constexpr tDriverMethodInfo kMethods[] = {KXDRV_MODULE_INTERFACES(KXDRV_X)
                                              KXDRV_ATOMICZELDDK_INTERFACES(KXDRV_X)};
#undef KXDRV_X

// The count is taken from the array itself, so it follows whatever rows the two interface macro
// lists expand to. The static_assert below pins it at 188. Adding or dropping a method in either
// list breaks the build until the per-interface sums in that comment and the constant are updated
// together.
constexpr size_t kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);
// 28 + 21 + 18 + 9 + 22 + 11 + 19 + 5 + 18 + 5 + 2 methods of the module, 4 + 6 + 5 + 3 + 7 +
// 4 + 1 of the FPGA device.
static_assert(kMethodCount == 158 + 30, "method count");

}  // namespace

// This is a linear scan over all 188 rows in table order: module interfaces first, then the FPGA
// device. If two rows shared the same interface id and method number, the earlier one would always
// be returned. The pointer refers to the constexpr table, so it stays valid for the whole program.
// No match returns nullptr.
const tDriverMethodInfo* findDriverMethod(uint8_t interfaceId, uint8_t method) {
  // Both the interface id and the method number must match. A method number alone is not unique,
  // because every interface numbers its methods from 0.
  for (const tDriverMethodInfo& m : kMethods) {
    if (m.interfaceId == interfaceId && m.method == method) return &m;
  }
  // An unknown interface, or a method number beyond that interface's rows, ends here.
  return nullptr;
}

// Looks a row up by a full request number. Bits 8 to 15 give the interface id and the low byte
// gives the method. The stored request must then equal the whole value, so bits above 15 have to
// agree as well. Example: 0xC0384205 searches interface 0x42, method 0x05. That row is returned
// only if its request is exactly 0xC0384205. A request with the same low 16 bits but different
// upper bits gives nullptr.
const tDriverMethodInfo* findDriverMethodByRequest(uint32_t request) {
  // The casts to uint8_t truncate. request >> 8 keeps only bits 8 to 15, and the plain cast keeps
  // only bits 0 to 7. Everything above them is left to the full comparison that follows.
  const tDriverMethodInfo* m =
      findDriverMethod(static_cast<uint8_t>(request >> 8), static_cast<uint8_t>(request));
  // The null test must come before m->request, because findDriverMethod returns nullptr when no
  // row has that id and method pair.
  return (m != nullptr && m->request == request) ? m : nullptr;
}

// Hands out the whole table in its fixed order, module interfaces before the FPGA device, for
// callers that walk every method. The returned pointer refers to static constexpr storage and must
// not be freed.
const tDriverMethodInfo* allDriverMethods(size_t* count) {
  // The count is optional: a null count pointer is skipped, and only the table's start is
  // returned.
  if (count != nullptr) *count = kMethodCount;
  // The array decays to a pointer to its first row. The length is available only through count, so
  // a caller that passes null must know the length another way.
  return kMethods;
}

}  // namespace vrkhal
