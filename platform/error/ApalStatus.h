// The 216-byte platform status filled by every platform service and driver call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nKXAPALS100 {

struct tStatus {
  static constexpr uint64_t kFullSize = 216;
  static constexpr int64_t kMemoryFull = -52000;
  static constexpr int64_t kSoftwareFault = -52003;
  static constexpr int64_t kInvalidParameter = -52005;
  static constexpr int64_t kResourceNotFound = -52006;
  static constexpr int64_t kOperationTimedOut = -52007;
  static constexpr int64_t kEndOfData = -52012;

  uint64_t structSize = kFullSize;
  int64_t code = 0;
  char component[10] = {};
  char file[101] = {};
  uint64_t line = 0;
  uint64_t extra[10] = {};

  // Applies the code precedence; when taken on a full-size record, stores the details.
  bool setCode(int64_t newCode, const char* componentName, const char* fileName, uint64_t lineNumber);
  bool merge(const tStatus& other);
  int64_t getCode() const { return code; }
  bool isFatal() const { return code < 0; }
  bool isNotFatal() const { return code >= 0; }
};

static_assert(sizeof(tStatus) == 216, "platform status size");
static_assert(offsetof(tStatus, structSize) == 0, "structSize offset");
static_assert(offsetof(tStatus, code) == 8, "code offset");
static_assert(offsetof(tStatus, component) == 16, "component offset");
static_assert(offsetof(tStatus, file) == 26, "file offset");
static_assert(offsetof(tStatus, line) == 128, "line offset");
static_assert(offsetof(tStatus, extra) == 136, "extra offset");

}  // namespace nKXAPALS100

namespace kxerr {
// Precedence shared by both status kinds: a code is taken over 0, or over a
// warning when the new code is an error; an error is never replaced.
constexpr bool codeTakes(int64_t current, int64_t next) {
  return current == 0 ? next != 0 : (current > 0 && next < 0);
}
}  // namespace kxerr
