// The host-memory section of a bitfile and the manager that hands its memory out, over an
// open proxy on a simulated device file whose regions are real mappings.
#include "fpga/device/HMBVirtualMemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"

namespace {

using kxfpgatest::codeOf;
using kxzel::HMBVirtualMemoryManager;
using Block = HMBVirtualMemoryManager::MemoryBlock;

// A second design's signature; parsing under it while a table is in use counts as another design.
constexpr const char* kOtherSignature = "ffffffff89abcdef0011223344556677";

// Builds a table block entry. The stride is in bits, so the block's size in bytes is elements ×
// stride / 8, for example 250 × 32 / 8 = 1000.
std::string tableBlock(const std::string& name, const std::string& elements, const std::string& stride) {
  return "<MemoryBlock><Name>" + name + "</Name><Elements>" + elements + "</Elements><Stride>" + stride +
         "</Stride></MemoryBlock>";
}
// Builds a fixed block. The Baggage element is left out when baggage is empty, and the manager
// then stores 0xFF.
std::string fixedBlock(const std::string& name, const std::string& address, const std::string& baggage = "") {
  return "<MemoryBlock><Name>" + name + "</Name><FixedAddr>" + address + "</FixedAddr>" +
         (baggage.empty() ? "" : "<Baggage>" + baggage + "</Baggage>") + "</MemoryBlock>";
}
// The defaults give BufferIndexBits 2 and OffsetBits 22. An empty offsetBits drops that element,
// and an empty fixed drops FixedMemoryBlockList.
std::string hmb(const std::string& blocks, const std::string& fixed = "", const std::string& bits = "2",
                const std::string& offsetBits = "<OffsetBits>22</OffsetBits>") {
  return "<HMB><BufferIndexBits>" + bits + "</BufferIndexBits>" + offsetBits + "<MemoryBlockList>" + blocks +
         "</MemoryBlockList>" + (fixed.empty() ? "" : "<FixedMemoryBlockList>" + fixed + "</FixedMemoryBlockList>") +
         "</HMB>";
}
// One named LLB block; 262144 × 32 bits is the 1 MiB the manager accepts.
std::string llb(const std::string& elements, const std::string& stride, const std::string& name = "Llb") {
  return "<LLB><MemoryBlockList>" + tableBlock(name, elements, stride) + "</MemoryBlockList></LLB>";
}
// A printed compilation-results element with the given target data.
std::string section(const std::string& data) {
  return "<CompilationResults><KxFpga/><TargetSpecificData>" + data + "</TargetSpecificData></CompilationResults>";
}

// A proxy whose mapping of one region fails, as a driver without that memory answers.
class RefusingMapProxy : public kxfpgatest::Zel {
  using Base = kxfpgatest::Zel;

 public:
  RefusingMapProxy(const std::string& path, uint16_t refused) : Base(path), refused_(refused) {}
  void* mapMemory(uint16_t region, size_t length, int32_t access, vrkhal::nKXAPAL000::tMemoryMapping& out,
                  nKXAPALS100::tStatus& status) override {
    // Only the refused region fails, with -52008 and a null address in out and as the result;
    // every other region maps through the base proxy.
    if (region == refused_) {
      status.setCode(-52008, "test", "RefusingMapProxy", 1);
      out.address = nullptr;
      return nullptr;
    }
    return Base::mapMemory(region, length, access, out, status);
  }

 private:
  uint16_t refused_;
};

class HmbTest : public kxfpgatest::FpgaFixture {
 protected:
  std::shared_ptr<HMBVirtualMemoryManager> managerOver(std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_configuration> c) {
    return std::make_shared<HMBVirtualMemoryManager>(std::move(c));
  }
  // The member needs a value before SetUp runs. SetUp replaces it with a manager over the
  // fixture's proxy, which FpgaFixture::SetUp must create first.
  std::shared_ptr<HMBVirtualMemoryManager> manager_ = std::make_shared<HMBVirtualMemoryManager>(nullptr);
  void SetUp() override {
    FpgaFixture::SetUp();
    manager_ = managerOver(proxy_);
  }
};

struct ParseCase {
  const char* what;
  std::string data;  // inside TargetSpecificData; "-" for no TargetSpecificData at all
  int32_t code;
  bool result;
  // Each accepted table block adds 0x20000 units: 0x20000 for one, 0x40000 for two, 0x80000 for
  // four. Fixed blocks add none.
  uint32_t tableUnits;
  std::map<std::string, std::vector<uint64_t>> blocks;  // name: offset, size, fixed address, baggage
  std::string llbName;
};

TEST_F(HmbTest, SectionReadsIntoTheBlockTable) {
  // 1048576 elements of 8 bits make a 1 MiB block, so the four accepted ones reach from offset 0
  // to 0x400000.
  const std::string mib = "1048576";
  // Table blocks are laid out back to back in list order: A at 0 for 1000 bytes, then B at 1000. A
  // repeated name keeps the second entry, at offset 10 after the first's 10 bytes. Only four table
  // blocks are kept; the fifth and later are dropped whether 1 MiB or 1 byte. Fixed blocks get
  // offset and size 0, and baggage 300 is stored as its low byte, 44 (300 - 256).
  const ParseCase cases[] = {
      {"no target data", "-", 0, false, 0, {}, ""},
      {"no HMB", "<Other/>", 0, false, 0, {}, ""},
      {"two blocks of 1000 bytes", hmb(tableBlock("A", "250", "32") + tableBlock("B", "1000", "8")), 0, true,
       0x40000, {{"A", {0, 1000, 0, 0xFF}}, {"B", {1000, 1000, 0, 0xFF}}}, ""},
      {"the fifth MiB and what follows are ignored",
       hmb(tableBlock("A", mib, "8") + tableBlock("B", mib, "8") + tableBlock("C", mib, "8") +
           tableBlock("D", mib, "8") + tableBlock("E", mib, "8") + tableBlock("F", "1", "8")),
       0, true, 0x80000,
       {{"A", {0, 0x100000, 0, 0xFF}}, {"B", {0x100000, 0x100000, 0, 0xFF}}, {"C", {0x200000, 0x100000, 0, 0xFF}},
        {"D", {0x300000, 0x100000, 0, 0xFF}}}, ""},
      {"a name twice keeps the second, both count",
       hmb(tableBlock("A", "10", "8") + tableBlock("A", "20", "8")), 0, true, 0x40000, {{"A", {10, 20, 0, 0xFF}}}, ""},
      {"fixed blocks: baggage absent and 300",
       hmb(tableBlock("T", "8", "8"), fixedBlock("F1", "0x1000") + fixedBlock("F2", "0x2000", "300")), 0, true,
       0x20000, {{"F1", {0, 0, 0x1000, 0xFF}}, {"F2", {0, 0, 0x2000, 44}}, {"T", {0, 8, 0, 0xFF}}}, ""},
      {"LLB of 262144 x 32", "<Other/>" + llb("262144", "32"), 0, false, 0, {}, "Llb"},
      {"LLB of 262144 x 16", llb("262144", "16"), -63107, false, 0, {}, ""},
      {"LLB whose product wraps to 1 MiB", llb("0x20040000", "32"), -63107, false, 0, {}, ""},
      {"stride 12", hmb(tableBlock("A", "10", "12")), -63107, false, 0, {}, ""},
      {"block size beyond 32 bits", hmb(tableBlock("A", "0x20000000", "64")), -63107, false, 0, {}, ""},
      {"five small blocks: each reserves 1 MiB, so the fifth is past the region too",
       hmb(tableBlock("A", "1", "8") + tableBlock("B", "1", "8") + tableBlock("C", "1", "8") +
           tableBlock("D", "1", "8") + tableBlock("E", "1", "8")),
       0, true, 0x80000,
       {{"A", {0, 1, 0, 0xFF}}, {"B", {1, 1, 0, 0xFF}}, {"C", {2, 1, 0, 0xFF}}, {"D", {3, 1, 0, 0xFF}}}, ""},
      {"BufferIndexBits 3", hmb(tableBlock("A", "1", "8"), "", "3"), -63107, false, 0, {}, ""},
      {"OffsetBits missing", hmb(tableBlock("A", "1", "8"), "", "2", ""), -61070, false, 0, {}, ""},
      {"Stride unreadable", hmb(tableBlock("A", "1", "x")), -61070, false, 0, {}, ""},
      {"LLB block without a name", "<LLB><MemoryBlockList><MemoryBlock><Elements>1</Elements><Stride>8</Stride>"
                                   "</MemoryBlock></MemoryBlockList></LLB>",
       -61070, false, 0, {}, ""},
  };
  // An LLB of 262144 × 16 bits is 512 KiB and is refused. For 0x20040000 × 32, the full product is
  // 0x400800000 bits, and its low 32 bits (0x800000) would make exactly 1 MiB; -63107 shows the
  // product is not let wrap. 0x20000000 × 64 / 8 is 4 GiB, past 32 bits. A stride of 12 and
  // BufferIndexBits 3 also give -63107, and missing or unreadable elements give -61070.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto manager = managerOver(proxy_);
    // "-" stands for a compilation-results element with no TargetSpecificData at all.
    const std::string text = c.data == "-" ? "<CompilationResults><KxFpga/></CompilationResults>" : section(c.data);
    bool result = false;
    EXPECT_EQ(codeOf([&] { result = manager->parseTargetSpecificData(text.c_str(), kxfpgatest::kSignature); }),
              c.code);
    // The result is true only when an HMB element was read; an LLB alone sets llbName yet returns
    // false.
    EXPECT_EQ(result, c.result);
    const HMBVirtualMemoryManager::Snapshot s = manager->snapshot();
    EXPECT_EQ(s.tableUnits, c.tableUnits);
    EXPECT_EQ(s.llbName, c.llbName);
    // The signature is stored only when parsing succeeded and the section had an HMB element.
    EXPECT_EQ(s.signatureStored, c.code == 0 && c.data.find("<HMB>") != std::string::npos);
    std::map<std::string, std::vector<uint64_t>> blocks;
    for (const auto& b : s.blocks) blocks[b.first] = {b.second.offset, b.second.size, b.second.fixedAddress, b.second.baggage};
    EXPECT_EQ(blocks, c.blocks);
  }
  // Text without the compilation-results element gives -61070. A signature text of "12" is refused
  // with -52005 although the section itself is valid.
  EXPECT_EQ(codeOf([&] { manager_->parseTargetSpecificData("no element", kxfpgatest::kSignature); }), -61070);
  EXPECT_EQ(codeOf([&] { manager_->parseTargetSpecificData(section(hmb(tableBlock("A", "1", "8"))).c_str(), "12"); }),
            -52005);
}

TEST_F(HmbTest, AnotherDesignIsRefusedAndChangesNothingWhileTheTableIsInUse) {
  const std::string first = section(hmb(tableBlock("A", "100", "8") + tableBlock("B", "100", "8")) + llb("262144", "32"));
  ASSERT_TRUE(manager_->parseTargetSpecificData(first.c_str(), kxfpgatest::kSignature));
  // addUser maps the table, and getFixedBuffer then holds block B, so the table stays in use until
  // both are undone below.
  manager_->addUser();
  uint64_t size = 0;
  void* before = nullptr;
  void* cookie = nullptr;
  HMBVirtualMemoryManager::ReleaseFunction release = nullptr;
  manager_->getFixedBuffer("B", &size, &before, &cookie, &release, manager_);
  const HMBVirtualMemoryManager::Snapshot live = manager_->snapshot();

  // The same design again: the earlier answer, nothing parsed (this text would not parse).
  EXPECT_TRUE(manager_->parseTargetSpecificData("<broken", kxfpgatest::kSignature));
  // Another design: refused before anything is touched.
  const std::string second = section(hmb(tableBlock("B", "7", "8")) + llb("262144", "32", "Other"));
  EXPECT_EQ(codeOf([&] { manager_->parseTargetSpecificData(second.c_str(), kOtherSignature); }), -61499);
  const HMBVirtualMemoryManager::Snapshot after = manager_->snapshot();
  // Every part of the stored design matches the snapshot taken while in use. B's offset stays 100,
  // behind A's 100 elements of 8 bits.
  EXPECT_EQ(after.tableUnits, live.tableUnits);
  EXPECT_EQ(after.tableAddress, live.tableAddress);
  EXPECT_EQ(after.llbName, "Llb");
  EXPECT_EQ(after.blocks.at("B").offset, 100u);
  void* again = nullptr;
  void* cookie2 = nullptr;
  // Fetching B again gives the same address and a second cookie, which must also be released
  // before the table can be forgotten.
  manager_->getFixedBuffer("B", &size, &again, &cookie2, &release, manager_);
  EXPECT_EQ(again, before);

  // When the last user leaves, the table is forgotten and the other design may come.
  release(cookie);
  release(cookie2);
  // Both cookies and the single addUser are undone; only then is the table unmapped and the other
  // design accepted.
  manager_->removeUser();
  EXPECT_EQ(manager_->snapshot().tableAddress, nullptr);
  EXPECT_TRUE(manager_->parseTargetSpecificData(second.c_str(), kOtherSignature));
  EXPECT_EQ(manager_->snapshot().llbName, "Other");
}

TEST_F(HmbTest, UsersMapTheTableAndFixedBlocksAreAnnouncedInNameOrder) {
  const std::string text =
      section(hmb(tableBlock("T", "4096", "8"), fixedBlock("Zeta", "0x1122334455667788", "7") + fixedBlock("Alpha", "0x4000")));
  ASSERT_TRUE(manager_->parseTargetSpecificData(text.c_str(), kxfpgatest::kSignature));
  uint64_t size = 0;
  void* address = nullptr;
  void* cookie = nullptr;
  HMBVirtualMemoryManager::ReleaseFunction release = nullptr;
  // Before any addUser the table is not mapped, so fetching a block and removing a user both fail
  // with -61499.
  EXPECT_EQ(codeOf([&] { manager_->getFixedBuffer("T", &size, &address, &cookie, &release, manager_); }), -61499);
  EXPECT_EQ(codeOf([&] { manager_->removeUser(); }), -61499);

  sim_.clearCalls();
  manager_->addUser();
  // addUser maps the table and announces each fixed block as one method-16 call. Each call's input
  // is read at offsets 0, 4, 16 and 32 and must hold target 0, kind 3, input size 16 and output
  // size 0.
  const std::vector<kxsim::CallRecord> announced = callsOf(16);
  ASSERT_EQ(announced.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const kxsim::CallRecord& call = announced[i];
    uint32_t target = 0, kind = 0;
    uint64_t inputAddress = 0, inputSize = 0, outputSize = 0;
    std::memcpy(&target, call.input.data(), 4);
    std::memcpy(&kind, call.input.data() + 4, 4);
    std::memcpy(&inputAddress, call.input.data() + 8, 8);
    std::memcpy(&inputSize, call.input.data() + 16, 8);
    std::memcpy(&outputSize, call.input.data() + 32, 8);
    EXPECT_EQ(target, 0u);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(inputSize, 16u);
    EXPECT_EQ(outputSize, 0u);
  }
  // Their bytes and order: AnnouncementsCarryIndexBaggageAndAddress... below.
  const HMBVirtualMemoryManager::Snapshot s = manager_->snapshot();
  ASSERT_NE(s.tableAddress, nullptr);
  EXPECT_EQ(s.users, 1);

  // A handed-out table block counts as a user of its own, raising users to 2 until its cookie is
  // released.
  manager_->getFixedBuffer("T", &size, &address, &cookie, &release, manager_);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(address, s.tableAddress);
  std::memset(address, 0x5A, size);  // writable memory of the device file
  EXPECT_EQ(manager_->snapshot().users, 2);
  // A fixed block cannot be fetched by name (-52005). An unknown name gives -52006 and a null name
  // -52005.
  EXPECT_EQ(codeOf([&] { manager_->getFixedBuffer("Alpha", &size, &address, &cookie, &release, manager_); }), -52005);
  EXPECT_EQ(codeOf([&] { manager_->getFixedBuffer("None", &size, &address, &cookie, &release, manager_); }), -52006);
  EXPECT_EQ(codeOf([&] { manager_->getFixedBuffer(nullptr, &size, &address, &cookie, &release, manager_); }), -52005);
  release(cookie);
  // A null cookie changes no count. The single removeUser after it still succeeds and leaves no
  // user, which unmaps the table and clears the block list.
  release(nullptr);
  manager_->removeUser();
  EXPECT_EQ(manager_->snapshot().tableAddress, nullptr);
  EXPECT_TRUE(manager_->snapshot().blocks.empty());
}

// Records what the fixed-block announcements carry, and can refuse them.
class AnnouncementRecorder : public kxfpgatest::Zel {
  using Base = kxfpgatest::Zel;

 public:
  using Base::Base;
  void configuration_mapBuffer(uint32_t target, uint32_t kind, const void* input, uint64_t inputSize, void* output,
                               uint64_t outputSize, nKXAPALS100::tStatus& status) override {
    // Only 16-byte inputs are recorded, the size of a fixed-block announcement. refuse fails that
    // many calls of any size with -50000 before they reach the base.
    if (inputSize == 16) {
      const auto* bytes = static_cast<const uint8_t*>(input);
      announcements.emplace_back(bytes, bytes + 16);
    }
    if (refuse > 0) {
      --refuse;
      status.setCode(-50000, "test", "AnnouncementRecorder", 1);
      return;
    }
    Base::configuration_mapBuffer(target, kind, input, inputSize, output, outputSize, status);
  }
  std::vector<std::vector<uint8_t>> announcements;
  int refuse = 0;
};

TEST_F(HmbTest, AnnouncementsCarryIndexBaggageAndAddressAndAFailureUnmapsForTheNextUser) {
  auto recorder = std::make_shared<AnnouncementRecorder>(path_);
  const auto manager = managerOver(recorder);
  const std::string text =
      section(hmb(tableBlock("T", "8", "8"), fixedBlock("Zeta", "0x1122334455667788", "7") + fixedBlock("Alpha", "0x4000")));
  ASSERT_TRUE(manager->parseTargetSpecificData(text.c_str(), kxfpgatest::kSignature));

  recorder->refuse = 1;
  // The first announcement is refused. addUser fails with its code, counts no user and leaves the
  // table unmapped, so the next addUser maps and announces anew.
  EXPECT_EQ(codeOf([&] { manager->addUser(); }), -50000);
  EXPECT_EQ(manager->snapshot().users, 0);
  EXPECT_EQ(manager->snapshot().tableAddress, nullptr);

  recorder->announcements.clear();
  manager->addUser();  // maps and announces again
  ASSERT_EQ(recorder->announcements.size(), 2u);
  // Each announcement is 16 bytes. It holds an index from 1 in name order (Alpha before Zeta,
  // though Zeta is listed first), then the baggage byte (0xFF when absent, 7 for Zeta), six zero
  // bytes, and the fixed address low byte first.
  EXPECT_EQ(recorder->announcements[0],
            (std::vector<uint8_t>{1, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(recorder->announcements[1],
            (std::vector<uint8_t>{2, 7, 0, 0, 0, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  manager->addUser();  // later users only count
  EXPECT_EQ(recorder->announcements.size(), 2u);
  // Both users are removed again, leaving the manager with none.
  manager->removeUser();
  manager->removeUser();
}

TEST_F(HmbTest, LlbPagesStayMappedUntilTheirLastReleaseAndAliasTheDeviceMemory) {
  // A section holding only an LLB parses but returns false, as in the parse cases.
  ASSERT_FALSE(manager_->parseTargetSpecificData(section(llb("262144", "32")).c_str(), kxfpgatest::kSignature));
  uint64_t bufferSize[2] = {}, controlSize[2] = {};
  void *buffer[2] = {}, *control[2] = {}, *bufferCookie[2] = {}, *controlCookie[2] = {};
  HMBVirtualMemoryManager::ReleaseFunction bufferRelease = nullptr, controlRelease = nullptr;
  // The LLB name is matched with its letter case, so "llb" is not found.
  EXPECT_EQ(codeOf([&] {
              manager_->mapBuffer("llb", &bufferSize[0], &buffer[0], &bufferCookie[0], &bufferRelease, &controlSize[0],
                                  &control[0], &controlCookie[0], &controlRelease, manager_);
            }),
            -52006);
  // Both calls return the same pages, each with its own cookies; the release functions of the
  // second call are used for all four cookies below.
  for (int i = 0; i < 2; ++i) {
    manager_->mapBuffer("Llb", &bufferSize[i], &buffer[i], &bufferCookie[i], &bufferRelease, &controlSize[i],
                        &control[i], &controlCookie[i], &controlRelease, manager_);
  }
  // 262144 × 32 / 8 gives a buffer of 0x100000 bytes, with a control page of 4096 bytes.
  EXPECT_EQ(bufferSize[0], 0x100000u);
  EXPECT_EQ(controlSize[0], 4096u);
  EXPECT_EQ(buffer[1], buffer[0]);
  // The buffer is the device file's page 0x2FFF: another mapping of it sees the same bytes.
  vrkhal::nKXAPAL000::tMemoryMapping other;
  nKXAPALS100::tStatus status;
  auto* alias = static_cast<uint8_t*>(proxy_->mapMemory(0x2FFF, 0x100000, 1, other, status));
  ASSERT_NE(alias, nullptr);
  static_cast<uint8_t*>(buffer[0])[0xFFFFF] = 0xA5;
  EXPECT_EQ(alias[0xFFFFF], 0xA5);
  proxy_->unmapMemory(other);

  // After the first pair of releases both pages stay mapped; the second pair, the last, unmaps
  // them and leaves no buffer user.
  bufferRelease(bufferCookie[0]);
  controlRelease(controlCookie[0]);
  EXPECT_NE(manager_->snapshot().bufferAddress, nullptr);
  EXPECT_NE(manager_->snapshot().controlAddress, nullptr);
  bufferRelease(bufferCookie[1]);
  controlRelease(controlCookie[1]);
  EXPECT_EQ(manager_->snapshot().bufferAddress, nullptr);
  EXPECT_EQ(manager_->snapshot().controlAddress, nullptr);

  EXPECT_EQ(manager_->snapshot().bufferUsers, 0);
}

TEST_F(HmbTest, AReleaseAgainstACountOfZeroIsSwallowedAndFreesItsCookie) {
  ASSERT_TRUE(manager_->parseTargetSpecificData(section(hmb(tableBlock("T", "8", "8"))).c_str(),
                                                kxfpgatest::kSignature));
  manager_->addUser();
  uint64_t size = 0;
  void* address = nullptr;
  void* cookie = nullptr;
  HMBVirtualMemoryManager::ReleaseFunction release = nullptr;
  manager_->getFixedBuffer("T", &size, &address, &cookie, &release, manager_);
  // Two removeUser calls undo addUser and the handed-out block's user, so the third finds no user
  // left and is refused with -61499.
  manager_->removeUser();
  manager_->removeUser();
  EXPECT_EQ(codeOf([&] { manager_->removeUser(); }), -61499);
  release(cookie);  // -61499 inside; nothing comes out, and the leak check sees the cookie freed
  // getFixedBuffer was given manager_; a use count of 1 shows no copy of it outlives the swallowed
  // release.
  EXPECT_EQ(manager_.use_count(), 1);
  // A null control cookie is accepted without effect.
  HMBVirtualMemoryManager::releaseLlbControlCallback(nullptr);
}

TEST_F(HmbTest, AFailedLlbMappingLeavesNoCountAndNoPageBehind) {
  // Mapping fails only for the LLB buffer region; the control region still maps through the base
  // proxy.
  auto refusing = std::make_shared<RefusingMapProxy>(path_, HMBVirtualMemoryManager::kLlbBufferRegion);
  const auto manager = managerOver(refusing);
  manager->parseTargetSpecificData(section(llb("262144", "32")).c_str(), kxfpgatest::kSignature);
  uint64_t size = 0;
  void *address = nullptr, *cookie = nullptr, *ccookie = nullptr;
  HMBVirtualMemoryManager::ReleaseFunction release = nullptr, crelease = nullptr;
  // The failed mapBuffer counts neither page, leaves the control page unmapped and hands out no
  // cookie.
  EXPECT_EQ(codeOf([&] {
              manager->mapBuffer("Llb", &size, &address, &cookie, &release, &size, &address, &ccookie, &crelease,
                                 manager);
            }),
            -52008);
  const HMBVirtualMemoryManager::Snapshot s = manager->snapshot();
  EXPECT_EQ(s.controlUsers, 0);
  EXPECT_EQ(s.bufferUsers, 0);
  EXPECT_EQ(s.controlAddress, nullptr);
  EXPECT_EQ(cookie, nullptr);

  // A failing table mapping leaves no user either.
  auto noTable = std::make_shared<RefusingMapProxy>(path_, HMBVirtualMemoryManager::kTableRegion);
  const auto other = managerOver(noTable);
  other->parseTargetSpecificData(section(hmb(tableBlock("T", "8", "8"))).c_str(), kxfpgatest::kSignature);
  EXPECT_EQ(codeOf([&] { other->addUser(); }), -52008);
  EXPECT_EQ(other->snapshot().users, 0);
}

TEST_F(HmbTest, QueryKinds) {
  ASSERT_TRUE(manager_->parseTargetSpecificData(section(hmb(tableBlock("T", "64", "8")) + llb("262144", "32")).c_str(),
                                                kxfpgatest::kSignature));
  const char* name = "T";
  const char* llbName = "Llb";
  uint8_t out[64];
  // The output is filled with 0xEE first, so each zeroed byte a refusal expects was written by
  // queryMemory.
  auto query = [&](uint32_t kind, const void* in, uint64_t inSize, uint64_t outSize, bool restricted = false) {
    std::memset(out, 0xEE, sizeof out);
    return codeOf([&] { manager_->queryMemory(kind, in, inSize, out, outSize, restricted, manager_); });
  };
  struct Refusal {
    uint32_t kind;
    uint64_t inSize, outSize;
    bool restricted;
    int32_t code;
    size_t zeroed;  // output bytes zeroed before the refusal
  };
  // A restricted kind 2 query is refused before anything is written. An output under 16 bytes
  // (kinds 2 and 4) or 64 bytes (kind 5) is refused with nothing written. With room for the
  // output, a wrong input size zeroes all of it first. Kind 2 before any user is refused with
  // -61499 after zeroing, and kinds 1 and 6 give -63193.
  const Refusal refusals[] = {
      {2, 8, 16, true, -63045, 0}, {2, 8, 8, false, -52005, 0},  {2, 4, 16, false, -52005, 16},
      {2, 8, 16, false, -61499, 16},  // the table is not mapped yet
      {5, 4, 64, false, -52005, 64}, {5, 8, 63, false, -52005, 0}, {4, 0, 8, false, -52005, 0},
      {1, 0, 0, false, -63193, 0},   {6, 0, 0, false, -63193, 0},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " in " << r.inSize << " out " << r.outSize);
    EXPECT_EQ(query(r.kind, &name, r.inSize, r.outSize, r.restricted), r.code);
    for (size_t i = 0; i < r.zeroed; ++i) ASSERT_EQ(out[i], 0) << i;
  }

  // Kind 4: a user with its release, which maps the table; kind 2 then finds the block.
  ASSERT_EQ(query(4, nullptr, 0, 16), 0);
  void* cookie = nullptr;
  HMBVirtualMemoryManager::ReleaseFunction release = nullptr;
  std::memcpy(&cookie, out, 8);
  std::memcpy(&release, out + 8, 8);
  // Kind 2 takes a pointer to the name as its 8-byte input and answers with size, then address; 64
  // elements of 8 bits make 64 bytes.
  ASSERT_EQ(query(2, &name, 8, 16), 0);
  uint64_t size = 0;
  void* address = nullptr;
  std::memcpy(&size, out, 8);
  std::memcpy(&address, out + 8, 8);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(address, manager_->snapshot().tableAddress);
  EXPECT_EQ(manager_->snapshot().users, 1);  // a lookup counts no user
  release(cookie);
  EXPECT_EQ(manager_->snapshot().users, 0);

  // Kind 5: the LLB pages in eight fields.
  ASSERT_EQ(query(5, &llbName, 8, 64), 0);
  uint64_t fields[8];
  std::memcpy(fields, out, sizeof fields);
  EXPECT_EQ(fields[0], 0x100000u);
  EXPECT_EQ(fields[1], 4096u);
  EXPECT_EQ(fields[2], reinterpret_cast<uintptr_t>(manager_->snapshot().bufferAddress));
  EXPECT_EQ(fields[3], reinterpret_cast<uintptr_t>(manager_->snapshot().controlAddress));
  // Releasing both pages through the returned functions unmaps the buffer, since this query was
  // its only user.
  reinterpret_cast<HMBVirtualMemoryManager::ReleaseFunction>(fields[6])(reinterpret_cast<void*>(fields[4]));
  reinterpret_cast<HMBVirtualMemoryManager::ReleaseFunction>(fields[7])(reinterpret_cast<void*>(fields[5]));
  EXPECT_EQ(manager_->snapshot().bufferAddress, nullptr);

  // Kind 3 goes to the driver with target 0 and the caller's buffers.
  sim_.clearCalls();
  // Kind 3 is passed to the driver as one method-16 call whose input-size field at offset 16
  // carries the caller's 24 bytes.
  uint8_t request[24] = {9};
  ASSERT_EQ(query(3, request, sizeof request, 0), 0);
  ASSERT_EQ(callsOf(16).size(), 1u);
  uint64_t inSize = 0;
  std::memcpy(&inSize, callsOf(16)[0].input.data() + 16, 8);
  EXPECT_EQ(inSize, 24u);
}

}  // namespace
