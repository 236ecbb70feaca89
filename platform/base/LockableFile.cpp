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
// translator's comment and optional file path; thrown.
[[noreturn]] void raiseFileError(int32_t code, const kxerr_SourceLocation* site, int errnoValue,
                                 const char* comment, const char* path) {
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
  }
  kxerr::throwStatus(local);
}

// Sleeps the whole interval, continuing after a signal with the time left.
void sleepFully(long nanoseconds) {
  timespec wanted{0, nanoseconds};
  timespec left{};
  while (nanosleep(&wanted, &left) != 0 && errno == EINTR) wanted = left;
}

}  // namespace

// Raises kEndOfData with errno's detail at the calling line, under the component the
// file's user gave.
#define KXJSONCONFIG_RAISE_IO_ERROR(comment)                                  \
  do {                                                                        \
    const kxerr_SourceLocation site = {__FILE_NAME__, __LINE__, ioComponent_, \
                                       "nKXAPALS100::tStatus::kEndOfData"};   \
    raiseFileError(kxapalerr_endOfData, &site, errno, comment, nullptr);      \
  } while (false)

void createFileExclusive(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)::fchmod(fd, 0666);  // the umask must not narrow a file other users share
  (void)::fsync(fd);
  ::close(fd);
}

FILE* openFileCreating(const char* path, int retries) {
  int lastErrno = 0;
  for (int attempt = 0; attempt <= retries; ++attempt) {
    createFileExclusive(path);
    FILE* file = ::fopen(path, "r+be");
    if (file != nullptr) return file;
    lastErrno = errno;
    sleepFully(10 * 1000 * 1000);
  }
  raiseFileError(static_cast<int32_t>(nKXAPALS100::tStatus::kResourceNotFound),
                 KXERR_SITE(KXAPAL_COMPONENT, nKXAPALS100::tStatus::kResourceNotFound), lastErrno,
                 "Failed to open file", path);
}

FILE* openFile(const char* path, bool create) {
  FILE* file = ::fopen(path, "r+be");
  if (file != nullptr) return file;
  if (create) return openFileCreating(path, 5);
  raiseFileError(static_cast<int32_t>(nKXAPALS100::tStatus::kResourceNotFound),
                 KXERR_SITE(KXAPAL_COMPONENT, nKXAPALS100::tStatus::kResourceNotFound), 0,
                 "Failed to open file", path);
}

LockableFile::LockableFile(const char* path, bool create, const char* ioComponent)
    : ioComponent_(ioComponent != nullptr ? ioComponent : KXAPAL_COMPONENT) {
  if (path == nullptr)
    kxerr::throwAtSite(kxapalerr_invalidParameter, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_invalidParameter));
  file_ = openFile(path, create);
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
  char chunk[16384];
  for (;;) {
    const size_t got = ::fread(chunk, 1, sizeof chunk, file_);
    out.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (::ferror(file_) != 0) {
    KXJSONCONFIG_RAISE_IO_ERROR("Failed to read file");
  }
}

void LockableFile::write(const char* first, const char* last) {
  ::rewind(file_);
  const size_t size = static_cast<size_t>(last - first);
  if (size != 0 && ::fwrite(first, 1, size, file_) != size) {
    KXJSONCONFIG_RAISE_IO_ERROR("Failed to write file");
  }
  const off_t written = static_cast<off_t>(size);
  // Checked before the cut: cutting to a length whose bytes never arrived would pad
  // the file with zeros.
  if (::fflush(file_) != 0) {
    KXJSONCONFIG_RAISE_IO_ERROR("Failed to flush file");
  }
  if (::ftruncate(::fileno(file_), written) != 0) {
    KXJSONCONFIG_RAISE_IO_ERROR("Failed to truncate file");
  }
  if (::fsync(::fileno(file_)) != 0) {
    KXJSONCONFIG_RAISE_IO_ERROR("Failed to fsync file");
  }
}

}  // namespace kxjsonconfig
