/*
 * Walks the interface directories a driver publishes under /proc/driver/kx by matching them once
 * with glob and stepping a cursor through the result. Each getter works on the entry under the
 * cursor. The interface path comes from a file inside the entry, properties from a group directory
 * two levels above it, and the device name from the entry's path text. Errors go into the caller's
 * status, and every getter sets resourceNotFound when the cursor is past the last match.
 */
#include "platform/driver/DeviceInterfaceIterator.h"

#include <libgen.h>

#include <cstdio>
#include <cstring>

#include "platform/driver/ErrnoToCode.h"

namespace vrkhal {
namespace nKXAPAL000 {

namespace {

constexpr size_t kPathBufferSize = 4096;
constexpr size_t kFileBufferSize = 4096;
constexpr int kOpenTries = 10;
constexpr char kDriverRoot[] = "/proc/driver/kx/";
constexpr char kInterfacesMarker[] = "/deviceInterfaces/";
constexpr int32_t kDriverFileReadFailed = -52024;

// The driver's files may be briefly unavailable while it publishes them.
FILE* openDriverFile(const char* path) {
  // Retries at once, with no pause between tries, and gives up after ten failed opens.
  for (int i = 0; i < kOpenTries; ++i) {
    if (FILE* file = fopen(path, "re")) return file;
  }
  return nullptr;
}

// Reads one small driver file with a single fread. Returns the count, or -1 after
// reporting; the file is closed in every case.
long readDriverFile(const char* path, char (&buffer)[kFileBufferSize], tStatus& status) {
  FILE* file = openDriverFile(path);
  if (file == nullptr) {
    setCodeAt(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound));
    return -1;
  }
  // One fread serves these small files; ferror tells a read error apart from a short file, since
  // fread also returns less at end of file.
  const size_t count = fread(buffer, 1, sizeof buffer, file);
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    setCodeAt(status, kDriverFileReadFailed, KXERR_SITE(KXAPAL_COMPONENT, kDriverFileReadFailed));
    return -1;
  }
  return static_cast<long>(count);
}

}  // namespace

tDeviceInterfaceIterator::tDeviceInterfaceIterator(const char* interfaceClass, tStatus& status) {
  cursor_ = nullptr;
  char pattern[kPathBufferSize];
  // In the C literal the four backslashes become two, which glob reads as one escaped, literal
  // backslash. Example: class "serial" matches directories named serial, a backslash and anything
  // else, under each driver's deviceInterfaces.
  const int length =
      interfaceClass != nullptr
          ? snprintf(pattern, sizeof pattern, "/proc/driver/kx/*/deviceInterfaces/%s\\\\*", interfaceClass)
          : -1;
  if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) {
    // A cut pattern would match other entries than the class's.
    setCodeAt(status, kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
    return;
  }
  const int result = glob(pattern, GLOB_ONLYDIR, nullptr, &glob_);
  // Set even when glob fails, so the destructor releases whatever glob stored in glob_.
  globbed_ = true;
  if (result == 0) {
    if (glob_.gl_pathc > 0) cursor_ = glob_.gl_pathv;
  } else if (result != GLOB_NOMATCH) {
    setCodeAt(status, kxapalerr_softwareFaultAPALInternalUseOnly,
              KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_softwareFaultAPALInternalUseOnly));
  }
}

tDeviceInterfaceIterator::~tDeviceInterfaceIterator() {
  if (globbed_) globfree(&glob_);
}

bool tDeviceInterfaceIterator::isEnd() const {
  // The end is a NULL cursor, the terminating NULL of gl_pathv, or a position past gl_pathc
  // entries.
  return cursor_ == nullptr || *cursor_ == nullptr || cursor_ >= glob_.gl_pathv + glob_.gl_pathc;
}

void tDeviceInterfaceIterator::next() {
  if (!isEnd()) ++cursor_;
}

void tDeviceInterfaceIterator::getInterfacePath(tInterfacePath& out, tStatus& status) {
  if (isEnd()) {
    // Past the last match there is no entry to read.
    setCodeAt(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound));
    return;
  }
  char path[kPathBufferSize];
  const int length = snprintf(path, sizeof path, "%s/interfacePath", *cursor_);
  if (status.isFatal()) return;
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    // A cut path names another file: treat it as one that cannot be opened.
    setCodeAt(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound));
    return;
  }
  char content[kFileBufferSize];
  const long count = readDriverFile(path, content, status);
  if (count < 0) return;
  // One byte must stay free for the NUL, which length then counts: a file holding abc yields text
  // "abc" and length 4.
  if (static_cast<size_t>(count) > sizeof out.text - 1) {
    setCodeAt(status, kxapalerr_bufferTooSmall, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_bufferTooSmall));
    return;
  }
  memcpy(out.text, content, static_cast<size_t>(count));
  if (status.isFatal()) return;
  out.text[count] = '\0';
  out.length = static_cast<uint64_t>(count) + 1;
}

void tDeviceInterfaceIterator::getBusProperty(const char* name, void* buffer, size_t bufferSize,
                                              size_t* sizeOut, tStatus& status) {
  readProperty("busProperties", name, buffer, bufferSize, sizeOut, status);
}

void tDeviceInterfaceIterator::getDeviceProperty(const char* name, void* buffer, size_t bufferSize,
                                                 size_t* sizeOut, tStatus& status) {
  readProperty("deviceProperties", name, buffer, bufferSize, sizeOut, status);
}

void tDeviceInterfaceIterator::readProperty(const char* group, const char* name, void* buffer,
                                            size_t bufferSize, size_t* sizeOut, tStatus& status) {
  if (isEnd()) {
    setCodeAt(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound));
    return;
  }
  // The entry lies two levels below the device's directory.
  char path[kPathBufferSize];
  strncpy(path, *cursor_, sizeof path - 1);
  path[sizeof path - 1] = '\0';
  // dirname may return a pointer into path or to other storage, so its result is moved back into
  // path. Example: .../kx/d0/deviceInterfaces/serial plus a backslash and a suffix becomes
  // .../kx/d0/deviceInterfaces, then .../kx/d0, and /group/name is appended to that.
  char* directory = dirname(path);
  if (directory != path) memmove(path, directory, strlen(directory) + 1);
  directory = dirname(path);
  if (directory != path) memmove(path, directory, strlen(directory) + 1);
  const size_t used = strlen(path);
  const int length = group != nullptr && name != nullptr
                         ? snprintf(path + used, sizeof path - used, "/%s/%s", group, name)
                         : -1;
  if (status.isFatal()) return;
  if (length < 0 || used + static_cast<size_t>(length) >= sizeof path) {
    setCodeAt(status, kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
    return;
  }
  char content[kFileBufferSize];
  const long count = readDriverFile(path, content, status);
  if (count < 0) return;
  // The size is reported before the buffer check, so a NULL buffer works as a size query, though
  // it still sets bufferTooSmall.
  if (sizeOut != nullptr) *sizeOut = static_cast<size_t>(count);
  if (buffer != nullptr && bufferSize >= static_cast<size_t>(count)) {
    memcpy(buffer, content, static_cast<size_t>(count));
  } else {
    setCodeAt(status, kxapalerr_bufferTooSmall, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_bufferTooSmall));
  }
}

void tDeviceInterfaceIterator::getDeviceName(tBasicString& out, tStatus& status) {
  if (status.isFatal()) return;
  // Clearing first leaves out empty on every error path; an allocation failure keeps this empty
  // content.
  out.assign("", 0);
  if (isEnd()) {
    setCodeAt(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound));
    return;
  }
  const char* text = *cursor_;
  constexpr size_t rootLength = sizeof kDriverRoot - 1;
  // Example: /proc/driver/kx/d0/deviceInterfaces/serial plus a backslash and more gives d0; a path
  // without the marker keeps everything after the root.
  if (strncmp(text, kDriverRoot, rootLength) == 0) text += rootLength;
  if (const char* marker = strstr(text, kInterfacesMarker)) {
    out.assign(text, static_cast<size_t>(marker - text));
    if (out.allocationFailed()) {
      setCodeAt(status, kxapalerr_memoryFull, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull));
    }
  } else {
    out.assign(text, strlen(text));
    if (out.allocationFailed()) {
      setCodeAt(status, kxapalerr_memoryFull, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull));
    }
  }
}

// Splits the name in place at its first two backslashes: a, b and c joined by backslashes yield
// first a and second b, and anything after the second backslash is ignored.
void splitDeviceNodeName(char* name, char** first, char** second) {
  *first = nullptr;
  *second = nullptr;
  if (name == nullptr) return;
  char* separator = strchr(name, '\\');
  if (separator == nullptr) return;
  *separator = '\0';
  char* classText = separator + 1;
  char* end = strchr(classText, '\\');
  if (end == nullptr) return;
  *end = '\0';
  *first = name;
  *second = classText;
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
