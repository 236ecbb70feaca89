// The RF, LO, base-card and self-calibration families of the system HAL, loaded by name over
// the baseband stand-in and the LO/IF stub: which module receives which records (read from
// both journals, where the stand-ins keep each list's contents as a text after the call's own
// arguments), in what order, and what the caller gets for bad input.
#include <cstring>
#include <string>
#include <vector>

#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "selfcal.h"
#include "system/FamilyExports.h"
#include "system/SystemFamilyExports.h"

namespace {

// Result the family exports give for refused input: a missing list, a record the addressed module
// does not take, an open without a context, or an external LO the device lacks.
constexpr int32_t kInvalid = -52005;
// Result the family gives where a list names an unregistered Setting UID or a message names an
// unknown route. The session tests show that the same input throws std::out_of_range, and here it
// comes back as this code rather than as kInvalid.
constexpr int32_t kFault = -52003;

// Builds one record with sub 0 and a default value of 5. That default is why most expected texts
// end in "=5", while rows that must tell records apart pass 6 or 7.
SettingEntry entry(uint16_t group, uint8_t id, uint32_t value = 5) { return SettingEntry{value, {group, id, 0}}; }

class ConfigFamilies : public systest::FamilySystem {
 protected:
  void SetUp() override {
    // ASSERT_NO_FATAL_FAILURE ends SetUp here if the base fixture failed, so no descriptor is
    // built over a device that never opened.
    ASSERT_NO_FATAL_FAILURE(FamilySystem::SetUp());
    // This is the descriptor every family open in the fixture uses. The daughtercard test replaces
    // it after reopening the device as "u2".
    json_ = descriptor("u1");
  }
  // Opens a family with the given context kind and returns its handle. It uses EXPECT rather than
  // ASSERT, so a failed open names the export and returns nullptr. Callers that need a handle then
  // stop on their own ASSERT_NE.
  template <class Open>
  void* openFamily(const char* name, uint32_t kind) {
    void* handle = nullptr;
    EXPECT_EQ(fn<Open>(name)(json_.c_str(), context(kind), &handle), 0) << name;
    return handle;
  }
  // Each call of `function` in one stand-in's journal as "<text of argument arg>".
  static std::vector<std::string> texts(const kxmodsim::Control& lib, const char* function, uint32_t arg) {
    std::vector<std::string> result;
    // A call whose argument has no text adds "", so the vector keeps one entry per call and
    // compares call by call.
    for (const kxmodsim_Call& c : lib.callsNamed(function)) result.push_back(c.args[arg].text ? c.args[arg].text : "");
    return result;
  }
  // The names of the calls a stand-in journalled, in order, leaving out the ones given.
  static std::vector<std::string> names(const kxmodsim::Control& lib) {
    std::vector<std::string> result;
    // Walks the whole journal in call order, so comparing names() with a list also proves that no
    // extra call was made and the order held.
    const uint32_t n = lib.callCount();
    for (uint32_t i = 0; i < n; ++i) {
      kxmodsim_Call c{};
      lib.call(i, &c);
      result.push_back(c.function);
    }
    return result;
  }
  // Both journals are emptied before each step, so the expectations after it see only the calls
  // that this one step caused.
  void clear() {
    baseband_->clearJournal();
    loIf_->clearJournal();
  }
  using Texts = std::vector<std::string>;
  std::string json_;
};

// The RF family, split between the modules: each row one call, then what each module heard.
TEST_F(ConfigFamilies, RFConfigurationSplitsBetweenTheModules) {
  // The RF family is opened with context kind 8 throughout. ASSERT_NE stops the test before any
  // family call is made on a null handle.
  void* rf = openFamily<decltype(&RFConfigV1_open)>("RFConfigV1_open", 8);
  ASSERT_NE(rf, nullptr);
  auto setGains = fn<decltype(&RFConfigV1_setGains)>("RFConfigV1_setGains");
  auto setSwitches = fn<decltype(&RFConfigV1_setSwitches)>("RFConfigV1_setSwitches");
  auto sendMessage = fn<decltype(&RFConfigV1_sendMessage)>("RFConfigV1_sendMessage");
  auto setDACs = fn<decltype(&RFConfigV1_setCommonModeDACs)>("RFConfigV1_setCommonModeDACs");
  auto setSettling = fn<decltype(&RFConfigV1_setSettlingAfterLock)>("RFConfigV1_setSettlingAfterLock");

  const SettingEntry gains[] = {entry(1, 3), entry(1, 26, 6), entry(1, 120, 7)};
  clear();
  ASSERT_EQ(setGains(rf, gains, 3), 0);
  EXPECT_EQ(names(*baseband_), (Texts{"IQConfigV1_setGains", "BasecardConfigV1_setGains"}));
  EXPECT_EQ(texts(*baseband_, "IQConfigV1_setGains", 3), Texts{"1.3.0=5"});
  EXPECT_EQ(texts(*baseband_, "BasecardConfigV1_setGains", 3), Texts{"1.26.0=6"});
  EXPECT_EQ(texts(*loIf_, "RFConfigV1_setGains", 3), Texts{"1.120.0=7"});

  // LO/IF switches go out reservable with the client ID the LO/IF module gives now.
  const SettingEntry switches[] = {entry(128, 0), entry(1, 120)};
  // The stub hands out 77 as the client ID. The reservable call must carry it as args[3], with its
  // list text in args[4], while 128.0 goes to the IQ front end as an ordinary switch.
  loIf_->setClientID(77);
  clear();
  ASSERT_EQ(setSwitches(rf, switches, 2), 0);
  EXPECT_EQ(texts(*baseband_, "IQConfigV1_setSwitches", 3), Texts{"128.0.0=5"});
  // Within this one setSwitches call, the ID is fetched just before the reservable call, so the ID
  // sent is the one current at the time of sending.
  EXPECT_EQ(names(*loIf_), (Texts{"reservation_getReservationClientID", "RFConfigV1_setReservableSwitches"}));
  auto reservable = loIf_->callsNamed("RFConfigV1_setReservableSwitches");
  ASSERT_EQ(reservable.size(), 1u);
  EXPECT_EQ(reservable[0].args[3].value, 77u);
  EXPECT_STREQ(reservable[0].args[4].text, "1.120.0=5");

  // Of the targets 1, 9, 5 and 3, the IQ front end receives "256 261", the base card "8" and the
  // LO/IF module "1". Target 3 is in no module's list. The message 6 reaches the IQ front end as
  // args[3].
  const int32_t targets[] = {1, 9, 5, 3};
  clear();
  ASSERT_EQ(sendMessage(rf, targets, 4, 6), 0);
  EXPECT_EQ(texts(*baseband_, "IQConfigV1_sendMessage", 4), Texts{"256 261"});
  EXPECT_EQ(texts(*baseband_, "BasecardConfigV1_sendMessage", 4), Texts{"8"});
  EXPECT_EQ(texts(*loIf_, "RFConfigV1_sendMessage", 4), Texts{"1"});
  EXPECT_EQ(baseband_->callsNamed("IQConfigV1_sendMessage")[0].args[3].value, 6u);

  // One DAC record, value 1 with UID 2.0.0, reaches the IQ front end as the pair "2,1": the packed
  // UID first, then the value. The LO/IF stub must hear nothing at all.
  const SettingEntry dac[] = {{1, {2, 0, 0}}};
  clear();
  ASSERT_EQ(setDACs(rf, dac, 1), 0);
  EXPECT_EQ(texts(*baseband_, "IQConfigV1_setCommonMode", 3), Texts{"2,1"});
  EXPECT_EQ(loIf_->callCount(), 0u);

  // Settling records split by UID, and only UIDs are in the texts. 128.40 goes to the LO/IF module
  // and 1.5 to the IQ front end.
  const SettlingEntry settle[] = {{1, 2, {128, 40, 0}}, {1, 2, {1, 5, 0}}};
  clear();
  ASSERT_EQ(setSettling(rf, settle, 2), 0);
  EXPECT_EQ(texts(*baseband_, "IQConfigV1_setSettlingAfterLock", 3), Texts{"1.5.0"});
  EXPECT_EQ(texts(*loIf_, "RFConfigV1_setSettlingAfterLock", 3), Texts{"128.40.0"});
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
}

// Settle waits ask the baseband first: a failing baseband wait leaves the LO/IF module unasked;
// the LO/IF module's settled answer is the caller's.
TEST_F(ConfigFamilies, SettleWaitsAskTheBasebandFirst) {
  void* rf = openFamily<decltype(&RFConfigV1_open)>("RFConfigV1_open", 8);
  // The baseband wait is programmed to return -5. The family hands back that same code, and the
  // LO/IF journal stays empty, which shows that the baseband is asked first and a failure stops
  // there.
  baseband_->program("IQConfigV1_waitUntilSettled", -5, 0, 1, nullptr, nullptr);
  clear();
  EXPECT_EQ(fn<decltype(&RFConfigV1_waitUntilSettled)>("RFConfigV1_waitUntilSettled")(rf, 1, 100), -5);
  EXPECT_EQ(loIf_->callCount(), 0u);
  // The baseband answers not settled and the LO/IF module answers settled. The caller gets true,
  // so the LO/IF answer is the one returned.
  const bool no = false, yes = true;
  baseband_->setOutput("IQConfigV1_isSettled", 2, &no, 1);
  loIf_->setOutput("RFConfigV1_isSettled", 2, &yes, 1);
  bool settled = false;
  EXPECT_EQ(fn<decltype(&RFConfigV1_isSettled)>("RFConfigV1_isSettled")(rf, 200, &settled), 0);
  EXPECT_TRUE(settled);
  // The caller's wait argument 200 reaches the baseband's isSettled unchanged as args[1].
  EXPECT_EQ(baseband_->callsNamed("IQConfigV1_isSettled")[0].args[1].value, 200u);
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
}

// Bad input gets its code and no module hears any part of the call.
TEST_F(ConfigFamilies, BadInputReachesNoModule) {
  void* rf = openFamily<decltype(&RFConfigV1_open)>("RFConfigV1_open", 8);
  // The base-card family is opened with context kind 7.
  void* card = openFamily<decltype(&BasecardConfigV1_open)>("BasecardConfigV1_open", 7);
  // Only the last record is unregistered. The two before it are valid, yet neither module may hear
  // them, so the whole list is checked before anything is sent.
  const SettingEntry lastUnregistered[] = {entry(1, 3), entry(1, 120), entry(1, 25)};
  // 1.120 alone would be accepted. 128.0 belongs to the baseband, and filters go only to the LO/IF
  // module, so the whole list is refused.
  const SettingEntry filtersWithBaseband[] = {entry(1, 120), entry(128, 0)};
  // Route 1 is known and 14 is not. One unknown route refuses the whole message.
  const int32_t unknownRoute[] = {1, 14};
  // 1.3 and 1.26 are both RF-family UIDs. The base-card family's own gains refuse them.
  const SettingEntry rfBasecard[] = {entry(1, 3), entry(1, 26)};
  // Each row wraps one export's real signature behind a common function type, so a single loop can
  // drive six different calls.
  struct Row {
    const char* what;
    int32_t (*call)(void*, void*, const void*);
    void* handle;
    const void* data;
    int32_t code;
  } rows[] = {
      {"unregistered UID", [](void* f, void* h, const void* d) {
         return reinterpret_cast<decltype(&RFConfigV1_setGains)>(f)(h, static_cast<const SettingEntry*>(d), 3);
       }, rf, lastUnregistered, kFault},
      {"LO/IF-only operation with a baseband UID", [](void* f, void* h, const void* d) {
         return reinterpret_cast<decltype(&RFConfigV1_setFilters)>(f)(h, static_cast<const SettingEntry*>(d), 2);
       }, rf, filtersWithBaseband, kInvalid},
      {"unknown message route", [](void* f, void* h, const void* d) {
         return reinterpret_cast<decltype(&RFConfigV1_sendMessage)>(f)(h, static_cast<const int32_t*>(d), 2, 1);
       }, rf, unknownRoute, kFault},
      {"RF message without its target list", [](void* f, void* h, const void*) {
         return reinterpret_cast<decltype(&RFConfigV1_sendMessage)>(f)(h, nullptr, 2, 1);
       }, rf, nullptr, kInvalid},
      {"base-card message without its index list", [](void* f, void* h, const void*) {
         return reinterpret_cast<decltype(&BasecardConfigV1_sendMessage)>(f)(h, nullptr, 3, 1);
       }, card, nullptr, kInvalid},
      {"base-card gains with the RF family's base-card UID", [](void* f, void* h, const void* d) {
         return reinterpret_cast<decltype(&BasecardConfigV1_setGains)>(f)(h, static_cast<const SettingEntry*>(d), 2);
       }, card, rfBasecard, kInvalid},
  };
  // functions[i] must stay aligned with rows[i]. The loop looks each export up by name with dlsym
  // in the loaded library and hands it to the row as an untyped pointer.
  const char* functions[] = {"RFConfigV1_setGains",    "RFConfigV1_setFilters",       "RFConfigV1_sendMessage",
                             "RFConfigV1_sendMessage", "BasecardConfigV1_sendMessage", "BasecardConfigV1_setGains"};
  int i = 0;
  for (const Row& row : rows) {
    clear();
    EXPECT_EQ(row.call(reinterpret_cast<void*>(dlsym(x_.lib, functions[i++])), row.handle, row.data), row.code)
        << row.what;
    // Both journals together must be empty, so a refused call delivers no part of its list to
    // either module.
    EXPECT_EQ(baseband_->callCount() + loIf_->callCount(), 0u) << row.what;
  }
  void* handle = reinterpret_cast<void*>(0x5a5a);
  // An open with a null context is refused with kInvalid.
  EXPECT_EQ(fn<decltype(&RFConfigV1_open)>("RFConfigV1_open")(json_.c_str(), nullptr, &handle), kInvalid);
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
  fn<decltype(&BasecardConfigV1_close)>("BasecardConfigV1_close")(card);
}

// Base cards: the reference clock to both, message indexes translated.
TEST_F(ConfigFamilies, BasecardsShareTheReferenceAndTranslateIndexes) {
  void* card = openFamily<decltype(&BasecardConfigV1_open)>("BasecardConfigV1_open", 7);
  // The caller asks for source 0, option 7 at 20e6.
  const ReferenceClockSetting clock{0, 7, 20e6};
  clear();
  ASSERT_EQ(fn<decltype(&BasecardConfigV1_setReferenceClockSource)>("BasecardConfigV1_setReferenceClockSource")(
                card, 3, 9, &clock),
            0);
  auto ifClock = loIf_->callsNamed("BasecardConfigV1_setReferenceClockSource");
  auto bbClock = baseband_->callsNamed("BasecardConfigV1_setReferenceClockSource");
  ASSERT_EQ(ifClock.size(), 1u);
  ASSERT_EQ(bbClock.size(), 1u);
  // The LO/IF card gets the caller's index 3 and the caller's own setting object, compared by
  // address.
  EXPECT_EQ(ifClock[0].args[1].value, 3u);
  EXPECT_EQ(ifClock[0].args[3].value, reinterpret_cast<uintptr_t>(&clock)) << "the caller's own setting";
  // The baseband card gets a setting built by the family, "1,0,10000000" (source 1, option 0, rate
  // 10 MHz), at index 0 with the caller's 9.
  EXPECT_STREQ(bbClock[0].args[4].text, "1,0,10000000");
  EXPECT_EQ(bbClock[0].args[1].value, 0u);
  EXPECT_EQ(bbClock[0].args[2].value, 9u);

  // Index 3 reaches the baseband card as 3. Index 0 becomes LO/IF indexes 0 and 2 plus baseband
  // index 0. Index 6 reaches neither card.
  const int32_t indexes[] = {3, 0, 6};
  clear();
  ASSERT_EQ(fn<decltype(&BasecardConfigV1_sendMessage)>("BasecardConfigV1_sendMessage")(card, indexes, 3, 4), 0);
  EXPECT_EQ(texts(*loIf_, "BasecardConfigV1_sendMessage", 4), Texts{"0 2"});
  EXPECT_EQ(texts(*baseband_, "BasecardConfigV1_sendMessage", 4), Texts{"3 0"});
  fn<decltype(&BasecardConfigV1_close)>("BasecardConfigV1_close")(card);
}

// LO configuration on the LO/IF module, filters reserved for this client; self-calibration on
// the LO/IF module alone.
TEST_F(ConfigFamilies, LOConfigurationAndSelfCalibrationOnTheLoIfModule) {
  // The LO family opens with context kind 1. The stub's client ID is set to 41 before the filters
  // are sent.
  void* lo = openFamily<decltype(&LOConfigV1_open)>("LOConfigV1_open", 1);
  loIf_->setClientID(41);
  const SettingEntry filters[] = {entry(1, 130)};
  clear();
  ASSERT_EQ(fn<decltype(&LOConfigV1_setFilters)>("LOConfigV1_setFilters")(lo, filters, 1), 0);
  EXPECT_EQ(names(*loIf_), (Texts{"reservation_getReservationClientID", "LOConfigV1_setReservableFilters"}));
  EXPECT_EQ(loIf_->callsNamed("LOConfigV1_setReservableFilters")[0].args[3].value, 41u);
  // args[1] is compared with the caller's array address: the stub receives the caller's list
  // itself.
  EXPECT_EQ(loIf_->callsNamed("LOConfigV1_setReservableFilters")[0].args[1].value,
            reinterpret_cast<uintptr_t>(filters));
  EXPECT_EQ(baseband_->callCount(), 0u);
  fn<decltype(&LOConfigV1_close)>("LOConfigV1_close")(lo);

  // Self-calibration opens with context kind 24. The options text "opts" must reach the LO/IF
  // module as args[1], and the baseband must hear nothing.
  void* cal = openFamily<decltype(&selfcal_open)>("selfcal_open", 24);
  clear();
  ASSERT_EQ(fn<decltype(&selfcal_selfCalibrate)>("selfcal_selfCalibrate")(cal, "opts"), 0);
  EXPECT_EQ(texts(*loIf_, "selfcal_selfCalibrate", 1), Texts{"opts"});
  EXPECT_EQ(baseband_->callCount(), 0u);
  // intermediateSelfTestDevice is answered with -52002 rather than being forwarded.
  EXPECT_EQ(fn<decltype(&selfcal_intermediateSelfTestDevice)>("selfcal_intermediateSelfTestDevice")(cal, nullptr),
            -52002);
  fn<decltype(&selfcal_close)>("selfcal_close")(cal);
  // Even after both closes, the stub still counts one LO and one selfcal object as open. They are
  // released only when the device closes.
  EXPECT_EQ(loIf_->openHandles("LOConfigV1_") + loIf_->openHandles("selfcal_"), 2u)
      << "the module objects stay with the device until it closes";
}

// Opens that name an external LO on a device opened without one are refused.
TEST_F(ConfigFamilies, ExternalLoOnADeviceWithoutOneIsRefused) {
  // This descriptor names an LO resource, but device_ was opened from "u1" without one.
  const std::string withLo = descriptor("u1", "\"lo\":{\"resourceName\":\"LO1\"}");
  void* handle = nullptr;
  EXPECT_EQ(fn<decltype(&LOConfigV1_open)>("LOConfigV1_open")(withLo.c_str(), context(1), &handle), kInvalid);
  EXPECT_EQ(fn<decltype(&BasecardConfigV1_open)>("BasecardConfigV1_open")(withLo.c_str(), context(7), &handle),
            kInvalid);
  EXPECT_EQ(fn<decltype(&selfcal_open)>("selfcal_open")(withLo.c_str(), context(24), &handle), kInvalid);
  // None of the three refused opens writes the handle, so it is still nullptr.
  EXPECT_EQ(handle, nullptr);
}

// A baseband module without daughtercard has no IQ front end: the RF family still opens and
// its IQ share goes nowhere, while the base card keeps its share.
TEST_F(ConfigFamilies, NoDaughtercardMeansNoIQFrontEnd) {
  // The fixture's device is closed, and the module revision's daughtercard text is set to empty
  // before reopening. The reopened device "u2" is therefore opened without a daughtercard.
  close(device_);
  baseband_->setText("rfplat_getModuleRev", "daughtercard", "");
  ASSERT_EQ(open(descriptor("u2"), "ai/0", &device_), 0);
  json_ = descriptor("u2");
  void* rf = openFamily<decltype(&RFConfigV1_open)>("RFConfigV1_open", 8);
  const SettingEntry gains[] = {entry(1, 3), entry(1, 26)};
  clear();
  ASSERT_EQ(fn<decltype(&RFConfigV1_setGains)>("RFConfigV1_setGains")(rf, gains, 2), 0);
  // Only the base card's call is made. 1.3 is dropped without an error, and IQConfigV1_open is
  // never called for this device.
  EXPECT_EQ(names(*baseband_), Texts{"BasecardConfigV1_setGains"});
  EXPECT_EQ(baseband_->callsOf("IQConfigV1_open"), 0u);
  fn<decltype(&RFConfigV1_close)>("RFConfigV1_close")(rf);
}

}  // namespace
