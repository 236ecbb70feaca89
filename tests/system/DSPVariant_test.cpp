// The DSP families over a baseband library that lacks some of their names: an operation
// without its function fails alone with -52006, a family without its close yields no object.
#include <dlfcn.h>

#include "calindsp.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "resampler.h"
#include "system/SystemExports.h"

namespace {

constexpr int32_t kNotFound = -52006;

class DSPVariant : public systest::StandinSystem {
 protected:
  template <class F>
  F fn(const char* name) {
    return reinterpret_cast<F>(dlsym(x_.lib, name));
  }
};

TEST_F(DSPVariant, OnlyTheMissingFunctionsFail) {
  const std::string json = descriptor("u1", "\"isCalSession\":\"true\"");
  void* device = nullptr;
  ASSERT_EQ(open(json, "ai/0", &device), 0);

  void* resampler = nullptr;
  ASSERT_EQ(fn<decltype(&resampler_open)>("resampler_open")(json.c_str(), device, &resampler), 0);
  RationalFactor ratios[2] = {};
  uint32_t count = 9;
  EXPECT_EQ(fn<decltype(&resampler_getSupportedRatios)>("resampler_getSupportedRatios")(resampler, ratios, 2, &count),
            kNotFound);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(fn<decltype(&resampler_deployIntegerResampleFactor)>("resampler_deployIntegerResampleFactor")(resampler, 4),
            0);

  // Both gain messages go through the one missing function.
  void* gain = nullptr;
  ASSERT_EQ(x_.device_getContext(device, 9, 0, &gain), 0);
  auto gainMessage = fn<decltype(&digitalgain_sendMessage)>("digitalgain_sendMessage");
  EXPECT_EQ(gainMessage(gain, 1), kNotFound);
  EXPECT_EQ(gainMessage(gain, 2), kNotFound);
  GainFxpConfigs configs{};
  EXPECT_EQ(fn<decltype(&digitalgain_getFxpConfigs)>("digitalgain_getFxpConfigs")(gain, &configs), 0);

  // Without their closes, the offset blocks and equalizers are never opened.
  void* offset = reinterpret_cast<void*>(0x5a5a);
  EXPECT_EQ(fn<decltype(&digitaloffset_open)>("digitaloffset_open")(json.c_str(), "DSPDigitalOffset", &offset),
            kNotFound);
  EXPECT_EQ(offset, reinterpret_cast<void*>(0x5a5a));
  void* eq = reinterpret_cast<void*>(0x5a5a);
  EXPECT_EQ(x_.device_getContext(device, 6, 0, &eq), kNotFound);
  EXPECT_EQ(eq, reinterpret_cast<void*>(0x5a5a));
  EXPECT_EQ(baseband_->callsOf("digitaloffset_open") + baseband_->callsOf("equalizer_open"), 0u);

  void* in = nullptr;
  ASSERT_EQ(fn<decltype(&calindsp_open)>("calindsp_open")(json.c_str(), device, &in), 0);
  EXPECT_EQ(fn<decltype(&calindsp_clearErrors)>("calindsp_clearErrors")(in), kNotFound);
  EXPECT_EQ(fn<decltype(&calindsp_sendMessage)>("calindsp_sendMessage")(in, 3), 0);
}

}  // namespace
