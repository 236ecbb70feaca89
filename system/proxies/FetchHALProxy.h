// The sample-fetch family of the baseband library (status style, errors dropped while another
// exception unwinds), one per FIFO index: its interface, proxy and the null object of a
// simulated factory. No export reaches it.
#pragma once

#include <cstdint>
#include <vector>

#include "system/binding/BindingTables.h"

namespace fetchhal {

class FetchHALInterface {
 public:
  virtual ~FetchHALInterface() = default;
  // Exactly numberOfSamples words; those the library did not write are 0.
  virtual std::vector<uint64_t> fetchU64(uint64_t numberOfSamples, uint32_t value) = 0;
  virtual uint64_t getAvailableSamples() = 0;
  virtual void configureFifoDepth(uint64_t depth) = 0;
  virtual void resetFifo() = 0;
};

class FetchHALProxy final : public FetchHALInterface {
 public:
  // fetchHal_open(resourceName, context); throws the library's status when it fails, unless
  // another exception is unwinding: then the proxy is left without a session and every
  // operation raises the open's code.
  FetchHALProxy(fetchhaldynlib::FetchHALInterface* table, const char* resourceName, void* context);
  ~FetchHALProxy() override;
  FetchHALProxy(const FetchHALProxy&) = delete;
  FetchHALProxy& operator=(const FetchHALProxy&) = delete;

  std::vector<uint64_t> fetchU64(uint64_t numberOfSamples, uint32_t value) override;
  uint64_t getAvailableSamples() override;
  void configureFifoDepth(uint64_t depth) override;
  // Never judges what the library does.
  void resetFifo() override;

 private:
  void requireSession() const;

  fetchhaldynlib::FetchHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
  int32_t failedOpen_ = 0;
};

// Fetches nothing, has nothing available.
class FetchHALNull final : public FetchHALInterface {
 public:
  std::vector<uint64_t> fetchU64(uint64_t, uint32_t) override { return {}; }
  uint64_t getAvailableSamples() override { return 0; }
  void configureFifoDepth(uint64_t) override {}
  void resetFifo() override {}
};

}  // namespace fetchhal
