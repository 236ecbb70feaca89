// Signal-generator driver stand-in: exports the driver's 181 names; the ones the system calls
// keep sessions, a typed attribute store per (channel, id) and configuration lists with the
// writes of each step; every other name returns 0. Every call is logged (WavoControl.h).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "standins/wavo/WavoControl.h"
#include "system/binding/WavoApi.h"

// Gives each exported name C linkage and default visibility, so the entry points keep their
// unmangled names and stay in the shared library's dynamic symbol table even when the build hides
// symbols by default.
#define KXWAVOSIM_API extern "C" __attribute__((visibility("default")))

namespace kxwavosim {
namespace {

// Driver state shared by all sessions; entry points reach it as e.model through library().enter,
// and the helpers below reach it through locked().
struct Model {
  std::set<kxWAVO_Session> sessions;
  // Handles start at 1 and only grow, so the first open yields 1, the second 2, and a closed
  // handle is not handed out again by this model.
  kxWAVO_Session nextSession = 1;
  // Keyed by (channel text, attribute id); a write of any type replaces the earlier value, so
  // channel "0" with id 5 holds only the last value set there.
  std::map<std::pair<std::string, uint32_t>, Value> attributes;
  std::map<std::string, ConfigurationList> lists;
  // Set by CreateConfigurationList and cleared only when that same list is deleted.
  std::string building;  // the list whose steps the writes go to; empty: none
  // Sleep length used by WaitUntilSettled; zero or a negative value means it returns at once.
  int32_t waitMillis = 0;
};

// Function-local static, built on first use, so any entry point may run first without depending on
// the start-up order of other translation units.
kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

using kxstandin::addr;
using kxstandin::bits;
using kxstandin::text;

// Turns a signed argument into the uint64_t the call log takes; negatives wrap modulo 2^64, so -1
// is logged as 0xFFFFFFFFFFFFFFFF.
uint64_t u(int64_t v) { return static_cast<uint64_t>(v); }

// The work of an attribute write once the call is let through.
int32_t store(Model& m, kxWAVO_Session vi, const char* channel, uint32_t id, const Value& value) {
  // An unknown or closed handle changes nothing, neither the attribute store nor any list.
  if (m.sessions.count(vi) == 0) return kInvalidSession;
  m.attributes[{text(channel), id}] = value;
  if (!m.building.empty()) {
    ConfigurationList& list = m.lists[m.building];
    // Writes go to the newest step of the list being built; a new list has no steps until
    // CreateConfigurationListStep, so writes before that reach only the attribute store.
    if (!list.steps.empty()) list.steps.back().push_back({id, value});
  }
  return 0;
}

// get is a plain function pointer, which is why the getter macro passes lambdas without captures:
// only those convert to it.
template <typename Out>
int32_t load(Model& m, kxWAVO_Session vi, const char* channel, uint32_t id, Out* out,
             Out (*get)(const Value&)) {
  if (m.sessions.count(vi) == 0) return kInvalidSession;
  auto found = m.attributes.find({text(channel), id});
  // A (channel, id) never written reports kAttributeNotSet rather than a default value.
  if (found == m.attributes.end()) return kAttributeNotSet;
  // A null out still returns 0, so the call then only checks that the value exists; the stored
  // kind is not compared, so the getter reads its own field whichever setter wrote it.
  if (out != nullptr) *out = get(found->second);
  return 0;
}

// A session call with no work beyond checking the handle, its first argument.
int32_t plain(const char* name, std::vector<uint64_t> args, std::vector<std::string> texts = {}) {
  // The handle is read before args is moved into enter, because args can't be relied on after the
  // move; every caller passes the handle as the first argument, so args[0] exists.
  const auto vi = static_cast<kxWAVO_Session>(args[0]);
  auto e = library().enter(name, std::move(args), std::move(texts));
  // When the call is marked failed, finish() returns that outcome and the handle is not checked.
  if (e.call.failed()) return e.call.finish();
  // Otherwise 0 for an open handle and kInvalidSession for any other; nothing in the model changes
  // either way.
  return e.call.finish(e.model.sessions.count(vi) != 0 ? 0 : kInvalidSession);
}

}  // namespace

void reset() { library().reset(); }
kxstandin::Kit& kit() { return library().kit(); }
// Returned by value, so the caller holds a snapshot that later calls do not change.
std::map<std::pair<std::string, uint32_t>, Value> attributes() { return library().locked()->attributes; }
void setAttribute(const std::string& channel, uint32_t id, const Value& value) {
  // Writes straight into the store without enter or store(), so no open session is needed and no
  // list step records the value.
  library().locked()->attributes[{channel, id}] = value;
}
// Returned by value, like attributes(): a snapshot of every list with its steps.
std::map<std::string, ConfigurationList> lists() { return library().locked()->lists; }
// Counts handles opened and not yet closed.
size_t openSessions() { return library().locked()->sessions.size(); }
// Takes effect for the next WaitUntilSettled that reads it.
void setWaitMillis(int32_t millis) { library().locked()->waitMillis = millis; }

}  // namespace kxwavosim

using namespace kxwavosim;

// Presence only: the system never calls it.
KXWAVOSIM_API kxWAVO_Status kxWAVO_init(const char* resource, kxWAVO_Boolean, kxWAVO_Boolean,
                                        kxWAVO_Session*) {
  // Logs only the resource; it opens no session and never writes the out pointer.
  auto e = library().enter("kxWAVO_init", {}, {text(resource)});
  return e.call.finish();
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_InitWithOptions(const char* resource, kxWAVO_Boolean idQuery,
                                                   kxWAVO_Boolean reset, const char* options,
                                                   kxWAVO_Session* vi) {
  // Logs both booleans and the out pointer's address, with resource and options as text.
  auto e =
      library().enter("kxWAVO_InitWithOptions", {idQuery, reset, addr(vi)}, {text(resource), text(options)});
  if (e.call.failed()) return e.call.finish();
  // The handle is taken and the session opened even when vi is null, so openSessions counts it
  // though the caller never learns its value.
  const kxWAVO_Session handle = e.model.nextSession++;
  e.model.sessions.insert(handle);
  if (vi != nullptr) *vi = handle;
  return e.call.finish();
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_close(kxWAVO_Session vi) {
  auto e = library().enter("kxWAVO_close", {vi});
  if (e.call.failed()) return e.call.finish();
  // erase returns 0 for a handle that is not open, so a second close of the same handle gives
  // kInvalidSession; attributes and lists outlive the session.
  return e.call.finish(e.model.sessions.erase(vi) != 0 ? 0 : kInvalidSession);
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_WaitUntilSettled(kxWAVO_Session vi, int32_t timeout) {
  auto e = library().enter("kxWAVO_WaitUntilSettled", {vi, u(timeout)});
  if (e.call.failed()) return e.call.finish();
  // Copied while the lock is still held, since the model must not be read after unlocking.
  const int32_t millis = e.model.waitMillis;
  // Releasing first lets calls on other threads run during the sleep; finish() then runs without
  // the lock.
  e.lock.unlock();  // the wait holds no lock
  if (millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
  return e.call.finish();
}

// These calls only check the handle and change no state.
KXWAVOSIM_API kxWAVO_Status kxWAVO_Commit(kxWAVO_Session vi) { return plain("kxWAVO_Commit", {vi}); }
KXWAVOSIM_API kxWAVO_Status kxWAVO_Initiate(kxWAVO_Session vi) { return plain("kxWAVO_Initiate", {vi}); }
KXWAVOSIM_API kxWAVO_Status kxWAVO_Abort(kxWAVO_Session vi) { return plain("kxWAVO_Abort", {vi}); }
KXWAVOSIM_API kxWAVO_Status kxWAVO_reset(kxWAVO_Session vi) { return plain("kxWAVO_reset", {vi}); }
KXWAVOSIM_API kxWAVO_Status kxWAVO_ResetDevice(kxWAVO_Session vi) {
  return plain("kxWAVO_ResetDevice", {vi});
}
KXWAVOSIM_API kxWAVO_Status kxWAVO_SelfCal(kxWAVO_Session vi) { return plain("kxWAVO_SelfCal", {vi}); }
KXWAVOSIM_API kxWAVO_Status kxWAVO_ClearError(kxWAVO_Session vi) { return plain("kxWAVO_ClearError", {vi}); }

// option is logged but used for nothing else.
KXWAVOSIM_API kxWAVO_Status kxWAVO_ResetWithOption(kxWAVO_Session vi, uint64_t option) {
  return plain("kxWAVO_ResetWithOption", {vi, option});
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_CreateConfigurationList(kxWAVO_Session vi, const char* name, int32_t count,
                                                           const int32_t* ids, kxWAVO_Boolean active) {
  // Log layout is handle, count, each id, then active: count 3 with ids {7, 8, 9} logs {vi, 3, 7,
  // 8, 9, active}; a null ids or a count of 0 or less adds no ids.
  std::vector<uint64_t> args{vi, u(count)};
  for (int32_t i = 0; ids != nullptr && i < count; ++i) args.push_back(u(ids[i]));
  args.push_back(active);
  auto e = library().enter("kxWAVO_CreateConfigurationList", args, {text(name)});
  if (e.call.failed()) return e.call.finish();
  // The handle is checked after enter, so a call with a bad handle still appears in the log.
  if (e.model.sessions.count(vi) == 0) return e.call.finish(kInvalidSession);
  ConfigurationList list;
  if (ids != nullptr && count > 0) list.attributes.assign(ids, ids + count);
  // A list already under this name is replaced, its steps discarded.
  e.model.lists[text(name)] = list;
  // The new list becomes the target of later writes, replacing any earlier target, but records
  // nothing until its first step exists.
  e.model.building = text(name);
  return e.call.finish();
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_CreateConfigurationListStep(kxWAVO_Session vi,
                                                               kxWAVO_Boolean setAsActive) {
  auto e = library().enter("kxWAVO_CreateConfigurationListStep", {vi, setAsActive});
  if (e.call.failed()) return e.call.finish();
  if (e.model.sessions.count(vi) == 0) return e.call.finish(kInvalidSession);
  // With no list being built the call records nothing yet still returns 0; setAsActive is only
  // logged.
  if (!e.model.building.empty()) e.model.lists[e.model.building].steps.emplace_back();
  return e.call.finish();
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_DeleteConfigurationList(kxWAVO_Session vi, const char* name) {
  auto e = library().enter("kxWAVO_DeleteConfigurationList", {vi}, {text(name)});
  if (e.call.failed()) return e.call.finish();
  if (e.model.sessions.count(vi) == 0) return e.call.finish(kInvalidSession);
  // kNoSuchList when no list has this name; the build target then stays as it was.
  if (e.model.lists.erase(text(name)) == 0) return e.call.finish(kNoSuchList);
  // Deleting the list being built stops recording; deleting any other list leaves the target
  // alone.
  if (e.model.building == text(name)) e.model.building.clear();
  return e.call.finish();
}

// Only the handle is checked; source and edge are just logged.
KXWAVOSIM_API kxWAVO_Status kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger(kxWAVO_Session vi,
                                                                                    const char* source,
                                                                                    int32_t edge) {
  return plain("kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger", {vi, u(edge)}, {text(source)});
}

KXWAVOSIM_API kxWAVO_Status kxWAVO_CheckGenerationStatus(kxWAVO_Session vi, kxWAVO_Boolean* isDone) {
  auto e = library().enter("kxWAVO_CheckGenerationStatus", {vi, addr(isDone)});
  if (e.call.failed()) return e.call.finish();
  if (e.model.sessions.count(vi) == 0) return e.call.finish(kInvalidSession);
  // Reports generation as not done for every open session, however often it is polled.
  if (isDone != nullptr) *isDone = 0;
  return e.call.finish();
}

// Defines one getter per type; kindExpr picks the Value field, so for ViBoolean any nonzero
// integer comes back as 1.
#define KXWAVOSIM_GET(suffix, type, kindExpr)                                                        \
  KXWAVOSIM_API kxWAVO_Status kxWAVO_GetAttribute##suffix(kxWAVO_Session vi, const char* channel,    \
                                                          kxWAVO_Attr id, type* out) {               \
    auto e = library().enter("kxWAVO_GetAttribute" #suffix, {vi, id, addr(out)}, {text(channel)});   \
    if (e.call.failed()) return e.call.finish();                                                     \
    return e.call.finish(                                                                            \
        load<type>(e.model, vi, channel, id, out, [](const Value& v) -> type { return kindExpr; })); \
  }
KXWAVOSIM_GET(ViInt32, int32_t, static_cast<int32_t>(v.integer))
KXWAVOSIM_GET(ViInt64, int64_t, v.integer)
KXWAVOSIM_GET(ViReal64, double, v.real)
KXWAVOSIM_GET(ViBoolean, kxWAVO_Boolean, static_cast<kxWAVO_Boolean>(v.integer != 0))
#undef KXWAVOSIM_GET

// With size 0 the size the text needs (terminator included) as a positive result; with a
// buffer the text, cut to the size.
KXWAVOSIM_API kxWAVO_Status kxWAVO_GetAttributeViString(kxWAVO_Session vi, const char* channel,
                                                        kxWAVO_Attr id, int32_t size, char* buffer) {
  auto e = library().enter("kxWAVO_GetAttributeViString", {vi, id, u(size), addr(buffer)}, {text(channel)});
  if (e.call.failed()) return e.call.finish();
  if (e.model.sessions.count(vi) == 0) return e.call.finish(kInvalidSession);
  auto found = e.model.attributes.find({text(channel), id});
  if (found == e.model.attributes.end()) return e.call.finish(kAttributeNotSet);
  const std::string& value = found->second.text;
  // needed counts the terminator: a stored "abc" needs 4.
  const int32_t needed = static_cast<int32_t>(value.size() + 1);
  // A size of 0 or less, or a null buffer, is a size query and returns needed without writing
  // anything.
  if (size <= 0 || buffer == nullptr) return e.call.finish(needed);
  // At most size - 1 characters are copied so the terminator always fits: "abc" with size 2 writes
  // "a" and returns 4, with size 4 writes "abc" and returns 0.
  const size_t n = std::min<size_t>(value.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  // A positive result signals a cut text and tells the caller the buffer size to retry with.
  return e.call.finish(static_cast<size_t>(size) >= value.size() + 1 ? 0 : needed);
}

// Each setter logs handle, id and the value, tags a Value with its kind, fills one field and
// leaves the session check and list recording to store().
#define KXWAVOSIM_SET(suffix, type, argExpr, kindValue, fill)                                     \
  KXWAVOSIM_API kxWAVO_Status kxWAVO_SetAttribute##suffix(kxWAVO_Session vi, const char* channel, \
                                                          kxWAVO_Attr id, type value) {           \
    auto e = library().enter("kxWAVO_SetAttribute" #suffix, {vi, id, argExpr}, {text(channel)});  \
    if (e.call.failed()) return e.call.finish();                                                  \
    Value v;                                                                                      \
    v.kind = kindValue;                                                                           \
    fill;                                                                                         \
    return e.call.finish(store(e.model, vi, channel, id, v));                                     \
  }
// Integer types fill integer, the double fills real, and a Boolean is kept in integer exactly as
// passed.
KXWAVOSIM_SET(ViInt32, int32_t, u(value), 1, v.integer = value)
KXWAVOSIM_SET(ViInt64, int64_t, u(value), 2, v.integer = value)
KXWAVOSIM_SET(ViReal64, double, bits(value), 3, v.real = value)
KXWAVOSIM_SET(ViBoolean, kxWAVO_Boolean, value, 0, v.integer = value)
#undef KXWAVOSIM_SET

KXWAVOSIM_API kxWAVO_Status kxWAVO_SetAttributeViString(kxWAVO_Session vi, const char* channel,
                                                        kxWAVO_Attr id, const char* value) {
  auto e = library().enter("kxWAVO_SetAttributeViString", {vi, id}, {text(channel), text(value)});
  if (e.call.failed()) return e.call.finish();
  Value v;
  v.kind = 4;
  // Kind 4 marks the text form; GetAttributeViString reads this text field.
  v.text = text(value);
  return e.call.finish(store(e.model, vi, channel, id, v));
}

// Every other name: logged, 0 or the programmed result.
#define KXWAVOSIM_PLAIN(name)          \
  KXWAVOSIM_API kxWAVO_Status name() { \
    auto e = library().enter(#name);   \
    return e.call.finish();            \
  }
// Expands to nothing: the names handed to it get no definition here because they are defined by
// hand above, and a name both defined above and handed to KXWAVOSIM_PLAIN would be defined twice.
#define KXWAVOSIM_TYPED(name)
// KXWAVO_NAMES hands each driver name to one of the two macros; the KXWAVOSIM_PLAIN ones take no
// parameters and log only their name.
KXWAVO_NAMES(KXWAVOSIM_PLAIN, KXWAVOSIM_TYPED)
