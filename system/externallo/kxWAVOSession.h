// The one driver session a system device keeps on its external LO, over the bound driver
// table: each operation tests its entry, calls the driver and turns a non-zero status into
// an exception after clearing the driver's error.
#pragma once

#include <cstdint>
#include <string>

#include "system/binding/WavoApi.h"

namespace kxWAVOi {

class kxWAVOInterface {
 public:
  virtual ~kxWAVOInterface() = default;
  virtual uint32_t getViSession() = 0;
  virtual void commit() = 0;
  virtual void initiate() = 0;
  virtual void abort() = 0;
  virtual bool checkGenerationStatus() = 0;
  virtual void reset() = 0;
  virtual void resetWithOption(uint64_t option) = 0;
  virtual void resetDevice() = 0;
  virtual void selfCal() = 0;
  virtual void waitUntilSettled(int32_t timeout) = 0;
  virtual int32_t getAttributeViInt32(const std::string& channel, uint32_t id) = 0;
  virtual int64_t getAttributeViInt64(const std::string& channel, uint32_t id) = 0;
  virtual double getAttributeViReal64(const std::string& channel, uint32_t id) = 0;
  virtual std::string getAttributeViString(const std::string& channel, uint32_t id) = 0;
  virtual bool getAttributeViBoolean(const std::string& channel, uint32_t id) = 0;
  virtual void setAttributeViInt32(const std::string& channel, uint32_t id, int32_t value) = 0;
  virtual void setAttributeViInt64(const std::string& channel, uint32_t id, int64_t value) = 0;
  virtual void setAttributeViReal64(const std::string& channel, uint32_t id, double value) = 0;
  virtual void setAttributeViString(const std::string& channel, uint32_t id, const std::string& value) = 0;
  virtual void setAttributeViBoolean(const std::string& channel, uint32_t id, bool value) = 0;
};

class kxWAVOSession : public kxWAVOInterface {
 public:
  // Opens the driver session; the table is not owned and outlives the session.
  kxWAVOSession(const kxwavodynlib::kxWAVO_APIInterface& api, const std::string& resourceName,
                const std::string& options, bool convertErrors);
  ~kxWAVOSession() override;
  kxWAVOSession(const kxWAVOSession&) = delete;
  kxWAVOSession& operator=(const kxWAVOSession&) = delete;

  uint32_t getViSession() override { return session_; }
  void commit() override;
  void initiate() override;
  void abort() override;
  bool checkGenerationStatus() override;
  void reset() override;
  void resetWithOption(uint64_t option) override;
  void resetDevice() override;
  void selfCal() override;
  void waitUntilSettled(int32_t timeout) override;
  int32_t getAttributeViInt32(const std::string& channel, uint32_t id) override;
  int64_t getAttributeViInt64(const std::string& channel, uint32_t id) override;
  double getAttributeViReal64(const std::string& channel, uint32_t id) override;
  std::string getAttributeViString(const std::string& channel, uint32_t id) override;
  bool getAttributeViBoolean(const std::string& channel, uint32_t id) override;
  void setAttributeViInt32(const std::string& channel, uint32_t id, int32_t value) override;
  void setAttributeViInt64(const std::string& channel, uint32_t id, int64_t value) override;
  void setAttributeViReal64(const std::string& channel, uint32_t id, double value) override;
  void setAttributeViString(const std::string& channel, uint32_t id, const std::string& value) override;
  void setAttributeViBoolean(const std::string& channel, uint32_t id, bool value) override;

  void configureDigitalEdgeConfigurationListStepTrigger(const std::string& source, int32_t edge);
  void createConfigurationList(const std::string& name, int32_t count, const int32_t* ids, bool flag);
  void createConfigurationListStep(bool flag);
  void deleteConfigurationList(const std::string& name);

  // The four driver codes the analyzer side knows under other numbers; every other passes.
  static int32_t _convertToACQOErrorCode(int32_t status);

 protected:
  // 0 passes; anything else, warnings too, clears the driver's error and is thrown.
  void checkStatus(int32_t status);

 private:
  const kxwavodynlib::kxWAVO_APIInterface& api_;
  uint32_t session_ = 0;
  bool _convertWAVOAPIErrorsToACQO;
};

}  // namespace kxWAVOi
