/*
 * Forwards each waveform-generation operation to a binding table under one session handle, and
 * fills the fixed traits records of the null and not-present generators. The constructor opens the
 * session once open and close are both bound. Every operation then checks its own entry, passes a
 * fresh status as its last argument and throws if the library set a failure in it. The destructor
 * closes the session. Results come back through zeroed locals that the library writes, and integer
 * flags become bool by comparing with zero.
 */
#include "system/proxies/WGenHALProxy.h"

#include <cstring>

#include "system/proxies/ProxyPattern.h"

// Only not-bound sites: a failing call's detail is the library's own.
#define KXSYS_WGEN_NOT_BOUND(line) KXSYS_PROXY_SITE("WGenHALProxy", line, kxapalerr_resourceNotFound)
// Bound test, then the call with the session handle first and `&st` (a fresh status) last.
#define KXSYS_WGEN_CALL(name, line, ...)                                                   \
  kxsysproxy::requireBound(bindingTable_->has_wgen_##name(), KXSYS_WGEN_NOT_BOUND(line)); \
  kxerr_Status st = kxsysproxy::freshStatus();                                             \
  bindingTable_->wgen_##name(sessionHandle_, __VA_ARGS__);                                 \
  kxsysproxy::checkStatus(st)

namespace wgenhal {

// Open uses its own status rather than the macro, since there is no session handle yet and open
// writes the handle through its third argument.
WGenHALProxy::WGenHALProxy(wgenhaldynlib::WGenHALInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Close must be bound before the open, because the destructor calls it unguarded and would
  // otherwise reach an unbound entry after a successful open.
  kxsysproxy::requireBound(bindingTable_->has_wgen_open() && bindingTable_->has_wgen_close(),
                           KXSYS_WGEN_NOT_BOUND(17));
  kxerr_Status st = kxsysproxy::freshStatus();
  bindingTable_->wgen_open(resourceName, context, &sessionHandle_, &st);
  // A throw here leaves the object unconstructed, so the destructor never runs for a session that
  // failed to open.
  kxsysproxy::checkStatus(st);
}

// Closes whatever handle open wrote. The table must outlive the proxy, and the outcome of close is
// not examined.
WGenHALProxy::~WGenHALProxy() { bindingTable_->wgen_close(sessionHandle_); }

void WGenHALProxy::getTraits(wgen_Traits* traits, bool flag) {
  // The macro declares st in this scope before the call, so the &st among the arguments names that
  // fresh status, and the macro can appear only once per block. The flag goes to the library as a
  // byte: 1 for true, 0 for false.
  KXSYS_WGEN_CALL(getTraits, 36, traits, static_cast<uint8_t>(flag ? 1 : 0), &st);
}

uint32_t WGenHALProxy::getMaximumWaveformSizeInSamples() {
  // The library fills this through the pointer, and it is returned only when the status check did
  // not throw.
  uint32_t value = 0;
  KXSYS_WGEN_CALL(getMaximumWaveformSizeInSamples, 47, &value, &st);
  return value;
}

uint32_t WGenHALProxy::getMaximumNumberOfWaveforms() {
  uint32_t value = 0;
  KXSYS_WGEN_CALL(getMaximumNumberOfWaveforms, 60, &value, &st);
  return value;
}

void WGenHALProxy::deployStreamingWaveformName(const std::string& waveformName) {
  // c_str points into the caller's string, which stays alive for the whole call because it is held
  // by const reference.
  KXSYS_WGEN_CALL(deployStreamingWaveformName, 73, waveformName.c_str(), &st);
}

void WGenHALProxy::initiate() { KXSYS_WGEN_CALL(initiate, 84, &st); }
void WGenHALProxy::resetHwState() { KXSYS_WGEN_CALL(resetHwState, 95, &st); }
void WGenHALProxy::abort() { KXSYS_WGEN_CALL(abort, 106, &st); }

void WGenHALProxy::allocateWaveform(const std::string& waveformName, uint32_t size) {
  KXSYS_WGEN_CALL(allocateWaveform, 117, waveformName.c_str(), size, &st);
}

bool WGenHALProxy::isGenerationDone() {
  // Any nonzero int32 becomes true, so 2 or -1 reads as done just as 1 does.
  int32_t value = 0;
  KXSYS_WGEN_CALL(isGenerationDone, 128, &value, &st);
  return value != 0;
}

bool WGenHALProxy::checkGenerationStatus() {
  int32_t value = 0;
  KXSYS_WGEN_CALL(checkGenerationStatus, 141, &value, &st);
  return value != 0;
}

void WGenHALProxy::clearAllWaveforms() { KXSYS_WGEN_CALL(clearAllWaveforms, 154, &st); }
void WGenHALProxy::clearAllScripts() { KXSYS_WGEN_CALL(clearAllScripts, 165, &st); }

void WGenHALProxy::clearWaveform(const std::string& waveformName) {
  KXSYS_WGEN_CALL(clearWaveform, 176, waveformName.c_str(), &st);
}

void WGenHALProxy::selectActiveScript(const std::string& scriptName) {
  KXSYS_WGEN_CALL(selectActiveScript, 187, scriptName.c_str(), &st);
}

void WGenHALProxy::writeScript(const std::string& script) { KXSYS_WGEN_CALL(writeScript, 198, script.c_str(), &st); }

void WGenHALProxy::writeScriptAndAddMarkers(const char* script, uint64_t first, uint64_t second, uint64_t third,
                                            uint64_t fourth) {
  // The script is already a C string and goes through as given, followed by the four 64-bit values
  // in order.
  KXSYS_WGEN_CALL(writeScriptAndAddMarkers, 209, script, first, second, third, fourth, &st);
}

void WGenHALProxy::deleteScript(const std::string& scriptName) {
  KXSYS_WGEN_CALL(deleteScript, 220, scriptName.c_str(), &st);
}

void WGenHALProxy::deployHostDMABufferSettings(const void* settings) {
  KXSYS_WGEN_CALL(deployHostDMABufferSettings, 231, settings, &st);
}

void WGenHALProxy::commitHostDMABufferSettings() { KXSYS_WGEN_CALL(commitHostDMABufferSettings, 242, &st); }

void WGenHALProxy::writeArbWaveformDouble(const std::string& waveformName, uint32_t first, const void* samples,
                                          const void* moreSamples, uint32_t second, double value) {
  // Every argument after the name is passed straight through; the proxy neither reads nor sizes
  // the two sample pointers.
  KXSYS_WGEN_CALL(writeArbWaveformDouble, 253, waveformName.c_str(), first, samples, moreSamples, second, value, &st);
}

void WGenHALProxy::writeArbWaveformFloat(const std::string& waveformName, uint32_t first, const void* samples,
                                         const void* moreSamples, uint32_t second, double value) {
  KXSYS_WGEN_CALL(writeArbWaveformFloat, 264, waveformName.c_str(), first, samples, moreSamples, second, value, &st);
}

void WGenHALProxy::writeArbWaveformComplexF64(const std::string& waveformName, uint32_t first, const void* samples,
                                              uint32_t second, double value) {
  KXSYS_WGEN_CALL(writeArbWaveformComplexF64, 275, waveformName.c_str(), first, samples, second, value, &st);
}

void WGenHALProxy::writeArbWaveformComplexF32(const std::string& waveformName, uint32_t first, const void* samples,
                                              uint32_t second, double value) {
  KXSYS_WGEN_CALL(writeArbWaveformComplexF32, 286, waveformName.c_str(), first, samples, second, value, &st);
}

void WGenHALProxy::writeArbWaveformComplexI16(const std::string& waveformName, uint32_t first, const void* samples,
                                              uint32_t second) {
  // Unlike the other three writers, this one carries no double value.
  KXSYS_WGEN_CALL(writeArbWaveformComplexI16, 297, waveformName.c_str(), first, samples, second, &st);
}

void WGenHALProxy::setArbWaveformNextWritePosition(const std::string& waveformName, uint32_t first,
                                                   uint32_t second) {
  KXSYS_WGEN_CALL(setArbWaveformNextWritePosition, 308, waveformName.c_str(), first, second, &st);
}

bool WGenHALProxy::isStreamingWaveform(const std::string& waveformName) {
  int32_t value = 0;
  KXSYS_WGEN_CALL(isStreamingWaveform, 319, waveformName.c_str(), &value, &st);
  return value != 0;
}

uint64_t WGenHALProxy::readStreamingWaveformSpaceAvailableInSamples() {
  // A 64-bit count, unlike the 32-bit size queries.
  uint64_t value = 0;
  KXSYS_WGEN_CALL(readStreamingWaveformSpaceAvailableInSamples, 332, &value, &st);
  return value;
}

uint32_t WGenHALProxy::getNumberOfScripts() {
  uint32_t value = 0;
  KXSYS_WGEN_CALL(getNumberOfScripts, 345, &value, &st);
  return value;
}

void WGenHALProxy::getWaveformNamesWithScriptName(const std::string& scriptName, void* names, uint32_t namesSize,
                                                  void* namesSizeOut) {
  // The buffer, its capacity and the size-out pointer pass through untouched; the proxy neither
  // allocates nor reads them.
  KXSYS_WGEN_CALL(getWaveformNamesWithScriptName, 358, scriptName.c_str(), names, namesSize, namesSizeOut, &st);
}

void WGenHALProxy::getWaveformNamesAndActiveScriptName(void* names, uint32_t namesSize, void* namesSizeOut,
                                                       void* scriptName, uint32_t scriptNameSize,
                                                       void* scriptNameSizeOut) {
  KXSYS_WGEN_CALL(getWaveformNamesAndActiveScriptName, 369, names, namesSize, namesSizeOut, scriptName,
                  scriptNameSize, scriptNameSizeOut, &st);
}

// The proxy applies no range to the depth.
void WGenHALProxy::deployPrimingDepth(uint32_t depth) { KXSYS_WGEN_CALL(deployPrimingDepth, 380, depth, &st); }

// The record of a generator that has nothing behind it; padding is left as it was.
void WGenHALNull::getTraits(wgen_Traits* traits, bool) {
  // Each named field gets a fixed value, with h set element by element and i cleared over its
  // whole size. The flag is ignored, so both settings of it return the same record.
  traits->a = 0;
  traits->b = 8;
  traits->c = 512;
  traits->d = 0x80000000u;
  traits->e = 6144;
  traits->f = 517;
  traits->g = 32;
  traits->h[0] = 0;
  traits->h[1] = 0x01F81F81u;
  traits->h[2] = 16;
  traits->h[3] = 8;
  traits->h[4] = 1;
  memset(traits->i, 0, sizeof traits->i);
}

}  // namespace wgenhal

namespace rfvrkresources {

// Every named field reads zero, with h and i cleared by memset over their full size. The flag is
// ignored.
void WGenHALNotPresent::getTraits(wgen_Traits* traits, bool) {
  traits->a = 0;
  traits->b = 0;
  traits->c = 0;
  traits->d = 0;
  traits->e = 0;
  traits->f = 0;
  traits->g = 0;
  memset(traits->h, 0, sizeof traits->h);
  memset(traits->i, 0, sizeof traits->i);
}

}  // namespace rfvrkresources
