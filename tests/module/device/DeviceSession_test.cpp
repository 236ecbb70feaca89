// The device family over the simulated module: open, every context, close; the instance
// rules of each context kind; failures that must leave nothing open.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

#include "DeviceTestSupport.h"
#include "platform/driver/ErrnoToCode.h"
#include "platform/error/Status.h"

namespace {

using devtest::DeviceFixture;
using devtest::Members;
using devtest::quoted;
using Methods = std::vector<std::pair<uint8_t, uint8_t>>;

// The context kinds the module serves. Each must give its own non-null context, and the index-rule
// test checks that none of them gets the placeholder that kind 0 and unserved kinds return.
constexpr uint32_t kServedKinds[] = {1, 7, 8, 22, 24, 25, 28, 29, 30, 31, 32};

// An empty subclass gives these tests their own suite name. The fixture still loads the
// deliverable and closes in TearDown any device a test leaves open.
class DeviceSession : public DeviceFixture {};

TEST_F(DeviceSession, OpenGetEveryContextAndClose) {
  // The FIFO is added before the open so that kind 22 finds a list-mode FIFO on the acquisition
  // side. Without one, kind 22 still returns a context, but its operations report the missing
  // resource.
  kxfpgasim::addFifo("list mode.acq.fifo 0");
  // The count is taken before the open so the device's own descriptor shows up as exactly one
  // more. The close at the end must bring the count back to this value.
  const size_t fdsBefore = devtest::openFileDescriptors();
  void* device = open("ai/0");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(kxfpgasim::openSessions().size(), 1u);
  EXPECT_EQ(devtest::openFileDescriptors(), fdsBefore + 1);
  // At open only the RF platform part of the driver is asked (serial number, flash parts).
  ASSERT_FALSE(sim_.calls().empty());
  // The method number is streamed so that a failing check shows which RF platform method the open
  // called.
  for (const auto& c : sim_.calls()) EXPECT_EQ(c.interfaceId, devtest::kRFPlat) << int(c.method);

  // What the first request of each kind asks of the driver, in order.
  const std::map<uint32_t, Methods> expected = {
      {1, {{devtest::kLO, devtest::kLOOpen}}},
      {7, {}},
      {8, {{devtest::kRF, devtest::kRFOpen}}},
      {22, {{devtest::kListMode, devtest::kSetParticipants}, {devtest::kListMode, devtest::kGetTraits}}},
      {24, {}},
      {25, {}},
      {28,
       {{devtest::kReservation, devtest::kRegisterClient}, {devtest::kReservation, devtest::kGetClientID}}},
      {29, {{devtest::kLO, devtest::kLOOpen}}},
      {30, {}},
      {31, {}},
      {32, {}},
  };
  std::map<uint32_t, void*> contexts;
  for (uint32_t kind : kServedKinds) {
    // The log is cleared for each kind, so driverMethods and firstArgument see only what this
    // first request asked of the driver.
    sim_.clearCalls();
    void* ctx = context(device, kind);
    ASSERT_NE(ctx, nullptr) << kind;
    EXPECT_EQ(driverMethods(), expected.at(kind)) << "kind " << kind;
    // Kinds 1 and 29 both open an LO. On an "ai" instance kind 1 uses index 0 and kind 29 uses
    // index 1; the instance test shows that "ao" swaps them.
    if (kind == 1 || kind == 29) {
      EXPECT_EQ(firstArgument(devtest::kLO, devtest::kLOOpen), kind == 1 ? 0u : 1u);
    }
    if (kind == 8) {
      EXPECT_EQ(firstArgument(devtest::kRF, devtest::kRFOpen), 0u);
    }
    contexts[kind] = ctx;
    // Kept: the same pointer again, and nothing asked of the driver.
    sim_.clearCalls();
    EXPECT_EQ(context(device, kind), ctx);
    EXPECT_TRUE(sim_.calls().empty()) << "kind " << kind;
  }
  // If two kinds shared a context, this set would hold fewer entries than the map.
  std::set<void*> distinct;
  for (const auto& entry : contexts) distinct.insert(entry.second);
  EXPECT_EQ(distinct.size(), contexts.size());

  // The list-mode participants are the acquisition side's id and the shared one.
  const auto participants = listMode_->participants();
  // Only entries 0 and 2 are checked. The instance test shows that entry 0 depends on the
  // instance: 2401 for "ai" and 2400 for "ao".
  ASSERT_EQ(participants.size(), 4u);
  EXPECT_EQ(participants[0], 2401);
  EXPECT_EQ(participants[2], 2404);
  // The reservation client is described by the formatted details.
  const uint32_t client = reservation_->currentClient();
  // The ID the simulated reservation model holds must be non-zero, so a client was registered.
  EXPECT_NE(client, 0u);
  // The descriptor is tab-indented JSON. It holds resourceName, the instance passed to open,
  // sessionUID and sessionClientName from members(), in that order.
  EXPECT_EQ(
      reservation_->clientDescriptor(client),
      "{\n\t\"Resource Name\":\t\"KX1\",\n\t\"Device Context\":\t\"ai/0\",\n\t\"Session ID\":\t\"uid-1\",\n"
      "\t\"Session Client Name\":\t\"client\"\n}");
  // Only the RF configuration keeps an interrupt context; the LO sessions give theirs back.
  EXPECT_EQ(kxfpgasim::reservedContexts(), 1u);

  // The contexts are what the families open from.
  void* handle = nullptr;
  // Opening list mode from the device's context hands back that same pointer, so the list-mode
  // family works on the device's context and does not make a new one.
  EXPECT_EQ(x_.listmode_open("", contexts[22], &handle), 0);
  EXPECT_EQ(handle, contexts[22]);
  uint32_t clientID = 0;
  // The client ID read through the reservation family must match the one the simulated model
  // registered at kind 28.
  EXPECT_EQ(x_.reservation_getReservationClientID(contexts[28], &clientID), 0);
  EXPECT_EQ(clientID, client);
  kxerr_Status status = kxerr::freshStatus();
  uint64_t accessorCount = 0;
  // A null accessor array asks only for the count. The status must be released after use whatever
  // the outcome.
  x_.da_getAccessors(contexts[32], nullptr, &accessorCount, &status);
  EXPECT_EQ(status.code, 0);
  kxerr::releaseStatus(status);
  // Serial folder, "Common", and the flash of the module and of its RF part.
  EXPECT_EQ(accessorCount, 4u);

  // Both logs are cleared so that only the close's traffic is examined.
  sim_.clearCalls();
  kxfpgasim::clearCalls();
  close(device);
  // Closing asks nothing of the simulated driver interfaces; only FPGA functions are called.
  EXPECT_TRUE(sim_.calls().empty());
  // The sub-sessions go before the FPGA session: the RF session's interrupt context is
  // given back, then the FPGA session is closed.
  std::vector<std::string> fpgaCalls;
  for (const auto& c : kxfpgasim::calls()) fpgaCalls.push_back(c.function);
  // The order is checked, not just the set of calls. Unreserving after KxFpgaDll_Close would fail
  // this check.
  EXPECT_EQ(fpgaCalls, (std::vector<std::string>{"KxFpgaDll_UnreserveIrqContext", "KxFpgaDll_Close"}));
  // The device file descriptor, the FPGA session and the reserved interrupt context must all be
  // gone after close.
  EXPECT_EQ(devtest::openFileDescriptors(), fdsBefore);
  EXPECT_TRUE(kxfpgasim::openSessions().empty());
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);
}

TEST_F(DeviceSession, TheInstanceChoosesLoIndexesFifoAndParticipants) {
  // Each case gives an instance, the FIFO that side should find, the LO indexes expected for kinds
  // 1 and 29, the RF index for kind 8, the first list-mode participant, and the code that both
  // kinds 25 and 28 return. "none" still opens with the "ao" choices, but routing and reservation
  // refuse it.
  struct Case {
    const char* instance;
    const char* fifo;
    uint32_t loOfKind1, loOfKind29, rfIndex;
    uint16_t participant;
    int32_t routingAndReservation;
  } cases[] = {
      {"ai/", "list mode.acq.fifo 0", 0, 1, 0, 2401, 0},
      {"ao/0", "list mode.gen.fifo 0", 1, 0, 1, 2400, 0},
      {"none", "list mode.gen.fifo 0", 1, 0, 1, 2400, -52003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    kxfpgasim::reset();
    kxfpgasim::addFifo(c.fifo);
    void* device = open(c.instance);
    ASSERT_NE(device, nullptr);
    // firstArgument returns the first matching call in the log, so the log is cleared before each
    // request to make the match this request's open.
    sim_.clearCalls();
    context(device, 1);
    EXPECT_EQ(firstArgument(devtest::kLO, devtest::kLOOpen), c.loOfKind1);
    sim_.clearCalls();
    context(device, 29);
    EXPECT_EQ(firstArgument(devtest::kLO, devtest::kLOOpen), c.loOfKind29);
    sim_.clearCalls();
    context(device, 8);
    EXPECT_EQ(firstArgument(devtest::kRF, devtest::kRFOpen), c.rfIndex);
    // No clear is needed here, because the participants are read from the list-mode model and not
    // from the call log.
    context(device, 22);
    ASSERT_FALSE(listMode_->participants().empty());
    EXPECT_EQ(listMode_->participants()[0], c.participant);
    for (uint32_t kind : {25u, 28u}) {
      int32_t code = 1;
      void* ctx = context(device, kind, 0, &code);
      EXPECT_EQ(code, c.routingAndReservation) << kind;
      // A context is returned exactly when the code is 0.
      EXPECT_EQ(ctx != nullptr, code == 0) << kind;
    }
    // The device is closed here rather than left to TearDown, so each case starts with no device
    // open.
    close(device);
  }
}

TEST_F(DeviceSession, DataAccessorsFollowTheSerialNumberPidAndFlashParts) {
  struct Case {
    const char* pid;  // raw JSON, or nullptr for none
    const char* productFolder;
  } cases[] = {
      {"\"31412\"", "PIDx7AB4"}, {nullptr, "PIDx0000"}, {"31412", "PIDx0000"}, {"\"x\"", "PIDx0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productFolder);
    Members m = members();
    if (c.pid != nullptr) m["pid"] = c.pid;
    void* device = open("ai/0", m);
    ASSERT_NE(device, nullptr);
    void* da = context(device, 32);
    kxerr_Status status = kxerr::freshStatus();
    // The 512-byte buffer starts zeroed and its size is passed in. A call that writes nothing
    // yields an empty string, which fails the endsWith checks. One status object is shared by
    // every call in the case.
    auto pathOf = [&](uint64_t accessor) {
      char path[512] = {};
      uint64_t size = sizeof path;
      x_.da_getPartitionPath(da, accessor, 0, path, &size, &status);
      return std::string(path);
    };
    // The sizes are compared first so that the offset passed to compare cannot wrap below zero.
    auto endsWith = [](const std::string& text, const std::string& tail) {
      return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Accessor 0 is the serial-number folder and accessor 1 is "Common", both under the product
    // folder and "RevA".
    const std::string folder = std::string("/kxmqt/calfiles/") + c.productFolder + "/RevA/";
    EXPECT_TRUE(endsWith(pathOf(0), folder + "00001234")) << pathOf(0);
    EXPECT_TRUE(endsWith(pathOf(1), folder + "Common")) << pathOf(1);
    // Then the flash parts in the driver's name order: the module itself, then "rf0".
    const char* flashNames[] = {"", "rf0"};
    // Accessors 2 and 3 are the flash parts, both of type 0. The module's own part has an empty
    // name.
    for (uint64_t accessor = 2; accessor < 4; ++accessor) {
      int32_t type = -1;
      char name[32] = {};
      uint64_t size = sizeof name;
      x_.da_getAccessorDescriptor(da, accessor, &type, name, &size, &status);
      EXPECT_EQ(type, 0);
      EXPECT_STREQ(name, flashNames[accessor - 2]);
    }
    // The shared status is checked once, after all four path calls and both descriptor calls.
    EXPECT_EQ(status.code, 0);
    kxerr::releaseStatus(status);
    close(device);
  }
}

TEST_F(DeviceSession, IndexRulesAndUnservedKinds) {
  void* device = open("ai/0");
  ASSERT_NE(device, nullptr);
  // Index 1 is refused with -52005 for each kind listed, and out keeps its preset value.
  // Presetting out to &device shows that the failing call wrote nothing.
  for (uint32_t kind : {1u, 7u, 8u, 22u, 24u, 25u, 28u, 29u, 31u}) {
    void* out = &device;
    EXPECT_EQ(x_.device_getContext(device, kind, 1, &out), -52005) << kind;
    EXPECT_EQ(out, &device);
  }
  // Also once the session exists.
  void* lo = context(device, 1);
  // The refusal holds even after the index-0 session exists, and it does not disturb the cached
  // context.
  void* out = &device;
  EXPECT_EQ(x_.device_getContext(device, 1, 1, &out), -52005);
  EXPECT_EQ(context(device, 1), lo);
  // Settings and data access ignore the index.
  for (uint32_t kind : {30u, 32u}) EXPECT_EQ(context(device, kind, 9), context(device, kind, 0)) << kind;

  // Kind 0 returns a non-null placeholder. Every unserved kind gets that same pointer whatever the
  // index, up to 0xFFFFFFFF.
  void* placeholder = context(device, 0);
  ASSERT_NE(placeholder, nullptr);
  for (uint32_t kind : {2u, 11u, 23u, 26u, 27u, 33u, 0xFFFFFFFFu})
    EXPECT_EQ(context(device, kind, 3), placeholder);
  for (uint32_t kind : kServedKinds) EXPECT_NE(context(device, kind), placeholder) << kind;
}

// Without bitfilePath no FPGA session opens. List mode is then refused with -52006, while RF and
// LO still open. None of them reserves an interrupt context, unlike the single one in the first
// test.
TEST_F(DeviceSession, WithoutFpgaSessionListModeIsRefusedAndRFHasNoInterrupts) {
  Members m = members();
  m.erase("bitfilePath");
  void* device = open("ai/0", m);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(kxfpgasim::openSessions().empty());
  int32_t code = 0;
  EXPECT_EQ(context(device, 22, 0, &code), nullptr);
  EXPECT_EQ(code, -52006);
  EXPECT_NE(context(device, 8), nullptr);
  EXPECT_NE(context(device, 1), nullptr);
  EXPECT_EQ(kxfpgasim::reservedContexts(), 0u);
}

// Contents known for "KX1" are used with attribute 0xD8000000; otherwise the path is opened with
// 0x98000000. Only the JSON string "true" gives isCalSession 1: "TRUE", or an unquoted true, gives
// 0.
TEST_F(DeviceSession, TheFpgaSessionComesFromContentsOrPath) {
  struct Case {
    const char* contents;  // known to the contents library for "KX1", or nullptr
    const char* isCalSession;
    const char* itemName;
    int isCalSeen;
    const char* bitfileSeen;
    uint64_t attribute;
  } cases[] = {
      {"<bitfile/>", "\"true\"", "\"RIO0\"", 1, "<bitfile/>", 0xD8000000u},
      {"<bitfile/>", "\"TRUE\"", nullptr, 0, "<bitfile/>", 0xD8000000u},
      {nullptr, "true", "\"RIO0\"", 0, "/bitfiles/module.kxbit", 0x98000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitfileSeen);
    kxfpgasim::reset();
    kxbfcsim::reset();
    if (c.contents != nullptr) kxbfcsim::setContents("KX1", c.contents);
    Members m = members();
    m["isCalSession"] = c.isCalSession;
    if (c.itemName != nullptr) m["zelItemName"] = c.itemName;
    void* device = open("ai/0", m);
    ASSERT_NE(device, nullptr);
    const auto asked = kxbfcsim::calls();
    // Exactly one contents lookup happens per open, even when no contents are known and the path
    // is used.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].resourceName, "KX1");
    EXPECT_EQ(asked[0].isCalSession, c.isCalSeen);
    const auto opens = kxfpgasim::calls("KxFpgaDll_Open");
    ASSERT_EQ(opens.size(), 1u);
    // texts[0] is the bitfile, either the contents or the path. texts[2] is the item name, or
    // empty when zelItemName is absent.
    ASSERT_GE(opens[0].texts.size(), 3u);
    EXPECT_EQ(opens[0].texts[0], c.bitfileSeen);
    EXPECT_EQ(opens[0].texts[2], c.itemName != nullptr ? "RIO0" : "");
    // The attribute is searched for anywhere among the arguments, not at a fixed position.
    EXPECT_NE(std::find(opens[0].args.begin(), opens[0].args.end(), c.attribute), opens[0].args.end());
    close(device);
    EXPECT_TRUE(kxfpgasim::openSessions().empty());
  }
}

TEST_F(DeviceSession, ListModeWithoutFifoOrWithFailingLookups) {
  // The bitfile has no list-mode FIFO: a session whose operations report the missing resource.
  void* device = open("ai/0");
  ASSERT_NE(device, nullptr);
  sim_.clearCalls();
  // With no FIFO the request still succeeds and asks nothing of the driver. The missing resource
  // only shows when an operation is called.
  void* ctx = context(device, 22);
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(sim_.calls().empty());
  EXPECT_EQ(x_.listmode_initiate(ctx), devtest::kFpgaResourceNotFound);
  close(device);

  // Any other lookup failure, then a failing registration: each is reported and the next
  // request tries again.
  kxfpgasim::addFifo("list mode.acq.fifo 0");
  device = open("ai/0");
  ASSERT_NE(device, nullptr);
  // The lookup fails once only. The second request gets past it and fails at the participant
  // registration instead.
  kxfpgasim::setResult("KxFpgaDll_FindFifoPrivate", -61003, 1);
  int32_t code = 0;
  EXPECT_EQ(context(device, 22, 0, &code), nullptr);
  EXPECT_EQ(code, -61003);
  sim_.injectDriverCode(devtest::kListMode, devtest::kSetParticipants, -50210);
  EXPECT_EQ(context(device, 22, 0, &code), nullptr);
  EXPECT_EQ(code, -50210);
  // The third request succeeds, so neither earlier failure was kept; each request tries again.
  EXPECT_NE(context(device, 22), nullptr);
}

TEST_F(DeviceSession, ReservationSelfCalAndRoutingNeedTheirDescriptorKeys) {
  const std::string longName(300, 'n');
  // Kind 28 needs sessionUID as a JSON string ("17" is a number) and details short enough; a
  // 300-character client name gives -52005. Kind 24 needs bitfileName and a resourceName in every
  // child device. Kind 25 succeeds with the defaults.
  struct Case {
    const char* name;
    std::function<void(Members&)> edit;
    uint32_t kind;
    int32_t expected;
  } cases[] = {
      {"no session id", [](Members& m) { m.erase("sessionUID"); }, 28, -52003},
      {"session id not a text", [](Members& m) { m["sessionUID"] = "17"; }, 28, -52003},
      {"details too long", [&](Members& m) { m["sessionClientName"] = quoted(longName); }, 28, -52005},
      {"reservation", [](Members&) {}, 28, 0},
      {"no bitfile name", [](Members& m) { m.erase("bitfileName"); }, 24, -52003},
      {"child without name", [](Members& m) { m["childrenDevices"] = R"([{"pid":"31412"}])"; }, 24, -52003},
      {"self-calibration",
       [](Members& m) { m["childrenDevices"] = R"([{"resourceName":"C","pid":"31412"}])"; }, 24, 0},
      {"routing", [](Members&) {}, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Members m = members();
    c.edit(m);
    // The "ao/" instance is used, so these key rules are checked on the generation side too.
    void* device = open("ao/", m);
    ASSERT_NE(device, nullptr);
    int32_t code = 1;
    void* ctx = context(device, c.kind, 0, &code);
    EXPECT_EQ(code, c.expected);
    EXPECT_EQ(ctx != nullptr, c.expected == 0);
    close(device);
  }
}

TEST_F(DeviceSession, ReservationAttachesToAGivenClient) {
  Members m = members();
  m["reservationClientID"] = quoted("7");
  void* device = open("ai/", m);
  ASSERT_NE(device, nullptr);
  sim_.clearCalls();
  ASSERT_NE(context(device, 28), nullptr);
  // With a given client ID only the existing-client registration is called, with no new
  // registration and no ID query, and the model then holds 7.
  EXPECT_EQ(driverMethods(), (Methods{{devtest::kReservation, devtest::kRegisterExistingClient}}));
  EXPECT_EQ(reservation_->currentClient(), 7u);
}

TEST_F(DeviceSession, FailedOpensLeaveNothingOpen) {
  using vrkhal::nKXAPAL000::errnoToCode;
  // An FPGA error keeps its code, but a positive warning fails the open as -52003. Device file
  // failures go through errnoToCode of the errno involved.
  struct Case {
    const char* name;
    std::function<void(Members&)> edit;
    int32_t expected;
  } cases[] = {
      {"no resource name", [](Members& m) { m.erase("resourceName"); }, -52003},
      {"resource name not a text", [](Members& m) { m["resourceName"] = "[]"; }, -52003},
      {"FPGA open fails", [](Members&) { kxfpgasim::setResult("KxFpgaDll_Open", -61005, 1); }, -61005},
      {"FPGA open warns", [](Members&) { kxfpgasim::setResult("KxFpgaDll_Open", 61005, 1); }, -52003},
      {"no device file path", [](Members& m) { m.erase("deviceInterfacePath"); }, errnoToCode(EFAULT)},
      {"device file missing", [](Members& m) { m["deviceInterfacePath"] = quoted("/dev/kx/none"); },
       errnoToCode(ENOENT)},
      {"RF platform read fails",
       [this](Members&) {
         // Methods 0 to 28 of the RF platform interface all fail for good, so whichever one the
         // open reads first fails it with -50321.
         for (int method = 0; method <= 28; ++method)
           sim_.injectDriverCode(devtest::kRFPlat, static_cast<uint8_t>(method), -50321, kxsim::kForever);
       },
       -50321},
  };
  // A first open loads what every open needs once per process (the contents library).
  close(open("ai/0"));
  // The snapshot is taken after the first open, so any later open that loads or unloads a shared
  // object shows up as a difference.
  const std::set<std::string> librariesBefore = devtest::mappedLibraries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are reset for each case so that one case's injected result, above all the permanent RF
    // platform ones, does not reach the next.
    kxfpgasim::reset();
    sim_.clearInjections();
    Members m = members();
    c.edit(m);
    const size_t fdsBefore = devtest::openFileDescriptors();
    int marker = 0;
    // The output is preset to a marker, so the check below proves a failed open writes nullptr
    // rather than leaving the output alone.
    void* device = &marker;
    // device_open is called directly because the fixture's open would expect a result of 0 and
    // would not preset the output.
    EXPECT_EQ(x_.device_open(devtest::toJson(m).c_str(), "ai/0", &device), c.expected);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(devtest::openFileDescriptors(), fdsBefore);
    EXPECT_TRUE(kxfpgasim::openSessions().empty());
    EXPECT_EQ(devtest::mappedLibraries(), librariesBefore);
  }
  sim_.clearInjections();
  // The descriptor text does not parse at all.
  void* device = nullptr;
  // The JSON text is cut off after the first key.
  EXPECT_EQ(x_.device_open("{\"resourceName\":", "ai/0", &device), -52003);
  EXPECT_EQ(device, nullptr);
}

TEST_F(DeviceSession, ArgumentChecks) {
  // &sim_ serves as a recognisable non-null value, to show which calls leave the output untouched.
  void* device = &sim_;
  const std::string json = devtest::toJson(members());
  // A null descriptor or a null instance gives -52005 and leaves the output as it was.
  EXPECT_EQ(x_.device_open(nullptr, "ai/0", &device), -52005);
  EXPECT_EQ(x_.device_open(json.c_str(), nullptr, &device), -52005);
  EXPECT_EQ(device, static_cast<void*>(&sim_));
  EXPECT_EQ(x_.device_open(json.c_str(), "ai/0", nullptr), -52005);
  // The instance is case-sensitive: "AI/0" gives -52003, and "ai/1" gives -52005. Both of these
  // clear the output.
  EXPECT_EQ(x_.device_open(json.c_str(), "AI/0", &device), -52003);
  EXPECT_EQ(device, nullptr);
  device = &sim_;
  EXPECT_EQ(x_.device_open(json.c_str(), "ai/1", &device), -52005);
  EXPECT_EQ(device, nullptr);
  EXPECT_TRUE(kxfpgasim::openSessions().empty());

  // A null device is refused with -52005 both with a null output pointer and with one that is then
  // left unchanged.
  EXPECT_EQ(x_.device_getContext(nullptr, 1, 0, nullptr), -52005);
  void* out = &sim_;
  EXPECT_EQ(x_.device_getContext(nullptr, 30, 0, &out), -52005);
  EXPECT_EQ(out, static_cast<void*>(&sim_));
  // Closing a null device must simply return.
  x_.device_close(nullptr);
}

}  // namespace
