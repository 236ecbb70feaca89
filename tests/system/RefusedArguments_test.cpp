// A NULL pointer argument is refused before anything reads the object behind the handle: every
// export of the system's own families that takes a pointer, called with a handle whose memory
// cannot be read (as a stale handle or one of another family may be) and every pointer NULL.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <tuple>
#include <type_traits>

#include "calindsp.h"
#include "datapath.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "meshsync.h"
#include "mra.h"
#include "p2p.h"
#include "platform/error/Status.h"
#include "resampler.h"
#include "system/SystemExports.h"
#include "system/binding/BindingNames.h"
#include "timer.h"
#include "trig.h"
#include "usergen.h"
#include "wgen.h"

namespace {

constexpr int32_t kInvalid = -52005;

// `f(handle, 0...)`, every pointer NULL; false for a function that is no operation on a handle
// or takes no pointer (opens, closes, plain values).
template <class... A>
bool callWithNullPointers(int32_t (*f)(void*, A...), void* handle, int32_t& code) {
  if constexpr ((std::is_pointer_v<A> || ...)) {
    code = f(handle, A{}...);
    return true;
  } else {
    return false;
  }
}
template <class F>
bool callWithNullPointers(F, void*, int32_t&) {
  return false;
}

// The same with the caller's status last.
template <class... A>
void callWithNullPointersInto(kxerr_Status* status, void (*f)(void*, A...), void* handle) {
  std::tuple<void*, A...> arguments{handle, A{}...};
  std::get<sizeof...(A)>(arguments) = status;
  std::apply(f, arguments);
}

class RefusedArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(x_.load());
    // A page that faults on any read.
    unreadable_ = mmap(nullptr, kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unreadable_, MAP_FAILED);
  }
  void TearDown() override {
    if (unreadable_ != MAP_FAILED) munmap(unreadable_, kPage);
  }
  template <class F>
  F exported(const char* name) {
    return systest::exported<F>(x_.lib, name);
  }

  static constexpr size_t kPage = 4096;
  systest::SystemExports x_;
  void* unreadable_ = MAP_FAILED;
};

TEST_F(RefusedArguments, NullPointerNeverReadsTheHandlesObject) {
  auto check = [&](const char* name, auto f) {
    int32_t code = 0;
    if (f == nullptr || !callWithNullPointers(f, unreadable_, code)) return;
    EXPECT_EQ(code, kInvalid) << name;
  };
  auto checkStatus = [&](const char* name, auto f) {
    if (f == nullptr) return;
    kxerr_Status status = kxerr::freshStatus();
    callWithNullPointersInto(&status, f, unreadable_);
    EXPECT_EQ(status.code, kInvalid) << name;
    kxerr::releaseStatus(status);
  };
#define KXTEST_CHECK(name) check(#name, exported<decltype(&::name)>(#name))
#define KXTEST_CHECK_EACH(name) KXTEST_CHECK(name);
#define KXTEST_CHECK_STATUS(name) checkStatus(#name, exported<decltype(&::name)>(#name))

  // The families that check the handle and then their pointers, every pointer they take.
  KXSYS_NAMES_usergen(KXTEST_CHECK_EACH);
  KXSYS_NAMES_mra(KXTEST_CHECK_EACH);
  KXSYS_NAMES_p2p(KXTEST_CHECK_EACH);
  KXSYS_NAMES_meshsync(KXTEST_CHECK_EACH);
  KXSYS_NAMES_resampler(KXTEST_CHECK_EACH);
  KXSYS_NAMES_freqshift(KXTEST_CHECK_EACH);
  KXSYS_NAMES_impairments(KXTEST_CHECK_EACH);
  KXSYS_NAMES_iqDataTrigger(KXTEST_CHECK_EACH);
  KXSYS_NAMES_digitaloffset(KXTEST_CHECK_EACH);
  KXSYS_NAMES_iqmanip(KXTEST_CHECK_EACH);
  KXTEST_CHECK(calindsp_setMeasurementSettings);
  KXTEST_CHECK(calindsp_readMeasurements);
  KXTEST_CHECK(calindsp_readRawIQData);

  // The return-code families check the pointers they list before the handle; the others pass.
  KXTEST_CHECK(trig_getTriggerID);
  KXTEST_CHECK(trig_programTrigger);
  KXTEST_CHECK(trig_programMarkerBehavior);
  KXTEST_CHECK(trig_computeHoldoffSettings);
  KXTEST_CHECK(trig_destroyHoldoffSettings);
  KXTEST_CHECK(trig_applyHoldoffSettings);
  KXTEST_CHECK(timer_getTraits);
  KXTEST_CHECK(datapath_isDone);
  KXTEST_CHECK(datapath_computeTriggerTimestampsSettings);
  KXTEST_CHECK(datapath_destroyTriggerTimestampsSettings);
  KXTEST_CHECK(datapath_applyTriggerTimestampsSettings);
  KXTEST_CHECK(datapath_computeReferenceSampleTimestamp);
  KXTEST_CHECK(datapath_computeRelativeToFirstRecordT0);
  KXTEST_CHECK(datapath_computeReferenceTriggerCorrection);
  KXTEST_CHECK(digitalgain_getFxpConfigs);
  KXTEST_CHECK(digitalgain_deployGainSettings);
  KXTEST_CHECK(equalizer_getTraits);
  KXTEST_CHECK(equalizer_deploySettings);

  // The generation family, the same way, into the caller's status.
  KXTEST_CHECK_STATUS(wgen_getTraits);
  KXTEST_CHECK_STATUS(wgen_getMaximumWaveformSizeInSamples);
  KXTEST_CHECK_STATUS(wgen_getMaximumNumberOfWaveforms);
  KXTEST_CHECK_STATUS(wgen_deployStreamingWaveformName);
  KXTEST_CHECK_STATUS(wgen_allocateWaveform);
  KXTEST_CHECK_STATUS(wgen_isGenerationDone);
  KXTEST_CHECK_STATUS(wgen_checkGenerationStatus);
  KXTEST_CHECK_STATUS(wgen_clearWaveform);
  KXTEST_CHECK_STATUS(wgen_selectActiveScript);
  KXTEST_CHECK_STATUS(wgen_writeScript);
  KXTEST_CHECK_STATUS(wgen_writeScriptAndAddMarkers);
  KXTEST_CHECK_STATUS(wgen_deleteScript);
  KXTEST_CHECK_STATUS(wgen_writeArbWaveformDouble);
  KXTEST_CHECK_STATUS(wgen_writeArbWaveformFloat);
  KXTEST_CHECK_STATUS(wgen_writeArbWaveformComplexF64);
  KXTEST_CHECK_STATUS(wgen_writeArbWaveformComplexF32);
  KXTEST_CHECK_STATUS(wgen_writeArbWaveformComplexI16);
  KXTEST_CHECK_STATUS(wgen_isStreamingWaveform);
  KXTEST_CHECK_STATUS(wgen_readStreamingWaveformSpaceAvailableInSamples);
  KXTEST_CHECK_STATUS(wgen_getNumberOfScripts);
  KXTEST_CHECK_STATUS(wgen_setArbWaveformNextWritePosition);
  KXTEST_CHECK_STATUS(wgen_deployHostDMABufferSettings);
#undef KXTEST_CHECK_STATUS
#undef KXTEST_CHECK_EACH
#undef KXTEST_CHECK
}

}  // namespace
