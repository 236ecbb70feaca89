/*
 * Writes the "internal_error" member naming a failed errno, dlerror or API call through the
 * chained cursor.
 */
#include "platform/error/InternalErrorDetail.h"

#include <string.h>

namespace kxerr {

JsonCursor& addErrnoDetail(JsonCursor& at, int errnoValue) {
  at.openObject("internal_error").addString("api", "errno").addInt("code", errnoValue);
  char buffer[256];
  // The result is used as a pointer, so it may point into buffer or at a static text. An empty
  // text adds no "string" member.
  const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
  if (text != nullptr && text[0] != '\0') at.addString("string", text);
  return at.close();
}

JsonCursor& addDlerrorDetail(JsonCursor& at, const char* message) {
  return at.openObject("internal_error")
      .addString("api", "dlerror")
      .addString("string", message != nullptr ? message : "")
      .close();
}

JsonCursor& addApiResultDetail(JsonCursor& at, const char* api, int32_t result) {
  return at.openObject("internal_error").addString("api", api).addInt("code", result).close();
}

}  // namespace kxerr
