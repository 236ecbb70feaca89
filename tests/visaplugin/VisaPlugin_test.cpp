// The Ppi entry points as the VISA host calls them: argument checks, enumeration, sessions,
// attributes, spaces and block transfers over the simulated driver.
#include <array>
#include <functional>

#include "tests/visaplugin/VisaTestSupport.h"

namespace {

using kxvisatest::code;
using kxvisatest::Identity;

class VisaPlugin : public kxvisatest::VisaFixture {};

// One row of the argument-check table: a label for failure messages, the code the call must
// return, and the call itself. The call takes the exports and a session handle, so the same row
// runs once uninitialised with a dummy handle and once with a real open session.
struct Refusal {
  const char* what;
  int32_t expected;
  std::function<int32_t(kxvisatest::PpiExports&, void* session)> call;
};

// Every refusal the argument checks make, with the first failing check deciding. They come
// before the initialisation test and before any lock or driver call, so they answer the
// same uninitialised as with an open session, and the session stays usable.
TEST_F(VisaPlugin, ArgumentChecksAnswerFirstAndTouchNothing) {
  // Output targets shared by the rows' lambdas, which capture them by reference; the rows that
  // should pass a pointer point here.
  int16_t kind = 0;
  uint64_t base = 0, size = 0, ids[2] = {};
  uint16_t flags[2] = {};
  int32_t count = 0;
  uint8_t buffer[4] = {};
  void* out = nullptr;
  // Each row fails exactly one check, and its mix of arguments shows the order of the checks.
  // "space: session NULL" also passes space 9 and null pointers, yet gets the session code, so the
  // session is checked first. "space: 6" with a null kind gets the space code, so the space comes
  // before the pointers. "read: count 0" with space 7 gets the count code. "read: mode 1" uses
  // space 6, which passes, so only the mode fails.
  const std::vector<Refusal> table = {
      {"ids: count NULL", code(0xBFFF0071), [&](auto& p, void*) { return p.PpiGetDeviceIDs(1, 2, ids, flags, nullptr); }},
      {"ids: ids NULL", code(0xBFFF0071), [&](auto& p, void*) { return p.PpiGetDeviceIDs(0, 1, nullptr, flags, &count); }},
      {"ids: flags asked, NULL", code(0xBFFF0071), [&](auto& p, void*) { return p.PpiGetDeviceIDs(1, 1, ids, nullptr, &count); }},
      {"open: session NULL", code(0xBFFF0071), [&](auto& p, void*) { return p.PpiOpen(1, 256, 32, 8, nullptr); }},
      {"open: domain 1", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiOpen(1, 0, 0, 0, &out); }},
      {"open: bus 256", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiOpen(0, 256, 0, 0, &out); }},
      {"open: device 32", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiOpen(0, 0, 32, 0, &out); }},
      {"open: function 8", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiOpen(0, 0, 0, 8, &out); }},
      {"close: NULL", code(0x3FFF0082), [&](auto& p, void*) { return p.PpiClose(nullptr); }},
      {"space: session NULL", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiGetSpaceInfo(nullptr, 9, nullptr, &base, &size); }},
      {"space: 6", code(0xBFFF004E), [&](auto& p, void* s) { return p.PpiGetSpaceInfo(s, 6, nullptr, &base, &size); }},
      {"space: kind NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiGetSpaceInfo(s, 5, nullptr, &base, &size); }},
      {"space: base NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiGetSpaceInfo(s, 0, &kind, nullptr, &size); }},
      {"space: size NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiGetSpaceInfo(s, 0, &kind, &base, nullptr); }},
      {"attribute: session NULL", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiGetDeviceAttribute(nullptr, 0, nullptr); }},
      {"attribute: value NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiGetDeviceAttribute(s, 0x3FFF00D9, nullptr); }},
      {"read: session NULL", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiBlockRead(nullptr, 0, 7, 0, 0, 0, nullptr, 0, 1); }},
      {"read: buffer NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiBlockRead(s, 0, 7, 0, 0, 0, nullptr, 0, 1); }},
      {"read: count 0", code(0xBFFF0083), [&](auto& p, void* s) { return p.PpiBlockRead(s, 0, 7, 0, 0, 0, buffer, 0, 1); }},
      {"read: space 7", code(0xBFFF004E), [&](auto& p, void* s) { return p.PpiBlockRead(s, 0, 7, 0, 0, 0, buffer, 4, 1); }},
      {"read: mode 1", code(0xBFFF0078), [&](auto& p, void* s) { return p.PpiBlockRead(s, 0, 6, 0, 0, 0, buffer, 4, 1); }},
      {"write: session NULL", code(0xBFFF0078), [&](auto& p, void*) { return p.PpiBlockWrite(nullptr, 0, 7, 0, 0, 0, nullptr, 0, 1); }},
      {"write: buffer NULL", code(0xBFFF0071), [&](auto& p, void* s) { return p.PpiBlockWrite(s, 0, 7, 0, 0, 0, nullptr, 0, 1); }},
      {"write: count 0", code(0xBFFF0083), [&](auto& p, void* s) { return p.PpiBlockWrite(s, 0, 7, 0, 0, 0, buffer, 0, 1); }},
      {"write: space 7", code(0xBFFF004E), [&](auto& p, void* s) { return p.PpiBlockWrite(s, 0, 7, 0, 0, 0, buffer, 4, 1); }},
      {"write: mode 2", code(0xBFFF0078), [&](auto& p, void* s) { return p.PpiBlockWrite(s, 0, 6, 0, 0, 0, buffer, 4, 2); }},
      {"map memory", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiMapMemory(); }},
      {"unmap memory", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiUnmapMemory(); }},
      {"enable interrupts", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiEnableInterrupts(); }},
      {"wait interrupt", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiWaitInterrupt(); }},
      {"abort wait", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiDisableAndAbortWaitInterrupt(); }},
      {"terminate I/O", code(0xBFFF0081), [&](auto& p, void*) { return p.PpiTerminateIO(); }},
  };
  // The device and its space exist before the first pass, so a check placed after a driver call
  // would show in callCount below.
  const std::string path = addDevice("dev0", 3, 0, 0);
  model->setSpace(0, 1, 0, 16, 16);
  for (const Refusal& row : table) {
    // Reset to a non-null marker every row so the open rows prove that a refused open writes
    // nullptr into its output.
    out = reinterpret_cast<void*>(0x1);
    // 0x10 was never returned by an open, so the checks must refuse before any lookup of the
    // handle.
    EXPECT_EQ(row.call(ppi, reinterpret_cast<void*>(0x10)), row.expected) << "uninitialised, " << row.what;
    // rfind with position 0 is a prefix test: every "open:" row except the one whose output
    // pointer is itself null.
    if (std::string(row.what).rfind("open:", 0) == 0 && std::string(row.what) != "open: session NULL") {
      EXPECT_EQ(out, nullptr) << row.what;
    }
  }
  // Not a single driver call during the uninitialised pass.
  EXPECT_EQ(sim.callCount(), 0u);

  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  void* session = open(3, 0, 0);
  ASSERT_NE(session, nullptr);
  // Forget the open's own calls so only the table's calls are counted.
  sim.clearCalls();
  for (const Refusal& row : table) EXPECT_EQ(row.call(ppi, session), row.expected) << "open session, " << row.what;
  EXPECT_EQ(sim.callCount(), 0u);
  // After every refusal the session still answers a probe.
  EXPECT_EQ(probe(session), 0);
}

// Calls whose arguments pass need the initialised plug-in; so do closes of unknown handles.
TEST_F(VisaPlugin, CallsPastTheChecksNeedInitialisation) {
  int16_t kind = 0;
  uint64_t base = 0, size = 0;
  // Starts at -1 so the check at the end shows that an uninitialised listing leaves the count
  // unwritten.
  int32_t count = -1;
  uint16_t word = 0;
  uint8_t buffer[4] = {};
  // A non-null marker; the open row must still write nullptr into it although it is refused.
  void* out = reinterpret_cast<void*>(0x1);
  // A handle nobody opened: even its close gets the uninitialised code rather than the code for an
  // unknown session.
  void* handle = reinterpret_cast<void*>(0x10);
  // Every call passes the argument checks: valid pointers, space 0, a count of 4, and a mode of 0
  // or 0xFFFFFFFF. Only the initialisation test can refuse them, finalize included.
  const std::vector<std::pair<const char*, std::function<int32_t()>>> table = {
      {"finalize", [&] { return ppi.PpiFinalizePlugin(); }},
      {"ids", [&] { return ppi.PpiGetDeviceIDs(0, 0, nullptr, nullptr, &count); }},
      {"open", [&] { return ppi.PpiOpen(0, 3, 0, 0, &out); }},
      {"close", [&] { return ppi.PpiClose(handle); }},
      {"space", [&] { return ppi.PpiGetSpaceInfo(handle, 0, &kind, &base, &size); }},
      {"attribute", [&] { return ppi.PpiGetDeviceAttribute(handle, 0x3FFF00D9, &word); }},
      {"read", [&] { return ppi.PpiBlockRead(handle, 0, 0, 0, 0, 0, buffer, 4, 0); }},
      {"write", [&] { return ppi.PpiBlockWrite(handle, 0, 0, 0, 0, 0, buffer, 4, 0xFFFFFFFF); }},
  };
  // A real device at bus 3, so the open row would succeed if the initialisation test were missing.
  addDevice("dev0", 3, 0, 0);
  for (const auto& [what, call] : table) EXPECT_EQ(call(), code(0xBFFF003A)) << what;
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(sim.callCount(), 0u);
}

// The host's whole road over two devices and one whose location cannot be read.
TEST_F(VisaPlugin, HostListsOpensQueriesMovesAndCloses) {
  const std::string first = addDevice("dev0", 3, 0, 0);
  addDevice("dev1", 0, 0, 0);
  // Storing the function number as a 64-bit value makes dev1 unlisted and unopenable.
  sim.setBusProperty("dev1", "pciFunctionNumber", uint64_t{0});  // 8 bytes: unreadable
  const std::string second = addDevice("dev2", 255, 31, 7);
  // Each device file serves this same model. Device b therefore reads the bytes that fill put at
  // offset 8 of space 1.
  model->setSpace(0, 1, 0, 4, 4);
  model->setSpace(1, 2, 0xF000'0000'0000ull, 0x40, 64);
  model->fill(1, 8, {1, 2, 3, 4});

  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  uint64_t ids[4] = {};
  uint16_t flags[4] = {};
  int32_t count = 0;
  // Flags asked for, room for 4. Only 2 come back, because dev1 is skipped.
  ASSERT_EQ(ppi.PpiGetDeviceIDs(1, 4, ids, flags, &count), 0);
  ASSERT_EQ(count, 2);
  // The bus sits at bit 32, the device at bit 16 and the function at bit 0. For bus 255, device 31
  // and function 7 that gives 0xFF<<32 | 0x1F<<16 | 7.
  EXPECT_EQ(ids[0], 0x0000'0003'0000'0000ull);
  EXPECT_EQ(ids[1], 0x0000'00FF'001F'0007ull);
  // Slots past the count keep their zeroes.
  EXPECT_EQ(ids[2], 0u);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);
  void* none = reinterpret_cast<void*>(0x1);
  // Location 0/0/0 belongs only to the unreadable device, so it gets the same code as a bus with
  // no device at all.
  EXPECT_EQ(ppi.PpiOpen(0, 0, 0, 0, &none), code(0xBFFF0011));  // the unreadable one
  EXPECT_EQ(none, nullptr);

  void* a = open(3, 0, 0);
  void* b = open(255, 31, 7);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  uint16_t word = 0;
  // The subsystem vendor and subsystem id words of the default identity.
  ASSERT_EQ(ppi.PpiGetDeviceAttribute(a, 0x3FFF00D9, &word), 0);
  EXPECT_EQ(word, 0x1A2B);
  ASSERT_EQ(ppi.PpiGetDeviceAttribute(a, 0x3FFF00DF, &word), 0);
  EXPECT_EQ(word, 0x7402);
  char name[256];
  ASSERT_EQ(ppi.PpiGetDeviceAttribute(b, 0xBFFF0077, name), 0);
  EXPECT_STREQ(name, "KX-7402");

  int16_t kind = 0;
  uint64_t base = 0, size = 0;
  // The kind, base and size exactly as setSpace gave them for space 1.
  ASSERT_EQ(ppi.PpiGetSpaceInfo(a, 1, &kind, &base, &size), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(base, 0xF000'0000'0000ull);
  EXPECT_EQ(size, 0x40u);

  const uint8_t data[4] = {9, 8, 7, 6};
  // Clears the opens from the log, so the method lists at the end begin with the transfers.
  sim.clearCalls();
  // Space 1, offset 16, 0x1234, a switch of 5, four bytes and mode 0xFFFFFFFF. The byte checks
  // below show how each of these lands in the driver's block.
  ASSERT_EQ(ppi.PpiBlockWrite(a, 77, 1, 16, 0x1234, 5, data, 4, 0xFFFFFFFF), 0);
  EXPECT_EQ(model->bytes(1, 16, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
  uint8_t back[8] = {};
  ASSERT_EQ(ppi.PpiBlockRead(b, 0, 1, 8, 4, 0, back, 8, 0), 0);
  // Eight bytes from offset 8: the four that fill wrote, then zeroes.
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));

  // The blocks as the driver receives them: the host's values unchanged, the switch as 0/1.
  const auto calls = kxmodtest::callsOf(sim, 0x85);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, 0x40208503u);
  EXPECT_EQ(calls[1].request, 0x80208502u);
  const auto& w = calls[0].input;
  // A 48-byte block: space at 0, offset at 8, the 32-bit value at 16, the switch at 20, the buffer
  // address at 24, the count at 32, the mode at 40 and 0 at 44.
  ASSERT_EQ(w.size(), 48u);
  EXPECT_EQ(kxmodtest::fieldAt<uint8_t>(w, 0), 1);
  EXPECT_EQ(kxmodtest::fieldAt<uint64_t>(w, 8), 16u);
  EXPECT_EQ(kxmodtest::fieldAt<uint32_t>(w, 16), 0x1234u);
  EXPECT_EQ(kxmodtest::fieldAt<uint8_t>(w, 20), 1);
  EXPECT_EQ(kxmodtest::fieldAt<uint64_t>(w, 24), reinterpret_cast<uintptr_t>(data));
  EXPECT_EQ(kxmodtest::fieldAt<uint64_t>(w, 32), 4u);
  EXPECT_EQ(kxmodtest::fieldAt<uint32_t>(w, 40), 0xFFFFFFFFu);
  EXPECT_EQ(kxmodtest::fieldAt<int32_t>(w, 44), 0);
  EXPECT_EQ(kxmodtest::fieldAt<uint8_t>(calls[1].input, 20), 0);
  EXPECT_EQ(kxmodtest::fieldAt<uint32_t>(calls[1].input, 40), 0u);

  EXPECT_EQ(ppi.PpiClose(a), 0);
  // A second close of the same handle gets the gone-session code, and so does a later probe.
  EXPECT_EQ(ppi.PpiClose(a), code(0xBFFF000E));
  EXPECT_EQ(probe(a), code(0xBFFF000E));
  EXPECT_EQ(probe(b), 0);
  // Finalize closes b, which the host never closed.
  EXPECT_EQ(ppi.PpiFinalizePlugin(), 0);
  // After the cleared opens: the write, then one closeSession (4). On the second device: the read,
  // the probe's read, then the closeSession that finalize sent.
  EXPECT_EQ(methodsOn(first), (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(methodsOn(second), (std::vector<uint8_t>{2, 2, 4}));
}

// One row: how many devices exist by then, the capacity passed, whether an ids array is passed,
// the code expected and the count expected.
struct ListCase {
  const char* what;
  int devices;
  int32_t capacity;
  bool idsGiven;
  int32_t expected;
  int32_t count;
};

TEST_F(VisaPlugin, DeviceListCapacities) {
  // Rows only add devices, never remove them. Device n sits on bus n+1, so the second device's id
  // is 2<<32.
  const ListCase table[] = {
      {"capacity 0, none", 0, 0, false, 0, 0},
      {"capacity -1, none", 0, -1, false, code(0xBFFF0083), 0},
      {"capacity 0, one device", 1, 0, false, code(0xBFFF0083), 1},
      {"capacity 1, two devices", 2, 1, true, code(0xBFFF0083), 2},
      {"capacity 2, two devices", 2, 2, true, 0, 2},
  };
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  int made = 0;
  for (const ListCase& row : table) {
    for (; made < row.devices; ++made) addDevice("dev" + std::to_string(made), 1 + made, 0, 0);
    uint64_t ids[2] = {7, 7};
    uint16_t flags[2] = {7, 7};
    // A marker showing that the count is written on refusals too. With room for 1 and two devices
    // it still reads 2.
    int32_t count = -5;
    // Flags not asked for are written all the same when their pointer is given.
    EXPECT_EQ(ppi.PpiGetDeviceIDs(0, row.capacity, row.idsGiven ? ids : nullptr, flags, &count), row.expected)
        << row.what;
    EXPECT_EQ(count, row.count) << row.what;
    // A refused listing writes neither ids nor flags.
    if (row.expected != 0) {
      EXPECT_EQ(ids[0], 7u) << row.what;
      EXPECT_EQ(flags[0], 7) << row.what;
    } else if (row.count == 2) {
      EXPECT_EQ(ids[1], 0x0000'0002'0000'0000ull) << row.what;
      EXPECT_EQ(flags[1], 1) << row.what;
    } else {
      // With no device found and capacity 0, the flags pointer is given but left untouched.
      EXPECT_EQ(flags[0], 7) << row.what;  // none found: only the count
    }
  }
}

struct NameCase {
  const char* what;
  std::vector<char> property;  // raw bytes; empty: no property file
  std::vector<char> expected;  // bytes written; empty: nothing
};

TEST_F(VisaPlugin, NameAttributes) {
  // 255 characters plus the NUL fill the field's 256 bytes exactly.
  const std::string longest(255, 'm');
  std::vector<char> withNul(longest.begin(), longest.end());
  withNul.push_back('\0');
  const std::vector<char> full(256, 'x');  // 256 characters, no room for the terminator
  // 257 bytes with a NUL at the end: one more than the field holds.
  std::vector<char> tooLong(257, 'y');
  tooLong.back() = '\0';
  const NameCase table[] = {
      {"255 characters", withNul, withNul},
      {"empty", {'\0'}, {'\0'}},
      {"256 bytes, no NUL", full, {}},
      {"longer than the field", tooLong, {'\0'}},
      {"missing", {}, {'\0'}},
  };
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  int i = 0;
  for (const NameCase& row : table) {
    const std::string dev = "dev" + std::to_string(i);
    addDevice(dev, 10 + i, 0, 0);
    // Removes the property file made by addDevice. The "missing" row then has none, and every
    // other row writes a fresh one.
    const std::string file = sim.hostPath("/proc/driver/kx/" + dev + "/deviceProperties/manufacturerName");
    ::unlink(file.c_str());
    if (!row.property.empty()) sim.setDeviceProperty(dev, "manufacturerName", row.property.data(), row.property.size());
    void* session = open(10 + i, 0, 0);
    ++i;
    // A 300-byte buffer filled with '#'. The byte just past the expected ones must stay '#', so
    // nothing is written beyond them. For the 256-byte row that is value[0]: nothing is written at
    // all, yet the call returns 0.
    std::array<char, 300> value;
    value.fill('#');
    ASSERT_EQ(ppi.PpiGetDeviceAttribute(session, 0xBFFF0072, value.data()), 0) << row.what;
    EXPECT_EQ(std::vector<char>(value.begin(), value.begin() + row.expected.size()), row.expected) << row.what;
    EXPECT_EQ(value[row.expected.size()], '#') << row.what;
  }
}

struct WordCase {
  const char* what;
  uint32_t subsystemVendor;
  uint32_t attribute;
  int32_t expected;
  uint16_t word;
};

// Only the low 16 bits of the subsystem vendor come back: 0x0001'1A2B gives 0x1A2B. A subsystem
// vendor of 0 makes the same two attributes answer 0x10EE and 0x9031 instead. An unknown attribute
// gets an error and writes nothing.
TEST_F(VisaPlugin, NumericAttributes) {
  const WordCase table[] = {
      {"subsystem vendor", 0x0001'1A2B, 0x3FFF00D9, 0, 0x1A2B},
      {"subsystem id", 0x1A2B, 0x3FFF00DF, 0, 0x7402},
      {"no subsystem vendor: vendor", 0, 0x3FFF00D9, 0, 0x10EE},
      {"no subsystem vendor: device id", 0, 0x3FFF00DF, 0, 0x9031},
      {"fixed 0 (a)", 0x1A2B, 0x3FFF001E, 0, 0},
      {"fixed 0 (b)", 0x1A2B, 0x3FFF0246, 0, 0},
      {"unknown", 0x1A2B, 0x3FFF00DA, code(0xBFFF001D), 0xEEEE},
  };
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  int i = 0;
  for (const WordCase& row : table) {
    Identity id;
    id.subsystemVendor = row.subsystemVendor;
    addDevice("dev" + std::to_string(i), 20 + i, 0, 0, id);
    void* session = open(20 + i, 0, 0);
    ++i;
    // Two words of 0xEEEE show that at most the first is written.
    uint16_t word[2] = {0xEEEE, 0xEEEE};
    EXPECT_EQ(ppi.PpiGetDeviceAttribute(session, row.attribute, word), row.expected) << row.what;
    EXPECT_EQ(word[0], row.word) << row.what;
    EXPECT_EQ(word[1], 0xEEEE) << row.what;
  }
}

// A failed open leaves no session and the device file closed, without closeSession.
TEST_F(VisaPlugin, FailedOpensLeaveNothingBehind) {
  const std::string path = addDevice("dev0", 3, 0, 0);
  // dev9 is listed at bus 9, but its device file path does not exist, so opening it fails after
  // the lookup.
  sim.addInterface("dev9", "varn_kx7402k", "0", "/dev/kx/absent");
  sim.setBusProperty("dev9", "pciBusNumber", uint32_t{9});
  sim.setBusProperty("dev9", "pciDeviceNumber", uint32_t{0});
  sim.setBusProperty("dev9", "pciFunctionNumber", uint32_t{0});
  model->setSpace(0, 1, 0, 4, 4);
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  // Opened before the failures; every row checks that it still answers.
  void* kept = open(3, 0, 0);
  struct Case {
    const char* what;
    uint32_t bus;
    std::function<void()> arrange;
    int32_t expected;
  };
  const Case table[] = {
      {"no device there", 4, [] {}, code(0xBFFF0011)},
      {"device file missing", 9, [] {}, -52006},
      {"openSession refused", 3, [&] { sim.injectDriverCode(0x85, 0, -50103); }, -50103},
      {"openSession fails in transport", 3, [&] { sim.injectErrno(0x85, 0, EIO); }, -52008},
  };
  for (const Case& row : table) {
    row.arrange();
    sim.clearCalls();
    // A non-null marker that each failed open must reset to nullptr.
    void* session = reinterpret_cast<void*>(0x1);
    const int32_t result = ppi.PpiOpen(0, row.bus, 0, 0, &session);
    if (row.expected == -52008) {
      EXPECT_LT(result, 0) << row.what;  // the errno table decides the exact code
    } else {
      EXPECT_EQ(result, row.expected) << row.what;
    }
    EXPECT_EQ(session, nullptr) << row.what;
    // No row's failure sends a closeSession, not even when openSession itself was sent and
    // refused.
    for (const auto& c : sim.calls()) EXPECT_NE(c.method, 4) << row.what;
    EXPECT_EQ(probe(kept), 0) << row.what;
  }
  EXPECT_EQ(ppi.PpiFinalizePlugin(), 0);
  // Finalize closes the kept session, so its closeSession is the last method on the path.
  EXPECT_EQ(methodsOn(path).back(), 4);
}

// Driver outcomes of queries and transfers: the code comes back, the session stays usable,
// warnings are dropped, space 6 and mode 0xFFFFFFFF pass.
TEST_F(VisaPlugin, DriverOutcomesOfQueriesAndTransfers) {
  addDevice("dev0", 3, 0, 0);
  // Space 2 answers with the error -50400 while still carrying kind 7, base 0x100 and size 0x20.
  model->setSpace(2, 7, 0x100, 0x20, 0, -50400);
  model->setSpace(6, 1, 0, 8, 8);
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  void* session = open(3, 0, 0);
  int16_t kind = 0;
  uint64_t base = 0, size = 0;
  EXPECT_EQ(ppi.PpiGetSpaceInfo(session, 2, &kind, &base, &size), -50400);
  EXPECT_EQ(kind, 7);  // written with the error code too
  EXPECT_EQ(base, 0x100u);
  EXPECT_EQ(size, 0x20u);
  uint8_t buffer[16] = {};
  // Eight bytes from offset 4 run past space 6's 8 bytes, and the simulator's out-of-range code
  // comes back unchanged.
  EXPECT_EQ(ppi.PpiBlockRead(session, 0, 6, 4, 0, 0, buffer, 8, 0), kxsim::kSimVisaOutOfRange);
  EXPECT_EQ(ppi.PpiBlockWrite(session, 0, 6, 0, 0, 0, buffer, 8, 0xFFFFFFFF), 0);
  EXPECT_EQ(ppi.PpiBlockRead(session, 0, 6, 0, 0, 0, buffer, 8, 0xFFFFFFFF), 0);
  sim.injectWarning(0x85, 2, 0x3FFF0001);
  EXPECT_EQ(ppi.PpiBlockRead(session, 0, 6, 0, 0, 0, buffer, 8, 0), 0);
  sim.injectWarning(0x85, 1, 0x3FFF0001);
  EXPECT_EQ(ppi.PpiGetSpaceInfo(session, 5, &kind, &base, &size), 0);
  // The probe fails on space 0, yet the read after it shows that the session stays usable.
  EXPECT_EQ(probe(session), kxsim::kSimVisaOutOfRange);  // space 0 has no memory
  EXPECT_EQ(ppi.PpiBlockRead(session, 0, 6, 0, 0, 0, buffer, 8, 0), 0);
}

// Counting initialisations; the same location opened twice gives independent sessions.
TEST_F(VisaPlugin, InitialisationCountAndTwinSessions) {
  const std::string path = addDevice("dev0", 3, 0, 0);
  model->setSpace(0, 1, 0, 4, 4);
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  // A second initialisation adds to the count. The first finalize below only lowers it, leaving b
  // open.
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  void* a = open(3, 0, 0);
  void* b = open(3, 0, 0);
  ASSERT_NE(a, b);
  EXPECT_EQ(methodsOn(path), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(ppi.PpiClose(a), 0);
  EXPECT_EQ(probe(b), 0);
  EXPECT_EQ(ppi.PpiFinalizePlugin(), 0);
  EXPECT_EQ(probe(b), 0);
  EXPECT_EQ(ppi.PpiFinalizePlugin(), 0);
  // Two opens, a's closeSession (4), two probe reads, then the closeSession that the last finalize
  // sent for b.
  EXPECT_EQ(methodsOn(path), (std::vector<uint8_t>{0, 0, 4, 2, 2, 4}));
  // A finalize past the count gets the uninitialised code.
  EXPECT_EQ(ppi.PpiFinalizePlugin(), code(0xBFFF003A));
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  EXPECT_EQ(probe(b), code(0xBFFF000E));  // the final finalize forgot it
}

}  // namespace
