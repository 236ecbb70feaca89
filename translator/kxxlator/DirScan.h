// A small iterator over the entries of one directory (not recursive). Operations return 0
// or -1 with errno set, as the system calls beneath them do.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

namespace kxxlator {

constexpr unsigned kDirScanPathSize = 4096;  // up to 4095 characters and the NUL
constexpr unsigned kDirScanNameSize = 256;

struct DirScanEntry {
  char path[kDirScanPathSize];  // directory, "/", name
  char name[kDirScanNameSize];
  const char* extension;  // inside name, after its last '.', or at its end
  bool isDirectory;
  bool isRegularFile;
  struct stat info;  // links followed
};

struct DirScan {
  char path[kDirScanPathSize];
  bool hasNext;
  DIR* stream;
  struct dirent* current;

  // Positioned on the first entry ("." and ".." included). EINVAL: NULL or empty path;
  // ENAMETOOLONG: over 4095 characters; ENOENT: the directory cannot be opened.
  static int open(DirScan* dir, const char* path);
  // ENOENT without a current entry, EINVAL for NULL.
  static int next(DirScan* dir);
  // The current entry. EINVAL for NULL, ENOENT without a current entry, ENAMETOOLONG for a
  // full path over 4095 characters or a name of 256 or more; otherwise stat's errno.
  static int readFile(DirScan* dir, DirScanEntry* entry);
  static void close(DirScan* dir);
};

}  // namespace kxxlator
