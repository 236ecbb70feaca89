// The core every stand-in of an outside library is built on: each call of the library is
// recorded with its arguments and takes the result a test programmed for it; tests read the
// call log and reset it all. A library function needs one line for that:
//
//   int32_t foo_Open(const char* name, uint32_t* handle) {
//     auto e = library().enter("foo_Open", {addr(handle)}, {text(name)});  // model locked
//     if (e.call.failed()) return e.call.finish();  // a programmed error: do nothing
//     ...                                           // the library's own work on e.model
//     return e.call.finish(rc);                     // logged; a programmed warning if rc is 0
//   }
//
// One Kit per stand-in, owned by it; it is thread-safe on its own. The kit is compiled into
// each stand-in, so libraries loaded into one process never share a log or a result.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kxstandin {

// One logged call of a library function.
struct Call {
  std::string function;
  std::vector<uint64_t> args;      // non-text arguments in order; pointers as addresses (0 for NULL)
  std::vector<std::string> texts;  // text arguments in order ("" for NULL)
  int32_t result = 0;
};

// What a test programmed for a call: a code and, for libraries that hand text out with it,
// that text.
struct Programmed {
  int32_t code = 0;
  std::string detail;
};

// `times` for a result that stays until it is forgotten.
constexpr int kEveryCall = -1;

inline uint64_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline std::string text(const char* s) { return s != nullptr ? s : ""; }
// Floating-point arguments travel in `args` as their bits.
inline uint64_t bits(double value) {
  uint64_t b = 0;
  memcpy(&b, &value, sizeof b);
  return b;
}
inline double real(uint64_t b) {
  double value = 0;
  memcpy(&value, &b, sizeof value);
  return value;
}

class Kit {
 public:
  // A call in progress: holds its programmed result and logs the call when it finishes (at
  // the latest when it goes out of scope), so blocking calls appear in the order they return.
  class Pending {
   public:
    Pending(Pending&& other) noexcept;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    Pending& operator=(Pending&&) = delete;
    ~Pending();

    int32_t code() const { return programmed_ ? programmed_->code : 0; }  // 0: nothing programmed
    std::string detail() const { return programmed_ ? programmed_->detail : std::string(); }
    bool failed() const { return code() < 0; }
    // Logs the call and returns what the library returns: a programmed error; otherwise the
    // call's own result, or a programmed warning when that is 0.
    int32_t finish(int32_t result = 0);

   private:
    friend class Kit;
    Pending(Kit* kit, Call call, std::optional<Programmed> programmed);

    Kit* kit_;
    Call call_;
    std::optional<Programmed> programmed_;
  };

  // ---- the library's side ----
  // Starts a call: takes the programmed result whose match (if any) equals one of `texts`.
  Pending call(std::string function, std::vector<uint64_t> args = {}, std::vector<std::string> texts = {});
  // The programmed result of one call (counting down a limited one); none when nothing is
  // programmed for `function` with no match or with a match among `keys`.
  std::optional<Programmed> take(const std::string& function, const std::vector<std::string>& keys = {});
  // Logs a call as it is (nothing while logging is off).
  void record(Call call);

  // ---- the test's side ----
  // `function` gives `code` (and `detail`) for the next `times` calls (kEveryCall: each one),
  // or only for those with a text argument equal to `match`. It replaces what was programmed
  // for the same function and match; `times` 0 programs nothing.
  void program(const std::string& function, int32_t code, int times = kEveryCall, std::string detail = {},
               std::optional<std::string> match = std::nullopt);
  // The same, after the results already programmed: a call takes the first that fits, so
  // results queue up.
  void queue(const std::string& function, int32_t code, int times = kEveryCall, std::string detail = {},
             std::optional<std::string> match = std::nullopt);
  void clearResults();

  std::vector<Call> calls() const;
  std::vector<Call> calls(const std::string& function) const;
  size_t callCount(const std::string& function) const;
  void clearCalls();
  // Logging on (the default) or off, for benchmarks.
  void setLogging(bool on);

  // As at load: no programmed results, empty log, logging on.
  void reset();

 private:
  struct Rule {
    std::string function;
    std::optional<std::string> match;
    Programmed result;
    int remaining;  // negative: every call
  };

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<Call> log_;
  bool logging_ = true;
};

// A stand-in's state: the model of its library under one lock, and its kit. Each stand-in keeps
// one in a function of its own (a static inside this template would be one object for every
// stand-in of the process whose model has the same name).
template <typename Model>
class Library {
 public:
  using Lock = std::unique_lock<std::mutex>;

  // A call of one of the library's functions, under the lock; it logs itself when it finishes.
  struct Entry {
    Model& model;
    Lock lock;
    Kit::Pending call;
  };
  Entry enter(std::string function, std::vector<uint64_t> args = {}, std::vector<std::string> texts = {}) {
    Lock lock(mutex_);
    Kit::Pending call = kit_.call(std::move(function), std::move(args), std::move(texts));
    return Entry{model_, std::move(lock), std::move(call)};
  }

  // The model under the lock, for the test control.
  struct Locked {
    Model& model;
    Lock lock;
    Model* operator->() { return &model; }
  };
  Locked locked() { return Locked{model_, Lock(mutex_)}; }

  Kit& kit() { return kit_; }

  // The model as a fresh value gives it, and the kit as at load.
  void reset() {
    Lock lock(mutex_);
    model_ = Model{};
    kit_.reset();
  }

 private:
  std::mutex mutex_;
  Model model_;
  Kit kit_;
};

}  // namespace kxstandin
