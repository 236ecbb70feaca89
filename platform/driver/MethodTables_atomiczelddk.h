// Method tables of the FPGA-device driver interface (0x83), one list per sub-interface.
// Row: M(interface, method, operation, direction, line, fields...); see MethodTableMacros.h.
// M##_LOCAL marks the one method that carries no caller status and has no output block.
#pragma once

// clang-format off
#define KXDRV_METHODS_atomiczelddk_attributeValues(M) \
  M(0x83,  0, attribute_getAttribute,    2,  96, (RET, uint32_t), (I, uint32_t, attributeId)) \
  M(0x83,  1, attribute_setAttribute,    1, 125, (I, uint32_t, attributeId), (I, uint32_t, value)) \
  M(0x83,  2, attribute_readFlag,        2, 152, (RET, uint8_t))

// The 8-byte words at 44 and 52 are {desired, minimum} pairs of 32-bit values and keep the
// 4-byte alignment of the fields around them.
#define KXDRV_METHODS_atomiczelddk_attributeTransfer(M) \
  M(0x83, 10, attribute_transferBuffers, 1,  68, (AN, commonData, commonDataSize, 1), (I, uint32_t, commonDataSize), (AN, fifoData, fifoDataSize, 1), (I, uint32_t, fifoDataSize), (AN, bitstream, bitstreamSize, 1), (I, uint32_t, bitstreamSize), (WI, moduleRevisions), (WI, driverInterfaceVersions), (I, uint32_t, compilationResults), (OP, uint8_t, downloaded))

#define KXDRV_METHODS_atomiczelddk_attribute(M) \
  KXDRV_METHODS_atomiczelddk_attributeValues(M) KXDRV_METHODS_atomiczelddk_attributeTransfer(M)

#define KXDRV_METHODS_atomiczelddk_configuration(M) \
  M##_LOCAL(0x83, 11, configuration_releaseSession, 1, 0, (I, uint64_t, session), (I, uint8_t, resetOnClose)) \
  M(0x83, 12, configuration_download,       1, 200, (AN, data, length, 1), (I, uint32_t, length)) \
  M(0x83, 13, configuration_prepareControl, 1, 225, (V, _)) \
  M(0x83, 14, configuration_reset,          1, 250, (V, _)) \
  M(0x83, 15, configuration_abort,          1, 275, (V, _)) \
  M(0x83, 16, configuration_mapBuffer,      1, 306, (I, uint32_t, target), (I, uint32_t, kind), (A, input), (I, uint64_t, inputSize), (B, output), (I, uint64_t, outputSize))

#define KXDRV_METHODS_atomiczelddk_io(M) \
  M(0x83, 20, io_readBlock,  2, 336, (I, uint32_t, offset), (B, buffer), (I, uint32_t, byteCount), (I, uint32_t, elementWidth), (I, uint32_t, thirdWord)) \
  M(0x83, 21, io_writeBlock, 1, 366, (I, uint32_t, offset), (AN, buffer, byteCount, 1), (I, uint32_t, byteCount), (I, uint32_t, elementWidth), (I, uint32_t, thirdWord)) \
  M(0x83, 22, io_read32,     2, 394, (RET, uint32_t), (I, uint32_t, offset)) \
  M(0x83, 23, io_write32,    1, 423, (I, uint32_t, offset), (I, uint32_t, value)) \
  M(0x83, 24, io_readValue,  0, 450, (RET, uint32_t))

#define KXDRV_METHODS_atomiczelddk_irq(M) \
  M(0x83, 30, irq_reserveIrqContext,   1, 477, (V, _)) \
  M(0x83, 31, irq_unreserveIrqContext, 1, 502, (V, _)) \
  M(0x83, 32, irq_waitOnIrqs,          1, 532, (RET, uint32_t), (I, uint32_t, mask), (I, uint32_t, timeoutMs), (OP, uint8_t, timedOut))

// The owner is the address of the FPGA object that owns the FIFO; amounts are bytes.
#define KXDRV_METHODS_atomiczelddk_fifo(M) \
  M(0x83, 40, fifo_clearConfiguration, 1, 561, (I, uint64_t, owner), (I, uint32_t, channel)) \
  M(0x83, 41, fifo_start,              1, 588, (I, uint64_t, owner), (I, uint32_t, channel)) \
  M(0x83, 42, fifo_stop,               1, 615, (I, uint64_t, owner), (I, uint32_t, channel)) \
  M(0x83, 43, fifo_acquireElements,    1, 647, (RET, uint64_t), (I, uint64_t, owner), (I, uint32_t, channel), (I, uint64_t, byteCount), (I, uint32_t, timeoutMs), (OP, uint8_t, timedOut)) \
  M(0x83, 44, fifo_releaseElements,    1, 677, (I, uint64_t, owner), (I, uint32_t, channel), (I, uint64_t, byteCount)) \
  M(0x83, 45, fifo_unconfigure,        1, 704, (I, uint64_t, owner), (I, uint32_t, channel)) \
  M(0x83, 46, fifo_configure,          1, 732, (I, uint64_t, owner), (I, uint32_t, channel), (R, ::vrkhal::tFifoConfigurationRecord, configuration))

#define KXDRV_METHODS_atomiczelddk_flash(M) \
  M(0x83, 50, flash_sendBuffer, 1, 759, (AN, data, length, 1), (I, uint32_t, length)) \
  M(0x83, 51, flash_sendValue,  1, 785, (I, uint32_t, value)) \
  M(0x83, 52, flash_readValue,  2, 812, (RET, uint32_t)) \
  M(0x83, 53, flash_trigger,    1, 839, (V, _))

#define KXDRV_METHODS_atomiczelddk_p2p(M) \
  M(0x83, 60, p2p_queryValue, 2, 867, (RET, uint32_t), (I, uint32_t, value))
// clang-format on

// The seven sub-interfaces in the order of the FPGA-device interface's bases: X(family).
#define KXDRV_ATOMICZELDDK_INTERFACES(X) \
  X(atomiczelddk_attribute)              \
  X(atomiczelddk_configuration)          \
  X(atomiczelddk_io)                     \
  X(atomiczelddk_irq)                    \
  X(atomiczelddk_fifo)                   \
  X(atomiczelddk_flash)                  \
  X(atomiczelddk_p2p)
