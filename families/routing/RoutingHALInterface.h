// The routing family: named trigger and event terminals of one subsystem, staged
// connections, and messages that apply (2) or reset (3) what was staged.
#pragma once

#include <cstdint>

namespace routinghal {

class RoutingHALInterface {
 public:
  virtual ~RoutingHALInterface() = default;
  virtual void sendMessage(uint32_t message) = 0;
  virtual void deployImportSignal(uint32_t terminalId, const char* source) = 0;
  virtual void deployExportSignal(uint32_t terminalId, const char* destinations) = 0;
  virtual void deployInternalSignal(const char* source, const char* destinations) = 0;
  virtual const char* getTerminalName(uint32_t terminalId) = 0;
};

}  // namespace routinghal
