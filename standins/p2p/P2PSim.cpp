// Peer-to-peer streaming library stand-in: keeps the endpoints registered with it, hands out
// identifiers, and calls back into an endpoint when a test asks (P2PControl.h).
#include <map>

#include "standins/common/StandinKit.h"
#include "standins/p2p/P2PControl.h"

#define KXP2PSIM_API __attribute__((visibility("default")))

namespace kxp2psim {
namespace {

constexpr const char* kRegister = "kxstreamuRegisterEndpointInternal";
constexpr const char* kUnregister = "kxstreamuUnregisterEndpointInternal";
constexpr int32_t kUnknownEndpoint = -52006;

struct Model {
  uint32_t nextId = 1;
  std::map<uint32_t, nKXP2P::iEndpointSession*> endpoints;  // ordered by identifier
};

// Destroyed when the library is unloaded (at process exit, after the product's unload).
kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

nKXP2P::iEndpointSession* find(uint32_t id) {
  auto m = library().locked();
  const auto at = m->endpoints.find(id);
  return at == m->endpoints.end() ? nullptr : at->second;
}

std::vector<uint32_t> ids(const char* function, size_t argument) {
  std::vector<uint32_t> out;
  for (const kxstandin::Call& c : library().kit().calls(function)) out.push_back(static_cast<uint32_t>(c.args[argument]));
  return out;
}

}  // namespace

KXP2PSIM_API void reset() { library().reset(); }

KXP2PSIM_API void setNextResult(int32_t result) { library().kit().program(kRegister, result, 1); }

KXP2PSIM_API std::vector<nKXP2P::iEndpointSession*> endpoints() {
  auto m = library().locked();
  std::vector<nKXP2P::iEndpointSession*> out;
  for (const auto& e : m->endpoints) out.push_back(e.second);
  return out;
}

KXP2PSIM_API std::vector<uint32_t> registeredIds() { return ids(kRegister, 2); }
KXP2PSIM_API std::vector<uint32_t> unregisteredIds() { return ids(kUnregister, 0); }

// Called outside the model's lock: the endpoint may reach the driver meanwhile.
KXP2PSIM_API int32_t callQuery(uint32_t id, uint32_t* value) {
  nKXP2P::iEndpointSession* e = find(id);
  return e == nullptr ? kUnknownEndpoint : e->queryEndpoint(value);
}

KXP2PSIM_API int32_t callDataFormat(uint32_t id, nKXP2P::tDataFormat* format, uint32_t* count) {
  nKXP2P::iEndpointSession* e = find(id);
  return e == nullptr ? kUnknownEndpoint : e->getDataFormat(format, count);
}

}  // namespace kxp2psim

// Logged arguments: the endpoint, the identifier's address, the identifier handed out (0 when
// none).
extern "C" KXP2PSIM_API int32_t kxstreamuRegisterEndpointInternal(nKXP2P::iEndpointSession* endpoint,
                                                                  uint32_t* id) {
  using namespace kxp2psim;
  auto model = library().locked();
  kxstandin::Call call{kRegister, {kxstandin::addr(endpoint), kxstandin::addr(id), 0}, {}, 0};
  const auto programmed = library().kit().take(kRegister);
  const int32_t code = programmed ? programmed->code : 0;
  if (code >= 0 && endpoint != nullptr && id != nullptr) {
    *id = model->nextId++;
    model->endpoints[*id] = endpoint;
    call.args[2] = *id;
  }
  call.result = code;
  library().kit().record(call);
  return code;
}

extern "C" KXP2PSIM_API int32_t kxstreamuUnregisterEndpointInternal(uint32_t id) {
  using namespace kxp2psim;
  auto e = library().enter(kUnregister, {id});
  if (e.call.failed()) return e.call.finish();
  return e.call.finish(e.model.endpoints.erase(id) == 1 ? 0 : kUnknownEndpoint);
}
