// A library set (kx_library_set) is all the loader sees: the HALs a test loads by bare name are
// the ones its set names. Built once per set; KXLIBSET_BASEBAND and KXLIBSET_LOIF say what the
// set holds ("stand-in", "no-trig", "stub", "real", "absent").
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The library loaded by bare name, or NULL; stays loaded for the process.
void* load(const char* name) { return dlopen(name, RTLD_NOW | RTLD_GLOBAL); }

TEST(LibrarySet, TheLoaderFindsExactlyTheSetsLibraries) {
  const std::string baseband = KXLIBSET_BASEBAND;
  const std::string loif = KXLIBSET_LOIF;

  void* bb = load("libkx6906hal.so");
  EXPECT_EQ(baseband != "absent", bb != nullptr);
  if (bb != nullptr) {
    EXPECT_NE(nullptr, dlsym(bb, "kxmodsim_reset"));
    EXPECT_EQ(baseband != "no-trig", dlsym(bb, "trig_open") != nullptr);
  }

  void* lo = load("libkx7402hal.so");
  EXPECT_EQ(loif != "absent", lo != nullptr) << dlerror();
  if (lo != nullptr) {
    // The stub has the stand-in's control; the deliverable never does.
    EXPECT_EQ(loif == "stub", dlsym(lo, "kxmodsim_reset") != nullptr);
    EXPECT_NE(nullptr, dlsym(lo, "device_open"));
  }

  EXPECT_NE(nullptr, load("libkx6917hal.so")) << dlerror();
}

}  // namespace
