// Small text helpers of the platform layer.
#pragma once

#include <cstddef>

#include "platform/error/ApalStatus.h"

namespace kxapal {

// Appends as much of `text` as fits after the NUL of `destination` (a buffer of
// `size` bytes), keeping the result NUL-terminated. Nothing when either pointer is
// NULL, the destination has no NUL within `size`, or the status holds an error.
void safeStrcat(char* destination, const char* text, size_t size, nKXAPALS100::tStatus& status);

// False for tab, line feed, vertical tab, form feed, carriage return and space.
bool isNotBlank(char byte);

}  // namespace kxapal

namespace kxzel {

// Compares two UTF-8 texts code point by code point after full case folding:
// negative, 0 or positive. Byte-identical ranges are equal at once.
int compareUtf8CaseInsensitive(const char* first1, const char* last1, const char* first2, const char* last2);

}  // namespace kxzel
