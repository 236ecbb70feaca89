// Operations on the boundary status record and the per-site error record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kxerr_status.h"
#include "platform/error/Codes.h"

extern "C" {

// One constant record per error site, in read-only data.
struct kxerr_SourceLocation {
  const char* file;
  int32_t line;
  const char* component;      // may be NULL
  const char* errorConstant;  // text of the code expression at the site
};

struct kxerr_JsonGrowCallback;

bool kxerr_defaultRealloc(kxerr_Status* status, uint32_t newCapacity);

bool kxerr_setCode(kxerr_Status* status, int32_t code);
bool kxerr_setCodeWithLocation(kxerr_Status* status, int32_t code, const kxerr_SourceLocation* site,
                               bool* jsonWritten);
char* kxerr_setJson(kxerr_Status* status, const char* text);
char* kxerr_getJsonCursor(kxerr_Status* status, uint32_t n);
char* kxerr_growJson(kxerr_Status* status, char* cursor);
char* kxerr_statusGrowCallback(char* cursor, void* context);
char* kxerr_addStringMember(kxerr_Status* status, char* cursor, const char* key, const char* value);
char* kxerr_addSourceLocation(kxerr_Status* status, char* cursor, const kxerr_SourceLocation* site);
bool kxerr_copyStatus(kxerr_Status* destination, const kxerr_Status* source);
bool kxerr_mergeStatus(kxerr_Status* destination, const kxerr_Status* source, bool* jsonCopied);
bool kxerr_mergeStatusMove(kxerr_Status* destination, kxerr_Status* source, bool* jsonCopied);

}  // extern "C"

namespace kxerr {

// A fresh record: {0, 0, default allocator, NULL}.
inline kxerr_Status freshStatus() { return kxerr_Status{0, 0, &kxerr_defaultRealloc, nullptr}; }

// Frees the record's text through its own callback.
inline void releaseStatus(kxerr_Status& status) {
  if (status.json != nullptr && status.reallocJson != nullptr) status.reallocJson(&status, 0);
}

}  // namespace kxerr

// Builds the static site record of the line it stands on. `constant` is the code
// expression as written at the site (normally an error constant's name).
#define KXERR_SITE(component, constant)                                                     \
  ([]() -> const kxerr_SourceLocation* {                                                    \
    static const kxerr_SourceLocation kxSite = {__FILE_NAME__, __LINE__, component, #constant}; \
    return &kxSite;                                                                          \
  }())
