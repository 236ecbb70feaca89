// The system HAL's device family: one system device session per open, registered under the
// descriptor's "sessionUID"; the handle is the session's address.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "device.h"
#include "families/ErrorHandling.h"
#include "platform/base/JsonUtils.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"
#include "system/composition/SessionRegistry.h"

using ZavennaV1HAL::ModuleConfig;
using ZavennaV1HAL::SubsystemInstance;

namespace {

// The site carries the impl name and the line of each raise, so every report points at its own
// raise.
#define KXSYS_IMPL_SITE(constant) KXSYS_SITE_AT("ZavennaV1HALImpl", __LINE__, KXHAL_COMPONENT, constant)

// The key and value are added as a string member at JSON cursor index 0 of the status.
void addMember(kxerr_Status& status, const char* key, const char* value) {
  kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), key, value);
}

// This never returns, because it throws at the site with one member attached. That lets a branch
// end with it.
[[noreturn]] void raiseWithMember(int32_t code, const kxerr_SourceLocation* site, const char* key,
                                  const char* value) {
  kxerr::throwAtSite(code, site, [&](kxerr_Status& status) { addMember(status, key, value); });
}

// "ai/" or "ao/" with an optional decimal index that must be 0, or "none".
SubsystemInstance classify(const char* text) {
  // The length test guards the three-character compares. For example, "a" fails every branch and
  // throws runtime_error.
  const size_t length = strlen(text);
  // "none" returns index 0 before any digit parsing.
  if (length > 2 && strcmp(text, "none") == 0) return {ZavennaV1HAL::kSubsystemNone, 0};
  SubsystemInstance instance{ZavennaV1HAL::kSubsystemNone, 0};
  if (length > 2 && strncmp(text, "ai/", 3) == 0) {
    instance.type = ZavennaV1HAL::kSubsystemAi;
  } else if (length > 2 && strncmp(text, "ao/", 3) == 0) {
    instance.type = ZavennaV1HAL::kSubsystemAo;
  } else {
    throw std::runtime_error("invalid SubsystemInstance type!");
  }
  const char* digits = text + 3;
  // An empty suffix, as in "ai/", keeps index 0.
  if (*digits != '\0') {
    char* end = nullptr;
    // errno is cleared so that ERANGE reflects only this conversion.
    errno = 0;
    const unsigned long long value = strtoull(digits, &end, 10);
    // Text that is not all digits throws runtime_error. For example, "ai/0x" stops at 'x', and
    // "ai/x" converts nothing.
    if (end == digits || *end != '\0') throw std::runtime_error("invalid SubsystemInstance type!");
    // A number other than 0, such as "ai/1", or one too large for unsigned long long raises
    // invalid parameter. "ai/00" passes as 0.
    if (value != 0 || errno == ERANGE) KXHAL_RAISE(kxapalerr_invalidParameter);
  }
  return instance;
}

// A decimal text as the standard conversion reads it, held as int32: values outside the
// range saturate rather than wrap.
int32_t productIdOf(const char* text) {
  // The result saturates: "3000000000" gives INT32_MAX and "-3000000000" gives INT32_MIN. "abc"
  // gives 0 and "12abc" gives 12, since the end pointer is ignored.
  const long long value = strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A missing key, a non-string value or a null string all give nullptr. A numeric "pid", for
// instance, counts as absent.
const char* stringMember(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItem(object, key);
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : nullptr;
}

}  // namespace

extern "C" {

int32_t device_open(const char* deviceJson, const char* subsystemInstance, void** deviceOut) {
  // Before the lock: there is nowhere to put a handle.
  if (deviceOut == nullptr) return kxapalerr_invalidParameter;
  // The whole open runs under the registry mutex, so the duplicate check and the insertion cannot
  // interleave with another open or with device_close.
  return kxhalutil::returnCode([&] {
    std::lock_guard<std::mutex> lock(ZavennaV1HAL::sessionRegistryMutex);
    kxhalutil::checkNotNull(deviceJson);
    kxhalutil::checkNotNull(subsystemInstance);
    // A parse failure is reported as a null argument. The tree is held by JsonPtr for every exit
    // path.
    kxjsonlh::JsonPtr tree(cJSON_Parse(deviceJson));
    if (!tree) kxhalutil::nullArgument();
    // Only sessionUID is required. Without their keys, the LO name is empty, isCalSession is false
    // and the product id is 0.
    const char* uid = stringMember(tree.get(), "sessionUID");
    if (uid == nullptr) kxhalutil::nullArgument();
    const cJSON* lo = cJSON_GetObjectItem(tree.get(), "lo");
    const char* loName = cJSON_IsObject(lo) ? stringMember(lo, "resourceName") : nullptr;
    const std::string loResourceName = loName != nullptr ? loName : "";
    const char* calText = stringMember(tree.get(), "isCalSession");
    // Only the exact string "true" sets the flag. "True" or a JSON boolean true leaves it false.
    const bool isCalSession = calText != nullptr && strcmp(calText, "true") == 0;
    const char* pidText = stringMember(tree.get(), "pid");
    const int32_t productId = pidText != nullptr ? productIdOf(pidText) : 0;

    ModuleConfig baseband;
    const cJSON* bb = cJSON_GetObjectItem(tree.get(), "bb");
    if (bb != nullptr) {
      // The "bb" subtree is printed compactly, and a null print is reported as out of memory.
      // Without "bb", baseband.resource keeps its default.
      std::unique_ptr<char, decltype(&cJSON_free)> printed(cJSON_PrintUnformatted(bb), &cJSON_free);
      if (!printed) throw std::bad_alloc();
      baseband.resource = printed.get();
    }
    baseband.deviceContext = subsystemInstance;
    baseband.isCalSession = isCalSession;
    ModuleConfig system;
    // The system module gets the whole device JSON text, not a subtree.
    system.resource = deviceJson;
    system.deviceContext = subsystemInstance;
    system.isCalSession = isCalSession;

    // classify runs before the duplicate check, so a bad subsystem text fails even when the uid is
    // already open.
    const SubsystemInstance instance = classify(subsystemInstance);
    // An existing uid gives the "Duplicate session open attempt" report. The emplace check below
    // gives a separate report naming the uid.
    if (ZavennaV1HAL::sessionRegistry.count(uid) != 0) {
      raiseWithMember(kxapalerr_softwareFaultAPALInternalUseOnly,
                      KXSYS_IMPL_SITE(nKXAPALS100_tStatus_kSoftwareFault), "SessionUID",
                      "Duplicate session open attempt");
    }
    // The session is built before insertion, so if construction throws, nothing is registered.
    auto session = std::make_unique<ZavennaV1HAL::ZavennaDeviceSession>(instance, baseband, system, loResourceName,
                                                                        productId);
    // The address is taken before the move. The object itself does not move, so the handle stays
    // valid while the map owns it.
    ZavennaV1HAL::ZavennaDeviceSession* handle = session.get();
    auto inserted = ZavennaV1HAL::sessionRegistry.emplace(uid, std::move(session));
    if (!inserted.second) {
      raiseWithMember(kxapalerr_softwareFaultAPALInternalUseOnly,
                      KXSYS_IMPL_SITE(nKXAPALS100_tStatus_kSoftwareFault), "Duplicate session UID", uid);
    }
    // The module libraries are loaded now: sessions left open at exit close before they finalise.
    ZavennaV1HAL::closeRemainingSessionsAtExit();
    *deviceOut = handle;
  });
}

// Unlike open and close, this takes no registry lock. contextOut is checked before device.
int32_t device_getContext(void* device, uint32_t kind, uint8_t index, void** contextOut) {
  return kxhalutil::returnCode([&] {
    if (contextOut == nullptr) {
      raiseWithMember(kxapalerr_invalidParameter, KXSYS_IMPL_SITE(nKXAPALS100_tStatus_kInvalidParameter),
                      "operator()", "contextOutis NULL!");
    }
    if (device == nullptr) {
      raiseWithMember(kxapalerr_invalidParameter, KXSYS_IMPL_SITE(kxapalerr_invalidParameter),
                      "sessionPtrFromHandle", "null input");
    }
    // The handle is cast straight to the session type, with no registry lookup. The pointer
    // becomes *contextOut only if getContext returns.
    void* context = static_cast<ZavennaV1HAL::ZavennaDeviceSession*>(device)->getContext(kind, index);
    *contextOut = context;
  });
}

void device_close(void* device) {
  // The code is discarded: an error from a null or unknown handle ends inside returnCode, and the
  // caller sees nothing.
  kxhalutil::returnCode([&] {
    std::lock_guard<std::mutex> lock(ZavennaV1HAL::sessionRegistryMutex);
    if (device == nullptr) {
      raiseWithMember(kxapalerr_invalidParameter, KXSYS_IMPL_SITE(kxapalerr_invalidParameter),
                      "sessionPtrFromHandle", "null input");
    }
    // The registry is keyed by uid, so the session is found by a linear search on its address.
    // Erasing it destroys the session while the lock is held.
    for (auto it = ZavennaV1HAL::sessionRegistry.begin(); it != ZavennaV1HAL::sessionRegistry.end(); ++it) {
      if (it->second.get() == device) {
        ZavennaV1HAL::sessionRegistry.erase(it);
        return;
      }
    }
    // This is reached only when no entry held this address.
    raiseWithMember(kxapalerr_softwareFaultAPALInternalUseOnly, KXSYS_IMPL_SITE(nKXAPALS100_tStatus_kSoftwareFault),
                    "operator()", "session not found");
  });
}

}  // extern "C"
