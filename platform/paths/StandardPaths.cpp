/*
 * Resolves the standard machine and user directories and the path variables into StatusStrings
 * under a kxerr_Status, with each step doing nothing once an error is set. Low-level helpers read
 * a whole file, trim text and make directories. readSharedDir and getUserConfigDirImpl build on
 * them, and the expanders in pathVariables wrap them for lookup by name. Each SysqWrapper method
 * starts a fresh status, runs one of these and either returns the text or throws through finish.
 * Failures of system calls carry the captured errno and a small debug object in the status detail.
 */
#include "platform/paths/StandardPaths.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/InternalErrorDetail.h"
#include "platform/error/Status.h"

namespace kxsysq {

namespace {

// Sets `code` at `site` and, when taken, adds "internal_error" {"api":"errno","code",
// "string"} and "kxsysq_debug" {...}, whose members `addDebug(cursor)` writes.
template <class AddDebug>
void setSysqError(kxerr_Status& status, int32_t code, const kxerr_SourceLocation* site, int errnoValue,
                  AddDebug&& addDebug) {
  if (!kxerr_setCodeWithLocation(&status, code, site, nullptr)) return;
  kxerr::JsonCursor detail = kxerr::detailCursor(status);
  kxerr::addErrnoDetail(detail, errnoValue).openObject("kxsysq_debug");
  addDebug(detail);
}

void setMemoryFull(kxerr_Status& status, const kxerr_SourceLocation* site) {
  kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull, site, nullptr);
}

// An environment value that is set and not empty, or NULL.
const char* environmentValue(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The string's text, or the exception its status asks for.
std::string finish(const kxhtl::StatusString& text, kxerr_Status& status) {
  if (status.code < 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
  return std::string(text.c_str());
}

}  // namespace

// ---- text and files ----

void trimLine(const char** first, const char** last) {
  const char* begin = *first;
  const char* end = *last;
  // Trailing white space, NULs and slashes go first, in any mix: "  /home/u/ \n" becomes
  // "/home/u", and a lone "/" becomes empty, so a HOME of "/" yields "/.config".
  while (end > begin) {
    const unsigned char c = static_cast<unsigned char>(end[-1]);
    if (!isspace(c) && c != '\0' && c != '/') break;
    --end;
  }
  while (begin < end && isspace(static_cast<unsigned char>(*begin))) ++begin;
  *first = begin;
  *last = end;
}

void trimLine(kxhtl::StatusString& text, kxerr_Status& status) {
  if (status.code < 0) return;
  const char* first = text.c_str();
  const char* last = first + text.size();
  trimLine(&first, &last);
  const size_t begin = static_cast<size_t>(first - text.c_str());
  const size_t length = static_cast<size_t>(last - first);
  // The tail is erased first so the offset begin still points at the same character: for "  ab  ",
  // begin 2 and length 2 give erase(4, 6), then erase(0, 2), leaving "ab".
  text.erase(begin + length, text.size());
  text.erase(0, begin);
}

void readWholeFile(const char* path, kxhtl::StatusVector& out, kxerr_Status& status) {
  if (status.code < 0) return;
  // The "e" mode flag is the glibc extension that opens the file close-on-exec.
  FILE* file = fopen(path, "rbe");
  if (file == nullptr) {
    const int error = errno;
    setSysqError(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound),
                 error, [&](kxerr::JsonCursor& debug) {
                   debug.addString("desc", "error opening file").addString("filename", path);
                 });
    return;
  }
  // A directory opens fine and claims a huge size; it has no content to read.
  struct stat info;
  const bool directory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
  long size = -1;
  // size stays -1 for a directory or a failed seek or tell, and seekError is taken now, while
  // errno still belongs to that failure.
  if (!directory && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  const int seekError = directory ? EISDIR : errno;
  rewind(file);

  size_t got = 0;
  char* buffer = nullptr;
  if (size >= 0) {
    // One byte more for the NUL written after a full read; an empty file allocates one byte and
    // reads nothing.
    buffer = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (buffer == nullptr) {
      kxhtl::reportOutOfMemory(status);
      fclose(file);
      return;
    }
    got = fread(buffer, 1, static_cast<size_t>(size), file);
  }
  if (size < 0 || got != static_cast<size_t>(size)) {
    // A short read without a stream error, such as a file that shrank after its size was taken, is
    // reported with errno 0.
    const int error = size < 0 ? seekError : (ferror(file) ? errno : 0);
    setSysqError(status, kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault), error,
                 [&](kxerr::JsonCursor& debug) {
                   debug.addString("desc", "didn't read full content of file")
                       .addInt("fileSize", static_cast<int>(size))
                       .addULong("fread_return", got)
                       .addString("filename", path);
                 });
    free(buffer);
    fclose(file);
    return;
  }
  buffer[size] = '\0';
  // out is cleared only on success, so any failure leaves its old content; it receives size + 1
  // bytes, the NUL included.
  out.clear();
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
  out.append(bytes, bytes + size + 1, status);
  free(buffer);
  fclose(file);
}

void readSharedDir(kxhtl::StatusString& out, kxerr_Status& status) {
  if (status.code < 0) return;
  kxerr_Status scratch = kxerr::freshStatus();
  kxhtl::StatusVector content;
  readWholeFile(kShareDirFile, content, scratch);
  // A read failure is dropped with scratch and replaced by the default path, so the caller sees
  // only errors from the assignments.
  const bool read = scratch.code >= 0;
  kxerr::releaseStatus(scratch);
  if (!read) {
    out.assign(kDefaultSharedDir, status);
    return;
  }
  const char* first = reinterpret_cast<const char*>(content.data());
  const char* last = first + content.size();
  // trimLine also strips the NUL that readWholeFile appended, along with trailing line breaks and
  // slashes; inner lines stay.
  trimLine(&first, &last);
  out.assignRange(first, last, status);
}

// ---- directories ----

void makeDirectory(const char* path, kxerr_Status& status) {
  if (status.code < 0) return;
  if (mkdir(path, 0700) == 0) return;
  const int error = errno;
  if (error == EEXIST) {
    struct stat info;
    // An existing directory counts as success, and so does a stat failure right after EEXIST.
    if (stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return;
    setSysqError(status, kxapalerr_objectNameCollision,
                 KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_objectNameCollision), error,
                 [&](kxerr::JsonCursor& debug) {
                   debug.addString("desc", "path exist but not a dir").addString("path", path);
                 });
  } else if (error == ENOENT) {
    setSysqError(status, kxapalerr_resourceNotFound, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound),
                 error, [&](kxerr::JsonCursor& debug) { debug.addString("desc", "parent not found"); });
  } else {
    setSysqError(
        status, kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault), error,
        [&](kxerr::JsonCursor& debug) { debug.addString("desc", "mkdir failed").addString("path", path); });
  }
}

void makeDirectoryTree(const char* path, kxerr_Status& status) {
  if (status.code < 0) return;
  const size_t length = path != nullptr ? strlen(path) : 0;
  // A writable copy, because the walk below cuts it in place with NULs; a null path becomes the
  // empty string.
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) {
    setMemoryFull(status, KXERR_SITE("kx7402hal", kxapalerr_memoryFull));
    return;
  }
  if (length > 0) memcpy(copy, path, length);
  copy[length] = '\0';

  // Walk up until a prefix exists or can be made, remembering every cut.
  std::vector<size_t> cuts;
  kxerr_Status scratch = kxerr::freshStatus();
  makeDirectory(copy, scratch);
  // Only a missing parent continues the walk. For "/a/b/c" where only "/a" exists, the cuts taken
  // are 4 and then 2, and the walk stops once "/a" is found to exist.
  while (scratch.code == kxapalerr_resourceNotFound) {
    char* slash = strrchr(copy, '/');
    // With no slash left the path cannot be shortened, so the missing-parent error stays in
    // scratch and is merged below.
    if (slash == nullptr) break;
    try {
      cuts.push_back(static_cast<size_t>(slash - copy));
    } catch (const std::bad_alloc&) {
      kxerr::releaseStatus(scratch);
      setMemoryFull(status, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull));
      free(copy);
      return;
    }
    *slash = '\0';
    // Each attempt needs a fresh status, because one already holding an error would make
    // makeDirectory return at once.
    kxerr::releaseStatus(scratch);
    scratch = kxerr::freshStatus();
    makeDirectory(copy, scratch);
  }
  if (scratch.code < 0) {
    kxerr_mergeStatus(&status, &scratch, nullptr);
    kxerr::releaseStatus(scratch);
    free(copy);
    return;
  }
  kxerr::releaseStatus(scratch);

  // Then back down, shortest first.
  for (size_t i = cuts.size(); i-- > 0 && status.code >= 0;) {
    copy[cuts[i]] = '/';
    makeDirectory(copy, status);
  }
  free(copy);
}

void getUserConfigDirImpl(bool create, kxhtl::StatusString& out, kxerr_Status& status) {
  if (status.code < 0) return;
  // An empty value names no directory: treated as unset.
  if (const char* configHome = environmentValue("XDG_CONFIG_HOME")) {
    out.assign(configHome, status);
    // Trailing slashes and white space are trimmed, and with create the whole path, parents
    // included, is made.
    trimLine(out, status);
    if (create) makeDirectoryTree(out.c_str(), status);
    return;
  }

  kxhtl::StatusString base;
  if (const char* home = environmentValue("HOME")) {
    base.assign(home, status);
  } else {
    passwd entry;
    passwd* found = nullptr;
    char buffer[1024];
    const int error = getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found);
    // error is what getpwuid_r returns; when the user just has no entry it is 0 and found is null.
    if (error != 0 || found == nullptr) {
      setSysqError(status, kxapalerr_resourceNotFound,
                   KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_resourceNotFound), error,
                   [&](kxerr::JsonCursor& debug) { debug.addString("desc", "getpwuid_r failed"); });
      return;
    }
    base.assign(found->pw_dir, status);
  }
  trimLine(base, status);
  base.append("/.config", status);
  if (status.code < 0) return;
  // The result is built in base and swapped in only here, so out is unchanged on any failure
  // above. With create only the final ".config" is made, and a missing home directory fails as a
  // missing parent.
  out.swap(base);
  if (create) makeDirectory(out.c_str(), status);
}

// ---- path variables ----

void expandShared32Dir(kxhtl::StatusString& out, kxerr_Status& status) { readSharedDir(out, status); }

void expandSharedDir(kxhtl::StatusString& out, kxerr_Status& status) { readSharedDir(out, status); }

void expandCommonAppDataDir(kxhtl::StatusString& out, kxerr_Status& status) {
  if (status.code < 0) return;
  out.assign(kCommonAppDataDir, status);
}

void expandTempDir(kxhtl::StatusString& out, kxerr_Status& status) {
  if (status.code < 0) return;
  const char* tempDir = environmentValue("TMPDIR");
  // An empty TMPDIR counts as unset, giving the default.
  out.assign(tempDir != nullptr ? tempDir : kDefaultTempDir, status);
}

const PathVariable pathVariables[] = {
    {"_kxShared32Dir", expandShared32Dir}, {"_multiarchlibdir", expandMultiarchLibDir},
    {"_kxSharedDir", expandSharedDir},     {"_commonAppDataDir", expandCommonAppDataDir},
    {"_tempDir", expandTempDir},           {nullptr, nullptr},
};

const PathVariable* findPathVariable(const char* name) {
  if (name == nullptr) return nullptr;
  // Exact, case-sensitive comparison; the loop ends at the nameless entry.
  for (const PathVariable* variable = pathVariables; variable->name != nullptr; ++variable) {
    if (strcmp(variable->name, name) == 0) return variable;
  }
  return nullptr;
}

// ---- the wrapper ----

std::string SysqWrapper::getRunDir() { return kRunDir; }

std::string SysqWrapper::getCommonAppDataDir() {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString text;
  expandCommonAppDataDir(text, status);
  return finish(text, status);
}

std::string SysqWrapper::getSharedDir() {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString text;
  readSharedDir(text, status);
  return finish(text, status);
}

// Goes through the virtual getSharedDir, so a subclass overriding that method changes this result
// too.
std::string SysqWrapper::getShared32Dir() { return getSharedDir(); }

std::string SysqWrapper::getTempDir() {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString text;
  expandTempDir(text, status);
  return finish(text, status);
}

std::string SysqWrapper::getUserConfigDir(bool create) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString text;
  getUserConfigDirImpl(create, text, status);
  return finish(text, status);
}

}  // namespace kxsysq
