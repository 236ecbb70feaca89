// Error-description files: language directories, the parse of one file for one code, the
// scan of a directory and the lookup in an errors directory. "Not found" is no error but an
// empty result; every operation does nothing when the status already holds an error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kxerr_status.h"
#include "platform/base/StatusString.h"

namespace kxxlator {

class krErrorsParser {
 public:
  // "English", "French", "German", "Japanese", "Korean", "ChineseS" for 0-5; otherwise
  // -52005 and "".
  static const char* languageToDirectory(uint32_t language, kxerr_Status& status);
  static void findDescriptionInFile(const char* path, int32_t code, kxhtl::StatusString& result,
                                    kxerr_Status& status);
  // The same over a stream open for reading, from its current position; not closed here.
  static void findDescriptionInStream(FILE* file, int32_t code, kxhtl::StatusString& result,
                                      kxerr_Status& status);
  // The regular "*.txt" and "*.err" files of one directory, in the order it lists them.
  static void findDescriptionInDir(const char* directory, int32_t code, kxhtl::StatusString& result,
                                   kxerr_Status& status);
  // The language's subdirectory, then the errors directory itself.
  static void findDescriptionInErrorsDir(const char* errorsDirectory, int32_t code, uint32_t language,
                                         kxhtl::StatusString& result, kxerr_Status& status);
};

}  // namespace kxxlator

namespace kxsysq {

// Appends the shared directory followed by "/errors".
void appendErrorsDir(kxhtl::StatusString& text, kxerr_Status& status);

}  // namespace kxsysq
