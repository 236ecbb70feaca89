// State of the calibration stand-ins: delays, rendezvous, text handles; the entries' results and
// call log are the kit's.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "standins/calibration/CalibrationControl.h"
#include "standins/common/StandinKit.h"

#define KXCALSIM_API extern "C" __attribute__((visibility("default")))

// Counted string: the block is allocated as sizeof(KrStr) plus the text length, so str holds cnt
// bytes with no terminator.
struct KrStr {
  int32_t cnt;
  char str[1];
};

namespace {

// The entries' names, by number.
constexpr const char* kEntryNames[KXCALSIM_ENTRY_COUNT] = {
    "",
    "kxMQT2Cal_IntermediateSelfTestDevice",
    "kxMQT2Cal_SelfCalibrate",
    "kxMQT2Cal_StandaloneSelfCalibrate",
    "kxMQT2Cal_ACQOSelfCalibrateRange",
    "kxMQT2Cal_WAVOSelfCalibrateRange",
    "KRDLLStatus",
};

// Per-entry settings, guarded by State::mutex; finished counts calls that have left the entry's
// wait and delay, including those that go on to throw.
struct EntryState {
  uint32_t delayMs = 0;
  bool throws = false;
  uint32_t parties = 0;
  uint32_t rendezvousTimeoutMs = 0;
  int finished = 0;
};

// Calls are logged as they enter: texts library, resource, text; args value and the four
// reals' bits.
struct State {
  // Guards every field below except kit, which has its own lock; kxcalsim_enterEntry takes the
  // kit's lock while holding this one.
  std::mutex mutex;
  std::condition_variable changed;
  kxstandin::Kit kit;
  EntryState entries[KXCALSIM_ENTRY_COUNT];
  // inside counts calls currently inside any entry and insideByEntry counts them per entry;
  // maxInside is their high-water mark, reported by kxcalsim_maxConcurrent.
  int inside = 0;
  int maxInside = 0;
  int insideByEntry[KXCALSIM_ENTRY_COUNT] = {};
  int32_t selfTestResult = 0;
  bool selfTestHasText = false;
  std::string selfTestText;
  // Text handles handed out by kxcalsim_selfTestOutputs minus those passed to
  // kxcalsim_disposeText.
  int outstanding = 0;
  std::map<std::string, int> loads;
  uint32_t threadId = 0;
  int32_t cleanupResult = 1;
  std::string engineLog;
  // Stored only when a registration returns nonzero; kxcalsim_runEngineCleanup calls it with
  // cleanupContext.
  int32_t (*cleanup)(void*) = nullptr;
  void* cleanupContext = nullptr;
};

State& state() {
  static State* s = new State;  // never destroyed: libraries may call in during exit
  return *s;
}

// Entry 0 has an empty name and KXCALSIM_ENTRY_COUNT is one past the last entry, so only 1 to 6
// are accepted.
bool validEntry(int entry) { return entry > 0 && entry < KXCALSIM_ENTRY_COUNT; }

// Truncates to size - 1 characters and always terminates, so size must be at least 1; e.g. a
// 300-character resource fills the 256-byte field with 255 characters.
void copyText(char* out, size_t size, const char* text) {
  if (text == nullptr) text = "";
  strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

}  // namespace

KXCALSIM_API void kxcalsim_reset(void) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (EntryState& e : s.entries) e = EntryState{};
  s.kit.reset();
  // The high-water mark restarts at the number of calls still inside, not at 0. The outstanding
  // handle count, the library loads and the registered clean-up are left as they are.
  s.maxInside = s.inside;
  s.selfTestResult = 0;
  s.selfTestHasText = false;
  s.selfTestText.clear();
  s.threadId = 0;
  s.cleanupResult = 1;
  s.engineLog.clear();
}

KXCALSIM_API void kxcalsim_setResult(int entry, int32_t result) {
  // Replaces any earlier result for the entry and holds for every call; only the kit's own lock is
  // taken.
  if (validEntry(entry)) state().kit.program(kEntryNames[entry], result);
}

KXCALSIM_API void kxcalsim_setDelayMs(int entry, uint32_t ms) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (validEntry(entry)) state().entries[entry].delayMs = ms;
}

KXCALSIM_API void kxcalsim_setThrows(int entry, int throws) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (validEntry(entry)) state().entries[entry].throws = throws != 0;
}

KXCALSIM_API void kxcalsim_setRendezvous(int entry, uint32_t parties, uint32_t timeoutMs) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (!validEntry(entry)) return;
  state().entries[entry].parties = parties;
  state().entries[entry].rendezvousTimeoutMs = timeoutMs;
}

KXCALSIM_API void kxcalsim_setSelfTest(int32_t testResult, const char* text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().selfTestResult = testResult;
  state().selfTestHasText = text != nullptr;
  state().selfTestText = text != nullptr ? text : "";
}

KXCALSIM_API int kxcalsim_callCount(int entry) {
  // Calls are logged when they enter, so this count includes calls still waiting or sleeping,
  // unlike kxcalsim_finishedCount.
  return validEntry(entry) ? static_cast<int>(state().kit.callCount(kEntryNames[entry])) : 0;
}

KXCALSIM_API int kxcalsim_finishedCount(int entry) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return validEntry(entry) ? state().entries[entry].finished : 0;
}

KXCALSIM_API int kxcalsim_maxConcurrent(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().maxInside;
}

KXCALSIM_API int kxcalsim_lastCall(int entry, kxcalsim_Call* out) {
  if (!validEntry(entry)) return 0;
  // A copy of the log made under the kit's lock; its last element is the most recent call to enter
  // this entry.
  const std::vector<kxstandin::Call> calls = state().kit.calls(kEntryNames[entry]);
  if (calls.empty()) return 0;
  const kxstandin::Call& last = calls.back();
  copyText(out->library, sizeof out->library, last.texts[0].c_str());
  copyText(out->resource, sizeof out->resource, last.texts[1].c_str());
  copyText(out->text, sizeof out->text, last.texts[2].c_str());
  out->value = static_cast<int64_t>(last.args[0]);
  // The reals were logged as their bit patterns, so this conversion gives back exactly the values
  // that were passed.
  for (int i = 0; i < 4; ++i) out->d[i] = kxstandin::real(last.args[1 + i]);
  return 1;
}

KXCALSIM_API int kxcalsim_outstandingHandles(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().outstanding;
}

KXCALSIM_API int kxcalsim_libraryLoads(const char* library) {
  std::lock_guard<std::mutex> lock(state().mutex);
  auto found = state().loads.find(library != nullptr ? library : "");
  return found == state().loads.end() ? 0 : found->second;
}

KXCALSIM_API void kxcalsim_setThreadId(uint32_t id) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().threadId = id;
}

KXCALSIM_API void kxcalsim_setCleanupResult(int32_t result) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().cleanupResult = result;
}

KXCALSIM_API size_t kxcalsim_engineLog(char* out, size_t size) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (out != nullptr && size > 0) copyText(out, size, state().engineLog.c_str());
  // Returns the length needed including the terminator, whatever size is given: e.g. a log
  // "GetKRVersion\n" returns 14, and with size 8 only 7 characters are copied.
  return state().engineLog.size() + 1;
}

KXCALSIM_API int32_t kxcalsim_runEngineCleanup(void) {
  int32_t (*proc)(void*) = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    proc = state().cleanup;
    context = state().cleanupContext;
  }
  // The procedure is copied out and called after the lock is released, so a clean-up that calls
  // back into these functions does not block on the non-recursive mutex.
  return proc == nullptr ? -1 : proc(context);
}

KXCALSIM_API int32_t kxcalsim_enterEntry(const char* library, int entry, const char* resource,
                                         const char* text, int64_t value, const double* d) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  // An invalid entry returns -1 before anything is logged or counted.
  if (!validEntry(entry)) return -1;
  EntryState& e = s.entries[entry];
  std::vector<uint64_t> args{static_cast<uint64_t>(value)};
  for (int i = 0; i < 4; ++i) args.push_back(kxstandin::bits(d != nullptr ? d[i] : 0.0));
  // The programmed code, or 0, is taken and logged as the call enters; a later rendezvous timeout
  // changes only the returned value, not the logged one.
  const std::optional<kxstandin::Programmed> programmed = s.kit.take(kEntryNames[entry]);
  int32_t result = programmed ? programmed->code : 0;
  s.kit.record(kxstandin::Call{kEntryNames[entry],
                               std::move(args),
                               {kxstandin::text(library), kxstandin::text(resource), kxstandin::text(text)},
                               result});
  // The counters rise and waiters are woken before the rendezvous, so calls already waiting on the
  // same entry see this arrival.
  ++s.inside;
  ++s.insideByEntry[entry];
  if (s.inside > s.maxInside) s.maxInside = s.inside;
  s.changed.notify_all();

  // Read now: a setThrows made while this call waits or sleeps does not change what this call
  // does.
  const bool throws = e.throws;
  if (e.parties > 1) {
    // Each call's deadline counts from its own arrival.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e.rendezvousTimeoutMs);
    const uint32_t parties = e.parties;
    // Once enough calls met, later ones pass at once.
    if (!s.changed.wait_until(lock, deadline, [&] {
          // Example with 3 parties: the first two calls wait, the third finds the count at 3 and
          // sets parties to 0 below. Every waiter then passes, and later calls skip the rendezvous
          // until it is set again.
          return s.insideByEntry[entry] >= static_cast<int>(parties) || s.entries[entry].parties == 0;
        })) {
      // On timeout the call returns -1 and parties stays set, so later calls of this entry still
      // wait for a full meeting.
      result = -1;
    } else {
      s.entries[entry].parties = 0;
      s.changed.notify_all();
    }
  }
  // The delay is slept with the lock released, so other calls can enter and overlap; that overlap
  // is what kxcalsim_maxConcurrent records.
  const uint32_t delay = e.delayMs;
  lock.unlock();
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  lock.lock();
  --s.inside;
  --s.insideByEntry[entry];
  // Counted as finished before any programmed throw, so a throwing call still appears in
  // kxcalsim_finishedCount.
  ++s.entries[entry].finished;
  s.changed.notify_all();
  lock.unlock();
  // Thrown only after the counters are restored and the lock is released, so the shared state
  // stays consistent as the exception leaves the library entry.
  if (throws) throw std::runtime_error("calibration stand-in: programmed failure");
  return result;
}

KXCALSIM_API void kxcalsim_selfTestOutputs(int32_t* testResult, KrStr*** textHandle) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (testResult != nullptr) *testResult = s.selfTestResult;
  if (textHandle == nullptr || !s.selfTestHasText) return;
  const size_t length = s.selfTestText.size();
  // sizeof(KrStr) already covers one byte of str, so the block has room for length bytes.
  auto* text = static_cast<KrStr*>(malloc(sizeof(KrStr) + length));
  auto** handle = static_cast<KrStr**>(malloc(sizeof(KrStr*)));
  // If either allocation fails, no handle is handed out and outstanding is unchanged; testResult
  // was already written.
  if (text == nullptr || handle == nullptr) {
    free(text);
    free(handle);
    return;
  }
  text->cnt = static_cast<int32_t>(length);
  memcpy(text->str, s.selfTestText.data(), length);  // counted, not terminated
  *handle = text;
  *textHandle = handle;
  ++s.outstanding;
}

KXCALSIM_API void kxcalsim_noteLibraryLoad(const char* library) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // A null name is counted under the empty string, matching the lookup in kxcalsim_libraryLoads.
  ++state().loads[library != nullptr ? library : ""];
}

KXCALSIM_API void kxcalsim_engineCall(const char* line) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().engineLog.append(line).append("\n");
}

KXCALSIM_API int32_t kxcalsim_registerCleanup(const char* how, int32_t (*proc)(void*), void* context,
                                              int32_t mode) {
  std::lock_guard<std::mutex> lock(state().mutex);
  State& s = state();
  s.engineLog.append(how)
      .append(proc != nullptr ? "(proc," : "(NULL,")
      .append(context != nullptr ? "context," : "0,")
      .append(std::to_string(mode))
      .append(")\n");
  // With a programmed result of 0 nothing is stored and any earlier registration stays; a nonzero
  // result (default 1) replaces it, even with a null proc.
  if (s.cleanupResult != 0) {
    s.cleanup = proc;
    s.cleanupContext = context;
  }
  return s.cleanupResult;
}

KXCALSIM_API uint32_t kxcalsim_threadId(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().threadId;
}

KXCALSIM_API int32_t kxcalsim_disposeText(KrStr** handle) {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().engineLog.append("KrDisposeHandle\n");
    // A null handle is still logged as a dispose, but it returns -1 and the outstanding count is
    // not changed.
    if (handle == nullptr) return -1;
    --state().outstanding;
  }
  // Both blocks came from malloc in kxcalsim_selfTestOutputs and are freed after the lock is
  // released: first the text, then the handle.
  free(*handle);
  free(handle);
  return 0;
}
