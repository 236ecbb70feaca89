// The LOConfigV1_ exports of the loaded deliverable over sessions built here on the simulated
// driver: repacked arrays and the synthesizer record byte for byte, argument checks, the
// settle waits in the driver and on the FPGA interrupt, and the error paths.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LOConfigV1.h"
#include "module/ModuleTestSupport.h"
#include "module/fpga/IRQContextFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "module/config/LOConfigBaseProxyWrapper.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

// The simulated driver files LO calls under this value: loCalls and methods filter on it, and
// injectDriverCode and setHandler reach LO methods through it.
constexpr uint8_t kLO = 0x56;
// The code these tests expect for refused arguments and for NULL handles; setSettling refuses with
// -52002 instead.
constexpr int32_t kInvalid = -52005;

// Every name in LOTEST_ALL goes to KXMODTEST_EXPORTS, and the tests then call each export as a
// member of lo_ with that name, passing the session pointer from makeSession as the handle.
struct Exports {
#define LOTEST_ALL(X)                                                                                       \
  X(LOConfigV1_open)                                                                                        \
  X(LOConfigV1_close) X(LOConfigV1_setSynthConfiguration) X(LOConfigV1_setSynthOutputEnable)                \
      X(LOConfigV1_sendMessage) X(LOConfigV1_setSwitches) X(LOConfigV1_setReservableSwitches)               \
          X(LOConfigV1_setFilters) X(LOConfigV1_setReservableFilters) X(LOConfigV1_setGains)                \
              X(LOConfigV1_setSettlingAfterIO) X(LOConfigV1_setSettlingAfterLock) X(LOConfigV1_setSettling) \
                  X(LOConfigV1_isSettled) X(LOConfigV1_waitUntilSettled)                                    \
                      X(LOConfigV1_readSynthSelfCalResult) X(LOConfigV1_setEnable)                          \
                          X(LOConfigV1_readPowerMeterValue) X(LOConfigV1_checkStatus)                       \
                              X(LOConfigV1_checkStatusWithContext) X(LOConfigV1_reserveSwitch)              \
                                  X(LOConfigV1_releaseSwitch) X(LOConfigV1_getLOControlViSession)
  KXMODTEST_EXPORTS(LOTEST_ALL)
};

using kxmodtest::bytesOf;
using kxmodtest::fieldAt;

// Each test starts with a fresh FPGA simulation, a simulated device with its proxy, and the
// deliverable loaded into lo_; the session itself comes from makeSession or is built by the test.
class LOConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first, so reservedContexts and the FPGA call log start from zero in every test.
    kxfpgasim::reset();
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, lo_));
  }
  void TearDown() override {
    // The session is destroyed before the deliverable is unloaded; lib_ can still be null when
    // SetUp stopped at a failed load, hence the check.
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  // Opens the simulated bitfile and wraps that FPGA session in an interrupt context; creating it
  // reserves one context in kxfpgasim, which the construction test counts. It uses EXPECT rather
  // than ASSERT because gtest's fatal assertions only work in functions returning void.
  std::unique_ptr<kxisl::IRQContext> irqContext() {
    uint32_t fpga = 0;
    EXPECT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga), 0);
    nKXAPALS100::tStatus status;
    auto irq = std::make_unique<kxisl::IRQContextFpgaHw>(fpga, status);
    EXPECT_EQ(status.code, 0);
    return irq;
  }
  // Replaces any earlier session, then clears both call logs, so the call sent during construction
  // never shows up in a test's records; the returned raw pointer is the handle passed to the
  // exports.
  void* makeSession(uint32_t index = 0, bool withIrq = false) {
    session_ = std::make_unique<LOConfigV1::LOConfigBaseProxyWrapper>(index, proxy_,
                                                                      withIrq ? irqContext() : nullptr);
    sim_.clearCalls();
    kxfpgasim::clearCalls();
    return session_.get();
  }
  // loCalls keeps only the calls made to kLO; methods gives just their method numbers in order,
  // which the settle-wait tests compare against lists such as {18, 11, 12, 12}.
  std::vector<kxsim::CallRecord> loCalls() const { return kxmodtest::callsOf(sim_, kLO); }
  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kLO); }

  kxsim::SimDriver sim_;
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<LOConfigV1::LOConfigBaseProxyWrapper> session_;
  void* lib_ = nullptr;
  Exports lo_;
};

// Construction sends exactly one call holding the index and a zero, destruction sends none, and a
// constructor whose open fails throws the driver's code after giving back both its interrupt
// context and its proxy reference.
TEST_F(LOConfigFixture, ConstructionOpensTheLoAndAFailureReleasesTheInterruptContext) {
  makeSession(1);
  // makeSession already cleared the construction call, so any call recorded from here on would
  // come from the destructor.
  session_.reset();
  auto calls = sim_.calls();
  EXPECT_TRUE(calls.empty()) << "destruction sends nothing";

  sim_.clearCalls();
  // Built directly rather than through makeSession, so its construction call is still in the log.
  session_ = std::make_unique<LOConfigV1::LOConfigBaseProxyWrapper>(1, proxy_, nullptr);
  calls = sim_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205611u);
  EXPECT_EQ(calls[0].input, bytesOf({1, 0}));
  session_.reset();

  // Failing method 17 makes the next construction throw with this code.
  sim_.injectDriverCode(kLO, 17, -1074097800);
  auto irq = irqContext();
  EXPECT_EQ(kxfpgasim::reservedContexts(), 1u);
  try {
    LOConfigV1::LOConfigBaseProxyWrapper failing(0, proxy_, std::move(irq));
    ADD_FAILURE() << "construction must fail";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -1074097800);
  }
  // The reservation count is back to zero, so the half-built wrapper released the context it was
  // handed; a use_count of 1 means only the fixture still holds the proxy.
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);
  EXPECT_EQ(proxy_.use_count(), 1);
}

// Each repacking operation: the array the driver gets carries value, group and id of the
// caller's entries with sub 0 (filters: the value twice), and the block its count.
TEST_F(LOConfigFixture, RepackedArraysGolden) {
  void* h = makeSession();
  // The sub bytes 0x7F and 0xFF must not reach the driver. Each 8-byte setting record holds the
  // value (4 bytes), group (2), id (1) and a zero, so {0x11223344, {0x0102, 0x03, 0x7F}} becomes
  // 44 33 22 11 02 01 03 00.
  const SettingEntry entries[2] = {{0x11223344u, {0x0102, 0x03, 0x7F}}, {7, {2, 3, 0xFF}}};
  const std::vector<uint8_t> settingBytes = {0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0x03, 0x00,
                                             0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00};
  // Filter records are 12 bytes each: the value twice, then group, id and the zero byte, which
  // makes 24 bytes for two entries.
  const std::vector<uint8_t> filterBytes = {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11,
                                            0x02, 0x01, 0x03, 0x00, 0x07, 0x00, 0x00, 0x00,
                                            0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00};
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    uint32_t request;
    const std::vector<uint8_t>* array;
    uint32_t reservationID;  // at offset 12 when the method has one
  };
  // Only the two reservable variants carry a reservation ID. A zero in the table means the method
  // has none, and offset 12 is then left unchecked.
  const Case cases[] = {
      {"setSwitches", [&] { return lo_.LOConfigV1_setSwitches(h, entries, 2); }, 0xC0205604u, &settingBytes,
       0},
      {"setReservableSwitches", [&] { return lo_.LOConfigV1_setReservableSwitches(h, entries, 2, 0xABCD); },
       0xC0205618u, &settingBytes, 0xABCD},
      {"setGains", [&] { return lo_.LOConfigV1_setGains(h, entries, 2); }, 0xC0205606u, &settingBytes, 0},
      {"setFilters", [&] { return lo_.LOConfigV1_setFilters(h, entries, 2); }, 0xC0205605u, &filterBytes, 0},
      {"setReservableFilters", [&] { return lo_.LOConfigV1_setReservableFilters(h, entries, 2, 9); },
       0xC0205617u, &filterBytes, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so each case sees only its own single call.
    sim_.clearCalls();
    EXPECT_EQ(c.call(), 0);
    const auto calls = loCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, c.request);
    ASSERT_EQ(calls[0].buffers.size(), 1u);
    EXPECT_EQ(calls[0].buffers[0], *c.array);
    // Offset 8 of the request block holds the entry count, 2 for every case.
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 8), 2u);
    if (c.reservationID != 0) {
      EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 12), c.reservationID);
    }
  }
}

TEST_F(LOConfigFixture, SynthConfigurationRecordGolden) {
  void* h = makeSession(1);
  struct Case {
    const char* name;
    double duration;
    uint32_t divisor;
    uint8_t durationSteps, divisorSteps;
  };
  // The step bytes keep only their low 8 bits, so negatives wrap: -5 is sent as 0xFB and -266 +
  // 512 = 246 as 0xF6.
  const Case cases[] = {
      {"duration 0.001, divisor 7", 0.001, 7, 2, 11},  // 3 - 1; 267 cut to 8 bits
      {"short duration wraps", 0.0001, 7, 0xFF, 27},   // 0 - 1; ceil(26.67)
      {"negative duration", -0.001, 7, 0xFB, 0xF6},    // -4 - 1; -266
      {"wide divisor is cut", 0.001, 0x10001, 2, 1},   // divisor field 1; ceil(0.0029)
  };
  // The second pair holds 0xFFFFFFFF and still goes through unchanged, so pair values are not
  // narrowed.
  const AuxParameter pairs[2] = {{1, 2}, {0xFFFFFFFFu, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    LOSynthConfiguration s{};
    s.p1 = 0x101;
    s.p2 = 2;
    s.p3 = 3;
    // The reserved field holds a marker, and none of its bytes is expected anywhere in the 18-byte
    // record.
    s.reserved = 0xDEADBEEF;
    s.duration = c.duration;
    // Values wider than their slot keep only their low bytes in the record: 0x10005 appears as 05
    // 00, 0x101 as 01 and 0x206 as 06.
    s.p4 = 0x11223344;
    s.p5 = 0x10005;
    s.p6 = 0x206;
    s.p7 = 0x55667788;
    s.divisor = c.divisor;
    EXPECT_EQ(lo_.LOConfigV1_setSynthConfiguration(h, 5, &s, pairs, 2), 0);
    const auto calls = loCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0xC0205602u);
    // Input offsets: 0 holds the session index (1 here), 4 the second argument (5), and 24 the
    // pair count.
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 0), 1u);
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 4), 5u);
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 24), 2u);
    ASSERT_EQ(calls[0].buffers.size(), 2u);
    // Only the first 18 bytes are compared, because the buffer may be longer than the record.
    const std::vector<uint8_t> record(calls[0].buffers[0].begin(), calls[0].buffers[0].begin() + 18);
    const std::vector<uint8_t> expected = {0x44,
                                           0x33,
                                           0x22,
                                           0x11,
                                           0x88,
                                           0x77,
                                           0x66,
                                           0x55,
                                           0x05,
                                           0x00,
                                           static_cast<uint8_t>(c.divisor),
                                           static_cast<uint8_t>(c.divisor >> 8),
                                           0x01,
                                           0x02,
                                           0x03,
                                           c.durationSteps,
                                           c.divisorSteps,
                                           0x06};
    EXPECT_EQ(record, expected);
    // The pairs travel in a second buffer, copied as given.
    EXPECT_EQ(calls[0].buffers[1], bytesOf({1, 2, 0xFFFFFFFFu, 4}));
  }

  sim_.clearCalls();
  LOSynthConfiguration s{};
  s.duration = 0.001;
  s.divisor = 7;
  // A zero count with a NULL array is accepted, unlike a NULL array with a count, which is refused
  // in RefusedArgumentsSendNothing.
  EXPECT_EQ(lo_.LOConfigV1_setSynthConfiguration(h, 0, &s, nullptr, 0), 0);
  EXPECT_EQ(fieldAt<uint64_t>(loCalls().at(0).input, 16), 0u) << "no pairs: NULL array";
}

// Refused arguments never reach the driver.
TEST_F(LOConfigFixture, RefusedArgumentsSendNothing) {
  void* h = makeSession();
  const SettingEntry entry{1, {2, 3, 0}};
  const SettlingEntry settling{1, 1, {2, 3, 0}};
  const AuxParameter pair{1, 2};
  // synth starts from a zeroed configuration, so each synth case changes only the duration, the
  // divisor or the pairs.
  auto synth = [&](double duration, uint32_t divisor, const AuxParameter* aux = nullptr, uint32_t n = 0) {
    LOSynthConfiguration s{};
    s.duration = duration;
    s.divisor = divisor;
    return lo_.LOConfigV1_setSynthConfiguration(h, 0, &s, aux, n);
  };
  // The buffers are valid, so in each case only the argument named in the case is at fault.
  uint8_t ids[4] = {}, statuses[4] = {};
  CheckStatusContext contexts[2] = {};
  bool flag = false;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t code;
  };
  // The last two synth duration cases show that the step counts computed from duration and divisor
  // must fit in 32 bits: 1e300 overflows the duration steps, and 2000.0 with divisor 1 overflows
  // the divisor steps. setSettling refuses every input tried with -52002, and a context size of 23
  // is less than one 24-byte record.
  const Case cases[] = {
      {"synth settings NULL", [&] { return lo_.LOConfigV1_setSynthConfiguration(h, 0, nullptr, &pair, 1); },
       kInvalid},
      {"synth divisor 0", [&] { return synth(0.001, 0); }, kInvalid},
      {"synth pairs NULL with a count", [&] { return synth(0.001, 7, nullptr, 2); }, kInvalid},
      {"synth duration NaN", [&] { return synth(std::nan(""), 7); }, kInvalid},
      {"synth duration infinite", [&] { return synth(inf, 7); }, kInvalid},
      {"synth duration -infinite", [&] { return synth(-inf, 7); }, kInvalid},
      {"synth duration beyond 32-bit steps", [&] { return synth(1e300, 7); }, kInvalid},
      {"synth divisor steps beyond 32 bits", [&] { return synth(2000.0, 1); }, kInvalid},
      {"setSwitches NULL", [&] { return lo_.LOConfigV1_setSwitches(h, nullptr, 1); }, kInvalid},
      {"setSwitches count 0", [&] { return lo_.LOConfigV1_setSwitches(h, &entry, 0); }, kInvalid},
      {"setReservableSwitches NULL", [&] { return lo_.LOConfigV1_setReservableSwitches(h, nullptr, 1, 1); },
       kInvalid},
      {"setFilters count 0", [&] { return lo_.LOConfigV1_setFilters(h, &entry, 0); }, kInvalid},
      {"setFilters NULL", [&] { return lo_.LOConfigV1_setFilters(h, nullptr, 1); }, kInvalid},
      {"setReservableFilters count 0", [&] { return lo_.LOConfigV1_setReservableFilters(h, &entry, 0, 1); },
       kInvalid},
      {"setGains count 0", [&] { return lo_.LOConfigV1_setGains(h, &entry, 0); }, kInvalid},
      {"setSettlingAfterIO NULL", [&] { return lo_.LOConfigV1_setSettlingAfterIO(h, nullptr, 1); }, kInvalid},
      {"setSettlingAfterLock NULL", [&] { return lo_.LOConfigV1_setSettlingAfterLock(h, nullptr, 0); },
       kInvalid},
      {"setSettling", [&] { return lo_.LOConfigV1_setSettling(h, 1, 0.5); }, -52002},
      {"setSettling other input", [&] { return lo_.LOConfigV1_setSettling(h, 0, std::nan("")); }, -52002},
      {"isSettled NULL", [&] { return lo_.LOConfigV1_isSettled(h, 0, nullptr); }, kInvalid},
      {"readSynthSelfCalResult NULL", [&] { return lo_.LOConfigV1_readSynthSelfCalResult(h, 0, nullptr); },
       kInvalid},
      {"setEnable target NULL", [&] { return lo_.LOConfigV1_setEnable(h, nullptr, true); }, kInvalid},
      {"readPowerMeterValue NULL", [&] { return lo_.LOConfigV1_readPowerMeterValue(h, 0, nullptr); },
       kInvalid},
      {"checkStatus ids NULL", [&] { return lo_.LOConfigV1_checkStatus(h, nullptr, 1, 0, statuses); },
       kInvalid},
      {"checkStatus statuses NULL", [&] { return lo_.LOConfigV1_checkStatus(h, ids, 1, 0, nullptr); },
       kInvalid},
      {"checkStatus count 0", [&] { return lo_.LOConfigV1_checkStatus(h, ids, 0, 0, statuses); }, kInvalid},
      {"context size 23",
       [&] { return lo_.LOConfigV1_checkStatusWithContext(h, ids, 1, 0, statuses, 23, contexts); }, kInvalid},
      {"context count 0",
       [&] { return lo_.LOConfigV1_checkStatusWithContext(h, ids, 0, 0, statuses, 48, contexts); }, kInvalid},
      {"context out NULL",
       [&] { return lo_.LOConfigV1_checkStatusWithContext(h, ids, 1, 0, statuses, 48, nullptr); }, kInvalid},
      {"reserveSwitch result NULL", [&] { return lo_.LOConfigV1_reserveSwitch(h, 1, 0, nullptr); }, kInvalid},
      {"releaseSwitch result NULL", [&] { return lo_.LOConfigV1_releaseSwitch(h, 1, 0, nullptr); }, kInvalid},
      {"viSession NULL", [&] { return lo_.LOConfigV1_getLOControlViSession(h, nullptr); }, kInvalid},
      {"isSettled NULL handle", [&] { return lo_.LOConfigV1_isSettled(nullptr, 0, &flag); }, kInvalid},
      {"setGains NULL handle", [&] { return lo_.LOConfigV1_setGains(nullptr, &entry, 1); }, kInvalid},
      {"waitUntilSettled NULL handle", [&] { return lo_.LOConfigV1_waitUntilSettled(nullptr, 0, 1); },
       kInvalid},
      {"setSettlingAfterIO NULL handle",
       [&] { return lo_.LOConfigV1_setSettlingAfterIO(nullptr, &settling, 1); }, kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    EXPECT_EQ(c.call(), c.code);
    // callCount counts every driver call, not only the LO ones, so a refusal must send nothing at
    // all.
    EXPECT_EQ(sim_.callCount(), 0u);
  }
}

TEST_F(LOConfigFixture, MessagesAndPassThroughOperations) {
  void* h = makeSession(1);
  const int32_t values[2] = {3, 4};
  // A NULL values array with count 2 returns 0 without any driver call instead of being refused.
  EXPECT_EQ(lo_.LOConfigV1_sendMessage(h, nullptr, 2, 1), 0);
  EXPECT_EQ(sim_.callCount(), 0u) << "no values: nothing sent, no error";
  EXPECT_EQ(lo_.LOConfigV1_sendMessage(h, values, 2, 5), 0);
  EXPECT_EQ(lo_.LOConfigV1_sendMessage(h, values, 2, 3), 0);
  // Unlike setting entries, settling entries keep their last byte: group 4096 (0x1000), id 22
  // (0x16) and 9 pack into the word 0x09161000.
  const SettlingEntry settling[1] = {{10, 20, {4096, 22, 9}}};
  EXPECT_EQ(lo_.LOConfigV1_setSettlingAfterIO(h, settling, 1), 0);
  // The expected input holds the session index 1, the second argument 2 and the flag as 1, each in
  // 4 bytes, followed by zeros.
  EXPECT_EQ(lo_.LOConfigV1_setSynthOutputEnable(h, 2, true), 0);
  auto calls = loCalls();
  ASSERT_EQ(calls.size(), 4u);
  // sendMessage's input layout: offset 0 holds the session index, 16 the value count and 20 the
  // kind.
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 0), 1u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 16), 2u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 20), 2u) << "kind 5 goes as 2";
  EXPECT_EQ(fieldAt<uint32_t>(calls[1].input, 20), 3u);
  EXPECT_EQ(calls[2].request, 0xC0205609u);
  EXPECT_EQ(calls[2].buffers.at(0), bytesOf({10, 20, 0x09161000u})) << "settling records go unchanged";
  EXPECT_EQ(calls[3].input, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

  // The target goes by value as {group, id, 0}, whatever its fourth byte held.
  sim_.clearCalls();
  // Every byte, padding included, is set to 0xEE, so any byte the export copied instead of
  // rebuilding would show up in the buffer.
  SampleTarget target;
  std::memset(&target, 0xEE, sizeof target);
  target.group = 0x1234;
  target.id = 0x56;
  EXPECT_EQ(lo_.LOConfigV1_setEnable(h, &target, true), 0);
  calls = loCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].buffers.at(0), (std::vector<uint8_t>{0x34, 0x12, 0x56, 0x00}));
  // Input offset 8 carries the enable flag.
  EXPECT_EQ(fieldAt<uint8_t>(calls[0].input, 8), 1u);

  // Preset to 5, so the export's write of 0 is visible.
  int32_t vi = 5;
  EXPECT_EQ(lo_.LOConfigV1_getLOControlViSession(h, &vi), 0);
  EXPECT_EQ(vi, 0);
  EXPECT_EQ(sim_.callCount(), 1u) << "no driver call for the control session";
}

TEST_F(LOConfigFixture, DriverWrittenResults) {
  void* h = makeSession();
  // Method 13 acts as the driver here: it writes three words through the pointer found at input
  // offset 8.
  sim_.setHandler(kLO, 13, [](kxsim::Call& c) {
    auto* words = reinterpret_cast<uint32_t*>(c.in<uint64_t>(8));
    words[0] = 10;
    words[1] = 20;
    words[2] = 30;
    return 0;
  });
  // Prefilled with ones, so the copy-back is visible.
  SynthSelfCalResult result{{1, 1, 1}};
  EXPECT_EQ(lo_.LOConfigV1_readSynthSelfCalResult(h, 4, &result), 0);
  EXPECT_EQ(result.words[0], 10u);
  EXPECT_EQ(result.words[2], 30u);
  EXPECT_NE(loCalls().at(0).input.size(), 0u);
  EXPECT_NE(fieldAt<uint64_t>(loCalls().at(0).input, 8), reinterpret_cast<uintptr_t>(&result))
      << "the driver fills the session's own record";

  // Once the failure is injected, nothing is copied back, so the caller's record keeps its ones.
  sim_.injectDriverCode(kLO, 13, -1074097800);
  SynthSelfCalResult untouched{{1, 1, 1}};
  EXPECT_EQ(lo_.LOConfigV1_readSynthSelfCalResult(h, 4, &untouched), -1074097800);
  EXPECT_EQ(untouched.words[0], 1u);

  // 50 bytes of context: 48 sent, two records copied back field by field.
  sim_.clearCalls();
  // Method 20 checks that the size sent is 48, then writes two 24-byte records into the buffer
  // whose address is at offset 40: a flag at byte 0 and two 64-bit values at bytes 8 and 16.
  sim_.setHandler(kLO, 20, [](kxsim::Call& c) {
    EXPECT_EQ(c.in<uint32_t>(32), 48u);
    auto* raw = reinterpret_cast<uint8_t*>(c.in<uint64_t>(40));
    for (int i = 0; i < 2; ++i) {
      raw[i * 24] = static_cast<uint8_t>(i + 1);
      const uint64_t first = 100 + i, second = 200 + i;
      std::memcpy(raw + i * 24 + 8, &first, 8);
      std::memcpy(raw + i * 24 + 16, &second, 8);
    }
    return 0;
  });
  uint8_t ids[2] = {}, statuses[2] = {};
  // Aligned for the 64-bit fields of CheckStatusContext, and filled with 0xAB so every byte the
  // export leaves alone stays recognisable.
  alignas(8) uint8_t contextBytes[56];
  std::memset(contextBytes, 0xAB, sizeof contextBytes);
  auto* contexts = reinterpret_cast<CheckStatusContext*>(contextBytes);
  // 50 is not a multiple of 24. 50 / 24 gives 2 whole records, so 48 bytes are sent and copied
  // back. The -1 passed as the fourth argument arrives as 0xFFFFFFFF at offset 20.
  EXPECT_EQ(lo_.LOConfigV1_checkStatusWithContext(h, ids, 2, -1, statuses, 50, contexts), 0);
  EXPECT_EQ(contexts[0].flag, 1u);
  EXPECT_EQ(contexts[1].second, 201u);
  EXPECT_EQ(contextBytes[1], 0xAB) << "padding stays the caller's";
  EXPECT_EQ(contextBytes[48], 0xAB) << "bytes past the whole records stay untouched";
  EXPECT_NE(fieldAt<uint64_t>(loCalls().at(0).input, 40), reinterpret_cast<uintptr_t>(contexts));
  EXPECT_EQ(fieldAt<uint32_t>(loCalls().at(0).input, 20), 0xFFFFFFFFu);
}

TEST_F(LOConfigFixture, SwitchReservationResult) {
  void* h = makeSession(1);
  // Method 21 answers 2 in its first output byte.
  sim_.setHandler(kLO, 21, [](kxsim::Call& c) {
    c.out<uint8_t>(0, 2);  // any non-zero answer is true
    return 0;
  });
  bool result = false;
  EXPECT_EQ(lo_.LOConfigV1_reserveSwitch(h, 77, 3, &result), 0);
  EXPECT_TRUE(result);
  const auto calls = loCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The input holds the session index 1, the second argument 77 and the third argument 3, each in
  // 4 bytes, followed by zeros.
  EXPECT_EQ(calls[0].input, (std::vector<uint8_t>{1, 0, 0, 0, 77, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));

  // Preset to true, so the clearing done by the refused call is visible.
  result = true;
  EXPECT_EQ(lo_.LOConfigV1_reserveSwitch(nullptr, 77, 3, &result), kInvalid);
  EXPECT_FALSE(result) << "cleared before the handle is looked at";

  result = true;
  // The failure is injected and the handler still answers 1, yet the call returns the injected
  // code and result ends false.
  sim_.injectDriverCode(kLO, 22, -1074097800);
  sim_.setHandler(kLO, 22, [](kxsim::Call& c) {
    c.out<uint8_t>(0, 1);
    return 0;
  });
  EXPECT_EQ(lo_.LOConfigV1_releaseSwitch(h, 77, 3, &result), -1074097800);
  EXPECT_FALSE(result) << "a failed operation leaves false";
}

// Without an interrupt context, the whole wait is one driver call. Its input holds the index, the
// second argument, 1500, the code -52007 and a zero; -52007 is also what the interrupt path
// returns when its wait times out.
TEST_F(LOConfigFixture, SettleWaitInTheDriverWithoutInterruptContext) {
  void* h = makeSession(1);
  EXPECT_EQ(lo_.LOConfigV1_waitUntilSettled(h, 2, 1500), 0);
  const auto calls = loCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205613u);
  std::vector<uint8_t> expected = bytesOf({1, 2, 1500, static_cast<uint32_t>(-52007), 0});
  EXPECT_EQ(calls[0].input, expected);

  // When the driver itself returns that code, the export passes it through unchanged.
  sim_.injectDriverCode(kLO, 19, -52007);
  EXPECT_EQ(lo_.LOConfigV1_waitUntilSettled(h, 2, 1500), -52007);
}

// The interrupt path: the driver raises the FPGA interrupt when the wait arms it.
TEST_F(LOConfigFixture, SettleWaitOnTheFpgaInterrupt) {
  // driverWaits is method 18's answer, alreadySettled is what method 11 writes through the pointer
  // at offset 8, and raise decides whether the arming call to method 12 sets off the FPGA
  // interrupt.
  struct Case {
    const char* name;
    uint32_t index;
    uint8_t driverWaits;
    bool alreadySettled;
    bool raise;
    int32_t code;
    std::vector<uint8_t> methods;
    uint32_t mask;  // acknowledged and waited on
  };
  // The method lists show the flow. Method 18 is always called first. If it answers 1, the wait
  // happens in method 19; otherwise method 11 reads the settled flag. When that flag is false,
  // method 12 arms with mask 1 << index, the FPGA wait runs, and method 12 disarms. Index 2 is
  // refused after method 11, before any arming.
  const Case cases[] = {
      {"driver waits", 0, 1, false, false, 0, {18, 19}, 0},
      {"already settled", 0, 0, true, false, 0, {18, 11}, 0},
      {"interrupt on LO 0", 0, 0, false, true, 0, {18, 11, 12, 12}, 1},
      {"interrupt on LO 1", 1, 0, false, true, 0, {18, 11, 12, 12}, 2},
      {"interrupt times out", 1, 0, false, false, -52007, {18, 11, 12, 12}, 2},
      {"index other than 0 or 1", 2, 0, false, true, kInvalid, {18, 11}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old session is destroyed and the FPGA simulation is reset, so reservations and interrupt
    // calls from an earlier case do not carry over.
    session_.reset();
    kxfpgasim::reset();
    void* h = makeSession(c.index, true);
    // The handlers capture c by reference; the cases array outlives every call made in this
    // iteration.
    sim_.setHandler(kLO, 18, [&](kxsim::Call& call) {
      call.out<uint8_t>(0, c.driverWaits);
      return 0;
    });
    sim_.setHandler(kLO, 11, [&](kxsim::Call& call) {
      *reinterpret_cast<bool*>(call.in<uint64_t>(8)) = c.alreadySettled;
      return 0;
    });
    sim_.setHandler(kLO, 12, [&](kxsim::Call& call) {
      // Input byte 5 is 1 when arming and 0 when disarming. The interrupt is raised only while
      // arming, on the mask read from offset 8.
      if (call.in<uint8_t>(5) == 1 && c.raise) kxfpgasim::assertIrq(call.in<uint32_t>(8));
      return 0;
    });
    EXPECT_EQ(lo_.LOConfigV1_waitUntilSettled(h, 3, 5), c.code);
    EXPECT_EQ(methods(), c.methods);
    const auto calls = loCalls();
    if (c.methods.size() == 4) {
      // The arming call carries the index, the second argument 3, the flag 1 at byte 5 and the
      // mask at offset 8.
      EXPECT_EQ(calls[2].input, (std::vector<uint8_t>{static_cast<uint8_t>(c.index), 0, 0, 0, 3, 1, 0, 0,
                                                      static_cast<uint8_t>(c.mask), 0, 0, 0, 0, 0, 0, 0}));
      EXPECT_EQ(calls[3].input, (std::vector<uint8_t>{static_cast<uint8_t>(c.index), 0, 0, 0, 3, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0}))
          << "disarmed on every path";
      const auto waits = kxfpgasim::calls("KxFpgaDll_WaitOnIrqs");
      ASSERT_EQ(waits.size(), 1u);
      // When the interrupt path is taken, there is exactly one FPGA wait and one acknowledgement,
      // whether or not the interrupt came.
      EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_AcknowledgeIrqs"), 1u);
    } else {
      // Paths that stop before arming never reach the FPGA wait.
      EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_WaitOnIrqs"), 0u);
    }
  }
}

// Even when the arming call fails, the disarming call is still sent, and the failure's code is the
// one returned.
TEST_F(LOConfigFixture, FailedArmingStillDisarms) {
  void* h = makeSession(0, true);
  sim_.injectDriverCode(kLO, 12, -1074097800);
  EXPECT_EQ(lo_.LOConfigV1_waitUntilSettled(h, 1, 5), -1074097800);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{18, 11, 12, 12}));
  EXPECT_EQ(fieldAt<uint8_t>(loCalls().at(3).input, 5), 0u);
}

// Method 6 serves setGains and method 11 serves isSettled. A driver code comes back unchanged,
// while errno EBUSY turns into -52031 and EBADF into -52006.
TEST_F(LOConfigFixture, DriverAndTransportFailures) {
  void* h = makeSession();
  const SettingEntry entry{1, {2, 3, 0}};
  sim_.injectDriverCode(kLO, 6, -1074097800);
  EXPECT_EQ(lo_.LOConfigV1_setGains(h, &entry, 1), -1074097800);
  sim_.injectErrno(kLO, 6, EBUSY);
  EXPECT_EQ(lo_.LOConfigV1_setGains(h, &entry, 1), -52031);
  sim_.injectWarning(kLO, 6, 12);
  EXPECT_EQ(lo_.LOConfigV1_setGains(h, &entry, 1), 0) << "a warning is not reported";
  bool settled = true;
  sim_.injectErrno(kLO, 11, EBADF);
  EXPECT_EQ(lo_.LOConfigV1_isSettled(h, 0, &settled), -52006);
}

TEST_F(LOConfigFixture, FamilyOpenAndClose) {
  void* h = makeSession();
  void* out = nullptr;
  EXPECT_EQ(lo_.LOConfigV1_open("ai/0", h, &out), 0);
  EXPECT_EQ(out, h);
  void* taken = reinterpret_cast<void*>(0x10);
  // out must be NULL on entry; a non-NULL value is refused and left as it was.
  EXPECT_EQ(lo_.LOConfigV1_open("ai/0", h, &taken), kInvalid);
  EXPECT_EQ(taken, reinterpret_cast<void*>(0x10));
  EXPECT_EQ(lo_.LOConfigV1_open("ai/0", h, nullptr), kInvalid);
  // close sends nothing, whether given a live handle or NULL.
  lo_.LOConfigV1_close(h);
  lo_.LOConfigV1_close(nullptr);
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
