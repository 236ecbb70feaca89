// mmhead_open, mmhead_close and the handle check of the registration: argument checks in
// their order, the two ways of naming the device file, and the transport's failure.
#include <cstdint>
#include <string>
#include <vector>

#include "MmHeadTestSupport.h"

namespace {

using mmheadtest::MmHeadFixture;

void* const kSentinel = reinterpret_cast<void*>(uintptr_t{0x5E55});

TEST_F(MmHeadFixture, OpenRefusesBadArguments) {
  const std::string noMember = R"({"device": ")" + path_ + R"("})";
  const std::string notAString = R"({"deviceInterfacePath": 7})";
  struct Case {
    const char* name;
    const char* resource;
    const char* options;
    bool withOut;
    void* afterwards;  // what *sessionOut holds after the call
  };
  const std::vector<Case> cases = {
      {"resource NULL", nullptr, nullptr, true, kSentinel},
      {"resource empty", "", nullptr, true, kSentinel},
      {"options not empty", path_.c_str(), "x", true, kSentinel},
      {"sessionOut NULL", path_.c_str(), nullptr, false, nullptr},
      // Past the checks, *sessionOut is cleared first.
      {"JSON without the member", noMember.c_str(), nullptr, true, nullptr},
      {"member not a string", notAString.c_str(), "", true, nullptr},
      {"neither a path nor JSON", "dev0", nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = kSentinel;
    EXPECT_EQ(x_.open(c.resource, c.options, c.withOut ? &out : nullptr), -52005);
    if (c.withOut) {
      EXPECT_EQ(out, c.afterwards);
    }
  }
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
}

TEST_F(MmHeadFixture, OpensOnAPathOrOnTheJsonMemberAndOverwritesTheOutPointer) {
  // The device file's name holds backslashes, escaped in JSON.
  std::string escaped;
  for (char ch : path_) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  const std::string json = R"({"DeviceInterfacePATH": ")" + escaped + R"("})";
  for (const std::string& resource : {path_, json}) {
    SCOPED_TRACE(resource);
    void* session = kSentinel;
    ASSERT_EQ(x_.open(resource.c_str(), "", &session), 0);
    EXPECT_NE(session, nullptr);
    EXPECT_NE(session, kSentinel);
    x_.close(session);
  }
  // Opening starts nothing: no socket, no thread, no registration.
  EXPECT_TRUE(kxsim::netlinkSockets().empty());
  EXPECT_EQ(mmheadtest::readerThreads(), 0u);
  EXPECT_TRUE(kxsim::notificationRegistrations().empty());
  EXPECT_TRUE(kxsim::notificationUnregistrations().empty());
}

TEST_F(MmHeadFixture, MissingDeviceFileGivesTheTransportCodeAndNoSession) {
  void* session = kSentinel;
  const int32_t code = x_.open("/dev/kx/absent", nullptr, &session);
  EXPECT_LT(code, 0);
  EXPECT_NE(code, -52005);
  EXPECT_EQ(session, nullptr);
}

TEST_F(MmHeadFixture, NullHandles) {
  x_.close(nullptr);
  EXPECT_EQ(x_.registerCallback(
                nullptr, [](void*, uint32_t, uint8_t) {}, nullptr),
            -52005);
}

}  // namespace
