// The streaming library missing as a whole (KXTEST_P2P_CASE 0) or without its registration
// entry (1): endpoints cannot register, every call tries the load again, and the process
// still exits cleanly.
#include <gtest/gtest.h>

#include "fpga/session/P2PEndpointSession.h"
#include "fpga/session/StreamingLibrary.h"

#ifndef KXTEST_P2P_CASE
#error "KXTEST_P2P_CASE: 0 absent, 1 without the registration entry"
#endif

namespace {

kxzel::NamedFifo peerChannel() {
  const kxzel::Type u16(kxzel::ElementType::U16, 16, 2, false, 16);
  kxzel::NamedFifo fifo("P", kxzel::FifoDescriptor(1, 3, u16), 2, 16, true, "B");
  fifo.writeWindowSize = 4096;
  return fifo;
}

TEST(StreamingLibraryMissing, RegistrationFailsWithTheLibraryCode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(kxzel::loadStreamingSymbol(kxzel::kRegisterEndpointSymbol), nullptr);
    EXPECT_EQ(kxzel::loadStreamingSymbol(kxzel::kUnregisterEndpointSymbol) != nullptr, KXTEST_P2P_CASE == 1);
    int32_t code = 0;
    try {
      kxzel::P2PEndpointSession endpoint(peerChannel(), nullptr, nullptr);
    } catch (const kxerr::Exception& e) {
      code = e.status.code;
    }
    EXPECT_EQ(code, -308001);
  }
}

}  // namespace
