// The trigger, timer, data-path, user- and waveform-generation exports of the system HAL,
// looked up by name in a loaded copy.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "datapath.h"
#include "system/binding/BindingNames.h"
#include "timer.h"
#include "trig.h"
#include "usergen.h"
#include "wgen.h"

namespace systest {

struct FamilyExports {
#define KXTEST_FIELD(name) decltype(&::name) name = nullptr;
  KXSYS_NAMES_trig(KXTEST_FIELD) KXSYS_NAMES_timer(KXTEST_FIELD) KXSYS_NAMES_datapath(KXTEST_FIELD)
      KXSYS_NAMES_usergen(KXTEST_FIELD) KXSYS_NAMES_wgen(KXTEST_FIELD)
#undef KXTEST_FIELD

  void load(void* lib) {
#define KXTEST_LOOKUP(name)                                            \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name));          \
  ASSERT_NE(reinterpret_cast<void*>(name), nullptr) << #name;
    KXSYS_NAMES_trig(KXTEST_LOOKUP) KXSYS_NAMES_timer(KXTEST_LOOKUP) KXSYS_NAMES_datapath(KXTEST_LOOKUP)
        KXSYS_NAMES_usergen(KXTEST_LOOKUP) KXSYS_NAMES_wgen(KXTEST_LOOKUP)
#undef KXTEST_LOOKUP
  }
};

}  // namespace systest
