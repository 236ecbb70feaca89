// The system's RF, base-card, LO and self-calibration sessions over module interfaces that
// journal every call into one shared journal, in call order, with the records they receive:
// the Setting-UID table, how lists and messages are split, the order of the module calls,
// the argument checks and what a failing module leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error/Exception.h"
#include "system/SystemTestSupport.h"
#include "system/sessions/SettingUIDTargets.h"
#include "system/sessions/ZavennaBasecardSession.h"
#include "system/sessions/ZavennaLOConfigSession.h"
#include "system/sessions/ZavennaRFConfigSession.h"
#include "system/sessions/ZavennaSelfCalSession.h"

using systest::contains;
using systest::thrownDetail;

namespace {

using Journal = std::vector<std::string>;

// Formats a UID as group.id.sub, the form that every expected journal entry uses.
std::string uidText(const ::SettingUID& u) {
  return std::to_string(u.group) + "." + std::to_string(u.id) + "." + std::to_string(u.sub);
}
// Each record is written as "uid=value", with records separated by spaces. An empty list gives "".
std::string text(const SettingEntry* r, uint32_t n) {
  std::string t;
  for (uint32_t i = 0; i < n; ++i) t += (i ? " " : "") + uidText(r[i].uid) + "=" + std::to_string(r[i].value);
  return t;
}
// Settling records are journalled by UID only, so the two leading fields of each record never
// affect an expectation.
std::string text(const SettlingEntry* r, uint32_t n) {
  std::string t;
  for (uint32_t i = 0; i < n; ++i) t += (i ? " " : "") + uidText(r[i].uid);
  return t;
}
template <class I>
std::string values(const I* v, uint32_t n) {
  // The brackets mean an empty target list still shows as "[]". This lets a row check that a
  // module was called with no targets.
  std::string t = "[";
  for (uint32_t i = 0; i < n; ++i) t += (i ? " " : "") + std::to_string(v[i]);
  return t + "]";
}

// Shared by the module doubles: the journal and the calls that fail ("iq.setGains" -> code).
struct Party {
  Party(const char* name, Journal& journal, std::map<std::string, int32_t>& failures)
      : name_(name), journal_(journal), failures_(failures) {}
  void note(const std::string& op, const std::string& args = "") {
    // The key has the form "party.op", for example "bbcard.setGains", which is the same form the
    // failures map is keyed by.
    const std::string call = std::string(name_) + "." + op;
    // The call is journalled before the failure check, so a failing call still appears as the last
    // entry. The stop-at-failure tests count entries on that basis.
    journal_.push_back(args.empty() ? call : call + " " + args);
    auto it = failures_.find(call);
    if (it != failures_.end()) {
      // A fresh status gets the mapped code and is thrown through kxerr::throwStatus, so the
      // session sees the same kind of failure as from a real module.
      kxerr_Status status = kxerr::freshStatus();
      kxerr_setCode(&status, it->second);
      kxerr::throwStatus(status);
    }
  }
  // All three members refer to the fixture's journal, failure map and name, so a Party must not
  // outlive the fixture.
  const char* name_;
  Journal& journal_;
  std::map<std::string, int32_t>& failures_;
};

// Journals every IQ front-end call with the records it received. answer is what isSettled writes
// back.
class IQ : public IQConfigV1::IQConfigHALInterface, Party {
 public:
  using Party::Party;
  bool answer = false;
  void sendMessage(const uint32_t* t, uint32_t n, uint32_t m) override {
    note("sendMessage", values(t, n) + " " + std::to_string(m));
  }
  void setSwitches(const SettingEntry* r, uint32_t n) override { note("setSwitches", text(r, n)); }
  void setGains(const SettingEntry* r, uint32_t n) override { note("setGains", text(r, n)); }
  void setCommonMode(const IQConfigV1::CommonModeSetting* r, uint32_t n) override {
    std::string t;
    // Each common-mode pair is journalled as "first,second".
    for (uint32_t i = 0; i < n; ++i) t += (i ? " " : "") + std::to_string(r[i].first) + "," + std::to_string(r[i].second);
    note("setCommonMode", t);
  }
  void setCommonModeIQ(uint64_t, uint32_t) override { note("setCommonModeIQ"); }
  void setSignalingMode(uint64_t, uint32_t) override { note("setSignalingMode"); }
  void setSynthConfiguration(uint64_t, uint64_t, uint32_t) override { note("setSynthConfiguration"); }
  void setNumSamples(uint64_t, uint32_t) override { note("setNumSamples"); }
  void setSettlingAfterIO(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterIO", text(r, n)); }
  void setSettlingAfterLock(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterLock", text(r, n)); }
  void setSettlingAfterIODelta(uint64_t, uint64_t, uint64_t, uint32_t, uint8_t, uint8_t, uint8_t) override {
    note("setSettlingAfterIODelta");
  }
  void getADCSamples(uint64_t, uint64_t, uint32_t) override { note("getADCSamples"); }
  void isSettled(uint8_t w, bool* s) override {
    // The check is journalled before *s is written, so a failure set for isSettled throws before
    // the output is touched.
    note("isSettled", std::to_string(w));
    *s = answer;
  }
  void waitUntilSettled(uint8_t w, uint32_t t) override {
    note("waitUntilSettled", std::to_string(w) + " " + std::to_string(t));
  }
  void checkStatus(uint64_t, uint32_t, uint32_t, uint64_t) override { note("checkStatus"); }
};

// Journals every LO/IF RF call. answer is what isSettled writes back. The reservable switch entry
// ends with the client ID it was given.
class RF : public RFConfigV1::RFConfigHALInterface, Party {
 public:
  using Party::Party;
  bool answer = false;
  void sendMessage(const int32_t* t, uint32_t n, uint32_t m) override {
    note("sendMessage", values(t, n) + " " + std::to_string(m));
  }
  void setSwitches(const SettingEntry* r, uint32_t n) override { note("setSwitches", text(r, n)); }
  void setReservableSwitches(const SettingEntry* r, uint32_t n, uint32_t id) override {
    note("setReservableSwitches", text(r, n) + " id " + std::to_string(id));
  }
  void setFilters(const SettingEntry* r, uint32_t n) override { note("setFilters", text(r, n)); }
  void setGains(const SettingEntry* r, uint32_t n) override { note("setGains", text(r, n)); }
  void setMixerConfiguration(const SettingEntry*, const void*, uint32_t size, const AuxParameter*,
                             uint32_t count) override {
    // Only the enable array size and the aux parameter count are journalled.
    note("setMixerConfiguration", std::to_string(size) + " " + std::to_string(count));
  }
  void setCommonModeDACs(const SettingEntry* r, uint32_t n) override { note("setCommonModeDACs", text(r, n)); }
  void setCommonModeAuxSetting(const CommonModeAuxSetting*, uint32_t) override { note("setCommonModeAuxSetting"); }
  void setCalSynthConfiguration(const CalSynthConfiguration*, const AuxParameter*, uint32_t) override {
    note("setCalSynthConfiguration");
  }
  void setSettlingAfterIO(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterIO", text(r, n)); }
  void setSettlingAfterLock(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterLock", text(r, n)); }
  void isSettled(uint8_t w, bool* s) override {
    note("isSettled", std::to_string(w));
    *s = answer;
  }
  void waitUntilSettled(uint8_t w, uint32_t t) override {
    note("waitUntilSettled", std::to_string(w) + " " + std::to_string(t));
  }
  void checkStatus(const void*, uint32_t, uint32_t, void*) override { note("checkStatus"); }
  void checkStatusWithContext(const void*, uint32_t, int32_t, void*, uint32_t, CheckStatusContext*) override {
    note("checkStatusWithContext");
  }
  void setPowerProtectionConfiguration(const PowerProtectionConfiguration*) override { note("setPower"); }
  void readPowerMeterValue(uint32_t i, void*) override { note("readPowerMeterValue", std::to_string(i)); }
  void getSamples(uint32_t s, const SampleTarget*, void*, uint32_t n) override {
    note("getSamples", std::to_string(s) + " " + std::to_string(n));
  }
};

// Used twice in the fixture, once as the baseband card and once as the LO/IF card, so the journal
// prefix shows which card was called.
class Basecard : public BasecardConfigV1::BasecardConfigHALInterface, Party {
 public:
  using Party::Party;
  void setReferenceClockSource(uint32_t i, uint32_t s, const ReferenceClockSetting* c) override {
    // The clock is journalled as {source,option,rate}, with the rate truncated to an integer, so
    // 20e6 reads 20000000.
    note("setReferenceClockSource", std::to_string(i) + " " + std::to_string(s) + " {" + std::to_string(c->source) +
                                        "," + std::to_string(c->sourceOption) + "," +
                                        std::to_string(static_cast<int64_t>(c->rate)) + "}");
  }
  void setReferenceClockOutputEnable(uint32_t i, uint32_t s, uint8_t e) override {
    note("setReferenceClockOutputEnable", std::to_string(i) + " " + std::to_string(s) + " " + std::to_string(e));
  }
  void setGains(const SettingEntry* r, uint32_t n) override { note("setGains", text(r, n)); }
  void sendMessage(const int32_t* t, uint32_t n, uint32_t m) override {
    note("sendMessage", values(t, n) + " " + std::to_string(m));
  }
  void checkStatus(const void*, uint32_t n, uint32_t, void*) override { note("checkStatus", std::to_string(n)); }
  void setAdcFullScale(const AdcFullScaleSetting*) override { note("setAdcFullScale"); }
  void setAdcInputBufferCurrents(const AdcInputBufferCurrentsSetting*) override { note("setAdcInputBufferCurrents"); }
  void setSettlingAfterIO(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterIO", text(r, n)); }
  void setSettlingAfterLock(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterLock", text(r, n)); }
};

// Only getReservationClientID is journalled. The other members do nothing.
class Reservation : public reservationhal::ReservationHALInterface, Party {
 public:
  using Party::Party;
  uint32_t clientID = 0;
  void findReservationPolicyIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationClientIDDescriptor(uint32_t, char*, uint64_t*) override {}
  void findReservationPolicyID(const char*, uint64_t, uint32_t*) override {}
  void findDeviceActivityContextID(const char*, uint64_t, uint32_t*) override {}
  // A new ID on every call: a session that kept one would send a stale one.
  void getReservationClientID(uint32_t* id) override {
    // Each call is journalled and then gets 1, 2, 3 and so on. The RF test resets clientID to 0
    // before each row, so IDs there start at 1.
    note("getReservationClientID");
    *id = ++clientID;
  }
  void getNumOfReservableChildIDs(uint32_t, uint64_t*) override {}
  void findReservableChildIDs(uint32_t, uint64_t*, uint32_t*) override {}
  void reserve(uint64_t, const uint32_t*, uint32_t*, uint64_t*) override {}
  void release(uint64_t, const uint32_t*) override {}
  void deferReleaseUntilIdle(uint32_t, uint64_t, const uint32_t*) override {}
  void setReservationCache(uint64_t, const uint32_t*) override {}
  void reserveCache(uint32_t*, uint64_t*) override {}
  void releaseCache() override {}
  void deferReleaseCacheUntilIdle(uint32_t) override {}
  void setIsListModeActive(bool) override {}
  void releaseIdleResources() override {}
};

// Journals every LO call. The fixed answers true, false and 77 show that the session returns the
// module's own results.
class LO : public LOConfigV1::LOConfigHALInterface, Party {
 public:
  using Party::Party;
  void setSynthConfiguration(uint32_t s, const LOSynthConfiguration*, const AuxParameter*, uint32_t) override {
    note("setSynthConfiguration", std::to_string(s));
  }
  void setSynthOutputEnable(uint32_t s, uint8_t e) override {
    note("setSynthOutputEnable", std::to_string(s) + " " + std::to_string(e));
  }
  void sendMessage(const int32_t* t, uint32_t n, uint32_t m) override {
    note("sendMessage", values(t, n) + " " + std::to_string(m));
  }
  void setSwitches(const SettingEntry* r, uint32_t n) override { note("setSwitches", text(r, n)); }
  void setFilters(const SettingEntry* r, uint32_t n) override { note("setFilters", text(r, n)); }
  void setReservableFilters(const SettingEntry* r, uint32_t n, uint32_t id) override {
    note("setReservableFilters", text(r, n) + " id " + std::to_string(id));
  }
  void setGains(const SettingEntry* r, uint32_t n) override { note("setGains", text(r, n)); }
  void setSettlingAfterIO(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterIO", text(r, n)); }
  void setSettlingAfterLock(const SettlingEntry* r, uint32_t n) override { note("setSettlingAfterLock", text(r, n)); }
  void setSettling(uint32_t, double) override { note("setSettling"); }
  // Unlike the IQ and RF doubles, this one never writes *settled.
  void isSettled(uint8_t w, bool*) override { note("isSettled", std::to_string(w)); }
  void waitUntilSettled(uint8_t w, uint32_t t) override {
    note("waitUntilSettled", std::to_string(w) + " " + std::to_string(t));
  }
  void readSynthSelfCalResult(uint32_t s, SynthSelfCalResult*) override { note("readSynthSelfCalResult", std::to_string(s)); }
  void setEnable(SampleTarget t, uint8_t e) override {
    note("setEnable", std::to_string(t.group) + "." + std::to_string(t.id) + " " + std::to_string(e));
  }
  void readPowerMeterValue(uint32_t i, void*) override { note("readPowerMeterValue", std::to_string(i)); }
  void checkStatus(const void*, uint32_t n, uint32_t, void*) override { note("checkStatus", std::to_string(n)); }
  void checkStatusWithContext(const void*, uint32_t n, int32_t, void*, uint32_t, CheckStatusContext*) override {
    note("checkStatusWithContext", std::to_string(n));
  }
  bool reserveSwitch(uint32_t s, uint8_t) override {
    note("reserveSwitch", std::to_string(s));
    return true;
  }
  bool releaseSwitch(uint32_t s, uint8_t) override {
    note("releaseSwitch", std::to_string(s));
    return false;
  }
  int32_t getLOControlViSession() override {
    note("getLOControlViSession");
    return 77;
  }
};

// selfCalibrate returns 3, so a test can see whose result the session passes back. The range calls
// journal the options, the start, the flag and the first and last doubles.
class SelfCal : public selfcalhal::SelfCalHALInterface, Party {
 public:
  using Party::Party;
  void intermediateSelfTestDevice(kxerr_Status*) override { note("intermediateSelfTestDevice"); }
  int32_t selfCalibrate(const std::string& o) override {
    note("selfCalibrate", "'" + o + "'");
    return 3;
  }
  int32_t standaloneSelfCalibrate() override {
    note("standaloneSelfCalibrate");
    return 0;
  }
  int32_t ACQO_SelfCalibrateRange(const std::string& o, int64_t s, bool f, double d0, double, double, double,
                                  double d4) override {
    note("ACQO", "'" + o + "' " + std::to_string(s) + " " + std::to_string(f) + " " + std::to_string(d0) + " " +
                     std::to_string(d4));
    return 0;
  }
  int32_t WAVO_SelfCalibrateRange(const std::string& o, int64_t s, bool f, double d0, double, double, double,
                                  double d4) override {
    note("WAVO", "'" + o + "' " + std::to_string(s) + " " + std::to_string(f) + " " + std::to_string(d0) + " " +
                     std::to_string(d4));
    return 0;
  }
};

// A record with a chosen sub, so tests can probe sub 1 against the table. The value defaults to 5.
SettingEntry gain(uint16_t group, uint8_t id, uint32_t value = 5, uint8_t sub = 0) {
  return SettingEntry{value, ::SettingUID{group, id, sub}};
}
// The two leading fields are fixed at 1 and 2. Only the UID reaches the journal.
SettlingEntry settling(uint16_t group, uint8_t id) { return SettlingEntry{1, 2, ::SettingUID{group, id, 0}}; }

// The modules of one system device, journalling into one journal.
class Modules : public ::testing::Test {
 protected:
  // Calls of all modules land in this one journal in call order, so cross-module order is checked
  // by comparing a single vector.
  Journal journal;
  // Keyed by "party.op", mapping to the code that call throws. It is empty unless a test sets an
  // entry.
  std::map<std::string, int32_t> failures;
  // The doubles are declared before the sessions, so they are constructed first and are complete
  // when each session is built over them.
  IQ iq{"iq", journal, failures};
  RF rf{"rf", journal, failures};
  Reservation reservation{"res", journal, failures};
  Basecard bbCard{"bbcard", journal, failures};
  Basecard ifCard{"ifcard", journal, failures};
  LO lo{"lo", journal, failures};
  SelfCal ifSelfCal{"ifcal", journal, failures};
  SelfCal extSelfCal{"extcal", journal, failures};
  // The RF session works over the IQ front end, the LO/IF RF module, the reservation module and
  // the baseband card.
  ZavennaV1HAL::ZavennaRFConfigSession rfSession{iq, rf, reservation, bbCard};
  // The base-card session takes the baseband card first and the LO/IF card second.
  ZavennaV1HAL::ZavennaBasecardSession cardSession{bbCard, ifCard};
  ZavennaV1HAL::ZavennaLOConfigSession loSession{lo, reservation};
};

// ---- the Setting-UID table ----

TEST(SettingUIDTable, RoutesEachRegisteredUIDAndNothingElse) {
  const auto& table = ZavennaV1HAL::settingUIDTargets;
  // Targets seen in the RF session rows are 0 for the IQ front end, 1 for the LO/IF module and 4
  // for the base card. The rows also probe neighbours of registered UIDs, such as 1.25 and 1.27
  // around 1.26, and sub 1 copies.
  struct Row {
    ZavennaV1HAL::SettingUID uid;
    int32_t target;  // -1: unregistered
  } rows[] = {
      {{1, 26, 0}, 4},      {{1, 25, 0}, -1},    {{1, 27, 0}, -1},   {{128, 0, 0}, 0},   {{128, 40, 0}, 1},
      {{128, 42, 0}, -1},   {{32768, 204, 0}, 0}, {{4096, 22, 0}, 1}, {{1152, 242, 0}, -1}, {{3, 139, 0}, 1},
      {{3, 138, 0}, -1},    {{1, 3, 1}, -1},     {{128, 40, 1}, -1}, {{1, 245, 0}, 1},   {{1, 246, 0}, -1},
      {{64, 102, 0}, 0},    {{64, 61, 0}, -1},   {{128, 252, 0}, 1}, {{1, 115, 0}, 0},   {{3, 158, 0}, 1},
  };
  for (const Row& row : rows) {
    const std::string what = std::to_string(row.uid.group) + "." + std::to_string(row.uid.id) + "." +
                             std::to_string(row.uid.sub);
    if (row.target < 0) {
      // at() on a missing key throws std::out_of_range, the same exception the sessions let
      // through for an unregistered UID.
      EXPECT_THROW(table.at(row.uid), std::out_of_range) << what;
    } else {
      EXPECT_EQ(table.at(row.uid), row.target) << what;
    }
  }
  std::map<int32_t, int> perTarget;
  for (const auto& entry : table) {
    // No key has a nonzero sub, so every sub 1 copy of a registered UID is unregistered.
    EXPECT_EQ(entry.first.sub, 0);
    ++perTarget[entry.second];
  }
  // 244 entries in total: 33 to the IQ front end, 210 to the LO/IF module and 1 to the base card.
  EXPECT_EQ(table.size(), 244u);
  EXPECT_EQ(perTarget, (std::map<int32_t, int>{{0, 33}, {1, 210}, {4, 1}}));
}

// ---- RF configuration ----

// Each row: what the caller does, and every module call it makes, in order.
TEST_F(Modules, RFSessionSplitsAndOrdersModuleCalls) {
  struct Row {
    const char* what;
    std::function<void()> call;
    Journal expected;
  };
  // 1.3 and 128.0 go to the IQ front end, 1.26 to the baseband card, and 1.120 and 1.121 to the
  // LO/IF module. Each module's list keeps the caller's order.
  const SettingEntry gains[] = {gain(1, 120, 7), gain(1, 3), gain(1, 26), gain(128, 0), gain(1, 121, 8)};
  const SettingEntry ifSwitches[] = {gain(1, 120), gain(3, 50)};
  const SettingEntry mixed[] = {gain(128, 1), gain(3, 51), gain(64, 102)};
  const SettlingEntry settle[] = {settling(128, 40), settling(1, 5), settling(128, 41)};
  const int32_t targets[] = {1, 9, 5, 3};
  const int32_t only7[] = {7};
  const int32_t route4[] = {4, 12, 13};
  // The second record works the common-mode packing through. UID {0x1122, 0x33, 0x44} packs as
  // 0x44331122 = 1144197410, and the value 0xAABBCCDD = 2864434397 follows it.
  const SettingEntry dac[] = {{1, ::SettingUID{2, 0, 0}}, {0xAABBCCDD, ::SettingUID{0x1122, 0x33, 0x44}}};
  bool settled = false;
  Row rows[] = {
      {"gains three ways, baseband first, base card, LO/IF last; caller's order kept",
       [&] { rfSession.setGains(gains, 5); },
       {"iq.setGains 1.3.0=5 128.0.0=5", "bbcard.setGains 1.26.0=5", "rf.setGains 1.120.0=7 1.121.0=8"}},
      {"LO/IF switches go out reservable with a freshly fetched client ID",
       [&] {
         // Two calls, so two IDs are fetched, 1 then 2. A session that reused the first ID would
         // send 1 twice.
         rfSession.setSwitches(ifSwitches, 2);
         rfSession.setSwitches(ifSwitches, 1);
       },
       {"res.getReservationClientID", "rf.setReservableSwitches 1.120.0=5 3.50.0=5 id 1",
        "res.getReservationClientID", "rf.setReservableSwitches 1.120.0=5 id 2"}},
      {"switches of both modules",
       [&] { rfSession.setSwitches(mixed, 3); },
       {"iq.setSwitches 128.1.0=5 64.102.0=5", "res.getReservationClientID",
        "rf.setReservableSwitches 3.51.0=5 id 1"}},
      {"reservable switches keep the caller's ID",
       [&] { rfSession.setReservableSwitches(ifSwitches, 2, 44); },
       {"rf.setReservableSwitches 1.120.0=5 3.50.0=5 id 44"}},
      {"filters", [&] { rfSession.setFilters(ifSwitches, 2); }, {"rf.setFilters 1.120.0=5 3.50.0=5"}},
      {"settling after lock split", [&] { rfSession.setSettlingAfterLock(settle, 3); },
       {"iq.setSettlingAfterLock 1.5.0", "rf.setSettlingAfterLock 128.40.0 128.41.0"}},
      {"settling after IO split", [&] { rfSession.setSettlingAfterIO(settle, 3); },
       {"iq.setSettlingAfterIO 1.5.0", "rf.setSettlingAfterIO 128.40.0 128.41.0"}},
      {"message targets routed; 3 goes nowhere", [&] { rfSession.sendMessage(targets, 4, 6); },
       {"iq.sendMessage [256 261] 6", "rf.sendMessage [1] 6", "bbcard.sendMessage [8] 6"}},
      {"a message to a silent target still reaches both front ends", [&] { rfSession.sendMessage(only7, 1, 2); },
       {"iq.sendMessage [] 2", "rf.sendMessage [] 2"}},
      {"no targets", [&] { rfSession.sendMessage(nullptr, 0, 2); }, {"iq.sendMessage [] 2", "rf.sendMessage [] 2"}},
      {"target 4 is the LO/IF module's only", [&] { rfSession.sendMessage(route4, 3, 1); },
       {"iq.sendMessage [] 1", "rf.sendMessage [4 12 13] 1"}},
      {"common-mode DACs word-swapped to the IQ front end", [&] { rfSession.setCommonModeDACs(dac, 2); },
       {"iq.setCommonMode 2,1 1144197410,2864434397"}},
      {"settle waits: baseband first, each with the full timeout", [&] { rfSession.waitUntilSettled(3, 1000); },
       {"iq.waitUntilSettled 3 1000", "rf.waitUntilSettled 3 1000"}},
      {"isSettled: the LO/IF answer is the caller's",
       [&] {
         // Only the LO/IF double answers true, while iq.answer stays false.
         rf.answer = true;
         rfSession.isSettled(255, &settled);
         EXPECT_TRUE(settled);
       },
       {"iq.isSettled 255", "rf.isSettled 255"}},
      {"mixer, power meter and samples to the LO/IF module",
       [&] {
         const SettingEntry s = gain(1, 1);
         uint8_t enables[2] = {};
         double value = 0;
         rfSession.setMixerConfiguration(&s, enables, 2, nullptr, 0);
         rfSession.readPowerMeterValue(3, &value);
         rfSession.getSamples(4, nullptr, nullptr, 9);
       },
       {"rf.setMixerConfiguration 2 0", "rf.readPowerMeterValue 3", "rf.getSamples 4 9"}},
      {"checks only: no module hears them",
       [&] {
         const uint32_t ids[1] = {1};
         uint32_t statuses[1] = {0xEE};
         CheckStatusContext context{};
         const CommonModeAuxSetting aux{};
         const CalSynthConfiguration cal{};
         const AuxParameter params[1] = {};
         const PowerProtectionConfiguration power{};
         // These five operations reach no module at all. The statuses array keeps its 0xEE, so
         // nothing writes into it.
         rfSession.checkStatus(ids, 1, 4, statuses);
         rfSession.checkStatusWithContext(ids, 1, 4, statuses, 24, &context);
         rfSession.setCommonModeAuxSetting(&aux, 1);
         rfSession.setCalSynthConfiguration(&cal, params, 1);
         rfSession.setPowerProtectionConfiguration(&power);
         EXPECT_EQ(statuses[0], 0xEEu);
       },
       {}},
  };
  for (Row& row : rows) {
    journal.clear();
    // Client IDs restart at 1 for each row, so the expected ID texts do not depend on row order.
    reservation.clientID = 0;
    row.call();
    EXPECT_EQ(journal, row.expected) << row.what;
  }
}

// An error anywhere in the list, or in a target list, sends nothing; a failing module call
// stops the calls after it.
TEST_F(Modules, RFSessionSendsNothingOnABadListAndStopsAtAFailingModule) {
  // Only the last entry is unregistered, so the whole list must be checked before the first valid
  // entry is sent.
  const SettingEntry lastUnregistered[] = {gain(1, 3), gain(1, 120), gain(1, 25)};
  const SettingEntry lastNotAccepted[] = {gain(1, 120), gain(128, 0)};
  // 1.120 with sub 1 is not in the table.
  const SettingEntry subOne[] = {gain(1, 120, 5, 1)};
  const int32_t unknownTarget[] = {1, 14};
  // Unregistered UIDs and unknown message targets surface as std::out_of_range rather than as a
  // status code.
  EXPECT_THROW(rfSession.setGains(lastUnregistered, 3), std::out_of_range);
  EXPECT_THROW(rfSession.setSwitches(subOne, 1), std::out_of_range);
  EXPECT_THROW(rfSession.sendMessage(unknownTarget, 2, 1), std::out_of_range);
  // 128.0 is not a filter UID, so the whole filter list is refused with "HAL not supported!".
  EXPECT_TRUE(contains(thrownDetail(-52005, [&] { rfSession.setFilters(lastNotAccepted, 2); }),
                       "\"setFilters\":\"HAL not supported!\""));
  const SettingEntry basecardGain[] = {gain(1, 26)};
  // The base card's 1.26 is refused as a switch with -52005.
  thrownDetail(-52005, [&] { rfSession.setSwitches(basecardGain, 1); });
  thrownDetail(-52005, [&] { rfSession.setSettlingAfterIO(nullptr, 0); });
  // If any refused call leaked through, the journal's first entry is printed.
  EXPECT_TRUE(journal.empty()) << journal.front();

  const SettingEntry gains[] = {gain(1, 3), gain(1, 26), gain(1, 120)};
  // The baseband card fails after the IQ front end was called. The LO/IF setGains is never
  // reached, and the failing call is still in the journal.
  failures["bbcard.setGains"] = -7;
  thrownDetail(-7, [&] { rfSession.setGains(gains, 3); });
  EXPECT_EQ(journal, (Journal{"iq.setGains 1.3.0=5", "bbcard.setGains 1.26.0=5"}));
  journal.clear();
  // A failing baseband wait stops the sequence, so the LO/IF wait is never called.
  failures["iq.waitUntilSettled"] = -9;
  thrownDetail(-9, [&] { rfSession.waitUntilSettled(0, 5); });
  EXPECT_EQ(journal, (Journal{"iq.waitUntilSettled 0 5"}));
}

// Every argument check: its message under the operation's name, in check order, and no module
// called.
TEST_F(Modules, RFSessionArgumentChecks) {
  const SettingEntry one[] = {gain(1, 120)};
  const SettlingEntry settle[] = {settling(1, 120)};
  const uint32_t ids[] = {1};
  uint32_t statuses[1];
  CheckStatusContext context{};
  uint8_t enables[1] = {};
  const CommonModeAuxSetting aux{};
  const CalSynthConfiguration cal{};
  const AuxParameter params[1] = {};
  struct Row {
    std::function<void()> call;
    const char* member;
  } rows[] = {
      {[&] { rfSession.setSwitches(nullptr, 0); }, "\"setSwitches\":\"settingsis NULL!\""},
      {[&] { rfSession.setSwitches(one, 0); }, "\"setSwitches\":\"switchSettingCountis 0!\""},
      {[&] { rfSession.setReservableSwitches(nullptr, 1, 1); }, "\"setReservableSwitches\":\"settingsis NULL!\""},
      {[&] { rfSession.setReservableSwitches(one, 0, 1); }, "\"setReservableSwitches\":\"switchSettingCountis 0!\""},
      {[&] { rfSession.setFilters(nullptr, 1); }, "\"setFilters\":\"settingsis NULL!\""},
      {[&] { rfSession.setFilters(one, 0); }, "\"setFilters\":\"filterSettingCountis 0!\""},
      {[&] { rfSession.setGains(nullptr, 0); }, "\"setGains\":\"settingsis NULL!\""},
      {[&] { rfSession.setGains(one, 0); }, "\"setGains\":\"gainSettingCountis 0!\""},
      {[&] { rfSession.setMixerConfiguration(nullptr, nullptr, 0, nullptr, 0); },
       "\"setMixerConfiguration\":\"settingis NULL!\""},
      {[&] { rfSession.setMixerConfiguration(one, nullptr, 0, nullptr, 0); },
       "\"setMixerConfiguration\":\"mixerEnableArrayis NULL!\""},
      {[&] { rfSession.setMixerConfiguration(one, enables, 0, nullptr, 0); },
       "\"setMixerConfiguration\":\"mixerEnableArraySizeis 0!\""},
      {[&] { rfSession.setCommonModeDACs(nullptr, 0); }, "\"setCommonModeDACs\":\"settingsis NULL!\""},
      {[&] { rfSession.setCommonModeDACs(one, 0); }, "\"setCommonModeDACs\":\"settingCountis 0!\""},
      {[&] { rfSession.setCommonModeAuxSetting(nullptr, 0); }, "\"setCommonModeAuxSetting\":\"settingsis NULL!\""},
      {[&] { rfSession.setCommonModeAuxSetting(&aux, 0); }, "\"setCommonModeAuxSetting\":\"settingCountis 0!\""},
      {[&] { rfSession.setCalSynthConfiguration(nullptr, nullptr, 0); },
       "\"setCalSynthConfiguration\":\"settingsis NULL!\""},
      {[&] { rfSession.setCalSynthConfiguration(&cal, nullptr, 0); },
       "\"setCalSynthConfiguration\":\"auxParametersis NULL!\""},
      {[&] { rfSession.setCalSynthConfiguration(&cal, params, 0); },
       "\"setCalSynthConfiguration\":\"auxParametersCountis 0!\""},
      {[&] { rfSession.setSettlingAfterIO(nullptr, 0); }, "\"setSettlingAfterIO\":\"settingsis NULL!\""},
      {[&] { rfSession.setSettlingAfterIO(settle, 0); }, "\"setSettlingAfterIO\":\"settingCountis 0!\""},
      {[&] { rfSession.setSettlingAfterLock(nullptr, 0); }, "\"setSettlingAfterLock\":\"settingsis NULL!\""},
      {[&] { rfSession.setSettlingAfterLock(settle, 0); }, "\"setSettlingAfterLock\":\"settingCountis 0!\""},
      {[&] { rfSession.isSettled(1, nullptr); }, "\"isSettled\":\"settledis NULL!\""},
      {[&] { rfSession.checkStatus(nullptr, 0, 0, nullptr); }, "\"checkStatus\":\"primitiveIDsis NULL!\""},
      {[&] { rfSession.checkStatus(ids, 0, 0, nullptr); }, "\"checkStatus\":\"primitiveIDCountis 0!\""},
      {[&] { rfSession.checkStatus(ids, 1, 0, nullptr); }, "\"checkStatus\":\"statusesOutis NULL!\""},
      {[&] { rfSession.checkStatusWithContext(nullptr, 0, 0, nullptr, 0, nullptr); },
       "\"checkStatusWithContext\":\"primitiveIDsis NULL!\""},
      {[&] { rfSession.checkStatusWithContext(ids, 0, 0, nullptr, 0, nullptr); },
       "\"checkStatusWithContext\":\"primitiveIDCountis 0!\""},
      {[&] { rfSession.checkStatusWithContext(ids, 1, 0, nullptr, 0, nullptr); },
       "\"checkStatusWithContext\":\"statusesOutis NULL!\""},
      {[&] { rfSession.checkStatusWithContext(ids, 1, 0, statuses, 0, nullptr); },
       "\"checkStatusWithContext\":\"contextOutis NULL!\""},
      {[&] { rfSession.setPowerProtectionConfiguration(nullptr); },
       "\"setPowerProtectionConfiguration\":\"settingsis NULL!\""},
      {[&] { rfSession.readPowerMeterValue(0, nullptr); }, "\"readPowerMeterValue\":\"valueis NULL!\""},
      // Nothing to read the targets from: refused before any module hears the message.
      {[&] { rfSession.sendMessage(nullptr, 2, 1); }, "\"sendMessage\":\"targetIDsis NULL!\""},
  };
  (void)context;
  // Each detail must carry the member message, the invalid-parameter constant, the session's file
  // and the component. Checks run in the order of the rows, for example a null pointer before a
  // zero count.
  for (const Row& row : rows) {
    const std::string detail = thrownDetail(-52005, row.call);
    EXPECT_TRUE(contains(detail, row.member)) << detail;
    EXPECT_TRUE(contains(detail, "\"error_constant\":\"nKXAPALS100_tStatus_kInvalidParameter\",\"file\":"
                                 "\"ZavennaRFConfigSession\"")) << detail;
    EXPECT_TRUE(contains(detail, "\"component\":\"kx6917hal\"")) << detail;
  }
  // None of the refused calls reached any module.
  EXPECT_TRUE(journal.empty());
}

// ---- base card ----

TEST_F(Modules, BasecardSessionSplitsTranslatesAndOrders) {
  struct Row {
    const char* what;
    std::function<void()> call;
    Journal expected;
  };
  // 1.3 goes to the baseband card, which is called first. 1.120 and 128.40 go to the LO/IF card.
  const SettingEntry gains[] = {gain(1, 120), gain(1, 3), gain(128, 40)};
  const SettlingEntry settle[] = {settling(128, 40), settling(1, 5)};
  const int32_t indexes[] = {3, 0, 6};
  const int32_t six[] = {6};
  // Source 0 from the caller becomes source 1 on the baseband. The shared source 2 stays 2. In
  // both rows the baseband gets option 0, 10 MHz and index 0.
  const ReferenceClockSetting caller20MHz{0, 7, 20e6};
  const ReferenceClockSetting shared{2, 7, 20e6};
  const uint32_t ids[] = {1, 2};
  uint32_t statuses[2];
  const AdcFullScaleSetting fullScale{};
  const AdcInputBufferCurrentsSetting currents{};
  Row rows[] = {
      {"gains: baseband card first", [&] { cardSession.setGains(gains, 3); },
       {"bbcard.setGains 1.3.0=5", "ifcard.setGains 1.120.0=5 128.40.0=5"}},
      {"settling after lock", [&] { cardSession.setSettlingAfterLock(settle, 2); },
       {"bbcard.setSettlingAfterLock 1.5.0", "ifcard.setSettlingAfterLock 128.40.0"}},
      {"settling after IO", [&] { cardSession.setSettlingAfterIO(settle, 2); },
       {"bbcard.setSettlingAfterIO 1.5.0", "ifcard.setSettlingAfterIO 128.40.0"}},
      {"reference clock: the caller's to the LO/IF card, 10 MHz from it to the baseband",
       [&] { cardSession.setReferenceClockSource(3, 9, &caller20MHz); },
       {"ifcard.setReferenceClockSource 3 9 {0,7,20000000}", "bbcard.setReferenceClockSource 0 9 {1,0,10000000}"}},
      {"a shared reference clock stays shared", [&] { cardSession.setReferenceClockSource(0, 1, &shared); },
       {"ifcard.setReferenceClockSource 0 1 {2,7,20000000}", "bbcard.setReferenceClockSource 0 1 {2,0,10000000}"}},
      {"reference output: baseband as asked, LO/IF card 2 on",
       [&] { cardSession.setReferenceClockOutputEnable(1, 4, 0); },
       {"bbcard.setReferenceClockOutputEnable 1 4 0", "ifcard.setReferenceClockOutputEnable 2 4 1"}},
      {"message indexes: 0 is LO/IF {0, 2} and baseband 0; 6 dropped",
       [&] { cardSession.sendMessage(indexes, 3, 5); },
       {"ifcard.sendMessage [0 2] 5", "bbcard.sendMessage [3 0] 5"}},
      {"only 6: nothing sent", [&] { cardSession.sendMessage(six, 1, 5); }, {}},
      {"count 0: nothing sent, the list not read", [&] { cardSession.sendMessage(nullptr, 0, 5); }, {}},
      {"status and ADC settings to the baseband card",
       [&] {
         // Status and both ADC settings go to the baseband card only.
         cardSession.checkStatus(ids, 2, 8, statuses);
         cardSession.setAdcFullScale(&fullScale);
         cardSession.setAdcInputBufferCurrents(&currents);
       },
       {"bbcard.checkStatus 2", "bbcard.setAdcFullScale", "bbcard.setAdcInputBufferCurrents"}},
  };
  for (Row& row : rows) {
    journal.clear();
    row.call();
    EXPECT_EQ(journal, row.expected) << row.what;
  }

  // A failing LO/IF clock leaves the baseband clock as it was.
  journal.clear();
  // With the LO/IF clock failing, only that one call is journalled, and the baseband clock is
  // never set.
  failures["ifcard.setReferenceClockSource"] = -3;
  thrownDetail(-3, [&] { cardSession.setReferenceClockSource(0, 0, &caller20MHz); });
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(Modules, BasecardSessionArgumentChecks) {
  const SettingEntry one[] = {gain(1, 3)};
  const SettlingEntry settle[] = {settling(1, 3)};
  // 1.3 and 1.26 are valid RF UIDs but not base-card gains. They are refused at the route site
  // with "unregistered input".
  const SettingEntry rfBasecard[] = {gain(1, 3), gain(1, 26)};
  const uint32_t ids[] = {1};
  // Argument checks use the invalid-parameter status constant, while the route refusal uses
  // kxapalerr_invalidParameter. Both come from the base-card session's file.
  const char* argument = "\"error_constant\":\"nKXAPALS100_tStatus_kInvalidParameter\",\"file\":\"ZavennaBasecardSession\"";
  const char* route = "\"error_constant\":\"kxapalerr_invalidParameter\",\"file\":\"ZavennaBasecardSession\"";
  struct Row {
    std::function<void()> call;
    const char* site;
    const char* member;
  } rows[] = {
      {[&] { cardSession.setReferenceClockSource(0, 0, nullptr); }, argument,
       "\"setReferenceClockSource\":\"settingsis NULL!\""},
      {[&] { cardSession.setGains(nullptr, 1); }, argument, "\"setGains\":\"settingsis NULL!\""},
      {[&] { cardSession.setGains(one, 0); }, argument, "\"setGains\":\"gainSettingCountis 0!\""},
      {[&] { cardSession.setGains(rfBasecard, 2); }, route, "\"Setting UID\":\"unregistered input\""},
      {[&] { cardSession.checkStatus(nullptr, 0, 0, nullptr); }, argument, "\"checkStatus\":\"primitiveIDsis NULL!\""},
      {[&] { cardSession.checkStatus(ids, 0, 0, nullptr); }, argument, "\"checkStatus\":\"primitiveIDCountis 0!\""},
      {[&] { cardSession.checkStatus(ids, 1, 0, nullptr); }, argument, "\"checkStatus\":\"statusesOutis NULL!\""},
      {[&] { cardSession.setAdcFullScale(nullptr); }, argument, "\"setAdcFullScale\":\"settingsis NULL!\""},
      {[&] { cardSession.setAdcInputBufferCurrents(nullptr); }, argument,
       "\"setAdcInputBufferCurrents\":\"settingsis NULL!\""},
      {[&] { cardSession.setSettlingAfterIO(nullptr, 1); }, argument, "\"setSettlingAfterIO\":\"settingsis NULL!\""},
      {[&] { cardSession.setSettlingAfterIO(settle, 0); }, argument, "\"setSettlingAfterIO\":\"settingCountis 0!\""},
      {[&] { cardSession.setSettlingAfterLock(nullptr, 1); }, argument,
       "\"setSettlingAfterLock\":\"settingsis NULL!\""},
      {[&] { cardSession.setSettlingAfterLock(settle, 0); }, argument, "\"setSettlingAfterLock\":\"settingCountis 0!\""},
      // Nothing to read the indexes from.
      {[&] { cardSession.sendMessage(nullptr, 1, 0); }, argument, "\"sendMessage\":\"indexesis NULL!\""},
  };
  for (const Row& row : rows) {
    const std::string detail = thrownDetail(-52005, row.call);
    EXPECT_TRUE(contains(detail, row.site)) << detail;
    EXPECT_TRUE(contains(detail, row.member)) << detail;
  }
  const SettingEntry unregistered[] = {gain(1, 3), gain(1, 25)};
  // A UID not in the table at all, here 1.25, throws std::out_of_range instead of a status.
  EXPECT_THROW(cardSession.setGains(unregistered, 2), std::out_of_range);
  EXPECT_TRUE(journal.empty());
}

// ---- LO configuration and self-calibration ----

TEST_F(Modules, LOSessionForwardsAndReservesFilters) {
  const SettingEntry filters[] = {gain(1, 130)};
  // Each setFilters call fetches a fresh ID and sends the filters as reservable, so the journal
  // shows IDs 1 and 2.
  loSession.setFilters(filters, 1);
  loSession.setFilters(filters, 1);
  // The caller's ID 5 is not passed on: the list goes out as a plain setSwitches.
  loSession.setReservableSwitches(filters, 1, 5);
  loSession.setSettling(1, 2.5);
  loSession.setSynthOutputEnable(2, 255);
  loSession.setEnable(SampleTarget{3, 4}, 1);
  // reserveSwitch, releaseSwitch and getLOControlViSession return the double's own answers, true,
  // false and 77.
  EXPECT_TRUE(loSession.reserveSwitch(6, 1));
  EXPECT_FALSE(loSession.releaseSwitch(6, 1));
  EXPECT_EQ(loSession.getLOControlViSession(), 77);
  EXPECT_EQ(journal, (Journal{"res.getReservationClientID", "lo.setReservableFilters 1.130.0=5 id 1",
                              "res.getReservationClientID", "lo.setReservableFilters 1.130.0=5 id 2",
                              "lo.setSwitches 1.130.0=5", "lo.setSynthOutputEnable 2 255", "lo.setEnable 3.4 1",
                              "lo.reserveSwitch 6", "lo.releaseSwitch 6", "lo.getLOControlViSession"}));
}

TEST_F(Modules, SelfCalSessionCalibratesTheExternalLoFirst) {
  // The plain session has no external LO, so only the LO/IF module is calibrated, and its result 3
  // is returned.
  ZavennaV1HAL::ZavennaSelfCalSession plain(ifSelfCal, nullptr);
  ZavennaV1HAL::ZavennaSelfCalSession withLo(ifSelfCal, &extSelfCal);
  EXPECT_EQ(plain.selfCalibrate("opt"), 3);
  withLo.selfCalibrate("opt");
  // 0x100000001 keeps its upper bits and is journalled as 4294967297, so the start crosses as a
  // 64-bit value.
  withLo.WAVO_SelfCalibrateRange("o2", 0x100000001, true, 1.5, 0, 0, 0, 2.5);
  withLo.standaloneSelfCalibrate();
  // The external LO is calibrated first, with empty options, and then the LO/IF module with the
  // caller's options.
  EXPECT_EQ(journal, (Journal{"ifcal.selfCalibrate 'opt'", "extcal.selfCalibrate ''", "ifcal.selfCalibrate 'opt'",
                              "extcal.WAVO '' 4294967297 1 1.500000 2.500000",
                              "ifcal.WAVO 'o2' 4294967297 1 1.500000 2.500000", "extcal.standaloneSelfCalibrate",
                              "ifcal.standaloneSelfCalibrate"}));
  journal.clear();
  // Both sessions refuse intermediateSelfTestDevice with -52002 and featureUnsupported. The
  // journal, empty after this loop, shows that no module was called.
  for (auto* session : {&plain, &withLo}) {
    const std::string detail = thrownDetail(-52002, [&] { session->intermediateSelfTestDevice(nullptr); });
    EXPECT_TRUE(contains(detail, "\"error_constant\":\"kxapalerr_featureUnsupported\",\"file\":"
                                 "\"ZavennaSelfCalSession\"")) << detail;
  }
  failures["extcal.ACQO"] = -4;
  thrownDetail(-4, [&] { withLo.ACQO_SelfCalibrateRange("x", 1, false, 0, 0, 0, 0, 0); });
  // The failing external ACQO is the only journal entry, so the LO/IF module's ACQO never runs.
  EXPECT_EQ(journal.size(), 1u) << "the LO/IF module is not calibrated after a failing external LO";
}

}  // namespace
