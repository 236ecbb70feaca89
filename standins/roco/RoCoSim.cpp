// Routing-control library stand-in: exports the library's 57 entry points, models routes,
// sessions, route attributes and terminal containers, logs every call and reports the
// results a test programs (RoCoControl.h). Statuses are written through the caller's own
// reallocation callback, as the real library does.
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>

#include "kxerr_status.h"
#include "module/routing/RoCoLib.h"
#include "standins/common/StandinKit.h"
#include "standins/roco/RoCoControl.h"

// Gives the entry points and control functions default visibility, so they are exported from the
// shared library whatever visibility the rest of the build uses.
#define KXROCOSIM_API __attribute__((visibility("default")))

namespace kxrocosim {
namespace {

// A route as the model keeps it; state uses the numbering of RouteInfo, moved only by
// routeOperation and set once by calculateRoute.
struct Route {
  std::string source;
  std::string destination;
  int32_t state;
};

// names is a copy of the device's terminal list taken when the container is made, so a later
// setTerminals does not change a container already handed out.
struct Container {
  std::vector<std::string> names;
};

// The kit logs each call as its line and holds the results failCall programs.
struct State {
  // Guards the tables below; the model entries hold it for their whole body, so a log line and the
  // change it describes are made together.
  std::mutex mutex;
  kxstandin::Kit kit;
  std::map<std::string, std::vector<std::string>> terminals;
  std::map<uint32_t, Route> routes;
  // Each key is a heap int holding the same number as its value; destroySession and reset delete
  // it as an int.
  std::map<void*, int> sessions;      // handle -> number shown in the log
  std::map<void*, int> attributes;    // handle -> number
  // Has a key for exactly the handles in attributes: RouteAttributes_new adds one with target 0,
  // RouteAttributes_destroy and reset remove it.
  std::map<void*, uint32_t> targets;  // attributes -> calculation target state
  // Owned raw pointers, deleted by TerminalContainer_destroy or reset; membership here is how the
  // iterator entries tell a live container from an unknown one.
  std::set<Container*> containers;
  int nextSession = 1;
  int nextAttributes = 1;
  // Route ids start at 1, so the 0 that calculateRoute returns on failure never names a route.
  uint32_t nextRoute = 1;
};

State& state() {
  static State instance;
  return instance;
}

using Lock = std::lock_guard<std::mutex>;

// A line starts with the entry's name.
void logLine(State& s, const std::string& line) {
  // The text before the first space is the name callCount counts: "reserveRoute s1 1" counts under
  // reserveRoute, and a line with no space, such as "TerminalContainer_begin", is its own name.
  // The whole line goes in texts[0], where callLog reads it.
  s.kit.record(kxstandin::Call{line.substr(0, line.find(' ')), {}, {line}, 0});
}

// The code is always set when there is a status; the JSON is then written through the caller's
// reallocJson, asking for two bytes more than the text, and is silently left out when the text is
// empty, there is no callback, the callback fails or the capacity stays short.
void writeStatus(kxerr_Status* status, int32_t code, const std::string& json) {
  if (status == nullptr) return;
  status->code = code;
  if (json.empty() || status->reallocJson == nullptr) return;
  const size_t needed = json.size() + 2;
  if (!status->reallocJson(status, static_cast<uint32_t>(needed)) || status->json == nullptr ||
      status->capacity < needed)
    return;
  memcpy(status->json, json.data(), json.size());
  // Zeroes from the text's end to the second-last byte and puts 'J' in the last: with a
  // 10-character text and capacity 12, bytes 0 to 9 hold the text, byte 10 is NUL and byte 11 is
  // 'J'. Since capacity is at least the text size plus 2, at least one NUL follows the text.
  memset(status->json + json.size(), 0, status->capacity - 1 - json.size());
  status->json[status->capacity - 1] = 'J';
}

std::string defaultDetail(const std::string& entry, int32_t code) {
  // For entry reserveRoute and code -89131 this gives
  // {"kxrocosim_debug":{"entry":"reserveRoute","code":-89131}}.
  return "{\"kxrocosim_debug\":{\"entry\":\"" + entry + "\",\"code\":" + std::to_string(code) + "}}";
}

// A programmed result for this call, reported through its status; true when the call must stop
// (an error).
bool programmed(State& s, const std::string& entry, const std::vector<std::string>& texts,
                kxerr_Status* status) {
  // The kit chooses the programmed result, if any, that fits this entry and these texts.
  const std::optional<kxstandin::Programmed> result = s.kit.take(entry, texts);
  if (!result) return false;
  writeStatus(status, result->code,
              result->detail.empty() ? defaultDetail(entry, result->code) : result->detail);
  // Only a negative code stops the call; a zero or positive code is written to the status and the
  // entry goes on with its own work, which may then overwrite the status with its own failure.
  return result->code < 0;
}

// Always true, so it can close a || chain, as calculateRoute and sessionCall use it.
bool fail(kxerr_Status* status, const std::string& entry, int32_t code) {
  writeStatus(status, code, defaultDetail(entry, code));
  return true;
}

std::string sessionName(State& s, void* session) {
  auto it = s.sessions.find(session);
  // Unknown or null handles print as "s?", so a call with a stale handle still gets a readable
  // line.
  return it == s.sessions.end() ? std::string("s?") : "s" + std::to_string(it->second);
}

std::string attributesName(State& s, void* attributes) {
  if (attributes == nullptr) return "null";
  auto it = s.attributes.find(attributes);
  return it == s.attributes.end() ? std::string("a?") : "a" + std::to_string(it->second);
}

// A null argument is logged and matched as the text "(null)".
std::string text(const char* value) { return value != nullptr ? value : "(null)"; }

// Route operations share one body: log, programmed result, session and route checks, move.
void routeOperation(const char* entry, void* session, uint32_t id, int32_t from, int32_t to,
                    kxerr_Status* status) {
  // from is the state the route must be in and to the state it moves to; to 0 means destroy.
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, std::string(entry) + " " + sessionName(s, session) + " " + std::to_string(id));
  auto route = s.routes.find(id);
  // An unknown id gives an empty destination as the text a programmed rule is matched against.
  const std::string destination = route != s.routes.end() ? route->second.destination : std::string();
  // Checked before the session and route, so a programmed error is reported even for a bad session
  // or id.
  if (programmed(s, entry, {destination}, status)) return;
  if (s.sessions.count(session) == 0) {
    fail(status, entry, kSessionNotFound);
    return;
  }
  if (route == s.routes.end()) {
    fail(status, entry, kRouteNotFound);
    return;
  }
  // destroyRoute passes 0 for to: the route is removed from whatever state it is in, and from is
  // never compared.
  if (to == 0) {
    s.routes.erase(route);
    return;
  }
  // E.g. reserveRoute on a reserved route (state 2, from 1) fails with kWrongRouteState and leaves
  // the state unchanged.
  if (route->second.state != from) {
    fail(status, entry, kWrongRouteState);
    return;
  }
  route->second.state = to;
}

}  // namespace

KXROCOSIM_API void reset() {
  State& s = state();
  Lock lock(s.mutex);
  // Clears the kit too, so the call log and every programmed result go with the model.
  s.kit.reset();
  s.terminals.clear();
  s.routes.clear();
  // Handles are only ever looked up in these tables, never followed, before the entry
  // checks them: a handle made before the reset is then simply unknown.
  for (const auto& session : s.sessions) delete static_cast<int*>(session.first);
  s.sessions.clear();
  for (const auto& attributes : s.attributes) delete static_cast<int*>(attributes.first);
  s.attributes.clear();
  s.targets.clear();
  // Deleting containers also frees the name strings that getStringAttribute returned pointers
  // into.
  for (Container* container : s.containers) delete container;
  s.containers.clear();
  // Counters restart so that a test sees s1, a1 and route 1 again.
  s.nextSession = 1;
  s.nextAttributes = 1;
  s.nextRoute = 1;
}

KXROCOSIM_API void setLogging(bool on) { state().kit.setLogging(on); }
KXROCOSIM_API void clearLog() { state().kit.clearCalls(); }

KXROCOSIM_API std::vector<std::string> callLog() {
  std::vector<std::string> lines;
  for (const kxstandin::Call& c : state().kit.calls()) lines.push_back(c.texts[0]);
  return lines;
}

KXROCOSIM_API size_t callCount(const std::string& entry) { return state().kit.callCount(entry); }

// Rules queue up: a call takes the first that fits.
KXROCOSIM_API void failCall(const std::string& entry, int32_t code, const std::string& match, int times,
                            const char* detail) {
  // A null detail becomes empty, which programmed() replaces with defaultDetail; an empty match
  // becomes nullopt, the rule that fits any call.
  state().kit.queue(entry, code, times, detail != nullptr ? detail : "",
                    match.empty() ? std::nullopt : std::optional<std::string>(match));
}

KXROCOSIM_API void setTerminals(const std::string& device, const std::vector<std::string>& names) {
  State& s = state();
  Lock lock(s.mutex);
  // Replaces the device's list; containers already made keep their own copy.
  s.terminals[device] = names;
}

KXROCOSIM_API std::vector<RouteInfo> routes() {
  State& s = state();
  Lock lock(s.mutex);
  std::vector<RouteInfo> result;
  // std::map keeps the routes ordered by id.
  for (const auto& route : s.routes)
    result.push_back(
        RouteInfo{route.first, route.second.source, route.second.destination, route.second.state});
  return result;
}

KXROCOSIM_API size_t openSessions() {
  Lock lock(state().mutex);
  return state().sessions.size();
}
KXROCOSIM_API size_t openAttributes() {
  Lock lock(state().mutex);
  return state().attributes.size();
}
KXROCOSIM_API size_t openContainers() {
  Lock lock(state().mutex);
  return state().containers.size();
}

}  // namespace kxrocosim

using namespace kxrocosim;
namespace dl = kxrocoapi::dynlib;

// The entries must keep the signatures the HAL binds them with.
#define KXROCOSIM_SAME_TYPE(name, type) \
  static_assert(std::is_same_v<decltype(&kxrocoapi_##name), dl::type>, #name);

extern "C" {

KXROCOSIM_API void* kxrocoapi_createSession(kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  // Checked before anything is allocated, so a programmed error returns null and creates nothing;
  // a warning still creates a session.
  if (programmed(s, "createSession", {}, status)) {
    logLine(s, "createSession -> null");
    return nullptr;
  }
  // The handle is a heap int holding the session number, so every live handle is distinct and not
  // null.
  void* session = new int(s.nextSession);
  s.sessions[session] = s.nextSession++;
  logLine(s, "createSession -> " + sessionName(s, session));
  return session;
}

KXROCOSIM_API void kxrocoapi_destroySession(void* session, kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  // Logged before any check, so failed destroys appear in the log too.
  logLine(s, "destroySession " + sessionName(s, session));
  if (programmed(s, "destroySession", {}, status)) return;
  auto it = s.sessions.find(session);
  if (it == s.sessions.end()) {
    fail(status, "destroySession", kSessionNotFound);
    return;
  }
  s.sessions.erase(it);
  // Freed only after the table has forgotten it, as reset also does.
  delete static_cast<int*>(session);
}

KXROCOSIM_API uint32_t kxrocoapi_calculateRoute(void* session, const char* source, const char* destination,
                                                void* attributes, kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  std::string line = "calculateRoute " + sessionName(s, session) + " " + text(source) + " " +
                     text(destination) + " " + attributesName(s, attributes);
  // || short-circuits: the session is checked only when no programmed error stopped the call, and
  // a programmed warning lets the route be made.
  const bool stop = programmed(s, "calculateRoute", {text(source), text(destination)}, status) ||
                    (s.sessions.count(session) == 0 && fail(status, "calculateRoute", kSessionNotFound));
  if (stop) {
    // Logged after the outcome is known, so the line ends in the new route id or "failed".
    logLine(s, line + " -> failed");
    return 0;
  }
  // Target state 2 in the attributes delivers a programmed route.
  auto target = s.targets.find(attributes);
  // Attributes whose target state is 2 give a route already in state 3 (programmed); null or
  // unknown attributes and any other target give state 1 (calculated).
  const int32_t routeState = target != s.targets.end() && target->second == 2 ? 3 : 1;
  const uint32_t id = s.nextRoute++;
  s.routes[id] = Route{text(source), text(destination), routeState};
  logLine(s, line + " -> " + std::to_string(id));
  return id;
}

KXROCOSIM_API void kxrocoapi_reserveRoute(void* session, uint32_t id, kxerr_Status* status) {
  // Moves a calculated route (1) to reserved (2).
  routeOperation("reserveRoute", session, id, 1, 2, status);
}
KXROCOSIM_API void kxrocoapi_programRoute(void* session, uint32_t id, kxerr_Status* status) {
  // Moves reserved (2) to programmed (3).
  routeOperation("programRoute", session, id, 2, 3, status);
}
KXROCOSIM_API void kxrocoapi_unprogramRoute(void* session, uint32_t id, kxerr_Status* status) {
  // Moves programmed (3) back to reserved (2).
  routeOperation("unprogramRoute", session, id, 3, 2, status);
}
KXROCOSIM_API void kxrocoapi_unreserveRoute(void* session, uint32_t id, kxerr_Status* status) {
  // Moves reserved (2) back to calculated (1).
  routeOperation("unreserveRoute", session, id, 2, 1, status);
}
KXROCOSIM_API void kxrocoapi_destroyRoute(void* session, uint32_t id, kxerr_Status* status) {
  routeOperation("destroyRoute", session, id, 0, 0, status);
}

// Calls with a session and texts only: log, programmed result, session check.
static bool sessionCall(const char* entry, void* session, const std::vector<std::string>& texts,
                        kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  std::string line = std::string(entry) + " " + sessionName(s, session);
  for (const std::string& t : texts) line += " " + t;
  logLine(s, line);
  if (programmed(s, entry, texts, status)) return false;
  // fail always returns true, so this returns false and the caller's own work is skipped.
  if (s.sessions.count(session) == 0) return !fail(status, entry, kSessionNotFound);
  return true;
}

KXROCOSIM_API void kxrocoapi_resetTerminal(void* session, const char* terminal, const char* value,
                                           kxerr_Status* status) {
  sessionCall("resetTerminal", session, {text(terminal), text(value)}, status);
}

KXROCOSIM_API uint32_t kxrocoapi_calculateResetTerminal(void* session, void*, void*, kxerr_Status* status) {
  // The check is only logged and reported; the result is 0 either way.
  sessionCall("calculateResetTerminal", session, {}, status);
  return 0;
}

KXROCOSIM_API void kxrocoapi_destroyImmediateRoute(void* session, void*, void*, kxerr_Status* status) {
  sessionCall("destroyImmediateRoute", session, {}, status);
}

KXROCOSIM_API void kxrocoapi_initiateDeviceReset(void* session, const char* device, kxerr_Status* status) {
  sessionCall("initiateDeviceReset", session, {text(device)}, status);
}

KXROCOSIM_API void kxrocoapi_completeDeviceReset(void* session, const char* device, kxerr_Status* status) {
  sessionCall("completeDeviceReset", session, {text(device)}, status);
}

KXROCOSIM_API uint32_t kxrocoapi_validateTerminalURI(void* session, const char* terminal,
                                                     kxerr_Status* status) {
  // Any terminal text passes when the session is known and no programmed error stops the call.
  return sessionCall("validateTerminalURI", session, {text(terminal)}, status) ? 1 : 0;
}

KXROCOSIM_API uint32_t kxrocoapi_areTerminalURIsEqual(void* session, const char* first, const char* second,
                                                      kxerr_Status* status) {
  const bool ok = sessionCall("areTerminalURIsEqual", session, {text(first), text(second)}, status);
  // Case-insensitive: "/Dev1/AI/0" and "/dev1/ai/0" give 1, as does any pair after a programmed
  // warning.
  return ok && strcasecmp(text(first).c_str(), text(second).c_str()) == 0 ? 1 : 0;
}

KXROCOSIM_API void* kxrocoapi_getTerminalNamesAndAttributesForDevice(void* session, const char* device,
                                                                     const char* const* attributeNames,
                                                                     kxerr_Status* status) {
  std::string extra;
  // The attribute names are joined to the device in one text, so a failCall match must give e.g.
  // "Dev1 name".
  for (const char* const* name = attributeNames; name != nullptr && *name != nullptr; ++name)
    extra += " " + text(*name);
  if (!sessionCall("getTerminalNamesAndAttributesForDevice", session, {text(device) + extra}, status))
    return nullptr;
  // sessionCall has released the mutex by now; it is taken again for the container.
  State& s = state();
  Lock lock(s.mutex);
  // operator[] adds an empty list for an unknown device, so the container is empty and isEnd is
  // true at once.
  auto* container = new Container{s.terminals[text(device)]};
  s.containers.insert(container);
  return container;
}

// Iterators are positions + 1, so that no iterator is NULL.
KXROCOSIM_API void* kxrocoapi_TerminalContainer_begin(void*) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalContainer_begin");
  // The container is not looked at: every iteration starts at position 1, the first name.
  return reinterpret_cast<void*>(uintptr_t{1});
}

KXROCOSIM_API void kxrocoapi_TerminalIterator_next(void** iterator) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalIterator_next");
  // Advances one position, e.g. from 1 (first name) to 2 (second name); a null pointer to the
  // iterator is ignored.
  if (iterator != nullptr) *iterator = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(*iterator) + 1);
}

KXROCOSIM_API bool kxrocoapi_TerminalIterator_isEnd(void* container, void* iterator) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalIterator_isEnd");
  auto* c = static_cast<Container*>(container);
  // An unknown container reads as already at its end.
  if (s.containers.count(c) == 0) return true;
  // With two names, iterator 1 is index 0 and iterator 3 is index 2, which is the end; a null
  // iterator wraps to the largest value and is also the end.
  return reinterpret_cast<uintptr_t>(iterator) - 1 >= c->names.size();
}

KXROCOSIM_API void kxrocoapi_TerminalContainer_destroy(void* container) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalContainer_destroy");
  auto* c = static_cast<Container*>(container);
  // Only a known container is freed; an unknown pointer is just logged.
  if (s.containers.erase(c) != 0) delete c;
}

KXROCOSIM_API const char* kxrocoapi_TerminalIterator_getStringAttribute(void* container, void* iterator,
                                                                        const char* name,
                                                                        kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalIterator_getStringAttribute " + text(name));
  auto* c = static_cast<Container*>(container);
  const size_t index = reinterpret_cast<uintptr_t>(iterator) - 1;
  const std::string current = s.containers.count(c) != 0 && index < c->names.size() ? c->names[index] : "";
  // The rule is matched against the current terminal's name, empty when the container is unknown
  // or the iterator is past the end.
  if (programmed(s, "TerminalIterator_getStringAttribute", {current}, status)) return nullptr;
  // Only the attribute "name" exists; any other name, unknown container or out-of-range iterator
  // fails with kUnknownAttribute.
  if (s.containers.count(c) == 0 || index >= c->names.size() || text(name) != "name") {
    fail(status, "TerminalIterator_getStringAttribute", kUnknownAttribute);
    return nullptr;
  }
  // Points into the container's own copy, valid until TerminalContainer_destroy or reset frees it.
  return c->names[index].c_str();
}

KXROCOSIM_API bool kxrocoapi_TerminalIterator_getBoolAttribute(void*, void*, const char* name,
                                                               kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "TerminalIterator_getBoolAttribute " + text(name));
  // Every boolean attribute is unknown here, and no programmed result is consulted.
  fail(status, "TerminalIterator_getBoolAttribute", kUnknownAttribute);
  return false;
}

KXROCOSIM_API void* kxrocoapi_RouteAttributes_new(kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  if (programmed(s, "RouteAttributes_new", {}, status)) {
    logLine(s, "RouteAttributes_new -> failed");
    return nullptr;
  }
  void* attributes = new int(s.nextAttributes);
  s.attributes[attributes] = s.nextAttributes++;
  // A new attributes object starts at target 0, which calculateRoute treats as a plain
  // calculation.
  s.targets[attributes] = 0;
  logLine(s, "RouteAttributes_new -> " + attributesName(s, attributes));
  return attributes;
}

KXROCOSIM_API void kxrocoapi_RouteAttributes_destroy(void* attributes) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "RouteAttributes_destroy " + attributesName(s, attributes));
  // An unknown handle is only logged; targets is kept in step with attributes.
  if (s.attributes.erase(attributes) != 0) {
    s.targets.erase(attributes);
    delete static_cast<int*>(attributes);
  }
}

KXROCOSIM_API void kxrocoapi_RouteAttributes_setCalculationTargetState(void* attributes, uint32_t targetState,
                                                                       kxerr_Status* status) {
  State& s = state();
  Lock lock(s.mutex);
  logLine(s, "RouteAttributes_setCalculationTargetState " + attributesName(s, attributes) + " " +
                 std::to_string(targetState));
  // Rules are matched with no texts here.
  if (programmed(s, "RouteAttributes_setCalculationTargetState", {}, status)) return;
  auto it = s.targets.find(attributes);
  if (it == s.targets.end()) {
    fail(status, "RouteAttributes_setCalculationTargetState", kUnknownAttribute);
    return;
  }
  // Any value is stored; only 2 changes what calculateRoute creates.
  it->second = targetState;
}

// The entries the HAL binds but never calls: they only log.
#define KXROCOSIM_UNUSED(name, type)      \
  KXROCOSIM_API void kxrocoapi_##name() { \
    State& s = state();                   \
    Lock lock(s.mutex);                   \
    logLine(s, #name);                    \
  }
// Chooses by pasting the type name, so each entry's type in the list selects one of the macros
// below.
#define KXROCOSIM_IF_UNUSED(name, type) KXROCOSIM_IF_UNUSED_##type(name, type)
// Only entries of type unused_t get the logging stub.
#define KXROCOSIM_IF_UNUSED_unused_t(name, type) KXROCOSIM_UNUSED(name, type)
// Every other type expands to nothing, because those entries are written out by hand above; a type
// added to the list needs its own macro here.
#define KXROCOSIM_IF_UNUSED_createSession_t(name, type)
#define KXROCOSIM_IF_UNUSED_destroySession_t(name, type)
#define KXROCOSIM_IF_UNUSED_calculateRoute_t(name, type)
#define KXROCOSIM_IF_UNUSED_routeOperation_t(name, type)
#define KXROCOSIM_IF_UNUSED_resetTerminal_t(name, type)
#define KXROCOSIM_IF_UNUSED_calculateResetTerminal_t(name, type)
#define KXROCOSIM_IF_UNUSED_destroyImmediateRoute_t(name, type)
#define KXROCOSIM_IF_UNUSED_deviceReset_t(name, type)
#define KXROCOSIM_IF_UNUSED_getTerminalNamesAndAttributesForDevice_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalContainer_begin_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalIterator_next_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalIterator_isEnd_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalContainer_destroy_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalIterator_getStringAttribute_t(name, type)
#define KXROCOSIM_IF_UNUSED_TerminalIterator_getBoolAttribute_t(name, type)
#define KXROCOSIM_IF_UNUSED_RouteAttributes_new_t(name, type)
#define KXROCOSIM_IF_UNUSED_RouteAttributes_destroy_t(name, type)
#define KXROCOSIM_IF_UNUSED_RouteAttributes_setCalculationTargetState_t(name, type)
#define KXROCOSIM_IF_UNUSED_validateTerminalURI_t(name, type)
#define KXROCOSIM_IF_UNUSED_areTerminalURIsEqual_t(name, type)
// Runs the dispatch over every name and type pair in the entry list.
KXROCOAPI_ENTRIES(KXROCOSIM_IF_UNUSED)

}  // extern "C"

// Fails the build if any entry, hand-written or stub, does not have the exact type the binding
// expects, or if a listed entry has no definition.
KXROCOAPI_ENTRIES(KXROCOSIM_SAME_TYPE)
