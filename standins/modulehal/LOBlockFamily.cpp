// The LO block family, which only the LO/IF module HAL exports (the stub build): status
// style with the open returning the handle, signatures from include/varnLo.h.
#include "standins/modulehal/ModuleHalSim.h"
#include "varnLo.h"

using namespace kxmodsim;

KXMODSIM_API void* varnLo_open(const char* resource, void* context, kxerr_Status* status) {
  Entry e("varnLo_open", {}, Text{resource}, static_cast<const void*>(context), status);
  if (status == nullptr) {
    e.finish();
    return nullptr;
  }
  if (e.failed()) {
    e.finish(status);
    return nullptr;
  }
  void* handle = newHandle(e.model(), "varnLo_open");
  e.finish(status);
  return handle;
}
KXMODSIM_API void varnLo_close(void* session) { closeHandle("varnLo_close", session); }
KXMODSIM_API void varnLo_sendMessage(void* session, uint64_t a, uint32_t b, uint32_t c, uint32_t d,
                                     kxerr_Status* status) {
  statusCall("varnLo_sendMessage", status, session, a, b, c, d, status);
}
KXMODSIM_API void varnLo_deploy(void* session, uint64_t a, kxerr_Status* status) {
  statusCall("varnLo_deploy", status, session, a, status);
}
KXMODSIM_API void varnLo_checkStatus(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e,
                                     kxerr_Status* status) {
  statusCall("varnLo_checkStatus", status, session, a, b, c, d, e, status);
}
KXMODSIM_API void varnLo_checkStatusWithContext(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d,
                                                uint64_t e, uint32_t f, uint32_t g, kxerr_Status* status) {
  statusCall("varnLo_checkStatusWithContext", status, session, a, b, c, d, e, f, g, status);
}
// Settled (1) unless a test programs the output; the answer comes also with a warning or an
// error in the status.
KXMODSIM_API uint8_t varnLo_waitUntilSettled(void* session, uint64_t a, uint32_t b, uint32_t c,
                                             kxerr_Status* status) {
  statusCall("varnLo_waitUntilSettled", status, session, a, b, c, status);
  return 1;
}
