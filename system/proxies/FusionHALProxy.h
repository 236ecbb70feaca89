// The fusion family of the baseband library (return-code style): fusion messages, the port
// switch, the power-meter sum and flash blocks. Its interface, proxy and the null object of a
// simulated factory. No export reaches it.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace fusionhal {

class FusionHALInterface {
 public:
  virtual ~FusionHALInterface() = default;
  virtual void sendFusionMessage(uint16_t first, uint16_t second, uint8_t third, uint8_t fourth,
                                 uint8_t fifth, uint64_t sixth, uint64_t seventh) = 0;
  virtual void configurePortSwitch(uint32_t first, uint32_t second) = 0;
  virtual void connectAndReadPowerMeterSum(uint32_t first, uint16_t second, void* result) = 0;
  virtual void readFlashBlock(uint32_t first, uint32_t second, uint32_t third, void* buffer) = 0;
  virtual void writeFlashBlock(uint32_t first, uint32_t second, uint32_t third, const void* data,
                               uint8_t flag) = 0;
  virtual void getSectorSize(uint32_t first, void* result) = 0;
};

class FusionHALProxy final : public FusionHALInterface {
 public:
  // fusion_open(resourceName, context); throws what the open reports.
  FusionHALProxy(fusionhaldynlib::FusionHALInterface* table, const char* resourceName, void* context);
  ~FusionHALProxy() override;
  FusionHALProxy(const FusionHALProxy&) = delete;
  FusionHALProxy& operator=(const FusionHALProxy&) = delete;

  void sendFusionMessage(uint16_t first, uint16_t second, uint8_t third, uint8_t fourth, uint8_t fifth,
                         uint64_t sixth, uint64_t seventh) override;
  void configurePortSwitch(uint32_t first, uint32_t second) override;
  void connectAndReadPowerMeterSum(uint32_t first, uint16_t second, void* result) override;
  void readFlashBlock(uint32_t first, uint32_t second, uint32_t third, void* buffer) override;
  void writeFlashBlock(uint32_t first, uint32_t second, uint32_t third, const void* data,
                       uint8_t flag) override;
  void getSectorSize(uint32_t first, void* result) override;

 private:
  fusionhaldynlib::FusionHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Does nothing and writes nothing.
class FusionHALNull final : public FusionHALInterface {
 public:
  void sendFusionMessage(uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, uint64_t, uint64_t) override {}
  void configurePortSwitch(uint32_t, uint32_t) override {}
  void connectAndReadPowerMeterSum(uint32_t, uint16_t, void*) override {}
  void readFlashBlock(uint32_t, uint32_t, uint32_t, void*) override {}
  void writeFlashBlock(uint32_t, uint32_t, uint32_t, const void*, uint8_t) override {}
  void getSectorSize(uint32_t, void*) override {}
};

}  // namespace fusionhal
