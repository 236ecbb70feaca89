// The routing family of a loaded HAL library, status style.
#pragma once

#include "families/routing/RoutingHALInterface.h"
#include "system/binding/BindingTables.h"

namespace routinghal {

class RoutingHALProxy final : public RoutingHALInterface {
 public:
  // routinghal_open(resourceName, context); throws what the open reports.
  RoutingHALProxy(routinghaldynlib::RoutingHALInterface* table, const char* resourceName, void* context);
  ~RoutingHALProxy() override;
  RoutingHALProxy(const RoutingHALProxy&) = delete;
  RoutingHALProxy& operator=(const RoutingHALProxy&) = delete;

  void sendMessage(uint32_t message) override;
  void deployImportSignal(uint32_t terminalId, const char* source) override;
  void deployExportSignal(uint32_t terminalId, const char* destinations) override;
  void deployInternalSignal(const char* source, const char* destinations) override;
  // The library's text, valid while its routing session keeps it.
  const char* getTerminalName(uint32_t terminalId) override;

 private:
  routinghaldynlib::RoutingHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

class RoutingHALNull final : public RoutingHALInterface {
 public:
  void sendMessage(uint32_t) override {}
  void deployImportSignal(uint32_t, const char*) override {}
  void deployExportSignal(uint32_t, const char*) override {}
  void deployInternalSignal(const char*, const char*) override {}
  const char* getTerminalName(uint32_t) override { return ""; }
};

}  // namespace routinghal
