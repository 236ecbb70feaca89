// The graphical environment's FPGA library and the bitfile-contents library are absent
// (KXTEST_LIBRARIES_PRESENT 0) or present without one of their functions (1): the FPGA
// session then opens and closes through the FPGA interface library, and no contents are known.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "module/fpga/AutoFpgaSession.h"
#include "standins/kxfpga/KxFpgaControl.h"
#if KXTEST_LIBRARIES_PRESENT
#include "standins/bitfilecontents/BitfileContentsControl.h"
#include "standins/kxfpgakr/KxFpgaKrControl.h"
#endif

// One suite name per build, so the two executables' tests (and their environments) stay apart.
#if KXTEST_LIBRARIES_PRESENT
#define KXTEST_SUITE AutoFpgaSessionMissingFunction
#else
#define KXTEST_SUITE AutoFpgaSessionAbsent
#endif

namespace {

using kx7402hal::AutoFpgaSession;

TEST(KXTEST_SUITE, GraphicalFlagUsesTheFpgaInterfaceLibrary) {
  kxfpgasim::reset();
#if KXTEST_LIBRARIES_PRESENT
  kxfpgakrsim::reset();
#else
  ASSERT_EQ(dlopen(kx7402hal::kGraphicalFpgaLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
#endif
  for (bool fromContents : {true, false}) {
    kxfpgasim::clearCalls();
    {
      std::unique_ptr<AutoFpgaSession> session;
      if (fromContents)
        session =
            std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromContents, "RIO0", "<Bitfile/>", true);
      else
        session = std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromPath, "RIO0", "/b.kxbit", true);
      EXPECT_EQ(session->getSession(), kxfpgasim::lastSession());
    }
    const auto calls = kxfpgasim::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "KxFpgaDll_Open");
    EXPECT_EQ(calls[0].args[3], fromContents ? 0xD8000000u : 0x98000000u);
    EXPECT_EQ(calls[1].function, "KxFpgaDll_Close");
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{kxfpgasim::lastSession(), 1}));
  }
  EXPECT_TRUE(kxfpgasim::openSessions().empty());
#if KXTEST_LIBRARIES_PRESENT
  EXPECT_TRUE(kxfpgakrsim::calls().empty());
#endif
}

TEST(KXTEST_SUITE, NoBitfileContentsWithoutTheContentsFunction) {
#if KXTEST_LIBRARIES_PRESENT
  kxbfcsim::reset();
  kxbfcsim::setContents("RIO0", "<Bitfile/>");
#endif
  EXPECT_EQ(kx7402hal::fetchBitfileContents("RIO0", false), nullptr);
  EXPECT_EQ(kx7402hal::fetchBitfileContents("RIO0", true), nullptr);
#if KXTEST_LIBRARIES_PRESENT
  EXPECT_TRUE(kxbfcsim::calls().empty());
#else
  EXPECT_EQ(dlopen(kx7402hal::kBitfileContentsLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
#endif
}

}  // namespace
