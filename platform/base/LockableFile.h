// A file shared between threads and processes, read whole and rewritten whole: a
// process-local recursive mutex orders the threads, an advisory whole-file lock the
// processes. Used by the alias file and by the sequence files of file data partitions.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/Sync.h"
#include "platform/error/Codes.h"

namespace kxafa {
class FileLock;
}

namespace kxjsonconfig {

class LockableFile {
 public:
  // Opens `path` for reading and writing ("r+be"); with `create` a missing file is
  // created with mode 0666. Throws kxerr::Exception (-52006, or -52003 when the mutex
  // cannot be made); nothing stays open on failure. `ioComponent` names the component of
  // the read and write error records (the user's own library, not the platform's).
  LockableFile(const char* path, bool create, const char* ioComponent = KXAPAL_COMPONENT);
  ~LockableFile();
  LockableFile(const LockableFile&) = delete;
  LockableFile& operator=(const LockableFile&) = delete;

  // The mutex first, then the exclusive file lock (-52008 on failure, mutex released).
  void lock();
  // The file lock first, then the mutex.
  void unlock();

  // Replaces `out` with the whole file; -52012 on a read error. Callers hold the lock.
  void read(std::string& out);
  // Replaces the whole file with [first, last), truncates and syncs it; -52012 on failure.
  void write(const char* first, const char* last);

 private:
  FILE* file_ = nullptr;
  kxapal::Mutex mutex_;
  std::unique_ptr<kxafa::FileLock> fileLock_;
  const char* ioComponent_;
};

// Opens the stream "r+be"; with `create`, creating the file as needed.
FILE* openFile(const char* path, bool create);
// retries + 1 rounds of exclusive create, open and a 10 ms pause; -52006 when all fail.
FILE* openFileCreating(const char* path, int retries);
// Creates the file exclusively with mode 0666 whatever the umask; failures are ignored.
void createFileExclusive(const char* path);

}  // namespace kxjsonconfig
