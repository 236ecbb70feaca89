// Scratch folders of error files for the translator tests, and a caller's status.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace kxxlatortest {

// A status that frees its detail.
struct OwnedStatus : kxerr_Status {
  OwnedStatus() : kxerr_Status(kxerr::freshStatus()) {}
  ~OwnedStatus() { kxerr::releaseStatus(*this); }
  OwnedStatus(const OwnedStatus&) = delete;
  OwnedStatus& operator=(const OwnedStatus&) = delete;
  std::string text() const { return json != nullptr ? json : ""; }
};

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A temporary folder removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/kxxlator-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) != nullptr) path_ = text.data();
  }
  ~ScratchDir() {
    if (!path_.empty()) nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Files and folders get their modes whatever the umask: scripts load only from where
// nobody but the owner can write.
inline void writeText(const std::string& path, const std::string& content, mode_t mode = 0644) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(content.data(), 1, content.size(), file);
  fclose(file);
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

inline void makeDir(const std::string& path, mode_t mode = 0755) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The names of a folder as its directory stream lists them, "." and ".." left out.
inline std::vector<std::string> listedNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (dirent* entry = readdir(stream)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  return names;
}

// Writes `first` and `second` into `dir` under names that the directory stream lists in that
// order (names are tried until one pair comes out right); returns false when none did.
inline bool writeInListedOrder(const std::string& dir, const std::string& first, const std::string& second,
                               const std::string& extension = "txt") {
  for (int i = 0; i < 64; ++i) {
    const std::string a = dir + "/first" + std::to_string(i) + "." + extension;
    const std::string b = dir + "/second" + std::to_string(i) + "." + extension;
    writeText(a, first);
    writeText(b, second);
    const std::vector<std::string> names = listedNames(dir);
    if (names.size() == 2 && dir + "/" + names[0] == a) return true;
    ::remove(a.c_str());
    ::remove(b.c_str());
  }
  return false;
}

// An error file of the given blocks.
inline std::string errorFile(const std::string& blocks) {
  return "<?xml version=\"1.0\">\n<kxdocument>\n" + blocks + "</kxdocument>\n";
}
inline std::string block(const std::string& code, const std::string& text) {
  return "<kxerror code=\"" + code + "\">\n" + text + "</kxerror>\n";
}

}  // namespace kxxlatortest
