/*
 * Writes an error code and where it came from into the fixed-size platform status, and merges one
 * status into another, under the shared code precedence. Records shorter than the full size get
 * only the code.
 */
#include "platform/error/ApalStatus.h"

#include <cstring>

namespace nKXAPALS100 {
namespace {

// Copies text into a fixed field, zero-filling the rest; the last byte stays 0.
void copyField(char* field, size_t size, const char* text) {
  // A 12-character component in the 10-byte field keeps 9 characters and the final zero.
  size_t n = text ? strnlen(text, size) : 0;
  if (n > size) n = size;
  memcpy(field, text ? text : "", n);
  memset(field + n, 0, size - n);
  field[size - 1] = '\0';
}

}  // namespace

bool tStatus::setCode(int64_t newCode, const char* componentName, const char* fileName, uint64_t lineNumber) {
  if (!kxerr::codeTakes(code, newCode)) return false;
  code = newCode;
  if (structSize < kFullSize) return true;

  copyField(component, sizeof component, componentName);

  const size_t fileLength = fileName ? strlen(fileName) : 0;
  // A 150-character path keeps its first 49 characters, "..", and its last 49, which fills exactly
  // 100 bytes plus the terminator.
  if (fileLength > sizeof file - 1) {
    // Keep both ends of a long path: 49 + ".." + 49 characters.
    memcpy(file, fileName, 49);
    memcpy(file + 49, "..", 2);
    memcpy(file + 51, fileName + fileLength - 49, 49);
    file[100] = '\0';
  } else {
    copyField(file, sizeof file, fileName);
  }
  line = lineNumber;
  // A zero entry ends the extra list, and merge's copy stops at one.
  extra[0] = 0;
  return true;
}

bool tStatus::merge(const tStatus& other) {
  const bool otherFull = other.structSize >= kFullSize;
  const bool taken = otherFull ? setCode(other.code, other.component, other.file, other.line)
                               : setCode(other.code, "", "", 0);
  if (taken && otherFull && structSize >= kFullSize) {
    // Copies entries up to and including the first zero, at most all 10.
    for (size_t i = 0; i < 10; ++i) {
      extra[i] = other.extra[i];
      if (other.extra[i] == 0) break;
    }
  }
  return taken;
}

}  // namespace nKXAPALS100
