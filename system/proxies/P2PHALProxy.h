// The peer-to-peer streaming family of the baseband library (return-code style), its
// interface and the null streamer of a simulated factory.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace p2phal {

// Both the proxy and the null streamer implement this, so callers reach the library or the fixed
// null answers through the same calls.
class p2pHALInterface {
 public:
  virtual ~p2pHALInterface() = default;
  // The calls below take an endpoint as a uint32_t; the proxy forwards it to the library without a
  // range check.
  virtual uint64_t getNumEndpointsAvailable() = 0;
  virtual bool isEndpointValid(uint32_t endpoint) = 0;
  virtual uint32_t getEndpointHandle(uint32_t endpoint) = 0;
  // The proxy sends enabled to the library as a single byte, 1 or 0.
  virtual void setEnabled(uint32_t endpoint, bool enabled) = 0;
  virtual uint64_t getEndpointSize(uint32_t endpoint) = 0;
  virtual void setOnboardMemoryEnabled(bool enabled) = 0;
  virtual uint64_t getMostSamplesInSource(uint32_t endpoint) = 0;
  virtual bool getHasOverflowed(uint32_t endpoint) = 0;
  virtual uint64_t getSamplesTransferred(uint32_t endpoint) = 0;
  virtual uint64_t getSamplesInEndpoint(uint32_t endpoint) = 0;
  virtual void initiateSource() = 0;
  // True when the acquisition is done.
  virtual bool checkAcquisitionStatus() = 0;
  virtual void abortSource() = 0;
  // Takes no endpoint, unlike setNumberOfSamplesToRead.
  virtual void setNumberOfSamplesToWrite(uint64_t numberOfSamples) = 0;
  virtual void initiateSink() = 0;
  // True when the generation is done; *underflow tells whether it ran dry.
  virtual bool checkGenerationStatus(bool* underflow) = 0;
  virtual void abortSink() = 0;
  virtual uint64_t getSpaceAvailableInSink(uint32_t endpoint) = 0;
  virtual uint64_t getMostSpaceAvailableInSink(uint32_t endpoint) = 0;
  virtual uint64_t getSampleQuantum(uint32_t endpoint) = 0;
  virtual void setNumberOfSamplesToRead(uint32_t endpoint, uint64_t numberOfSamples) = 0;
  // triggerInfo goes to the library as an opaque pointer; the proxy never reads it.
  virtual void programEndpointFullnessTrigger(uint32_t endpoint, const void* triggerInfo) = 0;
};

// Owns one library session from construction to destruction; every override checks that its entry
// is bound, calls it with the session, and throws on a nonzero code.
class p2pHALProxy final : public p2pHALInterface {
 public:
  // p2p_open(resourceName, context); throws what the open reports.
  p2pHALProxy(p2phaldynlib::p2pHALInterface* table, const char* resourceName, void* context);
  ~p2pHALProxy() override;
  // Copies are deleted so a session is closed once; with no move declared, the proxy cannot be
  // moved either.
  p2pHALProxy(const p2pHALProxy&) = delete;
  p2pHALProxy& operator=(const p2pHALProxy&) = delete;

  uint64_t getNumEndpointsAvailable() override;
  bool isEndpointValid(uint32_t endpoint) override;
  uint32_t getEndpointHandle(uint32_t endpoint) override;
  void setEnabled(uint32_t endpoint, bool enabled) override;
  uint64_t getEndpointSize(uint32_t endpoint) override;
  void setOnboardMemoryEnabled(bool enabled) override;
  uint64_t getMostSamplesInSource(uint32_t endpoint) override;
  bool getHasOverflowed(uint32_t endpoint) override;
  uint64_t getSamplesTransferred(uint32_t endpoint) override;
  uint64_t getSamplesInEndpoint(uint32_t endpoint) override;
  void initiateSource() override;
  bool checkAcquisitionStatus() override;
  void abortSource() override;
  void setNumberOfSamplesToWrite(uint64_t numberOfSamples) override;
  void initiateSink() override;
  bool checkGenerationStatus(bool* underflow) override;
  void abortSink() override;
  uint64_t getSpaceAvailableInSink(uint32_t endpoint) override;
  uint64_t getMostSpaceAvailableInSink(uint32_t endpoint) override;
  uint64_t getSampleQuantum(uint32_t endpoint) override;
  void setNumberOfSamplesToRead(uint32_t endpoint, uint64_t numberOfSamples) override;
  void programEndpointFullnessTrigger(uint32_t endpoint, const void* triggerInfo) override;

 private:
  // Not owned; the destructor's close goes through it, so the table must outlive the proxy.
  p2phaldynlib::p2pHALInterface* bindingTable_;
  // Set by p2p_open in the constructor and passed first to every entry, close included.
  void* sessionHandle_ = nullptr;
};

// One endpoint, never valid, handle 5, every counter 0, source and sink always done.
class p2pHALNull final : public p2pHALInterface {
 public:
  // One endpoint is reported, yet isEndpointValid answers false for every index, so a caller that
  // checks validity uses none.
  uint64_t getNumEndpointsAvailable() override { return 1; }
  bool isEndpointValid(uint32_t) override { return false; }
  uint32_t getEndpointHandle(uint32_t) override { return 5; }
  void setEnabled(uint32_t, bool) override {}
  uint64_t getEndpointSize(uint32_t) override { return 0; }
  void setOnboardMemoryEnabled(bool) override {}
  uint64_t getMostSamplesInSource(uint32_t) override { return 0; }
  bool getHasOverflowed(uint32_t) override { return false; }
  uint64_t getSamplesTransferred(uint32_t) override { return 0; }
  uint64_t getSamplesInEndpoint(uint32_t) override { return 0; }
  void initiateSource() override {}
  // Always true, so a loop polling for completion ends on its first check.
  bool checkAcquisitionStatus() override { return true; }
  void abortSource() override {}
  void setNumberOfSamplesToWrite(uint64_t) override {}
  void initiateSink() override {}
  // Leaves *underflow as the caller set it.
  bool checkGenerationStatus(bool*) override { return true; }
  void abortSink() override {}
  uint64_t getSpaceAvailableInSink(uint32_t) override { return 0; }
  uint64_t getMostSpaceAvailableInSink(uint32_t) override { return 0; }
  uint64_t getSampleQuantum(uint32_t) override { return 0; }
  void setNumberOfSamplesToRead(uint32_t, uint64_t) override {}
  void programEndpointFullnessTrigger(uint32_t, const void*) override {}
};

}  // namespace p2phal
