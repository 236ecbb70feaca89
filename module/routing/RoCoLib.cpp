/*
 * Binds each kxrocoapi entry point of a loaded library into the slots of a RoCoLib table.
 */
#include "module/routing/RoCoLib.h"

namespace kxrocoapi {
namespace dynlib {

const char* const kEntryNames[kEntryCount] = {
#define KXROCOAPI_NAME(name, type) "kxrocoapi_" #name,
    KXROCOAPI_ENTRIES(KXROCOAPI_NAME)
#undef KXROCOAPI_NAME
};

void bindRoCoLib(void* library, RoCoLib& table, kxerr_Status& status) {
  kxdynlib_SymbolEntry entries[kEntryCount];
  // Position i pairs the name with slot i.
  for (size_t i = 0; i < kEntryCount; ++i) entries[i] = {kEntryNames[i], table.slot(static_cast<Entry>(i))};
  kxdynlib_bindSymbols(library, entries, "", "", status);
}

}  // namespace dynlib
}  // namespace kxrocoapi
