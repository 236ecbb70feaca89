// In-memory model behind the FPGA interface library stand-in.
//
// A FIFO is a ring in host memory. Host-to-target: the host writes (or acquires and releases)
// elements; while the FIFO runs, the FPGA takes every filled element at once (see `received`).
// Target-to-host: the FPGA sends words (`fpgaSend`) and the host reads or acquires them. Stop
// drops what is in flight and rewinds the ring, but the buffer's words stay, so a restart
// followed by an acquire hands the same words to the FPGA again.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>

#include "module/fpga/KxFpgaApi.h"
#include "standins/common/StandinKit.h"
#include "standins/kxfpga/KxFpgaControl.h"
#include "standins/kxfpga/OpenClose.h"

namespace kxfpgasim {
namespace {

using kxstandin::addr;
using kxstandin::text;

// One FIFO as seen by one session. The filled elements sit at ring places head, head+1, … (mod
// depth). For host-to-target, acquired places come right after the filled ones. For
// target-to-host, the acquired places are the oldest of the filled ones.
struct Fifo {
  FifoState state;
  size_t head = 0;  // oldest filled element (or, when reading, the next element to read)
  // Every word the FPGA took through drain, in order. It is emptied only when the Fifo itself goes
  // away, on session close or reset.
  std::vector<uint64_t> received;
  // Property number to its raw 64-bit value, whatever setter stored it; the typed getters convert
  // on the way out.
  std::map<uint32_t, uint64_t> properties;
};

// Per-session state, dropped as a whole when the session closes.
struct Session {
  // Interrupt bits asserted and not yet acknowledged.
  uint32_t irqs = 0;
  std::set<void*> contexts;
  // Created lazily: findFifo's operator[] makes a default Fifo the first time a valid FIFO number
  // is used on this session.
  std::map<uint32_t, Fifo> fifos;
};

// Registered by addFifo. Its index in fifoNames is the FIFO number, the same in every session.
struct FifoName {
  std::string name;
  Direction direction;
};

// All state here is read and changed only while holding the library lock.
struct Model {
  // Notified whenever something a waiter tests may have changed: session close, sends, start,
  // stop, release, IRQ assertion and reset.
  std::condition_variable changed;
  std::map<uint32_t, Session> sessions;
  // Handles count up from 1 and are not reused until reset, so 0 is never a live handle.
  uint32_t nextSession = 1;
  uint32_t lastSession = 0;
  std::vector<FifoName> fifoNames;
  // Test-set depth per FIFO number that ConfigureFifo2 uses instead of the requested one.
  std::map<uint32_t, size_t> actualDepths;
  // Number of threads inside waitFor right now, reported by blockedWaiters.
  size_t blocked = 0;
  // Tokens are kept after an unreserve and after reset, so an address never comes back for a later
  // context.
  std::vector<std::unique_ptr<char>> contextTokens;  // distinct addresses for contexts

  // sessions[handle] default-constructs an empty Session with no IRQs, contexts or FIFOs.
  uint32_t openSession() {
    const uint32_t handle = nextSession++;
    sessions[handle];
    lastSession = handle;
    return handle;
  }
  bool closeSession(uint32_t session) {
    const bool known = sessions.erase(session) != 0;
    changed.notify_all();  // waiters on a closed session return with an error
    return known;
  }
};

using Library = kxstandin::Library<Model>;
using Entry = Library::Entry;
using Lock = Library::Lock;

Library& library() {
  static Library instance;
  return instance;
}

// The pointer stays valid while other sessions open or close, but not once this session is erased.
Session* findSession(Model& m, uint32_t session) {
  auto it = m.sessions.find(session);
  return it == m.sessions.end() ? nullptr : &it->second;
}

// Error precedence: an unknown session wins over a bad FIFO number. The number is checked against
// the registered names, not against anything in the session.
int32_t findFifo(Model& m, uint32_t session, uint32_t fifo, Fifo** out, Direction* direction) {
  Session* s = findSession(m, session);
  if (s == nullptr) return kErrInvalidSession;
  if (fifo >= m.fifoNames.size()) return kErrInvalidFifo;
  *out = &s->fifos[fifo];
  if (direction != nullptr) *direction = m.fifoNames[fifo].direction;
  return 0;
}

// Waits until `ready` holds or the time-out passes; false on time-out or when the session closed.
template <typename Ready>
bool waitFor(Model& m, Lock& lock, uint32_t session, uint32_t timeout, Ready ready) {
  // Looked up anew on each test, because the session can be erased while the lock is released
  // inside the wait.
  auto alive = [&] { return findSession(m, session) != nullptr; };
  // The order of || and && here and at the return matters. The ready lambdas index sessions with
  // operator[], which would recreate a closed session. So ready is only evaluated while the
  // session is alive.
  auto done = [&] { return !alive() || ready(); };
  ++m.blocked;
  if (timeout == kInfinite) {
    // The predicate is tested before blocking and after every wakeup, so spurious wakeups are
    // harmless. An already-true condition returns at once.
    m.changed.wait(lock, done);
  } else {
    // With a time-out of 0, the predicate is tested once and the call does not block.
    m.changed.wait_for(lock, std::chrono::milliseconds(timeout), done);
  }
  --m.blocked;
  // Re-tested instead of trusting the wait's result, so a session closed during the wait gives
  // false even if the condition is met.
  return alive() && ready();
}

// The FPGA takes every filled element of a running host-to-target FIFO.
void drain(Fifo& f) {
  FifoState& s = f.state;
  // A stopped or unconfigured FIFO keeps its filled elements; StartFifo and the next write or
  // release drain them.
  if (!s.started || s.depth == 0) return;
  // Example: depth 4, head 3, filled 2 takes buffer[3] then buffer[0] and leaves head at 1.
  for (size_t i = 0; i < s.filled; ++i) f.received.push_back(s.buffer[(f.head + i) % s.depth]);
  f.head = (f.head + s.filled) % s.depth;
  s.filled = 0;
}

// Places neither holding words nor handed out. Example: depth 8, filled 3, acquired 2 gives 3.
size_t freeSpace(const FifoState& s) { return s.depth - s.filled - s.acquired; }

// What the host may take next: free places to fill, or sent words not yet acquired.
size_t available(const FifoState& s, Direction direction) {
  // For target-to-host, the acquired elements are the oldest filled ones, so what is left to take
  // is filled − acquired.
  return direction == Direction::HostToTarget ? freeSpace(s) : s.filled - s.acquired;
}

// The checks and the wait that reads, writes and acquires share: a configured FIFO of the
// wanted direction (with nothing acquired, for a plain read or write), `count` within its
// depth, and `count` elements available within the time-out. On success `*ready` is the FIFO.
int32_t awaitElements(Entry& e, Direction wanted, uint32_t session, uint32_t fifo, bool argumentsValid,
                      bool plain, size_t count, uint32_t timeout, Fifo** ready) {
  Model& m = e.model;
  Fifo* f = nullptr;
  Direction direction{};
  // Checks run in this order: session and FIFO number, then arguments, then FIFO state, then
  // count. The first failure decides the code.
  const int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return rc;
  if (!argumentsValid) return kErrInvalidArgument;
  // A plain read or write moves head or filled over the ring. It is refused while elements are
  // acquired, whose places it would overlap.
  if (!f->state.configured || direction != wanted || (plain && f->state.acquired != 0)) return kErrFifoState;
  // More than depth could never become available, so the call fails now instead of waiting out the
  // time-out. A count of 0 is ready at once.
  if (count > f->state.depth) return kErrInvalidArgument;
  // Evaluated only while the session is alive (see waitFor). It goes by keys, not the earlier
  // pointer, because the lock is released while waiting.
  auto enough = [&] { return available(m.sessions[session].fifos[fifo].state, wanted) >= count; };
  // After a failed wait, a session that still exists means a time-out; one that is gone means it
  // was closed meanwhile.
  if (!waitFor(m, e.lock, session, timeout, enough))
    return findSession(m, session) ? kErrFifoTimeout : kErrInvalidSession;
  *ready = &m.sessions[session].fifos[fifo];
  return 0;
}

// Stores into any valid FIFO of the session, configured or not. A second set of the same property
// overwrites the first.
int32_t setProperty(const char* name, uint32_t session, uint32_t fifo, uint32_t property, uint64_t bits) {
  auto e = library().enter(name, {session, fifo, property, bits});
  // A programmed error is returned before anything is stored.
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  const int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  if (rc == 0) f->properties[property] = bits;
  return e.call.finish(rc);
}

// T is the caller's value type. Every getter reads the same raw bits, whichever setter stored
// them.
template <typename T>
int32_t getProperty(const char* name, uint32_t session, uint32_t fifo, uint32_t property, T* value) {
  auto e = library().enter(name, {session, fifo, property, addr(value)});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  // Tested after findFifo, so a bad session or FIFO number is reported before a NULL value.
  if (rc == 0 && value == nullptr) rc = kErrInvalidArgument;
  if (rc == 0) {
    auto it = f->properties.find(property);
    // A property never set reads as 0.
    const uint64_t bits = it == f->properties.end() ? 0 : it->second;
    // Pointers go back through uintptr_t. Integers are narrowed by static_cast: −1 set through the
    // I32 setter reads 0xFFFFFFFF through the U32 getter and −1 through the I64 getter.
    if constexpr (std::is_pointer_v<T>) {
      *value = reinterpret_cast<T>(static_cast<uintptr_t>(bits));
    } else {
      *value = static_cast<T>(bits);
    }
  }
  return e.call.finish(rc);
}

// A plain read or write: `move` copies the elements between the caller's buffer and the ring
// and gives what remains (words to read, or free places).
template <typename Move>
int32_t transfer(const char* name, Direction wanted, uint32_t session, uint32_t fifo, const uint64_t* data,
                 size_t count, uint32_t timeout, size_t* remaining, Move move) {
  // The log records data and remaining as addresses.
  auto e = library().enter(name, {session, fifo, addr(data), count, timeout, addr(remaining)});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  // data may be NULL only when count is 0. `plain` makes any acquired elements a state error.
  const int32_t rc =
      awaitElements(e, wanted, session, fifo, data != nullptr || count == 0, true, count, timeout, &f);
  if (rc != 0) return e.call.finish(rc);
  // move runs under the lock, after enough elements were found, so it can copy all count of them
  // without checking.
  const size_t left = move(*f);
  // remaining is optional and is written only on success.
  if (remaining != nullptr) *remaining = left;
  return e.call.finish();
}

// Hands out a pointer straight into the ring buffer. The places stay counted in acquired until
// ReleaseFifoElements gives them back.
int32_t acquire(const char* name, Direction wanted, uint32_t session, uint32_t fifo, uint64_t** elements,
                size_t count, uint32_t timeout, size_t* acquired, size_t* remaining) {
  auto e =
      library().enter(name, {session, fifo, addr(elements), count, timeout, addr(acquired), addr(remaining)});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  // Both elements and acquired are required; remaining is optional.
  const int32_t rc = awaitElements(e, wanted, session, fifo, elements != nullptr && acquired != nullptr,
                                   false, count, timeout, &f);
  if (rc != 0) return e.call.finish(rc);
  FifoState& s = f->state;
  // Host-to-target places start after the filled and already acquired ones. Target-to-host words
  // start after the ones already acquired.
  const size_t start = wanted == Direction::HostToTarget ? (f->head + s.filled + s.acquired) % s.depth
                                                         : (f->head + s.acquired) % s.depth;
  // Elements are handed out contiguously; a request across the ring's end gets the part up to it.
  const size_t got = std::min(count, s.depth - start);
  *elements = s.buffer.data() + start;
  *acquired = got;
  s.acquired += got;
  // What is left after this acquire. In the example above, 8 − 0 − 2 = 6 free places.
  if (remaining != nullptr) *remaining = available(s, wanted);
  return e.call.finish();
}

}  // namespace

// ---- test control ------------------------------------------------------------------------------

void reset() {
  // The contexts' tokens and the blocked count are kept. The sessions are cleared, and the FIFOs
  // and received words with them.
  auto locked = library().locked();
  Model& m = locked.model;
  m.sessions.clear();
  m.nextSession = 1;
  m.lastSession = 0;
  m.fifoNames.clear();
  m.actualDepths.clear();
  library().kit().reset();
  // Wakes any waiter so it sees its session gone and returns an error.
  m.changed.notify_all();
}

void setResult(const std::string& function, int32_t code, int times) {
  library().kit().program(function, code, times);
}
void clearResults() { library().kit().clearResults(); }
std::vector<Call> calls() { return library().kit().calls(); }
std::vector<Call> calls(const std::string& function) { return library().kit().calls(function); }
size_t callCount(const std::string& function) { return library().kit().callCount(function); }
void clearCalls() { library().kit().clearCalls(); }

// In ascending handle order, as the map keeps them.
std::vector<uint32_t> openSessions() {
  auto locked = library().locked();
  Model& m = locked.model;
  std::vector<uint32_t> out;
  for (const auto& s : m.sessions) out.push_back(s.first);
  return out;
}

uint32_t lastSession() {
  auto locked = library().locked();
  Model& m = locked.model;
  return m.lastSession;
}

// Sums over open sessions only; closing a session drops its contexts.
size_t reservedContexts() {
  auto locked = library().locked();
  Model& m = locked.model;
  size_t n = 0;
  for (const auto& s : m.sessions) n += s.second.contexts.size();
  return n;
}

// Sets the bits on every open session; the notify wakes KxFpgaDll_WaitOnIrqs callers.
void assertIrq(uint32_t mask) {
  auto locked = library().locked();
  Model& m = locked.model;
  for (auto& s : m.sessions) s.second.irqs |= mask;
  m.changed.notify_all();
}

void assertIrq(uint32_t session, uint32_t mask) {
  auto locked = library().locked();
  Model& m = locked.model;
  // An unknown session is ignored without error.
  if (Session* s = findSession(m, session)) s->irqs |= mask;
  m.changed.notify_all();
}

uint32_t assertedIrqs(uint32_t session) {
  auto locked = library().locked();
  Model& m = locked.model;
  Session* s = findSession(m, session);
  // An unknown session reads as 0, the same as one with nothing asserted.
  return s ? s->irqs : 0;
}

size_t blockedWaiters() {
  auto locked = library().locked();
  Model& m = locked.model;
  return m.blocked;
}

// The returned index is the FIFO number. Names may repeat, and KxFpgaDll_FindFifoPrivate returns
// the first match.
uint32_t addFifo(const std::string& name, Direction direction) {
  auto locked = library().locked();
  Model& m = locked.model;
  m.fifoNames.push_back(FifoName{name, direction});
  return static_cast<uint32_t>(m.fifoNames.size() - 1);
}

void setActualDepth(uint32_t fifo, size_t depth) {
  auto locked = library().locked();
  Model& m = locked.model;
  // A depth of 0 removes the override. It only affects the next KxFpgaDll_ConfigureFifo2.
  if (depth == 0) {
    m.actualDepths.erase(fifo);
  } else {
    m.actualDepths[fifo] = depth;
  }
}

// A valid FIFO that was never touched still yields its default state, because findFifo creates it.
std::optional<FifoState> fifoState(uint32_t session, uint32_t fifo) {
  auto locked = library().locked();
  Model& m = locked.model;
  Fifo* f = nullptr;
  if (findFifo(m, session, fifo, &f, nullptr) != 0) return std::nullopt;
  return f->state;
}

std::vector<uint64_t> received(uint32_t session, uint32_t fifo) {
  auto locked = library().locked();
  Model& m = locked.model;
  Fifo* f = nullptr;
  if (findFifo(m, session, fifo, &f, nullptr) != 0) return {};
  return f->received;
}

// All or nothing: every word must fit in the places not filled, or none is written and false comes
// back. A stopped or host-to-target FIFO refuses too.
bool fpgaSend(uint32_t session, uint32_t fifo, const std::vector<uint64_t>& words) {
  auto locked = library().locked();
  Model& m = locked.model;
  Fifo* f = nullptr;
  Direction direction{};
  if (findFifo(m, session, fifo, &f, &direction) != 0 || direction != Direction::TargetToHost) return false;
  FifoState& s = f->state;
  if (!s.started || words.size() > s.depth - s.filled) return false;
  // Appends after the filled words. Example: depth 4, head 2, filled 1 writes the first word to
  // buffer[3] and the next to buffer[0].
  for (uint64_t w : words) s.buffer[(f->head + s.filled++) % s.depth] = w;
  m.changed.notify_all();
  return true;
}

// Unlike the getter functions, a property never set gives nullopt instead of 0.
std::optional<uint64_t> fifoProperty(uint32_t session, uint32_t fifo, uint32_t property) {
  auto locked = library().locked();
  Model& m = locked.model;
  Fifo* f = nullptr;
  if (findFifo(m, session, fifo, &f, nullptr) != 0) return std::nullopt;
  auto it = f->properties.find(property);
  if (it == f->properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace kxfpgasim

// ---- the library's functions -----------------------------------------------------------------------

using namespace kxfpgasim;

extern "C" {

int32_t KxFpgaDll_Open(const char* bitfile, const char* signature, const char* resource, uint32_t attribute,
                       uint32_t* session) {
  // Handles come from Model::openSession, so 1, 2, … after reset.
  return openSession(library(), "KxFpgaDll_Open", bitfile, signature, resource, attribute, session,
                     kErrInvalidArgument);
}

int32_t KxFpgaDll_Close(uint32_t session, uint32_t attribute) {
  return closeSession(library(), "KxFpgaDll_Close", session, attribute, kErrInvalidSession);
}

int32_t KxFpgaDll_FindFifoPrivate(uint32_t session, const char* name, int32_t reserved, uint32_t* fifo) {
  // The reserved argument is logged sign-extended, so −1 logs as all ones.
  auto e = library().enter("KxFpgaDll_FindFifoPrivate",
                           {session, static_cast<uint64_t>(static_cast<int64_t>(reserved)), addr(fifo)},
                           {text(name)});
  if (e.call.failed()) return e.call.finish();
  // The session is checked before the NULL arguments, so a bad session wins.
  if (findSession(e.model, session) == nullptr) return e.call.finish(kErrInvalidSession);
  if (name == nullptr || fifo == nullptr) return e.call.finish(kErrInvalidArgument);
  // Linear search by exact name; with duplicate names the lowest index wins.
  for (size_t i = 0; i < e.model.fifoNames.size(); ++i) {
    if (e.model.fifoNames[i].name == name) {
      *fifo = static_cast<uint32_t>(i);
      return e.call.finish();
    }
  }
  return e.call.finish(kErrFifoNotFound);
}

int32_t KxFpgaDll_ReserveIrqContext(uint32_t session, void** context) {
  auto e = library().enter("KxFpgaDll_ReserveIrqContext", {session, addr(context)});
  if (e.call.failed()) return e.call.finish();
  Session* s = findSession(e.model, session);
  if (s == nullptr) return e.call.finish(kErrInvalidSession);
  if (context == nullptr) return e.call.finish(kErrInvalidArgument);
  // Each reservation gets a fresh one-byte allocation, so every context address is distinct.
  e.model.contextTokens.emplace_back(new char(0));
  void* token = e.model.contextTokens.back().get();
  s->contexts.insert(token);
  *context = token;
  return e.call.finish();
}

int32_t KxFpgaDll_UnreserveIrqContext(uint32_t session, void* context) {
  auto e = library().enter("KxFpgaDll_UnreserveIrqContext", {session, addr(context)});
  if (e.call.failed()) return e.call.finish();
  Session* s = findSession(e.model, session);
  if (s == nullptr) return e.call.finish(kErrInvalidSession);
  // A context reserved on another session, or already unreserved, gives kErrInvalidContext.
  const bool known = s->contexts.erase(context) != 0;
  return e.call.finish(known ? 0 : kErrInvalidContext);
}

int32_t KxFpgaDll_WaitOnIrqs(uint32_t session, void* context, uint32_t irqs, uint32_t timeout,
                             uint32_t* irqsAsserted, uint8_t* timedOut) {
  auto e = library().enter("KxFpgaDll_WaitOnIrqs",
                           {session, addr(context), irqs, timeout, addr(irqsAsserted), addr(timedOut)});
  if (e.call.failed()) return e.call.finish();
  Model& m = e.model;
  Session* s = findSession(m, session);
  if (s == nullptr) return e.call.finish(kErrInvalidSession);
  // The context must be reserved on this session; contexts are not shared between sessions.
  if (s->contexts.count(context) == 0) return e.call.finish(kErrInvalidContext);
  // timedOut is required and irqsAsserted is optional.
  if (timedOut == nullptr) return e.call.finish(kErrInvalidArgument);
  // Waits for any of the requested bits. A mask of 0 can never be met, so the call ends only by
  // time-out or close.
  const bool fired =
      waitFor(m, e.lock, session, timeout, [&] { return (m.sessions[session].irqs & irqs) != 0; });
  // Looked up again: a close during the wait would leave s dangling.
  s = findSession(m, session);
  if (s == nullptr) return e.call.finish(kErrInvalidSession);
  // Reports only the requested bits and does not clear them; they stay asserted until
  // KxFpgaDll_AcknowledgeIrqs.
  if (irqsAsserted != nullptr) *irqsAsserted = s->irqs & irqs;
  *timedOut = fired ? 0 : 1;
  return e.call.finish();
}

int32_t KxFpgaDll_AcknowledgeIrqs(uint32_t session, uint32_t irqs) {
  auto e = library().enter("KxFpgaDll_AcknowledgeIrqs", {session, irqs});
  if (e.call.failed()) return e.call.finish();
  Session* s = findSession(e.model, session);
  if (s == nullptr) return e.call.finish(kErrInvalidSession);
  // No notify: clearing bits can never satisfy a waiter.
  s->irqs &= ~irqs;
  return e.call.finish();
}

int32_t KxFpgaDll_ReadFifoU64(uint32_t session, uint32_t fifo, uint64_t* data, size_t count, uint32_t timeout,
                              size_t* elementsRemaining) {
  return transfer("KxFpgaDll_ReadFifoU64", Direction::TargetToHost, session, fifo, data, count, timeout,
                  elementsRemaining, [&](Fifo& f) {
                    FifoState& s = f.state;
                    // Reads from the oldest word. Example: depth 4, head 3, count 2 reads
                    // buffer[3] and buffer[0] and leaves head at 1.
                    for (size_t i = 0; i < count; ++i) data[i] = s.buffer[(f.head + i) % s.depth];
                    f.head = (f.head + count) % s.depth;
                    s.filled -= count;
                    // The words still waiting to be read.
                    return s.filled;
                  });
}

int32_t KxFpgaDll_WriteFifoU64(uint32_t session, uint32_t fifo, const uint64_t* data, size_t count,
                               uint32_t timeout, size_t* emptyElementsRemaining) {
  return transfer("KxFpgaDll_WriteFifoU64", Direction::HostToTarget, session, fifo, data, count, timeout,
                  emptyElementsRemaining, [&](Fifo& f) {
                    FifoState& s = f.state;
                    // Writes after the filled words, so the new ones follow what the FPGA has not
                    // yet taken.
                    for (size_t i = 0; i < count; ++i) s.buffer[(f.head + s.filled + i) % s.depth] = data[i];
                    s.filled += count;
                    // On a running FIFO, this empties filled at once, so remaining comes back as
                    // depth − acquired. On a stopped one, the words wait for KxFpgaDll_StartFifo.
                    drain(f);
                    return freeSpace(s);
                  });
}

int32_t KxFpgaDll_ConfigureFifo2(uint32_t session, uint32_t fifo, size_t requestedDepth,
                                 size_t* actualDepth) {
  auto e = library().enter("KxFpgaDll_ConfigureFifo2", {session, fifo, requestedDepth, addr(actualDepth)});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  const int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  if (rc != 0) return e.call.finish(rc);
  if (requestedDepth == 0 || actualDepth == nullptr) return e.call.finish(kErrInvalidArgument);
  // Only a stopped FIFO can be configured. Reconfiguring a configured, stopped one is allowed.
  if (f->state.started) return e.call.finish(kErrFifoState);
  auto it = e.model.actualDepths.find(fifo);
  // Example: requested 100 with an override of 64 configures 64, and 64 is reported back through
  // actualDepth.
  const size_t depth = it == e.model.actualDepths.end() ? requestedDepth : it->second;
  FifoState& s = f->state;
  s.buffer.resize(depth);  // words already in the buffer stay
  s.depth = depth;
  s.configured = true;
  // The ring starts empty at place 0, as after stop.
  s.filled = 0;
  s.acquired = 0;
  f->head = 0;
  *actualDepth = depth;
  return e.call.finish();
}

int32_t KxFpgaDll_StartFifo(uint32_t session, uint32_t fifo) {
  auto e = library().enter("KxFpgaDll_StartFifo", {session, fifo});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  Direction direction{};
  const int32_t rc = findFifo(e.model, session, fifo, &f, &direction);
  if (rc != 0) return e.call.finish(rc);
  // Starting an already running FIFO is accepted and changes nothing more.
  if (!f->state.configured) return e.call.finish(kErrFifoState);
  f->state.started = true;
  // Hands the FPGA what was written while stopped.
  if (direction == Direction::HostToTarget) drain(*f);
  // Wakes target-to-host waiters, since fpgaSend now accepts words.
  e.model.changed.notify_all();
  return e.call.finish();
}

int32_t KxFpgaDll_StopFifo(uint32_t session, uint32_t fifo) {
  auto e = library().enter("KxFpgaDll_StopFifo", {session, fifo});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  const int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  if (rc != 0) return e.call.finish(rc);
  // Stopping an idle or unconfigured FIFO is fine. In-flight elements are dropped and the ring
  // rewinds; the buffer's words are kept.
  FifoState& s = f->state;
  // Waiters still blocked on this FIFO are woken by the notify. They find no elements and keep
  // waiting until their time-out.
  s.started = false;
  s.filled = 0;
  s.acquired = 0;
  f->head = 0;
  e.model.changed.notify_all();
  return e.call.finish();
}

int32_t KxFpgaDll_AcquireFifoReadElementsU64(uint32_t session, uint32_t fifo, uint64_t** elements,
                                             size_t count, uint32_t timeout, size_t* acquired,
                                             size_t* elementsRemaining) {
  return acquire("KxFpgaDll_AcquireFifoReadElementsU64", Direction::TargetToHost, session, fifo, elements,
                 count, timeout, acquired, elementsRemaining);
}

int32_t KxFpgaDll_AcquireFifoWriteElementsU64(uint32_t session, uint32_t fifo, uint64_t** elements,
                                              size_t count, uint32_t timeout, size_t* acquired,
                                              size_t* elementsRemaining) {
  return acquire("KxFpgaDll_AcquireFifoWriteElementsU64", Direction::HostToTarget, session, fifo, elements,
                 count, timeout, acquired, elementsRemaining);
}

int32_t KxFpgaDll_ReleaseFifoElements(uint32_t session, uint32_t fifo, size_t count) {
  // Releases the oldest acquired elements. A count of 0 succeeds and changes nothing.
  auto e = library().enter("KxFpgaDll_ReleaseFifoElements", {session, fifo, count});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  Direction direction{};
  const int32_t rc = findFifo(e.model, session, fifo, &f, &direction);
  if (rc != 0) return e.call.finish(rc);
  FifoState& s = f->state;
  // An unconfigured FIFO has no ring to advance (its depth is 0).
  if (!s.configured) return e.call.finish(kErrFifoState);
  // More than is acquired is refused, and nothing is released.
  if (count > s.acquired) return e.call.finish(kErrInvalidArgument);
  s.acquired -= count;
  if (direction == Direction::HostToTarget) {
    // The acquired places sit right after the filled ones, so releasing them extends filled
    // contiguously; drain passes them on if the FIFO runs.
    s.filled += count;
    drain(*f);
  } else {
    // The acquired words are the oldest filled ones, so releasing them moves head past them.
    // Example: depth 4, head 3, count 2 leaves head at 1.
    f->head = (f->head + count) % s.depth;
    s.filled -= count;
  }
  // Freed places or taken words may let a blocked acquire, read or write proceed.
  e.model.changed.notify_all();
  return e.call.finish();
}

int32_t KxFpgaDll_GetPeerToPeerFifoEndpoint(uint32_t session, uint32_t fifo, uint32_t* endpoint) {
  auto e = library().enter("KxFpgaDll_GetPeerToPeerFifoEndpoint", {session, fifo, addr(endpoint)});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  if (rc == 0 && endpoint == nullptr) rc = kErrInvalidArgument;
  // The endpoint follows from the FIFO number alone, so it is the same in every session; FIFO 2
  // gives 0x102.
  if (rc == 0) *endpoint = 0x100u + fifo;
  return e.call.finish(rc);
}

int32_t KxFpgaDll_SetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t value) {
  // Sign-extended to 64 bits, so the I64 getter reads back the same negative value.
  return setProperty("KxFpgaDll_SetFifoPropertyI32", session, fifo, property,
                     static_cast<uint64_t>(static_cast<int64_t>(value)));
}
int32_t KxFpgaDll_SetFifoPropertyU32(uint32_t session, uint32_t fifo, uint32_t property, uint32_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyU32", session, fifo, property, value);
}
int32_t KxFpgaDll_SetFifoPropertyI64(uint32_t session, uint32_t fifo, uint32_t property, int64_t value) {
  // Stored as its two's-complement bits; the I64 getter restores the sign.
  return setProperty("KxFpgaDll_SetFifoPropertyI64", session, fifo, property, static_cast<uint64_t>(value));
}
int32_t KxFpgaDll_SetFifoPropertyU64(uint32_t session, uint32_t fifo, uint32_t property, uint64_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyU64", session, fifo, property, value);
}
int32_t KxFpgaDll_SetFifoPropertyPtr(uint32_t session, uint32_t fifo, uint32_t property, void* value) {
  // Stored as the address; KxFpgaDll_GetFifoPropertyPtr turns it back into a pointer.
  return setProperty("KxFpgaDll_SetFifoPropertyPtr", session, fifo, property, addr(value));
}
int32_t KxFpgaDll_GetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t* value) {
  // The stored bits are narrowed to 32; see getProperty.
  return getProperty("KxFpgaDll_GetFifoPropertyI32", session, fifo, property, value);
}
int32_t KxFpgaDll_GetFifoPropertyU32(uint32_t session, uint32_t fifo, uint32_t property, uint32_t* value) {
  return getProperty("KxFpgaDll_GetFifoPropertyU32", session, fifo, property, value);
}
int32_t KxFpgaDll_GetFifoPropertyI64(uint32_t session, uint32_t fifo, uint32_t property, int64_t* value) {
  return getProperty("KxFpgaDll_GetFifoPropertyI64", session, fifo, property, value);
}
int32_t KxFpgaDll_GetFifoPropertyU64(uint32_t session, uint32_t fifo, uint32_t property, uint64_t* value) {
  return getProperty("KxFpgaDll_GetFifoPropertyU64", session, fifo, property, value);
}
int32_t KxFpgaDll_GetFifoPropertyPtr(uint32_t session, uint32_t fifo, uint32_t property, void** value) {
  return getProperty("KxFpgaDll_GetFifoPropertyPtr", session, fifo, property, value);
}

// Only sets the flag, on any valid FIFO of an open session, configured or not.
int32_t KxFpgaDll_CommitFifoConfiguration(uint32_t session, uint32_t fifo) {
  auto e = library().enter("KxFpgaDll_CommitFifoConfiguration", {session, fifo});
  if (e.call.failed()) return e.call.finish();
  Fifo* f = nullptr;
  const int32_t rc = findFifo(e.model, session, fifo, &f, nullptr);
  if (rc == 0) f->state.committed = true;
  return e.call.finish(rc);
}

}  // extern "C"
