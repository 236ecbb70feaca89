// The external-LO adaptors and the system sessions with external LO, over the driver
// stand-in. The module doubles write their calls into the stand-in's log, so one log shows
// the order in which the external LO and the modules were called.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "system/ExternalLoSupport.h"
#include "system/SystemTestSupport.h"
#include "system/externallo/BasecardConfig4418Adaptor.h"
#include "system/externallo/LOConfig4418Adaptor.h"
#include "system/externallo/RFPlat4418Adaptor.h"
#include "system/externallo/SelfCal4418Adaptor.h"
#include "system/sessions/ZavennaBasecardWith18Session.h"
#include "system/sessions/ZavennaLOConfigWith18Session.h"
#include "system/sessions/ZavennaReservationWith18Session.h"

using extlotest::driverLog;
using Lines = std::vector<std::string>;

namespace {

// Records the text as a call with no arguments, so a double's entry such as "loif.sendMessage [3]
// 2" appears in the same log as the driver's own calls, in the order the calls happened.
void note(const std::string& line) { kxwavosim::kit().record(kxstandin::Call{line, {}, {}, 0}); }

// Formats the first n values as "[a b c]". For example, {1, 2} with n = 2 gives "[1 2]". A null
// pointer gives "NULL" whatever n is, while a non-null pointer with n = 0 gives "[]", so the logs
// tell a null list apart from an empty one.
template <class I>
std::string list(const I* v, uint32_t n) {
  if (v == nullptr) return "NULL";
  std::string t = "[";
  // The blank goes before every value but the first, so there is never a leading or trailing blank
  // inside the brackets.
  for (uint32_t i = 0; i < n; ++i) t += (i ? " " : "") + std::to_string(v[i]);
  return t + "]";
}

// The LO/IF module's LO configuration: logs the calls the with-LO session routes to it.
class LoIfLO : public LOConfigV1::LOConfigHALInterface {
 public:
  // Milliseconds that waitUntilSettled sleeps before it logs. WaitSplitsTheTimeout sets it to 150
  // so that the LO/IF wait uses up part of the caller's timeout.
  int waitMillis = 0;
  // Logs only the synthesizer index. The configuration and the aux parameters are ignored, so the
  // tests see just which synthesizers the with-LO session passes on to the module.
  void setSynthConfiguration(uint32_t s, const LOSynthConfiguration*, const AuxParameter*,
                             uint32_t) override {
    note("loif.setSynthConfiguration " + std::to_string(s));
  }
  void setSynthOutputEnable(uint32_t s, uint8_t) override {
    note("loif.setSynthOutputEnable " + std::to_string(s));
  }
  // Logs the forwarded values and the message number. For example, values {3} with message 2 log
  // "loif.sendMessage [3] 2".
  void sendMessage(const int32_t* v, uint32_t n, uint32_t m) override {
    note("loif.sendMessage " + list(v, n) + " " + std::to_string(m));
  }
  // These setters log nothing, so any call that reaches them leaves no trace in the expected logs.
  void setSwitches(const SettingEntry*, uint32_t) override {}
  void setFilters(const SettingEntry*, uint32_t) override {}
  void setReservableFilters(const SettingEntry*, uint32_t, uint32_t) override {}
  void setGains(const SettingEntry*, uint32_t) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}
  void setSettling(uint32_t, double) override {}
  void isSettled(uint8_t, bool*) override {}
  // Sleeps first and logs afterwards, so any time the session measures around this call includes
  // the sleep.
  void waitUntilSettled(uint8_t, uint32_t t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMillis));
    note("loif.wait " + std::to_string(t));
  }
  void readSynthSelfCalResult(uint32_t, SynthSelfCalResult*) override {}
  void setEnable(SampleTarget, uint8_t) override {}
  void readPowerMeterValue(uint32_t, void*) override {}
  // Logs the forwarded IDs and the byte size, then writes 7 into each of the n slots it was given.
  // In LOCheckStatusSizes the module receives [1 2] with size 8, and the two 7s show which slots
  // it filled.
  void checkStatus(const void* ids, uint32_t n, uint32_t size, void* out) override {
    note("loif.checkStatus " + list(static_cast<const int32_t*>(ids), n) + " " + std::to_string(size));
    for (uint32_t i = 0; i < n; ++i) static_cast<int32_t*>(out)[i] = 7;
  }
  // Logs both sizes but writes no statuses, so only the arguments the session forwards are
  // checked.
  void checkStatusWithContext(const void* ids, uint32_t n, int32_t size, void*, uint32_t contextSize,
                              CheckStatusContext*) override {
    note("loif.checkStatusWithContext " + list(static_cast<const int32_t*>(ids), n) + " " +
         std::to_string(size) + " " + std::to_string(contextSize));
  }
  // Switch reservation and release always succeed, and the LO control session is reported as 0.
  bool reserveSwitch(uint32_t, uint8_t) override { return true; }
  bool releaseSwitch(uint32_t, uint8_t) override { return true; }
  int32_t getLOControlViSession() override { return 0; }
};

// A basecard double whose log lines carry a name prefix, so the baseband card ("bb") and the LO/IF
// card ("loif") can be told apart in one log.
class ModuleBasecard : public BasecardConfigV1::BasecardConfigHALInterface {
 public:
  explicit ModuleBasecard(const char* name) : name_(name) {}
  // Reads only the source field of the setting and dereferences it without a check. A null setting
  // must therefore be stopped before it reaches this double.
  void setReferenceClockSource(uint32_t i, uint32_t, const ReferenceClockSetting* s) override {
    note(name_ + ".ref " + std::to_string(i) + " source " + std::to_string(s->source));
  }
  void setReferenceClockOutputEnable(uint32_t i, uint32_t, uint8_t e) override {
    note(name_ + ".refOut " + std::to_string(i) + " " + std::to_string(e));
  }
  // Logs only the entry count.
  void setGains(const SettingEntry*, uint32_t n) override { note(name_ + ".setGains " + std::to_string(n)); }
  void sendMessage(const int32_t* v, uint32_t n, uint32_t m) override {
    note(name_ + ".sendMessage " + list(v, n) + " " + std::to_string(m));
  }
  void checkStatus(const void*, uint32_t, uint32_t, void*) override {}
  void setAdcFullScale(const AdcFullScaleSetting*) override {}
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting*) override {}
  void setSettlingAfterIO(const SettlingEntry*, uint32_t) override {}
  void setSettlingAfterLock(const SettlingEntry*, uint32_t) override {}

 private:
  std::string name_;
};

// Builds the four adaptors over the fixture's one policy_. A state change made through one
// adaptor, or through policy_ directly, is seen by the others: an initiate through lo_ makes a
// later commit through lo_ be skipped, and a step begun on policy_ makes basecard_ refuse a text
// write.
class Adaptors : public extlotest::PolicyFixture {
 protected:
  void SetUp() override {
    PolicyFixture::SetUp();
    lo_ = std::make_unique<LOConfigV1::ZavennaLOConfig4418Adaptor>(*policy_);
    basecard_ = std::make_unique<BasecardConfigV1::BasecardConfig4418Adaptor>(*policy_);
    selfCal_ = std::make_unique<selfcalhal::SelfCal4418Adaptor>(*policy_);
    rfPlat_ = std::make_unique<rfplat::RFPlat4418Adaptor>(*policy_);
  }
  // Releases the adaptors in the reverse order of their creation, while policy_, which they were
  // built over, still exists.
  void TearDown() override {
    rfPlat_.reset();
    selfCal_.reset();
    basecard_.reset();
    lo_.reset();
  }
  std::unique_ptr<LOConfigV1::ZavennaLOConfig4418Adaptor> lo_;
  std::unique_ptr<BasecardConfigV1::BasecardConfig4418Adaptor> basecard_;
  std::unique_ptr<selfcalhal::SelfCal4418Adaptor> selfCal_;
  std::unique_ptr<rfplat::RFPlat4418Adaptor> rfPlat_;
};

// A refused call sends nothing; the messages map to the policy.
TEST_F(Adaptors, LOMessages) {
  // Among the rows, only a single 9 (or a null list) is accepted for messages 2 and 3. An 8, or
  // two 9s, is refused with -52005 before anything reaches the driver.
  const int32_t nine[] = {9}, eight[] = {8}, twoNines[] = {9, 9};
  struct Row {
    const int32_t* values;
    uint32_t count;
    uint32_t message;
    int32_t code;
    Lines log;
  } rows[] = {
      {nullptr, 0, 2, 0, {"initiate"}},
      {nine, 1, 3, 0, {"abort"}},
      {nine, 1, 2, 0, {"initiate"}},
      {eight, 1, 2, -52005, {}},
      {twoNines, 2, 2, -52005, {}},
      {nine, 1, 7, 0, {}},
      {nine, 1, 1, 0, {}},  // commit skipped while generating
  };
  // The log is cleared per row, but the policy state carries over from row to row. Rows 1 and 3
  // initiate and row 2 aborts, so the last row's message 1 finds the LO generating and its commit
  // is skipped. Message 7 leaves no driver call.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    kxwavosim::kit().clearCalls();
    if (r.code != 0) {
      systest::thrownDetail(r.code, [&] { lo_->sendMessage(r.values, r.count, r.message); });
    } else {
      lo_->sendMessage(r.values, r.count, r.message);
    }
    EXPECT_EQ(driverLog(), r.log);
  }
  kxwavosim::kit().clearCalls();
  // Message 10 on the LO resets the driver and rewrites the defaults followed by attribute
  // 1100118. The same message sent to the basecard adaptor reaches no driver call.
  lo_->sendMessage(nine, 1, 10);
  EXPECT_EQ(driverLog(),
            (Lines{"reset", "set 1100016=1", "set 1100007=0", "set 1150118=1", "set 1100118=42"}));
  kxwavosim::kit().clearCalls();
  basecard_->sendMessage(nullptr, 0, 10);
  EXPECT_TRUE(driverLog().empty());
}

TEST_F(Adaptors, LOSettingsAndSettling) {
  // Settling index 1 is accepted and index 3 is refused. In the log, settling 0.25 becomes the
  // writes to 1150082 and 1150083, and only the wait between enabling and disabling synthesizer 9
  // reaches the driver. The timeout of 0x80000000 is refused even though the output is off, and
  // synthesizer 0 cannot be enabled.
  lo_->setSettling(1, 0.25);
  systest::thrownDetail(-52005, [&] { lo_->setSettling(3, 0.5); });
  lo_->waitUntilSettled(0, 100);  // the output was never enabled
  systest::thrownDetail(-52005, [&] { lo_->waitUntilSettled(0, 0x80000000u); });
  lo_->setSynthOutputEnable(9, 1);
  lo_->waitUntilSettled(0, 100);
  lo_->setSynthOutputEnable(9, 0);
  lo_->waitUntilSettled(0, 100);
  systest::thrownDetail(-52005, [&] { lo_->setSynthOutputEnable(0, 1); });
  EXPECT_EQ(driverLog(), (Lines{"set 1150082=12001", "set 1150083=0.25", "wait 100"}));
}

// The frequency of synthesizer 9 sits past the module's 48-byte record.
TEST_F(Adaptors, LOSynthConfigurationAndItem23) {
  // The buffer is all zero except for the double at bytes 48 to 55. The adaptor receives it as an
  // LOSynthConfiguration pointer.
  unsigned char record[56] = {};
  const double frequency = 3.5e9;
  memcpy(record + 48, &frequency, sizeof frequency);
  const auto* config = reinterpret_cast<const LOSynthConfiguration*>(record);
  // Per the rows: item 23 with value 1 writes 1100111=1 and no frequency. Item 23 with value 0
  // writes 1100111=0 and then the frequency. {on, off} makes both writes in order and then the
  // frequency. Any other item, or no items at all, writes only the frequency.
  const AuxParameter on{23, 1}, off{23, 0}, other{5, 7};
  const AuxParameter onOff[] = {on, off};
  struct Row {
    const AuxParameter* settings;
    uint32_t count;
    Lines log;
  } rows[] = {
      {&on, 1, {"set 1100111=1"}},
      {&off, 1, {"set 1100111=0", "set 1250001=3.5e+09"}},
      {onOff, 2, {"set 1100111=1", "set 1100111=0", "set 1250001=3.5e+09"}},
      {&other, 1, {"set 1250001=3.5e+09"}},
      {nullptr, 0, {"set 1250001=3.5e+09"}},
  };
  for (const Row& r : rows) {
    kxwavosim::kit().clearCalls();
    lo_->setSynthConfiguration(9, config, r.settings, r.count);
    EXPECT_EQ(driverLog(), r.log);
  }
  kxwavosim::kit().clearCalls();
  // A null configuration, or any synthesizer other than 9, is refused before any write.
  systest::thrownDetail(-52005, [&] { lo_->setSynthConfiguration(9, nullptr, nullptr, 0); });
  systest::thrownDetail(-52005, [&] { lo_->setSynthConfiguration(8, config, nullptr, 0); });
  EXPECT_TRUE(driverLog().empty());
}

TEST_F(Adaptors, LOCheckStatus) {
  // Only the first call reaches the driver, as "checkGeneration", and it writes 0 for synthesizer
  // 9 with size 4. A size of 3 is refused with -52019 in a detail that names the adaptor. Other
  // IDs, a count of 2, and null lists are refused with -52005. After the refusals, out still holds
  // 5.
  const int32_t nine[] = {9}, one[] = {1};
  int32_t out = 5;
  lo_->checkStatus(nine, 1, 4, &out);
  EXPECT_EQ(out, 0);
  out = 5;
  const std::string detail = systest::thrownDetail(-52019, [&] { lo_->checkStatus(nine, 1, 3, &out); });
  EXPECT_TRUE(systest::contains(detail, "LOConfig4418Adaptor"));
  systest::thrownDetail(-52005, [&] { lo_->checkStatus(one, 1, 4, &out); });
  systest::thrownDetail(-52005, [&] { lo_->checkStatus(nine, 2, 8, &out); });
  systest::thrownDetail(-52005, [&] { lo_->checkStatus(nullptr, 1, 4, &out); });
  const std::string nullOut = systest::thrownDetail(-52005, [&] { lo_->checkStatus(nine, 1, 4, nullptr); });
  EXPECT_TRUE(systest::contains(nullOut, "kx6917hal"));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(driverLog(), (Lines{"checkGeneration"}));
}

// Sources 0, 1 and 2 map to the three texts written to attribute 1150001. Source 3, or index 1, is
// refused with -52005 and nothing written.
TEST_F(Adaptors, BasecardReferenceClock) {
  struct Row {
    uint32_t index;
    uint32_t source;
    int32_t code;
    Lines log;
  } rows[] = {
      {0, 0, 0, {"set 1150001=\"OnboardClock\""}},
      {0, 1, 0, {"set 1150001=\"RefIn\""}},
      {0, 2, 0, {"set 1150001=\"PXI_CLK\""}},
      {0, 3, -52005, {}},
      {1, 2, -52005, {}},
  };
  for (const Row& r : rows) {
    kxwavosim::kit().clearCalls();
    const ReferenceClockSetting setting{r.source, 0, 10e6};
    if (r.code != 0) {
      systest::thrownDetail(r.code, [&] { basecard_->setReferenceClockSource(r.index, 0, &setting); });
    } else {
      basecard_->setReferenceClockSource(r.index, 0, &setting);
    }
    EXPECT_EQ(driverLog(), r.log);
  }
  systest::thrownDetail(-52005, [&] { basecard_->setReferenceClockSource(0, 0, nullptr); });
  // Messages 3 and 0 start recording a step. While recording, the text write behind a reference
  // clock change is refused with -52002, as setAttributeViString is in the Policy tests.
  for (int m : {3, 0}) policy_->processListCompileControlMessage(m);
  const ReferenceClockSetting pxi{2, 0, 0};
  systest::thrownDetail(-52002, [&] { basecard_->setReferenceClockSource(0, 0, &pxi); });
}

// Output off and committed first; the step mask's own bit skips the calibration.
TEST_F(Adaptors, SelfCalibrationSkipBits) {
  // A mask of 0x1 skips the WAVO entry and 0x10 skips the ACQO entry. A mask of 0, or the other
  // entry's bit, still calibrates. In every case the output is written off and committed before
  // the skip is decided.
  struct Row {
    bool wavo;
    int64_t mask;
    bool calibrates;
  } rows[] = {
      {true, 0x1, false}, {true, 0x10, true}, {false, 0x10, false}, {false, 0x1, true}, {true, 0, true}};
  for (const Row& r : rows) {
    kxwavosim::kit().clearCalls();
    if (r.wavo) {
      selfCal_->WAVO_SelfCalibrateRange("x", r.mask, false, 0, 0, 0, 0, 0);
    } else {
      selfCal_->ACQO_SelfCalibrateRange("x", r.mask, false, 0, 0, 0, 0, 0);
    }
    const Lines log = driverLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 2), (Lines{"set 1250004=0", "commit"}));
    EXPECT_EQ(log.size() > 2 && log[2] == "selfCal", r.calibrates) << r.mask;
  }
  // This entry is refused with -52002, even with a null argument.
  systest::thrownDetail(-52002, [&] { selfCal_->intermediateSelfTestDevice(nullptr); });
}

// The temperature is read from attribute 1150017 whatever name and index are passed, and that
// single get is the only driver call. Serial number and reset are refused with -52002, and no
// flash devices are reported.
TEST_F(Adaptors, RFPlatformTemperatureOnly) {
  kxwavosim::setAttribute("", 1150017, kxwavosim::Value{3, 0, 41.5, ""});
  EXPECT_EQ(rfPlat_->getTemperature("anything", 3), 41.5);
  systest::thrownDetail(-52002, [&] { rfPlat_->getSerialNumber(nullptr, ""); });
  systest::thrownDetail(-52002, [&] { rfPlat_->resetDevice(); });
  EXPECT_TRUE(rfPlat_->getFlashDevices().empty());
  EXPECT_EQ(driverLog(), (Lines{"get 1150017"}));
}

// Reservation members that know every policy by name.
class Member : public reservationhal::ReservationHALInterface {
 public:
  // base_ is the last ID handed out. Each lookup returns base_ + 1 and keeps it, whatever the
  // name, so Member(100) answers 101, 102, and so on, and never repeats an ID.
  explicit Member(uint32_t base) : base_(base) {}
  int32_t failRelease = 0;
  void findReservationPolicyIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationClientIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationPolicyID(const char*, uint64_t, uint32_t* id) override { *id = ++base_; }
  void findDeviceActivityContextID(const char*, uint64_t, uint32_t* id) override { *id = 1; }
  void getReservationClientID(uint32_t* id) override { *id = 1; }
  void getNumOfReservableChildIDs(uint32_t, uint64_t* n) override { *n = 0; }
  void findReservableChildIDs(uint32_t, uint64_t*, uint32_t*) override {}
  void reserve(uint64_t, const uint32_t*, uint32_t*, uint64_t*) override {}
  // When failRelease is non-zero, release throws that code through kxerr, so a test can make one
  // member's release fail.
  void release(uint64_t, const uint32_t*) override {
    if (failRelease != 0) {
      kxerr_Status status = kxerr::freshStatus();
      kxerr_setCode(&status, failRelease);
      kxerr::throwStatus(status);
    }
  }
  void deferReleaseUntilIdle(uint32_t, uint64_t, const uint32_t*) override {}
  void setReservationCache(uint64_t, const uint32_t*) override {}
  void reserveCache(uint32_t*, uint64_t*) override {}
  void releaseCache() override {}
  void deferReleaseCacheUntilIdle(uint32_t) override {}
  void setIsListModeActive(bool) override {}
  void releaseIdleResources() override {}

 private:
  uint32_t base_;
};

// Adds the module doubles and a reservation member. Each session below is built over these doubles
// and the fixture's adaptors, which share policy_.
class With18Sessions : public Adaptors {
 protected:
  LoIfLO loIf_;
  ModuleBasecard basebandCard_{"bb"}, loIfCard_{"loif"};
  Member reservation_{0};
};

TEST_F(With18Sessions, LOMessagesGoByRuns) {
  ZavennaV1HAL::ZavennaLOConfigWith18Session session(loIf_, reservation_, *lo_);
  // The values are cut into runs of equal kind: [3] goes to the LO/IF first, then the run [9 9] is
  // refused by the external LO. The 4 and the last 9 are never sent.
  const int32_t mixed[] = {3, 9, 9, 4, 9};
  const int32_t single[] = {9};
  kxwavosim::kit().clearCalls();
  // A run of two 9s is the external LO's to refuse, after the runs before it were sent.
  systest::thrownDetail(-52005, [&] { session.sendMessage(mixed, 5, 2); });
  EXPECT_EQ(driverLog(), (Lines{"loif.sendMessage [3] 2"}));
  kxwavosim::kit().clearCalls();
  // A single 9 reaches only the external LO. A null list with message 3 goes to the LO/IF as NULL
  // first, and then to the external LO as an abort.
  session.sendMessage(single, 1, 2);
  session.sendMessage(nullptr, 0, 3);
  EXPECT_EQ(driverLog(), (Lines{"initiate", "loif.sendMessage NULL 3", "abort"}));
}

TEST_F(With18Sessions, LOCheckStatusSizes) {
  ZavennaV1HAL::ZavennaLOConfigWith18Session session(loIf_, reservation_, *lo_);
  // Three 4-byte statuses need 12 bytes, so size 8 is refused with actual 8 and desired 12. For
  // the second call, 0x40000001 * 4 wraps to 4 in 32 bits, which would otherwise match size 4.
  // With size 12, ID 9 gets 0 from the external LO, and the module gets [1 2] with size 8 and
  // fills the last two slots.
  const int32_t ids[] = {9, 1, 2};
  int32_t statuses[3] = {-1, -1, -1};
  kxwavosim::kit().clearCalls();
  const std::string detail = systest::thrownDetail(-52019, [&] { session.checkStatus(ids, 3, 8, statuses); });
  EXPECT_TRUE(systest::contains(detail, "\"actual\":8"));
  EXPECT_TRUE(systest::contains(detail, "\"desired\":12"));
  // A count whose size wraps in 32 bits is still too large.
  systest::thrownDetail(-52019, [&] { session.checkStatus(ids, 0x40000001u, 4, statuses); });
  EXPECT_TRUE(driverLog().empty());
  session.checkStatus(ids, 3, 12, statuses);
  EXPECT_EQ(statuses[0], 0);
  EXPECT_EQ(statuses[1], 7);
  EXPECT_EQ(statuses[2], 7);
  EXPECT_EQ(driverLog(), (Lines{"checkGeneration", "loif.checkStatus [1 2] 8"}));
  CheckStatusContext context[3];
  // A context size of 71 is refused with -52019 for three IDs.
  systest::thrownDetail(-52019, [&] { session.checkStatusWithContext(ids, 3, 12, statuses, 71, context); });
}

// No run is cut from a NULL list, and no party gets an address counted from a NULL buffer.
TEST_F(With18Sessions, LOCheckStatusRefusesNullLists) {
  // Each row leaves exactly one pointer null. The detail names the session file, the method and
  // the argument, and nothing reaches either party.
  ZavennaV1HAL::ZavennaLOConfigWith18Session session(loIf_, reservation_, *lo_);
  const int32_t ids[] = {1, 9, 2};
  int32_t statuses[3] = {};
  CheckStatusContext context[3];
  struct Row {
    const char* member;
    std::function<void()> call;
  } rows[] = {
      {"\"checkStatus\":\"primitiveIDsis NULL!\"", [&] { session.checkStatus(nullptr, 3, 12, statuses); }},
      {"\"checkStatus\":\"statusesOutis NULL!\"", [&] { session.checkStatus(ids, 3, 12, nullptr); }},
      {"\"checkStatusWithContext\":\"primitiveIDsis NULL!\"",
       [&] { session.checkStatusWithContext(nullptr, 3, 12, statuses, 72, context); }},
      {"\"checkStatusWithContext\":\"statusesOutis NULL!\"",
       [&] { session.checkStatusWithContext(ids, 3, 12, nullptr, 72, context); }},
      {"\"checkStatusWithContext\":\"contextOutis NULL!\"",
       [&] { session.checkStatusWithContext(ids, 3, 12, statuses, 72, nullptr); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.member);
    kxwavosim::kit().clearCalls();
    const std::string detail = systest::thrownDetail(-52005, row.call);
    EXPECT_TRUE(systest::contains(detail, "\"file\":\"ZavennaLOConfigWith18Session\"")) << detail;
    EXPECT_TRUE(systest::contains(detail, row.member)) << detail;
    EXPECT_TRUE(driverLog().empty());
  }
}

// The external LO waits for what is left of the timeout after the LO/IF wait.
TEST_F(With18Sessions, WaitSplitsTheTimeout) {
  // Enabling synthesizer 9 makes the external LO's wait reach the driver. With a timeout of 1000
  // and 150 ms spent in the LO/IF wait, the driver gets at most about 850; the bounds 700 to 851
  // leave room for scheduling delay. With 100, the LO/IF wait alone exceeds the timeout, and the
  // driver is given 0.
  ZavennaV1HAL::ZavennaLOConfigWith18Session session(loIf_, reservation_, *lo_);
  session.setSynthOutputEnable(9, 1);
  kxwavosim::setWaitMillis(20);
  loIf_.waitMillis = 150;
  struct Row {
    uint32_t timeout;
    int32_t low, high;
  } rows[] = {{1000, 700, 851}, {100, 0, 0}};
  for (const Row& r : rows) {
    kxwavosim::kit().clearCalls();
    session.waitUntilSettled(0, r.timeout);
    const auto waits = kxwavosim::kit().calls("kxWAVO_WaitUntilSettled");
    ASSERT_EQ(waits.size(), 1u);
    const int32_t given = static_cast<int32_t>(waits[0].args[1]);
    EXPECT_GE(given, r.low);
    EXPECT_LE(given, r.high);
  }
}

// Per row: source 0 writes OnboardClock, gives the LO/IF and the baseband source 1, and enables
// LO/IF output 2. Source 2 writes PXI_CLK, passes 2 on to both modules, and disables the output.
// Source 4 writes OnboardClock while both modules get 2. The order is always external LO, LO/IF,
// then baseband.
TEST_F(With18Sessions, BasecardReferenceClockToThreeParties) {
  ZavennaV1HAL::ZavennaBasecardWith18Session session(basebandCard_, loIfCard_, *basecard_);
  struct Row {
    uint32_t source;
    Lines log;
  } rows[] = {
      {0, {"set 1150001=\"OnboardClock\"", "loif.ref 0 source 1", "loif.refOut 2 1", "bb.ref 0 source 1"}},
      {2, {"set 1150001=\"PXI_CLK\"", "loif.ref 0 source 2", "loif.refOut 2 0", "bb.ref 0 source 2"}},
      {4, {"set 1150001=\"OnboardClock\"", "loif.ref 0 source 2", "loif.refOut 2 0", "bb.ref 0 source 2"}},
  };
  for (const Row& r : rows) {
    kxwavosim::kit().clearCalls();
    const ReferenceClockSetting setting{r.source, 0, 10e6};
    session.setReferenceClockSource(0, 0, &setting);
    EXPECT_EQ(driverLog(), r.log);
  }
  kxwavosim::kit().clearCalls();
  const ReferenceClockSetting bad{3, 0, 0};
  systest::thrownDetail(-52005, [&] { session.setReferenceClockSource(0, 0, &bad); });
  systest::thrownDetail(-52005, [&] { session.setReferenceClockSource(0, 0, nullptr); });
  // Index 5 is neither refused nor passed on: even a bad source produces no call at all.
  session.setReferenceClockSource(5, 0, &bad);
  EXPECT_TRUE(driverLog().empty());
}

TEST_F(With18Sessions, BasecardMessagesToThreeParties) {
  ZavennaV1HAL::ZavennaBasecardWith18Session session(basebandCard_, loIfCard_, *basecard_);
  // Message 2 initiates the external LO first. Then the LO/IF receives [0 2] and the baseband [3
  // 0], both with the message number. A null list with message 1 is refused with -52005.
  const int32_t indexes[] = {3, 0, 6};
  kxwavosim::kit().clearCalls();
  session.sendMessage(indexes, 3, 2);
  session.sendMessage(nullptr, 0, 3);
  systest::thrownDetail(-52005, [&] { session.sendMessage(nullptr, 0, 1); });
  EXPECT_EQ(driverLog(), (Lines{"initiate", "loif.sendMessage [0 2] 2", "bb.sendMessage [3 0] 2", "abort",
                                "loif.sendMessage NULL 3", "bb.sendMessage NULL 3"}));
}

TEST_F(With18Sessions, ReleasingTheAssociatedLoAborts) {
  // The members start at different bases, so the IDs from the two lookups differ.
  Member baseband(100), loIf(200);
  ZavennaV1HAL::ZavennaReservationWith18Session session(&baseband, &loIf, *policy_, 1);
  uint32_t other = 0, lo = 0, spaced = 0;
  session.findReservationPolicyID("RF path", 7, &other);
  session.findReservationPolicyID("Associated LO", 13, &lo);
  // Other names, a different case or a trailing blank leave the associated ID alone.
  session.findReservationPolicyID("Associated LO ", 14, &spaced);
  session.findReservationPolicyID("associated LO", 13, &spaced);
  // The length counts: "Associated LOX" read over 13 bytes is the name.
  uint32_t cut = 0;
  // Only the first 13 bytes are compared, so this lookup matches. Releasing its ID, cut, aborts
  // the external LO.
  session.findReservationPolicyID("Associated LOX", 13, &cut);
  ASSERT_NE(lo, other);
  kxwavosim::kit().clearCalls();

  const uint32_t both[] = {other, cut};
  session.release(2, both);
  EXPECT_EQ(driverLog(), (Lines{"abort"}));
  kxwavosim::kit().clearCalls();
  // Each occurrence of the ID in the list aborts once, so three copies produce three log lines.
  const uint32_t thrice[] = {cut, cut, cut};
  session.release(3, thrice);
  EXPECT_EQ(driverLog().size(), 3u);

  kxwavosim::kit().clearCalls();
  const uint32_t cached[] = {cut}, notCached[] = {other};
  // releaseCache aborts while the cache holds the associated ID, and the cache stays set after a
  // release, so the second call aborts again. A cache without that ID aborts nothing.
  session.setReservationCache(1, cached);
  session.releaseCache();
  session.releaseCache();
  session.setReservationCache(1, notCached);
  session.releaseCache();
  EXPECT_EQ(driverLog(), (Lines{"abort", "abort"}));

  kxwavosim::kit().clearCalls();
  // When a member's release throws, the exception propagates and no abort reaches the driver.
  loIf.failRelease = -52001;
  EXPECT_ANY_THROW(session.release(1, cached));
  EXPECT_TRUE(driverLog().empty());
}

}  // namespace
