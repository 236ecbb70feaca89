/*
 * Decides from a family open's JSON descriptor whether an external LO was named by reading
 * lo.resourceName, and raises the invalid-parameter error when a session needs an LO the open did
 * not provide.
 */
#include "system/composition/ExternalLoSelection.h"

#include <cjson/cJSON.h>

#include <memory>

#include "families/ErrorSite.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"

namespace ZavennaV1HAL {

bool namesExternalLo(const char* descriptor) {
  if (descriptor == nullptr) return false;
  // The unique_ptr frees the parsed tree on every return. A failed parse gives null, which both
  // lookups pass through, so the result is false.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> tree(cJSON_Parse(descriptor), &cJSON_Delete);
  const cJSON* lo = cJSON_GetObjectItem(tree.get(), "lo");
  const cJSON* name = cJSON_GetObjectItem(lo, "resourceName");
  return cJSON_IsString(name) && name->valuestring != nullptr && name->valuestring[0] != '\0';
}

void refuseMissingExternalLo() {
  KXHAL_RAISE_WITH(kxapalerr_invalidParameter, [](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "lo",
                          "the device was opened without an external LO");
  });
}

}  // namespace ZavennaV1HAL
