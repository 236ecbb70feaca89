/*
 * Walks one directory's entries with opendir and readdir, one at a time. open copies the path and
 * reads the first entry; next reads another; readFile builds the entry's full path and stats it.
 * Callers loop while hasNext, then call close.
 */
#include "translator/kxxlator/DirScan.h"

#include <errno.h>
#include <string.h>

namespace kxxlator {

int DirScan::open(DirScan* dir, const char* path) {
  if (dir == nullptr || path == nullptr || path[0] == '\0') {
    errno = EINVAL;
    return -1;
  }
  const size_t length = strlen(path);
  if (length >= kDirScanPathSize) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Zeroing first means a failed opendir leaves a null stream, which close skips.
  memset(dir, 0, sizeof *dir);
  memcpy(dir->path, path, length + 1);
  dir->stream = opendir(path);
  if (dir->stream == nullptr) {
    // Callers only tell "cannot be opened" from the rest.
    errno = ENOENT;
    return -1;
  }
  // An empty result leaves hasNext false, and readFile then fails with ENOENT.
  dir->current = readdir(dir->stream);
  dir->hasNext = dir->current != nullptr;
  return 0;
}

int DirScan::next(DirScan* dir) {
  if (dir == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // Once readdir has returned null, later calls fail here rather than reading on.
  if (dir->stream == nullptr || dir->current == nullptr) {
    errno = ENOENT;
    return -1;
  }
  dir->current = readdir(dir->stream);
  dir->hasNext = dir->current != nullptr;
  return 0;
}

int DirScan::readFile(DirScan* dir, DirScanEntry* entry) {
  if (dir == nullptr || entry == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (dir->current == nullptr) {
    errno = ENOENT;
    return -1;
  }
  const char* name = dir->current->d_name;
  const size_t nameLength = strlen(name);
  const size_t dirLength = strlen(dir->path);
  // Example: a 4090-character directory, the '/' and a 5-character name make 4096, which leaves no
  // room for the NUL.
  if (nameLength >= kDirScanNameSize || dirLength + 1 + nameLength >= kDirScanPathSize) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(entry->path, dir->path, dirLength);
  entry->path[dirLength] = '/';
  memcpy(entry->path + dirLength + 1, name, nameLength + 1);
  memcpy(entry->name, name, nameLength + 1);
  const char* dot = strrchr(entry->name, '.');
  // "a.tar.gz" gives "gz"; "README" gives the empty string at its NUL.
  entry->extension = dot != nullptr ? dot + 1 : entry->name + nameLength;
  if (stat(entry->path, &entry->info) != 0) return -1;
  entry->isDirectory = S_ISDIR(entry->info.st_mode);
  entry->isRegularFile = S_ISREG(entry->info.st_mode);
  return 0;
}

void DirScan::close(DirScan* dir) {
  if (dir == nullptr) return;
  if (dir->stream != nullptr) closedir(dir->stream);
  // The null stream makes a second close call harmless.
  memset(dir, 0, sizeof *dir);
}

}  // namespace kxxlator
