/*
 * Forwards the peer-to-peer streaming operations to a loaded library's binding table, passing
 * first the session handle opened in the constructor. Each operation checks that its entry is
 * bound, then calls it and throws on any nonzero return code; getters hand the library a
 * zero-initialized local to fill and return it converted to the interface type. The two boolean
 * setters bypass the typed table call and invoke the raw entry under the library's 8-bit flag
 * signature. The destructor closes the session the constructor opened.
 */
#include "system/proxies/P2PHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// Sites here take __LINE__ where the macro expands, so each operation reports its own position in
// this file instead of a value passed in.
#define KXSYS_P2P_NOT_BOUND() KXSYS_PROXY_SITE("P2PHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_P2P_FAILED() KXSYS_PROXY_SITE("P2PHALProxy", __LINE__, retCode)
// ##__VA_ARGS__ removes the trailing comma for operations without arguments, such as
// initiateSource, leaving p2p_name(sessionHandle_).
#define KXSYS_P2P_FORWARD(name, ...)                                                \
  kxsysproxy::requireBound(bindingTable_->has_p2p_##name(), KXSYS_P2P_NOT_BOUND()); \
  kxsysproxy::checkCode(bindingTable_->p2p_##name(sessionHandle_, ##__VA_ARGS__), KXSYS_P2P_FAILED())

namespace p2phal {

namespace {

// The library's two setters take their flag as 8 bits; our own export takes an int32 of the
// same name, so these entries are called in the library's form here.
using FlagSetter = int32_t (*)(void*, uint32_t, uint8_t);
using BoardFlagSetter = int32_t (*)(void*, uint8_t);

}  // namespace

p2pHALProxy::p2pHALProxy(p2phaldynlib::p2pHALInterface* table, const char* resourceName, void* context)
    : bindingTable_(table) {
  // Close is required here as well because the destructor calls it unchecked; a throw here or from
  // the open leaves no constructed object, so no close runs.
  kxsysproxy::requireBound(bindingTable_->has_p2p_open() && bindingTable_->has_p2p_close(),
                           KXSYS_P2P_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->p2p_open(resourceName, context, &sessionHandle_), KXSYS_P2P_FAILED());
}

// The close's return code is discarded, so destruction never throws.
p2pHALProxy::~p2pHALProxy() { bindingTable_->p2p_close(sessionHandle_); }

// Locals the library may leave unwritten start at 0, so success without a value reads as 0
// or false.
uint64_t p2pHALProxy::getNumEndpointsAvailable() {
  uint64_t count = 0;
  KXSYS_P2P_FORWARD(getNumEndpointsAvailable, &count);
  return count;
}

bool p2pHALProxy::isEndpointValid(uint32_t endpoint) {
  uint8_t valid = 0;
  KXSYS_P2P_FORWARD(isEndpointValid, endpoint, &valid);
  // The library writes a byte; any nonzero value, not only 1, reads as valid.
  return valid != 0;
}

uint32_t p2pHALProxy::getEndpointHandle(uint32_t endpoint) {
  uint32_t handle = 0;
  KXSYS_P2P_FORWARD(getEndpointHandle, endpoint, &handle);
  return handle;
}

void p2pHALProxy::setEnabled(uint32_t endpoint, bool enabled) {
  kxsysproxy::requireBound(bindingTable_->has_p2p_setEnabled(), KXSYS_P2P_NOT_BOUND());
  // The raw entry is read from the table's entries() array at the library's index and cast to
  // FlagSetter, so the flag goes out as one byte; the bound check above comes first, so the cast
  // and call happen only for a bound entry.
  auto call = reinterpret_cast<FlagSetter>(bindingTable_->entries()[p2phaldynlib::p2pHAL::k_p2p_setEnabled]);
  kxsysproxy::checkCode(call(sessionHandle_, endpoint, enabled ? 1 : 0), KXSYS_P2P_FAILED());
}

uint64_t p2pHALProxy::getEndpointSize(uint32_t endpoint) {
  uint64_t size = 0;
  KXSYS_P2P_FORWARD(getEndpointSize, endpoint, &size);
  return size;
}

void p2pHALProxy::setOnboardMemoryEnabled(bool enabled) {
  kxsysproxy::requireBound(bindingTable_->has_p2p_setOnboardMemoryEnabled(), KXSYS_P2P_NOT_BOUND());
  // Same raw-entry pattern as setEnabled, with BoardFlagSetter, which takes no endpoint.
  auto call = reinterpret_cast<BoardFlagSetter>(
      bindingTable_->entries()[p2phaldynlib::p2pHAL::k_p2p_setOnboardMemoryEnabled]);
  kxsysproxy::checkCode(call(sessionHandle_, enabled ? 1 : 0), KXSYS_P2P_FAILED());
}

uint64_t p2pHALProxy::getMostSamplesInSource(uint32_t endpoint) {
  uint64_t samples = 0;
  KXSYS_P2P_FORWARD(getMostSamplesInSource, endpoint, &samples);
  return samples;
}

bool p2pHALProxy::getHasOverflowed(uint32_t endpoint) {
  int32_t overflowed = 0;
  // Unlike isEndpointValid, this flag comes back as an int32; any nonzero value means an overflow.
  KXSYS_P2P_FORWARD(getHasOverflowed, endpoint, &overflowed);
  return overflowed != 0;
}

uint64_t p2pHALProxy::getSamplesTransferred(uint32_t endpoint) {
  uint64_t samples = 0;
  KXSYS_P2P_FORWARD(getSamplesTransferred, endpoint, &samples);
  return samples;
}

uint64_t p2pHALProxy::getSamplesInEndpoint(uint32_t endpoint) {
  uint64_t samples = 0;
  KXSYS_P2P_FORWARD(getSamplesInEndpoint, endpoint, &samples);
  return samples;
}

void p2pHALProxy::initiateSource() { KXSYS_P2P_FORWARD(initiateSource); }

bool p2pHALProxy::checkAcquisitionStatus() {
  int32_t done = 0;
  KXSYS_P2P_FORWARD(checkAcquisitionStatus, &done);
  return done != 0;
}

void p2pHALProxy::abortSource() { KXSYS_P2P_FORWARD(abortSource); }
// The write count carries no endpoint, while setNumberOfSamplesToRead below takes one.
void p2pHALProxy::setNumberOfSamplesToWrite(uint64_t n) { KXSYS_P2P_FORWARD(setNumberOfSamplesToWrite, n); }
void p2pHALProxy::initiateSink() { KXSYS_P2P_FORWARD(initiateSink); }

// The library reports completion first, underflow second; the caller's flag is written only
// after the code passed.
bool p2pHALProxy::checkGenerationStatus(bool* underflow) {
  int32_t done = 0;
  int32_t under = 0;
  // If the code check throws, *underflow keeps the caller's value; underflow is dereferenced
  // without a null check, so it must point to a bool.
  KXSYS_P2P_FORWARD(checkGenerationStatus, &done, &under);
  *underflow = under != 0;
  return done != 0;
}

void p2pHALProxy::abortSink() { KXSYS_P2P_FORWARD(abortSink); }

uint64_t p2pHALProxy::getSpaceAvailableInSink(uint32_t endpoint) {
  uint64_t space = 0;
  KXSYS_P2P_FORWARD(getSpaceAvailableInSink, endpoint, &space);
  return space;
}

uint64_t p2pHALProxy::getMostSpaceAvailableInSink(uint32_t endpoint) {
  uint64_t space = 0;
  KXSYS_P2P_FORWARD(getMostSpaceAvailableInSink, endpoint, &space);
  return space;
}

uint64_t p2pHALProxy::getSampleQuantum(uint32_t endpoint) {
  uint64_t quantum = 0;
  KXSYS_P2P_FORWARD(getSampleQuantum, endpoint, &quantum);
  return quantum;
}

void p2pHALProxy::setNumberOfSamplesToRead(uint32_t endpoint, uint64_t n) {
  KXSYS_P2P_FORWARD(setNumberOfSamplesToRead, endpoint, n);
}

void p2pHALProxy::programEndpointFullnessTrigger(uint32_t endpoint, const void* triggerInfo) {
  KXSYS_P2P_FORWARD(programEndpointFullnessTrigger, endpoint, triggerInfo);
}

}  // namespace p2phal
