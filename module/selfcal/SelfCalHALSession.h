// Self-calibration of one module through its outside calibration library. Every library
// call runs on the process-wide task queue while the caller waits with a time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "module/selfcal/CalibrationLibrary.h"
#include "module/selfcal/Poller.h"
#include "families/selfcal/SelfCalHALInterface.h"
#include "module/selfcal/TaskQueue.h"

namespace selfcalhal {

// How long a caller waits for each kind of library call, in microseconds.
struct SelfCalTimeouts {
  uint64_t selfTestUs = 600000000ULL;       // 10 minutes: self test and status check
  uint64_t calibrationUs = 14400000000ULL;  // 4 hours: every calibration
};

// Runs library entries on the task queue. Each call has its own state, shared with its
// task: a call that times out leaves its task running, and the task's late completion can
// neither write into the caller's memory nor be taken for a later call's.
class SelfCalThreaded {
 public:
  using EntryTable = codegen::mqt2selfcalkrdll::SelfCalHALInterface;

  SelfCalThreaded(std::shared_ptr<const EntryTable> table, TaskQueue& queue, SelfCalTimeouts timeouts);

  // Each returns the entry's result, -52002 without posting when the entry is missing.
  int32_t intermediateSelfTest(const std::string& resource, int32_t* testResult, KrStr*** textHandle);
  int32_t selfCalibrate(const std::string& resource, const std::string& argumentText);
  int32_t standaloneSelfCalibrate(const std::string& resource, const std::string& argumentText);
  int32_t ACQOSelfCalibrateRange(const std::string& resource, const std::string& argumentText, int64_t value,
                                 double d0, double d1, double d2, double d3);
  int32_t WAVOSelfCalibrateRange(const std::string& resource, const std::string& argumentText, int64_t value,
                                 double d0, double d1, double d2, double d3);
  // The library's status check ("KRDLLStatus"); its text is not used.
  int32_t status();

 private:
  int32_t run(uint64_t timeoutUs, std::function<int32_t()> call,
              const std::shared_ptr<CallCompletion>& completion = nullptr);

  std::shared_ptr<const EntryTable> table_;
  TaskQueue& queue_;
  SelfCalTimeouts timeouts_;
  PollSettings poll_;
};

class SelfCalHALSession final : public SelfCalHALInterface {
 public:
  // Nothing is loaded until the first operation. Tests may shorten the time-outs and give
  // their own queue; the product uses the defaults and the process-wide queue.
  SelfCalHALSession(std::string resourceName, std::string bitfileName, std::string loResourceName,
                    std::string calibrationLibraryFile, std::string basebandResourceName,
                    SelfCalTimeouts timeouts = {}, TaskQueue* queue = nullptr);
  ~SelfCalHALSession() override;

  void intermediateSelfTestDevice(kxerr_Status* testResult) override;
  int32_t selfCalibrate(const std::string& referenceClock) override;
  int32_t standaloneSelfCalibrate() override;
  int32_t ACQO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate, double d0,
                                  double d1, double d2, double d3, double iqRate) override;
  int32_t WAVO_SelfCalibrateRange(const std::string& referenceClock, int64_t value, bool includeIqRate, double d0,
                                  double d1, double d2, double d3, double iqRate) override;

  // "bitfileName:B,[LO:L,][BB:R,]refClock:C," ; a value holding ',' or ':' is refused
  // (-52005), since it would smuggle keys into the library's argument list.
  std::string buildArgumentText(const std::string& referenceClock) const;
  // The same, followed by "iqRate:<value>," when includeIqRate is true.
  std::string buildRangeArgumentText(const std::string& referenceClock, bool includeIqRate, double iqRate) const;

 private:
  SelfCalThreaded& _getSelfCalThreaded();
  void convertSelfTestResult(int32_t result, KrStr** textHandle, kxerr_Status* status);

  const std::string resourceName_;
  const std::string bitfileName_;
  const std::string loResourceName_;
  const std::string calibrationLibraryFile_;
  const std::string basebandResourceName_;
  void* library_ = nullptr;
  std::shared_ptr<const codegen::mqt2selfcalkrdll::SelfCalHAL> table_;
  std::unique_ptr<SelfCalThreaded> executor_;
  SelfCalTimeouts timeouts_;
  TaskQueue* queue_;
};

}  // namespace selfcalhal
