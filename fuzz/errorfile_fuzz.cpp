// Fuzzes the error-file parser: the input is read as a file from an exact-size heap copy,
// once for each of several wanted codes. A description found must be free of trailing line
// ends, and a failure must leave no description.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/error/Status.h"
#include "translator/kxxlator/krErrorsParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) return 0;
  std::memcpy(copy, data, size);
  const int32_t wanted[] = {0, 1, -1, 16, INT32_MIN, INT32_MAX, static_cast<int32_t>(0xBFFA8714u)};
  for (int32_t code : wanted) {
    FILE* file = fmemopen(copy, size, "r");
    if (file == nullptr) break;
    kxerr_Status status = kxerr::freshStatus();
    kxhtl::StatusString result;
    kxxlator::krErrorsParser::findDescriptionInStream(file, code, result, status);
    fclose(file);
    if (status.code < 0 && !result.empty()) std::abort();
    if (!result.empty()) {
      const char last = result.c_str()[result.size() - 1];
      if (last == '\r' || last == '\n') std::abort();
    }
    kxerr::releaseStatus(status);
  }
  std::free(copy);
  return 0;
}
