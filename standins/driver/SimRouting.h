// Model of the driver's routing interface (0x80) for the simulated driver: route calculation
// from the request, reservations with conflicts, terminal paths, the topography name, and the
// demotion notifications sent to the routing adaptor's registration. The model registers its
// handlers on a live SimDriver when it is built; its state is shared with the handlers, so
// the model may go before the driver. Caller buffers are read and written through the
// addresses in the request blocks, as the kernel driver does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"
#include "standins/driver/SimNetlink.h"

namespace kxsim {

// Codes the model answers with.
constexpr int32_t kSimRouteUnknownTicket = -52006;  // a ticket the model never issued
constexpr int32_t kSimRouteConflict = -89137;       // reservation refused, conflicts listed
constexpr int32_t kSimRoutePathTooLong = -52019;    // terminal path longer than the caller's array
// The cookie of the routing adaptor's demotion registration.
constexpr uint32_t kDemotionCookie = 0x80000000u;

struct SimRouteConflict {
  uint64_t sessionId = 0;
  uint32_t ticket = 0;
};

// What the last route calculation (method 1) asked for.
struct SimRouteRequest {
  uint64_t requester = 0;
  std::vector<uint32_t> seedIds;
  std::vector<uint32_t> seedCosts;
  std::vector<uint8_t> seedInversions;
  std::vector<uint32_t> destinations;
  uint32_t flags = 0;
  uint32_t capacity = 0;
};

// Interface 0x80.
//  - calculateRoute answers one record per destination, in order: a new ticket (from 1),
//    the destination id, the first seed's cost plus the destination's position, starting seed
//    0 and the first seed's inversion byte. It writes at most the capacity and reports the
//    number of destinations (or the overridden count). Its result word is settable.
//  - reserveRoute: with conflicts set, writes as many as the capacity allows, reports their
//    number (or the overridden count) and answers kSimRouteConflict; otherwise reserves.
//  - programRoute, unprogramRoute, unreserveRoute, destroyRoute: kSimRouteUnknownTicket for
//    a ticket never issued nor given a path.
//  - getRouteTerminalPath: a path longer than the array reports its length and answers
//    kSimRoutePathTooLong without writing; otherwise writes the ids and reports their number.
//  - getTopographyName writes the name (default "topQD4ReferenceFpga"), cut to the buffer.
//  - resetTerminal is logged; calculateResetTerminal answers the terminal id plus the
//    settable offset.
class SimRouting {
 public:
  explicit SimRouting(SimDriver& driver);

  void setTopographyName(const std::string& name);
  void setResultWord(uint32_t word);
  void overrideRouteCount(uint32_t count);
  void setConflicts(const std::vector<SimRouteConflict>& conflicts);
  void overrideConflictCount(uint32_t count);
  void setPath(uint32_t ticket, const std::vector<uint32_t>& ids);
  void setResetTerminalOffset(uint32_t offset);

  SimRouteRequest lastRequest() const;
  size_t calculationCount() const;
  // The terminal-array capacities of every getRouteTerminalPath call, in order.
  std::vector<uint32_t> pathCapacities() const;
  // {terminal id, mode} of every resetTerminal call.
  std::vector<std::pair<uint32_t, uint32_t>> resets() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// One demotion notification (message kind 1, no payload) to the latest live registration
// with kDemotionCookie; false when there is none or its queue is full.
bool sendDemotionNotification();

}  // namespace kxsim
