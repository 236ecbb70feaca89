// The DSP families of the system HAL (resampler, frequency shift, impairments, IQ data
// trigger, digital offset and gain, equalizer, IQ manipulation, calibration DSP), loaded by
// name over the baseband stand-in: the order of the checks, the message values accepted and
// the codes that reach the module, the caller's records on every failure, the contexts that
// become handles, and the calibration blocks with and without a calibration session.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calindsp.h"
#include "caloutdsp.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "resampler.h"
#include "system/SystemExports.h"
#include "system/binding/BindingNames.h"

using systest::StandinSystem;

namespace {

// Sentinel put into an out-variable before a call that must fail, so the check afterwards can tell
// whether the call wrote it; the shown code never dereferences it.
void* const kUntouched = reinterpret_cast<void*>(0x5a5a);
// The code every exported operation must give for a NULL handle or pointer, a refused message
// code, or a rejected descriptor or context text.
constexpr int32_t kInvalid = -52005;

// Lists every exported name this file loads: the KXSYS_NAMES_ lists of eight families, the
// calindsp names spelled out, then the caloutdsp names through KXTEST_CALOUT. A name added here
// both becomes a field of DSPExports and must be found by dlsym, or SetUp fails.
#define KXTEST_DSP_FAMILIES(X)                                                                    \
  KXSYS_NAMES_resampler(X) KXSYS_NAMES_freqshift(X) KXSYS_NAMES_impairments(X)                    \
      KXSYS_NAMES_iqDataTrigger(X) KXSYS_NAMES_digitaloffset(X) KXSYS_NAMES_digitalgain(X)        \
          KXSYS_NAMES_equalizer(X) KXSYS_NAMES_iqmanip(X) X(calindsp_open) X(calindsp_close)      \
              X(calindsp_setMeasurementSettings) X(calindsp_sendMessage) X(calindsp_readMeasurements) \
                  X(calindsp_clearErrors) X(calindsp_readRawIQData) KXTEST_CALOUT(X)
// Defined after KXTEST_DSP_FAMILIES, which still works because macros expand where they are used,
// at the field and lookup lines below, after both definitions exist.
#define KXTEST_CALOUT(X)                                                                          \
  X(caloutdsp_open) X(caloutdsp_close) X(caloutdsp_setStaticIValue) X(caloutdsp_setStaticQValue) \
      X(caloutdsp_setStaticIQEnable) X(caloutdsp_sendMessage)

// One function pointer per listed name, typed with decltype(&::name) from the family headers, so
// every call in the tests is type-checked against the declared signature.
struct DSPExports {
#define KXTEST_FIELD(name) decltype(&::name) name = nullptr;
  KXTEST_DSP_FAMILIES(KXTEST_FIELD)
#undef KXTEST_FIELD
  void load(void* lib) {
// ASSERT_NE returns from load at the first symbol dlsym cannot find and names it in the message.
// Later fields then stay nullptr, which is why SetUp wraps load in ASSERT_NO_FATAL_FAILURE.
#define KXTEST_LOOKUP(name)                                   \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
  ASSERT_NE(reinterpret_cast<void*>(name), nullptr) << #name;
    KXTEST_DSP_FAMILIES(KXTEST_LOOKUP)
#undef KXTEST_LOOKUP
  }
};

// Byte comparison used after a failing getter to prove the caller's record kept every byte it held
// before the call.
bool sameBytes(const void* a, const void* b, size_t n) { return memcmp(a, b, n) == 0; }

// Fixture over StandinSystem, which supplies x_, baseband_, descriptor, open, close and
// handlesOpen. It adds the loaded DSP exports and one open device per test.
class DSPFamilies : public StandinSystem {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since load reads x_.lib from it.
    ASSERT_NO_FATAL_FAILURE(StandinSystem::SetUp());
    ASSERT_NO_FATAL_FAILURE(d_.load(x_.lib));
  }
  void openDevice(const std::string& more = "", const char* instance = "ai/0") {
    // The descriptor is kept in json_ because every later family open passes json_.c_str() for the
    // same device.
    json_ = descriptor("u1", more);
    ASSERT_EQ(open(json_, instance, &device_), 0);
  }
  template <class Open>
  void* familyHandle(Open open) {
    void* handle = nullptr;
    EXPECT_EQ(open(json_.c_str(), device_, &handle), 0);
    return handle;
  }
  // Fetches the device's context of a kind and index through the exported device_getContext. It
  // gives nullptr if that call fails.
  void* context(uint32_t kind, uint8_t index = 0) {
    void* c = nullptr;
    EXPECT_EQ(x_.device_getContext(device_, kind, index, &c), 0);
    return c;
  }
  // The baseband journal's records for one function name. Each record's args[0] is the handle, and
  // args[1] onwards are the further arguments as the module received them.
  std::vector<kxmodsim_Call> calls(const char* function) { return baseband_->callsNamed(function); }

  DSPExports d_;
  std::string json_;
  void* device_ = nullptr;
};

// One exported operation: how to call it with valid arguments, with each pointer argument
// NULL in turn, and the baseband function it must reach.
struct Row {
  const char* exported;
  // With nullptr, the row must give -52005 even with a valid handle.
  const char* baseband;  // nullptr: reaches nothing in the library (a refused value)
  // Performs the operation with valid non-handle arguments. checkRows calls it with nullptr to
  // test the NULL handle, and with the real handle otherwise.
  std::function<int32_t(void*)> call;
  // One closure per pointer argument, each passing NULL for that argument alone. It is empty for
  // operations with no pointer arguments.
  std::vector<std::function<int32_t(void*)>> withNull;
};

// Every row: a NULL handle and each NULL pointer give -52005 with nothing called; valid
// arguments reach the module once; a failure in the module comes back as its code. Gives
// the module's call of each row that reaches it, by the row's name.
std::map<std::string, kxmodsim_Call> checkRows(kxmodsim::Control& sim, void* handle, const std::vector<Row>& rows) {
  std::map<std::string, kxmodsim_Call> reached;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exported);
    // The journal is cleared per row, so the counts below see only this row's calls.
    sim.clearJournal();
    EXPECT_EQ(row.call(nullptr), kInvalid);
    for (const auto& nullCall : row.withNull) EXPECT_EQ(nullCall(handle), kInvalid);
    // The NULL-handle call and every NULL-pointer call have run by now, and the count must still
    // be zero.
    EXPECT_EQ(sim.callCount(), 0u) << "nothing reaches the module";
    // Refused values, such as message codes a family does not accept, must fail with -52005 even
    // on a valid handle, and still reach nothing.
    if (row.baseband == nullptr) {
      EXPECT_EQ(row.call(handle), kInvalid);
      EXPECT_EQ(sim.callCount(), 0u);
      continue;
    }
    EXPECT_EQ(row.call(handle), 0);
    const auto calls = sim.callsNamed(row.baseband);
    // Exactly one module call per successful operation.
    EXPECT_EQ(calls.size(), 1u);
    // Guards calls[0] when the row reached nothing, which the check above has already reported.
    if (calls.empty()) continue;
    // Keyed by the row's exported label, not the baseband name. That way "resampler_sendMessage 1"
    // and other rows sharing one module function keep separate records.
    reached[row.exported] = calls[0];
    // The module's function is programmed to return -7, and that negative code must pass back to
    // the caller unchanged.
    sim.program(row.baseband, -7, 0, 1, nullptr, nullptr);
    EXPECT_EQ(row.call(handle), -7);
    // A positive module code (5) must come back as 0.
    sim.program(row.baseband, 5, 0, 1, nullptr, nullptr);
    EXPECT_EQ(row.call(handle), 0) << "a warning is dropped";
  }
  return reached;
}

TEST_F(DSPFamilies, ResamplerChecksMessagesAndWidths) {
  openDevice();
  // resampler_open takes the stored descriptor and the device. A second open on the same device
  // must give the same pointer.
  void* r = familyHandle(d_.resampler_open);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(familyHandle(d_.resampler_open), r) << "one object per device";
  int32_t type = 0;
  FxpConfig config;
  IntegerFactorRange factorRange{};
  IntegerPowerRange powerRange{};
  // Four entries, matching the capacity 4 passed to getSupportedRatios.
  RationalFactor ratios[4] = {};
  uint32_t count = 0;
  FxpValue value{};
  RationalFactor factor{3, 2};
  // Message rows: only code 1 reaches resampler_sendMessage, while 0 and 2 are refused with
  // nothing called.
  auto seen = checkRows(*baseband_, r,
            {
                {"resampler_getType", "resampler_getType", [&](void* h) { return d_.resampler_getType(h, &type); },
                 {[&](void* h) { return d_.resampler_getType(h, nullptr); }}},
                {"resampler_getFractionalResampleRateFxpConfig", "resampler_getFractionalResampleRateFxpConfig",
                 [&](void* h) { return d_.resampler_getFractionalResampleRateFxpConfig(h, &config); },
                 {[&](void* h) { return d_.resampler_getFractionalResampleRateFxpConfig(h, nullptr); }}},
                {"resampler_getIntegerFactorSupportedRange", "resampler_getIntegerFactorSupportedRange",
                 [&](void* h) { return d_.resampler_getIntegerFactorSupportedRange(h, &factorRange); },
                 {[&](void* h) { return d_.resampler_getIntegerFactorSupportedRange(h, nullptr); }}},
                {"resampler_getIntegerPowerSupportedRange", "resampler_getIntegerPowerSupportedRange",
                 [&](void* h) { return d_.resampler_getIntegerPowerSupportedRange(h, &powerRange); },
                 {[&](void* h) { return d_.resampler_getIntegerPowerSupportedRange(h, nullptr); }}},
                {"resampler_getSupportedRatios", "resampler_getSupportedRatios",
                 [&](void* h) { return d_.resampler_getSupportedRatios(h, ratios, 4, &count); },
                 {[&](void* h) { return d_.resampler_getSupportedRatios(h, nullptr, 4, &count); },
                  [&](void* h) { return d_.resampler_getSupportedRatios(h, ratios, 4, nullptr); }}},
                {"resampler_getFractionalInputSampleDelayFxpConfig",
                 "resampler_getFractionalInputSampleDelayFxpConfig",
                 [&](void* h) { return d_.resampler_getFractionalInputSampleDelayFxpConfig(h, &config); },
                 {[&](void* h) { return d_.resampler_getFractionalInputSampleDelayFxpConfig(h, nullptr); }}},
                {"resampler_getResamplerDirection", "resampler_getResamplerDirection",
                 [&](void* h) { return d_.resampler_getResamplerDirection(h, &type); },
                 {[&](void* h) { return d_.resampler_getResamplerDirection(h, nullptr); }}},
                {"resampler_deployFractionalResampleRate", "resampler_deployFractionalResampleRate",
                 [&](void* h) { return d_.resampler_deployFractionalResampleRate(h, &value); },
                 {[&](void* h) { return d_.resampler_deployFractionalResampleRate(h, nullptr); }}},
                {"resampler_deployIntegerResampleFactor", "resampler_deployIntegerResampleFactor",
                 [&](void* h) { return d_.resampler_deployIntegerResampleFactor(h, 0x123456789ull); },
                 {}},
                {"resampler_deployIntegerPowerExponent", "resampler_deployIntegerPowerExponent",
                 [&](void* h) { return d_.resampler_deployIntegerPowerExponent(h, 0xFFFF); },
                 {}},
                {"resampler_deployRationalResampleFactor", "resampler_deployRationalResampleFactor",
                 [&](void* h) { return d_.resampler_deployRationalResampleFactor(h, &factor); },
                 {[&](void* h) { return d_.resampler_deployRationalResampleFactor(h, nullptr); }}},
                {"resampler_deployFractionalInputSampleDelay", "resampler_deployFractionalInputSampleDelay",
                 [&](void* h) { return d_.resampler_deployFractionalInputSampleDelay(h, &value); },
                 {[&](void* h) { return d_.resampler_deployFractionalInputSampleDelay(h, nullptr); }}},
                {"resampler_sendMessage 1", "resampler_sendMessage",
                 [&](void* h) { return d_.resampler_sendMessage(h, 1); },
                 {}},
                {"resampler_sendMessage 0", nullptr, [&](void* h) { return d_.resampler_sendMessage(h, 0); }, {}},
                {"resampler_sendMessage 2", nullptr, [&](void* h) { return d_.resampler_sendMessage(h, 2); }, {}},
            });
  // Widths and values as the module receives them.
  const auto exponent = seen["resampler_deployIntegerPowerExponent"].args[1];
  // The exponent 0xFFFF arrives as a 2-byte argument holding 0xFFFF, so it is widened as unsigned.
  EXPECT_EQ(exponent.width, 2u);
  EXPECT_EQ(exponent.value, 0xFFFFu) << "unsigned, not -1";
  const auto factorArg = seen["resampler_deployIntegerResampleFactor"].args[1];
  // 0x123456789 needs more than 32 bits, so an 8-byte width and the full value show the factor is
  // not truncated.
  EXPECT_EQ(factorArg.width, 8u);
  EXPECT_EQ(factorArg.value, 0x123456789ull);
  EXPECT_EQ(seen["resampler_sendMessage 1"].args[1].value, 1u);
  const auto ratiosCall = seen["resampler_getSupportedRatios"];
  // Unlike the deploy records, the ratio array, its capacity and the count pointer reach the
  // module as the caller's own addresses and value.
  EXPECT_EQ(ratiosCall.args[1].value, reinterpret_cast<uintptr_t>(ratios)) << "the caller's array itself";
  EXPECT_EQ(ratiosCall.args[2].value, 4u);
  EXPECT_EQ(ratiosCall.args[3].value, reinterpret_cast<uintptr_t>(&count));
  // Copy in: the module sees a copy holding the caller's values.
  EXPECT_NE(seen["resampler_deployRationalResampleFactor"].args[1].value,
            reinterpret_cast<uintptr_t>(&factor));
}

// Getters: what the module writes reaches the caller; fields it leaves alone come back as
// given; after a failure the caller's record and variables are exactly as they were.
TEST_F(DSPFamilies, GetterRecordsInAndOut) {
  openDevice();
  void* r = familyHandle(d_.resampler_open);
  // The module writes only the first two bytes of the format.
  const uint8_t head[2] = {1, 40};
  // From now on the module writes the two bytes of head into the first pointer argument of this
  // getter.
  baseband_->setOutput("resampler_getFractionalResampleRateFxpConfig", 1, head, sizeof head);
  // Starting from (0, 9, -77), the two written bytes give isSigned 1 and wordLength 40, while
  // integerWordLength keeps -77 because the module leaves it alone.
  FxpConfig config(0, 9, -77);
  ASSERT_EQ(d_.resampler_getFractionalResampleRateFxpConfig(r, &config), 0);
  EXPECT_EQ(config.isSigned, 1);
  EXPECT_EQ(config.wordLength, 40);
  EXPECT_EQ(config.integerWordLength, -77);
  // Same output programmed, but the call now fails with -3. The record must come back byte for
  // byte as before, so nothing written on a failed call reaches the caller.
  baseband_->program("resampler_getFractionalResampleRateFxpConfig", -3, 0, 1, nullptr, nullptr);
  FxpConfig before(0, 9, -77);
  config = before;
  EXPECT_EQ(d_.resampler_getFractionalResampleRateFxpConfig(r, &config), -3);
  EXPECT_TRUE(sameBytes(&config, &before, sizeof config));

  const int32_t written = 6;
  // An int32 written by the module (6) must land in the caller's variable.
  baseband_->setOutput("resampler_getType", 1, &written, sizeof written);
  int32_t type = -1;
  ASSERT_EQ(d_.resampler_getType(r, &type), 0);
  EXPECT_EQ(type, 6);
  baseband_->program("resampler_getType", -1, 0, 1, nullptr, nullptr);
  // Set to 42 before the failing call, so any write would show.
  type = 42;
  EXPECT_EQ(d_.resampler_getType(r, &type), -1);
  EXPECT_EQ(type, 42);
  // A library that answers without writing gives 0, not what the stack held.
  baseband_->setOutput("resampler_getResamplerDirection", 1, nullptr, 0);
  int32_t direction = 42;
  ASSERT_EQ(d_.resampler_getResamplerDirection(r, &direction), 0);
  EXPECT_EQ(direction, 0);

  void* o = nullptr;
  // The digital offset family opens by context text instead of device, and "DSPDigitalOffset" is
  // one of the accepted texts.
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), "DSPDigitalOffset", &o), 0);
  OffsetFxpConfigs offsets{FxpConfig(1, 2, 3), FxpConfig(4, 5, 6)};
  const OffsetFxpConfigs offsetsBefore = offsets;
  baseband_->setOutput("digitaloffset_getFxpConfigs", 1, head, sizeof head);
  // Output and a failure together. The failing call must leave both records unchanged, and the
  // test expects the call after it to succeed.
  baseband_->program("digitaloffset_getFxpConfigs", -9, 0, 1, nullptr, nullptr);
  EXPECT_EQ(d_.digitaloffset_getFxpConfigs(o, &offsets), -9);
  EXPECT_TRUE(sameBytes(&offsets, &offsetsBefore, sizeof offsets));
  ASSERT_EQ(d_.digitaloffset_getFxpConfigs(o, &offsets), 0);
  // The two head bytes reach only the i record: its wordLength becomes 40, while q keeps the 5 it
  // was built with.
  EXPECT_EQ(offsets.i.wordLength, 40);
  EXPECT_EQ(offsets.q.wordLength, 5);
}

TEST_F(DSPFamilies, BlockFamiliesChecksAndMessages) {
  openDevice();
  void* s = familyHandle(d_.freqshift_open);
  void* i = familyHandle(d_.impairments_open);
  void* t = familyHandle(d_.iqDataTrigger_open);
  void* m = familyHandle(d_.iqmanip_open);
  void* o = nullptr;
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), "DSPDigitalOffset", &o), 0);
  // Frequency shift is the first shifter's: the module was asked for kind 3, index 0.
  bool askedForShifter = false;
  // The journal has not been cleared since openDevice, so it still holds the context lookups done
  // by the opens above. One of them must carry kind 3 and index 0.
  for (const auto& c : calls("device_getContext")) askedForShifter |= c.args[1].value == 3 && c.args[2].value == 0;
  EXPECT_TRUE(askedForShifter);
  FxpConfig config;
  FxpValue value{};
  ImpairmentsFxpConfigs impairmentsConfigs{};
  ImpairmentsSettings impairments{};
  PowerEdgeFxpConfigs edgeConfigs{};
  PowerEdgeSettings edge{};
  OffsetFxpConfigs offsetConfigs{};
  OffsetSettings offsets{};
  DigitalOffsetTraits traits{};
  // freqshift accepts message 1 and refuses 0.
  auto seenS = checkRows(*baseband_, s,
            {
                {"freqshift_getFrequencyShiftFxpConfig", "freqshift_getFrequencyShiftFxpConfig",
                 [&](void* h) { return d_.freqshift_getFrequencyShiftFxpConfig(h, &config); },
                 {[&](void* h) { return d_.freqshift_getFrequencyShiftFxpConfig(h, nullptr); }}},
                {"freqshift_getPhaseFxpConfig", "freqshift_getPhaseFxpConfig",
                 [&](void* h) { return d_.freqshift_getPhaseFxpConfig(h, &config); },
                 {[&](void* h) { return d_.freqshift_getPhaseFxpConfig(h, nullptr); }}},
                {"freqshift_deployFrequencyShift", "freqshift_deployFrequencyShift",
                 [&](void* h) { return d_.freqshift_deployFrequencyShift(h, &value); },
                 {[&](void* h) { return d_.freqshift_deployFrequencyShift(h, nullptr); }}},
                {"freqshift_deployPhase", "freqshift_deployPhase",
                 [&](void* h) { return d_.freqshift_deployPhase(h, &value); },
                 {[&](void* h) { return d_.freqshift_deployPhase(h, nullptr); }}},
                {"freqshift_sendMessage 1", "freqshift_sendMessage",
                 [&](void* h) { return d_.freqshift_sendMessage(h, 1); }, {}},
                {"freqshift_sendMessage 0", nullptr, [&](void* h) { return d_.freqshift_sendMessage(h, 0); }, {}},
            });
  // impairments accepts message 1 and refuses 7.
  auto seenI = checkRows(*baseband_, i,
            {
                {"impairments_getFxpConfigs", "impairments_getFxpConfigs",
                 [&](void* h) { return d_.impairments_getFxpConfigs(h, &impairmentsConfigs); },
                 {[&](void* h) { return d_.impairments_getFxpConfigs(h, nullptr); }}},
                {"impairments_deployImpairmentsSettings", "impairments_deployImpairmentsSettings",
                 [&](void* h) { return d_.impairments_deployImpairmentsSettings(h, &impairments); },
                 {[&](void* h) { return d_.impairments_deployImpairmentsSettings(h, nullptr); }}},
                {"impairments_sendMessage 1", "impairments_sendMessage",
                 [&](void* h) { return d_.impairments_sendMessage(h, 1); }, {}},
                {"impairments_sendMessage 7", nullptr, [&](void* h) { return d_.impairments_sendMessage(h, 7); }, {}},
            });
  // iqDataTrigger is the opposite of the others: it accepts message 0 and refuses 1.
  auto seenT = checkRows(*baseband_, t,
            {
                {"iqDataTrigger_getPowerEdgeFxpConfigs", "iqDataTrigger_getPowerEdgeFxpConfigs",
                 [&](void* h) { return d_.iqDataTrigger_getPowerEdgeFxpConfigs(h, &edgeConfigs); },
                 {[&](void* h) { return d_.iqDataTrigger_getPowerEdgeFxpConfigs(h, nullptr); }}},
                {"iqDataTrigger_deployPowerEdgeSettings", "iqDataTrigger_deployPowerEdgeSettings",
                 [&](void* h) { return d_.iqDataTrigger_deployPowerEdgeSettings(h, &edge); },
                 {[&](void* h) { return d_.iqDataTrigger_deployPowerEdgeSettings(h, nullptr); }}},
                {"iqDataTrigger_sendMessage 0", "iqDataTrigger_sendMessage",
                 [&](void* h) { return d_.iqDataTrigger_sendMessage(h, 0); }, {}},
                {"iqDataTrigger_sendMessage 1", nullptr,
                 [&](void* h) { return d_.iqDataTrigger_sendMessage(h, 1); }, {}},
            });
  // digitaloffset accepts message 1 and refuses 0.
  auto seenO = checkRows(*baseband_, o,
            {
                {"digitaloffset_getFxpConfigs", "digitaloffset_getFxpConfigs",
                 [&](void* h) { return d_.digitaloffset_getFxpConfigs(h, &offsetConfigs); },
                 {[&](void* h) { return d_.digitaloffset_getFxpConfigs(h, nullptr); }}},
                {"digitaloffset_getTraits", "digitaloffset_getTraits",
                 [&](void* h) { return d_.digitaloffset_getTraits(h, &traits); },
                 {[&](void* h) { return d_.digitaloffset_getTraits(h, nullptr); }}},
                {"digitaloffset_deployOffsetSettings", "digitaloffset_deployOffsetSettings",
                 [&](void* h) { return d_.digitaloffset_deployOffsetSettings(h, &offsets); },
                 {[&](void* h) { return d_.digitaloffset_deployOffsetSettings(h, nullptr); }}},
                {"digitaloffset_sendMessage 1", "digitaloffset_sendMessage",
                 [&](void* h) { return d_.digitaloffset_sendMessage(h, 1); }, {}},
                {"digitaloffset_sendMessage 0", nullptr,
                 [&](void* h) { return d_.digitaloffset_sendMessage(h, 0); }, {}},
            });
  // iqmanip operations take only values, so their rows have no NULL-pointer variants.
  auto seenM = checkRows(*baseband_, m,
            {
                {"iqmanip_programIQRouting", "iqmanip_programIQRouting",
                 [&](void* h) { return d_.iqmanip_programIQRouting(h, 3, 0xFFFFFFFFu); }, {}},
                {"iqmanip_programIQChannelConfiguration", "iqmanip_programIQChannelConfiguration",
                 [&](void* h) { return d_.iqmanip_programIQChannelConfiguration(h, 5, 6); }, {}},
                {"iqmanip_programScaleDataByTwo", "iqmanip_programScaleDataByTwo",
                 [&](void* h) { return d_.iqmanip_programScaleDataByTwo(h, 0x80); }, {}},
            });
  // The codes each proxy sends for its one message.
  EXPECT_EQ(seenS["freqshift_sendMessage 1"].args[1].value, 1u);
  EXPECT_EQ(seenI["impairments_sendMessage 1"].args[1].value, 1u);
  EXPECT_EQ(seenO["digitaloffset_sendMessage 1"].args[1].value, 1u);
  // 0 is the one code iqDataTrigger passes on.
  EXPECT_EQ(seenT["iqDataTrigger_sendMessage 0"].args[1].value, 0u);
  const auto routing = seenM["iqmanip_programIQRouting"];
  EXPECT_EQ(routing.args[1].value, 3u);
  // All 32 bits of the routing value arrive unchanged.
  EXPECT_EQ(routing.args[2].value, 0xFFFFFFFFu);
  const auto scale = seenM["iqmanip_programScaleDataByTwo"].args[1];
  // The caller's 0x80 arrives as a 1-byte argument holding 1.
  EXPECT_EQ(scale.width, 1u);
  EXPECT_EQ(scale.value, 1u) << "any non-zero byte is on";
}

TEST_F(DSPFamilies, OpensCheckTheirArgumentsAndShareOneObject) {
  openDevice();
  using Open = int32_t (*)(const char*, void*, void**);
  // These five opens share one shape: descriptor, device, and out-variable.
  const std::vector<std::pair<const char*, Open>> opens = {
      {"resampler", d_.resampler_open},     {"freqshift", d_.freqshift_open}, {"impairments", d_.impairments_open},
      {"iqDataTrigger", d_.iqDataTrigger_open}, {"iqmanip", d_.iqmanip_open},
  };
  for (const auto& [name, openFn] : opens) {
    SCOPED_TRACE(name);
    void* handle = kUntouched;
    // Each refused open in turn: NULL descriptor, NULL device, NULL out-variable, and a descriptor
    // built for a name other than the device's own.
    EXPECT_EQ(openFn(nullptr, device_, &handle), kInvalid);
    EXPECT_EQ(openFn(json_.c_str(), nullptr, &handle), kInvalid);
    EXPECT_EQ(openFn(json_.c_str(), device_, nullptr), kInvalid);
    EXPECT_EQ(openFn(descriptor("nobody").c_str(), device_, &handle), kInvalid);
    // None of the four refused opens may write the variable.
    EXPECT_EQ(handle, kUntouched);
    // Whatever the variable held, a successful open writes it.
    ASSERT_EQ(openFn(json_.c_str(), device_, &handle), 0);
    void* again = nullptr;
    ASSERT_EQ(openFn(json_.c_str(), device_, &again), 0);
    // Both successful opens must give one object per family and device.
    EXPECT_EQ(handle, again);
  }
  // The module's family open fails: its code, the variable unchanged, and the next open tries again.
  baseband_->program("impairments_open", -1074097000, 0, 1, nullptr, nullptr);
  void* other = nullptr;
  // A second device is used because device_ already holds its impairments object from the loop. A
  // fresh device makes the open reach the module's programmed failure.
  ASSERT_EQ(open(descriptor("u2"), "ai/0", &other), 0);
  void* handle = kUntouched;
  const std::string json2 = descriptor("u2");
  // The module's code itself comes back to the caller.
  EXPECT_EQ(d_.impairments_open(json2.c_str(), other, &handle), -1074097000);
  EXPECT_EQ(handle, kUntouched);
  // The failure is not remembered: the retry reaches the module again and succeeds.
  EXPECT_EQ(d_.impairments_open(json2.c_str(), other, &handle), 0);
  EXPECT_NE(handle, kUntouched);
}

TEST_F(DSPFamilies, DigitalOffsetOpenByContextText) {
  openDevice();
  struct Case {
    const char* text;
    int32_t code;
  } cases[] = {{"DSPDigitalOffset", 0}, {"ADCDigitalOffset", 0}, {"dspdigitaloffset", kInvalid},
               {"DSPDigitalOffset ", kInvalid}, {"", kInvalid}, {nullptr, kInvalid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "NULL" : c.text);
    // Taken per case so the count check covers only this open.
    const uint32_t before = baseband_->callCount();
    void* handle = kUntouched;
    EXPECT_EQ(d_.digitaloffset_open(json_.c_str(), c.text, &handle), c.code);
    if (c.code != 0) {
      EXPECT_EQ(handle, kUntouched);
      EXPECT_EQ(baseband_->callCount(), before) << "refused before anything is looked up";
    }
  }
  // The texts the device hands out select the instances; each keeps its handle.
  void* dsp1 = nullptr;
  void* dsp2 = nullptr;
  void* adc = nullptr;
  // The device's context for kind 5, passed as the text, selects the same instance as
  // "DSPDigitalOffset". The context for kind 33 gives a different handle.
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), static_cast<const char*>(context(5)), &dsp1), 0);
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), "DSPDigitalOffset", &dsp2), 0);
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), static_cast<const char*>(context(33)), &adc), 0);
  EXPECT_EQ(dsp1, dsp2);
  EXPECT_NE(dsp1, adc);
  // Two sessions in the library, over the device's contexts for kinds 5 and 33.
  const auto openCalls = calls("digitaloffset_open");
  // Five successful opens in this test, counting the two accepted cases above, yet only two module
  // opens. Repeated texts reuse the instance already opened, in the order DSP first and then ADC.
  ASSERT_EQ(openCalls.size(), 2u);
  EXPECT_EQ(openCalls[0].args[1].value, reinterpret_cast<uintptr_t>(baseband_->context(5, 0)));
  EXPECT_EQ(openCalls[1].args[1].value, reinterpret_cast<uintptr_t>(baseband_->context(33, 0)));
  EXPECT_EQ(baseband_->openHandles("digitaloffset_"), 2u);
}

TEST_F(DSPFamilies, DigitalGainAndEqualizerTakeTheContextAsHandle) {
  openDevice();
  // Indexes 0 and 1 of kind 9 must be distinct contexts.
  void* gain0 = context(9, 0);
  void* gain1 = context(9, 1);
  ASSERT_NE(gain0, gain1);
  void* handle = nullptr;
  // The descriptor may be NULL, and the handle given back is the context pointer itself.
  ASSERT_EQ(d_.digitalgain_open(nullptr, gain1, &handle), 0);
  EXPECT_EQ(handle, gain1);
  void* again = nullptr;
  // Any descriptor text works, as the open does not read it.
  ASSERT_EQ(d_.digitalgain_open("ignored", gain1, &again), 0);
  EXPECT_EQ(again, gain1);
  // The open's checks: the variable must be there and empty.
  void* held = kUntouched;
  // The variable must start as NULL: a non-NULL value is refused and left as it was.
  EXPECT_EQ(d_.digitalgain_open(nullptr, gain1, &held), kInvalid);
  EXPECT_EQ(held, kUntouched);
  EXPECT_EQ(d_.digitalgain_open(nullptr, gain1, nullptr), kInvalid);
  // equalizer_open applies the same rule.
  EXPECT_EQ(d_.equalizer_open(nullptr, gain1, &held), kInvalid);
  // A NULL context is a NULL handle, refused by every operation.
  void* none = nullptr;
  // A NULL context opens successfully, but the NULL handle it yields makes every later operation
  // fail with -52005.
  ASSERT_EQ(d_.digitalgain_open(nullptr, nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
  GainFxpConfigs gainConfigs{};
  EXPECT_EQ(d_.digitalgain_getFxpConfigs(none, &gainConfigs), kInvalid);

  const char settings[8] = {};
  EqualizerTraits traits{};
  void* eq = nullptr;
  ASSERT_EQ(d_.equalizer_open(nullptr, context(26), &eq), 0);
  // digitalgain refuses messages 0 and 3 here, while 1 passes and 2 passes below.
  auto seenGain = checkRows(*baseband_, gain1,
            {
                {"digitalgain_getFxpConfigs", "digitalgain_getFxpConfigs",
                 [&](void* h) { return d_.digitalgain_getFxpConfigs(h, &gainConfigs); },
                 {[&](void* h) { return d_.digitalgain_getFxpConfigs(h, nullptr); }}},
                {"digitalgain_deployGainSettings", "digitalgain_deployGainSettings",
                 [&](void* h) { return d_.digitalgain_deployGainSettings(h, settings); },
                 {[&](void* h) { return d_.digitalgain_deployGainSettings(h, nullptr); }}},
                {"digitalgain_sendMessage 1", "digitalgain_sendMessage",
                 [&](void* h) { return d_.digitalgain_sendMessage(h, 1); }, {}},
                {"digitalgain_sendMessage 0", nullptr, [&](void* h) { return d_.digitalgain_sendMessage(h, 0); }, {}},
                {"digitalgain_sendMessage 3", nullptr, [&](void* h) { return d_.digitalgain_sendMessage(h, 3); }, {}},
            });
  // equalizer_deploySettings refuses a NULL settings pointer even when the count is 0.
  // equalizer_sendMessage has no refused-code row, and 0xDEADBEEF passes through.
  auto seenEq = checkRows(*baseband_, eq,
            {
                {"equalizer_getTraits", "equalizer_getTraits", [&](void* h) { return d_.equalizer_getTraits(h, &traits); },
                 {[&](void* h) { return d_.equalizer_getTraits(h, nullptr); }}},
                {"equalizer_deploySettings", "equalizer_deploySettings",
                 [&](void* h) { return d_.equalizer_deploySettings(h, 7, settings, 0.5); },
                 {[&](void* h) { return d_.equalizer_deploySettings(h, 7, nullptr, 0.5); },
                  [&](void* h) { return d_.equalizer_deploySettings(h, 0, nullptr, 0.5); }}},
                {"equalizer_sendMessage", "equalizer_sendMessage",
                 [&](void* h) { return d_.equalizer_sendMessage(h, 0xDEADBEEF); }, {}},
            });
  EXPECT_EQ(seenGain["digitalgain_sendMessage 1"].args[1].value, 1u);
  // Cleared so at(0) is the message-2 call and not the rows' earlier ones.
  baseband_->clearJournal();
  ASSERT_EQ(d_.digitalgain_sendMessage(gain1, 2), 0);
  EXPECT_EQ(calls("digitalgain_sendMessage").at(0).args[1].value, 2u);
  const auto deploy = seenEq["equalizer_deploySettings"];
  EXPECT_EQ(deploy.args[1].value, 7u) << "the count first, as the library takes it";
  EXPECT_EQ(deploy.args[2].value, reinterpret_cast<uintptr_t>(settings));
  // The scale argument 0.5 arrives as an 8-byte value.
  EXPECT_EQ(deploy.args[3].width, 8u);
  EXPECT_EQ(seenEq["equalizer_sendMessage"].args[1].value, 0xDEADBEEFu);
  // Each gain index and each equalizer kind has its own session in the library.
  EXPECT_EQ(baseband_->openHandles("digitalgain_"), 2u);
  // Only fetched for their effect: after contexts of kinds 26, 6 and 27 have been fetched, three
  // equalizer sessions must be open.
  context(6);
  context(27);
  EXPECT_EQ(baseband_->openHandles("equalizer_"), 3u);
}

// An equalizer the module gives no context for is a null one: fixed traits, nothing sent.
TEST_F(DSPFamilies, AbsentEqualizerIsTheNullObject) {
  // Before the device opens, baseband_ is set to give no context for kind 27, index 0.
  baseband_->setContext(27, 0, nullptr);
  openDevice();
  void* eq = nullptr;
  ASSERT_EQ(d_.equalizer_open(nullptr, context(27), &eq), 0);
  // The device still hands out a non-NULL context for kind 27, which becomes the equalizer handle.
  ASSERT_NE(eq, nullptr);
  baseband_->clearJournal();
  // Preset to 9s, so the fixed answer -1, 0, 0, 0 must overwrite all four values.
  EqualizerTraits traits{{9, 9, 9, 9}};
  ASSERT_EQ(d_.equalizer_getTraits(eq, &traits), 0);
  EXPECT_EQ(traits.values[0], -1);
  EXPECT_EQ(traits.values[1], 0);
  EXPECT_EQ(traits.values[2], 0);
  EXPECT_EQ(traits.values[3], 0);
  const char settings[4] = {};
  EXPECT_EQ(d_.equalizer_deploySettings(eq, 3, settings, 1.0), 0);
  EXPECT_EQ(d_.equalizer_sendMessage(eq, 1), 0);
  // The NULL-pointer check still runs on this handle, ahead of the fixed answers.
  EXPECT_EQ(d_.equalizer_deploySettings(eq, 3, nullptr, 1.0), kInvalid);
  EXPECT_EQ(baseband_->callCount(), 0u);
  // No equalizer session exists, since kind 27 was the only equalizer context fetched.
  EXPECT_EQ(baseband_->openHandles("equalizer_"), 0u);
}

TEST_F(DSPFamilies, CalibrationBlocksOnlyInACalibrationSession) {
  struct Case {
    const char* more;
    bool present;
  } cases[] = {{"", false}, {"\"isCalSession\":\"false\"", false}, {"\"isCalSession\":true", false},
               {"\"isCalSession\":\"true\"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.more);
    // A new device per case, closed at the end of the iteration.
    openDevice(c.more);
    void* in = kUntouched;
    void* out = kUntouched;
    // Both opens succeed either way. Without a session they write NULL over the sentinel.
    ASSERT_EQ(d_.calindsp_open(json_.c_str(), device_, &in), 0);
    ASSERT_EQ(d_.caloutdsp_open(json_.c_str(), device_, &out), 0);
    baseband_->clearJournal();
    char buffer[16] = {};
    if (!c.present) {
      EXPECT_EQ(in, nullptr);
      EXPECT_EQ(out, nullptr);
      // NULL handles are then refused by every operation tried, and nothing reaches the module.
      EXPECT_EQ(d_.calindsp_clearErrors(in), kInvalid);
      EXPECT_EQ(d_.calindsp_readMeasurements(in, buffer, buffer), kInvalid);
      EXPECT_EQ(d_.caloutdsp_setStaticIValue(out, 0.25), kInvalid);
      EXPECT_EQ(baseband_->callCount(), 0u);
      void* again = kUntouched;
      // A repeated open still writes NULL.
      ASSERT_EQ(d_.calindsp_open(json_.c_str(), device_, &again), 0);
      EXPECT_EQ(again, nullptr) << "still none";
    } else {
      ASSERT_NE(in, nullptr);
      ASSERT_NE(out, nullptr);
      void* again = nullptr;
      ASSERT_EQ(d_.calindsp_open(json_.c_str(), device_, &again), 0);
      // With a session, repeated opens give the same object.
      EXPECT_EQ(again, in);
    }
    close(device_);
  }
}

TEST_F(DSPFamilies, CalibrationFamiliesPassTheirArgumentsUnchanged) {
  openDevice("\"isCalSession\":\"true\"");
  void* in = familyHandle(d_.calindsp_open);
  void* out = familyHandle(d_.caloutdsp_open);
  // The library's sessions are opened over the device's contexts for kinds 12 and 14.
  EXPECT_EQ(calls("calindsp_open").at(0).args[1].value, reinterpret_cast<uintptr_t>(baseband_->context(12, 0)));
  EXPECT_EQ(calls("caloutdsp_open").at(0).args[1].value, reinterpret_cast<uintptr_t>(baseband_->context(14, 0)));
  char settings[8] = {};
  char iData[8] = {};
  char qData[8] = {};
  char errors[8] = {};
  char measurements[8] = {};
  // calindsp_readRawIQData takes three pointers, each made NULL in turn, and a 64-bit count passed
  // between them.
  auto seenIn = checkRows(*baseband_, in,
            {
                {"calindsp_setMeasurementSettings", "calindsp_setMeasurementSettings",
                 [&](void* h) { return d_.calindsp_setMeasurementSettings(h, settings); },
                 {[&](void* h) { return d_.calindsp_setMeasurementSettings(h, nullptr); }}},
                {"calindsp_sendMessage", "calindsp_sendMessage", [&](void* h) { return d_.calindsp_sendMessage(h, 7); },
                 {}},
                {"calindsp_readMeasurements", "calindsp_readMeasurements",
                 [&](void* h) { return d_.calindsp_readMeasurements(h, measurements, errors); },
                 {[&](void* h) { return d_.calindsp_readMeasurements(h, nullptr, errors); },
                  [&](void* h) { return d_.calindsp_readMeasurements(h, measurements, nullptr); }}},
                {"calindsp_clearErrors", "calindsp_clearErrors", [&](void* h) { return d_.calindsp_clearErrors(h); },
                 {}},
                {"calindsp_readRawIQData", "calindsp_readRawIQData",
                 [&](void* h) { return d_.calindsp_readRawIQData(h, iData, qData, 0x1234567890ull, errors); },
                 {[&](void* h) { return d_.calindsp_readRawIQData(h, nullptr, qData, 1, errors); },
                  [&](void* h) { return d_.calindsp_readRawIQData(h, iData, nullptr, 1, errors); },
                  [&](void* h) { return d_.calindsp_readRawIQData(h, iData, qData, 1, nullptr); }}},
            });
  // caloutdsp operations take only values, so their rows have no NULL-pointer variants.
  auto seenOut = checkRows(*baseband_, out,
            {
                {"caloutdsp_setStaticIValue", "caloutdsp_setStaticIValue",
                 [&](void* h) { return d_.caloutdsp_setStaticIValue(h, 0.25); }, {}},
                {"caloutdsp_setStaticQValue", "caloutdsp_setStaticQValue",
                 [&](void* h) { return d_.caloutdsp_setStaticQValue(h, -1.5); }, {}},
                {"caloutdsp_setStaticIQEnable", "caloutdsp_setStaticIQEnable",
                 [&](void* h) { return d_.caloutdsp_setStaticIQEnable(h, 2); }, {}},
                {"caloutdsp_sendMessage", "caloutdsp_sendMessage", [&](void* h) { return d_.caloutdsp_sendMessage(h, 0); },
                 {}},
            });
  const auto raw = seenIn["calindsp_readRawIQData"];
  EXPECT_EQ(raw.args[1].value, reinterpret_cast<uintptr_t>(iData));
  EXPECT_EQ(raw.args[2].value, reinterpret_cast<uintptr_t>(qData));
  // 0x1234567890 needs more than 32 bits, so the width and value show the count arrives whole.
  EXPECT_EQ(raw.args[3].width, 8u);
  EXPECT_EQ(raw.args[3].value, 0x1234567890ull);
  EXPECT_EQ(raw.args[4].value, reinterpret_cast<uintptr_t>(errors));
  EXPECT_EQ(seenIn["calindsp_sendMessage"].args[1].value, 7u);
  EXPECT_EQ(seenOut["caloutdsp_sendMessage"].args[1].value, 0u);
  const double quarter = 0.25;
  uint64_t quarterBits = 0;
  // The double is recorded as its bit pattern, so 0.25 is compared through memcpy and not by
  // converting it to an integer (which would give 0).
  memcpy(&quarterBits, &quarter, sizeof quarterBits);
  EXPECT_EQ(seenOut["caloutdsp_setStaticIValue"].args[1].value, quarterBits);
  // An enable value of 2 arrives as 1.
  EXPECT_EQ(seenOut["caloutdsp_setStaticIQEnable"].args[1].value, 1u);
}

// Each family's session in the library is closed with the device, before its device_close.
TEST_F(DSPFamilies, DeviceCloseClosesEveryBlock) {
  openDevice("\"isCalSession\":\"true\"");
  // All seven device-taking families are opened. The calibration ones are present because the
  // device opened in a calibration session.
  for (auto open : {d_.resampler_open, d_.freqshift_open, d_.impairments_open, d_.iqDataTrigger_open,
                    d_.iqmanip_open, d_.calindsp_open, d_.caloutdsp_open})
    familyHandle(open);
  void* o = nullptr;
  ASSERT_EQ(d_.digitaloffset_open(json_.c_str(), "ADCDigitalOffset", &o), 0);
  // Fetching these contexts adds the gain and equalizer sessions to those opened above.
  for (uint32_t kind : {6u, 9u, 26u, 27u}) context(kind);
  // More than 12 library sessions are open before the close.
  EXPECT_GT(baseband_->openHandles(nullptr), 12u);
  close(device_);
  // After the device closes, no session of any family may remain open.
  EXPECT_EQ(handlesOpen(), 0u);
}

}  // namespace
