// Route settings: one wanted connection pattern (a source and a set of destinations),
// brought to the routing-control library in two steps, prepare and commit. Routes that
// are torn down stay calculated for reuse until the setting is destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "module/routing/RoCoSession.h"
#include "platform/base/Utf8.h"

namespace rocout {

// Owns the attributes a route is calculated with.
class RouteAttributesGuard {
 public:
  explicit RouteAttributesGuard(RoCoSessionInterface& session);
  ~RouteAttributesGuard();
  RouteAttributesGuard(const RouteAttributesGuard&) = delete;
  RouteAttributesGuard& operator=(const RouteAttributesGuard&) = delete;
  void setCalculationTargetState(uint32_t state);
  void* handle() const noexcept { return attributes_; }

 private:
  RoCoSessionInterface& session_;
  void* attributes_;
  bool owned_;
};

// One library route and its state; every step moves the state only once its library
// call succeeded.
class RouteHandle {
 public:
  enum State : int32_t { kNone = 0, kCalculated = 1, kReserved = 2, kProgrammed = 3 };

  explicit RouteHandle(RoCoSessionInterface& session) noexcept : session_(session) {}
  // Releases the library route; failures are dropped.
  ~RouteHandle();
  RouteHandle(const RouteHandle&) = delete;
  RouteHandle& operator=(const RouteHandle&) = delete;

  // Calculates the route towards `target` (1 calculated, 2 reserved, 3 programmed).
  void route(const std::string& source, const std::string& destination, int32_t target);
  void reserve();
  void program();
  void unprogram();
  void unreserve();
  void release();

  bool isProgrammed() const noexcept { return state_ > kReserved; }
  int32_t state() const noexcept { return state_; }
  uint32_t routeId() const noexcept { return routeId_; }
  std::string destination() const { return destination_; }
  // Attributes asking for a programmed route, made on first use.
  void* attributes();

 private:
  RoCoSessionInterface& session_;
  int32_t state_ = kNone;
  uint32_t routeId_ = 0;
  std::string source_;
  std::string destination_;
  std::unique_ptr<RouteAttributesGuard> attributes_;
};

class RouteSettingInterface {
 public:
  virtual ~RouteSettingInterface() = default;
  virtual void setSource(const std::string& source) = 0;
  virtual void setDestinations(const std::string& destinations) = 0;
  virtual void clearRoutes() = 0;
  virtual void prepareCommit() = 0;
  virtual void commit() = 0;
};

// Destination key (case-folded) to qualified destination name.
using TerminalMap = std::map<std::string, std::string>;

// Trims ASCII white space from both ends.
std::string trimTerminalText(const std::string& text);
// Bare names become "/" + prefix + "/" + name; qualified names and empty texts stay.
std::string qualifyTerminalName(const std::string& text, const std::string& prefix);
// One code point by its lead byte; never reads past the reader's end.
uint32_t nextUtf8CodePoint(kxhtl::Utf8Reader& reader);
void appendUtf8(std::string& out, uint32_t codePoint);
// The comparison key of a name: full Unicode case folding, encoded as UTF-8.
std::string foldTerminalName(const std::string& name);

class RouteSetting : public RouteSettingInterface {
 public:
  RouteSetting(RoCoSessionInterface& session, std::string terminalPrefix);
  ~RouteSetting() override;
  RouteSetting(const RouteSetting&) = delete;
  RouteSetting& operator=(const RouteSetting&) = delete;

  void setSource(const std::string& source) override;
  void setDestinations(const std::string& destinations) override;
  void clearRoutes() override;
  void prepareCommit() override;
  void commit() override;

  // A comma-separated list: items qualified, empty ones skipped, the first of equal keys kept.
  static TerminalMap parseTerminalList(const std::string& text, const std::string& prefix);

  // Read access for tests and diagnostics.
  const std::string& pendingSource() const noexcept { return pendingSource_; }
  const std::string& committedSource() const noexcept { return committedSource_; }
  const TerminalMap& destinations() const noexcept { return destinations_; }
  using RouteKey = std::pair<std::string, std::string>;
  using RouteMap = std::map<RouteKey, std::unique_ptr<RouteHandle>>;
  const RouteMap& routes() const noexcept { return routes_; }

 private:
  // Programmed routes go back to calculated and their destination is reset; failures end
  // the teardown quietly.
  void teardownRoute(RouteHandle& route);

  RoCoSessionInterface& session_;
  std::string terminalPrefix_;
  std::string pendingSource_;
  std::string pendingSourceKey_;
  std::string committedSource_;
  std::string committedSourceKey_;
  TerminalMap destinations_;
  RouteMap routes_;
};

}  // namespace rocout
