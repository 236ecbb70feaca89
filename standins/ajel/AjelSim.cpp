// The state of the session-registration stand-in (AjelControl.h) and what libkxajel.so asks of
// it (AjelSim.h).
#include "standins/ajel/AjelSim.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A single instance is shared by the control functions and the library's hooks, and each access
// takes the mutex. programmed holds at most one pending error per function name, and results a
// standing return value.
struct State {
  std::mutex mutex;
  int32_t loads = 0;
  int32_t unloads = 0;
  std::vector<kxajelsim_Call> calls;
  std::map<std::string, std::pair<int32_t, std::string>> programmed;
  std::map<std::string, uint64_t> results;
};

State& state() {
  static State instance;
  return instance;
}

void writeStatus(kxerr_Status* status, int32_t code, const std::string& json) {
  status->code = code;
  if (json.empty() || status->reallocJson == nullptr) return;
  const uint32_t needed = static_cast<uint32_t>(json.size() + 1);
  // The buffer is grown through the callback only when its capacity is short. If that fails or
  // leaves no buffer, the code stays set without JSON. A 5-character JSON needs 6 bytes, the NUL
  // included.
  if (status->capacity < needed && (!status->reallocJson(status, needed) || status->json == nullptr)) return;
  memcpy(status->json, json.c_str(), needed);
}

}  // namespace

extern "C" {

void kxajelsim_reset(void) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.clear();
  s.programmed.clear();
  s.results.clear();
}

int32_t kxajelsim_loads(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().loads;
}

int32_t kxajelsim_unloads(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().unloads;
}

uint32_t kxajelsim_callCount(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return static_cast<uint32_t>(state().calls.size());
}

int32_t kxajelsim_call(uint32_t index, kxajelsim_Call* out) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // A null out gets -1, the same as an index past the log.
  if (out == nullptr || index >= state().calls.size()) return -1;
  *out = state().calls[index];
  return 0;
}

void kxajelsim_program(const char* function, int32_t code, const char* json) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Programming a function again replaces its pending entry; a null json is stored as empty, which
  // writeStatus skips.
  state().programmed[function] = {code, json != nullptr ? json : ""};
}

void kxajelsim_setResult(const char* function, uint64_t result) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().results[function] = result;
}

void kxajelsim_libraryLoaded(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  ++state().loads;
}

void kxajelsim_libraryUnloaded(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  ++state().unloads;
}

uint64_t kxajelsim_enter(const char* function, const uint64_t* args, uint32_t argCount,
                         kxerr_Status* status) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  kxajelsim_Call call{};
  // Names longer than 63 characters are cut, and the zeroed call keeps its last byte as NUL.
  strncpy(call.function, function, sizeof call.function - 1);
  call.argCount = argCount;
  // At most KXAJELSIM_MAX_ARGS values are copied, while argCount records the full count.
  for (uint32_t i = 0; i < argCount && i < KXAJELSIM_MAX_ARGS; ++i) call.args[i] = args[i];
  call.statusCodeOnEntry = status != nullptr ? status->code : 0;
  s.calls.push_back(call);
  auto programmed = s.programmed.find(function);
  if (programmed != s.programmed.end()) {
    if (status != nullptr) writeStatus(status, programmed->second.first, programmed->second.second);
    // A programmed error fires once and is then erased; that call returns 0 even when a result is
    // set.
    s.programmed.erase(programmed);
    return 0;
  }
  auto result = s.results.find(function);
  return result != s.results.end() ? result->second : 0;
}

}  // extern "C"
