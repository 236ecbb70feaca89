// The varnLo_ family, status-pointer style: with a NULL status nothing happens at all, and
// the value-returning functions give 0 or NULL.
#include "families/ErrorHandling.h"
#include "families/varnlo/VarnLoHooks.h"
#include "varnLo.h"

using kxhalutil::withStatus;
using varnLo::sessionFromHandle;

extern "C" {

// Unlike the other families, open hands the handle back as the return value instead of through an
// out pointer, with nullptr as the fallback.
void* varnLo_open(const char* resource, void* context, kxerr_Status* status) {
  return kxhalutil::withStatusValue<void*>(status, nullptr,
                                           [&] { return varnLo::openSession(resource, context); });
}

void varnLo_close(void* session) {
  kxhalutil::closing([&] { varnLo::closeSession(session); });
}

void varnLo_sendMessage(void* session, uint64_t a, uint32_t b, uint32_t c, uint32_t d, kxerr_Status* status) {
  // The four words go to the LO block interface unchanged; nothing but the handle is checked.
  withStatus(status, [&] { sessionFromHandle(session).sendMessage(a, b, c, d); });
}

void varnLo_deploy(void* session, uint64_t a, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(session).deploy(a); });
}

void varnLo_checkStatus(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e,
                        kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(session).checkStatus(a, b, c, d, e); });
}

void varnLo_checkStatusWithContext(void* session, uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e,
                                   uint32_t f, uint32_t g, kxerr_Status* status) {
  withStatus(status, [&] { sessionFromHandle(session).checkStatusWithContext(a, b, c, d, e, f, g); });
}

uint8_t varnLo_waitUntilSettled(void* session, uint64_t a, uint32_t b, uint32_t c, kxerr_Status* status) {
  // Both the driver and the fallback can give 0, so a 0 result says nothing alone; the status
  // tells a failure from a genuine 0.
  return kxhalutil::withStatusValue<uint8_t>(
      status, 0, [&] { return sessionFromHandle(session).waitUntilSettled(a, b, c); });
}

}  // extern "C"
