// The timer family of the baseband library (return-code style), its interface and the null
// timer of a simulated factory.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace timerhal {

class TimerHALInterface {
 public:
  virtual ~TimerHALInterface() = default;
  virtual bool getTraits() = 0;
  virtual void deployTimerSettings(const void* settings) = 0;
  virtual void sendMessage(uint32_t message) = 0;
};

class TimerHALProxy final : public TimerHALInterface {
 public:
  // timer_open(resourceName, context); throws what the open reports.
  TimerHALProxy(timerhaldynlib::TimerHALInterface* table, const char* resourceName, void* context);
  ~TimerHALProxy() override;
  TimerHALProxy(const TimerHALProxy&) = delete;
  TimerHALProxy& operator=(const TimerHALProxy&) = delete;

  bool getTraits() override;
  void deployTimerSettings(const void* settings) override;
  void sendMessage(uint32_t message) override;

 private:
  timerhaldynlib::TimerHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class TimerHALNull final : public TimerHALInterface {
 public:
  bool getTraits() override { return true; }
  void deployTimerSettings(const void*) override {}
  void sendMessage(uint32_t) override {}
};

}  // namespace timerhal
