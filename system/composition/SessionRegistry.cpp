#include "system/composition/SessionRegistry.h"

#include <vector>

#include "families/ErrorSite.h"
#include "platform/base/ExitHook.h"
#include "platform/base/Immortal.h"
#include "platform/base/JsonUtils.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"

namespace ZavennaV1HAL {

// Made at load and never destroyed: a thread may still be inside an open or close while the
// process exits. The mutex has a type of its own, so that it is no other never-destroyed mutex.
struct RegistryMutex : std::mutex {};
SessionRegistry& sessionRegistry = kxhtl::immortal<SessionRegistry>();
std::mutex& sessionRegistryMutex = kxhtl::immortal<RegistryMutex>();

namespace {

#define KXSYS_REGISTRY_SITE(line, constant) KXSYS_SITE_AT("ZavennaResourceFactory", line, KXHAL_COMPONENT, constant)

[[noreturn]] void invalidSessionUID() {
  kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_REGISTRY_SITE(29, kxapalerr_invalidParameter),
                     [](kxerr_Status& status) {
                       kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "SessionUID",
                                             "invalid SessionUID");
                     });
}

// The accessors' common steps: lock for the lookup only, then hand back the member.
template <class Member>
auto lookup(const char* descriptor, const char* accessor, const kxerr_SourceLocation* site, Member&& member) {
  std::lock_guard<std::mutex> lock(sessionRegistryMutex);
  ZavennaDeviceSession* session = findZavennaSession(descriptor);
  if (session == nullptr) {
    kxerr::throwAtSite(kxapalerr_invalidParameter, site, [&](kxerr_Status& status) {
      kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), accessor, "zavennaSessionis NULL!");
    });
  }
  return member(*session);
}

void closeRemaining() {
  // A thread still inside an open or close at exit keeps its sessions; nothing waits for it.
  std::unique_lock<std::mutex> lock(sessionRegistryMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  sessionRegistry.clear();
}

}  // namespace

ZavennaDeviceSession* findZavennaSession(const char* descriptor) {
  if (descriptor == nullptr) invalidSessionUID();
  kxjsonlh::JsonPtr tree(cJSON_Parse(descriptor));
  const cJSON* uid = tree ? cJSON_GetObjectItem(tree.get(), "sessionUID") : nullptr;
  if (!cJSON_IsString(uid) || uid->valuestring == nullptr) invalidSessionUID();
  auto found = sessionRegistry.find(uid->valuestring);
  if (found == sessionRegistry.end()) invalidSessionUID();
  return found->second.get();
}

rfvrkresources::ResourceFactory* getBasebandResourceFactory(const char* descriptor) {
  return lookup(descriptor, "getBasebandResourceFactory",
                KXSYS_REGISTRY_SITE(39, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.basebandFactory(); });
}

rfvrkresources::ResourceFactory* getLoIfResourceFactory(const char* descriptor) {
  return lookup(descriptor, "getLoIfResourceFactory", KXSYS_REGISTRY_SITE(49, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.loIfFactory(); });
}

// Null for a device opened without external LO.
LOConfigV1::ZavennaLOConfig4418Adaptor* get4418LOSession(const char* descriptor) {
  return lookup(descriptor, "get4418LOSession", KXSYS_REGISTRY_SITE(59, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.loAdaptor(); });
}

BasecardConfigV1::BasecardConfig4418Adaptor* get4418BaseCardSession(const char* descriptor) {
  return lookup(descriptor, "get4418BaseCardSession", KXSYS_REGISTRY_SITE(69, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.basecardAdaptor(); });
}

selfcalhal::SelfCal4418Adaptor* get4418SelfCalSession(const char* descriptor) {
  return lookup(descriptor, "get4418SelfCalSession", KXSYS_REGISTRY_SITE(79, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.selfCalAdaptor(); });
}

rfplat::RFPlat4418Adaptor* get4418RFPlatSession(const char* descriptor) {
  return lookup(descriptor, "get4418RFPlatSession", KXSYS_REGISTRY_SITE(89, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.rfPlatAdaptor(); });
}

kxWAVOi::t18ProxyPolicy* get18ProxyPolicy(const char* descriptor) {
  return lookup(descriptor, "get18ProxyPolicy", KXSYS_REGISTRY_SITE(99, nKXAPALS100_tStatus_kInvalidParameter),
                [](ZavennaDeviceSession& s) { return s.proxyPolicy(); });
}

void closeRemainingSessionsAtExit() {
  // The caller holds the registry mutex, so the flag needs no lock of its own.
  static bool registered = false;
  if (registered) return;
  registered = kxhtl::atExitOrUnload<closeRemaining>();
}

}  // namespace ZavennaV1HAL
