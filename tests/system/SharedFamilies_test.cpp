// The families the system HAL shares with the module HAL, through its exports over the module
// stand-ins: reservation across both modules, the system RF platform with the older partition
// functions, data access, settings and the LO block.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dataaccess.h"
#include "reservation.h"
#include "rfplat.h"
#include "settingsHal.h"
#include "system/SystemFamilyExports.h"
#include "varnLo.h"

namespace {

// This is the code returned for a refused argument or an unknown session throughout these tests.
constexpr int32_t kInvalid = -52005;

class SharedFamilies : public systest::FamilySystem {};

// A refused reservation leaves neither module holding anything and names the composite
// policy and the holder, whose description comes from the module that knows it.
TEST_F(SharedFamilies, ReservationIsAllOrNothingAcrossBothModules) {
  auto open = fn<decltype(&reservation_open)>("reservation_open");
  auto findPolicy = fn<decltype(&reservation_findReservationPolicyID)>("reservation_findReservationPolicyID");
  auto reserve = fn<decltype(&reservation_reserve)>("reservation_reserve");
  auto release = fn<decltype(&reservation_release)>("reservation_release");
  auto client = fn<decltype(&reservation_findReservationClientIDDescriptor)>(
      "reservation_findReservationClientIDDescriptor");
  // The handle starts non-null to show that open replaces it. The handle returned is the context
  // pointer itself, as the next check confirms.
  void* handle = reinterpret_cast<void*>(0x1);  // overwritten whatever it held
  ASSERT_EQ(open(descriptor("u1").c_str(), context(28), &handle), 0);
  EXPECT_EQ(handle, context(28));
  // An empty descriptor is refused with kInvalid.
  EXPECT_EQ(open("", context(28), &handle), kInvalid);

  uint32_t a = 0, b = 0;
  ASSERT_EQ(findPolicy(handle, "A", 1, &a), 0);
  ASSERT_EQ(findPolicy(handle, "B", 1, &b), 0);
  const uint32_t both[] = {a, b};
  uint32_t dirty[2] = {};
  uint64_t errorInfo = 0;
  // The composite policies map onto both modules: the baseband ends up holding 11 and 12, and the
  // LO/IF module holds 21.
  ASSERT_EQ(reserve(handle, 2, both, dirty, &errorInfo), 0);
  EXPECT_EQ(baseband_->held(), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(loIf_->held(), std::vector<uint32_t>{21});
  ASSERT_EQ(release(handle, 2, both), 0);

  // Client 9 now holds 21 on the LO/IF module, so the second reserve fails there after the
  // baseband could already have reserved. The two empty checks that follow show that part is
  // undone.
  loIf_->setHolder(21, 9);
  loIf_->setClientDescriptor(9, "{\"Session ID\":\"S9\"}");
  EXPECT_EQ(reserve(handle, 2, both, dirty, &errorInfo), -52031);
  EXPECT_TRUE(baseband_->held().empty());
  EXPECT_TRUE(loIf_->held().empty());
  // errorInfo packs the holding client into the upper 32 bits and the refused composite policy
  // into the lower: with holder 9 and policy a, the value is (9 << 32) | a.
  EXPECT_EQ(errorInfo, (uint64_t{9} << 32) | a);
  char text[64] = {};
  uint64_t size = sizeof text;
  // The description of client 9 exists only on the LO/IF module; the system query still finds it
  // there.
  ASSERT_EQ(client(handle, 9, text, &size), 0);
  EXPECT_STREQ(text, "{\"Session ID\":\"S9\"}");
  // Asking again for the same client with the same buffer fails with this code.
  EXPECT_EQ(client(handle, 9, text, &size), -1074097800);  // described once
}

TEST_F(SharedFamilies, RFPlatformSplitsByModule) {
  auto open = fn<decltype(&rfplat_open)>("rfplat_open");
  auto close = fn<decltype(&rfplat_close)>("rfplat_close");
  auto serial = fn<decltype(&rfplat_getSerialNumber)>("rfplat_getSerialNumber");
  auto temperature = fn<decltype(&rfplat_getTemperature)>("rfplat_getTemperature");
  auto flash = fn<decltype(&rfplat_getFlashDevices)>("rfplat_getFlashDevices");
  auto selfTest = fn<decltype(&rfplat_selfTest)>("rfplat_selfTest");
  void* handle = nullptr;
  // A descriptor that names an external LO resource ("LO1") is refused and leaves the handle NULL.
  // An empty LO resourceName means no external LO and is accepted.
  EXPECT_EQ(open(descriptor("u1", "\"lo\":{\"resourceName\":\"LO1\"}").c_str(), nullptr, &handle), kInvalid);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(open(descriptor("u1", "\"lo\":{\"resourceName\":\"\"}").c_str(), nullptr, &handle), 0);

  loIf_->setSerialNumber("LOIF-7");
  char text[32];
  // A NULL device descriptor asks for the system's own serial number, which the LO/IF module
  // supplies here.
  ASSERT_EQ(serial(handle, nullptr, text, sizeof text), 0);
  EXPECT_STREQ(text, "LOIF-7");

  // Each sensor name goes to one module only. rxLo and rfOut are renamed to rxSig and txSig on the
  // LO/IF module; the others pass through unchanged to the module named in the row.
  struct Row {
    const char* sensor;
    kxmodsim::Control* module;
    const char* reaches;
  } rows[] = {{"rxLo", loIf_.get(), "rxSig"},   {"rfOut", loIf_.get(), "txSig"},
              {"iqIn", baseband_.get(), "iqIn"}, {"S7XADC", baseband_.get(), "S7XADC"},
              {"rf0L2Ext1", loIf_.get(), "rf0L2Ext1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sensor);
    baseband_->clearJournal();
    loIf_->clearJournal();
    double value = 0;
    ASSERT_EQ(temperature(handle, row.sensor, 3, &value), 0);
    auto calls = row.module->callsNamed("rfplat_getTemperature");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].args[1].text, row.reaches);
    EXPECT_EQ(baseband_->callsOf("rfplat_getTemperature") + loIf_->callsOf("rfplat_getTemperature"), 1u);
  }
  double value = 0;
  loIf_->clearJournal();
  // An unknown sensor is refused by the system before either module is called.
  EXPECT_EQ(temperature(handle, "txLoX", 3, &value), kInvalid);
  EXPECT_EQ(loIf_->callsOf("rfplat_getTemperature") + baseband_->callsOf("rfplat_getTemperature"), 0u);

  // The module's own unnamed flash is "if" to the caller; only the first.
  const char* names[] = {"", "x", ""};
  loIf_->setFlashDevices(names, 3);
  char buffers[3][8];
  char* list[] = {buffers[0], buffers[1], buffers[2]};
  int32_t count = 3;
  // Three buffers of 8 bytes are passed with count 3. Only the first unnamed entry becomes "if";
  // the later one stays empty.
  ASSERT_EQ(flash(handle, list, &count, 8), 0);
  EXPECT_STREQ(buffers[0], "if");
  EXPECT_STREQ(buffers[1], "x");
  EXPECT_STREQ(buffers[2], "");

  // Self test: the baseband module with "", then the LO/IF module with the translated name.
  kxerr_Status status{0, 0, nullptr, nullptr};
  baseband_->clearJournal();
  loIf_->clearJournal();
  // "if" names the LO/IF module's own device, so that module receives "". The baseband is also
  // called with "".
  selfTest(handle, "if", &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(baseband_->callsNamed("rfplat_selfTest").at(0).args[1].text, "");
  EXPECT_STREQ(loIf_->callsNamed("rfplat_selfTest").at(0).args[1].text, "");
  close(handle);
  // Closing a NULL handle after the real close is accepted.
  close(nullptr);
}

// The older partition functions: their own checks first, then the "2" forms on the LO/IF
// module itself.
TEST_F(SharedFamilies, LegacyPartitionFunctions) {
  auto open = fn<decltype(&rfplat_open)>("rfplat_open");
  auto create = fn<decltype(&rfplat_createPartition)>("rfplat_createPartition");
  auto resize = fn<decltype(&rfplat_resizePartition)>("rfplat_resizePartition");
  auto size = fn<decltype(&rfplat_getPartitionSize)>("rfplat_getPartitionSize");
  auto read = fn<decltype(&rfplat_readPartition)>("rfplat_readPartition");
  auto write = fn<decltype(&rfplat_writePartition)>("rfplat_writePartition");
  auto remove = fn<decltype(&rfplat_deletePartition)>("rfplat_deletePartition");
  auto table = fn<decltype(&rfplat_readPartitionTable)>("rfplat_readPartitionTable");
  void* handle = nullptr;
  ASSERT_EQ(open(descriptor("u1").c_str(), nullptr, &handle), 0);
  char buffer[16] = {};
  // The size starts at 5, so the final check for 0 shows the size query overwrote it.
  uint32_t partitionSize = 5;
  struct Row {
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
    std::vector<std::string> calls;  // the LO/IF module's partition calls, in order
  } rows[] = {
      {"create does nothing", [&] { return create(nullptr, 1, 2); }, 0, {}},
      {"resize does nothing", [&] { return resize(nullptr, 1, 2); }, 0, {}},
      {"read at an offset", [&] { return read(handle, 3, 4, buffer, 16, 1); }, kInvalid, {}},
      {"read with flag 0", [&] { return read(handle, 3, 0, buffer, 16, 0); }, kInvalid, {}},
      {"read", [&] { return read(handle, 3, 0, buffer, 16, 1); }, 0, {"rfplat_readPartition2"}},
      {"read of nothing", [&] { return read(handle, 3, 0, buffer, 0, 1); }, -1074098144, {"rfplat_readPartition2"}},
      {"size without a place for it", [&] { return size(handle, 3, nullptr); }, kInvalid, {}},
      {"size", [&] { return size(handle, 3, &partitionSize); }, 0, {"rfplat_readPartition2"}},
      {"write at an offset", [&] { return write(handle, 3, 1, buffer, 4, 1); }, kInvalid, {}},
      {"write", [&] { return write(handle, 3, 0, buffer, 4, 1); }, 0,
       {"rfplat_readPartition2", "rfplat_writePartition2"}},
      {"delete with flag 2", [&] { return remove(handle, 3, 2); }, kInvalid, {}},
      {"delete", [&] { return remove(handle, 3, 1); }, 0, {"rfplat_readPartition2", "rfplat_deletePartition2"}},
      {"table", [&] { return table(handle, buffer, 16, 2); }, 0, {"rfplat_readPartitionTable2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    loIf_->clearJournal();
    EXPECT_EQ(row.call(), row.code);
    std::vector<std::string> calls;
    // A journal line starts with the function name before '('. Only partition calls are kept, in
    // order, and each must carry an empty component argument, meaning the module's own device.
    for (const std::string& line : loIf_->lines()) {
      const std::string function = line.substr(0, line.find('('));
      if (function.find("Partition") != std::string::npos) {
        calls.push_back(function);
        EXPECT_NE(line.find(", \"\""), std::string::npos) << line;  // the module itself
      }
    }
    EXPECT_EQ(calls, row.calls);
  }
  EXPECT_EQ(partitionSize, 0u);  // the size query starts from 0; the stub reports nothing
  fn<decltype(&rfplat_close)>("rfplat_close")(handle);
}

// Data access of the device session: the flash accessor "if" reaches the LO/IF module's own
// flash through the system RF platform.
TEST_F(SharedFamilies, DataAccessReachesTheModulesFlash) {
  auto open = fn<decltype(&da_open)>("da_open");
  auto accessors = fn<decltype(&da_getAccessors)>("da_getAccessors");
  auto describe = fn<decltype(&da_getAccessorDescriptor)>("da_getAccessorDescriptor");
  auto read = fn<decltype(&da_readPartition)>("da_readPartition");
  // The module's own flash, unnamed to the module.
  const char* unnamed[] = {""};
  loIf_->setFlashDevices(unnamed, 1);
  void* device = nullptr;
  // The data access object is taken from the device session's context, and da_open must hand back
  // that same pointer as its handle.
  ASSERT_EQ(StandinSystem::open(descriptor("u2"), "ai/0", &device), 0);
  void* dataAccess = nullptr;
  ASSERT_EQ(x_.device_getContext(device, 32, 0, &dataAccess), 0);
  kxerr_Status status{0, 0, nullptr, nullptr};
  void* handle = nullptr;
  open(descriptor("u2").c_str(), dataAccess, &handle, &status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(handle, dataAccess);
  uint64_t count = 0;
  // The first call only reports the number of accessors (the array is NULL); the second fills an
  // array of that size.
  accessors(handle, nullptr, &count, &status);
  ASSERT_EQ(status.code, 0);
  std::vector<uint64_t> ids(count);
  accessors(handle, ids.data(), &count, &status);
  // The accessors end with the flash device.
  int32_t type = -1;
  char name[32];
  uint64_t length = sizeof name;
  // The last accessor is the flash device: type 0, named "if" to the caller even though the module
  // leaves it unnamed.
  describe(handle, ids.back(), &type, name, &length, &status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(type, 0);
  EXPECT_STREQ(name, "if");
  loIf_->clearJournal();
  uint64_t size = 0;
  int32_t sequence = 0;
  // A read through the "if" accessor reaches the LO/IF module's readPartition2 with an empty
  // component in argument 4.
  read(handle, ids.back(), 4, nullptr, &size, &sequence, &status);
  EXPECT_EQ(loIfComponentOf("rfplat_readPartition2", 4), "");
}

// Settings and the LO block are the LO/IF module's: the same object on every open, closes
// that leave it to the device.
TEST_F(SharedFamilies, SettingsAndLOBlockReachTheLoIfModule) {
  auto settingsOpen = fn<decltype(&settingsHal_open)>("settingsHal_open");
  auto settingsClose = fn<decltype(&settingsHal_close)>("settingsHal_close");
  auto deploy = fn<decltype(&settingsHal_deploy)>("settingsHal_deploy");
  auto loOpen = fn<decltype(&varnLo_open)>("varnLo_open");
  auto loClose = fn<decltype(&varnLo_close)>("varnLo_close");
  auto loSettle = fn<decltype(&varnLo_waitUntilSettled)>("varnLo_waitUntilSettled");
  kxerr_Status status{0, 0, nullptr, nullptr};
  void* first = nullptr;
  void* second = nullptr;
  // Two opens with the same descriptor and context give the same object, as the equality check
  // shows.
  settingsOpen(descriptor("u1").c_str(), context(30), &first, &status);
  settingsOpen(descriptor("u1").c_str(), context(30), &second, &status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(first, second);
  const uint64_t words[] = {1, 2};
  deploy(first, words, 2, &status);
  EXPECT_EQ(loIf_->callsOf("settingsHal_deploy"), 1u);
  EXPECT_EQ(baseband_->callsOf("settingsHal_deploy"), 0u);
  // Closing does not close the module's object: one settings handle is still open on the LO/IF
  // module.
  settingsClose(first);
  EXPECT_EQ(loIf_->openHandles("settingsHal_"), 1u);

  // varnLo_open returns its handle directly and reports failure through the status and a NULL
  // result.
  void* lo = loOpen(descriptor("u1").c_str(), context(31), &status);
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(loOpen(descriptor("u1").c_str(), context(31), &status), lo);
  // The module's result of the wait is passed back unchanged, and exactly one wait reached the
  // LO/IF module.
  EXPECT_EQ(loSettle(lo, 1, 2, 3, &status), 1);
  EXPECT_EQ(loIf_->callsOf("varnLo_waitUntilSettled"), 1u);
  loClose(lo);
  EXPECT_EQ(loIf_->openHandles("varnLo_"), 1u);
  // Both arguments are required; an unknown device gives the registry's refusal.
  EXPECT_EQ(loOpen(descriptor("u1").c_str(), nullptr, &status), nullptr);
  EXPECT_EQ(status.code, kInvalid);
  kxerr_Status unknown{0, 0, nullptr, nullptr};
  // A fresh status is used so that this code comes only from the registry refusing the unknown uid
  // "nobody".
  EXPECT_EQ(loOpen(descriptor("nobody").c_str(), context(31), &unknown), nullptr);
  EXPECT_EQ(unknown.code, kInvalid);
}

// Every operation with a NULL handle is refused before anything is reached.
TEST_F(SharedFamilies, NullHandlesAreRefused) {
  uint32_t id = 0;
  kxerr_Status status{0, 0, nullptr, nullptr};
  struct Row {
    const char* what;
    std::function<int32_t()> call;
  } rows[] = {
      {"reservation", [&] { return fn<decltype(&reservation_getReservationClientID)>("reservation_getReservationClientID")(nullptr, &id); }},
      {"release cache", [&] { return fn<decltype(&reservation_releaseCache)>("reservation_releaseCache")(nullptr); }},
      {"rfplat", [&] { return fn<decltype(&rfplat_resetDevice)>("rfplat_resetDevice")(nullptr); }},
      {"legacy read", [&] { char b[4]; return fn<decltype(&rfplat_readPartition)>("rfplat_readPartition")(nullptr, 1, 0, b, 4, 1); }},
      {"data access", [&] {
         // The status is reset on each call so a code left from an earlier row cannot pass for
         // this row's refusal.
         status = {0, 0, nullptr, nullptr};
         fn<decltype(&da_flushPartition)>("da_flushPartition")(nullptr, 0, 0, &status);
         return status.code;
       }},
      {"settings", [&] {
         status = {0, 0, nullptr, nullptr};
         fn<decltype(&settingsHal_deploy)>("settingsHal_deploy")(nullptr, nullptr, 0, &status);
         return status.code;
       }},
      {"LO block", [&] {
         status = {0, 0, nullptr, nullptr};
         fn<decltype(&varnLo_deploy)>("varnLo_deploy")(nullptr, 0, &status);
         return status.code;
       }},
  };
  // The sum of both modules' calls is taken before the rows; if it is unchanged afterwards, no
  // NULL handle reached either module.
  const uint32_t callsBefore = baseband_->callCount() + loIf_->callCount();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), kInvalid);
  }
  EXPECT_EQ(baseband_->callCount() + loIf_->callCount(), callsBefore);
}

}  // namespace
