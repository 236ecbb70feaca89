/*
 * Tests enumeration of simulated device interfaces of one class. The iterator walks the matching
 * entries in name order and, for the current one, reads its device name, its interface path file
 * and raw bus or device property files. It fills in sizes and reports errors in a status whose
 * component is cut to nine characters. The simulated driver builds each entry in a private root
 * reached through an interposer. The file also covers splitting a device node name at its
 * backslashes and the small string type the iterator returns names in.
 */
#include "platform/driver/DeviceInterfaceIterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::splitDeviceNodeName;
using vrkhal::nKXAPAL000::tBasicString;
using vrkhal::nKXAPAL000::tDeviceInterfaceIterator;
using vrkhal::nKXAPAL000::tInterfacePath;

constexpr char kClass[] = "varn_kx7402k";

// Checks the code and that the error was raised in the iterator's own source file at a positive
// line.
void expectPlatformError(const tStatus& status, int64_t code) {
  EXPECT_EQ(status.code, code);
  EXPECT_STREQ(status.component, "internal_");  // "internal_vrk_hal24u" cut to 9 characters
  EXPECT_STREQ(status.file, "DeviceInterfaceIterator.cpp");
  EXPECT_GT(status.line, 0u);
}

class Enumeration : public ::testing::Test {
 protected:
  // Without the interposer, the iterator would read the real device tree.
  void SetUp() override { ASSERT_TRUE(kxsim::interposerReached()); }

  // Positions a fresh iterator on the only entry of `kClass`.
  tDeviceInterfaceIterator& only() {
    // Builds a new iterator on each call, so entries changed in the sim since the last call are
    // seen; reset destroys the previous iterator.
    iterator_.reset(new tDeviceInterfaceIterator(kClass, status_));
    EXPECT_EQ(status_.code, 0);
    EXPECT_FALSE(iterator_->isEnd());
    return *iterator_;
  }

  kxsim::SimDriver sim_;
  tStatus status_;
  std::unique_ptr<tDeviceInterfaceIterator> iterator_;
};

TEST_F(Enumeration, FindsOnlyEntriesOfTheClassInOrder) {
  // Added out of order; the iterator must list Slot2 before Slot3 and ignore the two entries added
  // below, which do not match the class name exactly.
  sim_.addInterface("PXI1Slot3", kClass, "0", "/dev/kx/PXI1Slot3\\varn_kx7402k\\0");
  sim_.addInterface("PXI1Slot2", kClass, "0", "/dev/kx/PXI1Slot2\\varn_kx7402k\\0");
  sim_.addInterface("PXI1Slot2", std::string(kClass) + "x", "0", "/dev/kx/other");  // longer class name
  sim_.addInterface("PXI1Slot4", "varn", "0", "/dev/kx/other");                     // class prefix

  tStatus status;
  tDeviceInterfaceIterator iterator(kClass, status);
  EXPECT_EQ(status.code, 0);
  std::vector<std::string> names, paths;
  for (; !iterator.isEnd(); iterator.next()) {
    tBasicString name;
    iterator.getDeviceName(name, status);
    names.push_back(name.c_str());
    tInterfacePath path;
    iterator.getInterfacePath(path, status);
    // length counts the terminator, so length - 1 bytes are the text.
    paths.emplace_back(path.text, path.length - 1);
  }
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"PXI1Slot2", "PXI1Slot3"}));
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/kx/PXI1Slot2\\varn_kx7402k\\0",
                                             "/dev/kx/PXI1Slot3\\varn_kx7402k\\0"}));
}

TEST_F(Enumeration, NoEntryOfTheClassIsAnEmptyEnumeration) {
  {
    tStatus status;
    tDeviceInterfaceIterator iterator(kClass, status);  // no driver directory at all
    EXPECT_TRUE(iterator.isEnd());
    EXPECT_EQ(status.code, 0);
  }
  sim_.addInterface("PXI1Slot2", "fpga_class", "0", "/dev/kx/x");
  tStatus status;
  tDeviceInterfaceIterator iterator(kClass, status);
  EXPECT_TRUE(iterator.isEnd());
  EXPECT_EQ(status.code, 0);

  // With no current match nothing is found, and nothing is read past the matches.
  iterator.next();
  // 7 marks the size as untouched; with no current entry, no size is reported.
  size_t size = 7;
  uint32_t value = 0;
  iterator.getBusProperty("pciBusNumber", &value, sizeof value, &size, status);
  expectPlatformError(status, -52006);
  EXPECT_EQ(size, 7u);
  tInterfacePath path{};
  tStatus pathStatus;
  iterator.getInterfacePath(path, pathStatus);
  EXPECT_EQ(pathStatus.code, -52006);
  tBasicString name;
  tStatus nameStatus;
  iterator.getDeviceName(name, nameStatus);
  EXPECT_EQ(nameStatus.code, -52006);
}

TEST_F(Enumeration, InterfacePathLengthLimitAndContent) {
  struct Case {
    std::string content;
    int64_t code;
  };
  // "/" plus 254 characters makes 255 bytes, which is accepted, while 256 is refused, so 255 is
  // the longest allowed; 5000 bytes are refused the same way, and an empty file gives length 1.
  const Case cases[] = {
      {"/dev/kx/a\\b\\c\n", 0},  // taken as it is, newline included
      {"/" + std::string(254, 'p'), 0}, {"/" + std::string(255, 'p'), -52019},
      {std::string(5000, 'p'), -52019}, {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.size());
    // Re-adds the same slot with this round's content; only() builds a fresh iterator, so that
    // content is what gets read.
    sim_.addInterface("PXI1Slot2", kClass, "0", c.content);
    tDeviceInterfaceIterator& iterator = only();
    tInterfacePath path;
    // The fill and length 77 show whether a refused read wrote anything.
    memset(path.text, 'x', sizeof path.text);
    path.length = 77;
    tStatus status;
    iterator.getInterfacePath(path, status);
    if (c.code == 0) {
      EXPECT_EQ(status.code, 0);
      EXPECT_EQ(path.length, c.content.size() + 1);
      // std::string(path.text) stops at the terminator, which must sit right after the content.
      EXPECT_EQ(std::string(path.text), c.content);
    } else {
      expectPlatformError(status, c.code);
      EXPECT_EQ(path.length, 77u);
      EXPECT_EQ(path.text[0], 'x');
    }
  }
}

TEST_F(Enumeration, InterfacePathFileProblems) {
  const std::string entry = sim_.addInterface("PXI1Slot2", kClass, "0", "/dev/kx/x");
  tInterfacePath path{};
  path.length = 77;

  // A status that already holds an error: nothing is read.
  tStatus failed;
  // The code is set to -1 without setCode; a nonzero code alone makes the call do nothing.
  failed.code = -1;
  only().getInterfacePath(path, failed);
  EXPECT_EQ(failed.code, -1);
  EXPECT_EQ(path.length, 77u);

  // Unreadable content (a directory in place of the file).
  ::unlink(sim_.hostPath(entry + "/interfacePath").c_str());
  // A directory exists at the path but yields no content, giving code -52024 rather than the
  // missing-file code.
  sim_.makeDirectories(entry + "/interfacePath");
  tStatus status;
  only().getInterfacePath(path, status);
  expectPlatformError(status, -52024);

  // No file at all.
  ::rmdir(sim_.hostPath(entry + "/interfacePath").c_str());
  tStatus missing;
  only().getInterfacePath(path, missing);
  // With the directory removed too, the file is absent and gives the same code as having no
  // current entry.
  expectPlatformError(missing, -52006);
  EXPECT_EQ(path.length, 77u);
}

TEST_F(Enumeration, PropertiesAreRawBytesWithSizeQuery) {
  sim_.addInterface("PXI1Slot2", kClass, "0", "/dev/kx/x");
  // Properties are stored as raw bytes, so a uint32_t reads back as the same 4 bytes.
  sim_.setBusProperty("PXI1Slot2", "pciBusNumber", uint32_t{0x1234});
  sim_.setDeviceProperty("PXI1Slot2", "pciDeviceID", uint32_t{0x7402});
  tDeviceInterfaceIterator& iterator = only();

  uint32_t value = 0;
  size_t size = 0;
  tStatus status;
  iterator.getBusProperty("pciBusNumber", &value, sizeof value, &size, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(value, 0x1234u);
  EXPECT_EQ(size, 4u);
  // A null size pointer is accepted when the caller does not need the size.
  iterator.getDeviceProperty("pciDeviceID", &value, sizeof value, nullptr, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(value, 0x7402u);

  // NULL buffer: the size is still told.
  tStatus query;
  size = 0;
  // The refusal code is the same as for a buffer that is too small, yet size is still set to the 4
  // bytes needed.
  iterator.getBusProperty("pciBusNumber", nullptr, 0, &size, query);
  expectPlatformError(query, -52019);
  EXPECT_EQ(size, 4u);

  // Too small a buffer is left untouched.
  uint16_t small = 0xABCD;
  tStatus tooSmall;
  // 2 bytes cannot hold the 4-byte value, so the call refuses rather than copying part of it.
  iterator.getBusProperty("pciBusNumber", &small, sizeof small, &size, tooSmall);
  expectPlatformError(tooSmall, -52019);
  EXPECT_EQ(small, 0xABCD);

  tStatus missing;
  // Bus and device properties are looked up separately, so a bus property name misses among the
  // device properties.
  iterator.getDeviceProperty("pciBusNumber", &value, sizeof value, &size, missing);
  expectPlatformError(missing, -52006);

  // Names that would not fit the path are refused instead of opening another file.
  tStatus tooLong;
  iterator.getBusProperty(std::string(5000, 'n').c_str(), &value, sizeof value, &size, tooLong);
  // Gives an argument error, -52005, rather than the size error -52019, since the name would not
  // fit the path.
  EXPECT_EQ(tooLong.code, -52005);
}

TEST_F(Enumeration, PropertyLongerThan4096BytesIsCut) {
  sim_.addInterface("PXI1Slot2", kClass, "0", "/dev/kx/x");
  std::vector<uint8_t> content(5000);
  // i × 7 wrapped to a byte gives a varying pattern, so a byte copied from the wrong place would
  // fail the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  sim_.setBusProperty("PXI1Slot2", "blob", content.data(), content.size());

  std::vector<uint8_t> buffer(8192, 0xEE);
  size_t size = 0;
  tStatus status;
  only().getBusProperty("blob", buffer.data(), buffer.size(), &size, status);
  EXPECT_EQ(status.code, 0);
  // Only the first 4096 bytes are read, though the buffer holds 8192 and the file 5000; size
  // reports the 4096 read.
  EXPECT_EQ(size, 4096u);
  EXPECT_TRUE(std::equal(content.begin(), content.begin() + 4096, buffer.begin()));
  // The byte after the cut keeps its fill, so nothing beyond 4096 is written.
  EXPECT_EQ(buffer[4096], 0xEE);
}

TEST(SplitDeviceNodeName, CutsPrefixAndClass) {
  struct Case {
    const char* name;
    const char* first;  // nullptr: both outputs NULL
    const char* second;
    const char* nameAfter;
  };
  // Splits at the first two backslashes, the text before the first being the prefix and the text
  // between them the class. The first backslash is overwritten with NUL, as nameAfter shows. With
  // fewer than two backslashes both outputs are null, yet a single backslash is still cut.
  const Case cases[] = {
      {"PXI1Slot2\\varn_kx7402k\\0", "PXI1Slot2", "varn_kx7402k", "PXI1Slot2"},
      {"a\\X\\b\\c", "a", "X", "a"},
      {"a\\\\b", "a", "", "a"},
      {"a\\X", nullptr, nullptr, "a"},
      {"plain", nullptr, nullptr, "plain"},
      {"", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> name(c.name, c.name + strlen(c.name) + 1);
    // Both outputs start pointing into the name, so a null result has to be written, not merely
    // left in place.
    char* first = name.data() + 1;
    char* second = name.data() + 1;
    splitDeviceNodeName(name.data(), &first, &second);
    if (c.first == nullptr) {
      EXPECT_EQ(first, nullptr);
      EXPECT_EQ(second, nullptr);
    } else {
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_STREQ(first, c.first);
      EXPECT_STREQ(second, c.second);
    }
    EXPECT_STREQ(name.data(), c.nameAfter);
  }
  // Non-null sentinels; a null name must still clear both outputs.
  char* first = reinterpret_cast<char*>(1);
  char* second = reinterpret_cast<char*>(1);
  splitDeviceNodeName(nullptr, &first, &second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
}

TEST(BasicString, AssignGrowsExactlyAndEraseKeepsTheTextTerminated) {
  tBasicString text;
  EXPECT_STREQ(text.c_str(), "");
  text.assign("", 0);
  EXPECT_EQ(text.size(), 0u);

  text.assign("PXI1Slot2/rest", 9);
  EXPECT_STREQ(text.c_str(), "PXI1Slot2");
  // Capacity becomes exactly the 9 characters requested, with no extra room.
  EXPECT_EQ(text.capacity(), 9u);
  EXPECT_FALSE(text.allocationFailed());

  text.assign("abc", 3);  // fits: in place
  EXPECT_STREQ(text.c_str(), "abc");
  EXPECT_EQ(text.capacity(), 9u);

  text.assign("0123456789", 10);
  // erase(position, count) removes count characters from position, here indexes 2 to 4, leaving
  // "0156789".
  text.erase(2, 3);
  EXPECT_STREQ(text.c_str(), "0156789");
  text.erase(5, 100);  // cut to what lies after the position
  EXPECT_STREQ(text.c_str(), "01567");
  text.erase(9, 1);  // past the end: nothing
  EXPECT_STREQ(text.c_str(), "01567");
  EXPECT_EQ(text.size(), 5u);

  text.assign("x", static_cast<size_t>(-1));  // no room for the terminator: refused
  EXPECT_TRUE(text.allocationFailed());
  EXPECT_STREQ(text.c_str(), "01567");

  text.assign(nullptr, 4);  // no text: emptied, never read
  EXPECT_STREQ(text.c_str(), "");
  EXPECT_EQ(text.size(), 0u);
}

}  // namespace
