// The waveform-generation family: status-pointer wrappers over the device's generation
// object, which the baseband factory owns. The one checked pointer comes before the handle;
// names and scripts are copied for the call; failures merge into the caller's status.
#include <stdexcept>
#include <string>

#include "families/ErrorHandling.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/SystemCodes.h"
#include "system/composition/SessionRegistry.h"
#include "system/proxies/WGenHALProxy.h"
#include "wgen.h"

namespace wgenhal {

// As in the trigger family, context is ignored and the generation object is fetched from the
// baseband factory found for deviceJson.
WGenHALInterface* openSession(const char* deviceJson, void*) {
  return ZavennaV1HAL::getBasebandResourceFactory(deviceJson)->getWGenHAL();
}
// Nothing is released here, because the generation object stays with the factory.
void closeSession(void*) {}
// This is the only conversion from handle to generation object in this file, and every wrapper
// calls it from inside its lambda.
WGenHALInterface& sessionFromHandle(void* handle) { return kxsysexport::checkedHandle<WGenHALInterface>(handle); }

}  // namespace wgenhal

namespace {

// A name the family does not check: a NULL one is a fault of the caller's program, refused
// before anything reads it.
std::string uncheckedName(const char* name) {
  // A NULL name is thrown as std::invalid_argument instead of being passed to std::string, whose
  // const char* constructor must not receive NULL.
  if (name == nullptr) throw std::invalid_argument("NULL name");
  // Returning by value copies the characters up to the terminating NUL, so the callee never holds
  // the caller's buffer.
  return name;
}

}  // namespace

using kxhalutil::withStatus;
using kxsysexport::checkedWithStatus;
using wgenhal::sessionFromHandle;

extern "C" {

void wgen_open(const char* deviceJson, void* context, void** handleOut, kxerr_Status* status) {
  // This has the same shape as trig_open, but the outcome goes into status instead of a return
  // code. The site names WGenHALImpl and this source line.
  kxhalutil::openFamilyStatus(handleOut, status,
                              KXSYS_SITE_AT("WGenHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
                              [&]() -> void* { return wgenhal::openSession(deviceJson, context); });
}

void wgen_close(void* handle) {
  kxhalutil::closing([&] { wgenhal::closeSession(handle); });
}

void wgen_getTraits(void* handle, wgen_Traits* traits, uint8_t flag, kxerr_Status* status) {
  // Any nonzero flag is passed as true. traits is the only checked pointer, and getTraits fills it
  // in directly.
  checkedWithStatus(status, {traits}, [&] { sessionFromHandle(handle).getTraits(traits, flag != 0); });
}

void wgen_getMaximumWaveformSizeInSamples(void* handle, uint32_t* sizeOut, kxerr_Status* status) {
  checkedWithStatus(status, {sizeOut}, [&] {
    // size is written only after the query returns, so a failure leaves *sizeOut unchanged.
    const uint32_t size = sessionFromHandle(handle).getMaximumWaveformSizeInSamples();
    *sizeOut = size;
  });
}

void wgen_getMaximumNumberOfWaveforms(void* handle, uint32_t* countOut, kxerr_Status* status) {
  checkedWithStatus(status, {countOut}, [&] {
    const uint32_t count = sessionFromHandle(handle).getMaximumNumberOfWaveforms();
    *countOut = count;
  });
}

void wgen_deployStreamingWaveformName(void* handle, const char* waveformName, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    // The copy is made only after waveformName passed the check, because building a std::string
    // from NULL is undefined behaviour. The callee then gets its own std::string rather than the
    // caller's buffer.
    const std::string name = waveformName;
    sessionFromHandle(handle).deployStreamingWaveformName(name);
  });
}

void wgen_initiate(void* handle, kxerr_Status* status) {
  // The handle is the only argument, so plain withStatus is enough.
  withStatus(status, [&] { sessionFromHandle(handle).initiate(); });
}

void wgen_resetHwState(void* handle, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).resetHwState(); });
}

void wgen_abort(void* handle, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).abort(); });
}

void wgen_allocateWaveform(void* handle, const char* waveformName, uint32_t size, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    // size goes through unchecked. Only the name pointer is guarded before it is copied.
    sessionFromHandle(handle).allocateWaveform(name, size);
  });
}

void wgen_isGenerationDone(void* handle, int32_t* isDoneOut, kxerr_Status* status) {
  checkedWithStatus(status, {isDoneOut}, [&] {
    // The bool is widened to exactly 0 or 1 for the C caller.
    const bool done = sessionFromHandle(handle).isGenerationDone();
    *isDoneOut = done ? 1 : 0;
  });
}

void wgen_checkGenerationStatus(void* handle, int32_t* isDoneOut, kxerr_Status* status) {
  checkedWithStatus(status, {isDoneOut}, [&] {
    // This uses the same 0-or-1 mapping as wgen_isGenerationDone, but the value comes from
    // checkGenerationStatus.
    const bool done = sessionFromHandle(handle).checkGenerationStatus();
    *isDoneOut = done ? 1 : 0;
  });
}

void wgen_clearAllWaveforms(void* handle, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).clearAllWaveforms(); });
}

void wgen_clearAllScripts(void* handle, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).clearAllScripts(); });
}

void wgen_clearWaveform(void* handle, const char* waveformName, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    sessionFromHandle(handle).clearWaveform(name);
  });
}

void wgen_selectActiveScript(void* handle, const char* scriptName, kxerr_Status* status) {
  checkedWithStatus(status, {scriptName}, [&] {
    const std::string name = scriptName;
    sessionFromHandle(handle).selectActiveScript(name);
  });
}

void wgen_writeScript(void* handle, const char* script, kxerr_Status* status) {
  checkedWithStatus(status, {script}, [&] {
    const std::string text = script;
    sessionFromHandle(handle).writeScript(text);
  });
}

void wgen_writeScriptAndAddMarkers(void* handle, const char* script, uint64_t first, uint64_t second, uint64_t third,
                                   uint64_t fourth, kxerr_Status* status) {
  checkedWithStatus(status, {script}, [&] {
    // Unlike wgen_writeScript, the script pointer reaches the callee without being copied. It is
    // only known to be non-NULL here.
    sessionFromHandle(handle).writeScriptAndAddMarkers(script, first, second, third, fourth);
  });
}

void wgen_deleteScript(void* handle, const char* scriptName, kxerr_Status* status) {
  checkedWithStatus(status, {scriptName}, [&] {
    const std::string name = scriptName;
    sessionFromHandle(handle).deleteScript(name);
  });
}

void wgen_writeArbWaveformDouble(void* handle, const char* waveformName, uint32_t first, const void* samples,
                                 const void* moreSamples, uint32_t second, double value, kxerr_Status* status) {
  // Only the name is checked. samples and moreSamples pass through as raw pointers, and this
  // wrapper puts no limit on them.
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    sessionFromHandle(handle).writeArbWaveformDouble(name, first, samples, moreSamples, second, value);
  });
}

void wgen_writeArbWaveformFloat(void* handle, const char* waveformName, uint32_t first, const void* samples,
                                const void* moreSamples, uint32_t second, double value, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    sessionFromHandle(handle).writeArbWaveformFloat(name, first, samples, moreSamples, second, value);
  });
}

void wgen_writeArbWaveformComplexF64(void* handle, const char* waveformName, uint32_t first, const void* samples,
                                     uint32_t second, double value, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    // There is a single sample pointer here, where the double and float variants take two.
    sessionFromHandle(handle).writeArbWaveformComplexF64(name, first, samples, second, value);
  });
}

void wgen_writeArbWaveformComplexF32(void* handle, const char* waveformName, uint32_t first, const void* samples,
                                     uint32_t second, double value, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    sessionFromHandle(handle).writeArbWaveformComplexF32(name, first, samples, second, value);
  });
}

void wgen_writeArbWaveformComplexI16(void* handle, const char* waveformName, uint32_t first, const void* samples,
                                     uint32_t second, kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    // The 16-bit integer variant takes no double value argument.
    sessionFromHandle(handle).writeArbWaveformComplexI16(name, first, samples, second);
  });
}

void wgen_isStreamingWaveform(void* handle, const char* waveformName, int32_t* isStreamingOut,
                              kxerr_Status* status) {
  // Only isStreamingOut is in the checked list, so the name is guarded by uncheckedName inside the
  // lambda instead.
  checkedWithStatus(status, {isStreamingOut}, [&] {
    wgenhal::WGenHALInterface& generator = sessionFromHandle(handle);
    // The handle is resolved before the name, so when both the handle and the name are bad, the
    // handle's error is the one reported.
    const std::string name = uncheckedName(waveformName);
    const bool streaming = generator.isStreamingWaveform(name);
    *isStreamingOut = streaming ? 1 : 0;
  });
}

void wgen_readStreamingWaveformSpaceAvailableInSamples(void* handle, uint64_t* samplesOut, kxerr_Status* status) {
  checkedWithStatus(status, {samplesOut}, [&] {
    // The available space is a 64-bit count, unlike the 32-bit size and count queries.
    const uint64_t samples = sessionFromHandle(handle).readStreamingWaveformSpaceAvailableInSamples();
    *samplesOut = samples;
  });
}

void wgen_getNumberOfScripts(void* handle, uint32_t* countOut, kxerr_Status* status) {
  checkedWithStatus(status, {countOut}, [&] {
    const uint32_t count = sessionFromHandle(handle).getNumberOfScripts();
    *countOut = count;
  });
}

void wgen_setArbWaveformNextWritePosition(void* handle, const char* waveformName, uint32_t first, uint32_t second,
                                          kxerr_Status* status) {
  checkedWithStatus(status, {waveformName}, [&] {
    const std::string name = waveformName;
    // first and second go through unchecked, while the name is checked and copied as in the other
    // name-taking wrappers.
    sessionFromHandle(handle).setArbWaveformNextWritePosition(name, first, second);
  });
}

void wgen_commitHostDMABufferSettings(void* handle, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).commitHostDMABufferSettings(); });
}

void wgen_deployHostDMABufferSettings(void* handle, const void* settings, kxerr_Status* status) {
  // settings must be non-NULL but is otherwise passed on opaque.
  checkedWithStatus(status, {settings},
                    [&] { sessionFromHandle(handle).deployHostDMABufferSettings(settings); });
}

void wgen_getWaveformNamesWithScriptName(void* handle, const char* scriptName, void* names, uint32_t namesSize,
                                         void* namesSizeOut, kxerr_Status* status) {
  // There is no checked list at all. The output buffer and size pointer go through raw, and only a
  // NULL script name is refused, via uncheckedName.
  withStatus(status, [&] {
    wgenhal::WGenHALInterface& generator = sessionFromHandle(handle);
    const std::string name = uncheckedName(scriptName);
    generator.getWaveformNamesWithScriptName(name, names, namesSize, namesSizeOut);
  });
}

void wgen_getWaveformNamesAndActiveScriptName(void* handle, void* names, uint32_t namesSize, void* namesSizeOut,
                                              void* scriptName, uint32_t scriptNameSize, void* scriptNameSizeOut,
                                              kxerr_Status* status) {
  withStatus(status, [&] {
    // All six buffer and size arguments go through unchecked, leaving them entirely to the callee.
    sessionFromHandle(handle).getWaveformNamesAndActiveScriptName(names, namesSize, namesSizeOut, scriptName,
                                                                  scriptNameSize, scriptNameSizeOut);
  });
}

void wgen_deployPrimingDepth(void* handle, uint32_t depth, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(handle).deployPrimingDepth(depth); });
}

}  // extern "C"
