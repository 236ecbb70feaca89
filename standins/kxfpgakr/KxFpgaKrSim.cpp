// The graphical environment's FPGA library: open and close with the arguments and results of
// the FPGA interface library's own, over an in-memory set of sessions.
#include <map>
#include <mutex>
#include <set>

#include "standins/kxfpgakr/KxFpgaKrControl.h"

namespace kxfpgakrsim {
namespace {

struct Forced {
  int32_t code = 0;
  int remaining = -1;
};

struct Model {
  std::mutex mutex;
  std::set<uint32_t> sessions;
  uint32_t nextSession = kFirstSession;
  uint32_t lastSession = 0;
  std::map<std::string, Forced> forced;
  std::vector<Call> log;
};

Model& model() {
  static Model m;
  return m;
}

using Lock = std::lock_guard<std::mutex>;

int32_t forcedResult(Model& m, const char* function) {
  auto it = m.forced.find(function);
  if (it == m.forced.end()) return 0;
  const int32_t code = it->second.code;
  if (it->second.remaining > 0 && --it->second.remaining == 0) m.forced.erase(it);
  return code;
}

int32_t finish(Model& m, Call&& call, int32_t forced, int32_t result) {
  if (result == 0 && forced > 0) result = forced;
  call.result = result;
  m.log.push_back(std::move(call));
  return result;
}

uint64_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

void reset() {
  Model& m = model();
  Lock lock(m.mutex);
  m.sessions.clear();
  m.nextSession = kFirstSession;
  m.lastSession = 0;
  m.forced.clear();
  m.log.clear();
}

void setResult(const std::string& function, int32_t code, int times) {
  Model& m = model();
  Lock lock(m.mutex);
  m.forced[function] = Forced{code, times};
}

std::vector<Call> calls() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.log;
}

std::vector<uint32_t> openSessions() {
  Model& m = model();
  Lock lock(m.mutex);
  return std::vector<uint32_t>(m.sessions.begin(), m.sessions.end());
}

uint32_t lastSession() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.lastSession;
}

}  // namespace kxfpgakrsim

using namespace kxfpgakrsim;

extern "C" {

int32_t KxFpgaKr_Open(const char* bitfile, const char* signature, const char* resource, uint32_t attribute,
                      uint32_t* session) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaKr_Open",
            {addr(bitfile), addr(signature), addr(resource), attribute, addr(session)},
            {bitfile ? bitfile : "", signature ? signature : "", resource ? resource : ""},
            0};
  const int32_t forced = forcedResult(m, "KxFpgaKr_Open");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  if (bitfile == nullptr || session == nullptr)
    return finish(m, std::move(call), forced, kErrInvalidArgument);
  const uint32_t handle = m.nextSession++;
  m.sessions.insert(handle);
  m.lastSession = handle;
  *session = handle;
  return finish(m, std::move(call), forced, 0);
}

#ifndef KXFPGAKRSIM_WITHOUT_CLOSE
int32_t KxFpgaKr_Close(uint32_t session, uint32_t attribute) {
  Model& m = model();
  Lock lock(m.mutex);
  Call call{"KxFpgaKr_Close", {session, attribute}, {}, 0};
  const int32_t forced = forcedResult(m, "KxFpgaKr_Close");
  if (forced < 0) return finish(m, std::move(call), forced, forced);
  const bool known = m.sessions.erase(session) != 0;
  return finish(m, std::move(call), forced, known ? 0 : kErrInvalidSession);
}
#endif

}  // extern "C"
