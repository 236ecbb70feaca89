#include "standins/common/StandinKit.h"

#include <algorithm>
#include <utility>

namespace kxstandin {

using Lock = std::lock_guard<std::mutex>;

Kit::Pending::Pending(Kit* kit, Call call, std::optional<Programmed> programmed)
    : kit_(kit), call_(std::move(call)), programmed_(std::move(programmed)) {}

// The source is left with a null kit, so only the moved-to Pending logs the call and the source's
// destructor does nothing.
Kit::Pending::Pending(Pending&& other) noexcept
    : kit_(std::exchange(other.kit_, nullptr)),
      call_(std::move(other.call_)),
      programmed_(std::move(other.programmed_)) {}

Kit::Pending::~Pending() {
  if (kit_ != nullptr) finish();
}

// A negative programmed code always wins, and a positive one is used only when the call's own
// result is 0. E.g. code 5: finish(0) gives 5 and finish(7) gives 7; code -3: finish(7) gives -3.
int32_t Kit::Pending::finish(int32_t result) {
  if (failed()) {
    result = code();
  } else if (result == 0 && code() > 0) {
    result = code();
  }
  // Clearing kit_ makes a second finish, or the destructor, return the result without logging the
  // call again.
  if (kit_ != nullptr) {
    call_.result = result;
    std::exchange(kit_, nullptr)->record(std::move(call_));
  }
  return result;
}

Kit::Pending Kit::call(std::string function, std::vector<uint64_t> args, std::vector<std::string> texts) {
  std::optional<Programmed> programmed = take(function, texts);
  return Pending(this, Call{std::move(function), std::move(args), std::move(texts), 0},
                 std::move(programmed));
}

std::optional<Programmed> Kit::take(const std::string& function, const std::vector<std::string>& keys) {
  Lock lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->function != function) continue;
    // A rule with a match fits only when one of the keys equals it; a rule without a match fits
    // any call. The first fitting rule in list order wins.
    if (it->match && std::find(keys.begin(), keys.end(), *it->match) == keys.end()) continue;
    Programmed result = it->result;
    // A limited rule counts down and is erased at 0, e.g. times 2: the first call leaves 1 and the
    // second erases it. A negative count is never erased, and the iterator is not used after
    // erase.
    if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
    return result;
  }
  return std::nullopt;
}

void Kit::record(Call call) {
  Lock lock(mutex_);
  if (logging_) log_.push_back(std::move(call));
}

void Kit::program(const std::string& function, int32_t code, int times, std::string detail,
                  std::optional<std::string> match) {
  // times 0 returns before the rules are touched, so an existing rule for the same function and
  // match stays.
  if (times == 0) return;
  Lock lock(mutex_);
  Rule rule{function, std::move(match), Programmed{code, std::move(detail)}, times};
  auto same = [&](const Rule& r) { return r.function == rule.function && r.match == rule.match; };
  auto it = std::find_if(rules_.begin(), rules_.end(), same);
  if (it == rules_.end()) {
    rules_.push_back(std::move(rule));
    return;
  }
  *it = std::move(rule);
  // The first rule with the same function and match is overwritten in place, keeping its position;
  // any later ones queued with that key are removed.
  rules_.erase(std::remove_if(std::next(it), rules_.end(), same), rules_.end());
}

void Kit::queue(const std::string& function, int32_t code, int times, std::string detail,
                std::optional<std::string> match) {
  if (times == 0) return;
  Lock lock(mutex_);
  // Appended at the end, so rules queued earlier are used first; an earlier kEveryCall rule with
  // the same key never runs out, so this one would never be taken.
  rules_.push_back(Rule{function, std::move(match), Programmed{code, std::move(detail)}, times});
}

void Kit::clearResults() {
  Lock lock(mutex_);
  rules_.clear();
}

std::vector<Call> Kit::calls() const {
  Lock lock(mutex_);
  return log_;
}

std::vector<Call> Kit::calls(const std::string& function) const {
  Lock lock(mutex_);
  std::vector<Call> out;
  for (const Call& c : log_)
    if (c.function == function) out.push_back(c);
  return out;
}

size_t Kit::callCount(const std::string& function) const {
  Lock lock(mutex_);
  return static_cast<size_t>(
      std::count_if(log_.begin(), log_.end(), [&](const Call& c) { return c.function == function; }));
}

void Kit::clearCalls() {
  Lock lock(mutex_);
  log_.clear();
}

void Kit::setLogging(bool on) {
  Lock lock(mutex_);
  logging_ = on;
}

void Kit::reset() {
  Lock lock(mutex_);
  rules_.clear();
  log_.clear();
  // Unlike clearResults and clearCalls, reset also turns logging back on.
  logging_ = true;
}

}  // namespace kxstandin
