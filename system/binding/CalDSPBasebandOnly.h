// The calibration DSP entries of the baseband library that the system HAL calls but does not
// export itself, so that their binding tables get typed calls like the others. Declarations
// only: nothing of the system defines or calls these names directly.
#pragma once

#include <cstdint>

extern "C" {

// The traits records are CalInDSPTraits and CalOutDSPTraits (kxhal_dsp_records.h); the flags
// travel as one byte.
int32_t calindsp_getTraits(void* session, void* traits, uint8_t flag);
int32_t calindsp_reUseCapturedData(void* session, uint8_t reUse);
int32_t caloutdsp_getTraits(void* session, void* traits, uint8_t flag);

}  // extern "C"
