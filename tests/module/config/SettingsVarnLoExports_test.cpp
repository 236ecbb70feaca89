// The settingsHal_ and varnLo_ exports of the loaded deliverable over sessions built here on
// the simulated driver: blocks as the driver receives them, the status-pointer rules (NULL
// status, precedence, check detail) and the error paths.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module/ModuleTestSupport.h"
#include "module/config/SettingsHALSession.h"
#include "module/config/varnLoHalSession.h"
#include "settingsHal.h"
#include "varnLo.h"

namespace {

// Name a group of simulated driver requests for injected results and handlers. The second argument
// of those calls matches the last byte of the export's request in BlocksAsTheDriverReceivesThem:
// request 6 and 0xC0205C06 both belong to waitUntilSettled, and request 1 and 0xC0205C01 both
// belong to varnLo_deploy.
constexpr uint8_t kSettings = 0x5B;
constexpr uint8_t kVarnLo = 0x5C;

// The X-macro names each export once, and KXMODTEST_EXPORTS turns the list into members, so each
// listed name can be called as x_.name once loadDeliverable has filled them in.
struct Exports {
#define SVTEST_ALL(X)                                                                                  \
  X(settingsHal_open)                                                                                  \
  X(settingsHal_close) X(settingsHal_deploy) X(settingsHal_sendMessage) X(varnLo_open) X(varnLo_close) \
      X(varnLo_sendMessage) X(varnLo_deploy) X(varnLo_checkStatus) X(varnLo_checkStatusWithContext)    \
          X(varnLo_waitUntilSettled)
  KXMODTEST_EXPORTS(SVTEST_ALL)
};

// Stores the low size bytes of value at offset and grows the buffer when it is too short. Copying
// the leading bytes of a uint64_t gives its low bytes only on a little-endian host, and the
// expected blocks below assume that. For example, put(b, 8, 4, 4) writes 04 00 00 00 into bytes 8
// to 11.
void put(std::vector<uint8_t>& b, size_t offset, uint64_t value, size_t size) {
  if (b.size() < offset + size) b.resize(offset + size);
  std::memcpy(b.data() + offset, &value, size);
}

using kxmodtest::CallerStatus;

class SettingsVarnLoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated device and its proxy must exist first, because both sessions are built on that
    // proxy. ASSERT_NO_FATAL_FAILURE ends SetUp as soon as either helper fails.
    ASSERT_NO_FATAL_FAILURE(kxmodtest::openSimulatedDevice(sim_, path_, proxy_));
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, x_));
    // Both sessions share the one proxy, each through a shared_ptr to its own interface type.
    // SessionLifetimes counts these holders through use_count.
    settings_ = std::make_unique<settingshal::SettingsHALSession>(
        std::shared_ptr<vrkhal::iInterfaceProxy_settingsHal>(proxy_));
    lo_ = std::make_unique<varnLo::varnLoHalSession>(std::shared_ptr<vrkhal::iInterfaceProxy_varnLo>(proxy_));
  }
  // The sessions are released first and the library last, after every export that used them.
  void TearDown() override {
    settings_.reset();
    lo_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }

  kxsim::SimDriver sim_;
  std::string path_;
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy_;
  std::unique_ptr<settingshal::SettingsHALSession> settings_;
  std::unique_ptr<varnLo::varnLoHalSession> lo_;
  void* lib_ = nullptr;
  Exports x_;
};

TEST_F(SettingsVarnLoFixture, BlocksAsTheDriverReceivesThem) {
  // Serves only as a non-null address. The deploy and sendMessage blocks carry that address in
  // their first eight bytes.
  const uint8_t data[4] = {};
  struct Case {
    const char* name;
    std::function<void(kxerr_Status*)> call;
    uint32_t request;
    std::vector<uint8_t> input;
  };
  std::vector<Case> cases;
  {
    // The block is 16 bytes: the data pointer at 0, the count at 8, and four bytes left at zero
    // after the count.
    std::vector<uint8_t> b(16, 0);
    put(b, 0, reinterpret_cast<uintptr_t>(data), 8);
    put(b, 8, 0xFFFFFFFFu, 4);  // the largest count the block carries, whole
    cases.push_back(
        {"settingsHal_deploy",
         [&](kxerr_Status* s) { x_.settingsHal_deploy(settings_.get(), data, 0xFFFFFFFFull, s); },
         0xC0205B00u, b});
  }
  {
    // The block is 48 bytes. The pointer sits at 0, count 4 at 8 and 0xC3 at 12, the first 64-bit
    // argument at 16, and 0xE5 at 24 with four zero bytes after it. The second 64-bit argument
    // sits at 32 and 0x77 at 40, leaving the last four bytes zero.
    std::vector<uint8_t> b(48, 0);
    put(b, 0, reinterpret_cast<uintptr_t>(data), 8);
    put(b, 8, 4, 4);
    put(b, 12, 0xC3, 4);
    put(b, 16, 0x1122334455667788ull, 8);
    put(b, 24, 0xE5, 4);
    put(b, 32, 0x0102030405060708ull, 8);
    put(b, 40, 0x77, 4);
    cases.push_back({"settingsHal_sendMessage",
                     [&](kxerr_Status* s) {
                       x_.settingsHal_sendMessage(settings_.get(), data, 4, 0xC3, 0x1122334455667788ull, 0xE5,
                                                  0x0102030405060708ull, 0x77, s);
                     },
                     0xC0205B01u, b});
  }
  {
    // One 64-bit field is followed by three 32-bit fields at 8, 12 and 16, and the 24-byte size
    // leaves bytes 20 to 23 at zero.
    std::vector<uint8_t> b(24, 0);
    put(b, 0, 0xA1A2A3A4A5A6A7A8ull, 8);
    put(b, 8, 2, 4);
    put(b, 12, 3, 4);
    put(b, 16, 4, 4);
    cases.push_back(
        {"varnLo_sendMessage",
         [&](kxerr_Status* s) { x_.varnLo_sendMessage(lo_.get(), 0xA1A2A3A4A5A6A7A8ull, 2, 3, 4, s); },
         0xC0205C00u, b});
  }
  {
    std::vector<uint8_t> b(16, 0);
    // Both 32-bit halves are non-zero, so a value cut to either half would not match the block.
    put(b, 0, 0xFFFFFFFF00000001ull, 8);
    cases.push_back({"varnLo_deploy",
                     [&](kxerr_Status* s) { x_.varnLo_deploy(lo_.get(), 0xFFFFFFFF00000001ull, s); },
                     0xC0205C01u, b});
  }
  {
    // The 64-bit arguments 1 and 3 sit at 0 and 16, and the 32-bit argument 2 sits at 8 with four
    // zero bytes before offset 16. Arguments 4 and 5 share the eight bytes at 24, which makes the
    // block 40 bytes.
    std::vector<uint8_t> b(40, 0);
    put(b, 0, 1, 8);
    put(b, 8, 2, 4);
    put(b, 16, 3, 8);
    put(b, 24, 4, 4);
    put(b, 28, 5, 4);
    cases.push_back({"varnLo_checkStatus",
                     [&](kxerr_Status* s) { x_.varnLo_checkStatus(lo_.get(), 1, 2, 3, 4, 5, s); },
                     0xC0205C04u, b});
  }
  {
    // The same layout continues with a third 64-bit field at 32 and two 32-bit fields at 40 and
    // 44, giving 56 bytes.
    std::vector<uint8_t> b(56, 0);
    put(b, 0, 1, 8);
    put(b, 8, 2, 4);
    put(b, 16, 3, 8);
    put(b, 24, 4, 4);
    put(b, 32, 5, 8);
    put(b, 40, 6, 4);
    put(b, 44, 7, 4);
    cases.push_back(
        {"varnLo_checkStatusWithContext",
         [&](kxerr_Status* s) { x_.varnLo_checkStatusWithContext(lo_.get(), 1, 2, 3, 4, 5, 6, 7, s); },
         0xC0205C05u, b});
  }
  {
    std::vector<uint8_t> b(24, 0);
    put(b, 0, 9, 8);
    put(b, 8, 10, 4);
    put(b, 12, 11, 4);
    cases.push_back({"varnLo_waitUntilSettled",
                     [&](kxerr_Status* s) { x_.varnLo_waitUntilSettled(lo_.get(), 9, 10, 11, s); },
                     0xC0205C06u, b});
  }
  // Each case runs twice. With a status it must send exactly one request, with that request's code
  // and byte-for-byte input; with a NULL status it must send none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first means only this case's call is counted, not those of the cases before it.
    sim_.clearCalls();
    CallerStatus status;
    c.call(&status);
    EXPECT_EQ(status.code, 0);
    const auto calls = sim_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, c.request);
    EXPECT_EQ(calls[0].input, c.input);

    sim_.clearCalls();
    c.call(nullptr);
    EXPECT_EQ(sim_.callCount(), 0u) << "a NULL status does nothing at all";
  }
}

// Null data with a count of 0 is passed on, so two calls reach the driver. Null data with a
// non-zero count, or a null session, is refused with -52005 before anything is sent.
TEST_F(SettingsVarnLoFixture, SettingsArgumentChecks) {
  CallerStatus status;
  x_.settingsHal_deploy(settings_.get(), nullptr, 0, &status);
  x_.settingsHal_sendMessage(settings_.get(), nullptr, 0, 0, 0, 0, 0, 0, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(sim_.callCount(), 2u) << "no data with a count of 0 is passed on";

  sim_.clearCalls();
  CallerStatus refused;
  x_.settingsHal_deploy(settings_.get(), nullptr, 1, &refused);
  EXPECT_EQ(refused.code, -52005);
  EXPECT_NE(refused.json().find("\"error_constant\""), std::string::npos);
  EXPECT_NE(refused.json().find("\"component\":\"kx7402hal\""), std::string::npos) << refused.json();
  // The refusal's JSON carries the component field but not the word "settings".
  EXPECT_EQ(refused.json().find("settings"), std::string::npos) << "no parameter name is written";
  CallerStatus refusedMessage;
  x_.settingsHal_sendMessage(settings_.get(), nullptr, 2, 0, 0, 0, 0, 0, &refusedMessage);
  EXPECT_EQ(refusedMessage.code, -52005);
  CallerStatus noHandle;
  x_.settingsHal_deploy(nullptr, nullptr, 0, &noHandle);
  EXPECT_EQ(noHandle.code, -52005);
  // With a NULL status the export returns even though every other argument is also wrong, so the
  // status check comes before the argument checks.
  x_.settingsHal_deploy(nullptr, nullptr, 1, nullptr);
  EXPECT_EQ(sim_.callCount(), 0u);
}

// The driver's block holds the count in 32 bits: a larger count is refused before anything
// is sent, rather than deploying its low 32 bits (2^32 + 1 would deploy one setting).
TEST_F(SettingsVarnLoFixture, DeployRefusesCountsBeyond32Bits) {
  const uint8_t data[4] = {};
  // 2^32 is the first count the 32-bit field cannot hold, 2^32 + 1 has low bits equal to 1, and
  // all ones is the largest count possible.
  for (const uint64_t count : {uint64_t{1} << 32, (uint64_t{1} << 32) + 1, ~uint64_t{0}}) {
    SCOPED_TRACE(count);
    CallerStatus status;
    x_.settingsHal_deploy(settings_.get(), data, count, &status);
    EXPECT_EQ(status.code, -52003);
    EXPECT_NE(status.json().find("\"component\":\"kx7402hal\""), std::string::npos) << status.json();
    EXPECT_NE(status.json().find("SettingsHALSession"), std::string::npos) << status.json();
  }
  EXPECT_EQ(sim_.callCount(), 0u);
  // Without an interface, the missing interface is what is reported.
  settingshal::SettingsHALSession orphan(nullptr);
  CallerStatus status;
  x_.settingsHal_deploy(&orphan, data, uint64_t{1} << 32, &status);
  EXPECT_EQ(status.code, -52006);
}

TEST_F(SettingsVarnLoFixture, DriverResultsIntoTheStatus) {
  // A driver error with the proxy's site.
  sim_.injectDriverCode(kSettings, 0, -1074097800);
  CallerStatus failed;
  x_.settingsHal_deploy(settings_.get(), nullptr, 0, &failed);
  EXPECT_EQ(failed.code, -1074097800);
  EXPECT_NE(failed.json().find("tInterfaceProxy_kx7402k"), std::string::npos) << failed.json();

  // A warning is not reported.
  sim_.injectWarning(kSettings, 1, 5);
  CallerStatus warned;
  x_.settingsHal_sendMessage(settings_.get(), nullptr, 0, 0, 0, 0, 0, 0, &warned);
  EXPECT_EQ(warned.code, 0);

  // The transport's errno.
  sim_.injectErrno(kVarnLo, 1, EBUSY);
  CallerStatus transport;
  x_.varnLo_deploy(lo_.get(), 1, &transport);
  EXPECT_EQ(transport.code, -52031);

  // An earlier error stays with its detail; an earlier warning gives way.
  CallerStatus earlier;
  // This call gives earlier the -52005 of a null handle. The next call on a real session still
  // reaches the driver, but its injected error replaces neither that code nor its JSON.
  x_.varnLo_deploy(nullptr, 1, &earlier);
  const std::string detail = earlier.json();
  sim_.injectDriverCode(kVarnLo, 1, -1074097800);
  sim_.clearCalls();
  x_.varnLo_deploy(lo_.get(), 1, &earlier);
  EXPECT_EQ(sim_.callCount(), 1u) << "the operation still runs";
  EXPECT_EQ(earlier.code, -52005);
  EXPECT_EQ(earlier.json(), detail);
  CallerStatus warning;
  // A positive code stands as a warning here, and the driver's error overwrites it.
  warning.code = 9;
  sim_.injectDriverCode(kVarnLo, 1, -1074097800);
  x_.varnLo_deploy(lo_.get(), 1, &warning);
  EXPECT_EQ(warning.code, -1074097800);
}

TEST_F(SettingsVarnLoFixture, WaitUntilSettledResult) {
  // The handler writes 7 into the first output byte of request 6 and returns 0, so the call
  // succeeds and the export returns that byte.
  sim_.setHandler(kVarnLo, 6, [](kxsim::Call& c) {
    c.out<uint8_t>(0, 7);
    return 0;
  });
  CallerStatus status;
  EXPECT_EQ(x_.varnLo_waitUntilSettled(lo_.get(), 1, 2, 3, &status), 7u);
  // With a NULL status, or a null session as well, the export returns 0 without calling the
  // driver.
  EXPECT_EQ(x_.varnLo_waitUntilSettled(lo_.get(), 1, 2, 3, nullptr), 0u);
  EXPECT_EQ(x_.varnLo_waitUntilSettled(nullptr, 1, 2, 3, nullptr), 0u);

  // When the driver fails, 0 is returned even though the handler set above still writes 7.
  sim_.injectDriverCode(kVarnLo, 6, -1074097800);
  CallerStatus failed;
  EXPECT_EQ(x_.varnLo_waitUntilSettled(lo_.get(), 1, 2, 3, &failed), 0u)
      << "a failed call's result is not returned";
  EXPECT_EQ(failed.code, -1074097800);
  CallerStatus noHandle;
  EXPECT_EQ(x_.varnLo_waitUntilSettled(nullptr, 1, 2, 3, &noHandle), 0u);
  EXPECT_EQ(noHandle.code, -52005);
}

// varnLo_open returns the session it was given as the handle, or nullptr when the status is NULL.
// settingsHal_open instead writes the handle through its output pointer and refuses an output that
// already holds a handle, leaving it unchanged.
TEST_F(SettingsVarnLoFixture, OpensAndCloses) {
  CallerStatus status;
  EXPECT_EQ(x_.varnLo_open("ai/0", lo_.get(), &status), lo_.get());
  EXPECT_EQ(x_.varnLo_open("ai/0", lo_.get(), nullptr), nullptr);
  void* out = nullptr;
  x_.settingsHal_open("ai/0", settings_.get(), &out, &status);
  EXPECT_EQ(out, settings_.get());
  EXPECT_EQ(status.code, 0);
  x_.settingsHal_open("ai/0", settings_.get(), &out, &status);
  EXPECT_EQ(status.code, -52005) << "*sessionOut must be NULL";
  EXPECT_EQ(out, settings_.get());
  CallerStatus nullOut;
  x_.settingsHal_open("ai/0", settings_.get(), nullptr, &nullOut);
  EXPECT_EQ(nullOut.code, -52005);
  out = nullptr;
  x_.settingsHal_open("ai/0", settings_.get(), &out, nullptr);
  // With a NULL status, settingsHal_open leaves the output null.
  EXPECT_EQ(out, nullptr);
  x_.settingsHal_close(settings_.get());
  x_.settingsHal_close(nullptr);
  x_.varnLo_close(lo_.get());
  x_.varnLo_close(nullptr);
  // Neither open nor close sends a request, and close accepts a null session.
  EXPECT_EQ(sim_.callCount(), 0u);
}

TEST_F(SettingsVarnLoFixture, SessionLifetimes) {
  // Resetting settings_ must drop exactly one holder of the proxy, the one that session held.
  const long before = proxy_.use_count();
  settings_.reset();
  EXPECT_EQ(proxy_.use_count(), before - 1) << "the proxy lives on for the other holders";
  EXPECT_EQ(sim_.callCount(), 0u) << "destruction sends nothing";

  // A session without an interface refuses every operation with -52006.
  settings_ = std::make_unique<settingshal::SettingsHALSession>(nullptr);
  CallerStatus status;
  x_.settingsHal_deploy(settings_.get(), nullptr, 0, &status);
  EXPECT_EQ(status.code, -52006);
  CallerStatus message;
  x_.settingsHal_sendMessage(settings_.get(), nullptr, 0, 0, 0, 0, 0, 0, &message);
  EXPECT_EQ(message.code, -52006);
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
