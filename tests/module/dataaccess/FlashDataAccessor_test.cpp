// The data-access session's accessor list and the flash accessor over a fake of the RF
// platform's flash operations: what reaches the platform, and what is trusted back.
#include "module/dataaccess/FlashDataAccessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataAccessTestSupport.h"
#include "module/dataaccess/DataAccessHALSession.h"
#include "module/dataaccess/FileDataAccessor.h"

namespace {

using datest::outcomeOf;

// Records the last call; answers with programmed counts, sizes and sequence numbers.
class FakeFlash : public rfplat::FlashInterface {
 public:
  // Copies ids only when the array is non-null, and at most min(*count, partitions.size()) of
  // them. It then overwrites *count with reportedCount whatever was copied, so a test can make the
  // platform claim more entries than the caller's array holds. lastCapacity keeps the count the
  // accessor passed in, which is how the tests observe the 32-bit clamp.
  void getPartitionList(uint32_t* ids, uint32_t* count, const char* device) override {
    ++calls;
    lastDevice = device;
    lastCapacity = *count;
    for (uint32_t i = 0; ids != nullptr && i < *count && i < partitions.size(); ++i) ids[i] = partitions[i];
    *count = reportedCount;
  }
  // Fills at most min(*size, reportedSize) bytes with 0xAB, then reports reportedSize and a fixed
  // sequence of 41 whatever room was given. With reportedSize 4 and room for 2, only 2 bytes are
  // written, yet 4 is reported.
  void readPartition(uint32_t, void* buffer, uint32_t* size, const char* device,
                     uint32_t* sequence) override {
    ++calls;
    lastDevice = device;
    lastCapacity = *size;
    if (buffer != nullptr) memset(buffer, 0xAB, std::min<uint32_t>(*size, reportedSize));
    *size = reportedSize;
    *sequence = 41;
  }
  // Increments the caller's sequence instead of setting it, so a start of 9 must come back as 10,
  // proving the caller's value was passed through. softCopy is kept as the raw byte the accessor
  // sent.
  void writePartition(uint32_t, const void*, uint32_t size, uint8_t softCopy, const char* device,
                      uint32_t* sequence) override {
    ++calls;
    lastDevice = device;
    lastCapacity = size;
    lastSoftCopy = softCopy;
    *sequence += 1;
  }
  // Sets 77 so the delete test can tell the sequence came from the platform.
  void deletePartition(uint32_t, const char* device, uint32_t* sequence) override {
    ++calls;
    lastDevice = device;
    *sequence = 77;
  }

  // Ids copied out by getPartitionList; with these two defaults, at most two slots of any array
  // are filled.
  std::vector<uint32_t> partitions{5, 6};
  // Written back after the copy and independent of partitions, so it may exceed both the ids
  // copied and the caller's capacity.
  uint32_t reportedCount = 2;
  uint32_t reportedSize = 4;
  // Raised by every fake method; comparing it before and after a call shows whether a refused call
  // reached the platform.
  int calls = 0;
  std::string lastDevice;
  uint32_t lastCapacity = 0;
  // Starts outside 0 and 1, so a write whose flag never arrived would be noticed.
  uint8_t lastSoftCopy = 0xFF;
};

// Each case gives the caller's room, what the fake reports, the expected code, the capacity the
// platform must see, and the count or size handed back.
TEST(FlashDataAccessorTest, CountsAndSizesAgainstTheCallersRoom) {
  FakeFlash flash;
  dataaccesshal::FlashDataAccessor accessor(&flash, "eeprom");

  struct Case {
    const char* what;
    bool withArray;
    uint64_t capacity;
    uint32_t reported;
    int32_t code;
    // A null array makes the platform see 0, so a pure query passes no room even when the caller's
    // capacity is 9.
    uint32_t capacitySeen;
    uint64_t countOut;
  };
  // Worked case: a capacity of 0x100000002 would truncate to 2, but the platform must see
  // 0xFFFFFFFF. When the driver reports 5 into room for 2, the call fails with -52019, yet the
  // count of 5 still comes back.
  const std::vector<Case> lists = {
      {"fits", true, 3, 2, 0, 3, 2},
      {"driver claims more than the array holds", true, 2, 5, -52019, 2, 5},
      {"count query writes nothing", false, 9, 5, 0, 0, 5},
      {"capacity beyond 32 bits is clamped", true, 0x100000002ull, 2, 0, 0xFFFFFFFFu, 2},
  };
  for (const Case& c : lists) {
    SCOPED_TRACE(c.what);
    flash.reportedCount = c.reported;
    std::vector<uint32_t> ids(4, 0);
    // Serves as both capacity in and count out, so it is reset for each case.
    uint64_t count = c.capacity;
    EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(c.withArray ? ids.data() : nullptr, &count); }).code,
              c.code);
    EXPECT_EQ(flash.lastCapacity, c.capacitySeen);
    EXPECT_EQ(flash.lastDevice, "eeprom");
    EXPECT_EQ(count, c.countOut);
  }

  // For reads, an oversized report fails with -52019, and the size returned stays at the caller's
  // 2, not the fake's 4, so the caller is never told that more bytes arrived than its buffer
  // holds. A capacity of 0x100000000 would truncate to 0, so clamping to 0xFFFFFFFF is checked.
  const std::vector<Case> reads = {
      {"fits", true, 8, 4, 0, 8, 4},
      {"size beyond the buffer is not reported as read", true, 2, 4, -52019, 2, 2},
      {"size query", false, 5, 4, 0, 0, 4},
      {"capacity beyond 32 bits is clamped, not wrapped", true, 0x100000000ull, 4, 0, 0xFFFFFFFFu, 4},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.what);
    flash.reportedSize = c.reported;
    std::vector<uint8_t> buffer(16, 0);
    uint64_t size = c.capacity;
    uint32_t sequence = 0;
    EXPECT_EQ(outcomeOf([&] {
                accessor.readPartition(3, c.withArray ? buffer.data() : nullptr, &size, &sequence);
              }).code,
              c.code);
    EXPECT_EQ(flash.lastCapacity, c.capacitySeen);
    EXPECT_EQ(size, c.countOut);
  }
}

TEST(FlashDataAccessorTest, WritesPathsAndRefusals) {
  FakeFlash flash;
  dataaccesshal::FlashDataAccessor accessor(&flash, "eeprom");
  const uint8_t data[4] = {1, 2, 3, 4};
  // The bool reaches the platform's softCopy byte as 0 or 1. On each pass the sequence must go
  // from 9 to 10.
  for (bool hardCopy : {false, true}) {
    uint32_t sequence = 9;
    EXPECT_EQ(outcomeOf([&] { accessor.writePartition(3, hardCopy, data, 4, &sequence); }).code, 0);
    EXPECT_EQ(flash.lastSoftCopy, hardCopy ? 1 : 0) << "the flag reaches the driver as one byte, 0 or 1";
    EXPECT_EQ(sequence, 10u);
  }
  // A size the driver cannot take is refused, never written short.
  const int before = flash.calls;
  uint32_t sequence = 9;
  // 0x100000004 would truncate to 4, a size the fake accepts. The accessor must return -52005
  // without calling the platform, which the unchanged call count confirms.
  EXPECT_EQ(outcomeOf([&] { accessor.writePartition(3, 0, data, 0x100000004ull, &sequence); }).code, -52005);
  EXPECT_EQ(flash.calls, before);

  uint32_t deleted = 0;
  EXPECT_EQ(outcomeOf([&] { accessor.deletePartition(3, &deleted); }).code, 0);
  EXPECT_EQ(deleted, 77u);

  // Flash partitions have no path.
  char path[2] = {'#', '#'};
  uint64_t size = 1;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(3, path, &size); }).code, 0);
  EXPECT_EQ(path[0], '\0');
  EXPECT_EQ(size, 1u);
  size = 0;
  const datest::Outcome tooSmall = outcomeOf([&] { accessor.getPartitionPath(3, path, &size); });
  EXPECT_EQ(tooSmall.code, datest::kReadBufferTooSmall);
  EXPECT_NE(tooSmall.json.find("mxlator_kx7402HAL"), std::string::npos) << tooSmall.json;
  size = 0;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(3, nullptr, &size); }).code, 0);
  EXPECT_EQ(size, 1u);

  // Flush is refused for flash partitions with kSoftwareFault.
  EXPECT_EQ(outcomeOf([&] { accessor.flushPartition(3); }).code, datest::kSoftwareFault);
}

// Two file accessors are added, then one flash accessor, so ids 0 and 1 are file-backed and 2 is
// flash. The fake's call count shows that no index failure reaches the flash.
TEST(DataAccessHALSessionTest, AccessorListAndIndexChecks) {
  FakeFlash flash;
  dataaccesshal::DataAccessHALSession session;
  session.addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>("/nonexistent/a", ""));
  session.addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>("/nonexistent/b", ""));
  session.addAccessor(std::make_unique<dataaccesshal::FlashDataAccessor>(&flash, "eeprom"));

  uint64_t ids[4] = {99, 99, 99, 99};
  uint64_t count = 0;
  // A capacity of 0 only reports the count 3 and leaves the array untouched. A capacity of 2 fails
  // with kReadBufferTooSmall and leaves the count at 2. A capacity of 4 writes ids 0, 1, 2 in
  // insertion order and leaves the fourth slot at 99.
  EXPECT_EQ(outcomeOf([&] { session.getAccessors(ids, &count); }).code, 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids[0], 99u) << "a capacity of 0 is a pure query";
  count = 2;
  EXPECT_EQ(outcomeOf([&] { session.getAccessors(ids, &count); }).code, datest::kReadBufferTooSmall);
  EXPECT_EQ(count, 2u);
  count = 4;
  EXPECT_EQ(outcomeOf([&] { session.getAccessors(ids, &count); }).code, 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ((std::vector<uint64_t>(ids, ids + 4)), (std::vector<uint64_t>{0, 1, 2, 99}));

  dataaccesshal::AccessorDescriptor d;
  // A file accessor built with an empty second argument reports type 1 and an empty name; the
  // flash accessor reports type 0 and its device name.
  session.getAccessorDescriptor(1, &d);
  EXPECT_EQ(d.type, 1);
  EXPECT_EQ(d.name, "");
  session.getAccessorDescriptor(2, &d);
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.name, "eeprom");

  // Every slot that names an accessor refuses the index one past the end.
  uint32_t partitions[2];
  uint64_t n = 2;
  char path[8];
  uint8_t buffer[8];
  uint32_t sequence = 1;
  // Index 3 is one past the three accessors. Every session entry point must fail with -52005 for
  // it, and flash.calls staying at 0 shows the check comes before any accessor is called.
  const std::vector<std::function<void()>> slots = {
      [&] { session.getAccessorDescriptor(3, &d); },
      [&] { session.getPartitionList(3, partitions, &n); },
      [&] { session.getPartitionPath(3, 1, path, &n); },
      [&] { session.readPartition(3, 1, buffer, &n, &sequence); },
      [&] { session.writePartition(3, 1, true, buffer, 1, &sequence); },
      [&] { session.flushPartition(3, 1); },
      [&] { session.deletePartition(3, 1, &sequence); },
  };
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(outcomeOf(slots[i]).code, -52005) << "slot " << i + 3;
  EXPECT_EQ(flash.calls, 0);
  // Every valid index, file or flash, answers flush with kSoftwareFault.
  for (uint64_t a = 0; a < 3; ++a) {
    EXPECT_EQ(outcomeOf([&] { session.flushPartition(a, 1); }).code, datest::kSoftwareFault);
  }
}

}  // namespace
