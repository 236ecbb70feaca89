// A file shared between threads and processes, read whole and rewritten whole: a
// process-local recursive mutex orders the threads, an advisory whole-file lock the
// processes. Used by the alias file and by the sequence files of file data partitions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/Sync.h"
#include "platform/error/Codes.h"

namespace kxafa {
class FileLock;
}

namespace kxjsonconfig {

// What one kind of shared file asks of the class beyond the common behaviour.
struct LockableFileKind {
  // The components of the read and of the write error records.
  const char* readComponent = KXAPAL_COMPONENT;
  const char* writeComponent = KXAPAL_COMPONENT;
  // For a path where anyone may place anything: what is not a regular file fails the open
  // with -52006, before it is opened for reading or writing.
  bool regularFileOnly = false;
  // Above this size `read` fails with -52012 before it reads anything; 0: no limit.
  uint64_t maxSize = 0;
};

class LockableFile {
 public:
  // Opens `path` for reading and writing without blocking on what sits there (a FIFO or a
  // device node; with `regularFileOnly` such a thing is looked at, never opened), then uses it
  // as a blocking stream ("r+be"); links are followed. With
  // `create` a missing file is created with mode 0666. Throws kxerr::Exception (-52006, or
  // -52003 when the mutex cannot be made); nothing stays open on failure.
  LockableFile(const char* path, bool create, const LockableFileKind& kind);
  // `ioComponent` names the component of both the read and the write error records.
  LockableFile(const char* path, bool create, const char* ioComponent = KXAPAL_COMPONENT);
  ~LockableFile();
  LockableFile(const LockableFile&) = delete;
  LockableFile& operator=(const LockableFile&) = delete;

  // The mutex first, then the exclusive file lock (-52008 on failure, mutex released).
  void lock();
  // The file lock first, then the mutex.
  void unlock();

  // Replaces `out` with the whole file; -52012 on a read error or above the kind's size limit.
  // Callers hold the lock.
  void read(std::string& out);
  // Replaces the whole file with [first, last), truncates and syncs it; -52012 on failure.
  void write(const char* first, const char* last);

 private:
  FILE* file_ = nullptr;
  kxapal::Mutex mutex_;
  std::unique_ptr<kxafa::FileLock> fileLock_;
  LockableFileKind kind_;
};

// Opens the stream for reading and writing; with `create`, creating the file as needed; with
// `regularFileOnly`, refusing anything else (-52006).
FILE* openFile(const char* path, bool create, bool regularFileOnly = false);
// retries + 1 rounds of exclusive create, open and a 10 ms pause; -52006 when all fail.
FILE* openFileCreating(const char* path, int retries, bool regularFileOnly = false);
// Creates the file exclusively with mode 0666 whatever the umask; failures are ignored.
void createFileExclusive(const char* path);

}  // namespace kxjsonconfig
