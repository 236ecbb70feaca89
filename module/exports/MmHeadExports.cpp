// The mmhead_ family of the module HAL, return-code style. Its sessions are its own: the
// open creates one on a device-interface file and the close deletes it.
#include <cjson/cJSON.h>

#include <memory>

#include "mmhead.h"
#include "families/ErrorHandling.h"
#include "module/mmhead/MmHeadSession.h"

namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};

}  // namespace

extern "C" {

int32_t mmhead_open(const char* resource, const char* options, void** sessionOut) {
  return kxhalutil::returnCode([&] {
    kxhalutil::checkNotNull(sessionOut);
    kxhalutil::checkNotNull(resource);
    KXHAL_CHECK(resource[0] != '\0');
    KXHAL_CHECK(options == nullptr || options[0] == '\0');
    *sessionOut = nullptr;

    // A path given directly, or the member "deviceInterfacePath" of a JSON object (found
    // as the JSON library finds members, without regard to case).
    const char* path = nullptr;
    std::unique_ptr<cJSON, JsonDeleter> parsed;
    if (resource[0] == '/') {
      path = resource;
    } else {
      parsed.reset(cJSON_Parse(resource));
      const cJSON* member = cJSON_GetObjectItem(parsed.get(), "deviceInterfacePath");
      if (cJSON_IsString(member) && member->valuestring != nullptr) path = member->valuestring;
    }
    KXHAL_CHECK(path != nullptr);

    *sessionOut = static_cast<mmhead::mmHeadInterface*>(new mmhead::mmHeadSession(path));
  });
}

void mmhead_close(void* session) {
  // The destructor throws nothing.
  delete static_cast<mmhead::mmHeadInterface*>(session);
}

int32_t mmhead_registerNotificationCallback(void* session, mmhead_NotificationCallback callback,
                                            void* userData) {
  return kxhalutil::returnCode([&] {
    kxhalutil::sessionFromHandle<mmhead::mmHeadInterface>(session).registerNotificationCallback(callback,
                                                                                                userData);
  });
}

}  // extern "C"
