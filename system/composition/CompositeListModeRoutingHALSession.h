// Routing of the whole system: staging and terminal names belong to the baseband module (the
// first member); only the message that applies or resets staged routes reaches every module,
// so routes the list-mode composite staged on either module take effect together.
#pragma once

#include <cstdint>
#include <vector>

#include "families/routing/RoutingHALInterface.h"

namespace routinghal {

class CompositeListModeRoutingHALSession : public RoutingHALInterface {
 public:
  // Members in order baseband, LO/IF; not owned (the factories own them). Calls nothing.
  explicit CompositeListModeRoutingHALSession(std::vector<RoutingHALInterface*> members);
  ~CompositeListModeRoutingHALSession() override;

  void sendMessage(uint32_t message) override;
  void deployImportSignal(uint32_t terminalId, const char* source) override;
  void deployExportSignal(uint32_t terminalId, const char* destinations) override;
  void deployInternalSignal(const char* source, const char* destinations) override;
  const char* getTerminalName(uint32_t terminalId) override;

 private:
  std::vector<RoutingHALInterface*> members_;
};

}  // namespace routinghal
