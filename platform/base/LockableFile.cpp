#include "platform/base/LockableFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/base/FileLock.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"

namespace kxjsonconfig {

namespace {

// Appends {"type":"comment","comment":text} to the ordered items.
void addComment(kxerr::JsonCursor& items, const char* text) {
  items.openObject(nullptr).addString("type", "comment").addString("comment", text).close();
}

// Sets `code` at `site` with the errno detail (when errnoValue is not 0) and the
// translator's comment, optional file path and optional second comment; thrown.
[[noreturn]] void raiseFileError(int32_t code, const kxerr_SourceLocation* site, int errnoValue,
                                 const char* comment, const char* path, const char* reason = nullptr) {
  kxerr_Status local = kxerr::freshStatus();
  bool taken = false;
  if (errnoValue != 0) {
    const int32_t before = local.code;
    kxafa::internal::setErrnoError(local, code, site, errnoValue);
    taken = local.code != before;
  } else {
    taken = kxerr_setCodeWithLocation(&local, code, site, nullptr);
  }
  if (taken) {
    kxerr::JsonCursor items = kxmxl::openTranslatorOrderedData(local, kxmxl::kTranslatorKx7402Hal);
    addComment(items, comment);
    if (path != nullptr) items.addUsageString("kUsageTypeFilePath", path);
    if (reason != nullptr) addComment(items, reason);
  }
  kxerr::throwStatus(local);
}

// Sleeps the whole interval, continuing after a signal with the time left.
void sleepFully(long nanoseconds) {
  timespec wanted{0, nanoseconds};
  timespec left{};
  while (nanosleep(&wanted, &left) != 0 && errno == EINTR) wanted = left;
}

// Read-write, and without blocking: a FIFO or a device node at the path must not hold the
// open (nor become the controlling terminal).
int openReadWrite(const char* path) { return ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

// Read-write only when the path names a regular file (links followed); anything else sets
// `notRegular` and is never opened for reading or writing, since some device nodes act on
// open or close. The look goes through an O_PATH descriptor, which opens nothing, and the
// open reaches that same file through it: nothing can be swapped in between.
int openRegularReadWrite(const char* path, bool& notRegular) {
  const int look = ::open(path, O_PATH | O_CLOEXEC);
  if (look < 0) return -1;
  struct stat st;
  int fd = -1;
  if (::fstat(look, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;  // as a read-write open of it fails
    } else if (!S_ISREG(st.st_mode)) {
      notRegular = true;
    } else {
      char self[32];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", look);
      fd = ::open(self, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
  }
  const int errnoValue = errno;
  ::close(look);
  errno = errnoValue;
  return fd;
}

#define KXJSONCONFIG_OPEN_SITE KXERR_SITE(KXAPAL_COMPONENT, nKXAPALS100::tStatus::kResourceNotFound)

[[noreturn]] void raiseOpenFailure(const kxerr_SourceLocation* site, const char* path, int errnoValue,
                                   const char* reason = nullptr) {
  raiseFileError(static_cast<int32_t>(nKXAPALS100::tStatus::kResourceNotFound), site, errnoValue,
                 "Failed to open file", path, reason);
}

[[noreturn]] void refuseNotRegular(const char* path) {
  raiseOpenFailure(KXJSONCONFIG_OPEN_SITE, path, 0, "Not a regular file");
}

// The descriptor for the stream, -1 with errno when nothing could be opened.
int openForStream(const char* path, bool regularFileOnly) {
  if (!regularFileOnly) return openReadWrite(path);
  bool notRegular = false;
  const int fd = openRegularReadWrite(path, notRegular);
  if (notRegular) refuseNotRegular(path);
  return fd;
}

// The stream over a descriptor just opened, blocking again for ordinary I/O.
FILE* streamOf(int fd, const char* path) {
  const int flags = ::fcntl(fd, F_GETFL);
  FILE* file = nullptr;
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = ::fdopen(fd, "r+b");
  if (file == nullptr) {
    const int errnoValue = errno;
    ::close(fd);
    raiseOpenFailure(KXJSONCONFIG_OPEN_SITE, path, errnoValue);
  }
  return file;
}

}  // namespace

// Raises kEndOfData with the errno detail at the calling line, under the component the
// file's user gave for reads or for writes.
#define KXJSONCONFIG_RAISE_IO_ERROR(component, errnoValue, comment)           \
  do {                                                                        \
    const kxerr_SourceLocation site = {__FILE_NAME__, __LINE__, component,    \
                                       "nKXAPALS100::tStatus::kEndOfData"};   \
    raiseFileError(kxapalerr_endOfData, &site, errnoValue, comment, nullptr); \
  } while (false)
#define KXJSONCONFIG_RAISE_READ_ERROR(errnoValue) \
  KXJSONCONFIG_RAISE_IO_ERROR(kind_.readComponent, errnoValue, "Failed to read file")
#define KXJSONCONFIG_RAISE_WRITE_ERROR(comment) \
  KXJSONCONFIG_RAISE_IO_ERROR(kind_.writeComponent, errno, comment)

void createFileExclusive(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)::fchmod(fd, 0666);  // the umask must not narrow a file other users share
  (void)::fsync(fd);
  ::close(fd);
}

FILE* openFileCreating(const char* path, int retries, bool regularFileOnly) {
  int lastErrno = 0;
  for (int attempt = 0; attempt <= retries; ++attempt) {
    createFileExclusive(path);
    const int fd = openForStream(path, regularFileOnly);
    if (fd >= 0) return streamOf(fd, path);
    lastErrno = errno;
    sleepFully(10 * 1000 * 1000);
  }
  raiseOpenFailure(KXJSONCONFIG_OPEN_SITE, path, lastErrno);
}

FILE* openFile(const char* path, bool create, bool regularFileOnly) {
  const int fd = openForStream(path, regularFileOnly);
  if (fd >= 0) return streamOf(fd, path);
  if (create) return openFileCreating(path, 5, regularFileOnly);
  raiseOpenFailure(KXJSONCONFIG_OPEN_SITE, path, 0);
}

LockableFile::LockableFile(const char* path, bool create, const char* ioComponent)
    : LockableFile(path, create, [ioComponent] {
        LockableFileKind kind;
        if (ioComponent != nullptr) kind.readComponent = kind.writeComponent = ioComponent;
        return kind;
      }()) {}

LockableFile::LockableFile(const char* path, bool create, const LockableFileKind& kind) : kind_(kind) {
  if (path == nullptr)
    kxerr::throwAtSite(kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
  file_ = openFile(path, create, kind_.regularFileOnly);
  nKXAPALS100::tStatus status;
  mutex_.initialize(status, KXAPAL_COMPONENT);
  if (status.isFatal()) {
    ::fclose(file_);
    file_ = nullptr;
    kxerr_Status local = kxerr::freshStatus();
    kxerr::convertApalStatus(status, local);
    kxerr::throwStatus(local);
  }
  try {
    fileLock_ = std::make_unique<kxafa::FileLock>(file_);
  } catch (...) {
    ::fclose(file_);
    file_ = nullptr;
    throw;
  }
}

LockableFile::~LockableFile() {
  fileLock_.reset();
  mutex_.destroy();
  if (file_ != nullptr) ::fclose(file_);  // also drops a file lock still held
}

void LockableFile::lock() {
  mutex_.lock();
  try {
    fileLock_->lock();
  } catch (...) {
    mutex_.unlock();
    throw;
  }
}

void LockableFile::unlock() {
  fileLock_->unlock();
  mutex_.unlock();
}

void LockableFile::read(std::string& out) {
  ::rewind(file_);
  out.clear();
  if (kind_.maxSize != 0) {
    // Refused before anything is read: the file may have grown since it was opened.
    struct stat st;
    if (::fstat(::fileno(file_), &st) != 0) KXJSONCONFIG_RAISE_READ_ERROR(errno);
    if (static_cast<uint64_t>(st.st_size) > kind_.maxSize) KXJSONCONFIG_RAISE_READ_ERROR(EFBIG);
  }
  char chunk[16384];
  for (;;) {
    const size_t got = ::fread(chunk, 1, sizeof chunk, file_);
    out.append(chunk, got);
    if (kind_.maxSize != 0 && out.size() > kind_.maxSize) {
      // Grown while being read.
      out.clear();
      KXJSONCONFIG_RAISE_READ_ERROR(EFBIG);
    }
    if (got < sizeof chunk) break;
  }
  if (::ferror(file_) != 0) {
    KXJSONCONFIG_RAISE_READ_ERROR(errno);
  }
}

void LockableFile::write(const char* first, const char* last) {
  ::rewind(file_);
  const size_t size = static_cast<size_t>(last - first);
  if (size != 0 && ::fwrite(first, 1, size, file_) != size) {
    KXJSONCONFIG_RAISE_WRITE_ERROR("Failed to write file");
  }
  const off_t written = static_cast<off_t>(size);
  // Checked before the cut: cutting to a length whose bytes never arrived would pad
  // the file with zeros.
  if (::fflush(file_) != 0) {
    KXJSONCONFIG_RAISE_WRITE_ERROR("Failed to flush file");
  }
  if (::ftruncate(::fileno(file_), written) != 0) {
    KXJSONCONFIG_RAISE_WRITE_ERROR("Failed to truncate file");
  }
  if (::fsync(::fileno(file_)) != 0) {
    KXJSONCONFIG_RAISE_WRITE_ERROR("Failed to fsync file");
  }
}

}  // namespace kxjsonconfig
