// The module's routing session: one route setting per importable and exportable terminal
// of its subsystem, further internal routes, all reaching the hardware through the
// routing-control session it owns.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module/routing/RoCoSession.h"
#include "module/routing/RouteSetting.h"
#include "families/routing/RoutingHALInterface.h"

namespace routinghal {

// The 42 terminals by id, the same for every subsystem.
extern const std::map<uint32_t, std::string> kTerminalIDToTerminalNameMap;

// Messages of sendMessage.
constexpr uint32_t kMessageApply = 2;
constexpr uint32_t kMessageReset = 3;
// Code of the routing-control library that ends a reset quietly.
constexpr int32_t kBenignResetCode = -89130;

class RoutingHALSession : public RoutingHALInterface {
 public:
  // Takes the routing-control session over (also when construction fails). The instance
  // must begin with "/ai" or "/ao". Makes no library call.
  RoutingHALSession(const std::string& deviceName, const std::string& subsystemInstance,
                    std::unique_ptr<rocout::RoCoSessionInterface> rocoSession);
  ~RoutingHALSession() override;
  RoutingHALSession(const RoutingHALSession&) = delete;
  RoutingHALSession& operator=(const RoutingHALSession&) = delete;

  void sendMessage(uint32_t message) override;
  void deployImportSignal(uint32_t terminalId, const char* source) override;
  void deployExportSignal(uint32_t terminalId, const char* destinations) override;
  void deployInternalSignal(const char* source, const char* destinations) override;
  const char* getTerminalName(uint32_t terminalId) override;

  const std::vector<std::string>& pfiTerminals() const noexcept { return pfiTerminals_; }
  const std::string& terminalPrefix() const noexcept { return terminalPrefix_; }
  size_t internalSettingCount() const noexcept { return internalSettings_.size(); }

 private:
  void buildTerminalMaps();
  void apply();
  void reset();
  void gatherPfiTerminals();

  std::string deviceName_;
  std::string subsystemInstance_;
  std::string terminalPrefix_;
  std::unique_ptr<rocout::RoCoSessionInterface> roco_;
  std::map<uint32_t, rocout::RouteSetting> importSettings_;
  std::map<uint32_t, rocout::RouteSetting> exportSettings_;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<rocout::RouteSetting>> internalSettings_;
  std::map<uint32_t, std::string> terminalNames_;
  std::vector<std::string> pfiTerminals_;
  bool pfiTerminalsGathered_ = false;
};

}  // namespace routinghal
