// A driver library without some of its names: the device open fails with -52005, after every
// name was looked up, and leaves nothing open; without "lo" the driver is never loaded.
#include "system/SystemExports.h"

namespace {

// Run first when the executable runs whole: the driver, once loaded, stays loaded.
class MissingName : public systest::StandinSystem {};

TEST_F(MissingName, WithoutResourceNameTheDriverIsNotLoaded) {
  for (const char* lo : {"", "\"lo\":{}", "\"lo\":{\"resourceName\":\"\"}"}) {
    void* device = nullptr;
    ASSERT_EQ(open(descriptor("u2", lo), "ai/0", &device), 0) << lo;
    close(device);
    EXPECT_EQ(dlopen("libkxwavo.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << lo;
  }
}

TEST_F(MissingName, OpenFailsNamingTheMissingFunction) {
  void* device = reinterpret_cast<void*>(0x5a5a);
  const std::string json = descriptor("u1", "\"lo\":{\"resourceName\":\"LO1\"}");
  ASSERT_EQ(x_.device_open(json.c_str(), "ai/0", &device), -52005);
  EXPECT_EQ(device, reinterpret_cast<void*>(0x5a5a));
  EXPECT_EQ(handlesOpen(), 0u);
  // The driver stays loaded after the failed binding.
  EXPECT_NE(dlopen("libkxwavo.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
