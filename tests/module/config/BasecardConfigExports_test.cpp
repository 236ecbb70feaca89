// The BasecardConfigV1_ exports of the loaded deliverable over sessions built here on the
// simulated driver: driver records byte for byte, the settle time after lock, the settle poll
// on a test clock (its 10-second limit without waiting for it), and the error paths.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BasecardConfigV1.h"
#include "module/ModuleTestSupport.h"
#include "module/config/BasecardConfigSession.h"

namespace {

// Interface id under which the module's calls appear in the driver's log. Every call filter and
// handler in this file uses it.
constexpr uint8_t kBC = 0x40;
// Status codes the exports return, compared as they stand. kPllLock is what a settle poll returns
// when it gives up at its 10-second limit.
constexpr int32_t kInvalid = -52005;
constexpr int32_t kNullPtr = -1074097937;
constexpr int32_t kPllLock = -1074097950;

// One function pointer per listed export. SetUp fills them through load, and a missing symbol
// fails set-up before any test body runs.
struct Exports {
#define BCTEST_ALL(X)                                                                           \
  X(BasecardConfigV1_open)                                                                      \
  X(BasecardConfigV1_close) X(BasecardConfigV1_setReferenceClockSource)                         \
      X(BasecardConfigV1_setReferenceClockOutputEnable) X(BasecardConfigV1_setGains)            \
          X(BasecardConfigV1_sendMessage) X(BasecardConfigV1_checkStatus)                       \
              X(BasecardConfigV1_setAdcFullScale) X(BasecardConfigV1_setAdcInputBufferCurrents) \
                  X(BasecardConfigV1_setSettlingAfterIO) X(BasecardConfigV1_setSettlingAfterLock)
  // Expands to the pointer fields and to load(lib), which looks up every name in BCTEST_ALL.
  KXMODTEST_EXPORTS(BCTEST_ALL)
};

using kxmodtest::bytesOf;
using kxmodtest::fieldAt;

// Time that passes only when the poll sleeps.
class TestClock : public BasecardConfigV1::SettleClock {
 public:
  // Microseconds. Tests only compare differences from a start they save, so the starting value
  // itself is never checked.
  uint64_t now = 1000000;
  // Each requested sleep, in order, so a test can check that no single wait exceeds the 10 s
  // limit.
  std::vector<uint32_t> sleeps;
  uint64_t nowMicroseconds() override { return now; }
  void sleepMilliseconds(uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    // Widening before the multiply keeps large requests from overflowing 32 bits: 4294967 ms times
    // 1000 is already past 2^32.
    now += uint64_t{milliseconds} * 1000;
  }
};

// Each test gets a fresh simulated device, the deliverable loaded, and a session on index 1 that
// uses the test clock.
class BasecardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT_NO_FATAL_FAILURE is needed because an ASSERT inside a helper only returns from the
    // helper. Without it, SetUp would go on with no device or no library.
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, bc_));
    clock_ = std::make_shared<TestClock>();
    // The session pointer itself is the opaque handle the C exports take, so h_ is just
    // session_.get().
    session_ = std::make_unique<BasecardConfigV1::BasecardConfigSession>(1, proxy_, clock_);
    h_ = session_.get();
  }
  void TearDown() override {
    // The session is destroyed before the library is unloaded. dlclose is skipped when loading
    // never opened it.
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  // The log holds calls of every interface, so both helpers keep only kBC's.
  std::vector<kxsim::CallRecord> bcCalls() const { return kxmodtest::callsOf(sim_, kBC); }
  std::vector<uint8_t> methods() const { return kxmodtest::methodsOf(sim_, kBC); }
  // The driver's answers to the settle queries, one per query; the last one repeats.
  void reportSettle(std::vector<uint32_t> answers) {
    answers_ = std::move(answers);
    queries_ = 0;
    sim_.setHandler(kBC, 5, [this](kxsim::Call& c) {
      EXPECT_EQ(c.in<uint32_t>(0), 0u);
      EXPECT_EQ(c.in<uint32_t>(4), session_->settleTime());
      // Clamps the index to the last answer. With answers {0, 2000}, the first query sees 0, and
      // the second and every later one see 2000.
      const size_t i = queries_ < answers_.size() ? queries_ : answers_.size() - 1;
      // Counts every query, including those past the end of the list, so tests can compare exact
      // query counts.
      ++queries_;
      c.out<uint32_t>(0, answers_[i]);
      return 0;
    });
  }
  // The only entry form setSettlingAfterLock accepts is equal times, group 4096, id 22 and third
  // field 0. The settle time then becomes `microseconds`.
  int32_t setSettleTime(uint32_t microseconds) {
    const SettlingEntry entry{microseconds, microseconds, {4096, 22, 0}};
    return bc_.BasecardConfigV1_setSettlingAfterLock(h_, &entry, 1);
  }

  kxsim::SimDriver sim_;
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::shared_ptr<TestClock> clock_;
  // Owned here. Tests that replace it must point h_ at the new one.
  std::unique_ptr<BasecardConfigV1::BasecardConfigSession> session_;
  void* h_ = nullptr;
  void* lib_ = nullptr;
  Exports bc_;
  // Used only by the handler that reportSettle installs.
  std::vector<uint32_t> answers_;
  size_t queries_ = 0;
};

// Building a session makes no driver call and starts with a settle time of 500000 µs. A null proxy
// makes the constructor throw with kInvalid.
TEST_F(BasecardFixture, ConstructionSendsNothingAndNeedsAProxy) {
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(session_->settleTime(), 500000u);
  try {
    BasecardConfigV1::BasecardConfigSession empty(0, nullptr);
    ADD_FAILURE() << "an empty proxy must fail";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, kInvalid);
  }
}

// rateHz is the third word the driver should receive for the case.
TEST_F(BasecardFixture, ReferenceClockRecords) {
  struct Case {
    const char* name;
    uint32_t source;
    double rate;
    int32_t code;
    uint32_t rateHz;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Source 1 needs a whole rate from 0 to 4294967295. Source 0 always sends 10000000 and source 2
  // always sends 100000000, whatever rate is given, even NaN. Source 3 is refused.
  const Case cases[] = {
      {"source 0 ignores the rate", 0, nan, 0, 10000000},
      {"source 1 takes a whole rate", 1, 48000000.0, 0, 48000000},
      {"source 1 at the 32-bit limit", 1, 4294967295.0, 0, 4294967295u},
      {"source 1 zero", 1, 0.0, 0, 0},
      {"source 1 fraction", 1, 10.5, kInvalid, 0},
      {"source 1 beyond 32 bits", 1, 4294967296.0, kInvalid, 0},
      {"source 1 negative", 1, -1.0, kInvalid, 0},
      {"source 1 NaN", 1, nan, kInvalid, 0},
      {"source 1 infinite", 1, inf, kInvalid, 0},
      {"source 1 far beyond 64 bits", 1, 1e30, kInvalid, 0},
      {"source 2", 2, 5.0, 0, 100000000},
      {"source 3", 3, 10e6, kInvalid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    // The driver gets three little-endian words: the source, the 0xA5A5 field, and the rate as an
    // integer.
    const ReferenceClockSetting setting{c.source, 0xA5A5, c.rate};
    EXPECT_EQ(bc_.BasecardConfigV1_setReferenceClockSource(h_, 7, 8, &setting), c.code);
    const auto calls = bcCalls();
    // A refused setting must not reach the driver at all.
    if (c.code != 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0xC0204002u);
    // The two scalar arguments, 7 and 8, land at input offsets 0 and 4.
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 0), 7u);
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 4), 8u);
    EXPECT_EQ(calls[0].buffers.at(0), bytesOf({c.source, 0xA5A5, c.rateHz}));
  }
  // A null setting is refused with the null-pointer code rather than kInvalid.
  EXPECT_EQ(bc_.BasecardConfigV1_setReferenceClockSource(h_, 7, 8, nullptr), kNullPtr);
}

TEST_F(BasecardFixture, AdcRecords) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct FullScale {
    double value;
    int32_t code;
    uint32_t thousandths;
  };
  // Full scale is sent in thousandths: 1.2345 goes as 1235 and 4294967.295 as 4294967295.
  // Negative, non-finite and larger values are refused.
  const FullScale fullScales[] = {
      {1.2345, 0, 1235},  {0.0, 0, 0},        {4294967.295, 0, 4294967295u}, {-0.1, kInvalid, 0},
      {nan, kInvalid, 0}, {inf, kInvalid, 0}, {4294967.296, kInvalid, 0},    {1e20, kInvalid, 0},
  };
  for (const FullScale& c : fullScales) {
    SCOPED_TRACE(c.value);
    sim_.clearCalls();
    // The first word packs group 0x0102 into the low 16 bits and id 3 into the next byte, giving
    // 0x00030102.
    const AdcFullScaleSetting setting{c.value, 0x0102, 3};
    EXPECT_EQ(bc_.BasecardConfigV1_setAdcFullScale(h_, &setting), c.code);
    const auto calls = bcCalls();
    if (c.code != 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0xC0204007u);
    EXPECT_EQ(calls[0].buffers.at(0), bytesOf({0x00030102u, c.thousandths}));
  }
  EXPECT_EQ(bc_.BasecardConfigV1_setAdcFullScale(h_, nullptr), kNullPtr) << "the wrapper does not look at it";

  struct Currents {
    const char* name;
    double currents[4];
    int32_t code;
    uint32_t codes;
  };
  // Each of the four currents becomes one byte in steps of 20, rounded half up, with the first
  // current in the lowest byte. For example 630/20 = 31.5 becomes 32 (0x20) and 1260 becomes 63
  // (0x3F), giving 0x3F200100. The allowed range is 0 to 1260.
  const Currents currents[] = {
      {"steps of 20", {0, 20, 630, 1260}, 0, 0x3F200100u},
      {"rounded half up", {9.99, 10.0, 29.99, 1249.9}, 0, 0x3E010100u},
      {"above 1260", {0, 0, 0, 1260.5}, kInvalid, 0},
      {"below 0", {-0.1, 0, 0, 0}, kInvalid, 0},
      {"NaN", {0, nan, 0, 0}, kInvalid, 0},
      {"-infinite", {0, 0, -inf, 0}, kInvalid, 0},
  };
  for (const Currents& c : currents) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    AdcInputBufferCurrentsSetting setting{};
    std::memcpy(setting.currents, c.currents, sizeof setting.currents);
    setting.group = 0x0A0B;
    setting.id = 0x0C;
    EXPECT_EQ(bc_.BasecardConfigV1_setAdcInputBufferCurrents(h_, &setting), c.code);
    const auto calls = bcCalls();
    if (c.code != 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    // Group 0x0A0B takes the low 16 bits and id 0x0C the next byte.
    EXPECT_EQ(calls[0].buffers.at(0), bytesOf({0x000C0A0Bu, c.codes}));
  }
  EXPECT_EQ(bc_.BasecardConfigV1_setAdcInputBufferCurrents(h_, nullptr), kNullPtr);
}

TEST_F(BasecardFixture, ArraysAndPassThrough) {
  // Each gain entry packs into 8 bytes: the value word, the 16-bit group, the id byte, and a zero
  // byte. Here 0x7F and 0xFF in the third member both arrive as 0x00.
  const SettingEntry gains[2] = {{0x11223344u, {0x0102, 0x03, 0x7F}}, {7, {2, 3, 0xFF}}};
  EXPECT_EQ(bc_.BasecardConfigV1_setGains(h_, gains, 2), 0);
  const SettlingEntry settling[1] = {{10, 20, {5, 6, 7}}};
  EXPECT_EQ(bc_.BasecardConfigV1_setSettlingAfterIO(h_, settling, 1), 0);
  uint8_t ids[3] = {}, statuses[3] = {};
  EXPECT_EQ(bc_.BasecardConfigV1_checkStatus(h_, ids, 3, 9, statuses), 0);
  EXPECT_EQ(bc_.BasecardConfigV1_setReferenceClockOutputEnable(h_, 1, 2, true), 0);
  const auto calls = bcCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].request, 0xC0204006u);
  EXPECT_EQ(calls[0].buffers.at(0), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0x03, 0x00,
                                                          0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00}));
  // Settling entries are different: the third member is sent. {5, 6, 7} becomes 0x07060005 after
  // the two time words.
  EXPECT_EQ(calls[1].buffers.at(0), bytesOf({10, 20, 0x07060005u}));
  // checkStatus hands the driver the caller's arrays by address. The ids pointer is at 0, the
  // count at 8, the fourth argument at 12 and the statuses pointer at 16.
  EXPECT_EQ(fieldAt<uint64_t>(calls[2].input, 0), reinterpret_cast<uintptr_t>(ids))
      << "no index before the ids";
  EXPECT_EQ(fieldAt<uint32_t>(calls[2].input, 8), 3u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[2].input, 12), 9u);
  EXPECT_EQ(fieldAt<uint64_t>(calls[2].input, 16), reinterpret_cast<uintptr_t>(statuses));
  // The index, the channel and the flag go as three words followed by a zero word, 16 bytes in
  // all.
  EXPECT_EQ(calls[3].input, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

// Every case here must return its code without making any driver call. A null handle always gives
// kInvalid, and setSettlingAfterIO with a null array gives kInvalid rather than the null-pointer
// code.
TEST_F(BasecardFixture, RefusedArgumentsSendNothing) {
  const SettingEntry entry{1, {2, 3, 0}};
  const SettlingEntry settling{1, 1, {4096, 22, 0}};
  uint8_t ids[1] = {}, statuses[1] = {};
  const ReferenceClockSetting clock{0, 0, 0};
  const AdcFullScaleSetting fullScale{1.0, 0, 0};
  const AdcInputBufferCurrentsSetting currents{};
  const int32_t values[1] = {0};
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t code;
  };
  const Case cases[] = {
      {"setGains NULL", [&] { return bc_.BasecardConfigV1_setGains(h_, nullptr, 1); }, kNullPtr},
      {"setGains count 0", [&] { return bc_.BasecardConfigV1_setGains(h_, &entry, 0); }, kInvalid},
      {"checkStatus ids NULL", [&] { return bc_.BasecardConfigV1_checkStatus(h_, nullptr, 1, 0, statuses); },
       kNullPtr},
      {"checkStatus statuses NULL", [&] { return bc_.BasecardConfigV1_checkStatus(h_, ids, 1, 0, nullptr); },
       kNullPtr},
      {"checkStatus count 0", [&] { return bc_.BasecardConfigV1_checkStatus(h_, ids, 0, 0, statuses); },
       kInvalid},
      {"setSettlingAfterIO NULL", [&] { return bc_.BasecardConfigV1_setSettlingAfterIO(h_, nullptr, 1); },
       kInvalid},
      {"NULL handle: setReferenceClockSource",
       [&] { return bc_.BasecardConfigV1_setReferenceClockSource(nullptr, 0, 0, &clock); }, kInvalid},
      {"NULL handle: setReferenceClockOutputEnable",
       [&] { return bc_.BasecardConfigV1_setReferenceClockOutputEnable(nullptr, 0, 0, true); }, kInvalid},
      {"NULL handle: setGains", [&] { return bc_.BasecardConfigV1_setGains(nullptr, &entry, 1); }, kInvalid},
      {"NULL handle: sendMessage", [&] { return bc_.BasecardConfigV1_sendMessage(nullptr, values, 1, 2); },
       kInvalid},
      {"NULL handle: checkStatus",
       [&] { return bc_.BasecardConfigV1_checkStatus(nullptr, ids, 1, 0, statuses); }, kInvalid},
      {"NULL handle: setAdcFullScale",
       [&] { return bc_.BasecardConfigV1_setAdcFullScale(nullptr, &fullScale); }, kInvalid},
      {"NULL handle: setAdcInputBufferCurrents",
       [&] { return bc_.BasecardConfigV1_setAdcInputBufferCurrents(nullptr, &currents); }, kInvalid},
      {"NULL handle: setSettlingAfterIO",
       [&] { return bc_.BasecardConfigV1_setSettlingAfterIO(nullptr, &settling, 1); }, kInvalid},
      {"NULL handle: setSettlingAfterLock",
       [&] { return bc_.BasecardConfigV1_setSettlingAfterLock(nullptr, &settling, 1); }, kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    EXPECT_EQ(c.call(), c.code);
    EXPECT_EQ(sim_.callCount(), 0u);
  }
  // The refused setSettlingAfterLock call leaves the default settle time in place.
  EXPECT_EQ(session_->settleTime(), 500000u);
}

TEST_F(BasecardFixture, SettleTimeAfterLock) {
  struct Case {
    const char* name;
    std::vector<SettlingEntry> entries;
    bool nullArray;
    uint32_t count;
    int32_t code;
    uint32_t settleAfter;
  };
  // Entries are applied in order, and each valid one sets the settle time. The first invalid one
  // returns -52006 but keeps what earlier entries set: {2000 valid, then 1/2} ends at 2000. A
  // count of 0 returns 0 even with a null array.
  const Case cases[] = {
      {"one valid entry", {{2000, 2000, {4096, 22, 0}}}, false, 1, 0, 2000},
      {"last valid entry wins",
       {{2000, 2000, {4096, 22, 0}}, {3000, 3000, {4096, 22, 0}}},
       false,
       2,
       0,
       3000},
      {"times differ", {{2000, 3000, {4096, 22, 0}}}, false, 1, -52006, 500000},
      {"other id", {{2000, 2000, {4096, 21, 0}}}, false, 1, -52006, 500000},
      {"other group", {{2000, 2000, {4097, 22, 0}}}, false, 1, -52006, 500000},
      {"sub not 0", {{2000, 2000, {4096, 22, 1}}}, false, 1, -52006, 500000},
      {"valid before invalid stays",
       {{2000, 2000, {4096, 22, 0}}, {1, 2, {4096, 22, 0}}},
       false,
       2,
       -52006,
       2000},
      {"count 0", {{2000, 2000, {4096, 22, 0}}}, false, 0, 0, 500000},
      {"NULL and count 0", {}, true, 0, 0, 500000},
      {"NULL with a count", {}, true, 1, kNullPtr, 500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session per case, so every case starts from 500000 µs.
    session_ = std::make_unique<BasecardConfigV1::BasecardConfigSession>(1, proxy_, clock_);
    EXPECT_EQ(bc_.BasecardConfigV1_setSettlingAfterLock(session_.get(),
                                                        c.nullArray ? nullptr : c.entries.data(), c.count),
              c.code);
    EXPECT_EQ(session_->settleTime(), c.settleAfter);
  }
  // The settle time stays inside the session and only reaches the driver as part of settle
  // queries.
  EXPECT_EQ(sim_.callCount(), 0u) << "the settle time is never sent";
  // The session from SetUp was replaced, so h_ must follow the last one.
  h_ = session_.get();
}

// Which messages poll, and the kind-7 message after a zero value.
TEST_F(BasecardFixture, MessagesThatPoll) {
  std::vector<int32_t> secondValues;
  // Message calls carry the session index at 0, a values pointer at 8, the count at 16 and the
  // kind at 20. The handler copies the values of any kind-7 message.
  sim_.setHandler(kBC, 1, [&](kxsim::Call& c) {
    if (c.in<uint32_t>(20) == 7) {
      const auto* values = reinterpret_cast<const int32_t*>(c.in<uint64_t>(8));
      secondValues.assign(values, values + c.in<uint32_t>(16));
    }
    return 0;
  });
  // The first query already reports 500000, the default settle time, so each poll here makes
  // exactly one query.
  reportSettle({500000});
  const int32_t withZero[2] = {3, 0};
  const int32_t noZero[2] = {3, 4};
  struct Case {
    const char* name;
    const int32_t* values;
    uint32_t kind;
    std::vector<uint8_t> methods;
    std::vector<uint32_t> kinds;  // of the messages sent
  };
  // Kinds 2 and 5 poll, and kind 5 is sent as 2. Kind 1 polls only when a value is zero and then
  // sends kind 7 carrying the single value 0. Kind 3 never polls. With no values, nothing is sent,
  // though kind 2 still polls.
  const Case cases[] = {
      {"kind 5 goes as 2 and polls", noZero, 5, {1, 5}, {2}},
      {"kind 2 polls", noZero, 2, {1, 5}, {2}},
      {"kind 1 with a zero polls, then kind 7", withZero, 1, {1, 5, 1}, {1, 7}},
      {"kind 1 without zero", noZero, 1, {1}, {1}},
      {"kind 3 never polls", withZero, 3, {1}, {3}},
      {"no values, kind 2 still polls", nullptr, 2, {5}, {}},
      {"no values, kind 1", nullptr, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    secondValues.clear();
    EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, c.values, 2, c.kind), 0);
    EXPECT_EQ(methods(), c.methods);
    std::vector<uint32_t> kinds;
    for (auto& call : bcCalls())
      if (call.method == 1) {
        kinds.push_back(fieldAt<uint32_t>(call.input, 20));
        EXPECT_EQ(fieldAt<uint32_t>(call.input, 0), 1u) << "the session's index";
      }
    EXPECT_EQ(kinds, c.kinds);
    // Only the kind-1 case with a zero sends a second message.
    if (c.kinds.size() == 2) {
      EXPECT_EQ(secondValues, std::vector<int32_t>{0});
    }
  }
}

TEST_F(BasecardFixture, SettlePollOnTheTestClock) {
  struct Case {
    const char* name;
    uint32_t settle;
    std::vector<uint32_t> answers;
    int32_t code;
    size_t queries;
    uint64_t elapsed;  // microseconds of test time
  };
  // Before any progress, queries come a quarter of the settle time apart. After progress, the poll
  // waits out what remains. Sleeps are whole milliseconds, so a 500 µs quarter costs 1 ms and 1500
  // µs remaining costs 2 ms. Example: settle 100000 with answers 10000, then 60000, sleeps 90 ms
  // and then 40 ms. Never locking at 500000 means 80 sleeps of 125 ms plus one final query at 10
  // s.
  const Case cases[] = {
      {"settled at once", 500000, {600000}, 0, 1, 0},
      {"not locked, then settled", 2000, {0, 2000}, 0, 2, 1000},
      {"a quarter of the settle time between queries", 500000, {0, 0, 500000}, 0, 3, 250000},
      {"waits out what remains", 2000, {500, 2000}, 0, 2, 2000},
      {"progress, then settled", 100000, {10000, 60000, 100000}, 0, 3, 90000 + 40000},
      {"never locks: 10 s and one final query", 500000, {0}, kPllLock, 81, 10000000},
      {"no progress: back to polling until the limit", 8000, {4000}, kPllLock, 5001, 10000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own settle time on the same session before installing its answers.
    ASSERT_EQ(setSettleTime(c.settle), 0);
    reportSettle(c.answers);
    const uint64_t start = clock_->now;
    // Kind 2 with no values sends nothing and only polls, so the result comes from the poll alone.
    EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, nullptr, 0, 2), c.code);
    EXPECT_EQ(queries_, c.queries);
    EXPECT_EQ(clock_->now - start, c.elapsed);
  }
}

// A settle time beyond the limit does not stretch it: every wait ends with the 10 s timer.
TEST_F(BasecardFixture, SettlePollNeverWaitsPastTheLimit) {
  // A quarter of 40 s would be a 10 s interval, which equals the whole limit.
  ASSERT_EQ(setSettleTime(40000000), 0);  // poll interval 10 s
  reportSettle({0});
  uint64_t start = clock_->now;
  EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, nullptr, 0, 2), kPllLock);
  EXPECT_EQ(clock_->now - start, 10000000u);
  EXPECT_EQ(queries_, 2u);

  // A card that locked just now keeps making progress; the poll still stops at 10 s.
  start = clock_->now;
  queries_ = 0;
  sim_.setHandler(kBC, 5, [&](kxsim::Call& c) {
    ++queries_;
    // Each answer grows with test time, so the card always appears to make progress.
    c.out<uint32_t>(0, static_cast<uint32_t>(clock_->now - start + 1));
    return 0;
  });
  EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, nullptr, 0, 2), kPllLock);
  EXPECT_EQ(clock_->now - start, 10000000u);
  EXPECT_EQ(queries_, 3u);
  // No single sleep goes past the 10 s limit.
  for (uint32_t ms : clock_->sleeps) EXPECT_LE(ms, 10000u);
}

// A session built without a clock uses the monotonic one. Here a quarter of 3000 µs is waited as
// at least 1 ms of real time before the second query.
TEST_F(BasecardFixture, RealClockSleepsTheRequestedTime) {
  // The default clock: a short settle time on the real monotonic clock.
  session_ = std::make_unique<BasecardConfigV1::BasecardConfigSession>(0, proxy_);
  h_ = session_.get();
  ASSERT_EQ(setSettleTime(3000), 0);
  reportSettle({0, 3000});
  auto clock = BasecardConfigV1::monotonicSettleClock();
  const uint64_t start = clock->nowMicroseconds();
  EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, nullptr, 0, 5), 0);
  EXPECT_GE(clock->nowMicroseconds() - start, 1000u);
  EXPECT_EQ(queries_, 2u);
}

TEST_F(BasecardFixture, FailuresEndTheMessage) {
  const int32_t withZero[1] = {0};
  reportSettle({500000});
  // A driver code on the message itself is returned unchanged, and the poll is never started.
  sim_.injectDriverCode(kBC, 1, -1074097800);
  EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, withZero, 1, 1), -1074097800);
  EXPECT_EQ(methods(), std::vector<uint8_t>{1}) << "a failed message skips the poll";

  sim_.clearCalls();
  // An errno on the settle query becomes -52031, and the kind-7 message is not sent.
  sim_.injectErrno(kBC, 5, EBUSY);
  EXPECT_EQ(bc_.BasecardConfigV1_sendMessage(h_, withZero, 1, 1), -52031);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{1, 5})) << "a failed poll skips the kind-7 message";

  sim_.clearCalls();
  // A warning on method 6, used by setGains, still lets the call return 0.
  sim_.injectWarning(kBC, 6, 3);
  const SettingEntry entry{1, {2, 3, 0}};
  EXPECT_EQ(bc_.BasecardConfigV1_setGains(h_, &entry, 1), 0);
}

// open hands back the given handle only when *out starts null. A non-null *out is refused and left
// untouched, and a null out is refused. close is called on the session, an unknown pointer and
// null, and none of these reaches the driver.
TEST_F(BasecardFixture, FamilyOpenAndClose) {
  void* out = nullptr;
  EXPECT_EQ(bc_.BasecardConfigV1_open("ai/0", h_, &out), 0);
  EXPECT_EQ(out, h_);
  void* taken = reinterpret_cast<void*>(0x20);
  EXPECT_EQ(bc_.BasecardConfigV1_open("ai/0", h_, &taken), kInvalid);
  EXPECT_EQ(taken, reinterpret_cast<void*>(0x20));
  EXPECT_EQ(bc_.BasecardConfigV1_open("ai/0", h_, nullptr), kInvalid);
  bc_.BasecardConfigV1_close(h_);
  bc_.BasecardConfigV1_close(reinterpret_cast<void*>(0x30));
  bc_.BasecardConfigV1_close(nullptr);
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
