// The listmode_ exports of the loaded deliverable: pointer checks before the handle, results
// written only after success, and the module without list mode.
#include <functional>

#include "ListModeTestSupport.h"

namespace {

using lmtest::kNotPresent;

// Adds nothing to lmtest::ListModeFixture; x_ holds the loaded exports, and sim_ and model_ are
// the driver side that the exports reach.
class ListModeExports : public lmtest::ListModeFixture {};

TEST_F(ListModeExports, PointerChecksComeFirstAndWriteNothing) {
  loadLibrary();
  void* h = makeSession();
  uint64_t v = 7;
  uint32_t u = 7;
  bool b = true;
  ListModeTraits traits{};
  // Each entry passes either a real handle with a null output pointer, or a null handle with valid
  // pointers, and each must return -52005.
  const std::function<int32_t(void*)> calls[] = {
      [&](void* s) { return x_.listmode_readStepInProgress(s, nullptr); },
      [&](void* s) { return x_.listmode_readIterationInProgress(s, nullptr); },
      [&](void* s) { return x_.listmode_readListIsDone(s, nullptr); },
      [&](void* s) { return x_.listmode_readIsFifoUnderflow(s, nullptr); },
      [&](void* s) { return x_.listmode_readDeviceStatus(s, nullptr, &v, &v); },
      [&](void* s) { return x_.listmode_readDeviceStatus(s, &u, nullptr, &v); },
      [&](void* s) { return x_.listmode_readDeviceStatus(s, &u, &v, nullptr); },
      [&](void* s) { return x_.listmode_getTraits(s, nullptr); },
      [&](void* s) { return x_.listmode_createConfigurationList(s, nullptr); },
      [&](void* s) { return x_.listmode_deployListSettings(s, nullptr); },
      [&](void* s) { return x_.listmode_debugGetConfigurationList(s, 0, &v, nullptr); },
      [&](void* s) { return x_.listmode_debugSetConfigurationList(s, 0, nullptr, 0); },
      [&](void* s) { return x_.listmode_deployCompositeListModeScheme(s, nullptr); },
      // A NULL handle with valid pointers.
      [&](void*) { return x_.listmode_readStepInProgress(nullptr, &v); },
      [&](void*) { return x_.listmode_getTraits(nullptr, &traits); },
      [&](void*) { return x_.listmode_initiate(nullptr); },
      [&](void*) { return x_.listmode_readListIsDone(nullptr, &b); },
      [&](void*) { return x_.listmode_sendMessage(nullptr, 1, 1); },
  };
  // The table runs once with a real handle and once with a null one; the same results both times
  // show that the pointer checks come before the handle check.
  for (void* handle : {h, static_cast<void*>(nullptr)}) {
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(calls[i](handle), -52005);
    }
  }
  // No driver call was made, and v, u and b keep their starting values 7, 7 and true, so a refused
  // call writes nothing.
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(u, 7u);
  EXPECT_TRUE(b);
  // No list was created by the refused calls: the first ticket is still 0.
  uint32_t ticket = 9;
  // The first ticket is still 0, so none of the refused calls created a list.
  EXPECT_EQ(x_.listmode_createConfigurationList(h, &ticket), 0);
  EXPECT_EQ(ticket, 0u);
}

TEST_F(ListModeExports, RecordPlayAndReadThroughTheExports) {
  loadLibrary();
  model_.setTraits(0x55, 1);
  void* h = makeSession();
  ListModeTraits traits{};
  // reserved is preset so the test can see that getTraits fills traitsWord and isPresent but
  // leaves this field alone.
  traits.reserved = 0xDEADBEEF;
  ASSERT_EQ(x_.listmode_getTraits(h, &traits), 0);
  EXPECT_EQ(traits.traitsWord, 0x55u);
  EXPECT_EQ(traits.isPresent, 1);
  EXPECT_EQ(traits.reserved, 0xDEADBEEFu);

  uint32_t t = 99;
  ASSERT_EQ(x_.listmode_createConfigurationList(h, &t), 0);
  // Snooping on t records what the model captures up to the commit, and stopping stores it into t.
  ASSERT_EQ(x_.listmode_startCommitSnooping(h, t), 0);
  model_.snoop({0x10, 0x20});
  ASSERT_EQ(x_.listmode_commit(h), 0);
  ASSERT_EQ(x_.listmode_stopCommitSnooping(h, t), 0);
  uint64_t n = 0;
  // A null buffer asks only for the size: the two snooped words plus the word for the commit make
  // 3.
  ASSERT_EQ(x_.listmode_debugGetConfigurationList(h, t, nullptr, &n), 0);
  EXPECT_EQ(n, 3u);
  uint64_t words[3] = {};
  n = 1;
  // A capacity of 1 is too small for 3 words, so the call returns -52019, sets n to the 3 needed
  // and copies nothing.
  EXPECT_EQ(x_.listmode_debugGetConfigurationList(h, t, words, &n), -52019);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(words[0], 0u);

  ASSERT_EQ(x_.listmode_deployList(h, t), 0);
  ASSERT_EQ(x_.listmode_initiate(h), 0);
  // Initiate hands the deployed list to the FIFO: the two snooped words, then 4 in the top byte
  // for the commit.
  EXPECT_EQ(received(), (std::vector<uint64_t>{0x10, 0x20, uint64_t{4} << 56}));
  model_.setProgress(3, 1, true, false);
  uint64_t step = 0;
  bool done = false;
  ASSERT_EQ(x_.listmode_readStepInProgress(h, &step), 0);
  ASSERT_EQ(x_.listmode_readListIsDone(h, &done), 0);
  EXPECT_EQ(step, 3u);
  EXPECT_TRUE(done);
  ASSERT_EQ(x_.listmode_abort(h), 0);

  const int32_t zero = 0, one = 1;
  EXPECT_EQ(x_.listmode_deployCompositeListModeScheme(h, &zero), 0);
  // Scheme 0 is accepted, while scheme 1 gives -52002.
  EXPECT_EQ(x_.listmode_deployCompositeListModeScheme(h, &one), -52002);
  EXPECT_EQ(x_.listmode_sendMessage(h, 0xFFFFFFFF, 0xFFFFFFFF), 0);
  EXPECT_EQ(x_.listmode_sendExternalDeviceListCompileControlMessage(h, -7), 0);
  EXPECT_EQ(x_.listmode_deleteConfigurationList(h, t), 0);
  // Deleting the deployed list leaves nothing to initiate, hence kEmptyList.
  EXPECT_EQ(x_.listmode_initiate(h), lmtest::kEmptyList);
}

TEST_F(ListModeExports, ModuleWithoutListMode) {
  loadLibrary();
  // A default-constructed session has no list mode, and its address is passed as the handle
  // through the interface pointer.
  listmodehal::ListModeHALSession none;
  void* h = static_cast<listmodehal::ListModeHALInterface*>(&none);
  // Every field starts at 7, so a reset to 0 by getTraits is visible.
  ListModeTraits traits{7, 7, 7};
  ASSERT_EQ(x_.listmode_getTraits(h, &traits), 0);
  EXPECT_EQ(traits.isPresent, 0);
  EXPECT_EQ(traits.traitsWord, 0u);
  uint32_t t = 0;
  uint64_t v = 0;
  EXPECT_EQ(x_.listmode_createConfigurationList(h, &t), kNotPresent);
  EXPECT_EQ(x_.listmode_initiate(h), kNotPresent);
  EXPECT_EQ(x_.listmode_readIterationInProgress(h, &v), kNotPresent);
  // sendMessage still succeeds when the module has no list mode.
  EXPECT_EQ(x_.listmode_sendMessage(h, 1, 2), 0);

  void* out = nullptr;
  // open with *out null hands back the same handle; calling it again with out already set is
  // refused.
  EXPECT_EQ(x_.listmode_open("dev0", h, &out), 0);
  EXPECT_EQ(out, h);
  EXPECT_EQ(x_.listmode_open("dev0", h, &out), -52005);  // *sessionOut must be NULL on entry
  x_.listmode_close(out);
  x_.listmode_close(nullptr);
}

}  // namespace
