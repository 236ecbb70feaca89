#include "platform/base/DynLib.h"

#include <dlfcn.h>

#include <cstdarg>

#include "platform/error/Codes.h"
#include "platform/error/InternalErrorDetail.h"
#include "platform/error/Status.h"
#include "platform/error/Trace.h"

namespace {

// Appends "kxdynlib_debug":{"debug":..,<key>:<value>},"internal_error":{"api":"dlerror",
// "string":<message>} after the location members. A detail that cannot grow stays
// shorter; the code is already set.
void addLoaderDetail(kxerr_Status& status, const char* debug, const char* key, const char* value,
                     const char* linkerMessage) {
  kxerr::JsonCursor detail = kxerr::detailCursor(status);
  detail.openObject("kxdynlib_debug")
      .addString("debug", debug)
      .addString(key, value != nullptr ? value : "")
      .close();
  kxerr::addDlerrorDetail(detail, linkerMessage);
}

int formatBounded(char* out, size_t room, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = kxapal_traceFormatter(out, room, format, args);
  va_end(args);
  return result;
}

}  // namespace

void* kxdynlib_load(const char* path, int32_t flags, kxerr_Status& status) {
  if (status.code < 0) return nullptr;
  // dlopen(NULL) would hand out the main program; that is never a library we asked for.
  void* handle = path != nullptr ? dlopen(path, flags) : nullptr;
  if (handle != nullptr) return handle;

  const char* message = path != nullptr ? dlerror() : "no library path given";
  if (kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                                KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr)) {
    addLoaderDetail(status, "failed to kxdynlib_load library", "path", path, message);
  }
  dlerror();
  return nullptr;
}

void* kxdynlib_getSymbol(void* handle, const char* name, kxerr_Status& status) {
  if (status.code < 0) return nullptr;
  // A NULL handle would search the global scope and could bind another library's
  // function of the same name.
  const bool usable = handle != nullptr && name != nullptr;
  void* address = nullptr;
  const char* message = nullptr;
  if (usable) {
    dlerror();  // an older message of this thread must not be reported as ours
    address = dlsym(handle, name);
    if (address != nullptr) return address;
    message = dlerror();
  } else {
    message = handle == nullptr ? "no library handle given" : "no symbol name given";
  }

  if (kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                                KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter), nullptr)) {
    addLoaderDetail(status, "failed to get symbol", "kxdynlib_symbol", name, message);
  }
  dlerror();
  return nullptr;
}

void kxdynlib_unload(void* handle) {
  if (handle != nullptr) dlclose(handle);
}

void formatSymbolName(char* out, const char* prefix, const char* name, const char* suffix) {
  if (out == nullptr) return;
  out[0] = '\0';
  if (kxapal_traceFormatter != nullptr &&
      formatBounded(out, kxdynlib_symbolNameSize, "%s%s%s", prefix != nullptr ? prefix : "",
                    name != nullptr ? name : "", suffix != nullptr ? suffix : "") < 0) {
    out[0] = '\0';
  }
  out[kxdynlib_symbolNameSize - 1] = '\0';
}

void kxdynlib_bindSymbols(void* handle, const kxdynlib_SymbolEntry* entries, size_t count, const char* prefix,
                          const char* suffix, kxerr_Status& overall) {
  // An error already in `overall` stops nothing: each symbol has its own status, and every
  // slot is stored (NULL after a failed load, whose handle is refused).
  if (entries == nullptr) return;
  kxerr_Status symbolStatus = kxerr::freshStatus();
  char symbolName[kxdynlib_symbolNameSize];
  for (size_t i = 0; i < count; ++i) {
    formatSymbolName(symbolName, prefix, entries[i].name, suffix);
    symbolStatus.code = 0;
    if (symbolStatus.json != nullptr) kxerr_setJson(&symbolStatus, nullptr);
    void* address = kxdynlib_getSymbol(handle, symbolName, symbolStatus);
    if (entries[i].slot != nullptr) *entries[i].slot = address;
    kxerr_mergeStatus(&overall, &symbolStatus, nullptr);
  }
  kxerr::releaseStatus(symbolStatus);
}
