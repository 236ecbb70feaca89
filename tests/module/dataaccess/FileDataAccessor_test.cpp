// The file data accessor: sequence-number rules, sequence-file contents, listing, paths,
// failed writes, and two processes updating one partition.
#include "module/dataaccess/FileDataAccessor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DataAccessTestSupport.h"

namespace {

using dataaccesshal::FileDataAccessor;
using datest::outcomeOf;

constexpr uint32_t kUntouched = 0xDEADBEEF;
const std::string kOne("0000000001\0", 11);

enum class Op { kRead, kWrite, kDelete };

struct Row {
  const char* what;
  Op op;
  uint32_t partition;
  bool withBuffer;      // read
  uint64_t capacity;    // read: *size on entry
  std::string data;     // write
  uint32_t sequenceIn;  // write: the number last read; others start with kUntouched
  uint8_t softCopy;
  int32_t code;
  uint64_t sizeOut;           // read
  uint32_t sequenceOut;       // kUntouched: not written
  const char* partitionFile;  // contents afterwards; nullptr: no such file
  const char* detail;         // a text the error detail holds, or nullptr
};

// One partition's life, in order: every row runs on the state the rows before it left.
TEST(FileDataAccessorTest, SequenceRules) {
  datest::TempDir tmp;
  const std::string dir = tmp.path() + "/cal/sub";  // created on first use, parents too
  FileDataAccessor accessor(dir, "");
  const std::string part1 = dir + "/00000001.bin";
  const std::string seq1 = dir + "/seq_00000001";

  const std::vector<Row> rows = {
      {"new partition: size query", Op::kRead, 1, false, 0, "", kUntouched, 0, 0, 0, 1, nullptr, nullptr},
      {"missing partition with a capacity", Op::kRead, 1, true, 16, "", kUntouched, 0,
       datest::kInvalidStorage, 16, kUntouched, nullptr, "Partition does not exist"},
      {"first write", Op::kWrite, 1, false, 0, "hello", 1, 0, 0, 0, 2, "hello", nullptr},
      {"stale sequence number", Op::kWrite, 1, false, 0, "world", 1, 0, datest::kStorageAltered, 0, 1,
       "hello", "Incorrect Sequence Number"},
      {"size query", Op::kRead, 1, false, 0, "", kUntouched, 0, 0, 5, 2, "hello", nullptr},
      {"buffer too small", Op::kRead, 1, true, 4, "", kUntouched, 0, datest::kReadBufferTooSmall, 4,
       kUntouched, "hello", nullptr},
      {"exact read", Op::kRead, 1, true, 5, "", kUntouched, 0, 0, 5, 2, "hello", nullptr},
      {"soft copy refused", Op::kWrite, 1, false, 0, "x", 2, 1, datest::kSoftwareFault, 0, 2, "hello",
       "does not support soft copies"},
      {"empty write", Op::kWrite, 1, false, 0, "", 2, 0, 0, 0, 3, "", nullptr},
      {"empty read", Op::kRead, 1, true, 8, "", kUntouched, 0, 0, 0, 3, "", nullptr},
      {"write partition 0", Op::kWrite, 0, false, 0, "x", 1, 0, datest::kOutOfRange, 0, 1, "",
       "Cannot write partition"},
      {"delete partition 0", Op::kDelete, 0, false, 0, "", kUntouched, 0, datest::kOutOfRange, 0, kUntouched,
       "", "kUsageTypeRequestedValue"},
      {"read partition 0: the directory is no sequence file", Op::kRead, 0, false, 0, "", kUntouched, 0,
       -52006, 0, kUntouched, "", "Failed to open file"},
      {"delete existing", Op::kDelete, 1, false, 0, "", kUntouched, 0, 0, 0, 4, nullptr, nullptr},
      {"delete missing: number not written", Op::kDelete, 1, false, 0, "", kUntouched, 0, 0, 0, kUntouched,
       nullptr, nullptr},
      {"new again: the count continues", Op::kRead, 1, false, 0, "", kUntouched, 0, 0, 0, 4, nullptr,
       nullptr},
      {"write after delete", Op::kWrite, 1, false, 0, "again", 4, 0, 0, 0, 5, "again", nullptr},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t size = row.capacity;
    uint32_t sequence = row.sequenceIn;
    std::vector<char> buffer(row.capacity + 1, '#');
    const datest::Outcome o = outcomeOf([&] {
      switch (row.op) {
        case Op::kRead:
          accessor.readPartition(row.partition, row.withBuffer ? buffer.data() : nullptr, &size, &sequence);
          break;
        case Op::kWrite:
          accessor.writePartition(row.partition, row.softCopy, row.data.data(), row.data.size(), &sequence);
          break;
        case Op::kDelete:
          accessor.deletePartition(row.partition, &sequence);
          break;
      }
    });
    EXPECT_EQ(o.code, row.code) << o.json;
    EXPECT_EQ(sequence, row.sequenceOut);
    if (row.op == Op::kRead) {
      EXPECT_EQ(size, row.sizeOut);
      if (row.code == 0 && row.withBuffer) {
        EXPECT_EQ(std::string(buffer.data(), size), std::string(row.partitionFile));
        EXPECT_EQ(buffer[size], '#') << "read past the partition's size";
      }
    }
    if (row.detail != nullptr) {
      EXPECT_NE(o.json.find(row.detail), std::string::npos) << o.json;
      EXPECT_NE(o.json.find("\"translator\":\"mxlator_kx7402HAL\""), std::string::npos) << o.json;
    }
    if (row.partitionFile == nullptr) {
      EXPECT_FALSE(datest::exists(part1));
    } else if (row.partition != 0) {
      EXPECT_EQ(datest::readFile(part1), row.partitionFile);
    }
    if (row.partition != 0) {
      EXPECT_TRUE(datest::exists(seq1)) << "the sequence file is never deleted";
    }
  }
  EXPECT_EQ(datest::readFile(seq1), std::string("0000000005\0", 11));
  // Only the partition and its sequence file: no temporary file stays behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00000001.bin", "seq_00000001"}));
}

TEST(FileDataAccessorTest, SequenceFileContents) {
  struct Case {
    const char* what;
    std::string stored;
    uint32_t read;
  };
  const std::vector<Case> cases = {
      {"canonical", std::string("0000000012\0", 11), 12},
      {"without the zero byte", "0000000012", 12},
      {"leading white space", " \t42 trailing", 42},
      {"no number: reset", "abc", 1},
      {"empty: reset", "", 1},
      {"sign is no digit: reset", "-5", 1},
      {"beyond 64 bits: reset", "99999999999999999999999", 1},
      {"wider than 32 bits: low bits", "4294967298", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    datest::TempDir tmp;
    FileDataAccessor accessor(tmp.path(), "");
    datest::writeFile(tmp.path() + "/seq_00000009", c.stored);
    uint64_t size = 0;
    uint32_t sequence = kUntouched;
    const datest::Outcome o = outcomeOf([&] { accessor.readPartition(9, nullptr, &size, &sequence); });
    EXPECT_EQ(o.code, 0) << o.json;
    EXPECT_EQ(sequence, c.read);
    if (c.read == 1) {
      EXPECT_EQ(datest::readFile(tmp.path() + "/seq_00000009"), kOne);
    }
  }

  // The number after 4294967295 is 0.
  datest::TempDir tmp;
  FileDataAccessor accessor(tmp.path(), "");
  datest::writeFile(tmp.path() + "/seq_00000009", std::string("4294967295\0", 11));
  uint32_t sequence = 4294967295u;
  const char byte = 7;
  const datest::Outcome o = outcomeOf([&] { accessor.writePartition(9, 0, &byte, 1, &sequence); });
  EXPECT_EQ(o.code, 0) << o.json;
  EXPECT_EQ(sequence, 0u);
  EXPECT_EQ(datest::readFile(tmp.path() + "/seq_00000009"), std::string("0000000000\0", 11));
}

TEST(FileDataAccessorTest, ListingKeepsRegularBinFilesByNumber) {
  datest::TempDir tmp;
  const std::string d = tmp.path();
  FileDataAccessor accessor(d, "");
  datest::writeFile(d + "/0000001a.bin", "a");
  datest::writeFile(d + "/0000001B.BIN", "b");
  datest::writeFile(d + "/notes.txt", "n");
  datest::writeFile(d + "/seq_0000001a", kOne);
  datest::writeFile(d + "/00000005.bin.tmp", "left by a crash");
  std::filesystem::create_directory(d + "/00000002.bin");

  uint64_t count = 0;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(nullptr, &count); }).code, 0);
  EXPECT_EQ(count, 2u);
  uint32_t ids[4] = {};
  count = 0;  // an array without room
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(ids, &count); }).code, datest::kReadBufferTooSmall);
  EXPECT_EQ(count, 2u);
  count = 4;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(ids, &count); }).code, 0);
  ASSERT_EQ(count, 2u);
  std::vector<uint32_t> listed(ids, ids + 2);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<uint32_t>{26, 27}));

  datest::writeFile(d + "/zz.bin", "z");                  // no leading number: 0
  datest::writeFile(d + "/0x123456789.bin", "overflow");  // too large: all ones
  count = 4;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(ids, &count); }).code, 0);
  ASSERT_EQ(count, 4u);
  listed.assign(ids, ids + 4);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<uint32_t>{0, 26, 27, 0xFFFFFFFFu}));

  FileDataAccessor missing(d + "/absent", "");
  count = 7;
  EXPECT_EQ(outcomeOf([&] { missing.getPartitionList(ids, &count); }).code, 0);
  EXPECT_EQ(count, 0u);
}

TEST(FileDataAccessorTest, PartitionPaths) {
  FileDataAccessor accessor("/data/cal/", "");
  const std::string expected = "/data/cal/0000001a.bin";
  uint64_t size = 0;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, nullptr, &size); }).code, 0);
  EXPECT_EQ(size, expected.size() + 1);
  std::vector<char> path(size + 1, '#');
  size = expected.size();  // one short
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, path.data(), &size); }).code,
            datest::kBufferTooSmallForString);
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(path[0], '#');
  size = expected.size() + 1;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, path.data(), &size); }).code, 0);
  EXPECT_STREQ(path.data(), expected.c_str());
  EXPECT_EQ(path[expected.size() + 1], '#');
  EXPECT_EQ(FileDataAccessor("/data/cal", "").partitionFilePath(0), "/data/cal");
  EXPECT_EQ(FileDataAccessor("/data/cal", "").sequenceFilePath(0xABCDEF01u), "/data/cal/seq_abcdef01");
  EXPECT_EQ(outcomeOf([&] { accessor.flushPartition(1); }).code, datest::kSoftwareFault);
}

// A write that cannot replace the partition changes neither the partition nor its number.
TEST(FileDataAccessorTest, FailedWriteKeepsContentsAndNumber) {
  datest::TempDir tmp;
  const std::string d = tmp.path();
  FileDataAccessor accessor(d, "");
  std::filesystem::create_directories(d + "/00000002.bin/inside");  // cannot be replaced by a file
  uint64_t size = 0;
  uint32_t sequence = 0;
  ASSERT_EQ(outcomeOf([&] { accessor.readPartition(2, nullptr, &size, &sequence); }).code, 0);
  EXPECT_EQ(sequence, 1u);
  const char data[3] = {1, 2, 3};
  const datest::Outcome o = outcomeOf([&] { accessor.writePartition(2, 0, data, sizeof data, &sequence); });
  EXPECT_EQ(o.code, datest::kSoftwareFault);
  EXPECT_NE(o.json.find("File Write failure: "), std::string::npos) << o.json;
  EXPECT_EQ(sequence, 1u);
  EXPECT_EQ(datest::readFile(d + "/seq_00000002"), kOne);
  EXPECT_FALSE(datest::exists(d + "/00000002.bin.tmp"));
  // Reading it as a partition is refused rather than reading a directory.
  size = 8;
  char buffer[8];
  EXPECT_EQ(outcomeOf([&] { accessor.readPartition(2, buffer, &size, &sequence); }).code,
            datest::kInvalidStorage);
  EXPECT_EQ(size, 0u);
}

// Two processes increment a counter kept in one partition by read, change, write, and
// retry when their number went stale. Every increment must survive.
TEST(FileDataAccessorTest, TwoProcessesShareOnePartition) {
  datest::TempDir tmp;
  constexpr int kIncrements = 40;
  auto run = [&]() -> bool {
    FileDataAccessor accessor(tmp.path(), "");
    for (int done = 0; done < kIncrements;) {
      uint64_t counter = 0;
      uint64_t size = sizeof counter;
      uint32_t sequence = 0;
      uint64_t probe = 0;
      // A size query first: the partition may not exist yet.
      if (outcomeOf([&] { accessor.readPartition(3, nullptr, &probe, &sequence); }).code != 0) return false;
      if (probe != 0 && outcomeOf([&] { accessor.readPartition(3, &counter, &size, &sequence); }).code != 0)
        return false;
      ++counter;
      const datest::Outcome o =
          outcomeOf([&] { accessor.writePartition(3, 0, &counter, sizeof counter, &sequence); });
      if (o.code == 0) {
        ++done;
      } else if (o.code != datest::kStorageAltered) {
        return false;
      }
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(run() ? 0 : 1);
  const bool parentOk = run();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parentOk);

  FileDataAccessor accessor(tmp.path(), "");
  uint64_t counter = 0;
  uint64_t size = sizeof counter;
  uint32_t sequence = 0;
  ASSERT_EQ(outcomeOf([&] { accessor.readPartition(3, &counter, &size, &sequence); }).code, 0);
  EXPECT_EQ(counter, 2u * kIncrements);
  EXPECT_EQ(sequence, 1u + 2u * kIncrements);
}

}  // namespace
