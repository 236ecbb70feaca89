// Test control of the routing-control library stand-in (libkxrocoapi.so.1). A test links
// the target `kxrocoapi` to reach these functions; the product's dlopen of
// "libkxrocoapi.so.1" by bare name then finds the same, already loaded library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxrocosim {

// Codes the stand-in reports on its own.
constexpr int32_t kRouteNotFound = -89131;    // unknown route id
constexpr int32_t kWrongRouteState = -89132;  // e.g. programming a route that is not reserved
constexpr int32_t kSessionNotFound = -89133;  // a library session that is not open
constexpr int32_t kUnknownAttribute = -89134;

// The library as just loaded: forgets the call log, programmed results, terminals, routes,
// sessions, attributes and containers, numbers from 1 again and turns the log back on, so
// that a test sees the same numbers whichever tests ran before it in the process. Call it
// before the product holds anything of the library (a fixture's SetUp): handles made
// earlier are unknown afterwards.
void reset();
void clearLog();
// Logging on (default) or off, for benchmarks.
void setLogging(bool on);

// Every call, in order, one line each, e.g. "calculateRoute s1 /Dev1/ai/0/a /Dev1/ai/0/b a1 -> 1",
// "reserveRoute s1 1", "initiateDeviceReset s2 Dev1", "RouteAttributes_new -> a1".
std::vector<std::string> callLog();
// Calls of one entry (name without "kxrocoapi_").
size_t callCount(const std::string& entry);

// The next `times` calls of `entry` (-1: every call) whose text arguments or, for route
// operations, whose route's destination equal `match` (empty: any call) report `code`
// through the caller's status record, with `detail` as JSON text (a default detail naming
// the entry when NULL), and do nothing else. A positive code is a warning: the call then
// goes ahead.
void failCall(const std::string& entry, int32_t code, const std::string& match = "", int times = 1,
              const char* detail = nullptr);

// The terminals that a container for `device` lists (attribute "name"), in order.
void setTerminals(const std::string& device, const std::vector<std::string>& names);

struct RouteInfo {
  uint32_t id;
  std::string source;
  std::string destination;
  int32_t state;  // 1 calculated, 2 reserved, 3 programmed
};
// Routes not destroyed, by id.
std::vector<RouteInfo> routes();
size_t openSessions();
size_t openAttributes();
size_t openContainers();

}  // namespace kxrocosim
