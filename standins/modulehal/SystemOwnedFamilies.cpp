// The baseband families only the system HAL drives (triggers, timer, data path, user and
// waveform generation), with the signatures their proxies call. Each journals its call,
// checks its handle and answers the programmed code: returned, or written with its JSON
// detail into the caller's status through the status's own callback. Outputs are what a test
// sets (kxmodsim_setOutput); nothing is written otherwise. Opens and closes are in
// PlainOpenClose.cpp.
#include "datapath.h"
#include "standins/modulehal/ModuleHalSim.h"
#include "timer.h"
#include "trig.h"
#include "usergen.h"
#include "wgen.h"

using namespace kxmodsim;

// ---- trig_ ----
KXMODSIM_API int32_t trig_getTriggerID(void* h, uint64_t trigger, int32_t* triggerIDOut) {
  // The first argument is the entry's own exported name, and codeCall then gets the handle and
  // each parameter in signature order; this body computes no identifier from `trigger`, so
  // triggerIDOut holds only what the test arranged for this entry.
  return codeCall("trig_getTriggerID", h, trigger, triggerIDOut);
}
KXMODSIM_API int32_t trig_programTrigger(void* h, uint32_t trigger, const void* settings) {
  // settings goes on as an opaque pointer that this body never reads, so its contents have no
  // effect here.
  return codeCall("trig_programTrigger", h, trigger, settings);
}
KXMODSIM_API int32_t trig_programExportPulseWidth(void* h, uint32_t trigger, uint16_t width) {
  return codeCall("trig_programExportPulseWidth", h, trigger, width);
}
KXMODSIM_API int32_t trig_programMarkerBehavior(void* h, uint32_t marker, const void* settings) {
  // marker is forwarded under its own parameter, separate from the trigger numbers the entries
  // around it take.
  return codeCall("trig_programMarkerBehavior", h, marker, settings);
}
KXMODSIM_API int32_t trig_programRFBlankingMarkerMask(void* h, uint8_t mask) {
  return codeCall("trig_programRFBlankingMarkerMask", h, mask);
}
// The blanking and unblanking offsets are doubles, while the blanking delay two entries down is a
// 16-bit tick count; each is forwarded with its declared type and is not converted between units.
KXMODSIM_API int32_t trig_programRFBlankingMarkerOffsetInDACSamples(void* h, double offset) {
  return codeCall("trig_programRFBlankingMarkerOffsetInDACSamples", h, offset);
}
KXMODSIM_API int32_t trig_programRFUnblankingMarkerOffsetInDACSamples(void* h, double offset) {
  return codeCall("trig_programRFUnblankingMarkerOffsetInDACSamples", h, offset);
}
KXMODSIM_API int32_t trig_programRFBlankingDelayInDataClockTicks(void* h, uint16_t delay) {
  return codeCall("trig_programRFBlankingDelayInDataClockTicks", h, delay);
}
KXMODSIM_API int32_t trig_programTriggerDelay(void* h, uint32_t trigger, uint64_t delay) {
  return codeCall("trig_programTriggerDelay", h, trigger, delay);
}
KXMODSIM_API int32_t trig_sendSoftwareTrigger(void* h, uint32_t trigger) {
  return codeCall("trig_sendSoftwareTrigger", h, trigger);
}
KXMODSIM_API int32_t trig_programAdditionalGroupDelay(void* h, uint32_t trigger, uint8_t delay) {
  return codeCall("trig_programAdditionalGroupDelay", h, trigger, delay);
}
KXMODSIM_API int32_t trig_programBypassTriggerTimestampRecovery(void* h, uint32_t trigger, uint8_t bypass) {
  return codeCall("trig_programBypassTriggerTimestampRecovery", h, trigger, bypass);
}
KXMODSIM_API int32_t trig_programSettledGatesReadyForAdvance(void* h, int32_t ready) {
  return codeCall("trig_programSettledGatesReadyForAdvance", h, ready);
}
// compute, destroy and apply form a trio: holdoffOut is forwarded for codeCall, and the value a
// caller gets back is what it later passes to trig_destroyHoldoffSettings or
// trig_applyHoldoffSettings; this file keeps no record of the holdoff values it has issued.
KXMODSIM_API int32_t trig_computeHoldoffSettings(void* h, const void* first, const void* second, void** holdoffOut) {
  return codeCall("trig_computeHoldoffSettings", h, first, second, holdoffOut);
}
// holdoff is forwarded as the bare pointer; this body does not check that it came from
// trig_computeHoldoffSettings, so an unknown or already destroyed value reaches codeCall like any
// other.
KXMODSIM_API int32_t trig_destroyHoldoffSettings(void* h, void* holdoff) {
  return codeCall("trig_destroyHoldoffSettings", h, holdoff);
}
// Applying after destroy is not caught here either; the only answer is the code codeCall returns
// for this name.
KXMODSIM_API int32_t trig_applyHoldoffSettings(void* h, void* holdoff) {
  return codeCall("trig_applyHoldoffSettings", h, holdoff);
}

// ---- timer_ ----
KXMODSIM_API int32_t timer_getTraits(void* h, uint8_t* traitsOut) { return codeCall("timer_getTraits", h, traitsOut); }
// settings passes through untouched, with the handle ahead of it as in every entry of the file.
KXMODSIM_API int32_t timer_deployTimerSettings(void* h, const void* settings) {
  return codeCall("timer_deployTimerSettings", h, settings);
}
// message is forwarded as a plain 32-bit value; this body gives no meaning to any message number.
KXMODSIM_API int32_t timer_sendMessage(void* h, uint32_t message) { return codeCall("timer_sendMessage", h, message); }

// ---- usergen_ ----
KXMODSIM_API int32_t usergen_initiate(void* h) { return codeCall("usergen_initiate", h); }
// codeCall gets only the name and handle, so repeated aborts differ only in their order.
KXMODSIM_API int32_t usergen_abort(void* h) { return codeCall("usergen_abort", h); }
// underflow and isDone are out-pointers forwarded in that order; this body writes neither, so both
// keep the caller's values unless the test arranged outputs.
KXMODSIM_API int32_t usergen_checkGenerationStatus(void* h, int32_t* underflow, int32_t* isDone) {
  return codeCall("usergen_checkGenerationStatus", h, underflow, isDone);
}

// ---- datapath_ ----
KXMODSIM_API int32_t datapath_sendMessages(void* h, const void* messages, uint32_t messageCount) {
  // messages is an opaque array pointer and messageCount its length; the array is never read here,
  // so a count that does not match the buffer goes unnoticed.
  return codeCall("datapath_sendMessages", h, messages, messageCount);
}
// checkStatus and its WithContext twin take the same 64-bit value and differ only in the name
// passed on, so a test can program each separately.
KXMODSIM_API int32_t datapath_checkStatus(void* h, uint64_t value) { return codeCall("datapath_checkStatus", h, value); }
KXMODSIM_API int32_t datapath_checkStatusWithContext(void* h, uint64_t value) {
  return codeCall("datapath_checkStatusWithContext", h, value);
}
KXMODSIM_API int32_t datapath_clearStatus(void* h, uint64_t value) { return codeCall("datapath_clearStatus", h, value); }
KXMODSIM_API int32_t datapath_readDSPGroupDelay(void* h, uint32_t* delay) {
  return codeCall("datapath_readDSPGroupDelay", h, delay);
}
KXMODSIM_API int32_t datapath_readDSPPipelineDelay(void* h, uint32_t* delay) {
  return codeCall("datapath_readDSPPipelineDelay", h, delay);
}
// minimum is passed before maximum, matching the parameter order.
KXMODSIM_API int32_t datapath_readDataDelayRange(void* h, uint32_t* minimum, uint32_t* maximum) {
  return codeCall("datapath_readDataDelayRange", h, minimum, maximum);
}
// delay is not compared with anything readDataDelayRange reported; an out-of-range value is
// refused only if a code was programmed for this entry.
KXMODSIM_API int32_t datapath_programDataDelay(void* h, uint32_t delay) {
  return codeCall("datapath_programDataDelay", h, delay);
}
KXMODSIM_API int32_t datapath_programDSPIgnoreOverflow(void* h, uint8_t ignore) {
  return codeCall("datapath_programDSPIgnoreOverflow", h, ignore);
}
// These three getters take double out-pointers, unlike the uint32_t delay readers above.
KXMODSIM_API int32_t datapath_getPFI0FpgaDelay(void* h, double* delay) {
  return codeCall("datapath_getPFI0FpgaDelay", h, delay);
}
KXMODSIM_API int32_t datapath_getRoutingDelay(void* h, double* delay) {
  return codeCall("datapath_getRoutingDelay", h, delay);
}
KXMODSIM_API int32_t datapath_getAuroraDelay(void* h, double* delay) {
  return codeCall("datapath_getAuroraDelay", h, delay);
}
// The four program...Delay entries take a double by value and forward it unchanged; nothing here
// rounds it to clock ticks.
KXMODSIM_API int32_t datapath_programAnalogFrontEndDelay(void* h, double delay) {
  return codeCall("datapath_programAnalogFrontEndDelay", h, delay);
}
KXMODSIM_API int32_t datapath_programMarkerDelay(void* h, double delay) {
  return codeCall("datapath_programMarkerDelay", h, delay);
}
KXMODSIM_API int32_t datapath_programPostRouteEventDelay(void* h, double delay) {
  return codeCall("datapath_programPostRouteEventDelay", h, delay);
}
KXMODSIM_API int32_t datapath_programPreRouteTriggerDelay(void* h, double delay) {
  return codeCall("datapath_programPreRouteTriggerDelay", h, delay);
}
// bypass goes on as the raw byte, so any non-zero value reaches codeCall as given rather than as
// 1.
KXMODSIM_API int32_t datapath_programEqBypass(void* h, uint8_t bypass) {
  return codeCall("datapath_programEqBypass", h, bypass);
}
// isDone reports through isDoneOut, while waitForDone takes only the handle and returns as soon as
// codeCall does; it does not poll datapath_isDone.
KXMODSIM_API int32_t datapath_isDone(void* h, uint8_t* isDoneOut) { return codeCall("datapath_isDone", h, isDoneOut); }
KXMODSIM_API int32_t datapath_waitForDone(void* h) { return codeCall("datapath_waitForDone", h); }
// This has the same compute/destroy/apply shape as the trig_ holdoff entries: settingsOut is
// forwarded, and the value it receives is what the destroy and apply entries below take later.
KXMODSIM_API int32_t datapath_computeTriggerTimestampsSettings(void* h, const void* first, const void* second,
                                                               void** settingsOut) {
  return codeCall("datapath_computeTriggerTimestampsSettings", h, first, second, settingsOut);
}
KXMODSIM_API int32_t datapath_destroyTriggerTimestampsSettings(void* h, void* settings) {
  return codeCall("datapath_destroyTriggerTimestampsSettings", h, settings);
}
KXMODSIM_API int32_t datapath_applyTriggerTimestampsSettings(void* h, void* settings) {
  return codeCall("datapath_applyTriggerTimestampsSettings", h, settings);
}
KXMODSIM_API int32_t datapath_computeReferenceSampleTimestamp(void* h, uint64_t first, uint64_t second,
                                                              double* result, double value) {
  // The out-pointer result sits between the two 64-bit inputs and the trailing double, and
  // codeCall receives them in exactly that order, not grouped by direction.
  return codeCall("datapath_computeReferenceSampleTimestamp", h, first, second, result, value);
}
KXMODSIM_API int32_t datapath_computeRelativeToFirstRecordT0(void* h, uint8_t flag, const void* first,
                                                             const void* second, uint64_t value, double* result,
                                                             double firstValue, double secondValue) {
  // flag comes first here but follows the two 64-bit inputs in
  // datapath_computeReferenceTriggerCorrection, so the two argument lists are not interchangeable.
  return codeCall("datapath_computeRelativeToFirstRecordT0", h, flag, first, second, value, result, firstValue,
                  secondValue);
}
KXMODSIM_API int32_t datapath_computeReferenceTriggerCorrection(void* h, uint64_t first, uint64_t second,
                                                                uint8_t flag, double* result, double firstValue,
                                                                double secondValue) {
  return codeCall("datapath_computeReferenceTriggerCorrection", h, first, second, flag, result, firstValue,
                  secondValue);
}

// ---- wgen_ ----
KXMODSIM_API void wgen_getTraits(void* h, wgen_Traits* traits, uint8_t flag, kxerr_Status* st) {
  // statusCall gets the name, then st as the status to report into, then the handle and every
  // parameter including st again, so the status pointer is both the target and the last forwarded
  // argument; these entries return void, so a caller learns of failure only through st.
  statusCall("wgen_getTraits", st, h, traits, flag, st);
}
KXMODSIM_API void wgen_getMaximumWaveformSizeInSamples(void* h, uint32_t* sizeOut, kxerr_Status* st) {
  // sizeOut, like the count in the next entry, is a uint32_t out-pointer that this body never
  // writes.
  statusCall("wgen_getMaximumWaveformSizeInSamples", st, h, sizeOut, st);
}
KXMODSIM_API void wgen_getMaximumNumberOfWaveforms(void* h, uint32_t* countOut, kxerr_Status* st) {
  statusCall("wgen_getMaximumNumberOfWaveforms", st, h, countOut, st);
}
KXMODSIM_API void wgen_deployStreamingWaveformName(void* h, const char* waveformName, kxerr_Status* st) {
  // waveformName is forwarded as the caller's pointer, without being copied or checked here.
  statusCall("wgen_deployStreamingWaveformName", st, h, waveformName, st);
}
// initiate, resetHwState and abort carry only the handle and status; this file keeps no generation
// state that they could change.
KXMODSIM_API void wgen_initiate(void* h, kxerr_Status* st) { statusCall("wgen_initiate", st, h, st); }
KXMODSIM_API void wgen_resetHwState(void* h, kxerr_Status* st) { statusCall("wgen_resetHwState", st, h, st); }
KXMODSIM_API void wgen_abort(void* h, kxerr_Status* st) { statusCall("wgen_abort", st, h, st); }
KXMODSIM_API void wgen_allocateWaveform(void* h, const char* waveformName, uint32_t size, kxerr_Status* st) {
  // size is not checked against wgen_getMaximumWaveformSizeInSamples; this body enforces no limit.
  statusCall("wgen_allocateWaveform", st, h, waveformName, size, st);
}
KXMODSIM_API void wgen_isGenerationDone(void* h, int32_t* isDoneOut, kxerr_Status* st) {
  // isGenerationDone and checkGenerationStatus share one signature and differ only in the name
  // given to statusCall.
  statusCall("wgen_isGenerationDone", st, h, isDoneOut, st);
}
KXMODSIM_API void wgen_checkGenerationStatus(void* h, int32_t* isDoneOut, kxerr_Status* st) {
  statusCall("wgen_checkGenerationStatus", st, h, isDoneOut, st);
}
KXMODSIM_API void wgen_clearAllWaveforms(void* h, kxerr_Status* st) { statusCall("wgen_clearAllWaveforms", st, h, st); }
KXMODSIM_API void wgen_clearAllScripts(void* h, kxerr_Status* st) { statusCall("wgen_clearAllScripts", st, h, st); }
KXMODSIM_API void wgen_clearWaveform(void* h, const char* waveformName, kxerr_Status* st) {
  statusCall("wgen_clearWaveform", st, h, waveformName, st);
}
KXMODSIM_API void wgen_selectActiveScript(void* h, const char* scriptName, kxerr_Status* st) {
  statusCall("wgen_selectActiveScript", st, h, scriptName, st);
}
KXMODSIM_API void wgen_writeScript(void* h, const char* script, kxerr_Status* st) {
  statusCall("wgen_writeScript", st, h, script, st);
}
KXMODSIM_API void wgen_writeScriptAndAddMarkers(void* h, const char* script, uint64_t first, uint64_t second,
                                                uint64_t third, uint64_t fourth, kxerr_Status* st) {
  // The four 64-bit values follow the script from first to fourth and come before the trailing st.
  statusCall("wgen_writeScriptAndAddMarkers", st, h, script, first, second, third, fourth, st);
}
KXMODSIM_API void wgen_deleteScript(void* h, const char* scriptName, kxerr_Status* st) {
  statusCall("wgen_deleteScript", st, h, scriptName, st);
}
KXMODSIM_API void wgen_writeArbWaveformDouble(void* h, const char* waveformName, uint32_t first, const void* samples,
                                              const void* moreSamples, uint32_t second, double value,
                                              kxerr_Status* st) {
  // The Double and Float variants take two sample pointers and a trailing double, the complex
  // variants below take one samples pointer, and the I16 variant also drops the double; none of
  // them reads the samples.
  statusCall("wgen_writeArbWaveformDouble", st, h, waveformName, first, samples, moreSamples, second, value, st);
}
KXMODSIM_API void wgen_writeArbWaveformFloat(void* h, const char* waveformName, uint32_t first, const void* samples,
                                             const void* moreSamples, uint32_t second, double value,
                                             kxerr_Status* st) {
  statusCall("wgen_writeArbWaveformFloat", st, h, waveformName, first, samples, moreSamples, second, value, st);
}
KXMODSIM_API void wgen_writeArbWaveformComplexF64(void* h, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, double value,
                                                  kxerr_Status* st) {
  statusCall("wgen_writeArbWaveformComplexF64", st, h, waveformName, first, samples, second, value, st);
}
KXMODSIM_API void wgen_writeArbWaveformComplexF32(void* h, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, double value,
                                                  kxerr_Status* st) {
  statusCall("wgen_writeArbWaveformComplexF32", st, h, waveformName, first, samples, second, value, st);
}
KXMODSIM_API void wgen_writeArbWaveformComplexI16(void* h, const char* waveformName, uint32_t first,
                                                  const void* samples, uint32_t second, kxerr_Status* st) {
  // With no trailing double, st follows `second` directly in the forwarded list.
  statusCall("wgen_writeArbWaveformComplexI16", st, h, waveformName, first, samples, second, st);
}
KXMODSIM_API void wgen_isStreamingWaveform(void* h, const char* waveformName, int32_t* isStreamingOut,
                                           kxerr_Status* st) {
  statusCall("wgen_isStreamingWaveform", st, h, waveformName, isStreamingOut, st);
}
KXMODSIM_API void wgen_readStreamingWaveformSpaceAvailableInSamples(void* h, uint64_t* samplesOut,
                                                                    kxerr_Status* st) {
  statusCall("wgen_readStreamingWaveformSpaceAvailableInSamples", st, h, samplesOut, st);
}
KXMODSIM_API void wgen_getNumberOfScripts(void* h, uint32_t* countOut, kxerr_Status* st) {
  statusCall("wgen_getNumberOfScripts", st, h, countOut, st);
}
KXMODSIM_API void wgen_setArbWaveformNextWritePosition(void* h, const char* waveformName, uint32_t first,
                                                       uint32_t second, kxerr_Status* st) {
  statusCall("wgen_setArbWaveformNextWritePosition", st, h, waveformName, first, second, st);
}
KXMODSIM_API void wgen_commitHostDMABufferSettings(void* h, kxerr_Status* st) {
  statusCall("wgen_commitHostDMABufferSettings", st, h, st);
}
KXMODSIM_API void wgen_deployHostDMABufferSettings(void* h, const void* settings, kxerr_Status* st) {
  // settings is forwarded opaque; committing through wgen_commitHostDMABufferSettings does not
  // read what was deployed here.
  statusCall("wgen_deployHostDMABufferSettings", st, h, settings, st);
}
KXMODSIM_API void wgen_getWaveformNamesWithScriptName(void* h, const char* scriptName, void* names,
                                                      uint32_t namesSize, void* namesSizeOut, kxerr_Status* st) {
  // names and namesSizeOut are untyped buffers passed through with namesSize and never written by
  // this body.
  statusCall("wgen_getWaveformNamesWithScriptName", st, h, scriptName, names, namesSize, namesSizeOut, st);
}
KXMODSIM_API void wgen_getWaveformNamesAndActiveScriptName(void* h, void* names, uint32_t namesSize,
                                                           void* namesSizeOut, void* scriptName,
                                                           uint32_t scriptNameSize, void* scriptNameSizeOut,
                                                           kxerr_Status* st) {
  // There are two buffer triples, names and then script name, each as pointer, capacity and
  // size-out, forwarded in that order before st.
  statusCall("wgen_getWaveformNamesAndActiveScriptName", st, h, names, namesSize, namesSizeOut, scriptName,
             scriptNameSize, scriptNameSizeOut, st);
}
KXMODSIM_API void wgen_deployPrimingDepth(void* h, uint32_t depth, kxerr_Status* st) {
  // depth is forwarded as a plain count, with no range check here.
  statusCall("wgen_deployPrimingDepth", st, h, depth, st);
}
