// Calibration files through the device's data-access context of the loaded deliverable:
// written and read back under the default shared state directory, which the simulated
// driver leads into its own root, so that nothing reaches the real file system.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DataAccessTestSupport.h"
#include "module/device/DeviceTestSupport.h"

namespace {

struct DaExports {
#define DADEV_ALL(X) \
  X(da_open)         \
  X(da_close) X(da_getPartitionPath) X(da_getPartitionList) X(da_readPartition) X(da_writePartition)
  KXMODTEST_EXPORTS(DADEV_ALL)
};

using kxmodtest::CallerStatus;

// The real file system, past the interposer (its own stat is redirected too).
bool reallyExists(const std::string& path) {
  struct stat st;
  return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &st, 0) == 0 || errno != ENOENT;
}

class DataAccessDevice : public devtest::DeviceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DeviceFixture::SetUp());
    ASSERT_TRUE(da_.load(lib_));
  }
  DaExports da_;
};

TEST_F(DataAccessDevice, CalibrationFilesLandInTheSimulatedRoot) {
  // A product id of its own, so that a leftover of the real system cannot hide a leak.
  const std::string productFolder = "/var/lib/kxmqt/calfiles/PIDx7AD3";
  ASSERT_FALSE(reallyExists(productFolder)) << "left on the real system by an earlier run";

  devtest::Members m = members();
  m["pid"] = "\"31443\"";
  void* device = open("ai/0", m);
  ASSERT_NE(device, nullptr);
  void* session = nullptr;
  CallerStatus opened;
  da_.da_open("KX1", context(device, 32), &session, &opened);
  ASSERT_EQ(opened.code, 0) << opened.json();

  struct Accessor {
    uint64_t id;
    const char* folder;
    std::string data;
  };
  const Accessor accessors[] = {{0, "/RevA/00001234", "module calibration"}, {1, "/RevA/Common", "shared"}};
  for (const Accessor& a : accessors) {
    SCOPED_TRACE(a.folder);
    const std::string directory = productFolder + a.folder;
    char path[512] = {};
    uint64_t pathSize = sizeof path;
    CallerStatus s1;
    da_.da_getPartitionPath(session, a.id, 0x1a, path, &pathSize, &s1);
    ASSERT_EQ(s1.code, 0) << s1.json();
    EXPECT_EQ(std::string(path), directory + "/0000001a.bin");

    uint64_t size = 0;
    int32_t sequence = 0;
    CallerStatus s2;
    da_.da_readPartition(session, a.id, 0x1a, nullptr, &size, &sequence, &s2);
    ASSERT_EQ(s2.code, 0) << s2.json();
    EXPECT_EQ(sequence, 1);
    CallerStatus s3;
    da_.da_writePartition(session, a.id, 0x1a, 1, a.data.data(), a.data.size(), &sequence, &s3);
    ASSERT_EQ(s3.code, 0) << s3.json();
    EXPECT_EQ(sequence, 2);

    std::vector<char> back(64, '#');
    size = back.size();
    CallerStatus s4;
    da_.da_readPartition(session, a.id, 0x1a, back.data(), &size, &sequence, &s4);
    ASSERT_EQ(s4.code, 0) << s4.json();
    EXPECT_EQ(std::string(back.data(), size), a.data);
    uint32_t ids[4] = {};
    uint64_t count = 4;
    CallerStatus s5;
    da_.da_getPartitionList(session, a.id, ids, &count, &s5);
    EXPECT_EQ(s5.code, 0) << s5.json();
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + std::min<uint64_t>(count, 4)), std::vector<uint32_t>{0x1a});

    // The files are in the simulated root, under the system path.
    EXPECT_EQ(datest::readFile(sim_.hostPath(directory + "/0000001a.bin")), a.data);
    EXPECT_EQ(datest::readFile(sim_.hostPath(directory + "/seq_0000001a")), std::string("0000000002\0", 11));
  }
  da_.da_close(session);
  EXPECT_FALSE(reallyExists(productFolder)) << "a calibration file reached the real system";
}

}  // namespace
