// Opening and closing a session as the FPGA interface library does it. The graphical
// environment's FPGA library has the same two functions under its own names, over sessions of
// its own, so both stand-ins use these with their own models and codes. A model gives
// `uint32_t openSession()` and `bool closeSession(uint32_t)` (false: not open).
#pragma once

#include <cstdint>

#include "standins/common/StandinKit.h"

namespace kxfpgasim {

template <typename Model>
int32_t openSession(kxstandin::Library<Model>& library, const char* function, const char* bitfile,
                    const char* signature, const char* resource, uint32_t attribute, uint32_t* session,
                    int32_t invalidArgument) {
  using kxstandin::addr;
  using kxstandin::text;
  auto e = library.enter(function, {addr(bitfile), addr(signature), addr(resource), attribute, addr(session)},
                         {text(bitfile), text(signature), text(resource)});
  if (e.call.failed()) return e.call.finish();
  if (bitfile == nullptr || session == nullptr) return e.call.finish(invalidArgument);
  *session = e.model.openSession();
  return e.call.finish();
}

template <typename Model>
int32_t closeSession(kxstandin::Library<Model>& library, const char* function, uint32_t session,
                     uint32_t attribute, int32_t invalidSession) {
  auto e = library.enter(function, {session, attribute});
  if (e.call.failed()) return e.call.finish();
  return e.call.finish(e.model.closeSession(session) ? 0 : invalidSession);
}

}  // namespace kxfpgasim
