// A system device over the module stand-ins with the exported functions of its families
// looked up by name, as an instrument driver reaches them.
#pragma once

#include <dlfcn.h>

#include <string>

#include "system/SystemExports.h"

namespace systest {

class FamilySystem : public StandinSystem {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StandinSystem::SetUp());
    // Policies both modules know, one each module knows alone.
    baseband_->addPolicy("A", 11, nullptr, 0);
    baseband_->addPolicy("B", 12, nullptr, 0);
    loIf_->addPolicy("A", 21, nullptr, 0);
    loIf_->addPolicy("C", 23, nullptr, 0);
    ASSERT_EQ(open(descriptor("u1"), "ai/0", &device_), 0);
  }
  void* context(uint32_t kind) {
    void* c = nullptr;
    EXPECT_EQ(x_.device_getContext(device_, kind, 0, &c), 0);
    return c;
  }
  // The LO/IF stub's calls of `function` since the journal was last cleared.
  std::string loIfComponentOf(const char* function, uint32_t arg) {
    auto calls = loIf_->callsNamed(function);
    return calls.empty() || calls.back().args[arg].text == nullptr ? "<none>" : calls.back().args[arg].text;
  }

  void* device_ = nullptr;
};

}  // namespace systest
