// The calibration input and output DSP families of the baseband library (return-code style),
// their interfaces and the objects of a simulated factory. Every operation forwards its
// arguments unchanged; records are the library's and pass by address.
#pragma once

#include <cstdint>

#include "kxhal_dsp_records.h"
#include "system/binding/BindingTables.h"

namespace caldsphal {

// These are the calibration-input operations; the proxy and the null object below both implement
// them, so a caller holding this type can be given either one.
class CalInDSPHALInterface {
 public:
  virtual ~CalInDSPHALInterface() = default;
  virtual void getTraits(CalInDSPTraits* traits, bool flag) = 0;
  virtual void setMeasurementSettings(const void* settings) = 0;
  virtual void sendMessage(uint32_t message) = 0;
  virtual void readMeasurements(void* measurements, void* errors) = 0;
  virtual void clearErrors() = 0;
  // Of its four arguments, three go by address; the null object writes through none of them.
  virtual void readRawIQData(void* iData, void* qData, uint64_t value, void* errors) = 0;
  virtual void reUseCapturedData(bool reUse) = 0;
};

// These are the calibration-output operations, with the same two implementations as the input
// family.
class CalOutDSPHALInterface {
 public:
  virtual ~CalOutDSPHALInterface() = default;
  virtual void getTraits(CalOutDSPTraits* traits, bool flag) = 0;
  virtual void setStaticIValue(double value) = 0;
  virtual void setStaticQValue(double value) = 0;
  virtual void setStaticIQEnable(bool enable) = 0;
  virtual void sendMessage(uint32_t message) = 0;
};

class CalInDSPHALProxy final : public CalInDSPHALInterface {
 public:
  CalInDSPHALProxy(caldsphaldynlib::CalInDSPHALInterface* table, const char* resourceName, void* context);
  ~CalInDSPHALProxy() override;
  // Copying is deleted: two copies would share one binding table pointer and one session handle.
  CalInDSPHALProxy(const CalInDSPHALProxy&) = delete;
  CalInDSPHALProxy& operator=(const CalInDSPHALProxy&) = delete;

  void getTraits(CalInDSPTraits* traits, bool flag) override;
  void setMeasurementSettings(const void* settings) override;
  void sendMessage(uint32_t message) override;
  void readMeasurements(void* measurements, void* errors) override;
  void clearErrors() override;
  void readRawIQData(void* iData, void* qData, uint64_t value, void* errors) override;
  void reUseCapturedData(bool reUse) override;

 private:
  // The table and the session handle belong to this object alone, since it cannot be copied; the
  // handle starts as nullptr.
  caldsphaldynlib::CalInDSPHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class CalOutDSPHALProxy final : public CalOutDSPHALInterface {
 public:
  CalOutDSPHALProxy(caldsphaldynlib::CalOutDSPHALInterface* table, const char* resourceName, void* context);
  ~CalOutDSPHALProxy() override;
  CalOutDSPHALProxy(const CalOutDSPHALProxy&) = delete;
  CalOutDSPHALProxy& operator=(const CalOutDSPHALProxy&) = delete;

  void getTraits(CalOutDSPTraits* traits, bool flag) override;
  void setStaticIValue(double value) override;
  void setStaticQValue(double value) override;
  void setStaticIQEnable(bool enable) override;
  void sendMessage(uint32_t message) override;

 private:
  caldsphaldynlib::CalOutDSPHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Needs no binding table or session: getTraits answers with fixed values and every other operation
// does nothing.
class CalInDSPHALNull final : public CalInDSPHALInterface {
 public:
  void getTraits(CalInDSPTraits* traits, bool) override {
    // The flag is unused; each field set below takes a fixed value and is never read from what the
    // record held before.
    traits->version = 1;
    traits->flags[0] = 1;
    traits->flags[1] = 1;
    traits->measurementFormat = FxpConfig(1, 48, 0);
    traits->errorFormat = FxpConfig(1, 38, 18);
    // Bytes 14 and 15, between the error format and the sample limit, belong to the record
    // as the library fills it: zero.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(traits);
    bytes[14] = 0;
    bytes[15] = 0;
    traits->maximumSamples = 0xFFFF;
    // The range-for sets every element of options to 1, whatever the array's declared length.
    for (uint8_t& option : traits->options) option = 1;
  }
  void setMeasurementSettings(const void*) override {}
  void sendMessage(uint32_t) override {}
  void readMeasurements(void*, void*) override {}
  void clearErrors() override {}
  void readRawIQData(void*, void*, uint64_t, void*) override {}
  void reUseCapturedData(bool) override {}
};

// Needs no table or session; getTraits is its only operation with any effect.
class CalOutDSPHALNull final : public CalOutDSPHALInterface {
 public:
  // Only the two flags are written; every other member of the caller's record keeps its prior
  // value.
  void getTraits(CalOutDSPTraits* traits, bool) override {
    traits->flags[0] = 1;
    traits->flags[1] = 1;
  }
  void setStaticIValue(double) override {}
  void setStaticQValue(double) override {}
  void setStaticIQEnable(bool) override {}
  void sendMessage(uint32_t) override {}
};

}  // namespace caldsphal
