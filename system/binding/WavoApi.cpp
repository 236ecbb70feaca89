/*
 * Loads the signal-generator driver and fills a kxWAVO_API table by name. kWavoNames gives each
 * entry's name in entry order, bind passes every name with its slot to the loader in one call, and
 * loadWavoApi throws when loading fails or binding ends with a negative code.
 */
#include "system/binding/WavoApi.h"

#include "platform/base/DynLib.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace kxwavodynlib {

const char* const kWavoNames[kxwavo_nameCount] = {
#define KXWAVO_NAME(name) #name,
    KXWAVO_NAMES(KXWAVO_NAME, KXWAVO_NAME)
#undef KXWAVO_NAME
};

void kxWAVO_API::bind(void* library, kxerr_Status& overall) {
  kxdynlib_SymbolEntry table[kxwavo_nameCount];
  for (int k = 0; k < kxwavo_nameCount; ++k) table[k] = {kWavoNames[k], &entries_[k]};
  kxdynlib_bindSymbols(library, table, "", "", overall);
}

std::unique_ptr<kxWAVO_API> loadWavoApi() {
  kxerr_Status loadStatus = kxerr::freshStatus();
  // The handle is never closed: the driver stays loaded for the life of the process.
  void* library = kxdynlib_load("libkxwavo.so", kxdynlib_defaultFlags, loadStatus);
  if (library == nullptr) kxerr::throwStatus(loadStatus);
  kxerr::releaseStatus(loadStatus);
  auto api = std::make_unique<kxWAVO_API>();
  kxerr_Status overall = kxerr::freshStatus();
  api->bind(library, overall);
  // A positive warning from binding is released, and the table is still returned.
  if (overall.code < 0) kxerr::throwStatus(overall);
  kxerr::releaseStatus(overall);
  return api;
}

}  // namespace kxwavodynlib
