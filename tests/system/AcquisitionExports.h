// The acquisition, streaming and trigger-clock synchronization exports of the system HAL,
// looked up by name in a loaded copy.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "meshsync.h"
#include "mra.h"
#include "p2p.h"
#include "system/binding/BindingNames.h"

namespace systest {

struct AcquisitionExports {
#define KXTEST_FIELD(name) decltype(&::name) name = nullptr;
  KXSYS_NAMES_mra(KXTEST_FIELD) KXSYS_NAMES_p2p(KXTEST_FIELD) KXSYS_NAMES_meshsync(KXTEST_FIELD)
#undef KXTEST_FIELD

      void load(void* lib) {
#define KXTEST_LOOKUP(name)                                   \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
  ASSERT_NE(reinterpret_cast<void*>(name), nullptr) << #name;
    KXSYS_NAMES_mra(KXTEST_LOOKUP) KXSYS_NAMES_p2p(KXTEST_LOOKUP) KXSYS_NAMES_meshsync(KXTEST_LOOKUP)
#undef KXTEST_LOOKUP
  }
};

}  // namespace systest
