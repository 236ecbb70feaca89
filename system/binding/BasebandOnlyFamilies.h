// The C forms of the baseband library's families that the system HAL calls but does not
// export itself (fusion, sample fetch), so that their binding tables get typed calls like the
// others. Declarations only: nothing of the system defines or calls these names directly.
#pragma once

#include <cstdint>

#include "kxerr_status.h"

extern "C" {

// Fusion: return-code style, the session handle first.
int32_t fusion_open(const char* resourceName, void* context, void** sessionOut);
void fusion_close(void* session);
int32_t fusion_sendFusionMessage(void* session, uint16_t first, uint16_t second, uint8_t third,
                                 uint8_t fourth, uint8_t fifth, uint64_t sixth, uint64_t seventh);
int32_t fusion_configurePortSwitch(void* session, uint32_t first, uint32_t second);
int32_t fusion_connectAndReadPowerMeterSum(void* session, uint32_t first, uint16_t second, void* result);
int32_t fusion_readFlashBlock(void* session, uint32_t first, uint32_t second, uint32_t third, void* buffer);
int32_t fusion_writeFlashBlock(void* session, uint32_t first, uint32_t second, uint32_t third,
                               const void* data, uint8_t flag);
int32_t fusion_getSectorSize(void* session, uint32_t first, void* result);

// Sample fetch: failures through the caller's status, passed last; no result is read.
void fetchHal_open(const char* resourceName, void* context, void** sessionOut, kxerr_Status* status);
void fetchHal_close(void* session);
void fetchHal_fetchU64(void* session, uint64_t numberOfSamples, uint32_t value, uint64_t* samples,
                       kxerr_Status* status);
void fetchHal_getAvailableSamples(void* session, uint64_t* availableSamples, kxerr_Status* status);
void fetchHal_configureFifoDepth(void* session, uint64_t depth, kxerr_Status* status);
void fetchHal_resetFifo(void* session);

}  // extern "C"
