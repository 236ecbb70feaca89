/* Records shared by the DSP families (resampling, frequency shift, IQ impairments, IQ data
   trigger, digital offset and gain, equalizer, calibration DSP). Little-endian, natural
   alignment; the system passes the caller's records to the baseband module's library as they
   are, so their offsets are part of the interface with both. */
#ifndef KXHAL_DSP_RECORDS_H
#define KXHAL_DSP_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "kxhal_export.h"

#ifdef __cplusplus
#define KXHAL_DSP_RECORD_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KXHAL_DSP_RECORD_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

KXHAL_EXTERN_C_BEGIN

/* A fixed-point format: signedness, word length in bits, integer word length in bits. */
typedef struct FxpConfig {
  uint8_t isSigned;
  uint8_t wordLength;
  int16_t integerWordLength;
#ifdef __cplusplus
  FxpConfig() : isSigned(0), wordLength(1), integerWordLength(1) {}
  FxpConfig(uint8_t isSigned_, uint8_t wordLength_, int16_t integerWordLength_)
      : isSigned(isSigned_), wordLength(wordLength_), integerWordLength(integerWordLength_) {}
#endif
} FxpConfig;

/* A raw fixed-point value with its format (four bytes of padding follow the format). */
typedef struct FxpValue {
  int64_t value;
  FxpConfig format;
} FxpValue;

typedef struct RationalFactor {
  uint32_t numerator;
  uint32_t denominator;
} RationalFactor;

/* In the width of resampler_deployIntegerResampleFactor's factor. */
typedef struct IntegerFactorRange {
  uint64_t minimum;
  uint64_t maximum;
  uint64_t step;
} IntegerFactorRange;

/* In the width of resampler_deployIntegerPowerExponent's exponent. */
typedef struct IntegerPowerRange {
  uint16_t minimum;
  uint16_t maximum;
  uint16_t step;
  uint16_t reserved;
} IntegerPowerRange;

typedef struct ImpairmentsFxpConfigs {
  FxpConfig formats[8];
} ImpairmentsFxpConfigs;

typedef struct ImpairmentsSettings {
  FxpValue values[8];
} ImpairmentsSettings;

typedef struct PowerEdgeFxpConfigs {
  FxpConfig threshold;
} PowerEdgeFxpConfigs;

typedef struct PowerEdgeSettings {
  uint8_t edge;
  uint32_t holdoff;
  FxpValue threshold;
} PowerEdgeSettings;

typedef struct OffsetFxpConfigs {
  FxpConfig i;
  FxpConfig q;
} OffsetFxpConfigs;

typedef struct OffsetSettings {
  FxpValue i;
  FxpValue q;
} OffsetSettings;

typedef struct DigitalOffsetTraits {
  FxpConfig i;
  FxpConfig q;
  uint32_t flags;
} DigitalOffsetTraits;

typedef struct GainFxpConfigs {
  FxpConfig i;
  FxpConfig q;
} GainFxpConfigs;

typedef struct EqualizerTraits {
  int32_t values[4];
} EqualizerTraits;

/* The calibration input block's traits. */
typedef struct CalInDSPTraits {
  uint32_t version;
  uint8_t flags[2];
  FxpConfig measurementFormat;
  FxpConfig errorFormat;
  uint32_t maximumSamples;
  uint8_t options[4];
} CalInDSPTraits;

/* The calibration output block's traits. */
typedef struct CalOutDSPTraits {
  uint8_t flags[2];
} CalOutDSPTraits;

KXHAL_EXTERN_C_END

KXHAL_DSP_RECORD_ASSERT(sizeof(FxpConfig) == 4, "FxpConfig size");
KXHAL_DSP_RECORD_ASSERT(offsetof(FxpConfig, wordLength) == 1 && offsetof(FxpConfig, integerWordLength) == 2,
                        "FxpConfig layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(FxpValue) == 16 && offsetof(FxpValue, format) == 8, "FxpValue layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(RationalFactor) == 8, "RationalFactor size");
KXHAL_DSP_RECORD_ASSERT(sizeof(IntegerFactorRange) == 24, "IntegerFactorRange size");
KXHAL_DSP_RECORD_ASSERT(sizeof(IntegerPowerRange) == 8, "IntegerPowerRange size");
KXHAL_DSP_RECORD_ASSERT(sizeof(ImpairmentsFxpConfigs) == 32, "ImpairmentsFxpConfigs size");
KXHAL_DSP_RECORD_ASSERT(sizeof(ImpairmentsSettings) == 128, "ImpairmentsSettings size");
KXHAL_DSP_RECORD_ASSERT(sizeof(PowerEdgeFxpConfigs) == 4, "PowerEdgeFxpConfigs size");
KXHAL_DSP_RECORD_ASSERT(sizeof(PowerEdgeSettings) == 24 && offsetof(PowerEdgeSettings, holdoff) == 4 &&
                            offsetof(PowerEdgeSettings, threshold) == 8,
                        "PowerEdgeSettings layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(OffsetFxpConfigs) == 8, "OffsetFxpConfigs size");
KXHAL_DSP_RECORD_ASSERT(sizeof(OffsetSettings) == 32 && offsetof(OffsetSettings, q) == 16, "OffsetSettings layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(DigitalOffsetTraits) == 12 && offsetof(DigitalOffsetTraits, flags) == 8,
                        "DigitalOffsetTraits layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(GainFxpConfigs) == 8, "GainFxpConfigs size");
KXHAL_DSP_RECORD_ASSERT(sizeof(EqualizerTraits) == 16, "EqualizerTraits size");
KXHAL_DSP_RECORD_ASSERT(sizeof(CalInDSPTraits) == 24 && offsetof(CalInDSPTraits, flags) == 4 &&
                            offsetof(CalInDSPTraits, measurementFormat) == 6 &&
                            offsetof(CalInDSPTraits, errorFormat) == 10 &&
                            offsetof(CalInDSPTraits, maximumSamples) == 16 && offsetof(CalInDSPTraits, options) == 20,
                        "CalInDSPTraits layout");
KXHAL_DSP_RECORD_ASSERT(sizeof(CalOutDSPTraits) == 2, "CalOutDSPTraits size");

#endif
