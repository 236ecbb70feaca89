// The query-library binding where the library is absent, lacks its last entry point, or
// refuses every session; one source, built once per case, each run with only that folder on
// the loader path (KXTEST_QPXI_CASE: 0 absent, 1 without cancelWaitForInvalidation,
// 2 sessions refused).
#include <gtest/gtest.h>

#include <string>

#include "fpga/discovery/QPxiLibrary.h"
#include "platform/error/Exception.h"

namespace {

[[maybe_unused]] std::string detailOf(const kxerr_Status& status) {
  return status.json != nullptr ? status.json : "";
}

TEST(QPxiFallback, BindingReportsWhatIsMissing) {
  kxerr_Status status = kxerr::freshStatus();
  kxzel::QPxiLibrary library(status);
#if KXTEST_QPXI_CASE == 0
  EXPECT_EQ(status.code, -52005);
  EXPECT_NE(detailOf(status).find("\"kxdynlib_debug\":{\"debug\":\"failed to kxdynlib_load library\","
                                  "\"path\":\"libkxqpxi.so.1\"}"),
            std::string::npos)
      << detailOf(status);
  EXPECT_FALSE(library.isLoaded());
  for (size_t i = 0; i < kxqpxi::kEntryPointCount; ++i) EXPECT_EQ(library.entryPoint(i), nullptr);
  EXPECT_FALSE(library.isAvailable());
#elif KXTEST_QPXI_CASE == 1
  EXPECT_EQ(status.code, -52005);
  EXPECT_NE(detailOf(status).find("\"kxdynlib_symbol\":\"kxqpxi_cancelWaitForInvalidation\""),
            std::string::npos)
      << detailOf(status);
  for (size_t i = 0; i + 1 < kxqpxi::kEntryPointCount; ++i) EXPECT_NE(library.entryPoint(i), nullptr) << i;
  EXPECT_EQ(library.entryPoint(kxqpxi::kEntryPointCount - 1), nullptr);
  EXPECT_FALSE(library.isAvailable());
#else
  EXPECT_EQ(status.code, 0);
  ASSERT_TRUE(library.isAvailable());
  int32_t code = 0;
  try {
    kxqpxi::Session session(0, &library);
  } catch (const kxerr::ExceptionBase& error) {
    code = error.status.code;
  }
  EXPECT_EQ(code, -4);  // the refusing build's own code
#endif
  kxerr::releaseStatus(status);
}

}  // namespace
