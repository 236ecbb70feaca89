// The equalizer and IQ manipulation families of the baseband library (return-code style),
// their interfaces and the objects that stand in for them.
#pragma once

#include <cstdint>

#include "kxhal_dsp_records.h"
#include "system/binding/BindingTables.h"

namespace equalizerhal {

using EqualizerTraits = ::EqualizerTraits;

class EqualizerHALInterface {
 public:
  virtual ~EqualizerHALInterface() = default;
  virtual void getTraits(EqualizerTraits* traits) = 0;
  // The settings' address first; the library takes the count first.
  virtual void deploySettings(const void* settings, uint32_t count, double value) = 0;
  virtual void sendMessage(uint32_t message) = 0;
};

class EqualizerHALProxy final : public EqualizerHALInterface {
 public:
  // The library's session: opened when the member is built, closed when it goes, so a proxy
  // whose open failed is never built and never closes.
  class Session {
   public:
    Session(equalizerhaldynlib::EqualizerHALInterface* table, const char* resourceName, void* context);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void* handle() const { return handle_; }

   private:
    equalizerhaldynlib::EqualizerHALInterface* bindingTable_;
    void* handle_ = nullptr;
  };

  EqualizerHALProxy(equalizerhaldynlib::EqualizerHALInterface* table, const char* resourceName, void* context);
  EqualizerHALProxy(const EqualizerHALProxy&) = delete;
  EqualizerHALProxy& operator=(const EqualizerHALProxy&) = delete;

  void getTraits(EqualizerTraits* traits) override;
  void deploySettings(const void* settings, uint32_t count, double value) override;
  // The caller's code, unchanged.
  void sendMessage(uint32_t message) override;

 private:
  equalizerhaldynlib::EqualizerHALInterface* bindingTable_;
  Session session_;
};

// An equalizer that is not there (mode 2) or a simulated one (modes 0 and 1): fixed traits,
// everything else accepted and dropped.
class EqualizerHALNull final : public EqualizerHALInterface {
 public:
  explicit EqualizerHALNull(int32_t traitsMode) : traitsMode_(traitsMode) {}
  int32_t traitsMode() const { return traitsMode_; }
  void getTraits(EqualizerTraits* traits) override {
    static constexpr int32_t kTraits[3][4] = {{0, 32, 128, 1}, {1, 32, 64, 1}, {-1, 0, 0, 0}};
    if (traitsMode_ < 0 || traitsMode_ > 2) return;
    for (int i = 0; i < 4; ++i) traits->values[i] = kTraits[traitsMode_][i];
  }
  void deploySettings(const void*, uint32_t, double) override {}
  void sendMessage(uint32_t) override {}

 private:
  int32_t traitsMode_;
};

}  // namespace equalizerhal

namespace iqmaniphal {

class IQManipulationHALInterface {
 public:
  virtual ~IQManipulationHALInterface() = default;
  virtual void programIQRouting(uint32_t first, uint32_t second) = 0;
  virtual void programIQChannelConfiguration(uint32_t first, uint32_t second) = 0;
  virtual void programScaleDataByTwo(bool scale) = 0;
};

class IQManipulationHALProxy final : public IQManipulationHALInterface {
 public:
  IQManipulationHALProxy(iqmaniphaldynlib::IQManipulationHALInterface* table, const char* resourceName,
                         void* context);
  ~IQManipulationHALProxy() override;
  IQManipulationHALProxy(const IQManipulationHALProxy&) = delete;
  IQManipulationHALProxy& operator=(const IQManipulationHALProxy&) = delete;

  void programIQRouting(uint32_t first, uint32_t second) override;
  void programIQChannelConfiguration(uint32_t first, uint32_t second) override;
  // Reaches the library as 0 or 1.
  void programScaleDataByTwo(bool scale) override;

 private:
  iqmaniphaldynlib::IQManipulationHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class IQManipulationHALNull final : public IQManipulationHALInterface {
 public:
  void programIQRouting(uint32_t, uint32_t) override {}
  void programIQChannelConfiguration(uint32_t, uint32_t) override {}
  void programScaleDataByTwo(bool) override {}
};

}  // namespace iqmaniphal
