/*
 * Copies texts into caller buffers and loads whole files into fresh malloc'ed texts, reporting
 * failures by throwing codes. The loader wraps the file and its new buffer in unique_ptrs, so
 * every throw closes the file and frees the partial buffer.
 */
#include "platform/base/ZelText.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "platform/error/Exception.h"

namespace kxzel {

void copyStringToBuffer(const char* text, char* buffer, uint32_t size, int32_t* length) {
  if (text == nullptr) text = "";
  const size_t n = std::strlen(text);
  // The length is reported before the size check, so a too-small buffer still tells the caller how
  // much it needs; lengths beyond INT32_MAX are clamped to it.
  if (length != nullptr) {
    *length = n > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                  ? std::numeric_limits<int32_t>::max()
                  : static_cast<int32_t>(n);
  }
  if (buffer == nullptr) return;
  // n counts no NUL: size 5 rejects "hello" (n is 5) but takes "hell" together with its NUL.
  if (n >= size) throwError(kBufferTooSmall);
  std::memcpy(buffer, text, n + 1);
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

struct BufferFree {
  void operator()(char* p) const noexcept { std::free(p); }
};

}  // namespace

const char* loadTextOrFile(bool isFile, const char* textOrPath, char** buffer, int32_t errorCode) {
  if (!isFile) return textOrPath;
  if (textOrPath == nullptr || buffer == nullptr) throwError(errorCode);

  // The e in the mode is the glibc close-on-exec flag.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(textOrPath, "rbe"));
  if (!file) throwError(errorCode);
  // A directory opens for reading, but its "length" can be huge and means nothing.
  struct stat info;
  if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) throwError(errorCode);
  if (fseeko(file.get(), 0, SEEK_END) != 0) throwError(errorCode);
  const off_t end = ftello(file.get());
  if (end < 0) throwError(errorCode);
  if (fseeko(file.get(), 0, SEEK_SET) != 0) throwError(errorCode);
  // length + 1 is allocated below, so a length of SIZE_MAX would wrap to zero.
  if (static_cast<unsigned long long>(end) >= std::numeric_limits<size_t>::max()) throw std::bad_alloc();
  const size_t length = static_cast<size_t>(end);

  // Read into a buffer of our own first, so a failed read leaves the caller's
  // buffer valid and nothing leaks.
  std::unique_ptr<char, BufferFree> text(static_cast<char*>(std::malloc(length + 1)));
  if (!text) throw std::bad_alloc();
  if (length > 0 && std::fread(text.get(), 1, length, file.get()) != length) throwError(errorCode);
  text.get()[length] = '\0';

  std::free(*buffer);
  *buffer = text.release();
  return *buffer;
}

}  // namespace kxzel
