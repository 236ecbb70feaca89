// Flash devices and partitions of the RF platform session: reads, writes and deletes with
// sequence numbers, the partition list, and counts from the driver that exceed the caller's
// room.
#include "RFPlatTestSupport.h"

namespace {

using rfptest::codeOf;

class RFPlatFlash : public rfptest::RFPlatFixture {};

TEST_F(RFPlatFlash, WriteReadDeleteWithSequenceNumbers) {
  auto& s = open();
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
  uint32_t sequence = 0;
  s.writePartition(7, data.data(), static_cast<uint32_t>(data.size()), 1, "rf0", &sequence);
  EXPECT_EQ(sequence, 1u);
  EXPECT_EQ(model_.partition(0x7A5D, 0, 7), data);
  EXPECT_EQ(rfptest::fieldAt<uint8_t>(sim_.calls().back().input, 20), 1u);  // soft copy

  // An old sequence number is the driver's refusal; nothing changes.
  uint32_t stale = 0;
  EXPECT_EQ(codeOf([&] { s.writePartition(7, data.data(), 2, 0, "rf0", &stale); }),
            kxsim::kSimRfStaleSequence);
  EXPECT_EQ(model_.partition(0x7A5D, 0, 7), data);

  // Size query, then the read.
  uint32_t size = 0, readSequence = 0;
  s.readPartition(7, nullptr, &size, "rf0", &readSequence);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(readSequence, 1u);
  std::vector<uint8_t> buffer(8, 0xEE);
  size = 8;
  s.readPartition(7, buffer.data(), &size, "rf0", &readSequence);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5), data);
  EXPECT_EQ(buffer[5], 0xEE);

  // Too small: the driver's code, with the length and sequence number written anyway.
  size = 3;
  readSequence = 0;
  EXPECT_EQ(codeOf([&] { s.readPartition(7, buffer.data(), &size, "rf0", &readSequence); }),
            kxsim::kSimRfNoRoom);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(readSequence, 1u);

  uint32_t deleteSequence = 1;
  s.deletePartition(7, "rf0", &deleteSequence);
  EXPECT_EQ(deleteSequence, 2u);
  EXPECT_FALSE(model_.hasPartition(0x7A5D, 0, 7));
}

TEST_F(RFPlatFlash, PartitionListAndTable) {
  model_.setPartition(0x7A37, 0, 3, {9}, 4);
  model_.setPartition(0x7A37, 0, 1, {8, 8}, 2);
  auto& s = open();
  uint32_t ids[4] = {};
  uint32_t count = 4;
  s.getPartitionList(ids, &count, "");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[1], 3u);
  count = 0;
  s.getPartitionList(nullptr, &count, nullptr);
  EXPECT_EQ(count, 2u);

  uint32_t table[6] = {};
  s.readPartitionTable(table, sizeof table, 2, "");
  EXPECT_EQ(table[0], 1u);
  EXPECT_EQ(table[1], 2u);
  EXPECT_EQ(table[5], 4u);
  EXPECT_EQ(rfptest::fieldAt<uint8_t>(sim_.calls().back().input, 12), 2u);

  int32_t a = -1, b = -1, c = -1;
  s.getFlashDeviceInfo(&a, &b, &c, "");
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 0);

  // The count is written even when the driver then reports an error.
  sim_.injectDriverCode(rfptest::kRfPlatform, 16, -40);
  count = 4;
  EXPECT_EQ(codeOf([&] { s.getPartitionList(ids, &count, ""); }), -40);
  EXPECT_EQ(count, 2u);
}

TEST_F(RFPlatFlash, DriverCountsBeyondTheCallersRoomAreRefused) {
  model_.setPartition(0x7A37, 0, 1, {1, 2, 3, 4, 5, 6}, 3);
  auto& s = open();
  // A faulty driver claims more partitions than the array it was given holds.
  model_.overridePartitionCount(50);
  uint32_t ids[2] = {};
  uint32_t count = 2;
  EXPECT_EQ(codeOf([&] { s.getPartitionList(ids, &count, ""); }), -52019);
  EXPECT_EQ(count, 50u);
  count = 0;
  s.getPartitionList(nullptr, &count, "");  // a count query is no fault
  EXPECT_EQ(count, 50u);

  // ...and a read length beyond the buffer with success.
  model_.overrideReadLength(4096);
  uint8_t buffer[4] = {};
  uint32_t size = sizeof buffer, sequence = 0;
  EXPECT_EQ(codeOf([&] { s.readPartition(1, buffer, &size, "", &sequence); }), -52019);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(buffer[3], 4u);
}

TEST_F(RFPlatFlash, PartsWithoutFlashAndBadArguments) {
  auto& s = open();
  uint32_t count = 1, size = 1, sequence = 0;
  uint32_t ids[1];
  int32_t a = 5, b = 5, c = 5;
  uint8_t byte = 0;
  EXPECT_EQ(codeOf([&] { s.getPartitionList(ids, &count, "rf1"); }), -52005);
  EXPECT_EQ(codeOf([&] { s.readPartitionTable(&byte, 1, 0, "rf0switch0"); }), -52005);
  EXPECT_EQ(codeOf([&] { s.readPartition(1, &byte, &size, "rf1", &sequence); }), -52005);
  EXPECT_EQ(codeOf([&] { s.writePartition(1, &byte, 1, 0, "rf1", &sequence); }), -52005);
  EXPECT_EQ(codeOf([&] { s.deletePartition(1, "rf1", &sequence); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getFlashDeviceInfo(&a, &b, &c, "rf1"); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getFlashDeviceInfo(&a, &b, &c, "nothing"); }), -52005);
  EXPECT_EQ(a, 0);  // cleared before the part is looked up
  a = 5;
  EXPECT_EQ(codeOf([&] { s.getFlashDeviceInfo(&a, nullptr, &c, ""); }), -52005);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(codeOf([&] { s.readPartition(1, &byte, nullptr, "", &sequence); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getPartitionList(ids, nullptr, ""); }), -52005);
  EXPECT_EQ(countOf(3) + countOf(4) + countOf(5) + countOf(6) + countOf(7) + countOf(16), 0u);
}

}  // namespace
