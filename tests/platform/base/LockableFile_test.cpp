// The lockable shared file: creation on demand, whole-file read and rewrite, open errors.
#include "platform/base/LockableFile.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace {

struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/kxlf_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

TEST(LockableFileTest, CreatedSharedAndRewrittenWhole) {
  TempDir tmp;
  const std::string path = tmp.path + "/shared.config";
  const mode_t old = umask(022);
  {
    kxjsonconfig::LockableFile file(path.c_str(), true);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u) << "the umask must not narrow a shared file";
    std::string text = "x";
    file.lock();
    file.read(text);
    EXPECT_EQ(text, "");
    const std::string longer(300, 'a');  // more than one read chunk
    file.write(longer.data(), longer.data() + longer.size());
    file.read(text);
    EXPECT_EQ(text, longer);
    const std::string shorter = "bc";
    file.write(shorter.data(), shorter.data() + shorter.size());
    file.read(text);
    EXPECT_EQ(text, "bc") << "no bytes of the old content remain";
    file.unlock();
  }
  umask(old);
  kxjsonconfig::LockableFile again(path.c_str(), false);
  std::string text;
  again.lock();
  again.read(text);
  again.unlock();
  EXPECT_EQ(text, "bc");
}

TEST(LockableFileTest, OpenFailures) {
  TempDir tmp;
  for (bool create : {false, true}) {
    SCOPED_TRACE(create ? "create set" : "create clear");
    const std::string path = tmp.path + "/missing-dir/file";
    try {
      kxjsonconfig::LockableFile file(path.c_str(), create);
      ADD_FAILURE() << "opened";
    } catch (const kxerr::Exception& e) {
      EXPECT_EQ(e.status.code, -52006);
      const std::string json = e.status.json != nullptr ? e.status.json : "";
      EXPECT_NE(json.find("Failed to open file"), std::string::npos) << json;
      EXPECT_NE(json.find("\"usage\":\"kUsageTypeFilePath\",\"value\":\"" + path + "\""), std::string::npos)
          << json;
      EXPECT_EQ(json.find("\"api\":\"errno\"") != std::string::npos, create) << json;
    }
  }
}

// A failed flush is reported as such, before the length is cut to bytes that never arrived.
TEST(LockableFileTest, FlushFailureIsReportedBeforeTheCut) {
  kxjsonconfig::LockableFile file("/dev/full", false);  // every write-back fails with ENOSPC
  const std::string text = "{\"a\":1}";
  file.lock();
  try {
    file.write(text.data(), text.data() + text.size());
    ADD_FAILURE() << "written";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, kxapalerr_endOfData);
    const std::string json = e.status.json != nullptr ? e.status.json : "";
    EXPECT_NE(json.find("Failed to flush file"), std::string::npos) << json;
    EXPECT_NE(json.find("\"code\":" + std::to_string(ENOSPC)), std::string::npos) << json;
  }
  file.unlock();
}

// A kind's limits: each read looks at the size again (a shared file may grow between reloads)
// and refuses an over-size file unread and untouched; read and write records carry the
// components the kind names.
TEST(LockableFileTest, KindLimitsAndComponents) {
  TempDir tmp;
  const std::string path = tmp.path + "/shared.config";
  kxjsonconfig::LockableFileKind kind;
  kind.readComponent = "reader";
  kind.writeComponent = "writer";
  kind.regularFileOnly = true;
  kind.maxSize = 300;
  auto failureOf = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const kxerr::Exception& e) {
      return std::to_string(e.status.code) + " " + (e.status.json != nullptr ? e.status.json : "");
    }
    return std::string("none");
  };
  kxjsonconfig::LockableFile file(path.c_str(), true, kind);
  const std::string full(300, 'a');
  std::string text;
  file.lock();
  file.write(full.data(), full.data() + full.size());
  file.read(text);
  EXPECT_EQ(text, full);
  ASSERT_EQ(::truncate(path.c_str(), 301), 0);
  const std::string failure = failureOf([&] { file.read(text); });
  file.unlock();
  EXPECT_EQ(failure.rfind("-52012 ", 0), 0u) << failure;
  EXPECT_NE(failure.find("Failed to read file"), std::string::npos) << failure;
  EXPECT_NE(failure.find("\"component\":\"reader\""), std::string::npos) << failure;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 301);

  // What is not a regular file is refused at the open, as a missing file is.
  const std::string fifo = tmp.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string refused = failureOf([&] { kxjsonconfig::LockableFile other(fifo.c_str(), true, kind); });
  EXPECT_EQ(refused.rfind("-52006 ", 0), 0u) << refused;
  EXPECT_NE(refused.find("Not a regular file"), std::string::npos) << refused;

  // Without that limit (as for the data partitions' files) a device opens; its failed
  // write-back is the writer's record.
  kind.regularFileOnly = false;
  kxjsonconfig::LockableFile device("/dev/full", false, kind);
  device.lock();
  const std::string written = failureOf([&] { device.write(full.data(), full.data() + full.size()); });
  device.unlock();
  EXPECT_NE(written.find("\"component\":\"writer\""), std::string::npos) << written;
}

}  // namespace
