// Where things live on the machine: run, application-data, shared, temporary and user
// configuration directories, the path variables the error translator expands, and the
// small file and directory helpers behind them.
#pragma once

#include <cstddef>
#include <string>

#include "kxerr_status.h"
#include "platform/base/StatusString.h"
#include "platform/base/StatusVector.h"

namespace kxsysq {

constexpr const char* kRunDir = "/var/run";
constexpr const char* kCommonAppDataDir = "/var/local/quorvex";
constexpr const char* kShareDirFile = "/etc/quorvex/share/share.dir";
constexpr const char* kDefaultSharedDir = "/usr/local/quorvex/share";
constexpr const char* kDefaultTempDir = "/tmp";

// Every operation returns its text and throws kxerr::Exception when its work failed.
class SysqWrapper {
 public:
  SysqWrapper() = default;
  virtual ~SysqWrapper() = default;
  virtual std::string getRunDir();
  virtual std::string getCommonAppDataDir();
  virtual std::string getSharedDir();
  virtual std::string getShared32Dir();
  virtual std::string getTempDir();
  // With `create`, the directory is made (XDG_CONFIG_HOME: the whole path; otherwise only
  // the final ".config").
  virtual std::string getUserConfigDir(bool create);
};

// Bounds of the text in [*first, *last) after removing trailing white space, NULs and
// '/', then leading white space. What lies between is kept, line breaks included.
void trimLine(const char** first, const char** last);
// The same on a string, in place.
void trimLine(kxhtl::StatusString& text, kxerr_Status& status);

// The whole file, followed by a NUL, replaces `out`. -52006 when it cannot be opened,
// -52008 when it cannot be read in full; both with the system's error in the detail.
void readWholeFile(const char* path, kxhtl::StatusVector& out, kxerr_Status& status);

// The trimmed content of share.dir, or the default when it cannot be read.
void readSharedDir(kxhtl::StatusString& out, kxerr_Status& status);
// The user's configuration directory; -52006 when the user has no password entry.
void getUserConfigDirImpl(bool create, kxhtl::StatusString& out, kxerr_Status& status);

// mkdir(path, 0700). An existing directory is fine; an existing non-directory gives
// -52013, a missing parent -52006, anything else -52008.
void makeDirectory(const char* path, kxerr_Status& status);
// Makes the path and every missing parent.
void makeDirectoryTree(const char* path, kxerr_Status& status);

// Path variables: each expander does nothing when the status holds an error and
// otherwise assigns its value.
using Expander = void (*)(kxhtl::StatusString& out, kxerr_Status& status);
struct PathVariable {
  const char* name;
  Expander expand;
};
// Ended by an entry with no name.
extern const PathVariable pathVariables[];
// The variable of exactly this name, or NULL.
const PathVariable* findPathVariable(const char* name);

void expandShared32Dir(kxhtl::StatusString& out, kxerr_Status& status);
void expandSharedDir(kxhtl::StatusString& out, kxerr_Status& status);
void expandCommonAppDataDir(kxhtl::StatusString& out, kxerr_Status& status);
void expandTempDir(kxhtl::StatusString& out, kxerr_Status& status);
// Declared with the relocation table.
void expandMultiarchLibDir(kxhtl::StatusString& out, kxerr_Status& status);

}  // namespace kxsysq
