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
#include "standins/kxfpga/KxFpgaControl.h"

namespace kxfpgasim {
namespace {

struct Fifo {
  FifoState state;
  size_t head = 0;  // oldest filled element (or, when reading, the next element to read)
  std::vector<uint64_t> received;
  std::map<uint32_t, uint64_t> properties;
};

struct Session {
  uint32_t irqs = 0;
  std::set<void*> contexts;
  std::map<uint32_t, Fifo> fifos;
};

struct Forced {
  int32_t code = 0;
  int remaining = -1;
};

struct FifoName {
  std::string name;
  Direction direction;
};

struct Model {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint32_t, Session> sessions;
  uint32_t nextSession = 1;
  uint32_t lastSession = 0;
  std::vector<FifoName> fifoNames;
  std::map<uint32_t, size_t> actualDepths;
  std::map<std::string, Forced> forced;
  std::vector<Call> log;
  size_t blocked = 0;
  std::vector<std::unique_ptr<char>> contextTokens;  // distinct addresses for contexts
};

Model& model() {
  static Model m;
  return m;
}

using Lock = std::unique_lock<std::mutex>;

// Takes the programmed result of a function, counting down a limited one.
int32_t forcedResult(Model& m, const char* function) {
  auto it = m.forced.find(function);
  if (it == m.forced.end()) return 0;
  const int32_t code = it->second.code;
  if (it->second.remaining > 0 && --it->second.remaining == 0) m.forced.erase(it);
  return code;
}

int32_t finish(Model& m, Call&& call, int32_t forced, int32_t result) {
  if (result == 0 && forced > 0) result = forced;
  call.result = result;
  m.log.push_back(std::move(call));
  return result;
}

uint64_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

Session* findSession(Model& m, uint32_t session) {
  auto it = m.sessions.find(session);
  return it == m.sessions.end() ? nullptr : &it->second;
}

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
  auto alive = [&] { return findSession(m, session) != nullptr; };
  auto done = [&] { return !alive() || ready(); };
  ++m.blocked;
  if (timeout == kInfinite) {
    m.changed.wait(lock, done);
  } else {
    m.changed.wait_for(lock, std::chrono::milliseconds(timeout), done);
  }
  --m.blocked;
  return alive() && ready();
}

// The FPGA takes every filled element of a running host-to-target FIFO.
void drain(Fifo& f) {
  FifoState& s = f.state;
  if (!s.started || s.depth == 0) return;
  for (size_t i = 0; i < s.filled; ++i) f.received.push_back(s.buffer[(f.head + i) % s.depth]);
  f.head = (f.head + s.filled) % s.depth;
  s.filled = 0;
}

size_t freeSpace(const FifoState& s) { return s.depth - s.filled - s.acquired; }

int32_t setProperty(const char* name, uint32_t session, uint32_t fifo, uint32_t property, uint64_t bits) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{name, {session, fifo, property, bits}, {}, 0};
  const int32_t forced = forcedResult(m, name);
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc == 0) f->properties[property] = bits;
  return finish(m, std::move(call), forced, rc);
}

template <typename T>
int32_t getProperty(const char* name, uint32_t session, uint32_t fifo, uint32_t property, T* value) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{name, {session, fifo, property, addr(value)}, {}, 0};
  const int32_t forced = forcedResult(m, name);
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc == 0 && value == nullptr) rc = kErrInvalidArgument;
  if (rc == 0) {
    auto it = f->properties.find(property);
    const uint64_t bits = it == f->properties.end() ? 0 : it->second;
    if constexpr (std::is_pointer_v<T>) {
      *value = reinterpret_cast<T>(static_cast<uintptr_t>(bits));
    } else {
      *value = static_cast<T>(bits);
    }
  }
  return finish(m, std::move(call), forced, rc);
}

int32_t acquire(const char* name, Direction wanted, uint32_t session, uint32_t fifo, uint64_t** elements,
                size_t count, uint32_t timeout, size_t* acquired, size_t* remaining) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{name, {session, fifo, addr(elements), count, timeout, addr(acquired), addr(remaining)}, {}, 0};
  const int32_t forced = forcedResult(m, name);
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  Direction direction{};
  int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  if (elements == nullptr || acquired == nullptr)
    return finish(m, std::move(call), forced, kErrInvalidArgument);
  if (!f->state.configured || direction != wanted) return finish(m, std::move(call), forced, kErrFifoState);
  auto available = [&]() -> size_t {
    FifoState& s = m.sessions[session].fifos[fifo].state;
    return wanted == Direction::HostToTarget ? freeSpace(s) : s.filled - s.acquired;
  };
  if (count > f->state.depth) return finish(m, std::move(call), forced, kErrInvalidArgument);
  if (!waitFor(m, lock, session, timeout, [&] { return available() >= count; })) {
    return finish(m, std::move(call), forced, findSession(m, session) ? kErrFifoTimeout : kErrInvalidSession);
  }
  f = &m.sessions[session].fifos[fifo];
  FifoState& s = f->state;
  const size_t start = wanted == Direction::HostToTarget ? (f->head + s.filled + s.acquired) % s.depth
                                                         : (f->head + s.acquired) % s.depth;
  // Elements are handed out contiguously; a request across the ring's end gets the part up to it.
  const size_t got = std::min(count, s.depth - start);
  *elements = s.buffer.data() + start;
  *acquired = got;
  s.acquired += got;
  if (remaining != nullptr) *remaining = available();
  return finish(m, std::move(call), forced, 0);
}

}  // namespace

// ---- test control ------------------------------------------------------------------------------

void reset() {
  Model& m = model();
  Lock lock(m.mutex);
  m.sessions.clear();
  m.nextSession = 1;
  m.lastSession = 0;
  m.fifoNames.clear();
  m.actualDepths.clear();
  m.forced.clear();
  m.log.clear();
  m.changed.notify_all();
}

void setResult(const std::string& function, int32_t code, int times) {
  Model& m = model();
  Lock lock(m.mutex);
  if (times == 0) return;
  m.forced[function] = Forced{code, times};
}

void clearResults() {
  Model& m = model();
  Lock lock(m.mutex);
  m.forced.clear();
}

std::vector<Call> calls() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.log;
}

std::vector<Call> calls(const std::string& function) {
  Model& m = model();
  Lock lock(m.mutex);
  std::vector<Call> out;
  for (const Call& c : m.log)
    if (c.function == function) out.push_back(c);
  return out;
}

size_t callCount(const std::string& function) { return calls(function).size(); }

void clearCalls() {
  Model& m = model();
  Lock lock(m.mutex);
  m.log.clear();
}

std::vector<uint32_t> openSessions() {
  Model& m = model();
  Lock lock(m.mutex);
  std::vector<uint32_t> out;
  for (const auto& s : m.sessions) out.push_back(s.first);
  return out;
}

uint32_t lastSession() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.lastSession;
}

size_t reservedContexts() {
  Model& m = model();
  Lock lock(m.mutex);
  size_t n = 0;
  for (const auto& s : m.sessions) n += s.second.contexts.size();
  return n;
}

void assertIrq(uint32_t mask) {
  Model& m = model();
  Lock lock(m.mutex);
  for (auto& s : m.sessions) s.second.irqs |= mask;
  m.changed.notify_all();
}

void assertIrq(uint32_t session, uint32_t mask) {
  Model& m = model();
  Lock lock(m.mutex);
  if (Session* s = findSession(m, session)) s->irqs |= mask;
  m.changed.notify_all();
}

uint32_t assertedIrqs(uint32_t session) {
  Model& m = model();
  Lock lock(m.mutex);
  Session* s = findSession(m, session);
  return s ? s->irqs : 0;
}

size_t blockedWaiters() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.blocked;
}

uint32_t addFifo(const std::string& name, Direction direction) {
  Model& m = model();
  Lock lock(m.mutex);
  m.fifoNames.push_back(FifoName{name, direction});
  return static_cast<uint32_t>(m.fifoNames.size() - 1);
}

void setActualDepth(uint32_t fifo, size_t depth) {
  Model& m = model();
  Lock lock(m.mutex);
  if (depth == 0) {
    m.actualDepths.erase(fifo);
  } else {
    m.actualDepths[fifo] = depth;
  }
}

std::optional<FifoState> fifoState(uint32_t session, uint32_t fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Fifo* f = nullptr;
  if (findFifo(m, session, fifo, &f, nullptr) != 0) return std::nullopt;
  return f->state;
}

std::vector<uint64_t> received(uint32_t session, uint32_t fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Fifo* f = nullptr;
  if (findFifo(m, session, fifo, &f, nullptr) != 0) return {};
  return f->received;
}

bool fpgaSend(uint32_t session, uint32_t fifo, const std::vector<uint64_t>& words) {
  Model& m = model();
  Lock lock(m.mutex);
  Fifo* f = nullptr;
  Direction direction{};
  if (findFifo(m, session, fifo, &f, &direction) != 0 || direction != Direction::TargetToHost) return false;
  FifoState& s = f->state;
  if (!s.started || words.size() > s.depth - s.filled) return false;
  for (uint64_t w : words) s.buffer[(f->head + s.filled++) % s.depth] = w;
  m.changed.notify_all();
  return true;
}

std::optional<uint64_t> fifoProperty(uint32_t session, uint32_t fifo, uint32_t property) {
  Model& m = model();
  Lock lock(m.mutex);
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
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_Open",
            {addr(bitfile), addr(signature), addr(resource), attribute, addr(session)},
            {bitfile ? bitfile : "", signature ? signature : "", resource ? resource : ""},
            0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_Open");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  if (bitfile == nullptr || session == nullptr)
    return finish(m, std::move(call), forced, kErrInvalidArgument);
  const uint32_t handle = m.nextSession++;
  m.sessions[handle];
  m.lastSession = handle;
  *session = handle;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_Close(uint32_t session, uint32_t attribute) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_Close", {session, attribute}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_Close");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  const bool known = m.sessions.erase(session) != 0;
  m.changed.notify_all();  // waiters on a closed session return with an error
  return finish(m, std::move(call), forced, known ? 0 : kErrInvalidSession);
}

int32_t KxFpgaDll_FindFifoPrivate(uint32_t session, const char* name, int32_t reserved, uint32_t* fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_FindFifoPrivate",
            {session, static_cast<uint64_t>(static_cast<int64_t>(reserved)), addr(fifo)},
            {name ? name : ""},
            0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_FindFifoPrivate");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  if (findSession(m, session) == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  if (name == nullptr || fifo == nullptr) return finish(m, std::move(call), forced, kErrInvalidArgument);
  for (size_t i = 0; i < m.fifoNames.size(); ++i) {
    if (m.fifoNames[i].name == name) {
      *fifo = static_cast<uint32_t>(i);
      return finish(m, std::move(call), forced, 0);
    }
  }
  return finish(m, std::move(call), forced, kErrFifoNotFound);
}

int32_t KxFpgaDll_ReserveIrqContext(uint32_t session, void** context) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_ReserveIrqContext", {session, addr(context)}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_ReserveIrqContext");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Session* s = findSession(m, session);
  if (s == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  if (context == nullptr) return finish(m, std::move(call), forced, kErrInvalidArgument);
  m.contextTokens.emplace_back(new char(0));
  void* token = m.contextTokens.back().get();
  s->contexts.insert(token);
  *context = token;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_UnreserveIrqContext(uint32_t session, void* context) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_UnreserveIrqContext", {session, addr(context)}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_UnreserveIrqContext");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Session* s = findSession(m, session);
  if (s == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  const bool known = s->contexts.erase(context) != 0;
  return finish(m, std::move(call), forced, known ? 0 : kErrInvalidContext);
}

int32_t KxFpgaDll_WaitOnIrqs(uint32_t session, void* context, uint32_t irqs, uint32_t timeout,
                             uint32_t* irqsAsserted, uint8_t* timedOut) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_WaitOnIrqs",
            {session, addr(context), irqs, timeout, addr(irqsAsserted), addr(timedOut)},
            {},
            0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_WaitOnIrqs");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Session* s = findSession(m, session);
  if (s == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  if (s->contexts.count(context) == 0) return finish(m, std::move(call), forced, kErrInvalidContext);
  if (timedOut == nullptr) return finish(m, std::move(call), forced, kErrInvalidArgument);
  const bool fired =
      waitFor(m, lock, session, timeout, [&] { return (m.sessions[session].irqs & irqs) != 0; });
  s = findSession(m, session);
  if (s == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  if (irqsAsserted != nullptr) *irqsAsserted = s->irqs & irqs;
  *timedOut = fired ? 0 : 1;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_AcknowledgeIrqs(uint32_t session, uint32_t irqs) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_AcknowledgeIrqs", {session, irqs}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_AcknowledgeIrqs");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Session* s = findSession(m, session);
  if (s == nullptr) return finish(m, std::move(call), forced, kErrInvalidSession);
  s->irqs &= ~irqs;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_ReadFifoU64(uint32_t session, uint32_t fifo, uint64_t* data, size_t count, uint32_t timeout,
                              size_t* elementsRemaining) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{
      "KxFpgaDll_ReadFifoU64", {session, fifo, addr(data), count, timeout, addr(elementsRemaining)}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_ReadFifoU64");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  Direction direction{};
  int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  if (data == nullptr && count != 0) return finish(m, std::move(call), forced, kErrInvalidArgument);
  if (!f->state.configured || direction != Direction::TargetToHost || f->state.acquired != 0) {
    return finish(m, std::move(call), forced, kErrFifoState);
  }
  if (count > f->state.depth) return finish(m, std::move(call), forced, kErrInvalidArgument);
  auto ready = [&] { return m.sessions[session].fifos[fifo].state.filled >= count; };
  if (!waitFor(m, lock, session, timeout, ready)) {
    return finish(m, std::move(call), forced, findSession(m, session) ? kErrFifoTimeout : kErrInvalidSession);
  }
  f = &m.sessions[session].fifos[fifo];
  FifoState& s = f->state;
  for (size_t i = 0; i < count; ++i) data[i] = s.buffer[(f->head + i) % s.depth];
  f->head = (f->head + count) % s.depth;
  s.filled -= count;
  if (elementsRemaining != nullptr) *elementsRemaining = s.filled;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_WriteFifoU64(uint32_t session, uint32_t fifo, const uint64_t* data, size_t count,
                               uint32_t timeout, size_t* emptyElementsRemaining) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_WriteFifoU64",
            {session, fifo, addr(data), count, timeout, addr(emptyElementsRemaining)},
            {},
            0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_WriteFifoU64");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  Direction direction{};
  int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  if (data == nullptr && count != 0) return finish(m, std::move(call), forced, kErrInvalidArgument);
  if (!f->state.configured || direction != Direction::HostToTarget || f->state.acquired != 0) {
    return finish(m, std::move(call), forced, kErrFifoState);
  }
  if (count > f->state.depth) return finish(m, std::move(call), forced, kErrInvalidArgument);
  auto ready = [&] { return freeSpace(m.sessions[session].fifos[fifo].state) >= count; };
  if (!waitFor(m, lock, session, timeout, ready)) {
    return finish(m, std::move(call), forced, findSession(m, session) ? kErrFifoTimeout : kErrInvalidSession);
  }
  f = &m.sessions[session].fifos[fifo];
  FifoState& s = f->state;
  for (size_t i = 0; i < count; ++i) s.buffer[(f->head + s.filled + i) % s.depth] = data[i];
  s.filled += count;
  drain(*f);
  if (emptyElementsRemaining != nullptr) *emptyElementsRemaining = freeSpace(s);
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_ConfigureFifo2(uint32_t session, uint32_t fifo, size_t requestedDepth,
                                 size_t* actualDepth) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_ConfigureFifo2", {session, fifo, requestedDepth, addr(actualDepth)}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_ConfigureFifo2");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  if (requestedDepth == 0 || actualDepth == nullptr)
    return finish(m, std::move(call), forced, kErrInvalidArgument);
  if (f->state.started) return finish(m, std::move(call), forced, kErrFifoState);
  auto it = m.actualDepths.find(fifo);
  const size_t depth = it == m.actualDepths.end() ? requestedDepth : it->second;
  FifoState& s = f->state;
  s.buffer.resize(depth);  // words already in the buffer stay
  s.depth = depth;
  s.configured = true;
  s.filled = 0;
  s.acquired = 0;
  f->head = 0;
  *actualDepth = depth;
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_StartFifo(uint32_t session, uint32_t fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_StartFifo", {session, fifo}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_StartFifo");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  Direction direction{};
  int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  if (!f->state.configured) return finish(m, std::move(call), forced, kErrFifoState);
  f->state.started = true;
  if (direction == Direction::HostToTarget) drain(*f);
  m.changed.notify_all();
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_StopFifo(uint32_t session, uint32_t fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_StopFifo", {session, fifo}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_StopFifo");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  // Stopping an idle or unconfigured FIFO is fine. In-flight elements are dropped and the ring
  // rewinds; the buffer's words are kept.
  FifoState& s = f->state;
  s.started = false;
  s.filled = 0;
  s.acquired = 0;
  f->head = 0;
  m.changed.notify_all();
  return finish(m, std::move(call), forced, 0);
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
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_ReleaseFifoElements", {session, fifo, count}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_ReleaseFifoElements");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  Direction direction{};
  int32_t rc = findFifo(m, session, fifo, &f, &direction);
  if (rc != 0) return finish(m, std::move(call), forced, rc);
  FifoState& s = f->state;
  // An unconfigured FIFO has no ring to advance (its depth is 0).
  if (!s.configured) return finish(m, std::move(call), forced, kErrFifoState);
  if (count > s.acquired) return finish(m, std::move(call), forced, kErrInvalidArgument);
  s.acquired -= count;
  if (direction == Direction::HostToTarget) {
    s.filled += count;
    drain(*f);
  } else {
    f->head = (f->head + count) % s.depth;
    s.filled -= count;
  }
  m.changed.notify_all();
  return finish(m, std::move(call), forced, 0);
}

int32_t KxFpgaDll_GetPeerToPeerFifoEndpoint(uint32_t session, uint32_t fifo, uint32_t* endpoint) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_GetPeerToPeerFifoEndpoint", {session, fifo, addr(endpoint)}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_GetPeerToPeerFifoEndpoint");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc == 0 && endpoint == nullptr) rc = kErrInvalidArgument;
  if (rc == 0) *endpoint = 0x100u + fifo;
  return finish(m, std::move(call), forced, rc);
}

int32_t KxFpgaDll_SetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyI32", session, fifo, property,
                     static_cast<uint64_t>(static_cast<int64_t>(value)));
}
int32_t KxFpgaDll_SetFifoPropertyU32(uint32_t session, uint32_t fifo, uint32_t property, uint32_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyU32", session, fifo, property, value);
}
int32_t KxFpgaDll_SetFifoPropertyI64(uint32_t session, uint32_t fifo, uint32_t property, int64_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyI64", session, fifo, property, static_cast<uint64_t>(value));
}
int32_t KxFpgaDll_SetFifoPropertyU64(uint32_t session, uint32_t fifo, uint32_t property, uint64_t value) {
  return setProperty("KxFpgaDll_SetFifoPropertyU64", session, fifo, property, value);
}
int32_t KxFpgaDll_SetFifoPropertyPtr(uint32_t session, uint32_t fifo, uint32_t property, void* value) {
  return setProperty("KxFpgaDll_SetFifoPropertyPtr", session, fifo, property, addr(value));
}
int32_t KxFpgaDll_GetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t* value) {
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

int32_t KxFpgaDll_CommitFifoConfiguration(uint32_t session, uint32_t fifo) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaDll_CommitFifoConfiguration", {session, fifo}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaDll_CommitFifoConfiguration");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  Fifo* f = nullptr;
  int32_t rc = findFifo(m, session, fifo, &f, nullptr);
  if (rc == 0) f->state.committed = true;
  return finish(m, std::move(call), forced, rc);
}

}  // extern "C"
