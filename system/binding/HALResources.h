// One loaded HAL library's binding set: its handle and, per family in binding order, the
// handle it was bound from, the family's binding status (the first name not found) and
// its table. Built once per library and process, read-only afterwards.
#pragma once

#include "kxerr_status.h"
#include "platform/error/Status.h"
#include "system/binding/BindingTables.h"
#include "system/composition/ResourceFactory.h"

namespace rfvrkresources {

class ResourceFactory::HALResources {
 public:
  template <class Table>
  struct Family {
    void* handle = nullptr;
    kxerr_Status status;
    Table table;
    Family() : status(kxerr::freshStatus()) {}
    // Families go from the last to the first, each freeing its own status text.
    ~Family() { kxerr::releaseStatus(status); }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;
  };

  // Binds all 32 families from the handle. A missing family or entry is no error here:
  // its entries stay null and its status names the first missing name.
  explicit HALResources(void* handle);
  ~HALResources() = default;
  HALResources(const HALResources&) = delete;
  HALResources& operator=(const HALResources&) = delete;

  void* handle() const { return handle_; }

#define KXSYS_RESOURCES_MEMBER(key, ns, Table, Interface, NAMES, alsoModule) \
  Family<ns::Table> key;
  // Declared in binding order, so destroyed from the last family to the first.
  void* handle_;
  KXSYS_FAMILIES(KXSYS_RESOURCES_MEMBER)
#undef KXSYS_RESOURCES_MEMBER
};

}  // namespace rfvrkresources
