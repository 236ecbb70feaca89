// Text helpers of the FPGA-device layer; failures throw bare codes.
#pragma once

#include <cstdint>

namespace kxzel {

constexpr int32_t kBufferTooSmall = -63080;

// Reports the text's length (without NUL) through `length` when given. A NULL
// buffer is a size query. Otherwise the text and its NUL are copied when the length
// is smaller than `size`; if not, throws kBufferTooSmall and copies nothing.
// A NULL text counts as the empty text.
void copyStringToBuffer(const char* text, char* buffer, uint32_t size, int32_t* length = nullptr);

// Returns `textOrPath` unchanged when `isFile` is false. Otherwise reads the whole
// file into a new malloc'ed, NUL-terminated buffer, frees the caller's previous
// `*buffer`, stores the new one there and returns it; the caller frees it with
// std::free. Any failure to open, measure or read the file (or a NULL path or
// buffer pointer) throws `errorCode` and leaves `*buffer` as it was. Running out of
// memory throws std::bad_alloc.
const char* loadTextOrFile(bool isFile, const char* textOrPath, char** buffer, int32_t errorCode);

}  // namespace kxzel
