#include "system/binding/HALResources.h"

#include <map>
#include <mutex>

#include "platform/base/DynLib.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace rfvrkresources {

namespace {

// Every name of the family is looked up, also after a miss, each into its own entry; the
// family's status keeps the first miss with its detail. The names are looked up as they
// stand, not through the shared table binder: formatting each name would cost as much as
// the lookup itself.
template <class Table>
void bindFamily(void* handle, Table& table, kxerr_Status& status) {
  kxerr_Status local = kxerr::freshStatus();
  for (size_t i = 0; i < Table::kEntryCount; ++i) {
    local.code = 0;
    if (local.json != nullptr) kxerr_setJson(&local, nullptr);
    table.entries()[i] = kxdynlib_getSymbol(handle, Table::kNames[i], local);
    if (local.code != 0) kxerr_mergeStatus(&status, &local, nullptr);
  }
  kxerr::releaseStatus(local);
}

// The process-wide cache: one binding set per library file name, never removed. The
// libraries stay loaded for the life of the process.
std::mutex halResourcesCacheMutex;
std::map<std::string, std::shared_ptr<ResourceFactory::HALResources>> halResourcesCache;

}  // namespace

ResourceFactory::HALResources::HALResources(void* handle) : handle_(handle) {
#define KXSYS_BIND(key, ns, Table, Interface, NAMES, alsoModule) \
  key.handle = handle;                                           \
  bindFamily(handle, key.table, key.status);
  KXSYS_FAMILIES(KXSYS_BIND)
#undef KXSYS_BIND
}

std::shared_ptr<ResourceFactory::HALResources> ResourceFactory::getHALResources(const std::string& libraryFileName) {
  std::lock_guard<std::mutex> lock(halResourcesCacheMutex);
  auto& cache = halResourcesCache;
  auto found = cache.find(libraryFileName);
  if (found != cache.end()) return found->second;
  kxerr_Status status = kxerr::freshStatus();
  void* handle = kxdynlib_load(libraryFileName.c_str(), kxdynlib_defaultFlags, status);
  if (status.code < 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
  auto resources = std::make_shared<HALResources>(handle);
  cache.emplace(libraryFileName, resources);
  return resources;
}

}  // namespace rfvrkresources
