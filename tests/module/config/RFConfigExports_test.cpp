// The RFConfigV1_ exports of the loaded deliverable over a session on the simulated driver:
// the bytes the driver receives for repacked arrays, argument checks, and error paths.
#include <cerrno>
#include <functional>

#include "RFConfigTestSupport.h"
#include "platform/error/Exception.h"

namespace {

using rftest::fieldAt;
using rftest::withoutAddresses;
using Bytes = std::vector<uint8_t>;

// The code several RF operations return for a NULL array or record argument; other refusals,
// including every NULL handle, return -52005.
constexpr int32_t kNullPtrForCApi = -1074097937;
// The driver failure that the simulation injects; the exports must return it unchanged.
constexpr int32_t kDriverError = -1074097800;

// makeSession, handle() and rfCalls() come from rftest::RFConfigFixture.
class RFConfigExports : public rftest::RFConfigFixture {};

// The first `expected.size()` bytes of `actual`, with the given single bytes zeroed (padding).
Bytes prefix(const Bytes& actual, size_t n, std::initializer_list<size_t> padding = {}) {
  // Never reads past actual: a shorter input gives a shorter result, which then fails the
  // comparison instead of overrunning.
  Bytes out(actual.begin(), actual.begin() + std::min(n, actual.size()));
  // Padding indices beyond the copied length are skipped.
  for (size_t p : padding)
    if (p < out.size()) out[p] = 0;
  return out;
}

TEST_F(RFConfigExports, SettingArraysReachTheDriverWithSubZero) {
  // The third entry has every field at its maximum and sub 1; like the others, it must arrive with
  // sub 0.
  const SettingEntry entries[3] = {
      {0x11223344u, {0x0102, 0x03, 0xEE}}, {5, {6, 7, 0xFF}}, {0xFFFFFFFFu, {0xFFFF, 0xFF, 1}}};
  // Three 8-byte records, 24 bytes in all.
  const Bytes repacked = {0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0x03, 0x00,  //
                          0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x07, 0x00,  //
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  struct Case {
    const char* what;
    std::function<int32_t(void*)> call;
    uint32_t request;
    Bytes block;  // address field zeroed
  };
  // Count 3 sits at offset 8. setReservableSwitches adds its reservation ID at offset 12 as 0D 0C
  // 0B 0A, giving a 20-byte block.
  const Case cases[] = {
      {"setSwitches",
       [&](void* h) { return rf_.RFConfigV1_setSwitches(h, entries, 3); },
       0xC0205702u,
       {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      {"setGains",
       [&](void* h) { return rf_.RFConfigV1_setGains(h, entries, 3); },
       0xC0205704u,
       {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      {"setReservableSwitches",
       [&](void* h) { return rf_.RFConfigV1_setReservableSwitches(h, entries, 3, 0x0A0B0C0Du); },
       0xC0205715u,
       {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0}},
  };
  makeSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clearCalls();
    ASSERT_EQ(c.call(handle()), 0);
    const auto calls = rfCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, c.request);
    // The pointer at offset 0 is zeroed, so the expected block can be written as constant bytes.
    EXPECT_EQ(prefix(withoutAddresses(calls[0].input, {0}), c.block.size()), c.block);
    // The pointer differs from entries, so the driver reads a repacked copy.
    EXPECT_NE(fieldAt<uint64_t>(calls[0].input, 0), reinterpret_cast<uintptr_t>(entries));
    ASSERT_EQ(calls[0].buffers.size(), 1u);
    EXPECT_EQ(calls[0].buffers[0], repacked);
  }
}

TEST_F(RFConfigExports, FilterEntriesCarryTheValueTwice) {
  makeSession();
  // Sub bytes 9 and 0x08 are dropped. Each 12-byte record is value, value, group, id, 0, so
  // 0x01020304 becomes 04 03 02 01 twice, then 06 05 07 00.
  const SettingEntry entries[2] = {{7, {2, 3, 9}}, {0x01020304u, {0x0506, 0x07, 0x08}}};
  ASSERT_EQ(rf_.RFConfigV1_setFilters(handle(), entries, 2), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205703u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 8), 2u);
  ASSERT_EQ(calls[0].buffers.size(), 1u);
  EXPECT_EQ(calls[0].buffers[0], (Bytes{7, 0, 0, 0, 7, 0, 0, 0, 2, 0, 3, 0,  //
                                        4, 3, 2, 1, 4, 3, 2, 1, 6, 5, 7, 0}));
}

TEST_F(RFConfigExports, CommonModeDACsGoOneCallPerEntry) {
  makeSession();
  // Each entry gets its own call, with a 16-byte input and an 8-byte record; the sub byte 0x77
  // goes as 0.
  const SettingEntry entries[3] = {{1, {10, 11, 0x77}}, {2, {20, 21, 0x77}}, {3, {30, 31, 0x77}}};
  ASSERT_EQ(rf_.RFConfigV1_setCommonModeDACs(handle(), entries, 3), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].request, 0xC0205706u);
    EXPECT_EQ(calls[i].inputSize, 16u);
    ASSERT_EQ(calls[i].buffers.size(), 1u);
    const uint8_t v = static_cast<uint8_t>(i + 1), g = static_cast<uint8_t>(10 * (i + 1));
    EXPECT_EQ(calls[i].buffers[0], (Bytes{v, 0, 0, 0, g, 0, static_cast<uint8_t>(g + 1), 0}));
  }

  // The second call fails: the first stays sent, the third is not sent.
  sim_.clearCalls();
  // n lives on across calls inside the mutable lambda: the second call returns kDriverError and
  // the others return 0.
  sim_.setHandler(rftest::kRF, 6, [n = 0](kxsim::Call&) mutable { return ++n == 2 ? kDriverError : 0; });
  EXPECT_EQ(rf_.RFConfigV1_setCommonModeDACs(handle(), entries, 3), kDriverError);
  // Only two calls are recorded: the loop stops at the first failure and returns its code, and the
  // first entry stays applied.
  EXPECT_EQ(rfCalls().size(), 2u);
}

TEST_F(RFConfigExports, CommonModeAuxSettingPairsTheArraysAndPacksTheKey) {
  makeSession();
  const uint32_t first[2] = {1, 2}, second[2] = {3, 4};
  // The first record has two-element arrays; the second has NULL pointers with count 0.
  const CommonModeAuxSetting records[2] = {{first, second, 2, 0x1234, 0x56}, {nullptr, nullptr, 0, 7, 8}};
  ASSERT_EQ(rf_.RFConfigV1_setCommonModeAuxSetting(handle(), records, 2), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, 0xC0205707u);
  // Block: the address at 0 (zeroed), the count 2 at 8, then 0x1234 and 0x56 packed as 34 12 56 00
  // at offset 12.
  EXPECT_EQ(prefix(withoutAddresses(calls[0].input, {0}), 20),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x34, 0x12, 0x56, 0x00, 0, 0, 0, 0}));
  ASSERT_EQ(calls[0].buffers.size(), 1u);
  // The two arrays are interleaved pair by pair into one buffer, so {1, 2} and {3, 4} become 1, 3,
  // 2, 4.
  EXPECT_EQ(calls[0].buffers[0], (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));
  // A record without values sends a NULL array.
  EXPECT_EQ(prefix(calls[1].input, 20), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 8, 0, 0, 0, 0, 0}));
}

TEST_F(RFConfigExports, CalSynthRecordIsNarrowedFieldByField) {
  makeSession();
  // Each value is narrowed to a one- or two-byte slot in a 24-byte record; bytes 5 and 19 are
  // padding and are masked by prefix.
  CalSynthConfiguration config{};
  config.group = 0xA1B2;
  config.id = 0xC3;
  config.p1 = 0xFF;
  config.p2 = 0xFFFF;
  config.p3 = 0x0102;
  config.p4 = 0x0304;
  config.p5 = 0x0506;
  config.p6 = 0x0708;
  config.p7 = 0x090A;
  config.p8 = 0x0B;
  config.p9 = 0x0C0D;
  config.p10 = 0xEE;
  config.p11 = 0x0F;
  // A NULL pair array with a count sends that many zero pairs.
  ASSERT_EQ(rf_.RFConfigV1_setCalSynthConfiguration(handle(), &config, nullptr, 2), 0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205708u);
  // Input offset 16 holds the pair count, 2.
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 16), 2u);
  ASSERT_EQ(calls[0].buffers.size(), 2u);
  EXPECT_EQ(prefix(calls[0].buffers[0], 24, {5, 19}),
            (Bytes{0xB2, 0xA1, 0xC3, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x02, 0x01, 0x04, 0x03,  //
                   0x06, 0x05, 0x08, 0x07, 0x0A, 0x09, 0x0B, 0x00, 0x0D, 0x0C, 0xEE, 0x0F}));
  // Two 8-byte pairs of zeros.
  EXPECT_EQ(calls[0].buffers[1], Bytes(16, 0));

  // Pairs given are copied; no pairs sends address 0.
  sim_.clearCalls();
  const AuxParameter pairs[1] = {{0x01020304u, 0x05060708u}};
  ASSERT_EQ(rf_.RFConfigV1_setCalSynthConfiguration(handle(), &config, pairs, 1), 0);
  ASSERT_EQ(rfCalls()[0].buffers.size(), 2u);
  // The single pair is copied as given.
  EXPECT_EQ(rfCalls()[0].buffers[1], (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  sim_.clearCalls();
  ASSERT_EQ(rf_.RFConfigV1_setCalSynthConfiguration(handle(), &config, pairs, 0), 0);
  // A count of 0 sends address 0 at input offset 8, even though pairs is not NULL.
  EXPECT_EQ(fieldAt<uint64_t>(rfCalls()[0].input, 8), 0u);
}

TEST_F(RFConfigExports, MixerConfigurationCopiesTheSettingAndPairs) {
  makeSession();
  const SettingEntry setting{9, {4, 5, 0xAA}};
  // The mixer bytes are passed in place; the setting and the pairs are copied.
  const uint8_t mixer[3] = {1, 0, 1};
  const AuxParameter pairs[2] = {{1, 2}, {3, 4}};
  ASSERT_EQ(rf_.RFConfigV1_setMixerConfiguration(handle(), &setting, mixer, 3, pairs, 2), 0);
  auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205705u);
  // Offsets: 8 holds the mixer address, 16 the mixer size, 24 the address of the pairs copy and 32
  // the pair count.
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 8), reinterpret_cast<uintptr_t>(mixer));
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 16), 3u);
  EXPECT_NE(fieldAt<uint64_t>(calls[0].input, 24), reinterpret_cast<uintptr_t>(pairs));
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 32), 2u);
  ASSERT_EQ(calls[0].buffers.size(), 2u);
  // The setting record drops the sub byte 0xAA, so 9, 4 and 5 become 09 00 00 00 04 00 05 00.
  EXPECT_EQ(calls[0].buffers[0], (Bytes{9, 0, 0, 0, 4, 0, 5, 0}));
  EXPECT_EQ(calls[0].buffers[1], (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

  sim_.clearCalls();
  ASSERT_EQ(rf_.RFConfigV1_setMixerConfiguration(handle(), &setting, mixer, 3, pairs, 0), 0);
  // Without pairs, address 0 is sent.
  EXPECT_EQ(fieldAt<uint64_t>(rfCalls()[0].input, 24), 0u);
}

TEST_F(RFConfigExports, RecordsCopiedIntoTheBlock) {
  makeSession(1);
  // The record is copied into the request block after the session index: 1, 2 and 3 as single
  // bytes, a padding byte at 7 (masked), then the 32-bit value.
  const PowerProtectionConfiguration ppc{1, 2, 3, 0x11223344u};
  ASSERT_EQ(rf_.RFConfigV1_setPowerProtectionConfiguration(handle(), &ppc), 0);
  auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC020570Eu);
  EXPECT_EQ(prefix(calls[0].input, 16, {7}),
            (Bytes{1, 0, 0, 0, 1, 2, 3, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));

  sim_.clearCalls();
  const SampleTarget target{0x0102, 0x03};
  uint16_t samples[64] = {};
  // Block: index 1, then 9, then the target as 02 01 03 00, with bytes 12 to 15 masked as padding.
  // The samples buffer is passed in place at offset 16, with its count 64 at offset 24.
  ASSERT_EQ(rf_.RFConfigV1_getSamples(handle(), 9, &target, samples, 64), 0);
  calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205714u);
  EXPECT_EQ(prefix(calls[0].input, 16, {12, 13, 14, 15}),
            (Bytes{1, 0, 0, 0, 9, 0, 0, 0, 2, 1, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 16), reinterpret_cast<uintptr_t>(samples));
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 24), 64u);
}

TEST_F(RFConfigExports, PassThroughArgumentsAndDriverWrittenResults) {
  makeSession(1);
  // sendMessage hands the caller's array over and renames kind 5 as 2.
  const int32_t values[2] = {1, -2};
  ASSERT_EQ(rf_.RFConfigV1_sendMessage(handle(), values, 2, 5), 0);
  ASSERT_EQ(rf_.RFConfigV1_sendMessage(handle(), values, 2, 3), 0);
  auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, 0xC0205701u);
  // Input offsets: 0 holds the session index, 8 the caller's own array, 16 the count and 20 the
  // kind.
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 0), 1u);
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 8), reinterpret_cast<uintptr_t>(values));
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 16), 2u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 20), 2u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[1].input, 20), 3u);

  // Settling arrays go unread to the driver, with the instance index.
  sim_.clearCalls();
  const SettlingEntry settling[1] = {{100, 200, {1, 2, 3}}};
  ASSERT_EQ(rf_.RFConfigV1_setSettlingAfterIO(handle(), settling, 1), 0);
  ASSERT_EQ(rf_.RFConfigV1_setSettlingAfterLock(handle(), settling, 1), 0);
  calls = rfCalls();
  ASSERT_EQ(calls.size(), 2u);
  // Both settling calls share one layout: the index at 0, the caller's array at 8 and the count at
  // 16.
  EXPECT_EQ(calls[0].request, 0xC0205709u);
  EXPECT_EQ(calls[1].request, 0xC020570Au);
  for (const auto& c : calls) {
    EXPECT_EQ(fieldAt<uint32_t>(c.input, 0), 1u);
    EXPECT_EQ(fieldAt<uint64_t>(c.input, 8), reinterpret_cast<uintptr_t>(settling));
    EXPECT_EQ(fieldAt<uint32_t>(c.input, 16), 1u);
  }

  // The driver writes isSettled's flag and the power meter's value in place.
  sim_.setHandler(rftest::kRF, 11, [](kxsim::Call& c) {
    *reinterpret_cast<bool*>(c.in<uint64_t>(8)) = c.in<uint8_t>(4) == 7;
    return 0;
  });
  sim_.setHandler(rftest::kRF, 19, [](kxsim::Call& c) {
    *reinterpret_cast<double*>(c.in<uint64_t>(8)) = -12.5 + c.in<uint32_t>(4);
    return 0;
  });
  // The handler reports settled only when input byte 4, the second argument, is 7, so 7 gives true
  // and 6 gives false.
  bool settled = false;
  ASSERT_EQ(rf_.RFConfigV1_isSettled(handle(), 7, &settled), 0);
  EXPECT_TRUE(settled);
  ASSERT_EQ(rf_.RFConfigV1_isSettled(handle(), 6, &settled), 0);
  EXPECT_FALSE(settled);
  // The handler adds the argument at offset 4 to -12.5, so 2 gives -10.5.
  double power = 0;
  ASSERT_EQ(rf_.RFConfigV1_readPowerMeterValue(handle(), 2, &power), 0);
  EXPECT_EQ(power, -10.5);

  // checkStatus hands both arrays over in place.
  sim_.clearCalls();
  const uint32_t ids[2] = {11, 12};
  int32_t statuses[2] = {};
  // checkStatus sends ids at 8, the count at 16, the third argument 4 at 20 and statuses at 24,
  // with both arrays passed in place.
  ASSERT_EQ(rf_.RFConfigV1_checkStatus(handle(), ids, 2, 4, statuses), 0);
  calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC020570Du);
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 8), reinterpret_cast<uintptr_t>(ids));
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 16), 2u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 20), 4u);
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 24), reinterpret_cast<uintptr_t>(statuses));
}

TEST_F(RFConfigExports, CheckStatusWithContextCopiesWholeRecordsFieldByField) {
  makeSession();
  // The handler fills size / 24 records in the buffer whose address is at offset 40; for size 48
  // that makes two.
  sim_.setHandler(rftest::kRF, 18, [](kxsim::Call& c) {
    auto* records = reinterpret_cast<CheckStatusContext*>(c.in<uint64_t>(40));
    const uint32_t n = c.in<uint32_t>(32) / 24;
    for (uint32_t i = 0; i < n; ++i) {
      records[i].flag = static_cast<uint8_t>(i + 1);
      records[i].first = 0x1111111111111111ull * (i + 1);
      records[i].second = 0x2222222222222222ull * (i + 1);
    }
    return 0;
  });
  const uint32_t ids[1] = {5};
  int32_t statuses[1] = {};
  // 50 bytes, aligned for the 64-bit fields and filled with 0xCD, so untouched bytes stay
  // recognisable.
  alignas(8) uint8_t caller[50];
  std::memset(caller, 0xCD, sizeof caller);
  ASSERT_EQ(rf_.RFConfigV1_checkStatusWithContext(handle(), ids, 1, -1, statuses, 50,
                                                  reinterpret_cast<CheckStatusContext*>(caller)),
            0);
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0205712u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 20), 0xFFFFFFFFu);
  // 50 rounds down to 48, two whole records.
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 32), 48u);
  EXPECT_NE(fieldAt<uint64_t>(calls[0].input, 40), reinterpret_cast<uintptr_t>(caller));

  // In each record only the flag and the two 64-bit values change. Padding bytes 1 to 7 and 25 to
  // 31 and the tail bytes 48 and 49 keep 0xCD.
  Bytes expected(50, 0xCD);
  for (int i = 0; i < 2; ++i) {
    expected[24 * i] = static_cast<uint8_t>(i + 1);
    const uint64_t first = 0x1111111111111111ull * (i + 1), second = 0x2222222222222222ull * (i + 1);
    std::memcpy(&expected[24 * i + 8], &first, 8);
    std::memcpy(&expected[24 * i + 16], &second, 8);
  }
  EXPECT_EQ(Bytes(caller, caller + 50), expected);

  // A failing call leaves the caller's records as they were.
  std::memset(caller, 0xCD, sizeof caller);
  // On failure nothing is copied back.
  sim_.injectDriverCode(rftest::kRF, 18, kDriverError);
  EXPECT_EQ(rf_.RFConfigV1_checkStatusWithContext(handle(), ids, 1, 0, statuses, 50,
                                                  reinterpret_cast<CheckStatusContext*>(caller)),
            kDriverError);
  EXPECT_EQ(Bytes(caller, caller + 50), Bytes(50, 0xCD));
}

// Every argument check, with a valid handle: the code, and no driver call unless it passes.
TEST_F(RFConfigExports, ArgumentChecksTable) {
  makeSession();
  void* h = handle();
  const SettingEntry e[1] = {{1, {2, 3, 4}}};
  const uint8_t mixer[1] = {1};
  const AuxParameter pairs[1] = {{1, 2}};
  const uint32_t values[1] = {1};
  // The gap is in the second record, yet the check refuses before the first record is sent.
  const CommonModeAuxSetting goodAux{values, values, 1, 1, 1};
  const CommonModeAuxSetting missingSecond{values, nullptr, 1, 1, 1};
  const CommonModeAuxSetting auxWithHole[2] = {goodAux, missingSecond};
  const CalSynthConfiguration synth{};
  // Starts from a zeroed configuration and changes one field, so each case tests a single range.
  auto synthWith = [&](void (*set)(CalSynthConfiguration&)) {
    CalSynthConfiguration c{};
    set(c);
    return rf_.RFConfigV1_setCalSynthConfiguration(h, &c, nullptr, 0);
  };
  const SettlingEntry settling[1] = {};
  const uint32_t ids[1] = {1};
  int32_t statuses[1] = {};
  CheckStatusContext contexts[2] = {};
  const SampleTarget target{1, 2};
  uint8_t buffer[4] = {};
  bool settled = false;
  double value = 0;

  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
    // Not every NULL or zero input is refused: sendMessage with NULL values, setCommonModeDACs and
    // setCommonModeAuxSetting with count 0, setMixer with no pairs and setSettlingAfterIO with
    // count 0 all return 0. In the CalSynth cases, 256 is refused where a value is sent in one
    // byte and 65536 where it is sent in two.
    size_t driverCalls;
  };
  // clang-format off
  const Case cases[] = {
    {"sendMessage NULL values: nothing sent",  [&] { return rf_.RFConfigV1_sendMessage(h, nullptr, 3, 1); }, 0, 0},
    {"setSwitches NULL",                       [&] { return rf_.RFConfigV1_setSwitches(h, nullptr, 1); }, kNullPtrForCApi, 0},
    {"setSwitches count 0",                    [&] { return rf_.RFConfigV1_setSwitches(h, e, 0); }, -52005, 0},
    {"setReservableSwitches NULL",             [&] { return rf_.RFConfigV1_setReservableSwitches(h, nullptr, 1, 1); }, kNullPtrForCApi, 0},
    {"setReservableSwitches count 0",          [&] { return rf_.RFConfigV1_setReservableSwitches(h, e, 0, 1); }, -52005, 0},
    {"setFilters NULL",                        [&] { return rf_.RFConfigV1_setFilters(h, nullptr, 1); }, kNullPtrForCApi, 0},
    {"setFilters count 0",                     [&] { return rf_.RFConfigV1_setFilters(h, e, 0); }, -52005, 0},
    {"setGains NULL (the operation's code)",   [&] { return rf_.RFConfigV1_setGains(h, nullptr, 1); }, kNullPtrForCApi, 0},
    {"setGains count 0",                       [&] { return rf_.RFConfigV1_setGains(h, e, 0); }, -52005, 0},
    {"setMixer NULL setting",                  [&] { return rf_.RFConfigV1_setMixerConfiguration(h, nullptr, mixer, 1, pairs, 1); }, kNullPtrForCApi, 0},
    {"setMixer size 0",                        [&] { return rf_.RFConfigV1_setMixerConfiguration(h, e, mixer, 0, pairs, 1); }, -52005, 0},
    {"setMixer NULL pairs with a count",       [&] { return rf_.RFConfigV1_setMixerConfiguration(h, e, mixer, 1, nullptr, 2); }, -52005, 0},
    {"setMixer NULL pairs without a count",    [&] { return rf_.RFConfigV1_setMixerConfiguration(h, e, mixer, 1, nullptr, 0); }, 0, 1},
    {"setCommonModeDACs NULL",                 [&] { return rf_.RFConfigV1_setCommonModeDACs(h, nullptr, 1); }, kNullPtrForCApi, 0},
    {"setCommonModeDACs count 0",              [&] { return rf_.RFConfigV1_setCommonModeDACs(h, e, 0); }, 0, 0},
    {"setCommonModeAuxSetting NULL",           [&] { return rf_.RFConfigV1_setCommonModeAuxSetting(h, nullptr, 1); }, kNullPtrForCApi, 0},
    {"setCommonModeAuxSetting count 0",        [&] { return rf_.RFConfigV1_setCommonModeAuxSetting(h, &goodAux, 0); }, 0, 0},
    {"setCommonModeAuxSetting NULL values in a later record: nothing sent",
                                               [&] { return rf_.RFConfigV1_setCommonModeAuxSetting(h, auxWithHole, 2); }, -52005, 0},
    {"setCalSynth NULL",                       [&] { return rf_.RFConfigV1_setCalSynthConfiguration(h, nullptr, pairs, 1); }, kNullPtrForCApi, 0},
    {"setCalSynth all zero",                   [&] { return rf_.RFConfigV1_setCalSynthConfiguration(h, &synth, nullptr, 0); }, 0, 1},
    {"setCalSynth p1 256",                     [&] { return synthWith([](CalSynthConfiguration& c) { c.p1 = 256; }); }, -52005, 0},
    {"setCalSynth p1 255, p2 65535",           [&] { return synthWith([](CalSynthConfiguration& c) { c.p1 = 255; c.p2 = 65535; }); }, 0, 1},
    {"setCalSynth p2 65536",                   [&] { return synthWith([](CalSynthConfiguration& c) { c.p2 = 65536; }); }, -52005, 0},
    {"setCalSynth p7 65536",                   [&] { return synthWith([](CalSynthConfiguration& c) { c.p7 = 65536; }); }, -52005, 0},
    {"setCalSynth p8 256",                     [&] { return synthWith([](CalSynthConfiguration& c) { c.p8 = 256; }); }, -52005, 0},
    {"setCalSynth p9 0xFFFFFFFF",              [&] { return synthWith([](CalSynthConfiguration& c) { c.p9 = 0xFFFFFFFFu; }); }, -52005, 0},
    {"setCalSynth p11 256",                    [&] { return synthWith([](CalSynthConfiguration& c) { c.p11 = 256; }); }, -52005, 0},
    {"setCalSynth p10 is never checked",       [&] { return synthWith([](CalSynthConfiguration& c) { c.p10 = 255; }); }, 0, 1},
    {"setSettlingAfterIO NULL",                [&] { return rf_.RFConfigV1_setSettlingAfterIO(h, nullptr, 1); }, -52005, 0},
    {"setSettlingAfterIO count 0 passes",      [&] { return rf_.RFConfigV1_setSettlingAfterIO(h, settling, 0); }, 0, 1},
    {"setSettlingAfterLock NULL",              [&] { return rf_.RFConfigV1_setSettlingAfterLock(h, nullptr, 1); }, -52005, 0},
    {"isSettled NULL",                         [&] { return rf_.RFConfigV1_isSettled(h, 0, nullptr); }, -52005, 0},
    {"checkStatus NULL ids",                   [&] { return rf_.RFConfigV1_checkStatus(h, nullptr, 1, 0, statuses); }, kNullPtrForCApi, 0},
    {"checkStatus NULL statuses",              [&] { return rf_.RFConfigV1_checkStatus(h, ids, 1, 0, nullptr); }, kNullPtrForCApi, 0},
    {"checkStatus count 0",                    [&] { return rf_.RFConfigV1_checkStatus(h, ids, 0, 0, statuses); }, -52005, 0},
    {"checkStatusWithContext NULL ids",        [&] { return rf_.RFConfigV1_checkStatusWithContext(h, nullptr, 1, 0, statuses, 24, contexts); }, kNullPtrForCApi, 0},
    {"checkStatusWithContext NULL statuses",   [&] { return rf_.RFConfigV1_checkStatusWithContext(h, ids, 1, 0, nullptr, 24, contexts); }, kNullPtrForCApi, 0},
    {"checkStatusWithContext count 0",         [&] { return rf_.RFConfigV1_checkStatusWithContext(h, ids, 0, 0, statuses, 24, contexts); }, -52005, 0},
    {"checkStatusWithContext size 23",         [&] { return rf_.RFConfigV1_checkStatusWithContext(h, ids, 1, 0, statuses, 23, contexts); }, -52005, 0},
    {"checkStatusWithContext size 24",         [&] { return rf_.RFConfigV1_checkStatusWithContext(h, ids, 1, 0, statuses, 24, contexts); }, 0, 1},
    {"checkStatusWithContext NULL context out",[&] { return rf_.RFConfigV1_checkStatusWithContext(h, ids, 1, 0, statuses, 48, nullptr); }, -52005, 0},
    {"setPowerProtection NULL",                [&] { return rf_.RFConfigV1_setPowerProtectionConfiguration(h, nullptr); }, kNullPtrForCApi, 0},
    {"readPowerMeterValue NULL",               [&] { return rf_.RFConfigV1_readPowerMeterValue(h, 0, nullptr); }, -52005, 0},
    {"getSamples NULL buffer",                 [&] { return rf_.RFConfigV1_getSamples(h, 0, &target, nullptr, 4); }, -52005, 0},
    {"getSamples count 0",                     [&] { return rf_.RFConfigV1_getSamples(h, 0, &target, buffer, 0); }, -52005, 0},
    {"getSamples NULL target",                 [&] { return rf_.RFConfigV1_getSamples(h, 0, nullptr, buffer, 4); }, -52005, 0},
    {"isSettled valid",                        [&] { return rf_.RFConfigV1_isSettled(h, 0, &settled); }, 0, 1},
    {"readPowerMeterValue valid",              [&] { return rf_.RFConfigV1_readPowerMeterValue(h, 0, &value); }, 0, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clearCalls();
    EXPECT_EQ(c.call(), c.code);
    // Only RF calls are counted, and they are compared against the case's expected number.
    EXPECT_EQ(rfCalls().size(), c.driverCalls);
  }
}

TEST_F(RFConfigExports, NullHandleIsRefusedByEveryOperation) {
  const SettingEntry e[1] = {};
  const int32_t values[1] = {};
  const AuxParameter pairs[1] = {};
  const CommonModeAuxSetting aux{};
  const CalSynthConfiguration synth{};
  const SettlingEntry settling[1] = {};
  const PowerProtectionConfiguration ppc{};
  const SampleTarget target{};
  uint8_t buffer[64] = {};
  bool settled = false;
  CheckStatusContext contexts[1] = {};
  // No session is built here. Each export refuses the NULL handle with -52005, whatever its other
  // arguments.
  const std::function<int32_t()> calls[] = {
      [&] { return rf_.RFConfigV1_sendMessage(nullptr, values, 1, 1); },
      [&] { return rf_.RFConfigV1_setSwitches(nullptr, e, 1); },
      [&] { return rf_.RFConfigV1_setReservableSwitches(nullptr, e, 1, 1); },
      [&] { return rf_.RFConfigV1_setFilters(nullptr, e, 1); },
      [&] { return rf_.RFConfigV1_setGains(nullptr, nullptr, 0); },
      [&] { return rf_.RFConfigV1_setMixerConfiguration(nullptr, e, buffer, 1, pairs, 1); },
      [&] { return rf_.RFConfigV1_setCommonModeDACs(nullptr, e, 1); },
      [&] { return rf_.RFConfigV1_setCommonModeAuxSetting(nullptr, &aux, 1); },
      [&] { return rf_.RFConfigV1_setCalSynthConfiguration(nullptr, &synth, pairs, 1); },
      [&] { return rf_.RFConfigV1_setSettlingAfterIO(nullptr, settling, 1); },
      [&] { return rf_.RFConfigV1_setSettlingAfterLock(nullptr, settling, 1); },
      [&] { return rf_.RFConfigV1_isSettled(nullptr, 0, &settled); },
      [&] { return rf_.RFConfigV1_waitUntilSettled(nullptr, 0, 10); },
      [&] { return rf_.RFConfigV1_checkStatus(nullptr, buffer, 1, 0, buffer); },
      [&] { return rf_.RFConfigV1_checkStatusWithContext(nullptr, buffer, 1, 0, buffer, 24, contexts); },
      [&] { return rf_.RFConfigV1_setPowerProtectionConfiguration(nullptr, &ppc); },
      [&] { return rf_.RFConfigV1_readPowerMeterValue(nullptr, 0, buffer); },
      [&] { return rf_.RFConfigV1_getSamples(nullptr, 0, &target, buffer, 4); },
  };
  for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i](), -52005);
  }
  // Checked once after the whole list, so no export sends anything for a NULL handle.
  EXPECT_EQ(sim_.callCount(), 0u);
}

TEST_F(RFConfigExports, OpenHandsTheContextBackAndCloseDoesNothing) {
  makeSession();
  void* context = handle();
  void* out = nullptr;
  ASSERT_EQ(rf_.RFConfigV1_open("ai/0", context, &out), 0);
  EXPECT_EQ(out, context);

  void* taken = reinterpret_cast<void*>(0x1234);
  // out must be NULL on entry; otherwise the call is refused and the value is kept.
  EXPECT_EQ(rf_.RFConfigV1_open("ai/0", context, &taken), -52005);
  EXPECT_EQ(taken, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(rf_.RFConfigV1_open("ai/0", context, nullptr), -52005);

  // close accepts NULL and leaves the session alive: isSettled still works on out afterwards, and
  // that is the only driver call.
  rf_.RFConfigV1_close(nullptr);
  rf_.RFConfigV1_close(out);
  bool settled = true;
  EXPECT_EQ(rf_.RFConfigV1_isSettled(out, 0, &settled), 0);  // still alive after close
  EXPECT_EQ(sim_.callCount(), 1u);
}

TEST_F(RFConfigExports, DriverAndTransportFailuresComeBackAsTheirCodes) {
  makeSession();
  const SettingEntry e[8] = {};
  // Method 4 serves setGains; the injected driver code comes back unchanged.
  sim_.injectDriverCode(rftest::kRF, 4, kDriverError);
  EXPECT_EQ(rf_.RFConfigV1_setGains(handle(), e, 8), kDriverError);
  sim_.injectWarning(rftest::kRF, 4, 17);
  EXPECT_EQ(rf_.RFConfigV1_setGains(handle(), e, 8), 0);  // a warning is no failure

  // A failed ioctl: the transport's errno code, and the driver-written flag untouched.
  sim_.injectErrno(rftest::kRF, 11, EBUSY);
  // Starts as true, so any write after the failed ioctl would show.
  bool settled = true;
  EXPECT_EQ(rf_.RFConfigV1_isSettled(handle(), 0, &settled), -52031);
  EXPECT_TRUE(settled);
  // As in the LO tests, EBADF becomes -52006 and EBUSY becomes -52031.
  sim_.injectErrno(rftest::kRF, 13, EBADF);
  const uint32_t ids[1] = {1};
  int32_t statuses[1] = {};
  EXPECT_EQ(rf_.RFConfigV1_checkStatus(handle(), ids, 1, 0, statuses), -52006);
}

TEST_F(RFConfigExports, SessionOpensItsInstanceAndReleasesEverythingWhenThatFails) {
  // Nothing is sent at destruction.
  makeSession(1, true);
  session_.reset();
  EXPECT_EQ(sim_.callCount(), 0u);
  // Destruction sends nothing and releases the interrupt context, so reservations are back to 0.
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);

  uint32_t fpga = 0;
  ASSERT_EQ(KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga), 0);
  nKXAPALS100::tStatus status;
  auto irq = std::make_unique<kxisl::IRQContextFpgaHw>(fpga, status);
  // One context is reserved before the failing construction.
  ASSERT_EQ(kxfpgasim::reservedContexts(), 1u);
  sim_.clearCalls();
  // Failing method 15 makes construction throw with this code.
  sim_.injectDriverCode(rftest::kRF, 15, kDriverError);
  try {
    RFConfigV1::RFConfigBaseProxyWrapper session(1, proxy_, std::move(irq));
    FAIL() << "the open's failure must throw";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, kDriverError);
  }
  const auto calls = rfCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The only call recorded is the one construction sends, carrying index 1.
  EXPECT_EQ(calls[0].request, 0xC020570Fu);
  EXPECT_EQ(prefix(calls[0].input, 8), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  // The failed constructor gave back both the interrupt context and its proxy reference.
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);
  EXPECT_EQ(proxy_.use_count(), 1);
}

}  // namespace
