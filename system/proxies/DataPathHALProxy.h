// The data-path family of the baseband library (return-code style), its interface and the
// null data path of a simulated factory.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace datapathhal {

// The data-path operations callers use, implemented below both by the forwarding proxy and by the
// null data path. Objects are deleted through the virtual destructor.
class DataPathHALInterface {
 public:
  virtual ~DataPathHALInterface() = default;
  // The count is 64-bit here even though the proxy's library call takes only 32 bits.
  virtual void sendMessages(const void* messages, uint64_t messageCount) = 0;
  virtual void checkStatus(uint64_t value) = 0;
  virtual void checkStatusWithContext(uint64_t value) = 0;
  virtual void clearStatus(uint64_t value) = 0;
  virtual void readDSPGroupDelay(uint32_t* delay) = 0;
  virtual void readDSPPipelineDelay(uint32_t* delay) = 0;
  virtual void readDataDelayRange(uint32_t* minimum, uint32_t* maximum) = 0;
  virtual void programDataDelay(uint32_t delay) = 0;
  // This is a bool at this level; the proxy turns it into a byte of 0 or 1 for the library.
  virtual void programDSPIgnoreOverflow(bool ignore) = 0;
  virtual void programEqBypass(bool bypass) = 0;
  virtual void getPFI0FpgaDelay(double* delay) = 0;
  virtual void getRoutingDelay(double* delay) = 0;
  virtual void getAuroraDelay(double* delay) = 0;
  virtual void programAnalogFrontEndDelay(double delay) = 0;
  virtual void programMarkerDelay(double delay) = 0;
  virtual void programPostRouteEventDelay(double delay) = 0;
  virtual void programPreRouteTriggerDelay(double delay) = 0;
  // The library's settings object (NULL for none); the caller destroys it.
  virtual void* computeTriggerTimestampsSettings(const void* first, const void* second) = 0;
  virtual void destroyTriggerTimestampsSettings(void* settings) = 0;
  virtual void applyTriggerTimestampsSettings(void* settings) = 0;
  virtual double computeReferenceSampleTimestamp(uint64_t first, uint64_t second, double value) = 0;
  virtual double computeRelativeToFirstRecordT0(uint8_t flag, const void* first, const void* second, uint64_t value,
                                                double firstValue, double secondValue) = 0;
  virtual double computeReferenceTriggerCorrection(uint64_t first, uint64_t second, uint8_t flag, double firstValue,
                                                   double secondValue) = 0;
  virtual bool isDone() = 0;
  virtual void waitForDone() = 0;
};

// Holds a binding table and the session handle that its open fills in. Copying is deleted, so that
// handle is closed once, by the one proxy that opened it.
class DataPathHALProxy final : public DataPathHALInterface {
 public:
  // datapath_open(resourceName, context); throws what the open reports.
  DataPathHALProxy(datapathhaldynlib::DataPathHALInterface* table, const char* resourceName, void* context);
  // Calls datapath_close on the session handle and ignores the code it returns.
  ~DataPathHALProxy() override;
  DataPathHALProxy(const DataPathHALProxy&) = delete;
  DataPathHALProxy& operator=(const DataPathHALProxy&) = delete;

  // More than 0xFFFFFFFF messages do not fit the library's count: -52005, nothing called.
  void sendMessages(const void* messages, uint64_t messageCount) override;
  void checkStatus(uint64_t value) override;
  void checkStatusWithContext(uint64_t value) override;
  void clearStatus(uint64_t value) override;
  void readDSPGroupDelay(uint32_t* delay) override;
  void readDSPPipelineDelay(uint32_t* delay) override;
  void readDataDelayRange(uint32_t* minimum, uint32_t* maximum) override;
  void programDataDelay(uint32_t delay) override;
  void programDSPIgnoreOverflow(bool ignore) override;
  void programEqBypass(bool bypass) override;
  void getPFI0FpgaDelay(double* delay) override;
  void getRoutingDelay(double* delay) override;
  void getAuroraDelay(double* delay) override;
  void programAnalogFrontEndDelay(double delay) override;
  void programMarkerDelay(double delay) override;
  void programPostRouteEventDelay(double delay) override;
  void programPreRouteTriggerDelay(double delay) override;
  void* computeTriggerTimestampsSettings(const void* first, const void* second) override;
  void destroyTriggerTimestampsSettings(void* settings) override;
  void applyTriggerTimestampsSettings(void* settings) override;
  double computeReferenceSampleTimestamp(uint64_t first, uint64_t second, double value) override;
  double computeRelativeToFirstRecordT0(uint8_t flag, const void* first, const void* second, uint64_t value,
                                        double firstValue, double secondValue) override;
  double computeReferenceTriggerCorrection(uint64_t first, uint64_t second, uint8_t flag, double firstValue,
                                           double secondValue) override;
  // Done unless the library writes otherwise.
  bool isDone() override;
  void waitForDone() override;

 private:
  // The proxy never deletes the table. The table must outlive the proxy, since the destructor
  // still calls through it.
  datapathhaldynlib::DataPathHALInterface* bindingTable_;
  // Stays null until datapath_open writes it, and is passed first to every library call.
  void* sessionHandle_ = nullptr;
};

// Does nothing; the data delay ranges over 0 to 4095 and the work is always done.
class DataPathHALNull final : public DataPathHALInterface {
 public:
  // Accepts and drops any message count, with no 32-bit limit like the proxy's.
  void sendMessages(const void*, uint64_t) override {}
  void checkStatus(uint64_t) override {}
  void checkStatusWithContext(uint64_t) override {}
  void clearStatus(uint64_t) override {}
  // Out parameters are left untouched, so callers keep whatever they passed in. Of all the
  // methods, only readDataDelayRange writes anything.
  void readDSPGroupDelay(uint32_t*) override {}
  void readDSPPipelineDelay(uint32_t*) override {}
  void readDataDelayRange(uint32_t* minimum, uint32_t* maximum) override {
    *minimum = 0;
    *maximum = 4095;
  }
  void programDataDelay(uint32_t) override {}
  void programDSPIgnoreOverflow(bool) override {}
  void programEqBypass(bool) override {}
  void getPFI0FpgaDelay(double*) override {}
  void getRoutingDelay(double*) override {}
  void getAuroraDelay(double*) override {}
  void programAnalogFrontEndDelay(double) override {}
  void programMarkerDelay(double) override {}
  void programPostRouteEventDelay(double) override {}
  void programPreRouteTriggerDelay(double) override {}
  // Returns null; destroy and apply take any pointer and never use it.
  void* computeTriggerTimestampsSettings(const void*, const void*) override { return nullptr; }
  void destroyTriggerTimestampsSettings(void*) override {}
  void applyTriggerTimestampsSettings(void*) override {}
  // Every computed timestamp or correction comes back as 0.0.
  double computeReferenceSampleTimestamp(uint64_t, uint64_t, double) override { return 0.0; }
  double computeRelativeToFirstRecordT0(uint8_t, const void*, const void*, uint64_t, double, double) override {
    return 0.0;
  }
  double computeReferenceTriggerCorrection(uint64_t, uint64_t, uint8_t, double, double) override { return 0.0; }
  // Because isDone is always true and waitForDone returns at once, a caller never waits on the
  // null data path.
  bool isDone() override { return true; }
  void waitForDone() override {}
};

}  // namespace datapathhal
