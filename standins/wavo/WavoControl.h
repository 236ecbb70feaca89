// Test control of the signal-generator driver stand-in (libkxwavo.so). A test links the
// target `kxwavo` to reach these functions; the product's dlopen of "libkxwavo.so" by bare
// name then finds the same, already loaded library.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "standins/common/StandinKit.h"

namespace kxwavosim {

// Codes the stand-in reports on its own.
constexpr int32_t kInvalidSession = -1074130544;   // a handle InitWithOptions did not give
constexpr int32_t kAttributeNotSet = -1074135028;  // a read of an attribute never written
constexpr int32_t kNoSuchList = -1074118000;       // deleting a list that does not exist

// A stored attribute value: kind 0 boolean, 1 int32, 2 int64, 3 double, 4 text.
struct Value {
  int32_t kind = 0;
  int64_t integer = 0;
  double real = 0;
  std::string text;
};

// One attribute write inside a configuration-list step.
struct StepWrite {
  uint32_t id;
  Value value;
};

struct ConfigurationList {
  std::vector<int32_t> attributes;
  std::vector<std::vector<StepWrite>> steps;
};

// The library as just loaded: no sessions (handles from 1 again), attributes, lists, log or
// programmed results; waits return at once.
void reset();

// The call log and programmed results (kxstandin::Kit): each call logged under its full
// name; args are the session, then the numeric arguments in order (booleans and int32 as
// their value, int64 as its bits, doubles through kxstandin::bits); texts are the channel
// and text arguments in order. A programmed error makes a call do nothing; a positive code
// is a warning returned after the call did its work.
kxstandin::Kit& kit();

// The attribute store of every session, by (channel, id).
std::map<std::pair<std::string, uint32_t>, Value> attributes();
// Seeds a value that a read returns.
void setAttribute(const std::string& channel, uint32_t id, const Value& value);
// The configuration lists that exist, by name.
std::map<std::string, ConfigurationList> lists();
size_t openSessions();
// kxWAVO_WaitUntilSettled takes this long.
void setWaitMillis(int32_t millis);

}  // namespace kxwavosim
