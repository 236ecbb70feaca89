/*
 * Finds the description text of one error code in description files. parseOpenFile walks a file
 * line by line: it checks the two header lines, skips comment blocks and non-matching kxerror
 * blocks, and collects the lines of the first block whose code matches. The public lookups wrap it
 * for a path, an open stream, the description files of one directory, or a language subdirectory
 * followed by its parent errors directory. Failures go into the caller's status with a JSON
 * detail; a code that is not found leaves the result empty and the status untouched.
 */
#include "translator/kxxlator/krErrorsParser.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>

#include "platform/error/Codes.h"
#include "platform/error/InternalErrorDetail.h"
#include "platform/error/JsonCursor.h"
#include "platform/paths/StandardPaths.h"
#include "translator/kxxlator/DirScan.h"
#include "translator/kxxlator/Translator.h"
#include "translator/kxxlator/TranslatorSite.h"

namespace kxxlator {

namespace {

// Buffer for each fgets call; a line of up to 1022 characters plus its newline fits in one read.
constexpr size_t kLineSize = 1024;

// The array position is the language number, so reordering or inserting entries changes the
// directory that every existing number selects.
const char* const kLanguageDirectories[] = {"English", "French", "German", "Japanese", "Korean", "ChineseS"};

// Markers are compared case-insensitively over a fixed count of characters at the start of
// a line; the first line's closing '>' is left out of its count.
bool startsWith(const char* line, const char* marker, size_t count) {
  // strncasecmp stops after count characters, so anything after the marker on the same line is
  // ignored here.
  return strncasecmp(line, marker, count) == 0;
}

bool isDescriptionFile(const DirScanEntry& entry) {
  // The extension is compared case-sensitively, so a file ending in "TXT" is not parsed.
  return entry.isRegularFile && (strcmp(entry.extension, "txt") == 0 || strcmp(entry.extension, "err") == 0);
}

// Records a resource-not-found error at this file's site; the debug text, and the converted count
// when one is given, are added only when setting the code succeeded.
void setParseError(kxerr_Status& status, const char* debug, const int* converted = nullptr) {
  if (!kxerr_setCodeWithLocation(&status, kxapalerr_resourceNotFound,
                                 KXXLATOR_SITE("krErrorsParser", kxapalerr_resourceNotFound), nullptr))
    return;
  kxerr::JsonCursor at = kxerr::detailCursor(status);
  at.openObject("kxxlator_debug").addString("debug", debug);
  if (converted != nullptr) at.addInt("sscanf", *converted);
  at.close();
}

// Reads a block code as strtol does, into 64 bits. A value that fits 32 bits, signed or
// unsigned, keeps its 32-bit pattern (files write 0xBFFA8714 for a negative code); a
// larger one matches no code. False when no digits were read.
bool readBlockCode(const char* text, bool& fits, int32_t& code) {
  char* end = nullptr;
  // errno is cleared first so that an ERANGE seen below can only come from this strtoll call.
  errno = 0;
  const long long value = strtoll(text, &end, 0);
  if (end == text) return false;
  // Base 0 accepts decimal, 0x hex and leading-0 octal. The accepted range runs from INT32_MIN to
  // UINT32_MAX: "-1" and "0xFFFFFFFF" both give code -1, while "0x100000000" is read but fits
  // nowhere, so its block is skipped rather than reported.
  fits = errno != ERANGE && value >= INT32_MIN && value <= static_cast<long long>(UINT32_MAX);
  code = fits ? static_cast<int32_t>(static_cast<uint32_t>(value)) : 0;
  return true;
}

void trimLineEnds(kxhtl::StatusString& text) {
  // Only the trailing run of CR and LF is dropped; newlines between collected lines stay.
  size_t length = text.size();
  while (length > 0 && (text.c_str()[length - 1] == '\r' || text.c_str()[length - 1] == '\n')) --length;
  text.erase(length, text.size() - length);
}

void parseOpenFile(FILE* file, int32_t wanted, kxhtl::StatusString& result, kxerr_Status& status) {
  char line[kLineSize];
  // A file whose first two lines are not the expected headers yields an empty result and no error.
  if (fgets(line, sizeof line, file) == nullptr || !startsWith(line, "<?xml version=\"1.0\">", 19)) return;
  if (fgets(line, sizeof line, file) == nullptr || !startsWith(line, "<kxdocument>", 12)) return;
  // The third line is read before the loop, so each pass starts with a line in hand and reads the
  // next one at its end.
  if (fgets(line, sizeof line, file) == nullptr) return;
  for (;;) {
    if (startsWith(line, "</kxdocument>", 13)) return;
    if (startsWith(line, "<kxerror code=\"", 15)) {
      bool fits = false;
      int32_t code = 0;
      // No digits after code=" means a malformed block, which ends the parse with an error instead
      // of skipping the block.
      if (!readBlockCode(line + 15, fits, code)) {
        const int converted = 0;
        setParseError(status, "Could not successfully read the status data!", &converted);
        return;
      }
      // A code outside 32 bits never matches, but its block is still consumed up to </kxerror>.
      const bool match = fits && code == wanted;
      for (;;) {
        if (fgets(line, sizeof line, file) == nullptr) {
          setParseError(status,
                        "Bad explanation file. Could not find the end of the status code definition !");
          result.clear();  // a block cut short is no description
          return;
        }
        if (startsWith(line, "</kxerror>", 10)) break;
        // Each collected line keeps its newline: the lines "A\r\n" and "B\n" become "A\r\nB" after
        // trimming.
        if (match) result.append(line, status);
      }
      if (match) {
        trimLineEnds(result);
        // A failed append may have left partial text, so any error in status discards the
        // description.
        if (status.code < 0) result.clear();
        return;
      }
    } else if (startsWith(line, "<kxcomment>", 11)) {
      // The opening line itself is never taken for the close.
      do {
        if (fgets(line, sizeof line, file) == nullptr) return;
      } while (!startsWith(line, "</kxcomment>", 12));
    } else if (line[0] == '\0') {
      setParseError(status, "Bad explanation file. Unidentified section heading !");
      return;
    }
    // Lines matching no marker are skipped; reaching end of file without </kxdocument> just ends
    // the search with nothing found.
    if (fgets(line, sizeof line, file) == nullptr) return;
  }
}

// Like setParseError, but the detail also carries the errno value and the path, empty when none
// was given.
void setErrnoError(kxerr_Status& status, int errnoValue, const char* debugKey, const char* debug,
                   const char* path) {
  if (!kxerr_setCodeWithLocation(&status, kxapalerr_resourceNotFound,
                                 KXXLATOR_SITE("krErrorsParser", kxapalerr_resourceNotFound), nullptr))
    return;
  kxerr::JsonCursor at = kxerr::detailCursor(status);
  kxerr::addErrnoDetail(at, errnoValue);
  at.openObject("kxxlator_debug")
      .addString(debugKey, debug)
      .addString("path", path != nullptr ? path : "")
      .close();
}

}  // namespace

// For a bad index the returned "" alone does not show the failure; callers must check status.
const char* krErrorsParser::languageToDirectory(uint32_t language, kxerr_Status& status) {
  if (language < sizeof kLanguageDirectories / sizeof kLanguageDirectories[0])
    return kLanguageDirectories[language];
  if (kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                                KXXLATOR_SITE("krErrorsParser", kxapalerr_invalidParameter), nullptr)) {
    kxerr::detailCursor(status)
        .openObject("kxxlator_debug")
        .addString("krerrorsparser", "invalid language")
        .addUInt("lang", language)
        .close();
  }
  return "";
}

void krErrorsParser::findDescriptionInFile(const char* path, int32_t code, kxhtl::StatusString& result,
                                           kxerr_Status& status) {
  // The result is cleared before the status check, so a caller never sees text from an earlier
  // call, even when nothing runs.
  result.clear();
  if (status.code < 0) return;
  // A NULL path is reported like a file that cannot be opened; the "e" mode flag asks glibc for
  // close-on-exec.
  FILE* file = path != nullptr ? fopen(path, "re") : nullptr;
  if (file == nullptr) {
    if (kxerr_setCodeWithLocation(&status, kxapalerr_resourceNotFound,
                                  KXXLATOR_SITE("krErrorsParser", kxapalerr_resourceNotFound), nullptr)) {
      kxerr::detailCursor(status)
          .openObject("kxxlator_debug")
          .addString("debug", "Could not open status explanations file")
          .addString("path", path != nullptr ? path : "")
          .close();
    }
    return;
  }
  parseOpenFile(file, code, result, status);
  fclose(file);
}

void krErrorsParser::findDescriptionInStream(FILE* file, int32_t code, kxhtl::StatusString& result,
                                             kxerr_Status& status) {
  result.clear();
  if (status.code < 0 || file == nullptr) return;
  parseOpenFile(file, code, result, status);
}

void krErrorsParser::findDescriptionInDir(const char* directory, int32_t code, kxhtl::StatusString& result,
                                          kxerr_Status& status) {
  result.clear();
  if (status.code < 0) return;
  // nothrow new turns an allocation failure into a memory-full status instead of an exception.
  DirScan* dir = new (std::nothrow) DirScan;
  DirScanEntry* entry = new (std::nothrow) DirScanEntry;
  if (dir == nullptr || entry == nullptr) {
    delete dir;
    delete entry;
    if (kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull,
                                  KXXLATOR_SITE("kxxlator_internal", kxapalerr_memoryFull), nullptr)) {
      kxerr::detailCursor(status)
          .openObject("kxxlator_debug")
          .addString("kxxlator", "failed to allocate memory")
          .close();
    }
    return;
  }
  if (DirScan::open(dir, directory) != 0) {
    setErrnoError(status, errno, "debug", "open dir failed", directory);
  } else {
    // Stops at the first file that yields text or at any error; findDescriptionInFile clears
    // result for each file, so an earlier file that had no match leaves nothing behind.
    while (dir->hasNext && status.code >= 0) {
      if (DirScan::readFile(dir, entry) != 0) {
        setErrnoError(status, errno, "kxxlator", "get file info failed", directory);
        break;
      }
      if (isDescriptionFile(*entry)) {
        findDescriptionInFile(entry->path, code, result, status);
        if (status.code < 0 || !result.empty()) break;
      }
      DirScan::next(dir);
    }
    // Once the directory is open, it is closed on every path out of the loop, including after a
    // read error or a match.
    DirScan::close(dir);
  }
  delete dir;
  delete entry;
}

void krErrorsParser::findDescriptionInErrorsDir(const char* errorsDirectory, int32_t code, uint32_t language,
                                                kxhtl::StatusString& result, kxerr_Status& status) {
  result.clear();
  if (status.code < 0) return;
  kxhtl::StatusString directory;
  // Builds "<errorsDirectory>/<language directory>": "/s/errors" with language 2 gives
  // "/s/errors/German". An invalid language sets status, and the check below then stops before any
  // scan.
  directory.assign(errorsDirectory, status);
  directory.append("/", status);
  directory.append(languageToDirectory(language, status), status);
  if (status.code < 0) return;
  findDescriptionInDir(directory.c_str(), code, result, status);
  // The parent errors directory is scanned only when the language directory was scanned without
  // error and gave nothing; an open failure recorded in status also skips this fallback.
  if (status.code >= 0 && result.empty()) findDescriptionInDir(errorsDirectory, code, result, status);
}

}  // namespace kxxlator

namespace kxsysq {

// With a shared directory of "/opt/s", "/opt/s/errors" is appended after whatever text already
// holds.
void appendErrorsDir(kxhtl::StatusString& text, kxerr_Status& status) {
  kxhtl::StatusString shared;
  expandShared32Dir(shared, status);
  text.append(shared.c_str(), status);
  text.append("/", status);
  text.append("errors", status);
}

}  // namespace kxsysq
