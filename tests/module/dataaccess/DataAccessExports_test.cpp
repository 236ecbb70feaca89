// The da_ exports of the loaded deliverable over a session built here: the status-pointer
// rules, the argument checks and the size queries of the caller-memory arguments.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataAccessTestSupport.h"
#include "dataaccess.h"
#include "module/ModuleTestSupport.h"
#include "module/dataaccess/DataAccessHALSession.h"
#include "module/dataaccess/FileDataAccessor.h"
#include "module/dataaccess/FlashDataAccessor.h"

namespace {

// The X-macro names each da_ export once, and KXMODTEST_EXPORTS turns the list into members called
// as x_.name.
struct Exports {
#define DATEST_ALL(X)                                                                          \
  X(da_open)                                                                                   \
  X(da_close)                                                                                  \
  X(da_getAccessors) X(da_getAccessorDescriptor) X(da_getPartitionList) X(da_getPartitionPath) \
      X(da_readPartition) X(da_writePartition) X(da_flushPartition) X(da_deletePartition)
  KXMODTEST_EXPORTS(DATEST_ALL)
};

using kxmodtest::CallerStatus;

// The flash operations of the RF platform, keeping the flag byte of the last write.
class RecordingFlash : public rfplat::FlashInterface {
 public:
  // Reports that no partitions exist.
  void getPartitionList(uint32_t*, uint32_t* count, const char*) override { *count = 0; }
  // Reports that the partition is empty.
  void readPartition(uint32_t, void*, uint32_t* size, const char*, uint32_t*) override { *size = 0; }
  // Keeps the flag byte it received and adds one to the sequence number. A caller starting at 5
  // therefore sees 6 afterwards, and lastFlag shows what the accessor passed on.
  void writePartition(uint32_t, const void*, uint32_t, uint8_t flag, const char*,
                      uint32_t* sequence) override {
    lastFlag = flag;
    ++*sequence;
  }
  void deletePartition(uint32_t, const char*, uint32_t*) override {}

  // A value of -1 means no write since the last reset, because a received flag byte is always
  // between 0 and 255.
  int lastFlag = -1;
};

class DataAccessExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, x_));
    // Index 0 becomes a file accessor named "calibration" over the temporary directory.
    // WriteFlagMeansHardCopy adds a flash accessor at index 1.
    session_.addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(tmp_.path(), "calibration"));
    CallerStatus status;
    x_.da_open("res", &session_, &handle_, &status);
    ASSERT_EQ(status.code, 0) << status.json();
    ASSERT_EQ(handle_, &session_);
  }
  void TearDown() override {
    // Guarded because a failed load leaves da_close null.
    if (x_.da_close != nullptr) x_.da_close(handle_);
    if (lib_ != nullptr) dlclose(lib_);
  }

  datest::TempDir tmp_;
  // Members are destroyed in reverse order, so flash_, declared before session_, is destroyed
  // after it.
  RecordingFlash flash_;  // outlives the session's flash accessors
  dataaccesshal::DataAccessHALSession session_;
  void* handle_ = nullptr;
  void* lib_ = nullptr;
  Exports x_;
};

TEST_F(DataAccessExportsTest, NullStatusDoesNothing) {
  int32_t sequence = 0;
  uint64_t size = 0;
  x_.da_readPartition(handle_, 0, 4, nullptr, &size, &sequence, nullptr);
  // With a status, a size query on a new partition creates its sequence file, as the file accessor
  // tests show, so the file's absence shows the call did nothing.
  EXPECT_FALSE(datest::exists(tmp_.path() + "/seq_00000004"));
  EXPECT_EQ(sequence, 0);
  x_.da_flushPartition(handle_, 0, 4, nullptr);
  x_.da_getAccessors(nullptr, nullptr, nullptr, nullptr);
  void* out = nullptr;
  x_.da_open("res", &session_, &out, nullptr);
  EXPECT_EQ(out, nullptr);
}

TEST_F(DataAccessExportsTest, ArgumentChecks) {
  uint64_t n = 0;
  int32_t sequence = 0;
  int32_t type = 0;
  char text[4];
  uint8_t data[1] = {};
  // Any non-null value will do: it makes the open's output look as if it already holds a handle.
  void* notNull = &n;
  struct Case {
    const char* what;
    std::function<void(kxerr_Status*)> call;
    int32_t code;
  };
  // Every case is refused by the argument checks except the last one. That flush passes the checks
  // and is refused by the file accessor itself, with kSoftwareFault.
  const std::vector<Case> cases = {
      {"open: output holds a handle", [&](kxerr_Status* s) { x_.da_open("r", &session_, &notNull, s); },
       -52005},
      {"open: no output", [&](kxerr_Status* s) { x_.da_open("r", &session_, nullptr, s); }, -52005},
      {"NULL handle", [&](kxerr_Status* s) { x_.da_getAccessors(nullptr, nullptr, &n, s); }, -52005},
      {"NULL handle, flush", [&](kxerr_Status* s) { x_.da_flushPartition(nullptr, 0, 1, s); }, -52005},
      {"accessors: no count", [&](kxerr_Status* s) { x_.da_getAccessors(handle_, nullptr, nullptr, s); },
       -52005},
      {"descriptor: no size",
       [&](kxerr_Status* s) { x_.da_getAccessorDescriptor(handle_, 0, &type, text, nullptr, s); }, -52005},
      {"descriptor: name without type",
       [&](kxerr_Status* s) {
         n = 4;
         x_.da_getAccessorDescriptor(handle_, 0, nullptr, text, &n, s);
       },
       -52005},
      {"list: no count", [&](kxerr_Status* s) { x_.da_getPartitionList(handle_, 0, nullptr, nullptr, s); },
       -52005},
      {"path: no size", [&](kxerr_Status* s) { x_.da_getPartitionPath(handle_, 0, 1, text, nullptr, s); },
       -52005},
      {"read: neither sequence number nor size",
       [&](kxerr_Status* s) { x_.da_readPartition(handle_, 0, 1, nullptr, nullptr, nullptr, s); }, -52005},
      {"write: no sequence number",
       [&](kxerr_Status* s) { x_.da_writePartition(handle_, 0, 1, 1, data, 1, nullptr, s); }, -52005},
      {"write: bytes promised, none given",
       [&](kxerr_Status* s) { x_.da_writePartition(handle_, 0, 1, 1, nullptr, 8, &sequence, s); }, -52005},
      {"delete: no sequence number",
       [&](kxerr_Status* s) { x_.da_deletePartition(handle_, 0, 1, nullptr, s); }, -52005},
      {"index one past the end", [&](kxerr_Status* s) { x_.da_deletePartition(handle_, 1, 1, &sequence, s); },
       -52005},
      {"flush of a file accessor", [&](kxerr_Status* s) { x_.da_flushPartition(handle_, 0, 1, s); },
       datest::kSoftwareFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerStatus status;
    c.call(&status);
    EXPECT_EQ(status.code, c.code) << status.json();
    // Every refusal, including the accessor's own, carries the component field in its JSON.
    EXPECT_NE(status.json().find("\"component\":\"kx7402hal\""), std::string::npos) << status.json();
  }
  // Several cases name partition 1, so a missing sequence file for it shows that none of them
  // reached the disk.
  EXPECT_FALSE(datest::exists(tmp_.path() + "/seq_00000001")) << "a refused call touched the disk";
}

TEST_F(DataAccessExportsTest, SizeQueriesAndCopies) {
  // Descriptor name: a query, one byte short, then exact.
  const std::string name = "calibration";
  uint64_t size = 0;
  int32_t type = -1;
  CallerStatus query;
  // With no type and no text, only the size is reported: 12 for "calibration", counting the
  // terminating zero. The type stays -1.
  x_.da_getAccessorDescriptor(handle_, 0, nullptr, nullptr, &size, &query);
  EXPECT_EQ(query.code, 0);
  EXPECT_EQ(size, name.size() + 1);
  EXPECT_EQ(type, -1);
  char text[32];
  memset(text, '#', sizeof text);
  // A size of 11 is one byte short. The call is refused with kBufferTooSmallForString and leaves
  // the size, the type and the text as they were.
  size = name.size();
  CallerStatus shortBuffer;
  x_.da_getAccessorDescriptor(handle_, 0, &type, text, &size, &shortBuffer);
  EXPECT_EQ(shortBuffer.code, datest::kBufferTooSmallForString);
  EXPECT_NE(shortBuffer.json().find("mxlator_kx7402HAL"), std::string::npos) << shortBuffer.json();
  EXPECT_EQ(size, name.size());
  EXPECT_EQ(type, -1);
  EXPECT_EQ(text[0], '#');
  // With exactly 12 bytes the name and its zero are copied and the byte after them stays '#'. The
  // type becomes 1.
  size = name.size() + 1;
  CallerStatus exact;
  x_.da_getAccessorDescriptor(handle_, 0, &type, text, &size, &exact);
  EXPECT_EQ(exact.code, 0);
  EXPECT_STREQ(text, name.c_str());
  EXPECT_EQ(text[name.size() + 1], '#');
  EXPECT_EQ(type, 1);

  // A partition: the size query gives the number, the write advances it, the read returns it.
  uint64_t bytes = 0;
  int32_t sequence = 0;
  CallerStatus s1;
  // A size query on a partition that does not exist yet gives sequence number 1.
  x_.da_readPartition(handle_, 0, 0x1a, nullptr, &bytes, &sequence, &s1);
  EXPECT_EQ(s1.code, 0) << s1.json();
  EXPECT_EQ(sequence, 1);
  const char payload[] = "cal-data";
  CallerStatus s2;
  // sizeof payload is 9, counting the terminating zero. A write with number 1 advances it to 2.
  x_.da_writePartition(handle_, 0, 0x1a, 1, payload, sizeof payload, &sequence, &s2);
  EXPECT_EQ(s2.code, 0) << s2.json();
  EXPECT_EQ(sequence, 2);
  CallerStatus s3;
  // Number 1 went stale when the write above advanced it, so this write is refused with
  // kStorageAltered and the partition keeps the first write's contents.
  int32_t stale = 1;
  x_.da_writePartition(handle_, 0, 0x1a, 1, payload, 1, &stale, &s3);
  EXPECT_EQ(s3.code, datest::kStorageAltered);
  EXPECT_NE(s3.json().find("Incorrect Sequence Number"), std::string::npos) << s3.json();
  char back[sizeof payload] = {};
  bytes = sizeof back;
  CallerStatus s4;
  x_.da_readPartition(handle_, 0, 0x1a, back, &bytes, &sequence, &s4);
  EXPECT_EQ(s4.code, 0) << s4.json();
  EXPECT_EQ(bytes, sizeof payload);
  EXPECT_STREQ(back, payload);

  uint32_t ids[2] = {};
  uint64_t count = 2;
  CallerStatus s5;
  x_.da_getPartitionList(handle_, 0, ids, &count, &s5);
  EXPECT_EQ(s5.code, 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(ids[0], 0x1au);

  const std::string path = tmp_.path() + "/0000001a.bin";
  uint64_t pathSize = 0;
  CallerStatus s6;
  // A path query with no buffer gives the path's length plus its terminating zero.
  x_.da_getPartitionPath(handle_, 0, 0x1a, nullptr, &pathSize, &s6);
  EXPECT_EQ(pathSize, path.size() + 1);

  uint64_t accessors = 0;
  CallerStatus s7;
  x_.da_getAccessors(handle_, nullptr, &accessors, &s7);
  EXPECT_EQ(accessors, 1u);
}

// The write flag names a write of the stored copy: any non-zero byte writes and travels on
// as 1; 0 asks for a soft copy, which a calibration-file directory refuses (changing
// nothing) and a flash device receives as 0.
TEST_F(DataAccessExportsTest, WriteFlagMeansHardCopy) {
  session_.addAccessor(std::make_unique<dataaccesshal::FlashDataAccessor>(&flash_, "eeprom"));
  const std::string partition = tmp_.path() + "/00000007.bin";
  struct Case {
    uint8_t flag;
    int32_t fileCode;
    int flashByte;
  };
  // Flag 0 is refused by the file accessor and reaches the flash device as 0. Flags 1, 2, 0x80 and
  // 0xFF are all written to the file and reach the flash device as 1.
  const Case cases[] = {{1, 0, 1}, {0, datest::kSoftwareFault, 0}, {2, 0, 1}, {0x80, 0, 1}, {0xFF, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    uint64_t bytes = 0;
    int32_t sequence = 0;
    CallerStatus query;
    // The query fetches the current number, so each case writes with a fresh number even though
    // the number carries over from case to case.
    x_.da_readPartition(handle_, 0, 7, nullptr, &bytes, &sequence, &query);
    ASSERT_EQ(query.code, 0) << query.json();
    // Holds "(none)" only while the partition file does not exist yet, and serves as the expected
    // contents when a soft copy is refused.
    const std::string before = datest::exists(partition) ? datest::readFile(partition) : "(none)";
    const int32_t numberBefore = sequence;
    // The payload byte equals the flag, so each case's contents differ from the case before it.
    const char payload = static_cast<char>(c.flag);
    CallerStatus file;
    x_.da_writePartition(handle_, 0, 7, c.flag, &payload, 1, &sequence, &file);
    EXPECT_EQ(file.code, c.fileCode) << file.json();
    if (c.fileCode == 0) {
      EXPECT_EQ(sequence, numberBefore + 1);
      EXPECT_EQ(datest::readFile(partition), std::string(1, payload));
    } else {
      EXPECT_NE(file.json().find("File data accessor does not support soft copies"), std::string::npos)
          << file.json();
      EXPECT_EQ(sequence, numberBefore);
      EXPECT_EQ(datest::readFile(partition), before);
    }

    flash_.lastFlag = -1;
    // RecordingFlash adds one, so 6 shows that the write was passed through.
    int32_t flashSequence = 5;
    CallerStatus flash;
    x_.da_writePartition(handle_, 1, 3, c.flag, &payload, 1, &flashSequence, &flash);
    EXPECT_EQ(flash.code, 0) << flash.json();
    EXPECT_EQ(flash_.lastFlag, c.flashByte);
    EXPECT_EQ(flashSequence, 6);
  }
}

}  // namespace
