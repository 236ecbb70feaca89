/*
 * Tests the standard-path helpers against a simulated file system: the shared directory read from
 * a file under /etc, directory creation, the user configuration directory, and the named path
 * variables. Each test gets a fresh scratch directory under TMPDIR or /tmp, removed in TearDown,
 * and the fixture saves XDG_CONFIG_HOME, HOME and TMPDIR so tests may change them freely. SetUp
 * requires the interposer and records whether the share file exists on the real disk; TearDown
 * checks that this has not changed, so a call that got past the simulation to the real /etc fails
 * the test. Results come back in a kxerr_Status whose code and JSON the tests inspect and then
 * release.
 */
#include "platform/paths/StandardPaths.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/error/Exception.h"
#include "standins/driver/SimDriver.h"

namespace {

// Written through the simulation by the tests; SetUp and TearDown also check its real existence to
// detect calls that reached the real /etc.
constexpr const char* kShareDir = "/etc/quorvex/share/share.dir";

// Asks the kernel directly, past the interposer.
bool realPathExists(const std::string& path) {
  struct stat info;
  // The raw syscall with AT_FDCWD and flags 0 follows symlinks, and any failure, not only a
  // missing entry, counts as absent.
  return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &info, 0) == 0;
}
bool realDirectory(const std::string& path) {
  struct stat info;
  // Same raw stat, additionally requiring a directory; a symlink to a directory passes because
  // flag 0 follows links.
  return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Deletes one entry per callback; with FTW_DEPTH in TearDown, children are visited before their
// directory, so remove() finds each directory already empty. A non-zero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A null json means no detail was recorded; turning it into an empty string lets callers use
// find(), which then returns npos.
std::string jsonOf(const kxerr_Status& status) { return status.json != nullptr ? status.json : ""; }

// Keeps an environment variable as it was.
class SavedVariable {
 public:
  // Records whether the variable was set apart from its value, so an unset variable is unset again
  // instead of being restored as empty.
  explicit SavedVariable(const char* name) : name_(name) {
    const char* value = getenv(name);
    if (value != nullptr) value_ = value;
    set_ = value != nullptr;
  }
  ~SavedVariable() {
    if (set_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Holds the caller's pointer, not a copy; the fixture passes string literals, which outlive it.
  const char* name_;
  std::string value_;
  bool set_ = false;
};

class StandardPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the interposer, sim_.writeFile and the code under test would act on the real /etc,
    // so the test stops before touching anything.
    ASSERT_TRUE(kxsim::interposerReached()) << "calls would reach the real /etc";
    // Remembered so TearDown can tell whether the test created or removed the real share file.
    realShareDir_ = realPathExists(kShareDir);
    std::string pattern =
        std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/kxpaths-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable NUL-terminated buffer;
    // "/tmp/kxpaths-XXXXXX" becomes /tmp/kxpaths- followed by six generated characters.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    ASSERT_NE(mkdtemp(text.data()), nullptr);
    scratch_ = text.data();
  }
  void TearDown() override {
    // scratch_ stays empty if SetUp stopped before mkdtemp succeeded; FTW_PHYS keeps the walk from
    // following symlinks out of the scratch tree.
    if (!scratch_.empty()) nftw(scratch_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    EXPECT_EQ(realPathExists(kShareDir), realShareDir_) << "the real /etc was touched";
  }

  void writeScratchFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_NE(file, nullptr);
    fclose(file);
  }

  kxsim::SimDriver sim_;
  std::string scratch_;
  bool realShareDir_ = false;
  // Constructed with the fixture, before SetUp reads TMPDIR, so the values saved are the ones the
  // process started the test with.
  SavedVariable xdg_{"XDG_CONFIG_HOME"};
  SavedVariable home_{"HOME"};
  SavedVariable tmp_{"TMPDIR"};
};

// ---- shared directory ----

TEST_F(StandardPaths, SharedDirIsTheTrimmedShareDirFile) {
  // Each case pairs the share-file bytes with the expected path. Traced: "\t/opt/x//\r\n" loses
  // the tab, CR and LF at its ends and then its trailing slashes, giving "/opt/x"; "/" loses its
  // only slash and gives "". The eight-byte case shows trailing NULs count as blanks too.
  struct Case {
    std::string content;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/x/share/\n", "/opt/x/share"},
      {"/", ""},
      {"", ""},
      {"  /opt/a\n/opt/b \n", "/opt/a\n/opt/b"},  // both lines stay, only the outer blanks go
      {"\t/opt/x//\r\n", "/opt/x"},
      {std::string("/opt/x\0\0", 8), "/opt/x"},
      {"/opt/\xe9t\xe9\xa0\n", "/opt/\xe9t\xe9\xa0"},  // bytes above 0x7f are no white space
  };
  for (const Case& c : cases) {
    // A new wrapper is built for each case after the file is rewritten, and both getters are
    // expected to give the same trimmed path.
    sim_.writeFile(kShareDir, c.content);
    kxsysq::SysqWrapper wrapper;
    EXPECT_EQ(wrapper.getSharedDir(), c.expected) << c.content;
    EXPECT_EQ(wrapper.getShared32Dir(), c.expected) << c.content;
    // The two path variables must expand to that same value, reporting through a status instead of
    // returning a string.
    for (const char* name : {"_kxSharedDir", "_kxShared32Dir"}) {
      kxerr_Status status = kxerr::freshStatus();
      kxhtl::StatusString value;
      kxsysq::findPathVariable(name)->expand(value, status);
      EXPECT_EQ(status.code, 0);
      EXPECT_STREQ(value.c_str(), c.expected) << name;
      kxerr::releaseStatus(status);
    }
  }
}

TEST_F(StandardPaths, SharedDirDefaultsWhenTheFileCannotBeRead) {
  kxsysq::SysqWrapper wrapper;
  // No share file exists in the simulation yet, so the default share path is expected; the second
  // check covers a path that exists but is a directory.
  EXPECT_EQ(wrapper.getSharedDir(), "/usr/local/quorvex/share");
  sim_.makeDirectories(kShareDir);  // a directory where the file should be
  EXPECT_EQ(wrapper.getSharedDir(), "/usr/local/quorvex/share");
}

TEST_F(StandardPaths, ReadWholeFileAppendsANulAndReportsFailures) {
  sim_.writeFile("/etc/quorvex/data", std::string("a\0b", 3));
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusVector content;
  // Expected: the three bytes "a\0b" come back as four, with a NUL appended after the file's
  // bytes, so the buffer reads as a C string while its size still covers the embedded NUL.
  kxsysq::readWholeFile("/etc/quorvex/data", content, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(content.size(), 4u);
  EXPECT_EQ(memcmp(content.data(), "a\0b\0", 4), 0);

  // Reuses the status from the successful read, whose code is still 0; a missing file must put
  // errno 2 and the file name into the JSON.
  kxsysq::readWholeFile("/etc/quorvex/none", content, status);
  EXPECT_EQ(status.code, -52006);
  for (const char* part :
       {"\"internal_error\":{\"api\":\"errno\",\"code\":2,\"string\":\"No such file or directory\"}",
        "\"kxsysq_debug\":{\"desc\":\"error opening file\",\"filename\":\"/etc/quorvex/none\"}"}) {
    EXPECT_NE(jsonOf(status).find(part), std::string::npos) << jsonOf(status);
  }
  kxerr::releaseStatus(status);

  status = kxerr::freshStatus();
  sim_.makeDirectories("/etc/quorvex/folder");
  // A directory can be opened but not read as a file, which the test expects to give a different
  // code with a "didn't read full content" detail.
  kxsysq::readWholeFile("/etc/quorvex/folder", content, status);
  EXPECT_EQ(status.code, -52008);
  EXPECT_NE(jsonOf(status).find("\"desc\":\"didn't read full content of file\""), std::string::npos)
      << jsonOf(status);
  kxerr::releaseStatus(status);
}

// ---- directories ----

TEST_F(StandardPaths, MakeDirectoryOutcomes) {
  // A regular file, used both as a path that exists but is no directory and as a parent that
  // cannot hold children.
  const std::string file = scratch_ + "/file";
  writeScratchFile(file);
  struct Case {
    std::string path;
    int32_t code;
    const char* detail;
  };
  // In order: a new directory is made; an existing directory is accepted; a file is rejected; a
  // missing parent is reported; a file used as parent makes mkdir itself fail.
  const Case cases[] = {
      {scratch_ + "/new", 0, nullptr},
      {scratch_, 0, nullptr},  // exists as a directory
      {file, -52013, "\"kxsysq_debug\":{\"desc\":\"path exist but not a dir\",\"path\":\""},
      {scratch_ + "/missing/new", -52006, "\"kxsysq_debug\":{\"desc\":\"parent not found\"}"},
      {file + "/below", -52008, "\"kxsysq_debug\":{\"desc\":\"mkdir failed\",\"path\":\""},
  };
  for (const Case& c : cases) {
    kxerr_Status status = kxerr::freshStatus();
    kxsysq::makeDirectory(c.path.c_str(), status);
    EXPECT_EQ(status.code, c.code) << c.path;
    if (c.detail != nullptr) {
      EXPECT_NE(jsonOf(status).find(c.detail), std::string::npos) << jsonOf(status);
      // Every failing case must also carry the errno in internal_error.
      EXPECT_NE(jsonOf(status).find("\"internal_error\":{\"api\":\"errno\""), std::string::npos);
    }
    kxerr::releaseStatus(status);
  }
  EXPECT_TRUE(realDirectory(scratch_ + "/new"));
  struct stat info;
  ASSERT_EQ(syscall(SYS_newfstatat, AT_FDCWD, (scratch_ + "/new").c_str(), &info, 0), 0);
  // Only the permission bits are compared; makeDirectory is expected to leave the new directory
  // owner-only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // An error already in the status: nothing happens.
  kxerr_Status failed = kxerr::freshStatus();
  // A status that already holds an error makes makeDirectory do nothing, so an earlier error is
  // kept and no directory is made.
  failed.code = -1;
  kxsysq::makeDirectory((scratch_ + "/untouched").c_str(), failed);
  EXPECT_FALSE(realPathExists(scratch_ + "/untouched"));
}

TEST_F(StandardPaths, MakeDirectoryTreeMakesEveryMissingParent) {
  kxerr_Status status = kxerr::freshStatus();
  // Makes t, t/u and t/u/v; repeating the call on the finished tree must still succeed with code
  // 0.
  kxsysq::makeDirectoryTree((scratch_ + "/t/u/v").c_str(), status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(realDirectory(scratch_ + "/t/u/v"));
  kxsysq::makeDirectoryTree((scratch_ + "/t/u/v").c_str(), status);
  EXPECT_EQ(status.code, 0);

  const std::string file = scratch_ + "/file";
  writeScratchFile(file);
  // The status still holds 0 from the calls above; a path below a regular file must fail with the
  // same code makeDirectory gives when mkdir fails.
  kxsysq::makeDirectoryTree((file + "/x/y").c_str(), status);
  EXPECT_EQ(status.code, -52008);
  kxerr::releaseStatus(status);

  status = kxerr::freshStatus();
  kxsysq::makeDirectoryTree("", status);  // nothing to cut: the parent is missing
  EXPECT_EQ(status.code, -52006);
  kxerr::releaseStatus(status);
}

// ---- user configuration directory ----

TEST_F(StandardPaths, UserConfigDirFromXdgConfigHome) {
  // HOME points nowhere, so the result can come only from XDG_CONFIG_HOME, with its trailing slash
  // dropped: scratch/a/b/ gives scratch/a/b.
  setenv("HOME", "/nonexistent-home", 1);
  setenv("XDG_CONFIG_HOME", (scratch_ + "/a/b/").c_str(), 1);
  kxsysq::SysqWrapper wrapper;
  EXPECT_EQ(wrapper.getUserConfigDir(false), scratch_ + "/a/b");
  // With false nothing is created; with true the whole chain a/b is made even though a did not
  // exist.
  EXPECT_FALSE(realPathExists(scratch_ + "/a"));
  EXPECT_EQ(wrapper.getUserConfigDir(true), scratch_ + "/a/b");
  EXPECT_TRUE(realDirectory(scratch_ + "/a/b"));

  // A leading space and a trailing newline are trimmed as in the share-dir file.
  setenv("XDG_CONFIG_HOME", (" " + scratch_ + "/c\n").c_str(), 1);
  EXPECT_EQ(wrapper.getUserConfigDir(false), scratch_ + "/c");
}

TEST_F(StandardPaths, UserConfigDirFromHomeMakesOnlyTheLastDirectory) {
  unsetenv("XDG_CONFIG_HOME");
  // HOME's own directory must already exist; only .config is made below it.
  ASSERT_EQ(mkdir((scratch_ + "/u").c_str(), 0700), 0);
  setenv("HOME", (scratch_ + "/u/").c_str(), 1);
  kxsysq::SysqWrapper wrapper;
  EXPECT_EQ(wrapper.getUserConfigDir(true), scratch_ + "/u/.config");
  EXPECT_TRUE(realDirectory(scratch_ + "/u/.config"));

  // With HOME missing, false still returns the path, but true throws a kxerr::Exception carrying
  // the parent-not-found status, because only the last directory is made.
  setenv("HOME", (scratch_ + "/gone").c_str(), 1);
  EXPECT_EQ(wrapper.getUserConfigDir(false), scratch_ + "/gone/.config");
  try {
    wrapper.getUserConfigDir(true);
    ADD_FAILURE() << "no exception";
  } catch (const kxerr::Exception& error) {
    EXPECT_EQ(error.status.code, -52006);
    EXPECT_NE(std::string(error.what()).find("parent not found"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(realPathExists(scratch_ + "/gone"));

  setenv("XDG_CONFIG_HOME", "", 1);  // empty names no directory
  setenv("HOME", (scratch_ + "/u").c_str(), 1);
  EXPECT_EQ(wrapper.getUserConfigDir(false), scratch_ + "/u/.config");
}

TEST_F(StandardPaths, UserConfigDirFromThePasswordEntry) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // With neither variable set, the home directory comes from the password entry of the real user
  // id.
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  kxsysq::SysqWrapper wrapper;
  EXPECT_EQ(wrapper.getUserConfigDir(false), std::string(entry->pw_dir) + "/.config");
}

// Runs in a child that takes a user id without a password entry.
int childWithoutPasswordEntry(uid_t uid) {
  // Returns 2 if setuid fails, keeping that apart from a wrong result, which returns 1.
  if (setuid(uid) != 0) return 2;
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString value;
  // The Impl form reports into the status instead of throwing; getpwuid_r finding no entry is not
  // an errno failure, hence the expected errno code 0.
  kxsysq::getUserConfigDirImpl(false, value, status);
  const std::string json = jsonOf(status);
  const bool ok = status.code == -52006 &&
                  json.find("\"kxsysq_debug\":{\"desc\":\"getpwuid_r failed\"}") != std::string::npos &&
                  json.find("\"internal_error\":{\"api\":\"errno\",\"code\":0") != std::string::npos;
  return ok ? 0 : 1;
}

TEST_F(StandardPaths, UserConfigDirWithoutAnyPasswordEntryFails) {
  // Only root can setuid to an arbitrary id.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to a user id without a password entry";
  uid_t uid = 54321;
  while (getpwuid(uid) != nullptr) ++uid;
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // The threadsafe style re-runs the test binary for the child instead of forking the threaded
  // process as it is; the setuid affects only that child, and _exit skips its exit handlers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(childWithoutPasswordEntry(uid)), ::testing::ExitedWithCode(0), "");
}

// ---- path variables and fixed directories ----

TEST_F(StandardPaths, PathVariablesAndFixedDirectories) {
  // The expected table order; the table ends at an entry with a null name.
  const char* const order[] = {"_kxShared32Dir", "_multiarchlibdir", "_kxSharedDir", "_commonAppDataDir",
                               "_tempDir"};
  size_t count = 0;
  for (const kxsysq::PathVariable* v = kxsysq::pathVariables; v->name != nullptr; ++v, ++count) {
    // Stops before indexing order if the table holds more than five entries or lacks its
    // terminator.
    ASSERT_LT(count, 5u);
    EXPECT_STREQ(v->name, order[count]);
    EXPECT_EQ(kxsysq::findPathVariable(v->name), v);
  }
  EXPECT_EQ(count, 5u);
  // Lookup is exact: a different letter case or a trailing space finds nothing.
  EXPECT_EQ(kxsysq::findPathVariable("_tempdir"), nullptr);
  EXPECT_EQ(kxsysq::findPathVariable("_tempDir "), nullptr);

  auto expand = [](const char* name) {
    kxerr_Status status = kxerr::freshStatus();
    kxhtl::StatusString value;
    kxsysq::findPathVariable(name)->expand(value, status);
    EXPECT_EQ(status.code, 0);
    kxerr::releaseStatus(status);
    return std::string(value.c_str());
  };
  EXPECT_EQ(expand("_commonAppDataDir"), "/var/local/quorvex");
  // TMPDIR is used when set and /tmp when unset; the fixture's saved variable restores TMPDIR
  // afterwards.
  setenv("TMPDIR", "/scratch/t", 1);
  EXPECT_EQ(expand("_tempDir"), "/scratch/t");
  EXPECT_EQ(kxsysq::SysqWrapper().getTempDir(), "/scratch/t");
  unsetenv("TMPDIR");
  EXPECT_EQ(expand("_tempDir"), "/tmp");

  kxsysq::SysqWrapper wrapper;
  EXPECT_EQ(wrapper.getRunDir(), "/var/run");
  EXPECT_EQ(wrapper.getCommonAppDataDir(), "/var/local/quorvex");

  // With an error in the status every expander leaves its output alone.
  for (const kxsysq::PathVariable* v = kxsysq::pathVariables; v->name != nullptr; ++v) {
    kxerr_Status status = kxerr::freshStatus();
    kxhtl::StatusString value;
    value.assign("kept", status);
    // Forces an error into the status after the assign, so each expander must see it and leave
    // both value and code as they are.
    status.code = -1;
    v->expand(value, status);
    EXPECT_STREQ(value.c_str(), "kept") << v->name;
    EXPECT_EQ(status.code, -1);
  }
}

}  // namespace
