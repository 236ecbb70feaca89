// The acquisition, streaming and trigger-clock synchronization families of the system HAL,
// loaded by name over the baseband stand-in: the order of the checks and the caller's
// variables on every refusal, what reaches the module and in what widths, the conversions of
// results, and the null objects a calibration session or a module without the context gives.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "system/AcquisitionExports.h"
#include "system/SystemExports.h"

namespace {

// The status every refused call must return; the refusal rows and the three failing opens compare
// against it.
constexpr int32_t kInvalid = -52005;
// Fill pattern put into each out_ slot and into several locals before a call, so any store an
// export makes shows up as a changed value.
constexpr uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aull;

// Parameterized by AcquisitionExports, whose load resolves every mra, p2p and meshsync name with
// dlsym and fails the test on the first name that is missing.
class AcquisitionFamilies : public systest::ExportedFamilies<systest::AcquisitionExports> {
 protected:
  // Hands the module the address and sizeof of value, so the literal's type fixes how many bytes
  // go out: uint8_t{1} gives one byte, uint64_t{16} gives eight.
  template <class T>
  void output(const char* function, uint32_t arg, const T& value) {
    baseband_->setOutput(function, arg, &value, sizeof value);
  }

  // One refusal: -52005, nothing reaches the module, every variable as it was.
  struct Refusal {
    // Label streamed into every failed expectation of the row.
    const char* what;
    // Makes the export call; the lambdas capture by reference, so they see the handles and out_ as
    // they are when run.
    std::function<int32_t()> call;
  };
  // A row passes only if it returns kInvalid, the journal holds no module call, and all six out_
  // slots still hold kUntouched.
  void expectRefused(const std::vector<Refusal>& rows) {
    for (const Refusal& row : rows) {
      // Clears the journal and refills out_ for each row, so one row's calls or stores cannot hide
      // or fake a failure in the next.
      baseband_->clearJournal();
      std::fill(std::begin(out_), std::end(out_), kUntouched);
      EXPECT_EQ(row.call(), kInvalid) << row.what;
      EXPECT_EQ(baseband_->callCount(), 0u) << row.what;
      // All six slots are checked, not only the ones the row passed, so a store through any
      // pointer in out_ is caught.
      for (uint64_t v : out_) EXPECT_EQ(v, kUntouched) << row.what;
    }
  }
  // Non-null pointers into out_, given for the arguments a row is not testing.
  uint64_t* out(int i) { return &out_[i]; }
  template <class T>
  T* outAs(int i) {
    // Lets a slot take the place of a uint8_t or int32_t output; a store of any width still
    // changes the 64-bit slot and is caught.
    return reinterpret_cast<T*>(&out_[i]);
  }

  // Slots 0 and 1 stand for ordinary outputs, and slot 5 is used as the non-null record or buffer
  // pointer.
  uint64_t out_[6] = {};
};

// The handle comes first, then the listed pointers in their order; a refusal writes nothing.
TEST_F(AcquisitionFamilies, RefusalsCheckTheHandleFirstThenThePointersInOrder) {
  openDevice();
  void* mra = familyHandle(f_.mra_open);
  void* p2p = familyHandle(f_.p2p_open);
  void* sync = familyHandle(f_.meshsync_open);
  // A valid address for buffer arguments, so the one null pointer left in a row is the only thing
  // that can cause the refusal.
  void* record = out(5);
  // data itself is null, but &data is a valid output, which the "sample size last" row relies on.
  void* data = nullptr;
  // Apart from the null-handle rows, each row keeps a valid handle and sets one pointer argument,
  // or a pair, to null.
  const std::vector<Refusal> acquisition = {
      {"mra null handle",
       [&] { return f_.mra_retrieveRecord(nullptr, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"mra null handle, no pointers", [&] { return f_.mra_initiate(nullptr); }},
      {"traits", [&] { return f_.mra_getTraits(mra, nullptr, 0); }},
      {"settings", [&] { return f_.mra_deploySettings2(mra, nullptr); }},
      {"input format", [&] { return f_.mra_updateInputSampleFormat(mra, nullptr, 1); }},
      {"elements", [&] { return f_.mra_elementsCurrentlyAcquired(mra, nullptr); }},
      {"status", [&] { return f_.mra_getAcquisitionStatus(mra, 0, nullptr); }},
      {"timestamps buffer before count", [&] { return f_.mra_getTimestamps(mra, 0, nullptr, 4, nullptr); }},
      {"timestamps count", [&] { return f_.mra_getTimestamps(mra, 0, record, 4, nullptr); }},
      {"corrections count",
       [&] { return f_.mra_readReferenceTriggerCorrections(mra, 0, 0, 0, record, 1, nullptr); }},
      {"token", [&] { return f_.mra_requestRecord(mra, 0, 0, 10, nullptr); }},
      {"retrieve: data first",
       [&] {
         // data and sampleSize are both null here, while dataSize, info and done are valid.
         return f_.mra_retrieveRecord(mra, 1, 0, 0, nullptr, out(0), record, outAs<uint8_t>(1), nullptr);
       }},
      {"retrieve: sample size last",
       [&] {
         // Only sampleSize is null, so this refusal can come from that last pointer alone.
         return f_.mra_retrieveRecord(mra, 1, 0, 0, &data, out(0), record, outAs<uint8_t>(1), nullptr);
       }},
      {"data reference: remaining",
       [&] {
         // The seventh argument is the null one; the pointers before and after it are valid.
         return f_.mra_retrieveRecordHBRF(mra, 1, 0, 0, record, out(0), nullptr, record, outAs<int32_t>(1));
       }},
      {"wait: actual", [&] { return f_.mra_waitForSamples(mra, 0, 0, 5, 0, 10, out(0), nullptr); }},
      {"wait2: reference info",
       [&] { return f_.mra_waitForSamples2(mra, 0, 0, 5, 0, 10, out(0), out(1), nullptr); }},
      {"check: starting", [&] { return f_.mra_checkForSamples(mra, 0, 0, 5, 0, nullptr, out(1), record); }},
      {"backlog", [&] { return f_.mra_getFetchBacklog(mra, 0, 0, 0, nullptr); }},
      {"2D: second size", [&] { return f_.mra_getFetchBufferSize2D(mra, 0, 1, 2, out(0), nullptr); }},
      {"overflow", [&] { return f_.mra_checkWriteOverflow(mra, nullptr); }},
  };
  expectRefused(acquisition);
  const std::vector<Refusal> streaming = {
      {"p2p null handle", [&] { return f_.p2p_checkGenerationStatus(nullptr, nullptr, nullptr); }},
      {"p2p null handle, no pointers", [&] { return f_.p2p_initiateSink(nullptr); }},
      {"valid", [&] { return f_.p2p_isEndpointValid(p2p, 0, nullptr); }},
      {"generation: isDone before underflow",
       [&] { return f_.p2p_checkGenerationStatus(p2p, nullptr, outAs<int32_t>(1)); }},
      {"generation: underflow",
       [&] { return f_.p2p_checkGenerationStatus(p2p, outAs<int32_t>(0), nullptr); }},
      {"trigger info", [&] { return f_.p2p_programEndpointFullnessTrigger(p2p, 1, nullptr); }},
  };
  expectRefused(streaming);
  const std::vector<Refusal> synchronization = {
      {"meshsync null handle", [&] { return f_.meshsync_readMeshMeasurement(nullptr, 0, 0.0, nullptr); }},
      {"configurations", [&] { return f_.meshsync_configureTriggerSynchronization(sync, 1, nullptr); }},
      {"measurement", [&] { return f_.meshsync_readMeshMeasurement(sync, 0, 1.0, nullptr); }},
  };
  expectRefused(synchronization);
  // The opens: deviceJson, then context, then the handle's address; the handle keeps its value.
  void* handle = record;
  // Each open sets a different one of its arguments to null: the JSON here, the context next, then
  // the handle's address.
  EXPECT_EQ(f_.mra_open(nullptr, device_, &handle), kInvalid);
  EXPECT_EQ(f_.p2p_open(json_.c_str(), nullptr, &handle), kInvalid);
  EXPECT_EQ(f_.meshsync_open(json_.c_str(), device_, nullptr), kInvalid);
  // handle started out as record, so it still being record shows that none of the refused opens
  // wrote through &handle.
  EXPECT_EQ(handle, record);
}

// An instrument driver's acquisition: everything reaches the module unchanged and in its
// widths; records come back by reference; the export writes only what the call returned.
TEST_F(AcquisitionFamilies, AcquisitionReachesTheModuleAndReturnsByReference) {
  openDevice();
  void* mra = familyHandle(f_.mra_open);
  // Asking again returns the same handle, not a second session.
  EXPECT_EQ(familyHandle(f_.mra_open), mra);
  f_.mra_close(mra);
  const unsigned char settings[64] = {};
  EXPECT_EQ(f_.mra_deploySettings(mra, settings), 0);
  // The module gets the caller's own settings address, so the buffer is passed through and not
  // copied.
  EXPECT_EQ(only("mra_deploySettings").args[1].value, reinterpret_cast<uintptr_t>(settings));
  EXPECT_EQ(f_.mra_commit(mra, 1), 0);
  EXPECT_EQ(f_.mra_commitHostDMABufferSettings(mra), 0);
  EXPECT_EQ(f_.mra_prepareForInitiate(mra), 0);
  EXPECT_EQ(f_.mra_initiate(mra), 0);
  // The commit flag reaches the module one byte wide, and initiate passes nothing but the handle.
  EXPECT_EQ(only("mra_commit").args[1].width, 1);
  EXPECT_EQ(only("mra_initiate").argCount, 1u);

  // Traits through the second base reach the module's own function.
  unsigned char traits[61] = {};
  EXPECT_EQ(f_.mra_getTraits(mra, traits, 7), 0);
  const kxmodsim_Call getTraits = only("mra_getTraits");
  EXPECT_EQ(getTraits.args[1].value, reinterpret_cast<uintptr_t>(traits));
  EXPECT_EQ(getTraits.args[2].value, 7u);

  // A record by reference: the module's address, size and sample size arrive as written.
  static const int16_t moduleRecord[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const void* address = moduleRecord;
  // Programs arguments 4, 5, 7 and 8 (data, size, done, sample size); argument 6, info, gets no
  // reply.
  output("mra_retrieveRecord", 4, address);
  output("mra_retrieveRecord", 5, uint64_t{16});
  output("mra_retrieveRecord", 7, uint8_t{1});
  output("mra_retrieveRecord", 8, int32_t{4});
  unsigned char token[16] = {}, info[16] = {};
  EXPECT_EQ(f_.mra_requestRecord(mra, 1, 2, 4, token), 0);
  void* data = nullptr;
  uint64_t dataSize = 0;
  uint8_t done = 0;
  int32_t sampleSize = 0;
  // 3 must arrive in one byte and 0x80000001 in four with its top bit intact; 4 is passed as the
  // first count.
  EXPECT_EQ(f_.mra_retrieveRecord(mra, 4, 3, 0x80000001u, &data, &dataSize, info, &done, &sampleSize), 0);
  EXPECT_EQ(data, address);
  EXPECT_EQ(dataSize, 16u);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(sampleSize, 4);
  const kxmodsim_Call retrieve = only("mra_retrieveRecord");
  EXPECT_EQ(retrieve.args[2].width, 1);
  EXPECT_EQ(retrieve.args[3].value, 0x80000001u);
  EXPECT_EQ(retrieve.args[3].width, 4);

  // Widths of the waits: channel 16 bits, timeout 32 bits, and 64 in the second form.
  uint64_t start = kUntouched, actual = kUntouched;
  // Argument 2 is 0xFFFF, the largest 16-bit value, which must arrive whole in two bytes; argument
  // 5, 1000, goes in four bytes.
  EXPECT_EQ(f_.mra_waitForSamples(mra, 1, 0xFFFF, 500, 2, 1000, &start, &actual), 0);
  EXPECT_EQ(only("mra_waitForSamples").args[2].width, 2);
  EXPECT_EQ(only("mra_waitForSamples").args[2].value, 0xFFFFu);
  EXPECT_EQ(only("mra_waitForSamples").args[5].width, 4);
  // 0x100000000 is 2^32, which survives only if the second form passes argument 5 as 64 bits.
  EXPECT_EQ(f_.mra_waitForSamples2(mra, 1, 2, 500, 2, 0x100000000ull, &start, &actual, info), 0);
  EXPECT_EQ(only("mra_waitForSamples2").args[5].value, 0x100000000ull);

  // The only value the export writes itself.
  output("mra_elementsCurrentlyAcquired", 1, uint64_t{77});
  uint64_t elements = kUntouched;
  EXPECT_EQ(f_.mra_elementsCurrentlyAcquired(mra, &elements), 0);
  EXPECT_EQ(elements, 77u);
  // An error code is returned unchanged, and the export must not store the 77 still programmed as
  // output.
  baseband_->program("mra_elementsCurrentlyAcquired", -9, 0, 1, nullptr, nullptr);
  elements = kUntouched;
  EXPECT_EQ(f_.mra_elementsCurrentlyAcquired(mra, &elements), -9);
  EXPECT_EQ(elements, kUntouched);

  // A positive code of the poll is its answer, not a warning: 0 either way.
  output("mra_checkForSamples", 6, uint64_t{500});
  // 3 and 0 both come back as 0, and each delivers the programmed 500.
  for (int32_t code : {3, 0}) {
    baseband_->program("mra_checkForSamples", code, 0, 1, nullptr, nullptr);
    actual = kUntouched;
    EXPECT_EQ(f_.mra_checkForSamples(mra, 0, 0, 500, 0, &start, &actual, info), 0) << code;
    EXPECT_EQ(actual, 500u) << code;
  }
  // Only a negative code counts as a failure: -4 is returned as it is, and actual stays
  // kUntouched.
  baseband_->program("mra_checkForSamples", -4, 0, 1, nullptr, nullptr);
  actual = kUntouched;
  EXPECT_EQ(f_.mra_checkForSamples(mra, 0, 0, 500, 0, &start, &actual, info), -4);
  EXPECT_EQ(actual, kUntouched);

  // A failing size query leaves the caller's variable as it was; a warning is dropped.
  output("mra_getFetchBacklog", 4, uint64_t{12});
  // With -7 the programmed 12 must not reach backlog.
  baseband_->program("mra_getFetchBacklog", -7, 0, 1, nullptr, nullptr);
  uint64_t backlog = kUntouched;
  EXPECT_EQ(f_.mra_getFetchBacklog(mra, 0, 0, 0, &backlog), -7);
  EXPECT_EQ(backlog, kUntouched);
  // Warning 5 turns into 0 and the value is stored; backlog still held kUntouched, so 12 proves
  // the write happened.
  baseband_->program("mra_getFetchBacklog", 5, 0, 1, nullptr, nullptr);
  EXPECT_EQ(f_.mra_getFetchBacklog(mra, 0, 0, 0, &backlog), 0);
  EXPECT_EQ(backlog, 12u);
}

// Results stored with the listed widths, flags as 1 or 0; unset library outputs read as 0.
TEST_F(AcquisitionFamilies, StreamingConvertsFlagsAndResults) {
  openDevice();
  void* p2p = familyHandle(f_.p2p_open);
  // Any non-zero flag enables, reaching the module as the 8-bit value 1.
  EXPECT_EQ(f_.p2p_setEnabled(p2p, 3, 2), 0);
  EXPECT_EQ(f_.p2p_setOnboardMemoryEnabled(p2p, -1), 0);
  EXPECT_EQ(f_.p2p_setEnabled(p2p, 3, 0), 0);
  // Only setEnabled entries in call order: [0] is the flag-2 call, [1] the flag-0 call.
  auto enabled = baseband_->callsNamed("p2p_setEnabled");
  ASSERT_EQ(enabled.size(), 2u);
  EXPECT_EQ(enabled[0].args[2].width, 1);
  EXPECT_EQ(enabled[0].args[2].value, 1u);
  EXPECT_EQ(enabled[1].args[2].value, 0u);
  EXPECT_EQ(only("p2p_setOnboardMemoryEnabled").args[1].value, 1u);
  EXPECT_EQ(only("p2p_setOnboardMemoryEnabled").args[1].width, 1);

  // The module writes 2, 7 and 5 as flags, which the caller must see as 1, and 0, which stays 0;
  // 0xCAFE is a plain value and passes unchanged.
  output("p2p_getHasOverflowed", 2, uint32_t{2});
  output("p2p_isEndpointValid", 2, uint8_t{7});
  output("p2p_checkGenerationStatus", 1, uint32_t{0});
  output("p2p_checkGenerationStatus", 2, uint32_t{5});
  output("p2p_getEndpointHandle", 2, uint32_t{0xCAFE});
  // Seeded with 9 so that both a conversion and a missing store would show.
  int32_t overflowed = 9, isDone = 9, underflow = 9;
  uint8_t valid = 9;
  uint32_t endpointHandle = 9;
  EXPECT_EQ(f_.p2p_getHasOverflowed(p2p, 1, &overflowed), 0);
  EXPECT_EQ(f_.p2p_isEndpointValid(p2p, 1, &valid), 0);
  EXPECT_EQ(f_.p2p_checkGenerationStatus(p2p, &isDone, &underflow), 0);
  EXPECT_EQ(f_.p2p_getEndpointHandle(p2p, 1, &endpointHandle), 0);
  EXPECT_EQ(overflowed, 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(isDone, 0);
  EXPECT_EQ(underflow, 1);
  EXPECT_EQ(endpointHandle, 0xCAFEu);

  // A library that reports success without storing a value: every local starts at 0.
  struct Unset {
    const char* what;
    std::function<int32_t(uint64_t*)> call;
  } unset[] = {
      {"transferred", [&](uint64_t* v) { return f_.p2p_getSamplesTransferred(p2p, 1, v); }},
      {"in endpoint", [&](uint64_t* v) { return f_.p2p_getSamplesInEndpoint(p2p, 1, v); }},
      {"size", [&](uint64_t* v) { return f_.p2p_getEndpointSize(p2p, 1, v); }},
      {"acquisition done",
       [&](uint64_t* v) { return f_.p2p_checkAcquisitionStatus(p2p, reinterpret_cast<int32_t*>(v)); }},
  };
  for (auto& row : unset) {
    uint64_t value = kUntouched;
    EXPECT_EQ(row.call(&value), 0) << row.what;
    // Only the low 32 bits are compared, so the row that stores an int32_t through the
    // reinterpreted pointer is judged by what it wrote; this holds on a little-endian host.
    EXPECT_EQ(static_cast<uint32_t>(value), 0u) << row.what;
  }

  // A warning still delivers; an error leaves the variable alone.
  output("p2p_getSampleQuantum", 2, uint64_t{64});
  // Warning 3 still returns 0 and delivers the programmed 64.
  baseband_->program("p2p_getSampleQuantum", 3, 0, 1, nullptr, nullptr);
  uint64_t quantum = 0;
  EXPECT_EQ(f_.p2p_getSampleQuantum(p2p, 1, &quantum), 0);
  EXPECT_EQ(quantum, 64u);
  baseband_->program("p2p_getSampleQuantum", -11, 0, 1, nullptr, nullptr);
  quantum = kUntouched;
  EXPECT_EQ(f_.p2p_getSampleQuantum(p2p, 1, &quantum), -11);
  EXPECT_EQ(quantum, kUntouched);
  // On an error, neither flag of generation status is converted or stored; both keep 9.
  baseband_->program("p2p_checkGenerationStatus", -12, 0, 1, nullptr, nullptr);
  isDone = underflow = 9;
  EXPECT_EQ(f_.p2p_checkGenerationStatus(p2p, &isDone, &underflow), -12);
  EXPECT_EQ(isDone, 9);
  EXPECT_EQ(underflow, 9);
}

// The count is refused above 31 bits before the module is asked; the measurement is stored
// only after a call that returned.
TEST_F(AcquisitionFamilies, SynchronizationLimitsItsCountAndStoresItsMeasurement) {
  openDevice();
  void* sync = familyHandle(f_.meshsync_open);
  const unsigned char configurations[8] = {};
  struct Row {
    uint64_t count;
    int32_t code;
    size_t calls;
  } rows[] = {{0, 0, 1}, {2147483647ull, 0, 1}, {2147483648ull, kInvalid, 0}, {~0ull, kInvalid, 0}};
  for (const Row& row : rows) {
    // Cleared per row, so callsNamed sees only this row's call.
    baseband_->clearJournal();
    EXPECT_EQ(f_.meshsync_configureTriggerSynchronization(sync, row.count, configurations), row.code)
        << row.count;
    auto calls = baseband_->callsNamed("meshsync_configureTriggerSynchronization");
    ASSERT_EQ(calls.size(), row.calls) << row.count;
    if (row.calls == 1) {
      // An accepted count reaches the module with its value unchanged.
      EXPECT_EQ(calls[0].args[1].value, row.count);
    }
  }
  const double measured = 1.25e-9;
  // Reply for argument 3, the seconds output; 0.5 at argument 2 must reach the module as a real.
  output("meshsync_readMeshMeasurement", 3, measured);
  double seconds = -1.0;
  EXPECT_EQ(f_.meshsync_readMeshMeasurement(sync, 2, 0.5, &seconds), 0);
  EXPECT_EQ(seconds, measured);
  EXPECT_EQ(only("meshsync_readMeshMeasurement").args[2].kind, kKxmodsimReal);
  // With -3 the programmed 1.25e-9 must not be stored, so seconds keeps -1.0.
  baseband_->program("meshsync_readMeshMeasurement", -3, 0, 1, nullptr, nullptr);
  seconds = -1.0;
  EXPECT_EQ(f_.meshsync_readMeshMeasurement(sync, 2, 0.5, &seconds), -3);
  EXPECT_EQ(seconds, -1.0);
  EXPECT_EQ(f_.meshsync_applyCoarseAdjustment(sync, 1, 2), 0);
  EXPECT_EQ(f_.meshsync_setConverterDelayInSeconds(sync, 3e-9), 0);
  EXPECT_EQ(only("meshsync_setConverterDelayInSeconds").args[1].kind, kKxmodsimReal);
}

// A calibration session, or a module without an acquisition context, acquires the test tone
// of the null object; a module without a synchronization context measures 0 seconds.
TEST_F(AcquisitionFamilies, NullObjectsAnswerWithoutTheModule) {
  // Both cases run in one loop; reset drops the previous case's programming, contexts and journal.
  for (const char* how : {"calibration", "context 0"}) {
    SCOPED_TRACE(how);
    baseband_->reset();
    const bool calibration = std::string(how) == "calibration";
    if (!calibration) {
      // Context 13 is the one the mra proxy is built from in the proxy tests, and 19 the one for
      // meshsync; setting them to null leaves the families without a context.
      baseband_->setContext(13, 0, nullptr);
      baseband_->setContext(19, 0, nullptr);
    }
    // A separate descriptor name for each case; only the calibration case sets isCalSession.
    json_ = descriptor(std::string("n-") + how, calibration ? "\"isCalSession\":\"true\"" : "");
    void* device = nullptr;
    ASSERT_EQ(open(json_, "ai/0", &device), 0);
    device_ = device;
    void* mra = familyHandle(f_.mra_open);
    // Cleared after the open and the mra handle, so the counts at the end cover only the calls
    // made from here on.
    baseband_->clearJournal();
    unsigned char token[8] = {}, info[8] = {};
    // The 1000 requested here is what the retrieve below hands out, even though it asks for all
    // ones.
    EXPECT_EQ(f_.mra_requestRecord(mra, 0, 0, 1000, token), 0);
    void* data = nullptr;
    uint64_t dataSize = 0;
    uint8_t done = 0;
    int32_t sampleSize = 0;
    EXPECT_EQ(f_.mra_retrieveRecord(mra, ~0ull, 0, 0, &data, &dataSize, info, &done, &sampleSize), 0);
    // 1000 complex samples of 4 bytes each give 4000 bytes.
    EXPECT_EQ(dataSize, 4000u);
    EXPECT_EQ(sampleSize, 4);
    EXPECT_EQ(done, 1);
    ASSERT_NE(data, nullptr);
    // Element 1 is the first Q value: cos(0) times 16383 is 16383.
    EXPECT_EQ(static_cast<const int16_t*>(data)[1], 16383);
    uint64_t backlog = 0, start = kUntouched, actual = 0, perRecord = kUntouched;
    uint8_t overflow = 9;
    EXPECT_EQ(f_.mra_getFetchBacklog(mra, 0, 0, 0, &backlog), 0);
    // The backlog equals the 1000 samples requested.
    EXPECT_EQ(backlog, 1000u);
    EXPECT_EQ(f_.mra_checkWriteOverflow(mra, &overflow), 0);
    EXPECT_EQ(overflow, 0);
    // The wait starts at 0 and reports the 500 asked for as received.
    EXPECT_EQ(f_.mra_waitForSamples(mra, 0, 0, 500, 0, 10, &start, &actual), 0);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(actual, 500u);
    EXPECT_EQ(f_.mra_getNumberOfTimestampsPerRecord(mra, &perRecord), 0);
    // The timestamps-per-record query returns 0 but writes nothing.
    EXPECT_EQ(perRecord, kUntouched);
    // The null-pointer check still refuses, even on the null object.
    EXPECT_EQ(f_.mra_getTraits(mra, nullptr, 0), kInvalid);
    EXPECT_EQ(baseband_->callsNamed("mra_requestRecord").size() + baseband_->callsNamed("mra_open").size(),
              0u);

    if (!calibration) {
      void* sync = familyHandle(f_.meshsync_open);
      double seconds = -1.0;
      EXPECT_EQ(f_.meshsync_readMeshMeasurement(sync, 0, 0.0, &seconds), 0);
      EXPECT_EQ(seconds, 0.0);
      // A count of 2^31, which is refused on the module path, returns 0 here, yet a null
      // configurations pointer is still refused.
      EXPECT_EQ(f_.meshsync_configureTriggerSynchronization(sync, 2147483648ull, token), 0);
      EXPECT_EQ(f_.meshsync_configureTriggerSynchronization(sync, 1, nullptr), kInvalid);
      EXPECT_EQ(baseband_->callsNamed("meshsync_open").size(), 0u);
    }
    // Closed on each pass, so the next case opens its own device.
    close(device);
  }
}

}  // namespace
