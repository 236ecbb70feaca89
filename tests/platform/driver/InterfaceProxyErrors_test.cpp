// The proxies over the real ioctl path into the simulated driver: transport failures,
// driver codes and their precedence in the caller's status.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "standins/driver/SimDriverTables.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/driver/StandaloneInterfaceProxies.h"

namespace {

using nKXAPALS100::tStatus;

class ProxyOverSimDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "varn_kx7402k", "0");
  }
  kxsim::SimDriver sim_;
  std::string path_;
};

// Each case: the status before the call, what the driver does, and the status after.
struct ErrorCase {
  const char* what;
  int64_t before;
  int injectErrno;     // 0: none
  int32_t driverCode;  // set by the handler, 0: none
  int64_t after;
  const char* component;  // expected component when the code changed
  bool resultWritten;
};

TEST_F(ProxyOverSimDriver, StatusPrecedenceTable) {
  // clang-format off
  const ErrorCase cases[] = {
    {"EBUSY maps to -52031",             0, 16,  0, -52031, "internal_", false},
    {"errno above 130 maps to -52008",   0, 131, 0, -52008, "internal_", false},
    {"transport error replaces warning", 4, 16,  0, -52031, "internal_", false},
    {"driver error taken over 0",        0, 0, -1074097800, -1074097800, "kx7402hal", true},
    {"driver error replaces warning",    1, 0, -1074097800, -1074097800, "kx7402hal", true},
    {"driver warning taken over 0",      0, 0, 7, 7, "kx7402hal", true},
    {"warning kept over driver warning", 5, 0, 7, 5, "", true},
    {"driver code 0 keeps the warning",  5, 0, 0, 5, "", true},
  };
  // clang-format on
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clearCalls();
    sim_.clearInjections();
    sim_.setHandler(0x42, 26, [&](kxsim::Call& call) {
      call.out<uint32_t>(0, 0x12345678u);
      return c.driverCode;
    });
    if (c.injectErrno != 0) sim_.injectErrno(0x42, 26, c.injectErrno);

    vrkhal::tInterfaceProxy_kx7402k proxy;
    tStatus status;
    proxy.open(path_.c_str(), status);
    ASSERT_EQ(status.code, 0);
    status.code = c.before;
    uint32_t value = 1;
    proxy.rfplat_getDriverAttribute(3, 1, value, status);

    EXPECT_EQ(status.code, c.after);
    if (c.after != c.before) {
      EXPECT_STREQ(status.component, c.component);
      if (std::strcmp(c.component, "kx7402hal") == 0) {
        EXPECT_STREQ(status.file, "tInterfaceProxy_kx7402k");
        EXPECT_EQ(status.line, 803u);
      }
    }
    EXPECT_EQ(value, c.resultWritten ? 0x12345678u : 1u);
    const auto calls = sim_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0x0020421Au);
    // The caller's status code is the last input field: 0 or a warning.
    int32_t sentStatus = -99;
    ASSERT_EQ(calls[0].input.size(), 12u);
    std::memcpy(&sentStatus, calls[0].input.data() + 8, 4);
    EXPECT_EQ(sentStatus, static_cast<int32_t>(c.before));
  }
}

TEST_F(ProxyOverSimDriver, OverstatedByteCountDoesNotFailTheMethod) {
  // The driver claims far more output bytes than the 8-byte block: the method still takes
  // the result and the driver's own code.
  sim_.setHandler(0x42, 26, [](kxsim::Call& call) {
    call.out<uint32_t>(0, 0x12345678u);
    call.bytesReturned = 0xFFFFFFFFull;
    return 7;
  });
  vrkhal::tInterfaceProxy_kx7402k proxy;
  tStatus status;
  proxy.open(path_.c_str(), status);
  ASSERT_EQ(status.code, 0);
  uint32_t value = 1;
  proxy.rfplat_getDriverAttribute(3, 1, value, status);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(status.code, 7);
  EXPECT_STREQ(status.component, "kx7402hal");
  EXPECT_EQ(status.line, 803u);
}

TEST_F(ProxyOverSimDriver, WarningThenErrorAcrossCalls) {
  vrkhal::tInterfaceProxy_kx7402k proxy;
  tStatus status;
  proxy.open(path_.c_str(), status);
  sim_.injectWarning(0x57, 15, 9);
  sim_.injectDriverCode(0x57, 4, -1074097800);
  proxy.RFConfigV1_open(0, status);
  EXPECT_EQ(status.code, 9);
  EXPECT_EQ(status.line, 1280u);
  uint8_t entries[16] = {};
  proxy.RFConfigV1_setGains(entries, 2, status);
  EXPECT_EQ(status.code, -1074097800);
  EXPECT_EQ(status.line, 972u);
  // Now the status holds an error: nothing more is sent.
  proxy.RFConfigV1_open(0, status);
  const auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 2u);
  // The second call carried the warning and the gain entries (2 of 8 bytes).
  int32_t sentStatus = 0;
  std::memcpy(&sentStatus, calls[1].input.data() + 12, 4);
  EXPECT_EQ(sentStatus, 9);
  ASSERT_EQ(calls[1].buffers.size(), 1u);
  EXPECT_EQ(calls[1].buffers[0].size(), 16u);
}

TEST_F(ProxyOverSimDriver, ClosedProxyFailsWithBadDescriptorAndKeepsOutputs) {
  vrkhal::tInterfaceProxy_kx7402k proxy;
  tStatus status;
  uint32_t policy = 42;
  proxy.reservation_findReservationPolicyID("text", 4, policy, status);
  EXPECT_EQ(status.code, -52006);
  EXPECT_STREQ(status.component, "internal_");  // the record keeps 9 characters
  EXPECT_EQ(policy, 42u);
  EXPECT_EQ(sim_.callCount(), 0u);
}

TEST_F(ProxyOverSimDriver, StandaloneProxiesReportTheirOwnHeaderAndLine) {
  struct Case {
    const char* file;
    uint64_t line;
  };
  sim_.injectDriverCode(0x80, 1, -1074097800);
  sim_.injectDriverCode(0x85, 3, -1074097800);
  sim_.injectDriverCode(0x42, 12, -1074097800);
  sim_.injectDriverCode(0x80, 1, -1074097800);

  tStatus s1, s2, s3, s4;
  vrkhal::tInterfaceProxy_routing routing;
  routing.open(path_.c_str(), s1);
  uint32_t count = 0;
  EXPECT_EQ(routing.routing_calculateRoute(1, nullptr, 0, nullptr, 0, 0, nullptr, count, s1), 0u);
  EXPECT_STREQ(s1.file, "tInterfaceProxy_routing");
  EXPECT_EQ(s1.line, 97u);

  vrkhal::tInterfaceProxy_visapxipluginapalcodegen visa;
  visa.open(path_.c_str(), s2);
  visa.visapxipluginapalcodegen_blockWrite(0, 0, 4, 0, nullptr, 0, 0, s2);
  EXPECT_STREQ(s2.file, "tInterfaceProxy_visapxipluginapalcodegen");
  EXPECT_EQ(s2.line, 153u);

  auto rfplat = std::make_shared<vrkhal::tInterfaceProxy_rfplat>();
  rfplat->open(path_.c_str(), s3);
  std::shared_ptr<vrkhal::iInterfaceProxy_rfplat> part = rfplat;
  part->rfplat_resetDevice(s3);
  EXPECT_STREQ(s3.file, "tInterfaceProxy_rfplat");
  EXPECT_EQ(s3.line, 406u);

  vrkhal::tInterfaceProxy_kx7402k module;
  module.open(path_.c_str(), s4);
  module.routing_calculateRoute(1, nullptr, 0, nullptr, 0, 0, nullptr, count, s4);
  EXPECT_STREQ(s4.file, "tInterfaceProxy_kx7402k");
  EXPECT_EQ(s4.line, 2934u);
  for (const tStatus* s : {&s1, &s2, &s3, &s4}) {
    EXPECT_EQ(s->code, -1074097800);
    EXPECT_STREQ(s->component, "kx7402hal");
  }
}

TEST(StandaloneProxyLife, NeverOpenedProxyClosesNothing) {
  // Destroying a never-opened proxy must not close descriptor -1 or any other.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  { vrkhal::tInterfaceProxy_routing routing; }
  { vrkhal::tInterfaceProxy_kx7402k module; }
  EXPECT_EQ(::write(fds[1], "x", 1), 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
