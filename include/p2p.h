/* Peer-to-peer streaming family of the system HAL: count, validate and enable the baseband
   module's streaming endpoints, read their fill levels and counters, run a source (acquisition
   into an endpoint) and a sink (generation from one), and program an endpoint-fullness
   trigger. Every function returns 0 or a negative code and writes its outputs only on
   success; flags come back as exactly 1 or 0. The handle is the device's streaming object:
   every p2p_open on one device gives the same handle, p2p_close changes nothing, and it works
   until device_close. */
#ifndef KXHAL_P2P_H
#define KXHAL_P2P_H

#include <stdint.h>

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* deviceJson and context (from device_getContext) must not be NULL; nor handleOut. */
KXHAL_EXPORT int32_t p2p_open(const char* deviceJson, void* context, void** handleOut);
KXHAL_EXPORT void p2p_close(void* handle);
KXHAL_EXPORT int32_t p2p_getNumEndpointsAvailable(void* handle, uint64_t* numEndpoints);
KXHAL_EXPORT int32_t p2p_isEndpointValid(void* handle, uint32_t endpoint, uint8_t* isValid);
KXHAL_EXPORT int32_t p2p_getEndpointHandle(void* handle, uint32_t endpoint, uint32_t* endpointHandle);
/* Any non-zero `enabled` enables. */
KXHAL_EXPORT int32_t p2p_setEnabled(void* handle, uint32_t endpoint, int32_t enabled);
KXHAL_EXPORT int32_t p2p_getEndpointSize(void* handle, uint32_t endpoint, uint64_t* endpointSize);
KXHAL_EXPORT int32_t p2p_setOnboardMemoryEnabled(void* handle, int32_t enabled);
KXHAL_EXPORT int32_t p2p_getMostSamplesInSource(void* handle, uint32_t endpoint,
                                                uint64_t* mostSamplesInSource);
KXHAL_EXPORT int32_t p2p_getHasOverflowed(void* handle, uint32_t endpoint, int32_t* hasOverflowed);
KXHAL_EXPORT int32_t p2p_getSamplesTransferred(void* handle, uint32_t endpoint, uint64_t* samplesTransferred);
KXHAL_EXPORT int32_t p2p_getSamplesInEndpoint(void* handle, uint32_t endpoint, uint64_t* samplesInEndpoint);
KXHAL_EXPORT int32_t p2p_initiateSource(void* handle);
KXHAL_EXPORT int32_t p2p_checkAcquisitionStatus(void* handle, int32_t* isDone);
KXHAL_EXPORT int32_t p2p_abortSource(void* handle);
KXHAL_EXPORT int32_t p2p_setNumberOfSamplesToWrite(void* handle, uint64_t numberOfSamples);
KXHAL_EXPORT int32_t p2p_initiateSink(void* handle);
KXHAL_EXPORT int32_t p2p_checkGenerationStatus(void* handle, int32_t* isDone, int32_t* underflow);
KXHAL_EXPORT int32_t p2p_abortSink(void* handle);
KXHAL_EXPORT int32_t p2p_getSpaceAvailableInSink(void* handle, uint32_t endpoint, uint64_t* spaceAvailable);
KXHAL_EXPORT int32_t p2p_getMostSpaceAvailableInSink(void* handle, uint32_t endpoint,
                                                     uint64_t* mostSpaceAvailable);
KXHAL_EXPORT int32_t p2p_getSampleQuantum(void* handle, uint32_t endpoint, uint64_t* sampleQuantum);
KXHAL_EXPORT int32_t p2p_setNumberOfSamplesToRead(void* handle, uint32_t endpoint, uint64_t numberOfSamples);
/* triggerInfo has the baseband module's layout; it is handed through. */
KXHAL_EXPORT int32_t p2p_programEndpointFullnessTrigger(void* handle, uint32_t endpoint,
                                                        const void* triggerInfo);

KXHAL_EXTERN_C_END

#endif
