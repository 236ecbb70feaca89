// Helpers of the data-access tests: a temporary directory, raw file reads and the code
// and detail of a thrown kxerr::Exception.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/error/Exception.h"

namespace datest {

constexpr int32_t kInvalidStorage = -1074098144;
constexpr int32_t kStorageAltered = -1074098143;
constexpr int32_t kReadBufferTooSmall = -1074097936;
constexpr int32_t kBufferTooSmallForString = -1074097935;
constexpr int32_t kOutOfRange = -1074097810;
constexpr int32_t kSoftwareFault = -1074097800;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kxda_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The outcome of one call: 0, or the thrown code with its JSON detail.
struct Outcome {
  int32_t code = 0;
  std::string json;
};

template <class Call>
Outcome outcomeOf(Call&& call) {
  Outcome o;
  try {
    call();
  } catch (const kxerr::ExceptionBase& e) {
    o.code = e.status.code;
    o.json = e.status.json != nullptr ? e.status.json : "";
  } catch (const std::exception& e) {
    o.code = -52003;
    o.json = e.what();
  }
  return o;
}

}  // namespace datest
