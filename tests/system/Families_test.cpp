// The trigger, timer, data-path, user- and waveform-generation families of the system HAL,
// loaded by name over the baseband stand-in: what reaches the module and in what widths, the
// order of the checks, the caller's variables and status on every failure, the null objects
// a device session hands out, and which library a call lands in when both define its name.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/error/Status.h"
#include "system/FamilyExports.h"
#include "system/SystemExports.h"

using systest::StandinSystem;

namespace {

// A non-null marker put in a caller's variable so a test can see whether a call wrote to it. It is
// only compared, never dereferenced.
void* const kUntouched = reinterpret_cast<void*>(0x5a5a);
// The code that every refused parameter in these tests is expected to return.
constexpr int32_t kInvalid = -52005;

// Adds a helper that opens the generation family; the other families are opened through
// familyHandle from the base fixture.
class Families : public systest::ExportedFamilies<systest::FamilyExports> {
 protected:
  // Opens generation on the device session with a fresh status, expects code 0, releases the
  // status, and returns whatever handle was stored, or null if nothing was written.
  void* wgenHandle() {
    void* handle = nullptr;
    kxerr_Status st = kxerr::freshStatus();
    f_.wgen_open(json_.c_str(), device_, &handle, &st);
    EXPECT_EQ(st.code, 0);
    kxerr::releaseStatus(st);
    return handle;
  }
};

// What an instrument driver does with the families, and what the module receives.
TEST_F(Families, DriverRoadReachesTheModuleInItsWidths) {
  openDevice();
  // Every open of a family on the device gives one object; close changes nothing.
  void* trig = familyHandle(f_.trig_open);
  // A second open of the trigger family returns the same pointer. After trig_close the handle
  // still works, as the next call succeeding shows.
  EXPECT_EQ(familyHandle(f_.trig_open), trig);
  f_.trig_close(trig);
  EXPECT_EQ(f_.trig_sendSoftwareTrigger(trig, 7), 0);
  // The trigger value 7 reaches the module unchanged as argument 1.
  EXPECT_EQ(only("trig_sendSoftwareTrigger").args[1].value, 7u);
  // The module's open is recorded with three arguments.
  EXPECT_EQ(only("trig_open").argCount, 3u);

  EXPECT_EQ(f_.trig_programSettledGatesReadyForAdvance(trig, 2), 0);
  EXPECT_EQ(f_.trig_programSettledGatesReadyForAdvance(trig, 0), 0);
  auto ready = baseband_->callsNamed("trig_programSettledGatesReadyForAdvance");
  ASSERT_EQ(ready.size(), 2u);
  // An input of 2 reaches the module as 1 in a 4-byte slot, and 0 stays 0, so any nonzero count
  // crosses as a flag.
  EXPECT_EQ(ready[0].args[1].value, 1u);
  EXPECT_EQ(ready[0].args[1].width, 4);
  EXPECT_EQ(ready[1].args[1].value, 0u);
  EXPECT_EQ(f_.trig_programRFBlankingMarkerOffsetInDACSamples(trig, -0.5), 0);
  // The negative fractional offset crosses as a real argument, not as an integer.
  EXPECT_EQ(only("trig_programRFBlankingMarkerOffsetInDACSamples").args[1].kind, kKxmodsimReal);

  // Holdoff: computed by the module, handed back to apply and destroy.
  const uint64_t settingsA = 11, settingsB = 22;
  void* const made = reinterpret_cast<void*>(0x1234);
  // Output slot 3 of the module's compute call is made to write the pointer 0x1234, which the
  // export must hand back through holdoff.
  baseband_->setOutput("trig_computeHoldoffSettings", 3, &made, sizeof made);
  void* holdoff = nullptr;
  EXPECT_EQ(f_.trig_computeHoldoffSettings(trig, &settingsA, &settingsB, &holdoff), 0);
  EXPECT_EQ(holdoff, made);
  // Argument 1 is the address of settingsA, so the settings reach the module by pointer.
  EXPECT_EQ(only("trig_computeHoldoffSettings").args[1].value, reinterpret_cast<uintptr_t>(&settingsA));
  EXPECT_EQ(f_.trig_applyHoldoffSettings(trig, holdoff), 0);
  EXPECT_EQ(f_.trig_destroyHoldoffSettings(trig, holdoff), 0);
  // Apply and destroy both receive the very pointer the module produced.
  EXPECT_EQ(only("trig_applyHoldoffSettings").args[1].value, 0x1234u);
  EXPECT_EQ(only("trig_destroyHoldoffSettings").args[1].value, 0x1234u);

  void* timer = familyHandle(f_.timer_open);
  const uint8_t five = 5;
  // The module writes 5 into the traits byte, but the caller reads 1: a nonzero byte is reported
  // as 1.
  baseband_->setOutput("timer_getTraits", 1, &five, 1);
  uint8_t traits = 0;
  EXPECT_EQ(f_.timer_getTraits(timer, &traits), 0);
  EXPECT_EQ(traits, 1);
  EXPECT_EQ(f_.timer_sendMessage(timer, 0xFFFFFFFFu), 0);
  // The full 32-bit value 0xFFFFFFFF reaches the module with no change of sign or width.
  EXPECT_EQ(only("timer_sendMessage").args[1].value, 0xFFFFFFFFu);

  void* dp = familyHandle(f_.datapath_open);
  EXPECT_EQ(f_.datapath_programEqBypass(dp, 2), 0);
  // A bypass value of 2 reaches the module as 1, in a one-byte slot.
  EXPECT_EQ(only("datapath_programEqBypass").args[1].value, 1u);
  EXPECT_EQ(only("datapath_programEqBypass").args[1].width, 1);
  const uint32_t messages[1] = {9};
  EXPECT_EQ(f_.datapath_sendMessages(dp, messages, 0xFFFFFFFFu), 0);
  // A message count of 0xFFFFFFFF is passed through whole as argument 2.
  EXPECT_EQ(only("datapath_sendMessages").args[2].value, 0xFFFFFFFFu);
  // The test starts done at 7 so a write can be seen; with no module output the export stores 1.
  uint8_t done = 7;
  EXPECT_EQ(f_.datapath_isDone(dp, &done), 0);
  EXPECT_EQ(done, 1) << "done when the module writes nothing";
  const double t0 = 1.5;
  baseband_->setOutput("datapath_computeReferenceSampleTimestamp", 3, &t0, sizeof t0);
  double result = 0;
  // The module writes 1.5 at slot 3, the result slot, and the caller reads it back unchanged.
  EXPECT_EQ(f_.datapath_computeReferenceSampleTimestamp(dp, 1, 2, &result, 0.25), 0);
  EXPECT_EQ(result, 1.5);
  f_.datapath_close(dp);
  // After datapath_close the handle still accepts calls.
  EXPECT_EQ(f_.datapath_programDataDelay(dp, 40), 0);

  void* usergen = nullptr;
  ASSERT_EQ(f_.usergen_open(json_.c_str(), device_, &usergen), 0);
  void* again = kUntouched;  // the content of the variable is not the open's business
  ASSERT_EQ(f_.usergen_open(json_.c_str(), device_, &again), 0);
  EXPECT_EQ(again, usergen);
  // The module writes 0 for underflow and 5 for done; the caller must receive 0 and 1, each flag
  // reduced to 0 or 1.
  const int32_t underflowOut = 0, doneOut = 5;
  baseband_->setOutput("usergen_checkGenerationStatus", 1, &underflowOut, 4);
  baseband_->setOutput("usergen_checkGenerationStatus", 2, &doneOut, 4);
  int32_t underflow = 9, isDone = 9;
  EXPECT_EQ(f_.usergen_checkGenerationStatus(usergen, &underflow, &isDone), 0);
  EXPECT_EQ(underflow, 0);
  EXPECT_EQ(isDone, 1);

  void* wgen = wgenHandle();
  // Opening generation again gives the same object.
  EXPECT_EQ(wgenHandle(), wgen);
  kxerr_Status st = kxerr::freshStatus();
  const int16_t samples[4] = {1, 2, 3, 4};
  // The one status collects the results of every generation call below; it is checked only once,
  // after initiate.
  f_.wgen_allocateWaveform(wgen, "wave", 2, &st);
  f_.wgen_writeArbWaveformComplexI16(wgen, "wave", 2, samples, 0, &st);
  f_.wgen_writeScript(wgen, "script s\n generate wave\nend script", &st);
  f_.wgen_selectActiveScript(wgen, "s", &st);
  const int32_t two = 2;
  // The module writes 2 as the done flag; the caller sees 1.
  baseband_->setOutput("wgen_isGenerationDone", 1, &two, 4);
  int32_t generationDone = -1;
  f_.wgen_isGenerationDone(wgen, &generationDone, &st);
  EXPECT_EQ(generationDone, 1);
  // A value wider than 32 bits shows that the 8-byte output is copied whole.
  const uint64_t space = 0x123456789ull;
  baseband_->setOutput("wgen_readStreamingWaveformSpaceAvailableInSamples", 1, &space, 8);
  uint64_t spaceOut = 0;
  f_.wgen_readStreamingWaveformSpaceAvailableInSamples(wgen, &spaceOut, &st);
  EXPECT_EQ(spaceOut, space);
  wgen_Traits traits48;
  f_.wgen_getTraits(wgen, &traits48, 0x10, &st);
  // Also in the message: 0x10 crosses as exactly 1.
  EXPECT_EQ(only("wgen_getTraits").args[2].value, 1u) << "the flag crosses as exactly 1";
  f_.wgen_initiate(wgen, &st);
  EXPECT_EQ(st.code, 0);
  EXPECT_STREQ(only("wgen_allocateWaveform").args[1].text, "wave");
  EXPECT_STREQ(only("wgen_selectActiveScript").args[1].text, "s");
  f_.wgen_close(wgen);
  // After wgen_close the handle still accepts abort without an error.
  f_.wgen_abort(wgen, &st);
  EXPECT_EQ(st.code, 0);

  close(device_);
  // Closing the device leaves no handle open, including the family objects opened above.
  EXPECT_EQ(handlesOpen(), 0u);
}

// Per family, the checks in their order: the codes, that nothing reached the module, and the
// caller's variables as they were. Return-code and generation families check pointers before
// the handle; the system-owned wrapper checks the handle first.
TEST_F(Families, ChecksComeInOrderAndLeaveTheCallerAlone) {
  openDevice();
  void* trig = familyHandle(f_.trig_open);
  void* timer = familyHandle(f_.timer_open);
  void* dp = familyHandle(f_.datapath_open);
  void* usergen = familyHandle(f_.usergen_open);
  // Clears the journal so the four opens above are not counted in the rows.
  baseband_->clearJournal();
  const uint64_t in = 1;
  // These variables start at distinctive values and are checked after the loop, so no refused or
  // failing call may have written to any of them.
  int32_t id = 77;
  void* out = kUntouched;
  uint8_t flag = 77;
  double value = 7.5;
  int32_t underflow = 77, isDone = 77;
  // A row pairs a call with its expected code. reaches names the module function the call must
  // reach exactly once; when it is nullptr, nothing may reach the module.
  struct Row {
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
    const char* reaches;  // the module function called, or nullptr
  } rows[] = {
      {"trig: result address before a NULL handle", [&] { return f_.trig_getTriggerID(nullptr, 1, nullptr); },
       kInvalid, nullptr},
      {"trig: second input NULL, third too", [&] { return f_.trig_computeHoldoffSettings(trig, &in, nullptr, nullptr); },
       kInvalid, nullptr},
      {"trig: settings NULL", [&] { return f_.trig_programTrigger(trig, 1, nullptr); }, kInvalid, nullptr},
      {"trig: holdoff NULL", [&] { return f_.trig_applyHoldoffSettings(trig, nullptr); }, kInvalid, nullptr},
      {"trig: NULL handle", [&] { return f_.trig_sendSoftwareTrigger(nullptr, 1); }, kInvalid, nullptr},
      {"trig: module fails, no ID stored", [&] { return f_.trig_getTriggerID(trig, 1, &id); }, -7,
       "trig_getTriggerID"},
      {"trig: module fails, no holdoff stored",
       [&] { return f_.trig_computeHoldoffSettings(trig, &in, &in, &out); }, -7, "trig_computeHoldoffSettings"},
      {"timer: result address NULL", [&] { return f_.timer_getTraits(timer, nullptr); }, kInvalid, nullptr},
      {"timer: module fails", [&] { return f_.timer_getTraits(timer, &flag); }, -7, "timer_getTraits"},
      {"datapath: result before NULL handle",
       [&] { return f_.datapath_computeRelativeToFirstRecordT0(nullptr, 1, &in, &in, 0, nullptr, 0, 0); },
       kInvalid, nullptr},
      {"datapath: second input NULL",
       [&] { return f_.datapath_computeTriggerTimestampsSettings(dp, &in, nullptr, &out); }, kInvalid, nullptr},
      {"datapath: isDone result NULL", [&] { return f_.datapath_isDone(dp, nullptr); }, kInvalid, nullptr},
      {"datapath: settings NULL", [&] { return f_.datapath_destroyTriggerTimestampsSettings(dp, nullptr); },
       kInvalid, nullptr},
      {"datapath: module fails, settings not stored",
       [&] { return f_.datapath_computeTriggerTimestampsSettings(dp, &in, &in, &out); }, -7,
       "datapath_computeTriggerTimestampsSettings"},
      {"datapath: module fails, no double stored",
       [&] { return f_.datapath_computeReferenceTriggerCorrection(dp, 1, 2, 1, &value, 0, 0); }, -7,
       "datapath_computeReferenceTriggerCorrection"},
      {"datapath: module fails, no flag stored", [&] { return f_.datapath_isDone(dp, &flag); }, -7,
       "datapath_isDone"},
      {"usergen: NULL handle before NULL flags",
       [&] { return f_.usergen_checkGenerationStatus(nullptr, nullptr, nullptr); }, kInvalid, nullptr},
      {"usergen: isDone NULL", [&] { return f_.usergen_checkGenerationStatus(usergen, &underflow, nullptr); },
       kInvalid, nullptr},
      {"usergen: NULL handle", [&] { return f_.usergen_initiate(nullptr); }, kInvalid, nullptr},
      {"usergen: module fails after writing both flags",
       [&] { return f_.usergen_checkGenerationStatus(usergen, &underflow, &isDone); }, -7,
       "usergen_checkGenerationStatus"},
      {"usergen: a warning is dropped", [&] { return f_.usergen_abort(usergen); }, 0, "usergen_abort"},
  };
  // The module writes 1 into both generation flags even on the failing row, so underflow and
  // isDone still being 77 at the end shows that a failed call drops the written flags.
  const int32_t one = 1;
  baseband_->setOutput("usergen_checkGenerationStatus", 1, &one, 4);
  baseband_->setOutput("usergen_checkGenerationStatus", 2, &one, 4);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    baseband_->clearJournal();
    // Makes the named module function return the row's code. The success row uses 3 instead, a
    // positive return that the export must turn into 0.
    if (row.reaches != nullptr) baseband_->program(row.reaches, row.code == 0 ? 3 : row.code, 0, 1, nullptr, nullptr);
    EXPECT_EQ(row.call(), row.code);
    // Refused rows make no module call at all, so every check runs before anything is looked up.
    EXPECT_EQ(baseband_->callCount(), row.reaches != nullptr ? 1u : 0u);
    if (row.reaches != nullptr) {
      EXPECT_EQ(baseband_->callsOf(row.reaches), 1u);
    }
  }
  // None of the failing module calls left a value in the caller's variables.
  EXPECT_EQ(id, 77);
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(flag, 77);
  EXPECT_EQ(value, 7.5);
  EXPECT_EQ(underflow, 77);
  EXPECT_EQ(isDone, 77);
}

// Opens: the caller's handle variable changes only on success; the system-owned open checks
// descriptor, context and handle address before it looks anything up.
TEST_F(Families, OpensRefuseBadInputAndLeaveTheVariable) {
  openDevice();
  // A descriptor made for "nobody", which matches no open session, so any lookup by it fails.
  const std::string unknown = descriptor("nobody");
  void* handle = kUntouched;
  EXPECT_EQ(f_.trig_open(json_.c_str(), device_, &handle), kInvalid) << "the variable must hold NULL";
  // The refusal leaves the caller's non-null value in place.
  EXPECT_EQ(handle, kUntouched);
  // A null handle address is refused as well.
  EXPECT_EQ(f_.trig_open(json_.c_str(), device_, nullptr), kInvalid);
  handle = nullptr;
  // Both an unknown descriptor and a null one are refused, and the null variable stays null.
  EXPECT_EQ(f_.timer_open(unknown.c_str(), device_, &handle), kInvalid);
  EXPECT_EQ(f_.datapath_open(nullptr, device_, &handle), kInvalid);
  EXPECT_EQ(handle, nullptr);
  handle = kUntouched;
  // The generation family refuses an unknown descriptor, a null descriptor, a null context and a
  // null handle address, each time leaving kUntouched in place.
  EXPECT_EQ(f_.usergen_open(unknown.c_str(), device_, &handle), kInvalid);
  EXPECT_EQ(f_.usergen_open(nullptr, device_, &handle), kInvalid);
  EXPECT_EQ(f_.usergen_open(json_.c_str(), nullptr, &handle), kInvalid);
  EXPECT_EQ(f_.usergen_open(json_.c_str(), device_, nullptr), kInvalid);
  EXPECT_EQ(handle, kUntouched);
  EXPECT_EQ(baseband_->callsOf("usergen_open"), 0u) << "nothing looked up before the checks passed";

  kxerr_Status st = kxerr::freshStatus();
  handle = nullptr;
  // Generation reports through the caller's status; its JSON names the rejected SessionUID.
  f_.wgen_open(unknown.c_str(), device_, &handle, &st);
  EXPECT_EQ(st.code, kInvalid);
  EXPECT_NE(std::string(st.json).find("\"SessionUID\":\"invalid SessionUID\""), std::string::npos) << st.json;
  EXPECT_EQ(handle, nullptr);
  kxerr::releaseStatus(st);
  st = kxerr::freshStatus();
  handle = kUntouched;
  // With a valid descriptor but a non-null variable, the refusal comes from the generation
  // implementation, as the "file" field shows, and the variable stays as it was.
  f_.wgen_open(json_.c_str(), device_, &handle, &st);
  EXPECT_EQ(st.code, kInvalid);
  EXPECT_NE(std::string(st.json).find("\"file\":\"WGenHALImpl\""), std::string::npos) << st.json;
  EXPECT_EQ(handle, kUntouched);
  kxerr::releaseStatus(st);
  // A module family that fails to open leaves no object: the next open tries again.
  baseband_->program("timer_open", -9, 0, 1, nullptr, nullptr);
  handle = nullptr;
  // The module's own -9 is returned unchanged, and no handle is stored.
  EXPECT_EQ(f_.timer_open(json_.c_str(), device_, &handle), -9);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(f_.timer_open(json_.c_str(), device_, &handle), 0);
  EXPECT_NE(handle, nullptr);
  // Closing a null handle of each kind is called only to show that it returns normally.
  f_.trig_close(nullptr);
  f_.timer_close(nullptr);
  f_.wgen_close(nullptr);
}

// The caller's status: untouched when the call succeeds, raised only by precedence, and the
// module's own detail carried back whatever its size.
TEST_F(Families, GenerationStatusFollowsPrecedence) {
  openDevice();
  void* wgen = wgenHandle();
  baseband_->clearJournal();
  // A detail of 600 characters, larger than 512 bytes, shows the module's text is carried back
  // without being cut at a fixed size.
  const std::string big = "{\"from\":\"module\",\"text\":\"" + std::string(600, 'x') + "\"}";
  // Starts at 77 and is checked after the loop, so the failing getNumberOfScripts row must store
  // nothing.
  uint32_t count = 77;
  // codeBefore and jsonBefore set up the caller's status before the call; codeAfter and jsonHas
  // state what it must hold afterwards.
  struct Row {
    const char* what;
    int32_t codeBefore;
    const char* jsonBefore;
    std::function<void(kxerr_Status*)> call;
    const char* program;  // module function failing with -52031 and `big`, or nullptr
    int32_t codeAfter;
    std::string jsonHas;  // "" when the text is to stay as it was
  } rows[] = {
      {"success keeps a warning", 5, "{\"w\":1}", [&](kxerr_Status* s) { f_.wgen_initiate(wgen, s); }, nullptr, 5, ""},
      {"error replaces a warning", 5, "{\"w\":1}",
       [&](kxerr_Status* s) { f_.wgen_getNumberOfScripts(wgen, nullptr, s); }, nullptr, kInvalid,
       "\"file\":\"ErrorHandling\""},
      {"earlier error kept with its detail", -52006, "{\"first\":1}",
       [&](kxerr_Status* s) { f_.wgen_initiate(nullptr, s); }, nullptr, -52006, ""},
      {"module detail over 512 bytes", 0, nullptr, [&](kxerr_Status* s) { f_.wgen_initiate(wgen, s); },
       "wgen_initiate", -52031, std::string(600, 'x')},
      {"module warning dropped", 0, nullptr, [&](kxerr_Status* s) { f_.wgen_abort(wgen, s); }, "wgen_abort", 0, ""},
      {"NULL name with a check", 0, nullptr, [&](kxerr_Status* s) { f_.wgen_clearWaveform(wgen, nullptr, s); },
       nullptr, kInvalid, "\"file\":\"ErrorHandling\""},
      {"NULL name without one: a fault, after the handle", 0, nullptr,
       [&](kxerr_Status* s) {
         int32_t streaming = 77;
         f_.wgen_isStreamingWaveform(wgen, nullptr, &streaming, s);
         // Checked inside the call: the faulting call must not write the streaming flag.
         EXPECT_EQ(streaming, 77);
       },
       nullptr, -52003, ""},
      {"NULL name and NULL handle: the handle's refusal", 0, nullptr,
       [&](kxerr_Status* s) { f_.wgen_getWaveformNamesWithScriptName(nullptr, nullptr, nullptr, 0, nullptr, s); },
       nullptr, kInvalid, "ErrorHandling"},
      {"module fails: no count stored", 0, nullptr,
       [&](kxerr_Status* s) { f_.wgen_getNumberOfScripts(wgen, &count, s); }, "wgen_getNumberOfScripts", -52031,
       "module"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kxerr_Status st = kxerr::freshStatus();
    st.code = row.codeBefore;
    if (row.jsonBefore != nullptr) kxerr_setJson(&st, row.jsonBefore);
    // Kept so that rows with an empty jsonHas can require the text to be exactly what it was.
    const std::string before = st.json != nullptr ? st.json : "";
    if (row.program != nullptr) {
      // wgen_abort is made to return 4, a warning that must be dropped. The other named functions
      // fail with -52031 and the large detail.
      baseband_->program(row.program, strcmp(row.program, "wgen_abort") == 0 ? 4 : -52031, 0, 1, nullptr,
                         big.c_str());
    }
    row.call(&st);
    EXPECT_EQ(st.code, row.codeAfter);
    const std::string after = st.json != nullptr ? st.json : "";
    if (row.jsonHas.empty()) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(after.find(row.jsonHas), std::string::npos) << after;
    }
    kxerr::releaseStatus(st);
  }
  // The failing module call stored no script count.
  EXPECT_EQ(count, 77u);
  // A NULL status makes every call a no-op, a NULL handle included.
  baseband_->clearJournal();
  // With a null status, each call returns before doing anything: the output variables keep their
  // values and the module sees no call, even for a null handle or an open.
  uint32_t size = 77;
  f_.wgen_getMaximumWaveformSizeInSamples(nullptr, &size, nullptr);
  f_.wgen_getMaximumWaveformSizeInSamples(wgen, &size, nullptr);
  f_.wgen_initiate(wgen, nullptr);
  void* handle = nullptr;
  f_.wgen_open(json_.c_str(), device_, &handle, nullptr);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(baseband_->callCount(), 0u);
}

// A calibration session generates nothing; a module that gives no generation context gives
// an all-zero traits record.
TEST_F(Families, GenerationNullObjectsThroughDeviceOpen) {
  // The extra descriptor field marks the device session as a calibration session.
  openDevice("\"isCalSession\":\"true\"");
  void* wgen = wgenHandle();
  kxerr_Status st = kxerr::freshStatus();
  uint32_t size = 0, waveforms = 0, scripts = 0;
  int32_t done = 0, streaming = 5;
  uint64_t space = 0;
  // Every query and initiate below is answered without the module, and the status stays at 0.
  f_.wgen_getMaximumWaveformSizeInSamples(wgen, &size, &st);
  f_.wgen_getMaximumNumberOfWaveforms(wgen, &waveforms, &st);
  f_.wgen_checkGenerationStatus(wgen, &done, &st);
  f_.wgen_isStreamingWaveform(wgen, "w", &streaming, &st);
  f_.wgen_readStreamingWaveformSpaceAvailableInSamples(wgen, &space, &st);
  f_.wgen_getNumberOfScripts(wgen, &scripts, &st);
  f_.wgen_initiate(wgen, &st);
  EXPECT_EQ(st.code, 0);
  // The fixed answers: 2^29 samples, 2^26 waveforms, done, not streaming, 2048 samples of space
  // and one script.
  EXPECT_EQ(size, 1u << 29);
  EXPECT_EQ(waveforms, 1u << 26);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(streaming, 0);
  EXPECT_EQ(space, 2048u);
  EXPECT_EQ(scripts, 1u);
  // Neither the generation open nor initiate reached the module.
  EXPECT_EQ(baseband_->callsOf("wgen_open") + baseband_->callsOf("wgen_initiate"), 0u);
  wgen_Traits traits;
  // Filled with 0xAB so any byte the call leaves unwritten stays visible.
  memset(&traits, 0xAB, sizeof traits);
  f_.wgen_getTraits(wgen, &traits, 1, &st);
  EXPECT_EQ(traits.b, 8);
  EXPECT_EQ(traits.d, 0x80000000u);
  EXPECT_EQ(traits.h[1], 0x01F81F81u);
  close(device_);

  baseband_->setContext(15, 0, nullptr);
  json_ = descriptor("u2");
  ASSERT_EQ(open(json_, "ai/0", &device_), 0);
  wgen = wgenHandle();
  memset(&traits, 0xAB, sizeof traits);
  f_.wgen_getTraits(wgen, &traits, 1, &st);
  EXPECT_EQ(st.code, 0);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&traits);
  for (size_t i = 0; i < sizeof traits; ++i) {
    // Bytes 4 to 7 and byte 23 are padding and keep 0xAB; every other byte must be zero.
    const bool padding = (i >= 4 && i < 8) || i == 23;
    EXPECT_EQ(bytes[i], padding ? 0xAB : 0) << "byte " << i;
  }
  f_.wgen_getMaximumNumberOfWaveforms(wgen, &waveforms, &st);
  // The waveform count is still 2^26 from this object, and the module's open was never asked.
  EXPECT_EQ(waveforms, 1u << 26);
  EXPECT_EQ(baseband_->callsOf("wgen_open"), 0u);
}

// Both libraries define every family name; loaded with global symbols first, the system HAL
// must still reach the module's function, once, and never its own export.
class GlobalSystem : public StandinSystem {
 protected:
  // RTLD_GLOBAL puts the system library's exports into global lookup before the module libraries'
  // controls are created, so each family name is defined by both, with the system's definition
  // found first.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(x_.load(RTLD_NOW | RTLD_GLOBAL));
    baseband_ = std::make_unique<kxmodsim::Control>("libkx6906hal.so", true);
    loIf_ = std::make_unique<kxmodsim::Control>("libkx7402hal.so", true);
    baseband_->reset();
    loIf_->reset();
  }
};

TEST_F(GlobalSystem, SoftwareTriggerReachesTheModuleOnce) {
  systest::FamilyExports f;
  ASSERT_NO_FATAL_FAILURE(f.load(x_.lib));
  // The process's first definition of the name is the system's own.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "trig_sendSoftwareTrigger"), reinterpret_cast<void*>(f.trig_sendSoftwareTrigger));
  void* device = nullptr;
  const std::string json = descriptor("g1");
  ASSERT_EQ(open(json, "ai/0", &device), 0);
  void* trig = nullptr;
  ASSERT_EQ(f.trig_open(json.c_str(), device, &trig), 0);
  baseband_->clearJournal();
  EXPECT_EQ(f.trig_sendSoftwareTrigger(trig, 3), 0);
  // Exactly one module call, and to the module's trigger function, so the export did not resolve
  // the name to its own definition.
  EXPECT_EQ(baseband_->callsOf("trig_sendSoftwareTrigger"), 1u);
  EXPECT_EQ(baseband_->callCount(), 1u);
}

}  // namespace
