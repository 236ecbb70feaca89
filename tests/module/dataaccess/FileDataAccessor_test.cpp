// The file data accessor: sequence-number rules, sequence-file contents, listing, paths,
// failed writes, and two processes updating one partition.
#include "module/dataaccess/FileDataAccessor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// No row expects this value as an output, so a sequence number still equal to it was never
// written.
constexpr uint32_t kUntouched = 0xDEADBEEF;
// The stored form of sequence number 1: ten zero-padded digits followed by a zero byte, 11 bytes
// in all.
const std::string kOne("0000000001\0", 11);

enum class Op { kRead, kWrite, kDelete };

// One step of a partition's life: which operation runs, its input, and the state expected
// afterwards.
struct Row {
  const char* what;
  Op op;
  uint32_t partition;
  bool withBuffer;      // read
  uint64_t capacity;    // read: *size on entry
  std::string data;     // write
  uint32_t sequenceIn;  // write: the number last read; others start with kUntouched
  bool hardCopy;        // write: false asks for a soft copy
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

  // Traced on partition 1: a first write with 1 gives 2, an empty write gives 3, the delete of an
  // existing file gives 4, and the write after it gives 5. Refused writes return the number they
  // were given. The delete of a missing partition and the refused reads leave the number at
  // kUntouched.
  const std::vector<Row> rows = {
      {"new partition: size query", Op::kRead, 1, false, 0, "", kUntouched, true, 0, 0, 1, nullptr, nullptr},
      {"missing partition with a capacity", Op::kRead, 1, true, 16, "", kUntouched, true,
       datest::kInvalidStorage, 16, kUntouched, nullptr, "Partition does not exist"},
      {"first write", Op::kWrite, 1, false, 0, "hello", 1, true, 0, 0, 2, "hello", nullptr},
      {"stale sequence number", Op::kWrite, 1, false, 0, "world", 1, true, datest::kStorageAltered, 0, 1,
       "hello", "Incorrect Sequence Number"},
      {"size query", Op::kRead, 1, false, 0, "", kUntouched, true, 0, 5, 2, "hello", nullptr},
      {"buffer too small", Op::kRead, 1, true, 4, "", kUntouched, true, datest::kReadBufferTooSmall, 4,
       kUntouched, "hello", nullptr},
      {"exact read", Op::kRead, 1, true, 5, "", kUntouched, true, 0, 5, 2, "hello", nullptr},
      {"soft copy refused", Op::kWrite, 1, false, 0, "x", 2, false, datest::kSoftwareFault, 0, 2, "hello",
       "does not support soft copies"},
      {"empty write", Op::kWrite, 1, false, 0, "", 2, true, 0, 0, 3, "", nullptr},
      {"empty read", Op::kRead, 1, true, 8, "", kUntouched, true, 0, 0, 3, "", nullptr},
      {"write partition 0", Op::kWrite, 0, false, 0, "x", 1, true, datest::kOutOfRange, 0, 1, "",
       "Cannot write partition"},
      {"delete partition 0", Op::kDelete, 0, false, 0, "", kUntouched, true, datest::kOutOfRange, 0,
       kUntouched, "", "kUsageTypeRequestedValue"},
      {"read partition 0: the directory is no sequence file", Op::kRead, 0, false, 0, "", kUntouched, true,
       -52006, 0, kUntouched, "", "Failed to open file"},
      {"delete existing", Op::kDelete, 1, false, 0, "", kUntouched, true, 0, 0, 4, nullptr, nullptr},
      {"delete missing: number not written", Op::kDelete, 1, false, 0, "", kUntouched, true, 0, 0, kUntouched,
       nullptr, nullptr},
      {"new again: the count continues", Op::kRead, 1, false, 0, "", kUntouched, true, 0, 0, 4, nullptr,
       nullptr},
      {"write after delete", Op::kWrite, 1, false, 0, "again", 4, true, 0, 0, 5, "again", nullptr},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t size = row.capacity;
    uint32_t sequence = row.sequenceIn;
    // One byte more than the capacity, filled with '#', so buffer[size] shows whether the read
    // wrote past the partition's size.
    std::vector<char> buffer(row.capacity + 1, '#');
    // outcomeOf turns a thrown error into its code and JSON, so one row's failure does not end the
    // loop.
    const datest::Outcome o = outcomeOf([&] {
      switch (row.op) {
        case Op::kRead:
          accessor.readPartition(row.partition, row.withBuffer ? buffer.data() : nullptr, &size, &sequence);
          break;
        case Op::kWrite:
          accessor.writePartition(row.partition, row.hardCopy, row.data.data(), row.data.size(), &sequence);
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
    // A row with nullptr expects partition 1's file to be absent. Rows on partition 0 check only
    // the absence case, because their contents concern partition 1 and are left alone.
    if (row.partitionFile == nullptr) {
      EXPECT_FALSE(datest::exists(part1));
    } else if (row.partition != 0) {
      EXPECT_EQ(datest::readFile(part1), row.partitionFile);
    }
    if (row.partition != 0) {
      EXPECT_TRUE(datest::exists(seq1)) << "the sequence file is never deleted";
    }
  }
  // Four advancing writes and one delete of an existing file lead from 1 to 5.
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
  // Leading white space is skipped and the digits are read up to the first non-digit. No digits,
  // an empty file, a sign, or a value beyond 64 bits reset the number to 1. A value above 32 bits
  // keeps its low bits: 4294967298 is 2^32 + 2, which gives 2.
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
    // A reset also rewrites the file in its canonical form.
    if (c.read == 1) {
      EXPECT_EQ(datest::readFile(tmp.path() + "/seq_00000009"), kOne);
    }
  }

  // The number after 4294967295 is 0.
  datest::TempDir tmp;
  FileDataAccessor accessor(tmp.path(), "");
  // A write with the largest 32-bit number wraps to 0, and the file stores 0 zero-padded.
  datest::writeFile(tmp.path() + "/seq_00000009", std::string("4294967295\0", 11));
  uint32_t sequence = 4294967295u;
  const char byte = 7;
  const datest::Outcome o = outcomeOf([&] { accessor.writePartition(9, true, &byte, 1, &sequence); });
  EXPECT_EQ(o.code, 0) << o.json;
  EXPECT_EQ(sequence, 0u);
  EXPECT_EQ(datest::readFile(tmp.path() + "/seq_00000009"), std::string("0000000000\0", 11));
}

TEST(FileDataAccessorTest, ListingKeepsRegularBinFilesByNumber) {
  datest::TempDir tmp;
  const std::string d = tmp.path();
  FileDataAccessor accessor(d, "");
  // Only the two .bin files count, in either letter case, and they read as hexadecimal: 0x1a is 26
  // and 0x1B is 27. The text file, the sequence file, the .tmp leftover and the directory are left
  // out.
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
  // Even when refused for lack of room, the call reports the 2 entries it needs.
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
  // The no-number file lists as 0 and the overflowing one as 0xFFFFFFFF, so four ids are reported.
  EXPECT_EQ(listed, (std::vector<uint32_t>{0, 26, 27, 0xFFFFFFFFu}));

  // A directory that does not exist lists no partitions without an error, and the count is
  // overwritten from 7 to 0.
  FileDataAccessor missing(d + "/absent", "");
  count = 7;
  EXPECT_EQ(outcomeOf([&] { missing.getPartitionList(ids, &count); }).code, 0);
  EXPECT_EQ(count, 0u);
}

TEST(FileDataAccessorTest, PartitionPaths) {
  // The trailing slash is not doubled. Partition 26 becomes eight lower-case hex digits, giving a
  // 22-character path and a size of 23 with its zero.
  FileDataAccessor accessor("/data/cal/", "");
  const std::string expected = "/data/cal/0000001a.bin";
  uint64_t size = 0;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, nullptr, &size); }).code, 0);
  EXPECT_EQ(size, expected.size() + 1);
  std::vector<char> path(size + 1, '#');
  size = expected.size();  // one short
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, path.data(), &size); }).code,
            datest::kBufferTooSmallForString);
  // The refused call leaves the size at 22 and the buffer untouched.
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(path[0], '#');
  size = expected.size() + 1;
  EXPECT_EQ(outcomeOf([&] { accessor.getPartitionPath(26, path.data(), &size); }).code, 0);
  EXPECT_STREQ(path.data(), expected.c_str());
  EXPECT_EQ(path[expected.size() + 1], '#');
  // Partition 0's path is the directory itself, with no file name.
  EXPECT_EQ(FileDataAccessor("/data/cal", "").partitionFilePath(0), "/data/cal");
  EXPECT_EQ(FileDataAccessor("/data/cal", "").sequenceFilePath(0xABCDEF01u), "/data/cal/seq_abcdef01");
  // A file accessor refuses a flush with kSoftwareFault.
  EXPECT_EQ(outcomeOf([&] { accessor.flushPartition(1); }).code, datest::kSoftwareFault);
}

// A write that cannot replace the partition changes neither the partition nor its number.
TEST(FileDataAccessorTest, FailedWriteKeepsContentsAndNumber) {
  datest::TempDir tmp;
  const std::string d = tmp.path();
  FileDataAccessor accessor(d, "");
  // A non-empty directory under the partition's name cannot be replaced by a file, so the write
  // must fail.
  std::filesystem::create_directories(d + "/00000002.bin/inside");  // cannot be replaced by a file
  uint64_t size = 0;
  uint32_t sequence = 0;
  // The size query succeeds even though the partition's name is a directory, and it gives number
  // 1.
  ASSERT_EQ(outcomeOf([&] { accessor.readPartition(2, nullptr, &size, &sequence); }).code, 0);
  EXPECT_EQ(sequence, 1u);
  const char data[3] = {1, 2, 3};
  const datest::Outcome o =
      outcomeOf([&] { accessor.writePartition(2, true, data, sizeof data, &sequence); });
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
  // Here the refused read sets the size to 0, whereas a missing partition in SequenceRules kept
  // its size of 16.
  EXPECT_EQ(size, 0u);
}

// What the file of a partition is stays as it was across a write: a link stays a link and
// the data lands at its end, and the replaced file's permissions (and owner, when this
// process may set it) carry over. A new file gets the ordinary create mode.
TEST(FileDataAccessorTest, WriteKeepsLinksModeAndOwner) {
  // umask reports the mask only by replacing it, so the mask is set and then put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // The owner is only changed and checked when running as root, because giving a file to other
  // user and group ids needs that privilege.
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in d -> link text
    const char* target;                                      // file the data lands in, below d
    mode_t mode;                                             // 0: the target does not exist yet
  };
  const std::vector<Case> cases = {
      {"plain file, owner-only", {}, "cal/0000000a.bin", 0600},
      {"read-only partition stays read-only", {}, "cal/0000000a.bin", 0444},
      {"relative link", {{"cal/0000000a.bin", "../store/a.dat"}}, "store/a.dat", 0604},
      {"chain of an absolute and a relative link",
       {{"cal/0000000a.bin", "@/store/hop"}, {"store/hop", "a.dat"}},
       "store/a.dat",
       0640},
      {"dangling link: the target is created",
       {{"cal/0000000a.bin", "../store/new.dat"}},
       "store/new.dat",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    datest::TempDir tmp;
    const std::string d = tmp.path();
    std::filesystem::create_directories(d + "/cal");
    std::filesystem::create_directories(d + "/store");
    std::vector<std::string> linkTexts;
    for (const auto& [name, text] : c.links) {
      // A leading '@' makes an absolute link into this case's temporary directory; other link
      // texts stay relative.
      linkTexts.push_back(text[0] == '@' ? d + text.substr(1) : text);
      ASSERT_EQ(symlink(linkTexts.back().c_str(), (d + "/" + name).c_str()), 0);
    }
    const std::string target = d + "/" + c.target;
    if (c.mode != 0) {
      datest::writeFile(target, "old contents");
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
      if (root) {
        ASSERT_EQ(chown(target.c_str(), 4321, 8765), 0);
      }
    }

    FileDataAccessor accessor(d + "/cal", "");
    uint64_t size = 0;
    uint32_t sequence = 0;
    ASSERT_EQ(outcomeOf([&] { accessor.readPartition(10, nullptr, &size, &sequence); }).code, 0);
    const datest::Outcome o = outcomeOf([&] { accessor.writePartition(10, true, "new", 3, &sequence); });
    ASSERT_EQ(o.code, 0) << o.json;

    // Each link must still be a link with its original text, which shows the data went through it
    // rather than replacing it.
    for (size_t i = 0; i < c.links.size(); ++i) {
      char text[512] = {};
      ASSERT_GT(readlink((d + "/" + c.links[i].first).c_str(), text, sizeof text - 1), 0) << "link replaced";
      EXPECT_EQ(std::string(text), linkTexts[i]);
    }
    EXPECT_EQ(datest::readFile(target), "new");
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A new file gets 0666 less the umask, so a mask of 022 gives 0644. An existing file keeps its
    // own mode, even the read-only 0444.
    EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : (0666 & ~mask));
    if (root && c.mode != 0) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 8765u);
    }
    // Neither the partition directory nor the link target's directory may keep a .tmp file.
    for (const char* folder : {"/cal", "/store"}) {
      for (const auto& e : std::filesystem::directory_iterator(d + folder)) {
        EXPECT_NE(e.path().extension(), ".tmp") << "temporary file left: " << e.path();
      }
    }
    char back[8] = {};
    size = sizeof back;
    ASSERT_EQ(outcomeOf([&] { accessor.readPartition(10, back, &size, &sequence); }).code, 0);
    EXPECT_EQ(std::string(back, size), "new");
  }
}

// A temporary file left by a killed write is no partition: it is neither listed nor read,
// and the next write replaces it without writing through it, whatever it is.
TEST(FileDataAccessorTest, LeftoverTemporaryFileIsIgnoredAndReplaced) {
  struct Case {
    const char* what;
    bool link;  // a link to a file outside, or a read-only file of junk
  };
  for (const Case& c : {Case{"link to another file", true}, Case{"read-only junk", false}}) {
    SCOPED_TRACE(c.what);
    datest::TempDir tmp;
    const std::string d = tmp.path();
    const std::string leftover = d + "/0000000b.bin.tmp";
    const std::string victim = d + "/victim";
    datest::writeFile(victim, "keep");
    if (c.link) {
      ASSERT_EQ(symlink(victim.c_str(), leftover.c_str()), 0);
    } else {
      datest::writeFile(leftover, "half-written junk");
      ASSERT_EQ(chmod(leftover.c_str(), 0444), 0);
    }
    FileDataAccessor accessor(d, "");

    uint64_t count = 0;
    EXPECT_EQ(outcomeOf([&] { accessor.getPartitionList(nullptr, &count); }).code, 0);
    EXPECT_EQ(count, 0u);
    char buffer[32];
    uint64_t size = sizeof buffer;
    // Only the leftover .tmp file exists under this name, and reading with a buffer is refused
    // with kInvalidStorage, so the leftover is not read as the partition.
    uint32_t sequence = kUntouched;
    EXPECT_EQ(outcomeOf([&] { accessor.readPartition(11, buffer, &size, &sequence); }).code,
              datest::kInvalidStorage);
    size = 0;
    ASSERT_EQ(outcomeOf([&] { accessor.readPartition(11, nullptr, &size, &sequence); }).code, 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(sequence, 1u);

    const datest::Outcome o = outcomeOf([&] { accessor.writePartition(11, true, "fresh", 5, &sequence); });
    EXPECT_EQ(o.code, 0) << o.json;
    EXPECT_EQ(sequence, 2u);
    EXPECT_EQ(datest::readFile(d + "/0000000b.bin"), "fresh");
    // The file the link pointed to keeps its contents, so the write did not write through the
    // leftover link.
    EXPECT_EQ(datest::readFile(victim), "keep");
    EXPECT_FALSE(datest::exists(leftover));
  }
}

// A write cut short (here by the file-size limit) leaves the partition, its number and the
// directory as they were, and reports the system's reason.
TEST(FileDataAccessorTest, ShortWriteRemovesItsTemporaryFile) {
  datest::TempDir tmp;
  const std::string d = tmp.path();
  FileDataAccessor accessor(d, "");
  uint64_t size = 0;
  uint32_t sequence = 0;
  ASSERT_EQ(outcomeOf([&] { accessor.readPartition(12, nullptr, &size, &sequence); }).code, 0);
  ASSERT_EQ(outcomeOf([&] { accessor.writePartition(12, true, "old", 3, &sequence); }).code, 0);
  ASSERT_EQ(sequence, 2u);

  const std::string big(64, 'x');
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG instead of ending
  // the test process.
  const sighandler_t savedHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 16 bytes is below the 64-byte write, so the write is cut short. The limit applies to the whole
  // process, which is why it is restored straight after the call.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const datest::Outcome o =
      outcomeOf([&] { accessor.writePartition(12, true, big.data(), big.size(), &sequence); });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(o.code, datest::kSoftwareFault);
  EXPECT_NE(o.json.find("File Write failure: "), std::string::npos) << o.json;
  EXPECT_NE(o.json.find(strerror(EFBIG)), std::string::npos) << o.json;
  EXPECT_EQ(sequence, 2u);
  EXPECT_EQ(datest::readFile(d + "/0000000c.bin"), "old");
  EXPECT_EQ(datest::readFile(d + "/seq_0000000c"), std::string("0000000002\0", 11));
  EXPECT_FALSE(datest::exists(d + "/0000000c.bin.tmp"));
}

// Two processes increment a counter kept in one partition by read, change, write, and
// retry when their number went stale. Every increment must survive.
TEST(FileDataAccessorTest, TwoProcessesShareOnePartition) {
  datest::TempDir tmp;
  constexpr int kIncrements = 40;
  // Each attempt reads the counter and its number, adds one and writes. A stale number means the
  // other process wrote in between, so the attempt is retried; any other error ends the run with
  // false.
  auto run = [&]() -> bool {
    FileDataAccessor accessor(tmp.path(), "");
    for (int done = 0; done < kIncrements;) {
      uint64_t counter = 0;
      uint64_t size = sizeof counter;
      // Reset on each attempt, so every write uses the number that the read in the same attempt
      // just returned.
      uint32_t sequence = 0;
      uint64_t probe = 0;
      // A size query first: the partition may not exist yet.
      if (outcomeOf([&] { accessor.readPartition(3, nullptr, &probe, &sequence); }).code != 0) return false;
      // A probe of 0 means no counter has been written yet, so the counter starts from 0.
      if (probe != 0 && outcomeOf([&] { accessor.readPartition(3, &counter, &size, &sequence); }).code != 0)
        return false;
      ++counter;
      const datest::Outcome o =
          outcomeOf([&] { accessor.writePartition(3, true, &counter, sizeof counter, &sequence); });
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
  // The child reports its result through its exit code and leaves with _exit, so it runs none of
  // the test framework's exit handling.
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
  // 80 increments from the two processes must all survive. A new partition starts at number 1 and
  // each of the 80 successful writes adds one, giving 81.
  EXPECT_EQ(counter, 2u * kIncrements);
  EXPECT_EQ(sequence, 1u + 2u * kIncrements);
}

}  // namespace
