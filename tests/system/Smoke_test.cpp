// The whole system HAL, loaded by name over the real LO/IF module HAL on the simulated driver,
// the baseband stand-in and the signal-generator stand-in: on a device without and with an
// external LO (and in a calibration session), every context kind gives its value and every
// exported family opens, answers one operation and closes; nothing stays open afterwards.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "calindsp.h"
#include "caloutdsp.h"
#include "dataaccess.h"
#include "datapath.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "listmode.h"
#include "meshsync.h"
#include "module/device/DeviceTestSupport.h"
#include "mra.h"
#include "p2p.h"
#include "resampler.h"
#include "rfplat.h"
#include "routinghal.h"
#include "selfcal.h"
#include "settingsHal.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "standins/wavo/WavoControl.h"
#include "system/SystemOverModule.h"
#include "timer.h"
#include "trig.h"
#include "usergen.h"
#include "varnLo.h"
#include "wgen.h"

namespace {

// The loaded system HAL that every KXSMOKE lookup reads. SetUp points it at the fixture's system_.
// The table-coverage test has no fixture, so it opens the library itself before it calls
// families().
void* gSystem = nullptr;

// An export of the loaded system HAL; a missing one fails the test where it is called.
#define KXSMOKE(name) systest::exported<decltype(&name)>(gSystem, #name)

// Selects what SystemSmoke::descriptor adds to the base members. The values also index kDevices
// for the trace labels, so their order must match.
enum Device { kPlain, kWithLo, kCalibration };
// Marks a family whose open takes the JSON descriptor alone: device_getContext is not asked, and
// the open gets a null context.
constexpr int kDescriptorOnly = -1;

// One exported family: the context kind its open takes (or the descriptor alone), the open,
// one operation with the code it gives, and the close.
struct Family {
  // Export prefix with its trailing underscore, e.g. "wgen_". CoversEveryExportedFamily compares
  // these names with the prefixes cut from the exports list, so a misspelt name makes the two sets
  // differ.
  const char* name;
  // Context kind fetched at index 0 before the open, or kDescriptorOnly.
  int kind;
  // Adapts each family's own open to one shape: the result code, with 0 for success, and the
  // handle through the out pointer.
  std::function<int32_t(const char* json, void* context, void** handle)> open;
  // Receives a null handle where present says the family hands out none; its code is compared with
  // expected for the device.
  std::function<int32_t(void* handle)> call;
  std::function<void(void*)> close;
  // Whether the family hands out a handle on this device (the calibration DSP blocks only in
  // a calibration session) and the code of the operation there.
  std::function<bool(Device)> present = [](Device) { return true; };
  // By default every family opens a handle and its operation gives 0 on every device; only the
  // calibration DSP rows override these.
  std::function<int32_t(Device)> expected = [](Device) { return 0; };
};

// Return-code families whose open is (descriptor, context, handle out).
template <class Open, class Close>
Family plain(const char* name, int kind, Open open, std::function<int32_t(void*)> call, Close close) {
  // Captures the typed open and close exports by value and wraps them in the uniform signatures;
  // present and expected keep their defaults.
  return Family{
      name, kind,
      [open](const char* json, void* context, void** handle) { return open(json, context, handle); }, call,
      [close](void* h) { close(h); }};
}

// Builds a fresh table on each call and resolves every export through gSystem while doing so, so
// gSystem must already be loaded. A missing export fails the test at lookup and leaves a null
// function in its row.
std::vector<Family> families() {
  // One gain for each member: the LO/IF module's RF front end, the baseband's IQ path and base card.
  static const SettingEntry gains[] = {{5, {1, 3, 0}}, {6, {1, 26, 0}}, {0x01020304, {1, 120, 0}}};
  // Static for the same reason: the basecard operation reads it when the row is run, long after
  // the table is built.
  static const ReferenceClockSetting pxi = {2, 0, 0};
  std::vector<Family> rows;
  // Opens from the descriptor with an empty second argument and no context; its operation reads
  // the serial into a zeroed 64-byte buffer.
  rows.push_back(Family{"rfplat_", kDescriptorOnly,
                        [](const char* json, void*, void** h) { return KXSMOKE(rfplat_open)(json, "", h); },
                        [](void* h) {
                          char serial[64] = {};
                          return KXSMOKE(rfplat_getSerialNumber)(h, nullptr, serial, sizeof serial);
                        },
                        [](void* h) { KXSMOKE(rfplat_close)
                                      (h); }});
  rows.push_back(plain(
      "RFConfigV1_", 8, KXSMOKE(RFConfigV1_open),
      [](void* h) { return KXSMOKE(RFConfigV1_setGains)(h, gains, 3); }, KXSMOKE(RFConfigV1_close)));
  rows.push_back(plain(
      "LOConfigV1_", 1, KXSMOKE(LOConfigV1_open),
      [](void* h) { return KXSMOKE(LOConfigV1_setSynthOutputEnable)(h, 0, true); },
      KXSMOKE(LOConfigV1_close)));
  rows.push_back(plain(
      "BasecardConfigV1_", 7, KXSMOKE(BasecardConfigV1_open),
      [](void* h) { return KXSMOKE(BasecardConfigV1_setReferenceClockSource)(h, 0, 0, &pxi); },
      KXSMOKE(BasecardConfigV1_close)));
  Family selfcal = plain(
      "selfcal_", 24, KXSMOKE(selfcal_open),
      [](void* h) { return KXSMOKE(selfcal_selfCalibrate)(h, "PXI_Clk"); }, KXSMOKE(selfcal_close));
  rows.push_back(selfcal);
  // This open returns the handle instead of filling an out pointer and reports through
  // kxerr_Status, so the adapter stores the returned value and hands back status.code.
  rows.push_back(Family{"varnLo_", 31,
                        [](const char* json, void* context, void** h) {
                          // Status starts with code 0, so a call that leaves it untouched reads as
                          // success.
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          *h = KXSMOKE(varnLo_open)(json, context, &status);
                          return status.code;
                        },
                        [](void* h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(varnLo_deploy)(h, 0, &status);
                          return status.code;
                        },
                        [](void* h) { KXSMOKE(varnLo_close)
                                      (h); }});
  rows.push_back(Family{"settingsHal_", 30,
                        [](const char* json, void* context, void** h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(settingsHal_open)(json, context, h, &status);
                          return status.code;
                        },
                        [](void* h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          // A non-null array of two zeroed words is passed with a count of 0, so
                          // the deploy is given nothing to apply.
                          const uint64_t none[2] = {};
                          KXSMOKE(settingsHal_deploy)(h, none, 0, &status);
                          return status.code;
                        },
                        [](void* h) { KXSMOKE(settingsHal_close)
                                      (h); }});
  rows.push_back(plain(
      "reservation_", 28, KXSMOKE(reservation_open),
      [](void* h) {
        uint32_t client = 0;
        const int32_t code = KXSMOKE(reservation_getReservationClientID)(h, &client);
        return code == 0 && client != 42 ? -1 : code;
      },
      KXSMOKE(reservation_close)));
  rows.push_back(Family{"da_", 32,
                        [](const char* json, void* context, void** h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(da_open)(json, context, h, &status);
                          return status.code;
                        },
                        [](void* h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          uint64_t count = 0;
                          KXSMOKE(da_getAccessors)(h, nullptr, &count, &status);
                          const int32_t code = status.code;
                          // A zero code that reports no accessors becomes -1, so an empty accessor
                          // list fails the row; the call passes a null list and reads only the
                          // count.
                          return code == 0 && count == 0 ? -1 : code;
                        },
                        [](void* h) { KXSMOKE(da_close)
                                      (h); }});
  rows.push_back(plain(
      "mra_", 13, KXSMOKE(mra_open),
      [](void* h) {
        alignas(8) unsigned char traits[1024] = {};
        return KXSMOKE(mra_getTraits)(h, traits, 0);
      },
      KXSMOKE(mra_close)));
  rows.push_back(Family{"wgen_", 15,
                        [](const char* json, void* context, void** h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(wgen_open)(json, context, h, &status);
                          return status.code;
                        },
                        [](void* h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          uint32_t size = 0;
                          KXSMOKE(wgen_getMaximumWaveformSizeInSamples)(h, &size, &status);
                          return status.code;
                        },
                        [](void* h) { KXSMOKE(wgen_close)
                                      (h); }});
  rows.push_back(plain(
      "datapath_", 0, KXSMOKE(datapath_open), [](void* h) { return KXSMOKE(datapath_checkStatus)(h, 0); },
      KXSMOKE(datapath_close)));
  rows.push_back(plain(
      "p2p_", 17, KXSMOKE(p2p_open),
      [](void* h) {
        uint64_t endpoints = 0;
        return KXSMOKE(p2p_getNumEndpointsAvailable)(h, &endpoints);
      },
      KXSMOKE(p2p_close)));
  rows.push_back(plain(
      "trig_", 10, KXSMOKE(trig_open),
      [](void* h) {
        int32_t id = 0;
        return KXSMOKE(trig_getTriggerID)(h, 0, &id);
      },
      KXSMOKE(trig_close)));
  rows.push_back(plain(
      "timer_", 23, KXSMOKE(timer_open),
      [](void* h) {
        uint8_t traits = 0;
        return KXSMOKE(timer_getTraits)(h, &traits);
      },
      KXSMOKE(timer_close)));
  rows.push_back(plain(
      "meshsync_", 19, KXSMOKE(meshsync_open),
      [](void* h) { return KXSMOKE(meshsync_enableMeshMeasurement)(h); }, KXSMOKE(meshsync_close)));
  rows.push_back(plain(
      "resampler_", 2, KXSMOKE(resampler_open),
      [](void* h) {
        int32_t type = 0;
        return KXSMOKE(resampler_getType)(h, &type);
      },
      KXSMOKE(resampler_close)));
  Family calIn = plain(
      "calindsp_", 12, KXSMOKE(calindsp_open), [](void* h) { return KXSMOKE(calindsp_clearErrors)(h); },
      KXSMOKE(calindsp_close));
  Family calOut = plain(
      "caloutdsp_", 14, KXSMOKE(caloutdsp_open),
      [](void* h) { return KXSMOKE(caloutdsp_setStaticIValue)(h, 0.25); }, KXSMOKE(caloutdsp_close));
  // Both calibration DSP rows get the same overrides before they are copied into the table. The
  // assignments must come first, because rows holds copies and not pointers.
  for (Family* f : {&calIn, &calOut}) {
    // Outside a calibration session the open hands out no object, and a call on none is refused.
    f->present = [](Device d) { return d == kCalibration; };
    // Outside a calibration session the open still gives 0 but leaves the handle null, and the
    // operation on that null handle must give -52005.
    f->expected = [](Device d) { return d == kCalibration ? 0 : -52005; };
    rows.push_back(*f);
  }
  rows.push_back(Family{"digitaloffset_", 5,
                        [](const char* json, void* context, void** h) {
                          // This open takes its context as text, so the pointer from
                          // device_getContext is cast. Kind 5 yields "DSPDigitalOffset", as
                          // EveryContextKind checks.
                          return KXSMOKE(digitaloffset_open)(json, static_cast<const char*>(context), h);
                        },
                        [](void* h) {
                          DigitalOffsetTraits traits{};
                          return KXSMOKE(digitaloffset_getTraits)(h, &traits);
                        },
                        [](void* h) { KXSMOKE(digitaloffset_close)
                                      (h); }});
  rows.push_back(plain(
      "digitalgain_", 9, KXSMOKE(digitalgain_open),
      [](void* h) { return KXSMOKE(digitalgain_sendMessage)(h, 1); }, KXSMOKE(digitalgain_close)));
  rows.push_back(plain(
      "equalizer_", 6, KXSMOKE(equalizer_open),
      [](void* h) {
        EqualizerTraits traits{};
        return KXSMOKE(equalizer_getTraits)(h, &traits);
      },
      KXSMOKE(equalizer_close)));
  rows.push_back(plain(
      "freqshift_", 3, KXSMOKE(freqshift_open),
      [](void* h) {
        FxpConfig config{};
        return KXSMOKE(freqshift_getPhaseFxpConfig)(h, &config);
      },
      KXSMOKE(freqshift_close)));
  rows.push_back(plain(
      "impairments_", 4, KXSMOKE(impairments_open),
      [](void* h) { return KXSMOKE(impairments_sendMessage)(h, 1); }, KXSMOKE(impairments_close)));
  rows.push_back(plain(
      "iqDataTrigger_", 16, KXSMOKE(iqDataTrigger_open),
      [](void* h) { return KXSMOKE(iqDataTrigger_sendMessage)(h, 0); }, KXSMOKE(iqDataTrigger_close)));
  rows.push_back(plain(
      "iqmanip_", 18, KXSMOKE(iqmanip_open),
      [](void* h) { return KXSMOKE(iqmanip_programScaleDataByTwo)(h, 1); }, KXSMOKE(iqmanip_close)));
  rows.push_back(plain(
      "usergen_", 21, KXSMOKE(usergen_open), [](void* h) { return KXSMOKE(usergen_abort)(h); },
      KXSMOKE(usergen_close)));
  rows.push_back(plain(
      "listmode_", 22, KXSMOKE(listmode_open),
      [](void* h) {
        bool done = false;
        return KXSMOKE(listmode_readListIsDone)(h, &done);
      },
      KXSMOKE(listmode_close)));
  rows.push_back(Family{"routinghal_", 25,
                        [](const char* json, void* context, void** h) {
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(routinghal_open)(json, context, h, &status);
                          return status.code;
                        },
                        [](void* h) {
                          // Applies the (empty) staged routes of both modules.
                          kxerr_Status status{0, 0, nullptr, nullptr};
                          KXSMOKE(routinghal_sendMessage)(h, 2, &status);
                          return status.code;
                        },
                        [](void* h) { KXSMOKE(routinghal_close)
                                      (h); }});
  return rows;
}

// Fixture over SystemOverModule, which supplies system_, baseband_, rfPlatform_, systemDevice_ and
// members().
class SystemSmoke : public systest::SystemOverModule {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SystemOverModule::SetUp());
    gSystem = system_;
    // The reservation row expects this ID back from reservation_getReservationClientID.
    baseband_->setClientID(42);
    kxwavosim::reset();
    // The factory asks whether the daughtercard is fitted.
    rfPlatform_->setModuleRevision(2, 1);
  }

  // Every device gets the baseband resource. kWithLo adds the external LO member, and kCalibration
  // sets isCalSession to the quoted JSON string "true", not a boolean.
  std::string descriptor(Device d) const {
    devtest::Members m = members();
    m["bb"] = "{\"resourceName\":\"BB1\"}";
    if (d == kWithLo) m["lo"] = "{\"resourceName\":\"LO1\"}";
    if (d == kCalibration) m["isCalSession"] = "\"true\"";
    return devtest::toJson(m);
  }
};

const char* const kDevices[] = {"plain", "with external LO", "calibration session"};

// Every kind gives its value; the objects are the session's own, the same on every request.
TEST_F(SystemSmoke, EveryContextKind) {
  // Only the two non-calibration devices are checked here.
  for (Device d : {kPlain, kWithLo}) {
    SCOPED_TRACE(kDevices[d]);
    // The instance text "ai/0" given here is what kinds 0, 22 and 37 must hand back.
    ASSERT_EQ(KXSMOKE(device_open)(descriptor(d).c_str(), "ai/0", &systemDevice_), 0);
    // After a failed expectation it returns the pointer it got instead of stopping, so the
    // remaining kinds are still checked.
    auto context = [&](uint32_t kind, uint8_t index = 0) {
      void* c = nullptr;
      EXPECT_EQ(KXSMOKE(device_getContext)(systemDevice_, kind, index, &c), 0) << "kind " << kind;
      return c;
    };
    struct Text {
      uint32_t kind;
      const char* text;
    } texts[] = {{5, "DSPDigitalOffset"},
                 {29, "ao/0"},
                 {33, "ADCDigitalOffset"},
                 {0, "ai/0"},
                 {22, "ai/0"},
                 {37, "ai/0"}};
    // Text kinds must give a non-null C string equal in content to the listed text.
    for (const Text& t : texts) {
      const void* c = context(t.kind);
      ASSERT_NE(c, nullptr) << t.kind;
      EXPECT_STREQ(static_cast<const char*>(c), t.text) << "kind " << t.kind;
    }
    // Object kinds must give a non-null pointer, and a second request for the same kind must
    // return the same pointer.
    for (uint32_t kind : {6u, 26u, 27u, 28u, 32u}) {
      void* first = context(kind);
      EXPECT_NE(first, nullptr) << "kind " << kind;
      EXPECT_EQ(context(kind), first) << "kind " << kind;
    }
    // Kind 9 is indexed: index 0 and index 1 give different objects, and repeating index 1 gives
    // the same object again.
    void* gain0 = context(9, 0);
    void* gain1 = context(9, 1);
    EXPECT_NE(gain0, nullptr);
    EXPECT_NE(gain0, gain1) << "one digital-gain object per index";
    EXPECT_EQ(context(9, 1), gain1);
    KXSMOKE(device_close)(systemDevice_);
    // Cleared after the close so that systemDevice_ never holds a device that is already closed.
    systemDevice_ = nullptr;
  }
}

// The table covers every family the library exports (the device functions have tests of
// their own), so a family added to the exports list gets its row here.
TEST(SystemSmokeTable, CoversEveryExportedFamily) {
  // Blank lines and lines starting with '#' are skipped. Each name is cut after its first
  // underscore, e.g. "wgen_open" becomes "wgen_". A name with no underscore gives npos + 1 = 0, so
  // the empty string is inserted. The device_ family is left out.
  std::set<std::string> exported;
  std::ifstream list(KXSMOKE_EXPORTS_LIST);
  ASSERT_TRUE(list.good());
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string family = line.substr(0, line.find('_') + 1);
    if (family != "device_") exported.insert(family);
  }
  std::set<std::string> covered;
  // There is no fixture here, so the library is opened directly; families() needs gSystem set
  // before it resolves its exports.
  gSystem = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(gSystem, nullptr) << dlerror();
  for (const Family& f : families()) covered.insert(f.name);
  // Set equality fails both on a row with no export prefix and on an exported family with no row.
  // Duplicate names collapse into one entry.
  EXPECT_EQ(covered, exported);
}

// Every exported family on each kind of device: open, one operation, close; after the
// device's close no handle stays open in either module nor in the external LO's driver.
TEST_F(SystemSmoke, EveryFamilyOpensAnswersAndCloses) {
  // Built once and reused for all three devices; its exports resolve through gSystem, which SetUp
  // has already set.
  const std::vector<Family> rows = families();
  for (Device d : {kPlain, kWithLo, kCalibration}) {
    SCOPED_TRACE(kDevices[d]);
    const std::string json = descriptor(d);
    ASSERT_EQ(KXSMOKE(device_open)(json.c_str(), "ai/0", &systemDevice_), 0);
    EXPECT_EQ(kxwavosim::openSessions(), d == kWithLo ? 1u : 0u);
    for (const Family& f : rows) {
      SCOPED_TRACE(f.name);
      void* context = nullptr;
      if (f.kind != kDescriptorOnly) {
        ASSERT_EQ(KXSMOKE(device_getContext)(systemDevice_, f.kind, 0, &context), 0);
      }
      void* handle = nullptr;
      // The open must give 0 on every device, even where it hands out no handle.
      ASSERT_EQ(f.open(json.c_str(), context, &handle), 0);
      // A handle must exist exactly when present(d) says so, so the calibration DSP rows must give
      // a null handle outside a calibration session.
      EXPECT_EQ(handle != nullptr, f.present(d));
      // The operation runs even on a null handle; that is where the refusal code is expected.
      EXPECT_EQ(f.call(handle), f.expected(d));
      // Close is called on every handle, null or not.
      f.close(handle);
    }
    KXSMOKE(device_close)(systemDevice_);
    systemDevice_ = nullptr;
    EXPECT_EQ(baseband_->openHandles(nullptr), 0u);
    EXPECT_EQ(kxwavosim::openSessions(), 0u);
  }
}

}  // namespace
