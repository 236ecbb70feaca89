// Loading a deliverable by name reads the relocation table once, at load time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "standins/relocations/RelocationsControl.h"

namespace {

TEST(LoadTime, EachDeliverableAsksForTheNineteenRelocatedDirectories) {
  for (const char* name : {"libkx7402hal.so", "libkx6917hal.so"}) {
    SCOPED_TRACE(name);
    kxrelocsim::reset();
    void* library = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(kxrelocsim::askedNames().size(), 19u);
    dlclose(library);
  }
}

}  // namespace
