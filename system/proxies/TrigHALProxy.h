// The trigger family of the baseband library (return-code style), its interface and the
// null trigger of a simulated factory or a module without daughtercard.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace trighal {

// Lists the operations a trigger family offers its callers. TrigHALProxy implements them over the
// library, and TrigHALNull implements them where nothing is programmed.
class TrigHALInterface {
 public:
  // Virtual, so a TrigHALProxy deleted through this interface still runs its own destructor and
  // closes its session.
  virtual ~TrigHALInterface() = default;
  virtual int32_t getTriggerID(uint64_t trigger) = 0;
  virtual void programTrigger(uint32_t trigger, const void* settings) = 0;
  virtual void programExportPulseWidth(uint32_t trigger, uint16_t width) = 0;
  virtual void programMarkerBehavior(uint32_t marker, const void* settings) = 0;
  virtual void programRFBlankingMarkerMask(uint8_t mask) = 0;
  virtual void programRFBlankingMarkerOffsetInDACSamples(double offset) = 0;
  virtual void programRFUnblankingMarkerOffsetInDACSamples(double offset) = 0;
  virtual void programRFBlankingDelayInDataClockTicks(uint16_t delay) = 0;
  virtual void programTriggerDelay(uint32_t trigger, uint64_t delay) = 0;
  virtual void sendSoftwareTrigger(uint32_t trigger) = 0;
  virtual void programAdditionalGroupDelay(uint32_t trigger, uint8_t delay) = 0;
  virtual void programBypassTriggerTimestampRecovery(uint32_t trigger, uint8_t bypass) = 0;
  virtual void programSettledGatesReadyForAdvance(bool ready) = 0;
  // The library's holdoff settings; the caller destroys them.
  virtual void* computeHoldoffSettings(const void* first, const void* second) = 0;
  // Takes what computeHoldoffSettings returned; TrigHALNull ignores whatever it is given,
  // including nullptr.
  virtual void destroyHoldoffSettings(void* holdoff) = 0;
  // Applying is a separate step from computing, so a holdoff result must be applied before
  // destroyHoldoffSettings releases it.
  virtual void applyHoldoffSettings(void* holdoff) = 0;
};

// Each method forwards to the library. No trigger state is cached in the proxy, so every call
// reaches the library.
class TrigHALProxy final : public TrigHALInterface {
 public:
  // trig_open(resourceName, context); throws what the open reports.
  TrigHALProxy(trighaldynlib::TrigHALInterface* table, const char* resourceName, void* context);
  ~TrigHALProxy() override;
  // Copying is deleted because copies would share sessionHandle_ and close it twice. With no move
  // declared, the proxy cannot be moved either.
  TrigHALProxy(const TrigHALProxy&) = delete;
  TrigHALProxy& operator=(const TrigHALProxy&) = delete;

  int32_t getTriggerID(uint64_t trigger) override;
  void programTrigger(uint32_t trigger, const void* settings) override;
  void programExportPulseWidth(uint32_t trigger, uint16_t width) override;
  void programMarkerBehavior(uint32_t marker, const void* settings) override;
  void programRFBlankingMarkerMask(uint8_t mask) override;
  void programRFBlankingMarkerOffsetInDACSamples(double offset) override;
  void programRFUnblankingMarkerOffsetInDACSamples(double offset) override;
  void programRFBlankingDelayInDataClockTicks(uint16_t delay) override;
  void programTriggerDelay(uint32_t trigger, uint64_t delay) override;
  void sendSoftwareTrigger(uint32_t trigger) override;
  void programAdditionalGroupDelay(uint32_t trigger, uint8_t delay) override;
  void programBypassTriggerTimestampRecovery(uint32_t trigger, uint8_t bypass) override;
  void programSettledGatesReadyForAdvance(bool ready) override;
  void* computeHoldoffSettings(const void* first, const void* second) override;
  void destroyHoldoffSettings(void* holdoff) override;
  void applyHoldoffSettings(void* holdoff) override;

 private:
  // Borrowed from the loaded library's bindings; the destructor uses it, so it must outlive the
  // proxy.
  trighaldynlib::TrigHALInterface* bindingTable_;
  // The session opened in the constructor and passed first to every library call.
  void* sessionHandle_ = nullptr;
};

// Programs nothing: trigger ID 0, no holdoff settings.
class TrigHALNull final : public TrigHALInterface {
 public:
  int32_t getTriggerID(uint64_t) override { return 0; }
  void programTrigger(uint32_t, const void*) override {}
  void programExportPulseWidth(uint32_t, uint16_t) override {}
  void programMarkerBehavior(uint32_t, const void*) override {}
  void programRFBlankingMarkerMask(uint8_t) override {}
  void programRFBlankingMarkerOffsetInDACSamples(double) override {}
  void programRFUnblankingMarkerOffsetInDACSamples(double) override {}
  void programRFBlankingDelayInDataClockTicks(uint16_t) override {}
  void programTriggerDelay(uint32_t, uint64_t) override {}
  void sendSoftwareTrigger(uint32_t) override {}
  void programAdditionalGroupDelay(uint32_t, uint8_t) override {}
  void programBypassTriggerTimestampRecovery(uint32_t, uint8_t) override {}
  void programSettledGatesReadyForAdvance(bool) override {}
  // A caller that applies or destroys the returned nullptr reaches this class's no-op methods, so
  // a compute, apply, destroy sequence runs unchanged.
  void* computeHoldoffSettings(const void*, const void*) override { return nullptr; }
  void destroyHoldoffSettings(void*) override {}
  void applyHoldoffSettings(void*) override {}
};

}  // namespace trighal
