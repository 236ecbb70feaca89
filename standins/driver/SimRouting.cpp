// The driver's routing interface, built on the simulated driver's handlers.
#include "standins/driver/SimRouting.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "standins/driver/SimMmHead.h"

#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {

// Every field is guarded by `mutex`; each handler and each setter or getter takes it for the whole
// call.
struct SimRouting::State {
  mutable std::mutex mutex;
  std::string topographyName = "topQD4ReferenceFpga";
  uint32_t resultWord = 0;
  bool routeCountOverridden = false;
  uint32_t routeCount = 0;
  std::vector<SimRouteConflict> conflicts;
  bool conflictCountOverridden = false;
  uint32_t conflictCount = 0;
  std::map<uint32_t, std::vector<uint32_t>> paths;
  std::set<uint32_t> tickets;
  uint32_t nextTicket = 1;
  uint32_t resetOffset = 0;
  SimRouteRequest last;
  size_t calculations = 0;
  std::vector<uint32_t> pathCapacities;
  std::vector<std::pair<uint32_t, uint32_t>> resets;

  // A ticket counts as known if method 1 issued it or setPath gave it a path, so a path set for a
  // never-issued ticket still passes the ticket checks.
  bool known(uint32_t ticket) const { return tickets.count(ticket) != 0 || paths.count(ticket) != 0; }
};

namespace {

// Turns a 64-bit address from a request block into a typed pointer; an address of 0 gives nullptr,
// which each handler checks before touching the buffer.
template <typename T>
T* at(uint64_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

}  // namespace

// Each handler captures its own copy of the shared state pointer, so the state stays alive for the
// driver's handlers even after this model is destroyed.
KXSIM_API SimRouting::SimRouting(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;

  // Request block: requester at 0, seed array at 8 with its count at 16, destination array at 24
  // with its count at 32, flags at 36, result array at 40 with its capacity at 48.
  driver.setHandler(0x80, 1, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    SimRouteRequest request;
    request.requester = call.in<uint64_t>(0);
    const uint8_t* seeds = at<const uint8_t>(call.in<uint64_t>(8));
    const uint32_t seedCount = call.in<uint32_t>(16);
    // Seeds are 12-byte records: id at byte 0, cost at 4, inversion byte at 8. A null seed address
    // leaves the seed lists empty whatever the count.
    for (uint32_t i = 0; i < seedCount && seeds != nullptr; ++i) {
      uint32_t id = 0;
      uint32_t cost = 0;
      std::memcpy(&id, seeds + 12 * i, 4);
      std::memcpy(&cost, seeds + 12 * i + 4, 4);
      request.seedIds.push_back(id);
      request.seedCosts.push_back(cost);
      request.seedInversions.push_back(seeds[12 * i + 8]);
    }
    const uint32_t* destinations = at<const uint32_t>(call.in<uint64_t>(24));
    const uint32_t destinationCount = call.in<uint32_t>(32);
    for (uint32_t i = 0; i < destinationCount && destinations != nullptr; ++i)
      request.destinations.push_back(destinations[i]);
    request.flags = call.in<uint32_t>(36);
    uint8_t* results = at<uint8_t>(call.in<uint64_t>(40));
    request.capacity = call.in<uint32_t>(48);

    // With no seeds both the base cost and the inversion byte are 0.
    const uint32_t firstCost = request.seedCosts.empty() ? 0 : request.seedCosts[0];
    const uint8_t inversion = request.seedInversions.empty() ? 0 : request.seedInversions[0];
    // Records are 20 bytes: ticket, destination, cost and 0 as uint32, then the inversion byte at
    // 16; bytes 17 to 19 are left as they were. Tickets are taken only for written records.
    // Example: seed cost 100, three destinations, capacity 2 and next ticket 1 give tickets 1 and
    // 2 with costs 100 and 101, yet the reported count is 3.
    for (uint32_t i = 0; i < destinationCount && i < request.capacity && results != nullptr; ++i) {
      const uint32_t ticket = s->nextTicket++;
      s->tickets.insert(ticket);
      const uint32_t record[4] = {ticket, request.destinations[i], firstCost + i, 0};
      std::memcpy(results + 20 * i, record, sizeof record);
      results[20 * i + 16] = inversion;
    }
    // The whole request is kept even when nothing was written.
    s->last = request;
    ++s->calculations;
    call.out<uint32_t>(0, s->resultWord);
    call.out<uint32_t>(4, s->routeCountOverridden ? s->routeCount : destinationCount);
    return 0;
  });

  // Methods 2, 4, 5 and 6 only check the ticket.
  auto simple = [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->known(call.in<uint32_t>(0)) ? 0 : kSimRouteUnknownTicket;
  };
  for (uint8_t method : {2, 4, 5, 6}) driver.setHandler(0x80, method, simple);

  driver.setHandler(0x80, 3, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const uint32_t ticket = call.in<uint32_t>(0);
    // With no conflicts set and no overridden count, reserving behaves like the simple methods.
    if (s->conflicts.empty() && !s->conflictCountOverridden)
      return s->known(ticket) ? 0 : kSimRouteUnknownTicket;
    uint8_t* records = at<uint8_t>(call.in<uint64_t>(8));
    const uint32_t capacity = call.in<uint32_t>(16);
    // Conflict records are 16 bytes: session id at 0, ticket at 8, bytes 12 to 15 untouched. The
    // ticket in the request is not checked on this path.
    for (uint32_t i = 0; i < s->conflicts.size() && i < capacity && records != nullptr; ++i) {
      std::memcpy(records + 16 * i, &s->conflicts[i].sessionId, 8);
      std::memcpy(records + 16 * i + 8, &s->conflicts[i].ticket, 4);
    }
    // An overridden count with an empty conflict list still answers kSimRouteConflict, with no
    // records written.
    call.out<uint32_t>(0, s->conflictCountOverridden ? s->conflictCount
                                                     : static_cast<uint32_t>(s->conflicts.size()));
    return kSimRouteConflict;
  });

  driver.setHandler(0x80, 7, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const uint32_t ticket = call.in<uint32_t>(0);
    const uint32_t capacity = call.in<uint32_t>(16);
    // The capacity is logged before the lookup, so calls with unknown tickets appear in
    // pathCapacities too.
    s->pathCapacities.push_back(capacity);
    const auto found = s->paths.find(ticket);
    // A ticket that was issued but has no path answers 0 and writes no outputs.
    if (found == s->paths.end()) return s->tickets.count(ticket) != 0 ? 0 : kSimRouteUnknownTicket;
    const std::vector<uint32_t>& ids = found->second;
    // The length is written before the capacity check, so a refused caller learns the size it
    // needs.
    call.out<uint32_t>(0, static_cast<uint32_t>(ids.size()));
    if (ids.size() > capacity) return kSimRoutePathTooLong;
    uint32_t* out = at<uint32_t>(call.in<uint64_t>(8));
    if (out != nullptr && !ids.empty()) std::memcpy(out, ids.data(), ids.size() * 4);
    return 0;
  });

  driver.setHandler(0x80, 8, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    char* buffer = at<char>(call.in<uint64_t>(0));
    const uint32_t size = call.in<uint32_t>(8);
    if (buffer == nullptr || size == 0) return 0;
    // A name as long as the buffer arrives without a terminator, as the driver sends it.
    const size_t n = s->topographyName.size() < size ? s->topographyName.size() + 1 : size;
    std::memcpy(buffer, s->topographyName.c_str(), n);
    return 0;
  });

  driver.setHandler(0x80, 10, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    // Logs {terminal id at 0, mode at 4} in call order.
    s->resets.emplace_back(call.in<uint32_t>(0), call.in<uint32_t>(4));
    return 0;
  });

  driver.setHandler(0x80, 11, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    // The terminal id is read at byte 8; the sum wraps modulo 2^32.
    call.out<uint32_t>(0, call.in<uint32_t>(8) + s->resetOffset);
    return 0;
  });
}

KXSIM_API void SimRouting::setTopographyName(const std::string& name) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->topographyName = name;
}

KXSIM_API void SimRouting::setResultWord(uint32_t word) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->resultWord = word;
}

// There is no call that clears the override; it holds for the rest of the model's life.
KXSIM_API void SimRouting::overrideRouteCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->routeCountOverridden = true;
  state_->routeCount = count;
}

KXSIM_API void SimRouting::setConflicts(const std::vector<SimRouteConflict>& conflicts) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->conflicts = conflicts;
}

KXSIM_API void SimRouting::overrideConflictCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->conflictCountOverridden = true;
  state_->conflictCount = count;
}

// Replaces any earlier path of that ticket.
KXSIM_API void SimRouting::setPath(uint32_t ticket, const std::vector<uint32_t>& ids) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->paths[ticket] = ids;
}

KXSIM_API void SimRouting::setResetTerminalOffset(uint32_t offset) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->resetOffset = offset;
}

KXSIM_API SimRouteRequest SimRouting::lastRequest() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->last;
}

KXSIM_API size_t SimRouting::calculationCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calculations;
}

KXSIM_API std::vector<uint32_t> SimRouting::pathCapacities() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->pathCapacities;
}

KXSIM_API std::vector<std::pair<uint32_t, uint32_t>> SimRouting::resets() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->resets;
}

KXSIM_API bool sendDemotionNotification() {
  NotificationRegistration to;
  // Returns false without sending when there is no live registration with the demotion cookie.
  if (!latestLiveRegistration(kDemotionCookie, &to)) return false;
  return sendNotification(to.port, 1, to.identifier);
}

}  // namespace kxsim
