// Shared pieces of the self-calibration tests: sessions over the calibration stand-ins.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "module/selfcal/SelfCalHALSession.h"
#include "platform/error/Exception.h"
#include "standins/calibration/CalibrationControl.h"

namespace selfcaltest {

// Every session here gets the same fixed second and third arguments and an empty fifth, so
// sessions differ only by library, resource and time-outs; two sessions on one library are told
// apart by resource alone.
inline std::unique_ptr<selfcalhal::SelfCalHALSession> makeSession(
    const std::string& library = "libkxmqt7419cal.so", const std::string& resource = "PXI1Slot2",
    selfcalhal::SelfCalTimeouts timeouts = {}) {
  return std::make_unique<selfcalhal::SelfCalHALSession>(resource, "kx7402.lvbitx", "PXI1Slot3", library, "",
                                                         timeouts);
}

// The code of the kxerr::Exception `call` throws, 0 when it throws none; its detail in `json`.
inline int32_t codeOf(const std::function<void()>& call, std::string* json = nullptr) {
  try {
    call();
  } catch (const kxerr::Exception& e) {
    // A status with no detail gives an empty string, so callers can compare text without checking
    // for null.
    if (json != nullptr) *json = e.status.json != nullptr ? e.status.json : "";
    return e.status.code;
  }
  return 0;
}

inline std::string engineLog() {
  // The first call, with no buffer and size 0, returns the size needed, terminator included, which
  // is why the string is cut by one byte after the second call fills it.
  std::string text(kxcalsim_engineLog(nullptr, 0), '\0');
  kxcalsim_engineLog(&text[0], text.size());
  text.resize(text.size() - 1);
  return text;
}

inline std::string lastText(int entry) {
  kxcalsim_Call call{};
  return kxcalsim_lastCall(entry, &call) != 0 ? std::string(call.text) : std::string("<not called>");
}

// Polls `condition` for up to 5 s.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class SelfCalFixture : public ::testing::Test {
 protected:
  void SetUp() override { kxcalsim_reset(); }
};

}  // namespace selfcaltest
