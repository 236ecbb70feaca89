// The module-HAL stand-ins' state, journal and test control (ModuleHalControl.h).
#include "standins/modulehal/ModuleHalSim.h"

#include <cinttypes>
#include <cstdio>

namespace kxmodsim {

// Function-local static, so the shared state is built on first use and each `Entry` and every
// control function below works on the same model, kit and locks.
State& state() {
  static State instance;
  return instance;
}

std::string Entry::json() const {
  // A non-empty programmed detail is returned verbatim; otherwise a minimal object is built, e.g.
  // `device_read` programmed with -1 gives {"kxmodsim":{"function":"device_read","code":-1}}.
  if (programmed_ && !programmed_->detail.empty()) return programmed_->detail;
  return "{\"kxmodsim\":{\"function\":\"" + record_.function + "\",\"code\":" + std::to_string(programmed()) +
         "}}";
}

// Precedence: a negative programmed code replaces `result` and skips outputs; otherwise a 0
// `result` becomes the programmed code. For example, programmed 5 with a body result of 0 returns
// 5 and writes outputs, while a body result of -52005 is kept. `record_` is moved into the
// journal, so each `Entry` finishes once.
int32_t Entry::finish(int32_t result) {
  if (failed()) {
    result = programmed();
  } else {
    if (result == 0) result = programmed();
    auto out = state().model.outputs.find(record_.function);
    if (result >= 0 && out != state().model.outputs.end()) {
      for (const auto& [index, bytes] : out->second) {
        // Only argument positions that exist and were journalled as pointers are filled; the
        // programmed byte count is copied to the address the call received.
        if (index >= record_.args.size() || record_.args[index].kind != kKxmodsimPointer) continue;
        void* target = reinterpret_cast<void*>(static_cast<uintptr_t>(record_.args[index].value));
        if (target != nullptr) memcpy(target, bytes.data(), bytes.size());
      }
    }
  }
  record_.result = result;
  Model& m = state().model;
  // With the journal off, the record is discarded but the result is still returned.
  if (m.journalOn) m.journal.push_back(std::move(record_));
  return result;
}

void Entry::finish(kxerr_Status* status, int32_t result, const std::string& detail) {
  // Detail choice: when the code came from the program (a failure, or a warning replacing 0), the
  // programmed JSON is used. Otherwise the caller's `detail` is used, falling back to `json()`
  // when it is empty. Status is touched only for a nonzero code.
  const bool fromProgram = failed() || (result == 0 && programmed() != 0);
  const int32_t code = finish(result);
  if (code != 0) writeStatus(status, code, fromProgram || detail.empty() ? json() : detail);
}

// A null status is ignored; otherwise the code is always stored, while the JSON is stored only if
// the status supplies `reallocJson`.
void writeStatus(kxerr_Status* status, int32_t code, const std::string& json) {
  if (status == nullptr) return;
  status->code = code;
  if (json.empty() || status->reallocJson == nullptr) return;
  // Counts the NUL, e.g. 40 characters need 41 bytes; when growing fails, leaves `json` null, or
  // still falls short, the code stays set without JSON.
  const size_t needed = json.size() + 1;
  if (status->capacity < needed && (!status->reallocJson(status, static_cast<uint32_t>(needed)) ||
                                    status->json == nullptr || status->capacity < needed))
    return;
  memcpy(status->json, json.c_str(), needed);
}

// Keeps the prefix through the first underscore: "device_open" gives "device_", and a name without
// '_' is returned whole.
std::string familyOf(const char* function) {
  const char* underscore = strchr(function, '_');
  return underscore == nullptr ? std::string(function) : std::string(function, underscore + 1);
}

bool known(Model& m, const char* function, const void* handle) {
  auto it = m.handles.find(const_cast<void*>(handle));
  // A handle counts only in its own family, so a "device_" handle passed to a "listmode_" function
  // is unknown.
  return it != m.handles.end() && it->second == familyOf(function);
}

void* newHandle(Model& m, const char* function) {
  // The one-byte block only provides a unique address; it is freed by `dropHandle` or by
  // `kxmodsim_reset`.
  void* handle = new char[1];
  m.handles[handle] = familyOf(function);
  return handle;
}

void dropHandle(Model& m, const void* handle) {
  auto it = m.handles.find(const_cast<void*>(handle));
  // Unknown handles are ignored, so dropping the same handle twice does nothing the second time.
  if (it == m.handles.end()) return;
  delete[] static_cast<char*>(it->first);
  m.handles.erase(it);
}

void closeHandle(const char* function, void* session) {
  Entry e(function, {}, session);
  // A handle of another family is journalled but left open; the programmed code is taken and
  // discarded.
  if (known(e.model(), function, session)) dropHandle(e.model(), session);
  e.finish();
}

namespace {

using Lock = std::lock_guard<std::mutex>;

void appendArg(std::string& line, const kxmodsim_Arg& a, const std::string& text) {
  char buffer[64];
  switch (a.kind) {
    case kKxmodsimText:
      // A null text pointer prints NULL; an empty but present text prints "".
      if (a.value == 0) {
        line += "NULL";
        break;
      }
      line += '"';
      for (char c : text) {
        if (c == '"' || c == '\\') {
          line += '\\';
          line += c;
        } else if (c == '\n') {
          line += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
          snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
          line += buffer;
        } else {
          line += c;
        }
      }
      line += '"';
      break;
    case kKxmodsimPointer:
      if (a.value == 0)
        line += "p:NULL";
      else {
        snprintf(buffer, sizeof buffer, "p:0x%" PRIx64, a.value);
        line += buffer;
      }
      break;
    case kKxmodsimReal:
      // Uses 17 significant digits, so the printed value reads back to the same double.
      snprintf(buffer, sizeof buffer, "f64:%.17g", kxstandin::real(a.value));
      line += buffer;
      break;
    case kKxmodsimSigned: {
      // Sign-extends from the argument's width: width 1 with value 0xFF shifts by 56, giving
      // "i8:-1".
      const int shift = 64 - 8 * a.width;
      snprintf(buffer, sizeof buffer, "i%d:%" PRId64, 8 * a.width,
               static_cast<int64_t>(a.value << shift) >> shift);
      line += buffer;
      break;
    }
    default:
      // Unsigned, bool and any other kind print as width and value, e.g. "u32:7".
      snprintf(buffer, sizeof buffer, "u%d:%" PRIu64, 8 * a.width, a.value);
      line += buffer;
  }
}

// Produces one journal line such as `device_open("dev0", p:NULL, p:0x1a2b) -> 0`.
std::string lineOf(const Record& r) {
  std::string line = r.function + "(";
  for (size_t i = 0; i < r.args.size(); ++i) {
    if (i != 0) line += ", ";
    appendArg(line, r.args[i], r.texts[i]);
  }
  line += ") -> " + std::to_string(r.result);
  return line;
}

std::vector<DeviceRecord> recordsOf(const void* records, uint32_t count) {
  // The vector value-initialises, so a null `records` with nonzero `count` yields that many
  // zero-filled records.
  std::vector<DeviceRecord> list(count);
  if (count != 0 && records != nullptr) memcpy(list.data(), records, count * sizeof(DeviceRecord));
  return list;
}

}  // namespace
}  // namespace kxmodsim

using namespace kxmodsim;

KXMODSIM_API void kxmodsim_reset(void) {
  State& s = state();
  Lock lock(s.mutex);
  // Handle blocks are freed before the model is replaced, because assigning `Model{}` would drop
  // the map without freeing them; `defaultContexts` survives.
  for (const auto& handle : s.model.handles) delete[] static_cast<char*>(handle.first);
  s.model = Model{};
  s.kit.reset();
}

KXMODSIM_API uint32_t kxmodsim_openHandles(const char* prefix) {
  State& s = state();
  Lock lock(s.mutex);
  uint32_t n = 0;
  for (const auto& handle : s.model.handles)
    if (prefix == nullptr || handle.second == prefix) ++n;
  return n;
}

KXMODSIM_API uint32_t kxmodsim_callCount(void) {
  Lock lock(state().mutex);
  return static_cast<uint32_t>(state().model.journal.size());
}

KXMODSIM_API uint32_t kxmodsim_callsOf(const char* function) {
  Lock lock(state().mutex);
  uint32_t n = 0;
  for (const Record& r : state().model.journal)
    if (function != nullptr && r.function == function) ++n;
  return n;
}

KXMODSIM_API int32_t kxmodsim_call(uint32_t index, kxmodsim_Call* out) {
  Lock lock(state().mutex);
  const auto& journal = state().model.journal;
  if (out == nullptr || index >= journal.size()) return -1;
  const Record& r = journal[index];
  *out = kxmodsim_Call{};
  // The pointers handed out point into the journal's record strings and stay valid until the
  // journal is cleared or reset.
  out->function = r.function.c_str();
  // Arguments beyond `KXMODSIM_MAX_ARGS` are not reported.
  out->argCount = static_cast<uint32_t>(std::min<size_t>(r.args.size(), KXMODSIM_MAX_ARGS));
  for (uint32_t i = 0; i < out->argCount; ++i) {
    out->args[i] = r.args[i];
    out->args[i].text = r.args[i].kind == kKxmodsimText ? r.texts[i].c_str() : nullptr;
  }
  out->result = r.result;
  return 0;
}

KXMODSIM_API size_t kxmodsim_journalText(char* buffer, size_t capacity) {
  std::string all;
  {
    Lock lock(state().mutex);
    // The text is built under the lock and copied after it is released.
    for (const Record& r : state().model.journal) all += lineOf(r) + "\n";
  }
  if (buffer != nullptr && capacity != 0) {
    const size_t n = std::min(all.size(), capacity - 1);
    memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
  }
  // Returns the full length without the NUL, so a caller can pass a null buffer first and then
  // allocate that length plus one; shorter buffers get a truncated, terminated copy.
  return all.size();
}

KXMODSIM_API void kxmodsim_clearJournal(void) {
  Lock lock(state().mutex);
  state().model.journal.clear();
}

KXMODSIM_API void kxmodsim_setJournal(int32_t on) {
  Lock lock(state().mutex);
  // Turning the journal off stops recording only; calls still consume programmed results.
  state().model.journalOn = on != 0;
}

KXMODSIM_API void kxmodsim_program(const char* function, int32_t code, int32_t skip, int32_t times,
                                   const char* match, const char* json) {
  if (function == nullptr) return;
  std::optional<std::string> key;
  if (match != nullptr) key = match;
  kxstandin::Kit& kit = state().kit;
  // A positive `skip` queues a code-0 entry for that many calls before the programmed code, under
  // the same match key. A null `match` passes no key.
  if (skip > 0) kit.queue(function, 0, skip, {}, key);
  kit.queue(function, code, times, json != nullptr ? json : "", key);
}

KXMODSIM_API void kxmodsim_setOutput(const char* function, uint32_t arg, const void* bytes, uint32_t size) {
  if (function == nullptr) return;
  Lock lock(state().mutex);
  auto& outputs = state().model.outputs[function];
  // A zero size or null bytes removes that argument's output; the bytes are copied, so the
  // caller's buffer need not outlive the call.
  if (size == 0 || bytes == nullptr)
    outputs.erase(arg);
  else
    outputs[arg].assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

namespace kxmodsim {
// What device_getContext hands out for (kind, index); the model's lock is held.
const void* contextFor(Model& m, uint32_t kind, uint8_t index) {
  auto set = m.contexts.find({kind, index});
  // An explicitly set context wins.
  if (set != m.contexts.end()) return set->second;
  State& s = state();
  Lock lock(s.contextMutex);
  std::string& text = s.defaultContexts[{kind, index}];
  // Otherwise a lasting default text is made once per pair, e.g. kind 2, index 3 gives "context
  // 2/3". It is kept outside `Model`, so the pointer survives `kxmodsim_reset`. The separate lock
  // is taken while the model lock is held.
  if (text.empty()) text = "context " + std::to_string(kind) + "/" + std::to_string(index);
  return text.c_str();
}
}  // namespace kxmodsim

KXMODSIM_API void kxmodsim_setContext(uint32_t kind, uint8_t index, const void* context) {
  Lock lock(state().mutex);
  // Only the pointer is stored; the caller keeps the context alive.
  state().model.contexts[{kind, index}] = context;
}

KXMODSIM_API const void* kxmodsim_context(uint32_t kind, uint8_t index) {
  Lock lock(state().mutex);
  return contextFor(state().model, kind, index);
}

KXMODSIM_API void kxmodsim_setClientID(uint32_t clientID) {
  Lock lock(state().mutex);
  state().model.clientID = clientID;
}

KXMODSIM_API void kxmodsim_setText(const char* function, const char* component, const char* text) {
  if (function == nullptr) return;
  Lock lock(state().mutex);
  const std::string value = text != nullptr ? text : "";
  // A null component sets the text answered for any component of that function.
  if (component == nullptr)
    state().model.anyComponentTexts[function] = value;
  else
    state().model.texts[{function, component}] = value;
}

KXMODSIM_API void kxmodsim_setSerialNumber(const char* serial) {
  Lock lock(state().mutex);
  // At most 255 characters are kept.
  state().model.serial = std::string(serial != nullptr ? serial : "").substr(0, 255);
}

KXMODSIM_API void kxmodsim_setConnectedDevices(const void* records, uint32_t count) {
  Lock lock(state().mutex);
  state().model.connected = recordsOf(records, count);
  // Clears any pending change armed by `kxmodsim_changeConnectedDevicesAfterCount`.
  state().model.changesLeft = 0;
}

KXMODSIM_API void kxmodsim_changeConnectedDevicesAfterCount(const void* records, uint32_t count,
                                                            uint32_t queries) {
  Lock lock(state().mutex);
  state().model.connectedNext = recordsOf(records, count);
  // Stores the next list and the query countdown read by the connected-device queries.
  state().model.changesLeft = queries;
}

KXMODSIM_API void kxmodsim_setFlashDevices(const char* const* names, uint32_t count) {
  Lock lock(state().mutex);
  std::vector<std::string>& flash = state().model.flash;
  flash.clear();
  for (uint32_t i = 0; i < count; ++i)
    flash.push_back(std::string(names != nullptr && names[i] != nullptr ? names[i] : "").substr(0, 255));
}

KXMODSIM_API void kxmodsim_addPolicy(const char* descriptor, uint32_t policyID, const uint32_t* children,
                                     uint32_t childCount) {
  Lock lock(state().mutex);
  Model& m = state().model;
  const std::string text = descriptor != nullptr ? descriptor : "";
  // Descriptor and ID are mapped both ways; reusing a descriptor or ID overwrites the earlier
  // mapping.
  m.policies[text] = policyID;
  m.policyDescriptors[policyID] = text;
  // Null `children` gives an empty child list whatever `childCount` says.
  m.children[policyID].assign(children, children + (children != nullptr ? childCount : 0));
}

KXMODSIM_API void kxmodsim_addContext(const char* descriptor, uint32_t contextID) {
  Lock lock(state().mutex);
  state().model.reservationContexts[descriptor != nullptr ? descriptor : ""] = contextID;
}

KXMODSIM_API void kxmodsim_setHolder(uint32_t policyID, uint32_t clientID) {
  Lock lock(state().mutex);
  state().model.holders[policyID] = clientID;
}

KXMODSIM_API void kxmodsim_setClientDescriptor(uint32_t clientID, const char* descriptor) {
  Lock lock(state().mutex);
  state().model.clientDescriptors[clientID] = descriptor != nullptr ? descriptor : "";
}

KXMODSIM_API uint32_t kxmodsim_heldPolicies(uint32_t* out, uint32_t capacity) {
  Lock lock(state().mutex);
  const std::vector<uint32_t>& held = state().model.held;
  // Copies at most `capacity` entries but returns the full count, so a short buffer can be
  // detected.
  for (uint32_t i = 0; out != nullptr && i < capacity && i < held.size(); ++i) out[i] = held[i];
  return static_cast<uint32_t>(held.size());
}

KXMODSIM_API void kxmodsim_setAccessorDescriptor(int32_t type, const char* queryName, const char* fillName) {
  Lock lock(state().mutex);
  Model& m = state().model;
  m.accessorType = type;
  // A null query name marks the descriptor as unnamed for the size query.
  m.accessorQueryNamed = queryName != nullptr;
  m.accessorQueryName = queryName != nullptr ? queryName : "";
  m.accessorFillName = fillName != nullptr ? fillName : "";
}
