// The "internal_error" member that names the outside call behind an error.
#pragma once

#include <cstdint>

#include "platform/error/JsonCursor.h"

namespace kxerr {

// Each writes the member at `at` and leaves `at` just after it (null when it could not be
// written whole).

// "internal_error":{"api":"errno","code":<errnoValue>,"string":<its text>}
JsonCursor& addErrnoDetail(JsonCursor& at, int errnoValue);
// "internal_error":{"api":"dlerror","string":<message, "" for none>}
JsonCursor& addDlerrorDetail(JsonCursor& at, const char* message);
// "internal_error":{"api":<api>,"code":<result>}
JsonCursor& addApiResultDetail(JsonCursor& at, const char* api, int32_t result);

}  // namespace kxerr
