/* Waveform-generation family of the system HAL: allocate, write, stream and delete
   waveforms and scripts, select the active script, deploy streaming and host DMA settings,
   start, reset and abort generation. Status-pointer style: every function but wgen_close
   takes the caller's status last and does nothing at all when it is NULL; a failure is
   merged into it by code precedence (an error already there is kept with its detail), and a
   success leaves it as it was. Outputs are written only on success. The handle is the
   device's generation object: every wgen_open on one device gives the same handle,
   wgen_close changes nothing, and it works until device_close. */
#ifndef KXHAL_WGEN_H
#define KXHAL_WGEN_H

#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* The traits record wgen_getTraits fills (48 bytes). */
typedef struct wgen_Traits {
  uint8_t a;
  uint8_t b;
  uint16_t c;
  uint64_t d;
  uint32_t e;
  uint16_t f;
  uint8_t g;
  uint32_t h[5];
  uint8_t i[4];
} wgen_Traits;

/* *handleOut must be NULL on entry; it is written only on success. */
KXHAL_EXPORT void wgen_open(const char* deviceJson, void* context, void** handleOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_close(void* handle);
KXHAL_EXPORT void wgen_getTraits(void* handle, wgen_Traits* traits, uint8_t flag, kxerr_Status* status);
KXHAL_EXPORT void wgen_getMaximumWaveformSizeInSamples(void* handle, uint32_t* sizeOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_getMaximumNumberOfWaveforms(void* handle, uint32_t* countOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_deployStreamingWaveformName(void* handle, const char* waveformName, kxerr_Status* status);
KXHAL_EXPORT void wgen_initiate(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_resetHwState(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_abort(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_allocateWaveform(void* handle, const char* waveformName, uint32_t size, kxerr_Status* status);
/* The flags below receive exactly 1 or 0. */
KXHAL_EXPORT void wgen_isGenerationDone(void* handle, int32_t* isDoneOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_checkGenerationStatus(void* handle, int32_t* isDoneOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_clearAllWaveforms(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_clearAllScripts(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_clearWaveform(void* handle, const char* waveformName, kxerr_Status* status);
KXHAL_EXPORT void wgen_selectActiveScript(void* handle, const char* scriptName, kxerr_Status* status);
KXHAL_EXPORT void wgen_writeScript(void* handle, const char* script, kxerr_Status* status);
KXHAL_EXPORT void wgen_writeScriptAndAddMarkers(void* handle, const char* script, uint64_t first, uint64_t second,
                                                uint64_t third, uint64_t fourth, kxerr_Status* status);
KXHAL_EXPORT void wgen_deleteScript(void* handle, const char* scriptName, kxerr_Status* status);
KXHAL_EXPORT void wgen_writeArbWaveformDouble(void* handle, const char* waveformName, uint32_t first,
                                              const void* samples, const void* moreSamples, uint32_t second,
                                              double value, kxerr_Status* status);
KXHAL_EXPORT void wgen_writeArbWaveformFloat(void* handle, const char* waveformName, uint32_t first,
                                             const void* samples, const void* moreSamples, uint32_t second,
                                             double value, kxerr_Status* status);
KXHAL_EXPORT void wgen_writeArbWaveformComplexF64(void* handle, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, double value,
                                                  kxerr_Status* status);
KXHAL_EXPORT void wgen_writeArbWaveformComplexF32(void* handle, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, double value,
                                                  kxerr_Status* status);
KXHAL_EXPORT void wgen_writeArbWaveformComplexI16(void* handle, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, kxerr_Status* status);
KXHAL_EXPORT void wgen_isStreamingWaveform(void* handle, const char* waveformName, int32_t* isStreamingOut,
                                           kxerr_Status* status);
KXHAL_EXPORT void wgen_readStreamingWaveformSpaceAvailableInSamples(void* handle, uint64_t* samplesOut,
                                                                    kxerr_Status* status);
KXHAL_EXPORT void wgen_getNumberOfScripts(void* handle, uint32_t* countOut, kxerr_Status* status);
KXHAL_EXPORT void wgen_setArbWaveformNextWritePosition(void* handle, const char* waveformName, uint32_t first,
                                                       uint32_t second, kxerr_Status* status);
KXHAL_EXPORT void wgen_commitHostDMABufferSettings(void* handle, kxerr_Status* status);
KXHAL_EXPORT void wgen_deployHostDMABufferSettings(void* handle, const void* settings, kxerr_Status* status);
KXHAL_EXPORT void wgen_getWaveformNamesWithScriptName(void* handle, const char* scriptName, void* names,
                                                      uint32_t namesSize, void* namesSizeOut,
                                                      kxerr_Status* status);
KXHAL_EXPORT void wgen_getWaveformNamesAndActiveScriptName(void* handle, void* names, uint32_t namesSize,
                                                           void* namesSizeOut, void* scriptName,
                                                           uint32_t scriptNameSize, void* scriptNameSizeOut,
                                                           kxerr_Status* status);
KXHAL_EXPORT void wgen_deployPrimingDepth(void* handle, uint32_t depth, kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
