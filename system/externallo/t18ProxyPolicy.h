// The external LO as the associated device of the LO/IF module: fixed attribute defaults, an
// output enable deferred until the next commit, commit and initiate skipped while
// generating, and the writes of a list compile recorded and replayed into a driver
// configuration list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/externallo/kxWAVOSession.h"

namespace kxWAVOi {

// Attribute ids of the driver that the system writes or reads.
constexpr uint32_t kAttrListActive = 1100007;
constexpr uint32_t kAttrAssociatedDevice = 1100016;
constexpr uint32_t kAttrLoDirectMode = 1100111;
constexpr uint32_t kAttrReservationClient = 1100118;
constexpr uint32_t kAttrReferenceClock = 1150001;
constexpr uint32_t kAttrTemperature = 1150017;
constexpr uint32_t kAttrSettlingKind = 1150082;
constexpr uint32_t kAttrSettlingValue = 1150083;
constexpr uint32_t kAttrAssociatedMode = 1150118;
constexpr uint32_t kAttrStepTriggerExport = 1150129;
constexpr uint32_t kAttrFrequency = 1250001;
constexpr uint32_t kAttrOutputEnabled = 1250004;

class t18ProxyPolicy : public kxWAVOSession {
 public:
  // One recorded attribute write: kind 0 boolean, 1 int32, 2 int64, 3 double; the value's
  // bits in `value`.
  struct RecordedWrite {
    std::string channel;
    int32_t id;
    int32_t kind;
    uint64_t value;
  };
  using Step = std::vector<RecordedWrite>;

  t18ProxyPolicy(const kxwavodynlib::kxWAVO_APIInterface& api, const std::string& resourceName,
                 const std::string& options, bool convertErrors, uint32_t reservationClientID);
  ~t18ProxyPolicy() override;

  void commit() override;
  void initiate() override;
  void abort() override;
  void reset() override;
  void selfCal() override;
  void setAttributeViInt32(const std::string& channel, uint32_t id, int32_t value) override;
  void setAttributeViInt64(const std::string& channel, uint32_t id, int64_t value) override;
  void setAttributeViReal64(const std::string& channel, uint32_t id, double value) override;
  void setAttributeViString(const std::string& channel, uint32_t id, const std::string& value) override;
  void setAttributeViBoolean(const std::string& channel, uint32_t id, bool value) override;

  // 3 compile begins, 0 recording begins, 1 next step, 2 compile finishes, 4 driver list
  // deleted; any other message and a message whose precondition is not met do nothing.
  void processListCompileControlMessage(int32_t message);

  // For tests and diagnostics.
  bool generating() const { return generating_; }
  bool recording() const { return recording_; }
  bool listExists() const { return listExists_; }
  const std::vector<Step>& recordedSteps() const { return steps_; }

 private:
  void applyAssociatedDeviceDefaults();
  void appendRememberedValues();
  void applyRecordedStep(const Step& step);
  void applyRecordedSteps();
  void record(const std::string& channel, uint32_t id, int32_t kind, uint64_t value);
  Step& lastStep();

  bool generating_ = false;
  bool deferredOutputEnable_ = false;
  uint32_t reservationClientID_;
  std::string listName_ = "InternalListForAssociatedDevice";
  bool compileArmed_ = false;
  std::vector<Step> steps_;
  bool recording_ = false;
  bool listExists_ = false;
  double rememberedFrequency_ = 0.0;
  double rememberedSettling_ = 0.0;
};

}  // namespace kxWAVOi
