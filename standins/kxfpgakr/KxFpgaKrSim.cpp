// The graphical environment's FPGA library: open and close with the arguments and results of
// the FPGA interface library's own, over an in-memory set of sessions.
#include <set>

#include "standins/common/StandinKit.h"
#include "standins/kxfpga/OpenClose.h"
#include "standins/kxfpgakr/KxFpgaKrControl.h"

namespace kxfpgakrsim {
namespace {

// Meets the two calls that kxfpgasim::openSession and closeSession need, over a plain set of
// handles with no FIFOs or IRQs.
struct Model {
  std::set<uint32_t> sessions;
  uint32_t nextSession = kFirstSession;
  uint32_t lastSession = 0;

  uint32_t openSession() {
    const uint32_t handle = nextSession++;
    sessions.insert(handle);
    lastSession = handle;
    return handle;
  }
  // No condition variable here: nothing in this library waits on a session.
  bool closeSession(uint32_t session) { return sessions.erase(session) != 0; }
};

kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

}  // namespace

void reset() { library().reset(); }
void setResult(const std::string& function, int32_t code, int times) {
  library().kit().program(function, code, times);
}
std::vector<Call> calls() { return library().kit().calls(); }

// Ascending handle order, as std::set keeps them.
std::vector<uint32_t> openSessions() {
  auto m = library().locked();
  return std::vector<uint32_t>(m->sessions.begin(), m->sessions.end());
}

// 0 until the first open since reset, since handles start well above 0.
uint32_t lastSession() { return library().locked()->lastSession; }

}  // namespace kxfpgakrsim

using namespace kxfpgakrsim;

extern "C" {

int32_t KxFpgaKr_Open(const char* bitfile, const char* signature, const char* resource, uint32_t attribute,
                      uint32_t* session) {
  // Same argument checks and logging as KxFpgaDll_Open; only the name, the handles and the error
  // code differ.
  return kxfpgasim::openSession(library(), "KxFpgaKr_Open", bitfile, signature, resource, attribute, session,
                                kErrInvalidArgument);
}

int32_t KxFpgaKr_Close(uint32_t session, uint32_t attribute) {
  return kxfpgasim::closeSession(library(), "KxFpgaKr_Close", session, attribute, kErrInvalidSession);
}

}  // extern "C"
