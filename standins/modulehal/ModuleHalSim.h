// Inside the module-HAL stand-ins: the state behind ModuleHalControl.h and the one-line
// bodies the exported functions are made of. Every exported function journals itself with its
// arguments as the C types give them, takes what a test programmed for it, and finishes.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "kxerr_status.h"
#include "standins/common/StandinKit.h"
#include "standins/modulehal/ModuleHalControl.h"

#define KXMODSIM_API extern "C" __attribute__((visibility("default")))

namespace kxmodsim {

constexpr int32_t kInvalidParameter = -52005;
constexpr int32_t kBufferTooSmall = -52019;
constexpr int32_t kBufferTooSmallForString = -1074097935;

// One journalled call; texts live here so that the records handed out can point at them.
struct Record {
  std::string function;
  std::vector<kxmodsim_Arg> args;
  std::vector<std::string> texts;  // per argument; "" for non-texts
  int32_t result = 0;
};

// One connected-device record as it crosses the boundary (rfplat_ConnectedDeviceInfo; that
// header is kept out of here, so the weak defaults can give its names another form).
struct DeviceRecord {
  unsigned char bytes[152];
};

// The lists of one listmode_ session: tickets, the words each holds, what is snooped and
// what is deployed.
struct ListModeSession {
  std::map<uint32_t, std::vector<uint64_t>> lists;
  bool snooping = false;
  uint32_t snooped = 0;
  std::vector<uint64_t> captured;  // words of the snooped ticket until snooping stops
  uint64_t stepUnderCompile = 0;
  bool deployed = false;
  uint32_t deployedTicket = 0;
};

struct Model {
  std::deque<Record> journal;  // a deque: records never move, their texts stay where they are
  bool journalOn = true;
  std::map<void*, std::string> handles;  // open handle -> family prefix ("device_", ...)
  std::map<std::pair<uint32_t, uint8_t>, const void*> contexts;
  uint32_t clientID = 1;
  std::string serial = "1234ABCD";
  std::map<std::pair<std::string, std::string>, std::string> texts;  // (function, component)
  std::map<std::string, std::string> anyComponentTexts;              // function -> text
  std::vector<DeviceRecord> connected;
  std::vector<DeviceRecord> connectedNext;
  uint32_t changesLeft = 0;  // count queries after each of which the two lists swap
  std::vector<std::string> flash = {"flash0"};
  std::map<std::string, std::map<uint32_t, std::vector<uint8_t>>> outputs;  // function -> arg -> bytes
  // Reservation: policies by descriptor with their children, contexts, who holds what.
  std::map<std::string, uint32_t> policies;
  std::map<uint32_t, std::string> policyDescriptors;
  std::map<uint32_t, std::vector<uint32_t>> children;
  std::map<std::string, uint32_t> reservationContexts;
  std::map<uint32_t, uint32_t> holders;  // policy -> another client holding it
  std::map<uint32_t, std::string> clientDescriptors;
  std::vector<uint32_t> held;   // policies this library's client holds, in reserve order
  std::vector<uint32_t> cache;  // the reservation cache
  // Data access: the accessor descriptor's name as the size query sees it (absent: the
  // query reports 0) and as the fill writes it.
  bool accessorQueryNamed = true;
  std::string accessorQueryName;
  std::string accessorFillName;
  int32_t accessorType = 0;
  // List mode: one session per open handle; what getTraits and the progress reads answer;
  // a ticket to issue next in place of the session's own.
  std::map<const void*, ListModeSession> listModes;
  uint64_t listTraitsWord = 0x00000000FFFFFFFFull;
  int32_t listPresent = 1;
  bool listTraitsFilled = true;
  uint64_t listStep = 0;
  uint64_t listIteration = 0;
  bool listDone = false;
  bool listUnderflow = false;
  std::optional<uint32_t> listNextTicket;
};

struct State {
  std::mutex mutex;
  Model model;
  kxstandin::Kit kit;  // the programmed results
  std::mutex contextMutex;
  std::map<std::pair<uint32_t, uint8_t>, std::string> defaultContexts;  // never shrinks
};
State& state();

// ---- arguments as journal entries ----
template <typename T>
kxmodsim_Arg argOf(T value) {
  kxmodsim_Arg a{};
  a.width = sizeof(T);
  if constexpr (std::is_pointer_v<T>) {
    a.kind = kKxmodsimPointer;
    a.value = reinterpret_cast<uintptr_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    a.kind = kKxmodsimReal;
    a.value = kxstandin::bits(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    a.kind = kKxmodsimUnsigned;
    a.value = value ? 1 : 0;
  } else if constexpr (std::is_enum_v<T>) {
    return argOf(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_signed_v<T>) {
    a.kind = kKxmodsimSigned;
    a.value = static_cast<uint64_t>(static_cast<int64_t>(value));
  } else {
    static_assert(std::is_integral_v<T>, "journal integers, reals and pointers");
    a.kind = kKxmodsimUnsigned;
    a.value = static_cast<uint64_t>(value);
  }
  return a;
}

// A text argument: `const char*` is always a NUL-terminated text in these families; TextN
// one given with its length.
struct Text {
  const char* value;
};
struct TextN {
  const char* value;
  uint64_t size;
};

// A call in progress, holding the model's lock until it finishes.
class Entry {
 public:
  template <typename... A>
  Entry(const char* function, std::vector<std::string> keys, A... args) : lock_(state().mutex) {
    record_.function = function;
    (add(args), ...);
    for (const std::string& t : record_.texts)
      if (!t.empty()) keys.push_back(t);
    programmed_ = state().kit.take(function, keys);
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  Model& model() { return state().model; }
  int32_t programmed() const { return programmed_ ? programmed_->code : 0; }
  bool failed() const { return programmed() < 0; }
  std::string json() const;

  // Journals the call: a programmed error wins; otherwise `result`, or a programmed warning
  // when that is 0; programmed outputs are written after a call that did not fail.
  int32_t finish(int32_t result = 0);
  // The same, reporting into the caller's status (nothing when it is NULL).
  void finish(kxerr_Status* status, int32_t result = 0, const std::string& json = {});

 private:
  template <typename T>
  void add(T value) {
    if constexpr (std::is_same_v<T, TextN>) {
      kxmodsim_Arg a = argOf(value.value);
      a.kind = kKxmodsimText;
      record_.args.push_back(a);
      record_.texts.push_back(value.value != nullptr ? std::string(value.value, value.size) : "");
    } else if constexpr (std::is_same_v<T, Text>) {
      kxmodsim_Arg a = argOf(value.value);
      a.kind = kKxmodsimText;
      record_.args.push_back(a);
      record_.texts.push_back(value.value != nullptr ? value.value : "");
    } else if constexpr (std::is_same_v<std::decay_t<T>, const char*>) {
      add(Text{value});
    } else {
      record_.args.push_back(argOf(value));
      record_.texts.emplace_back();
    }
  }

  std::unique_lock<std::mutex> lock_;
  Record record_;
  std::optional<kxstandin::Programmed> programmed_;
};

// Writes a code and its JSON detail into a caller's status through its own callback.
void writeStatus(kxerr_Status* status, int32_t code, const std::string& json);

// The family prefix of an exported name: up to and including the first '_'.
std::string familyOf(const char* function);
// True when `handle` is open in `function`'s family.
bool known(Model& m, const char* function, const void* handle);
// A new handle of `function`'s family.
void* newHandle(Model& m, const char* function);
void dropHandle(Model& m, const void* handle);
// What device_getContext hands out for (kind, index).
const void* contextFor(Model& m, uint32_t kind, uint8_t index);

// ---- the bodies ----
// A family's open: (resource, context, handle out) -> code.
template <typename C>
int32_t openCode(const char* function, const char* resource, C context, void** sessionOut) {
  Entry e(function, {}, Text{resource}, static_cast<const void*>(context), sessionOut);
  if (sessionOut == nullptr) return e.finish(kInvalidParameter);
  if (e.failed()) return e.finish();
  *sessionOut = newHandle(e.model(), function);
  return e.finish();
}
// The same in status style.
template <typename C>
void openStatus(const char* function, const char* resource, C context, void** sessionOut,
                kxerr_Status* status) {
  Entry e(function, {}, Text{resource}, static_cast<const void*>(context), sessionOut, status);
  if (sessionOut == nullptr) return e.finish(status, kInvalidParameter);
  if (e.failed()) return e.finish(status);
  *sessionOut = newHandle(e.model(), function);
  e.finish(status);
}
// A family's close: frees the handle when it is one; never fails.
void closeHandle(const char* function, void* session);

// An operation without behaviour: checks the handle, answers the programmed code.
template <typename... A>
int32_t codeCall(const char* function, void* session, A... args) {
  Entry e(function, {}, session, args...);
  if (!known(e.model(), function, session)) return e.finish(kInvalidParameter);
  return e.finish();
}
template <typename... A>
void statusCall(const char* function, kxerr_Status* status, void* session, A... args) {
  Entry e(function, {}, session, args...);
  if (!known(e.model(), function, session)) return e.finish(status, kInvalidParameter);
  e.finish(status);
}

}  // namespace kxmodsim
