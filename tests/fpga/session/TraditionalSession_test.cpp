// The traditional FPGA session: the command tracker's handshake, the slots in each mode, the
// open command, and the block and FIFO transfers over a user session on the simulated device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"
#include "fpga/session/FpgaCommandTracker.h"
#include "fpga/session/FpgaSessionTraditional.h"
#include "kxzel/FpgaSessionTraditional.h"
#include "platform/error/ApalStatus.h"

namespace {

using kxfpgatest::BitfileText;
using kxzel::FpgaSessionTraditional;
using Status = nKXAPALS100::tStatus;

// ---- the tracker ----

struct Input {
  char kind;  // 'E' string attribute read, 'O' number attribute write, 'C' number attribute read
  // The attribute id for 'E' and 'O' inputs, the character itself for 'C'.
  uint32_t id;
  // Used only by 'O' inputs, as the value written.
  uint32_t value;
};

// Hands each input to the tracker method of its kind, in order; an input of any other kind is
// skipped.
void feed(kxzel::FpgaCommandTracker& tracker, const std::vector<Input>& inputs) {
  for (const Input& in : inputs) {
    if (in.kind == 'E') tracker.event(in.id);
    if (in.kind == 'O') tracker.operation(in.id, in.value);
    if (in.kind == 'C') tracker.character(in.id);
  }
}

// The full sequence: read string attribute 6, write 2 to number attribute 23, read string
// attribute 1, then read number attributes ':' and '0'.
const std::vector<Input> kHandshake = {{'E', 6, 0}, {'O', 23, 2}, {'E', 1, 0}, {'C', ':', 0}, {'C', '0', 0}};

std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case feeds a fresh tracker and checks its final state: 5 only after the whole sequence in
// order, 0 after a restart, and 2 in the one case that stops after the open write.
TEST(FpgaCommandTracker, Handshake) {
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    int32_t state;
  };
  const std::vector<Case> cases = {
      {"the handshake", kHandshake, 5},
      {"repeats and R anywhere after the first step",
       {{'E', 6, 0},
        {'E', 4, 0},
        {'E', 6, 0},
        {'C', 'R', 0},
        {'O', 23, 2},
        {'C', 'R', 0},
        {'E', 6, 0},
        {'E', 1, 0},
        {'E', 1, 0},
        {'C', 'R', 0},
        {'C', ':', 0},
        {'C', 'R', 0},
        {'C', '0', 0}},
       5},
      {"inputs before the first step are dropped",
       std::vector<Input>{{'C', 'R', 0}, {'O', 23, 2}, {'C', ':', 0}, {'E', 1, 0}} + kHandshake, 5},
      {"another string attribute restarts", {{'E', 6, 0}, {'E', 5, 0}, {'O', 23, 2}, {'E', 1, 0}}, 0},
      {"a restart, then the whole handshake", std::vector<Input>{{'E', 6, 0}, {'E', 5, 0}} + kHandshake, 5},
      {"another write restarts", {{'E', 6, 0}, {'O', 23, 3}}, 0},
      {"any write after the open write restarts", {{'E', 6, 0}, {'O', 23, 2}, {'O', 23, 2}}, 0},
      {"4 is allowed only before the open write", {{'E', 6, 0}, {'O', 23, 2}, {'E', 4, 0}}, 0},
      {"6 is allowed after the open write", {{'E', 6, 0}, {'O', 23, 2}, {'E', 6, 0}}, 2},
      {"':' before string attribute 1 restarts", {{'E', 6, 0}, {'O', 23, 2}, {'C', ':', 0}}, 0},
      {"6 after string attribute 1 restarts", {{'E', 6, 0}, {'O', 23, 2}, {'E', 1, 0}, {'E', 6, 0}}, 0},
      {"'0' before ':' restarts", {{'E', 6, 0}, {'O', 23, 2}, {'E', 1, 0}, {'C', '0', 0}}, 0},
      {"a string attribute after ':' restarts",
       {{'E', 6, 0}, {'O', 23, 2}, {'E', 1, 0}, {'C', ':', 0}, {'E', 1, 0}},
       0},
      {"complete stays complete", kHandshake + std::vector<Input>{{'E', 5, 0}, {'O', 1, 1}, {'C', 'x', 0}},
       5},
  };
  for (const Case& c : cases) {
    kxzel::FpgaCommandTracker tracker;
    feed(tracker, c.inputs);
    EXPECT_EQ(tracker.state(), c.state) << c.name;
    // isComplete agrees with state 5 in every case.
    EXPECT_EQ(tracker.isComplete(), c.state == 5) << c.name;
  }
}

// ---- doubles ----

class RecordingAttributes : public kxzel::IAttributeHandler {
 public:
  // Records every number read, misses included; an id missing from numbers is reported unhandled
  // with 0xFFFFFFFF.
  uint32_t getU32Attribute(uint32_t id, bool* handled) override {
    numberReads.push_back(id);
    const auto found = numbers.find(id);
    *handled = found != numbers.end();
    return *handled ? found->second : 0xFFFFFFFFu;
  }
  // Known ids are copied with copyStringToBuffer; for an unknown id, buffer and length are left as
  // they were.
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override {
    const auto found = texts.find(id);
    *handled = found != texts.end();
    if (*handled) kxzel::copyStringToBuffer(found->second.c_str(), buffer, size, length);
  }
  // Only id 91 is accepted for writes, and it is stored so a later read sees it; every other id is
  // reported unhandled.
  void setU32Attribute(uint32_t id, uint32_t value, bool* handled) override {
    *handled = id == kWritable;
    if (*handled) numbers[id] = value;
  }
  void setStringAttribute(uint32_t id, const char* value, bool* handled) override {
    *handled = id == kWritable;
    if (*handled) texts[id] = value;
  }

  static constexpr uint32_t kWritable = 91;
  // Number 7 is known from the start; string ids 6 and 1 let the handshake's string reads succeed,
  // and 4 backs the known-text row.
  std::map<uint32_t, uint32_t> numbers{{7, 700}};
  std::map<uint32_t, std::string> texts{{6, "six"}, {1, "one"}, {4, "four"}};
  std::vector<uint32_t> numberReads;
};

class FakeFlash : public kxzel::IFlashManager {
 public:
  // Keeps the last image and its text, and counts the writes.
  void writeImage(const std::vector<uint8_t>& bytes, const std::string& text) override {
    image = bytes;
    imageText = text;
    ++images;
  }
  void setFlashWord(uint32_t value) override { word = value; }
  uint32_t getFlashWord() override {
    // A nonzero failWith makes the flash word read throw that code, for the failure path in
    // FlashCommands.
    if (failWith != 0) kxzel::throwError(failWith);
    return word;
  }
  uint32_t getCapabilities() override { return capabilities; }
  void runFlashCommand() override { ++commands; }

  std::vector<uint8_t> image;
  std::string imageText;
  int images = 0;
  // FlashCommands reads 0x5A5A first through 'A', and 'Z' reports capabilities 7 in mode 0.
  uint32_t word = 0x5A5A;
  uint32_t capabilities = 7;
  int commands = 0;
  int32_t failWith = 0;
};

// Opens user sessions over the fixture's simulated device; records what it was asked.
class RecordingFactory : public kxzel::ISessionFactory {
 public:
  // Records the request before any throw, so a refused open still shows what was asked; otherwise
  // the test's open function builds the session, and ownership passes to the caller through
  // release.
  kxzel::user::Session* openSession(const std::shared_ptr<kxzel::DeviceInfo>& device, const char* bitfileText,
                                    const char* signature, uint32_t attribute) override {
    ++opens;
    lastDevice = device;
    lastText = bitfileText;
    lastSignature = signature;
    lastAttribute = attribute;
    if (failWith != 0) kxzel::throwError(failWith);
    return open(bitfileText, attribute, signature).release();
  }
  kxzel::IFpgaSessionTraditional* openTraditionalSession(const std::shared_ptr<kxzel::DeviceInfo>&) override {
    return nullptr;
  }

  std::function<std::unique_ptr<kxzel::user::Session>(const char*, uint32_t, const char*)> open;
  int opens = 0;
  std::shared_ptr<kxzel::DeviceInfo> lastDevice;
  std::string lastText, lastSignature;
  uint32_t lastAttribute = 0;
  int32_t failWith = 0;
};

struct Code {
  int64_t code;
  uint32_t line;  // 0: not checked
};

::testing::AssertionResult holds(const Status& status, Code expected) {
  // The code is checked first; with an expected line of 0 or an expected code of 0 the location is
  // not compared, so a success status passes whatever its location.
  if (status.code != expected.code) return ::testing::AssertionFailure() << "code " << status.code;
  if (expected.line == 0 || expected.code == 0) return ::testing::AssertionSuccess();
  if (status.line != expected.line) return ::testing::AssertionFailure() << "line " << status.line;
  // Matched as a path fragment, so any leading directories are accepted.
  if (std::string(status.file).find("atomiczelddk/user/session/FpgaSessionTraditional") == std::string::npos)
    return ::testing::AssertionFailure() << "file " << status.file;
  // The record keeps the first nine characters of "internal_vrk_hal24u".
  if (std::string(status.component) != "internal_")
    return ::testing::AssertionFailure() << "component " << status.component;
  return ::testing::AssertionSuccess();
}

class TraditionalTest : public kxfpgatest::FpgaFixture {
 protected:
  void SetUp() override {
    FpgaFixture::SetUp();
    // Every open the factory performs builds a bitfile from the text it was given and opens a user
    // session through the fixture.
    factory_.open = [this](const char* text, uint32_t flags, const char* signature) {
      return open(std::make_shared<kxzel::Bitfile>(text, false, true), flags, signature);
    };
  }

  // create returns a raw pointer, which the unique_ptr takes over.
  std::unique_ptr<FpgaSessionTraditional> make() {
    return std::unique_ptr<FpgaSessionTraditional>(
        FpgaSessionTraditional::create(device_, &factory_, traditionalAttributes_, flash_));
  }

  // Each step with a status of its own: the device's handler does not know 23 and ':'.
  static void handshake(FpgaSessionTraditional& s) {
    char text[16];
    int32_t length = 0;
    // With one shared status, the error from 23 would turn the later steps into no-ops, as
    // AnErrorAlreadyHeldMakesEveryCallANoOp shows, and the handshake would never complete.
    Status a, b, c, d, e;
    s.getStringAttribute(6, text, sizeof text, &length, a);
    s.setU32Attribute(23, 2, b);
    s.getStringAttribute(1, text, sizeof text, &length, c);
    s.getU32Attribute(':', d);
    s.getU32Attribute('0', e);
  }

  // A session in mode 0, 1 or 2 (2: opened from the fixture's bitfile).
  std::unique_ptr<FpgaSessionTraditional> inMode(int mode) {
    auto s = make();
    Status status;
    // The bitfile text has to be stored first, since only mode 0 accepts it; the handshake then
    // reaches mode 1, and writing 4 to 23 opens the user session for mode 2.
    if (mode == 2) s->setStringAttribute(14, BitfileText().text().c_str(), status);
    if (mode >= 1) handshake(*s);
    if (mode == 2) s->setU32Attribute(23, 4, status);
    // status covers only the steps outside handshake, whose calls keep statuses of their own.
    EXPECT_EQ(status.code, 0) << status.line;
    EXPECT_EQ(s->mode(), mode);
    return s;
  }

  kxsim::SimFifoKey fifoKey(uint32_t channel) const {
    // The channel together with the device path and the FPGA object's address, so model_.produce
    // fills the FIFO this session reads.
    return kxsim::SimFifoKey{path_, reinterpret_cast<uintptr_t>(fpga_.get()), channel};
  }

  std::shared_ptr<kxzel::DeviceInfo> device_ = std::make_shared<kxzel::DeviceInfo>();
  RecordingFactory factory_;
  std::shared_ptr<RecordingAttributes> traditionalAttributes_ = std::make_shared<RecordingAttributes>();
  std::shared_ptr<FakeFlash> flash_ = std::make_shared<FakeFlash>();
};

// ---- the handshake and the open command ----

TEST_F(TraditionalTest, HandshakeSwitchesToTheFixedTable) {
  auto s = make();
  // Mode 0 passes '$' to the device handler, so this is what the first read returns.
  traditionalAttributes_->numbers['$'] = 77;
  Status status;
  EXPECT_EQ(s->getU32Attribute('$', status), 77u);  // mode 0: the device's attribute
  char text[16] = {};
  int32_t length = 0;
  s->getStringAttribute(6, text, sizeof text, &length, status);
  EXPECT_STREQ(text, "six");
  s->setU32Attribute(23, 2, status);
  EXPECT_TRUE(holds(status, {-63196, 219}));  // still passed to the handler, which does not know it
  status = Status();
  s->getStringAttribute(1, text, sizeof text, &length, status);
  // ':' is unknown to the handler, so this read fails, yet it still counts as a handshake step.
  EXPECT_EQ(s->getU32Attribute(':', status), 0xFFFFFFFFu);
  EXPECT_TRUE(holds(status, {-63196, 81}));
  status = Status();
  // Cleared so the check below shows that the completing read and every read after it bypass the
  // handler.
  traditionalAttributes_->numberReads.clear();
  EXPECT_EQ(s->getU32Attribute('0', status), 0u);  // the completing read: already the fixed table
  EXPECT_EQ(s->mode(), 1);
  // Mode 1 answers '$' from the fixed table with 1, not the handler's 77.
  EXPECT_EQ(s->getU32Attribute('$', status), 1u);
  // '-' is in the table but empty until stored: 0xFFFFFFFF with no error, unlike an id outside the
  // table.
  EXPECT_EQ(s->getU32Attribute('-', status), 0xFFFFFFFFu);
  EXPECT_TRUE(holds(status, {0, 0}));
  EXPECT_TRUE(traditionalAttributes_->numberReads.empty());
}

TEST_F(TraditionalTest, OpenCommand) {
  auto s = make();
  Status status;
  // 'W' is stored in mode 0, and its value shows up later in the attribute passed to the open.
  s->setU32Attribute('W', 0x12, status);
  handshake(*s);
  status = Status();
  s->setU32Attribute(23, 4, status);
  EXPECT_EQ(status.code, -63038);  // nothing stored yet
  EXPECT_EQ(s->mode(), 1);
  EXPECT_EQ(factory_.opens, 0);

  // The text is stored in mode 0 only: a fresh session for the successful open.
  auto t = make();
  status = Status();
  const std::string bitfileText = BitfileText().text();
  t->setU32Attribute('W', 0x12, status);
  t->setStringAttribute(14, bitfileText.c_str(), status);
  handshake(*t);
  status = Status();
  t->setU32Attribute(23, 3, status);  // any other value is ignored
  EXPECT_EQ(t->mode(), 1);
  t->setU32Attribute(23, 4, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(t->mode(), 2);
  EXPECT_EQ(factory_.opens, 1);
  EXPECT_EQ(factory_.lastDevice, device_);
  EXPECT_EQ(factory_.lastText, bitfileText);
  // No signature is passed on: the factory receives an empty string.
  EXPECT_EQ(factory_.lastSignature, "");
  // The 0x12 written to 'W' is the low byte of the attribute passed to the factory, 0x81000012.
  EXPECT_EQ(factory_.lastAttribute, 0x81000012u);
  // Id 23 now belongs to the attribute handler: no second open.
  t->setU32Attribute(23, 4, status);
  EXPECT_TRUE(holds(status, {-63196, 235}));
  EXPECT_EQ(factory_.opens, 1);

  // A refused open leaves the session in mode 1 with the factory's code.
  auto u = make();
  // The factory throws -61024 after recording the request.
  factory_.failWith = -61024;
  status = Status();
  u->setStringAttribute(14, bitfileText.c_str(), status);
  handshake(*u);
  u->setU32Attribute(23, 4, status);
  // The factory's code reaches the status unchanged, and the session does not leave mode 1.
  EXPECT_EQ(status.code, -61024);
  EXPECT_EQ(u->mode(), 1);
}

// The first store of '-' keeps its value yet reports -63107; the next store, on a fresh status,
// reports nothing, and each read returns the value last stored.
TEST_F(TraditionalTest, StoredValueInTheFixedTable) {
  auto s = inMode(1);
  Status status;
  s->setU32Attribute('-', 1, status);
  EXPECT_TRUE(holds(status, {-63107, 259}));
  Status next;
  EXPECT_EQ(s->getU32Attribute('-', next), 1u);
  s->setU32Attribute('-', 2, next);
  EXPECT_EQ(s->getU32Attribute('-', next), 2u);
  EXPECT_EQ(next.code, 0);
}

// ---- every slot in every mode ----

TEST_F(TraditionalTest, SlotsByMode) {
  using Call = std::function<uint64_t(FpgaSessionTraditional&, Status&)>;
  // Each row gives, for modes 0, 1 and 2, the expected status and return value.
  struct Row {
    const char* name;
    Call call;
    Code expected[3];
    uint64_t result[3];  // kAny: not checked
  };
  // kAny skips the result check, kUnchecked skips the status check, and kNone is the 0xFFFFFFFF a
  // failed read returns.
  constexpr uint64_t kAny = ~0ull;
  constexpr int64_t kUnchecked = INT64_MIN;
  constexpr uint64_t kNone = 0xFFFFFFFFu;
  // Buffers shared by reference with the rows that need them; their contents are not checked.
  char text[16];
  int32_t length = 0;
  uint32_t word = 0;
  uint32_t u16 = 6;
  uint16_t data[4] = {};
  void* elements = nullptr;
  // For example, 'Z' gives the flash capabilities 7 in mode 0, device attribute 7 is refused in
  // mode 1 but reads 700 in modes 0 and 2, and reset and the FIFO calls are refused with -63032
  // until mode 2.
  const std::vector<Row> rows = {
      {"number attribute of the device",
       [](auto& s, auto& st) { return s.getU32Attribute(7, st); },
       {{0, 0}, {-63196, 135}, {0, 0}},
       {700, kNone, 700}},
      {"number '$'",
       [](auto& s, auto& st) { return s.getU32Attribute('$', st); },
       {{-63196, 81}, {0, 0}, {-63196, 113}},
       {kNone, 1, 1}},
      {"number 'R'",
       [](auto& s, auto& st) { return s.getU32Attribute('R', st); },
       {{-63196, 81}, {0, 0}, {-63196, 113}},
       {kNone, 1, 1}},
      {"number 'Q'",
       [](auto& s, auto& st) { return s.getU32Attribute('Q', st); },
       {{-63196, 81}, {0, 0}, {-63196, 113}},
       {kNone, 0, 0}},
      {"number '0'",
       [](auto& s, auto& st) { return s.getU32Attribute('0', st); },
       {{-63196, 81}, {0, 0}, {0, 0}},
       {kNone, 0, 0}},
      {"number unknown",
       [](auto& s, auto& st) { return s.getU32Attribute('x', st); },
       {{-63196, 81}, {-63196, 135}, {-63196, 113}},
       {kNone, kNone, kNone}},
      {"number 'Z'",
       [](auto& s, auto& st) { return s.getU32Attribute('Z', st); },
       {{0, 0}, {-63196, 135}, {-63196, 113}},
       {7, kNone, kNone}},
      {"text known",
       [&](auto& s, auto& st) { return s.getStringAttribute(4, text, 16, &length, st), 0ull; },
       {{0, 0}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"text unknown",
       [&](auto& s, auto& st) { return s.getStringAttribute(99, text, 16, &length, st), 0ull; },
       {{-63196, 169}, {0, 0}, {-63196, 177}},
       {0, 0, 0}},
      {"set number of the device",
       [](auto& s, auto& st) { return s.setU32Attribute(91, 1, st), 0ull; },
       {{0, 0}, {-63196, 291}, {0, 0}},
       {0, 0, 0}},
      {"set number ignored in the table",
       [](auto& s, auto& st) { return s.setU32Attribute(17, 1, st), 0ull; },
       {{-63196, 219}, {0, 0}, {-63196, 235}},
       {0, 0, 0}},
      {"set number '''",
       [](auto& s, auto& st) { return s.setU32Attribute('\'', 1, st), 0ull; },
       {{-63196, 219}, {0, 0}, {-63196, 235}},
       {0, 0, 0}},
      {"set number in range, not in the table",
       [](auto& s, auto& st) { return s.setU32Attribute(18, 1, st), 0ull; },
       {{-63196, 219}, {-63196, 291}, {-63196, 235}},
       {0, 0, 0}},
      {"set number below the range",
       [](auto& s, auto& st) { return s.setU32Attribute(16, 1, st), 0ull; },
       {{-63196, 219}, {-63196, 291}, {-63196, 235}},
       {0, 0, 0}},
      {"set text 1",
       [](auto& s, auto& st) { return s.setStringAttribute(1, "x", st), 0ull; },
       {{-63196, 329}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"set text 3",
       [](auto& s, auto& st) { return s.setStringAttribute(3, "x", st), 0ull; },
       {{-63196, 329}, {0, 0}, {-63196, 344}},
       {0, 0, 0}},
      {"set text of the device",
       [](auto& s, auto& st) { return s.setStringAttribute(91, "x", st), 0ull; },
       {{0, 0}, {-63196, 360}, {0, 0}},
       {0, 0, 0}},
      {"image of kind 3",
       [](auto& s, auto& st) { return s.downloadImage("ab", 2, nullptr, 0, 3, st), 0ull; },
       {{-63193, 412}, {0, 0}, {-63193, 428}},
       {0, 0, 0}},
      {"reset",
       [](auto& s, auto& st) { return s.reset(st), 0ull; },
       {{-63032, 449}, {-63032, 449}, {0, 0}},
       {0, 0, 0}},
      {"readBlock",
       [&](auto& s, auto& st) { return s.readBlock(0x40, 1, &word, 4, st), 0ull; },
       {{-63193, 795}, {-63193, 803}, {0, 0}},
       {0, 0, 0}},
      {"writeBlock",
       [&](auto& s, auto& st) { return s.writeBlock(0x40, 1, &word, 4, st), 0ull; },
       {{-63193, 835}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"read32",
       [](auto& s, auto& st) { return s.read32(0x40, st); },
       {{-63193, 867}, {0, 0}, {0, 0}},
       {kNone, kNone, 0}},
      {"write32",
       [](auto& s, auto& st) { return s.write32(0x40, 1, st), 0ull; },
       {{-63193, 912}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"reserveIrqContext",
       [](auto& s, auto& st) { return s.reserveIrqContext(st), 0ull; },
       {{0, 0}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"unreserveIrqContext",
       [](auto& s, auto& st) { return s.unreserveIrqContext(st), 0ull; },
       {{0, 0}, {0, 0}, {0, 0}},
       {0, 0, 0}},
      {"waitOnIrqs timing out",
       [](auto& s, auto& st) { return s.waitOnIrqs(1, 1, st); },
       {{0, 0}, {0, 0}, {63073, 1038}},
       {0, 0, 0}},
      {"configureFifo",
       [](auto& s, auto& st) { return s.configureFifo(1, 1024, nullptr, 0, st), 0ull; },
       {{-63032, 526}, {-63032, 526}, {0, 0}},
       {0, 0, 0}},
      {"startFifo",
       [](auto& s, auto& st) { return s.startFifo(1, st), 0ull; },
       {{-63032, 542}, {-63032, 542}, {0, 0}},
       {0, 0, 0}},
      {"stopFifo",
       [](auto& s, auto& st) { return s.stopFifo(1, st), 0ull; },
       {{-63032, 555}, {-63032, 555}, {0, 0}},
       {0, 0, 0}},
      {"readFifo",
       [&](auto& s, auto& st) { return s.readFifo(1, data, 4, &u16, 0, nullptr, nullptr, st), 0ull; },
       {{-63032, 590}, {-63032, 590}, {kUnchecked, 0}},
       {0, 0, 0}},
      {"writeFifo",
       [&](auto& s, auto& st) { return s.writeFifo(1, data, 4, &u16, 0, nullptr, st), 0ull; },
       {{-63032, 640}, {-63032, 640}, {kUnchecked, 0}},
       {0, 0, 0}},
      {"acquireFifoElements",
       [&](auto& s, auto& st) {
         // The comma operator drops the void call, so the row returns 0 like the other void rows.
         return s.acquireFifoElements(1, &elements, 4, &u16, false, 0, nullptr, nullptr, st), 0ull;
       },
       {{-63032, 688}, {-63032, 688}, {kUnchecked, 0}},
       {0, 0, 0}},
      {"releaseFifoElements",
       [](auto& s, auto& st) { return s.releaseFifoElements(1, 4, st), 0ull; },
       {{-63032, 739}, {-63032, 739}, {kUnchecked, 0}},
       {0, 0, 0}},
  };
  // A fresh session for each row and mode, so a value stored or an error raised by one row cannot
  // reach the next.
  for (int mode = 0; mode < 3; ++mode) {
    for (const Row& row : rows) {
      auto s = inMode(mode);
      Status status;
      const uint64_t result = row.call(*s, status);
      const Code expected = row.expected[mode];
      if (expected.code != kUnchecked) {
        EXPECT_TRUE(holds(status, expected)) << row.name << ", mode " << mode;
      }
      if (row.result[mode] != kAny) {
        EXPECT_EQ(result, row.result[mode]) << row.name << ", mode " << mode;
      }
    }
  }
}

// Each refused slot returns its fixed value (0, -1 or 0xFFFFFFFF) with -63193 in every mode; one
// session per mode serves all rows, each row with a fresh status.
TEST_F(TraditionalTest, RefusedAndEmptySlots) {
  struct Row {
    const char* name;
    std::function<int64_t(FpgaSessionTraditional&, Status&)> call;
    uint32_t line;
    int64_t result;
  };
  const std::vector<Row> refused = {
      {"9", [](auto& s, auto& st) { return s.unsupported9(1, st), 0; }, 501, 0},
      {"10", [](auto& s, auto& st) { return s.unsupported10(1, st), 0; }, 507, 0},
      {"11", [](auto& s, auto& st) { return s.unsupported11(1, 2, st), 0; }, 516, 0},
      {"20", [](auto& s, auto& st) { return s.unsupported20(1, 2, 3, st), 0; }, 770, 0},
      {"23", [](auto& s, auto& st) { return s.unsupported23(1, st); }, 855, -1},
      {"25", [](auto& s, auto& st) { return int64_t{s.unsupported25(1, st)}; }, 886, 0xFFFFFFFF},
      {"26", [](auto& s, auto& st) { return int64_t{s.unsupported26(1, st)}; }, 893, 0xFFFFFFFF},
      {"27", [](auto& s, auto& st) { return s.unsupported27(1, 2, st), 0; }, 901, 0},
      {"29", [](auto& s, auto& st) { return s.unsupported29(1, 2, st), 0; }, 932, 0},
      {"30", [](auto& s, auto& st) { return s.unsupported30(1, 2, st), 0; }, 939, 0},
      {"32", [](auto& s, auto& st) { return s.unsupported32(1, st); }, 953, 0},
      {"37", [](auto& s, auto& st) { return s.unsupported37(1, 2, 3, 4, st), 0; }, 1068, 0},
      {"38", [](auto& s, auto& st) { return s.unsupported38(1, st), 0; }, 1075, 0},
  };
  for (int mode = 0; mode < 3; ++mode) {
    auto s = inMode(mode);
    for (const Row& row : refused) {
      Status status;
      EXPECT_EQ(row.call(*s, status), row.result) << row.name;
      EXPECT_TRUE(holds(status, {-63193, row.line})) << row.name << ", mode " << mode;
    }
    // The empty slots touch no status, not even a warning's.
    Status warned;
    // A positive code already set must survive the empty slots, line included.
    warned.setCode(5, "x", "y", 1);
    s->noOperation1(warned);
    s->noOperation2(warned);
    s->noOperation3(warned);
    s->noOperation4(warned);
    EXPECT_EQ(s->noOperation5(warned), 0);
    EXPECT_EQ(warned.code, 5);
    EXPECT_EQ(warned.line, 1u);
  }
}

// A status already holding -1 makes every call return at once with its failure value, leaving the
// status unchanged byte for byte.
TEST_F(TraditionalTest, AnErrorAlreadyHeldMakesEveryCallANoOp) {
  auto s = inMode(2);
  flash_->capabilities = 0;
  Status status;
  status.setCode(-1, "mine", "mine.cpp", 3);
  const auto before = status;
  uint32_t word = 0;
  uint32_t u16 = 6;
  EXPECT_EQ(s->getU32Attribute('x', status), 0xFFFFFFFFu);
  EXPECT_EQ(s->read32(0x40, status), 0xFFFFFFFFu);
  // Even writing 4 to 23, which in mode 2 goes to the handler, changes nothing, and the mode stays
  // 2.
  s->setU32Attribute(23, 4, status);
  s->readBlock(0, 1, &word, 3, status);
  s->readFifo(1, &word, 1, &u16, 0, &word, nullptr, status);
  s->unsupported9(1, status);
  s->reset(status);
  EXPECT_EQ(std::memcmp(&before, &status, sizeof status), 0);
  EXPECT_EQ(s->mode(), 2);
}

// ---- the flash in mode 0 ----

TEST_F(TraditionalTest, FlashCommands) {
  auto s = make();
  Status status;
  // In mode 0, 'A' reads the flash word and a write to 'A' sets it.
  EXPECT_EQ(s->getU32Attribute('A', status), 0x5A5Au);
  s->setU32Attribute('A', 0x77, status);
  EXPECT_EQ(flash_->word, 0x77u);
  EXPECT_EQ(s->getU32Attribute('Z', status), 7u);
  const char bytes[] = {1, 2, 3};
  // Kind 2 with bytes writes an image, and the text is cut to the given length 2, so abc becomes
  // ab.
  s->downloadImage(bytes, 3, "abc", 2, 2, status);
  EXPECT_EQ(flash_->image, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(flash_->imageText, "ab");
  // A null text gives an empty text whatever its length, and a byte count of 0 still writes an
  // image, the second one.
  s->downloadImage(bytes, 0, nullptr, 9, 2, status);
  EXPECT_EQ(flash_->imageText, "");
  EXPECT_EQ(flash_->images, 2);
  // Null bytes with kind 2 run the flash command once.
  s->downloadImage(nullptr, 0, nullptr, 0, 2, status);
  EXPECT_EQ(flash_->commands, 1);
  EXPECT_EQ(status.code, 0);
  // Neither 'A' nor 'W' is an input of the handshake tracker.
  EXPECT_EQ(s->tracker().state(), 0);

  flash_->capabilities = 0;
  // With no capabilities, 'A' is refused with -63193 and returns 0.
  EXPECT_EQ(s->getU32Attribute('A', status), 0u);
  EXPECT_TRUE(holds(status, {-63193, 66}));

  // A flash failure reaches the status with its own code through the ladder.
  flash_->capabilities = 7;
  flash_->failWith = -63193;
  Status failed;
  // The thrown -63193 becomes the status code, and the read returns 0xFFFFFFFF.
  EXPECT_EQ(s->getU32Attribute('A', failed), 0xFFFFFFFFu);
  EXPECT_EQ(failed.code, -63193);
}

// ---- transfers over the user session ----

TEST_F(TraditionalTest, BlockWidthsAndByteCounts) {
  auto s = inMode(2);
  struct Case {
    const char* name;
    uint32_t count;
    uint32_t access;
    int64_t code;
    uint32_t bytes, width, third;
  };
  // The low part of access picks the width (1, 2, 4 or 8 bytes), and both 3 and a low part of 0
  // are refused. The byte count is count times width, 8 in each accepted case. A count whose
  // product reaches 2^32 or more, such as 0x80000000 x 2, is refused with -52005.
  const std::vector<Case> cases = {
      {"bytes", 8, 1, 0, 8, 1, 0},
      {"16-bit", 4, 2, 0, 8, 2, 0},
      {"32-bit, bit 4 passed on", 2, 0x14, 0, 8, 4, 1},
      {"64-bit", 1, 8, 0, 8, 8, 0},
      {"width code 3", 1, 3, -52005, 0, 0, 0},
      {"width code 0", 1, 0x10, -52005, 0, 0, 0},
      {"2 x 2^31 bytes", 0x80000000u, 2, -52005, 0, 0, 0},
      {"4 x 2^30 bytes", 0x40000000u, 4, -52005, 0, 0, 0},
      {"8 x (2^32 - 1) bytes", 0xFFFFFFFFu, 8, -52005, 0, 0, 0},
  };
  uint64_t buffer[2] = {};
  for (const Case& c : cases) {
    for (int write = 0; write < 2; ++write) {
      // Cleared for each call so only this call's records are seen.
      sim_.clearCalls();
      Status status;
      if (write) {
        s->writeBlock(0x100, c.count, buffer, c.access, status);
      } else {
        s->readBlock(0x100, c.count, buffer, c.access, status);
      }
      EXPECT_EQ(status.code, c.code) << c.name;
      // The calls recorded under the code for the direction taken: 21 for writes, 20 for reads.
      const auto calls = callsOf(write ? 21 : 20);
      if (c.code != 0) {
        // Every refusal comes from the shared block helper, at one place in it.
        EXPECT_EQ(status.line, 45u) << c.name;
        EXPECT_NE(std::string(status.file).find("atomiczelddk/shared/ReadWriteBlockHelpers"),
                  std::string::npos);
        EXPECT_TRUE(calls.empty()) << c.name;  // refused before any transfer, never cut short
        continue;
      }
      ASSERT_EQ(calls.size(), 1u) << c.name;
      uint32_t fields[3];
      // The request's input carries the byte count, the width and the third field as three 32-bit
      // words from byte 16.
      std::memcpy(fields, calls[0].input.data() + 16, sizeof fields);
      EXPECT_EQ(fields[0], c.bytes) << c.name;
      EXPECT_EQ(fields[1], c.width) << c.name;
      EXPECT_EQ(fields[2], c.third) << c.name;
    }
  }
  // A bad width code wins over the mode's refusal.
  auto direct = make();
  Status status;
  direct->readBlock(0, 1, buffer, 3, status);
  EXPECT_EQ(status.code, -52005);
}

TEST_F(TraditionalTest, FifoReadCountsOnlyWhatArrived) {
  auto s = inMode(2);
  Status status;
  // Channel 1 is configured and started before the model produces four elements into it.
  s->configureFifo(1, 1024, nullptr, 0, status);
  s->startFifo(1, status);
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(model_.produce(fifoKey(1), 4, 2), 4u);
  uint16_t data[8] = {};
  uint32_t type = 6;  // U16
  uint32_t read = 99;
  int32_t remaining = -1;
  // Three of the four are read, and one remains; the third element read holds 2.
  s->readFifo(1, data, 3, &type, 0, &read, &remaining, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(remaining, 1);
  EXPECT_EQ(data[2], 2);

  // Asking for more than arrived: timed out, nothing counted as read.
  read = 99;
  // With one element left, asking for 4 fails with -50400 and read is set to 0, not 1; the element
  // stays in the FIFO, as the acquire below shows.
  s->readFifo(1, data, 4, &type, 1, &read, &remaining, status);
  EXPECT_TRUE(holds(status, {-50400, 626}));
  EXPECT_EQ(read, 0u);

  // Acquiring in place: the one element left, then a wait for more that times out.
  void* elements = nullptr;
  uint64_t acquired = 0, left = 9;
  Status acquire;
  // Acquiring gives a pointer into the FIFO at the remaining element, value 3, which is then
  // released.
  s->acquireFifoElements(1, &elements, 1, &type, false, 0, &acquired, &left, acquire);
  EXPECT_EQ(acquire.code, 0);
  EXPECT_EQ(acquired, 1u);
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(static_cast<uint16_t*>(elements)[0], 3);
  s->releaseFifoElements(1, 1, acquire);
  EXPECT_EQ(acquire.code, 0);
  // Nothing is left, so asking for 2 times out with -50400.
  s->acquireFifoElements(1, &elements, 2, &type, false, 1, &acquired, &left, acquire);
  EXPECT_TRUE(holds(acquire, {-50400, 729}));

  uint32_t nine = 9, zero = 0;
  // Codes 9 and 0 lie outside 1 to 8, and null gives no code at all; read, write and acquire each
  // refuse all three with -52005.
  for (uint32_t* code : {&nine, &zero, static_cast<uint32_t*>(nullptr)}) {
    Status bad;
    sim_.clearCalls();
    read = 99;
    s->readFifo(1, data, 1, code, 0, &read, nullptr, bad);
    EXPECT_TRUE(holds(bad, {-52005, 615}));
    // read is still set to 0 on a refusal.
    EXPECT_EQ(read, 0u);
    Status badWrite;
    s->writeFifo(1, data, 1, code, 0, nullptr, badWrite);
    EXPECT_TRUE(holds(badWrite, {-52005, 665}));
    Status badAcquire;
    void* elements = nullptr;
    s->acquireFifoElements(1, &elements, 1, code, true, 0, nullptr, nullptr, badAcquire);
    EXPECT_TRUE(holds(badAcquire, {-52005, 725}));
    EXPECT_EQ(callsOf(43).size(), 0u);  // no FIFO touched
  }
}

TEST(LegacyElementTypes, EveryCode) {
  struct Row {
    uint32_t code;
    kxzel::ElementType type;
    uint32_t bits, bytes;
    bool isSigned;
  };
  using E = kxzel::ElementType;
  // Codes 1 to 4 are the signed I8 to I64, and 5 to 8 the unsigned U8 to U64.
  const std::vector<Row> rows = {{1, E::I8, 8, 1, true},    {2, E::I16, 16, 2, true},
                                 {3, E::I32, 32, 4, true},  {4, E::I64, 64, 8, true},
                                 {5, E::U8, 8, 1, false},   {6, E::U16, 16, 2, false},
                                 {7, E::U32, 32, 4, false}, {8, E::U64, 64, 8, false}};
  for (const Row& r : rows) {
    const kxzel::Type* t = kxzel::legacyElementType(r.code);
    ASSERT_NE(t, nullptr) << r.code;
    EXPECT_EQ(t->elementType, r.type) << r.code;
    EXPECT_EQ(t->sizeInBits, r.bits) << r.code;
    EXPECT_EQ(t->sizeInBytes, r.bytes) << r.code;
    EXPECT_EQ(t->isSigned, r.isSigned) << r.code;
    // For each legacy type, the integer word length equals the bit size.
    EXPECT_EQ(t->integerWordLength, static_cast<int32_t>(r.bits)) << r.code;
  }
  // Codes outside 1 to 8 have no type.
  for (uint32_t bad : {0u, 9u, 0xFFFFFFFFu}) {
    EXPECT_EQ(kxzel::legacyElementType(bad), nullptr) << bad;
  }
}

// ---- the calling contract ----

using kxfpgatest::slotOf;

// The destructor pair follows the last operation: a derived class's first own virtual lands
// in slot 41.
struct AfterLast : kxzel::FpgaSessionTraditional {
  using FpgaSessionTraditional::FpgaSessionTraditional;
  virtual void firstOwn() {}
};

TEST(TraditionalSlots, CallingContract) {
  using I = kxzel::IFpgaSessionTraditional;
  // 39 operations fill slots 0 to 38 in this order, each unsupportedN sitting at slot N, so the
  // destructor pair takes 39 and 40.
  const std::vector<size_t> slots = {
      slotOf(&I::getU32Attribute),
      slotOf(&I::getStringAttribute),
      slotOf(&I::setU32Attribute),
      slotOf(&I::setStringAttribute),
      slotOf(&I::downloadImage),
      slotOf(&I::reset),
      slotOf(&I::noOperation1),
      slotOf(&I::noOperation2),
      slotOf(&I::noOperation3),
      slotOf(&I::unsupported9),
      slotOf(&I::unsupported10),
      slotOf(&I::unsupported11),
      slotOf(&I::configureFifo),
      slotOf(&I::startFifo),
      slotOf(&I::stopFifo),
      slotOf(&I::readFifo),
      slotOf(&I::writeFifo),
      slotOf(&I::acquireFifoElements),
      slotOf(&I::releaseFifoElements),
      slotOf(&I::noOperation4),
      slotOf(&I::unsupported20),
      slotOf(&I::readBlock),
      slotOf(&I::writeBlock),
      slotOf(&I::unsupported23),
      slotOf(&I::read32),
      slotOf(&I::unsupported25),
      slotOf(&I::unsupported26),
      slotOf(&I::unsupported27),
      slotOf(&I::write32),
      slotOf(&I::unsupported29),
      slotOf(&I::unsupported30),
      slotOf(&I::noOperation5),
      slotOf(&I::unsupported32),
      slotOf(&I::reserveIrqContext),
      slotOf(&I::unreserveIrqContext),
      slotOf(&I::waitOnIrqs),
      slotOf(&I::destroy),
      slotOf(&I::unsupported37),
      slotOf(&I::unsupported38),
  };
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], i);
  EXPECT_EQ(slotOf(&AfterLast::firstOwn), 41u);
}

}  // namespace
