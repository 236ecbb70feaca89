// The module's firmware programming functions: they act on an RF platform handle that
// rfplat_open of this library made, through the module session's own operation.
#include "families/ErrorHandling.h"
#include "families/rfplat/RFPlatHooks.h"
#include "module/rfplat/t7402RFPlatSession.h"
#include "rfplat.h"

extern "C" {

int32_t kx7402_programFirmwareRevisions2(void* rfplatHandle, const char* firmwareTarget,
                                         const char* component, uint32_t first, uint32_t second) {
  return kxhalutil::returnCode([&] {
    auto& session = static_cast<kx7402hal::t7402RFPlatSession&>(rfplat::sessionFromHandle(rfplatHandle));
    session.kx7402hal::t7402RFPlatSession::programFirmwareRevisions(firmwareTarget, component, first, second);
  });
}

int32_t kx7402_programFirmwareRevisions(void* rfplatHandle, const char* component, uint32_t first,
                                        uint32_t second) {
  return kx7402_programFirmwareRevisions2(rfplatHandle, "", component, first, second);
}

}  // extern "C"
