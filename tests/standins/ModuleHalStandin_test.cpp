// The module-HAL stand-ins themselves: what the system HAL's tests rely on them for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "kxerr_status.h"
#include "rfplat.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/BindingNames.h"

namespace {

// The stub build is loaded by full path, while the baseband build is found by bare name through
// the library set.
const std::string kStub = std::string(KXMODSIM_STANDINS_DIR) + "/modulehal-stub/libkx7402hal.so";

template <typename F>
F fn(void* lib, const char* name) {
  // Resolves a symbol as the given function-pointer type; a missing symbol records a non-fatal
  // failure and returns null, which the caller must not call.
  auto f = reinterpret_cast<F>(dlsym(lib, name));
  if (f == nullptr) ADD_FAILURE() << "no " << name;
  return f;
}

using DeviceOpen = int32_t (*)(const char*, const char*, void**);
using DeviceGetContext = int32_t (*)(void*, uint32_t, uint8_t, void**);
using Close = void (*)(void*);
using CodeOpen = int32_t (*)(const char*, void*, void**);
using GetClientID = int32_t (*)(void*, uint32_t*);
using SizeQuery = int32_t (*)(void*, const char*, char*, uint32_t*);
using NameList = int32_t (*)(void*, char**, int32_t*, uint32_t);
using Connected = void (*)(void*, rfplat_ConnectedDeviceInfo*, uint32_t*, kxerr_Status*);
using Serial = int32_t (*)(void*, const void*, char*, int32_t);
using SelfCalRange = int32_t (*)(void*, const char*, int64_t, int32_t, double, double, double, double,
                                 double);

// The growth callback the libraries use to size the JSON they write: capacity 0 frees the buffer,
// any other size reallocs it, and on failure the old buffer stays and false is returned.
bool growJson(kxerr_Status* status, uint32_t capacity) {
  if (capacity == 0) {
    free(status->json);
    status->json = nullptr;
    status->capacity = 0;
    return true;
  }
  char* grown = static_cast<char*>(realloc(status->json, capacity));
  if (grown == nullptr) return false;
  status->json = grown;
  status->capacity = capacity;
  return true;
}

struct Status : kxerr_Status {
  // Starts without a JSON buffer and with growJson as callback; the destructor frees whatever
  // buffer the library grew.
  Status() : kxerr_Status{0, 0, growJson, nullptr} {}
  ~Status() { growJson(this, 0); }
  std::string text() const { return json != nullptr ? json : ""; }
};

// One build, loaded by name (the baseband HAL) or by path (the stub), reset.
class ModuleHalStandin : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Control opens the library by the test's parameter and exposes its handle; reset runs before
    // any test call, so journal lines and handle counts seen later come from this test's own
    // calls.
    control_ = std::make_unique<kxmodsim::Control>(GetParam().c_str(), true);
    lib_ = control_->handle;
    control_->reset();
  }
  void* openDevice() {
    void* device = nullptr;
    // The first journal line is checked against these exact arguments.
    EXPECT_EQ(0, fn<DeviceOpen>(lib_, "device_open")("{\"pid\":\"1\"}", "ai/0", &device));
    return device;
  }
  // A family session needs the device's context for its kind; the open function is looked up by
  // name, for example "rfplat_open" with kind 11.
  void* openFamily(const char* open, void* device, uint32_t kind) {
    void* context = nullptr;
    EXPECT_EQ(0, fn<DeviceGetContext>(lib_, "device_getContext")(device, kind, 0, &context));
    void* session = nullptr;
    EXPECT_EQ(0, fn<CodeOpen>(lib_, open)("{}", context, &session));
    return session;
  }

  std::unique_ptr<kxmodsim::Control> control_;
  void* lib_ = nullptr;
};

// Each test runs once per build; index 0 is labelled Baseband and index 1 Stub.
INSTANTIATE_TEST_SUITE_P(Builds, ModuleHalStandin, ::testing::Values("libkx6906hal.so", kStub),
                         [](const auto& info) { return info.index == 0 ? "Baseband" : "Stub"; });

// Open, contexts and close as the system HAL drives them, and the journal they leave, arguments
// at their widths.
TEST_P(ModuleHalStandin, DeviceRoadIsJournalledAtTheArgumentWidths) {
  void* device = openDevice();
  ASSERT_NE(nullptr, device);
  void* context = nullptr;
  auto getContext = fn<DeviceGetContext>(lib_, "device_getContext");
  // The context is a string naming its kind and index, so the test can see it belongs to pair
  // 28/0, and Control reports the same pointer.
  ASSERT_EQ(0, getContext(device, 28, 0, &context));
  EXPECT_STREQ("context 28/0", static_cast<const char*>(context));
  EXPECT_EQ(control_->context(28, 0), context);
  void* other = nullptr;
  ASSERT_EQ(0, getContext(device, 28, 1, &other));
  EXPECT_NE(context, other);
  control_->setContext(20, 0, nullptr);  // "no context for this family"
  other = &other;
  EXPECT_EQ(0, getContext(device, 20, 0, &other));
  EXPECT_EQ(nullptr, other);

  kxmodsim_Call call{};
  // Entry 1 is the first device_getContext (entry 0 is device_open); 'p' is a pointer and 'u'
  // unsigned with its width in bytes, 4 for the uint32 kind and 1 for the uint8 index.
  ASSERT_EQ(0, control_->call(1, &call));
  EXPECT_STREQ("device_getContext", call.function);
  ASSERT_EQ(4u, call.argCount);
  EXPECT_EQ('p', call.args[0].kind);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(device), call.args[0].value);
  EXPECT_EQ('u', call.args[1].kind);
  EXPECT_EQ(4, call.args[1].width);
  EXPECT_EQ(28u, call.args[1].value);
  EXPECT_EQ('u', call.args[2].kind);
  EXPECT_EQ(1, call.args[2].width);

  const std::vector<std::string> lines = control_->lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(0u, lines[0].find("device_open(\"{\\\"pid\\\":\\\"1\\\"}\", \"ai/0\", p:0x")) << lines[0];
  EXPECT_EQ(0u, lines[2].find("device_getContext(p:0x")) << lines[2];
  EXPECT_NE(std::string::npos, lines[2].find(", u32:28, u8:1, p:0x")) << lines[2];

  // Doubles and signed values keep their kind; a bool is one byte.
  void* selfcal = openFamily("selfcal_open", device, 24);
  EXPECT_EQ(
      0, fn<SelfCalRange>(lib_, "selfcal_ACQO_SelfCalibrateRange")(selfcal, "ref", -2, -1, 0.5, 1, 2, 3, 4));
  EXPECT_NE(std::string::npos, control_->lines().back().find(
                                   "\"ref\", i64:-2, i32:-1, f64:0.5, f64:1, f64:2, f64:3, f64:4) -> 0"))
      << control_->lines().back();
  void* reservation = openFamily("reservation_open", device, 28);
  using SetActive = int32_t (*)(void*, bool);
  EXPECT_EQ(0, fn<SetActive>(lib_, "reservation_setIsListModeActive")(reservation, true));
  // The bool argument is journalled as u8:1.
  EXPECT_NE(std::string::npos, control_->lines().back().find(", u8:1) -> 0"));

  // openHandles counts live handles, optionally by name prefix: one device plus two sessions makes
  // 3, and closing all brings it to 0.
  EXPECT_EQ(1u, control_->openHandles("device_"));
  EXPECT_EQ(3u, control_->openHandles(nullptr));
  fn<Close>(lib_, "selfcal_close")(selfcal);
  fn<Close>(lib_, "reservation_close")(reservation);
  fn<Close>(lib_, "device_close")(device);
  EXPECT_EQ(0u, control_->openHandles(nullptr));
  // A closed handle is unknown: the stand-in catches use after close.
  EXPECT_EQ(-52005, getContext(device, 28, 0, &context));
}

// Programmed codes: an error stops the call before it writes anything, a warning is reported
// after the call did its work; skip and match pick the calls; status functions deliver the code
// and JSON through the caller's callback.
TEST_P(ModuleHalStandin, ProgrammedCodesReachTheCallerInTheFamilysStyle) {
  void* device = openDevice();
  void* reservation = openFamily("reservation_open", device, 28);
  auto clientID = fn<GetClientID>(lib_, "reservation_getReservationClientID");
  control_->setClientID(77);
  control_->program("reservation_getReservationClientID", -50100, 1, 1, nullptr, nullptr);
  control_->program("reservation_getReservationClientID", 12, 0, 1, nullptr, nullptr);
  struct Case {
    int32_t code;
    uint32_t value;
  };
  // First call gives the model's 77; the second returns the error and leaves the prefilled 5, as
  // an error stops the call before it writes; the third returns the warning but has written 77;
  // the fourth is clean again.
  for (const Case expected : {Case{0, 77}, Case{-50100, 5}, Case{12, 77}, Case{0, 77}}) {
    uint32_t id = 5;
    EXPECT_EQ(expected.code, clientID(reservation, &id));
    EXPECT_EQ(expected.value, id);
  }

  void* rfplat = openFamily("rfplat_open", device, 11);
  auto connected = fn<Connected>(lib_, "rfplat_getConnectedDevices");
  control_->program("rfplat_getConnectedDevices", -50200, 0, 1, "fill", "{\"why\":\"programmed\"}");
  uint32_t count = 9;
  Status status;
  connected(rfplat, nullptr, &count, &status);  // the count query is not matched
  EXPECT_EQ(0, status.code);
  // No connected devices are configured, so the count query writes 0.
  EXPECT_EQ(0u, count);
  connected(rfplat, nullptr, &count, &status);
  // A non-null array makes this a fill, which takes the programmed error; its JSON reaches the
  // caller through the growJson callback.
  connected(rfplat, reinterpret_cast<rfplat_ConnectedDeviceInfo*>(&count), &count, &status);
  EXPECT_EQ(-50200, status.code);
  EXPECT_EQ("{\"why\":\"programmed\"}", status.text());

  // Outputs for functions the stand-in does not model.
  const double temperature = 41.5;
  // Output argument 3, counting from 0, is the double pointer; the given bytes are copied there.
  control_->setOutput("rfplat_getTemperature", 3, &temperature, sizeof temperature);
  double value = 0;
  using Temperature = int32_t (*)(void*, const char*, int32_t, double*);
  EXPECT_EQ(0, fn<Temperature>(lib_, "rfplat_getTemperature")(rfplat, "board", 0, &value));
  EXPECT_EQ(41.5, value);

  fn<Close>(lib_, "rfplat_close")(rfplat);
  fn<Close>(lib_, "reservation_close")(reservation);
  fn<Close>(lib_, "device_close")(device);
}

// The identity answers of the RF platform family in their two-call forms.
TEST_P(ModuleHalStandin, RfPlatformAnswersFromTheModel) {
  void* device = openDevice();
  void* rfplat = openFamily("rfplat_open", device, 11);

  // Size queries: the size with its NUL, then the text; a short buffer is refused untouched.
  auto moduleRev = fn<SizeQuery>(lib_, "rfplat_getModuleRev");
  // Only the daughtercard text is set, to empty; per the loop, other components are expected to
  // answer "A", so the sizes are 1 and 2 with the NUL.
  control_->setText("rfplat_getModuleRev", "daughtercard", "");
  struct Rev {
    const char* component;
    const char* text;
  };
  for (const Rev r : {Rev{"daughtercard", ""}, Rev{"", "A"}, Rev{"if", "A"}}) {
    uint32_t size = 0;
    ASSERT_EQ(0, moduleRev(rfplat, r.component, nullptr, &size));
    EXPECT_EQ(strlen(r.text) + 1, size) << r.component;
    // The buffer is sized exactly from the query, NUL included.
    std::string text(size, 'x');
    ASSERT_EQ(0, moduleRev(rfplat, r.component, &text[0], &size));
    EXPECT_STREQ(r.text, text.c_str());
  }
  char shortBuffer[2] = {'x', 'x'};
  uint32_t size = 2;
  control_->setText("rfplat_getModuleRev", nullptr, "C2");
  // "C2" needs 3 bytes with its NUL, more than the 2 offered, so the call is refused and the
  // buffer keeps its 'x'.
  EXPECT_EQ(-52019, moduleRev(rfplat, "lo", shortBuffer, &size));
  EXPECT_EQ('x', shortBuffer[0]);

  // Serial number into a fixed buffer.
  control_->setSerialNumber("SN7");
  char serial[8] = {};
  EXPECT_EQ(0, fn<Serial>(lib_, "rfplat_getSerialNumber")(rfplat, nullptr, serial, sizeof serial));
  EXPECT_STREQ("SN7", serial);
  // Length 3 cannot hold "SN7" and its NUL, which need 4.
  EXPECT_EQ(-52019, fn<Serial>(lib_, "rfplat_getSerialNumber")(rfplat, nullptr, serial, 3));

  // Flash devices: count, then the names.
  const char* names[] = {"flash0", "flash1"};
  control_->setFlashDevices(names, 2);
  auto flash = fn<NameList>(lib_, "rfplat_getFlashDevices");
  int32_t count = 0;
  // A null array with length 0 asks only for the count.
  ASSERT_EQ(0, flash(rfplat, nullptr, &count, 0));
  ASSERT_EQ(2, count);
  char buffers[2][129] = {};
  char* array[] = {buffers[0], buffers[1]};
  ASSERT_EQ(0, flash(rfplat, array, &count, 128));
  EXPECT_STREQ("flash1", buffers[1]);

  // Connected devices that change between the count and the fill, twice: the first two fills
  // fail, the third attempt sees a stable list.
  rfplat_ConnectedDeviceInfo one[1] = {};
  // After the two changes the list must read back as this one entry, byte for byte, once a fill
  // succeeds.
  one[0].pid = 0x7A53;
  one[0].index = 1;
  strcpy(one[0].name, "rf1");
  rfplat_ConnectedDeviceInfo two[2] = {};
  two[1].pid = 0x7AB4;
  control_->setConnectedDevices(one, 1);
  control_->changeConnectedDevicesAfterCount(two, 2, 2);
  auto connected = fn<Connected>(lib_, "rfplat_getConnectedDevices");
  std::vector<int32_t> fills;
  std::vector<rfplat_ConnectedDeviceInfo> records;
  // Each attempt counts again and resizes the records; the loop stops at the first fill that
  // succeeds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Status status;
    uint32_t n = 0;
    connected(rfplat, nullptr, &n, &status);
    ASSERT_EQ(0, status.code);
    records.assign(n, rfplat_ConnectedDeviceInfo{});
    connected(rfplat, records.data(), &n, &status);
    fills.push_back(status.code);
    if (status.code == 0) break;
  }
  EXPECT_EQ((std::vector<int32_t>{-52005, -52005, 0}), fills);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(0, memcmp(&one[0], &records[0], sizeof one[0]));

  fn<Close>(lib_, "rfplat_close")(rfplat);
  fn<Close>(lib_, "device_close")(device);
}

std::set<std::string> allNames() {
  std::set<std::string> names;
// X-macro walk: KXSYS_FAMILIES invokes KXMODSIM_FAMILY per family, which expands that family's
// NAMES list with KXMODSIM_NAME, inserting each exported name as a string.
#define KXMODSIM_NAME(name) names.insert(#name);
#define KXMODSIM_FAMILY(key, ns, Table, Interface, NAMES, alsoModule) NAMES(KXMODSIM_NAME)
  KXSYS_FAMILIES(KXMODSIM_FAMILY)
  return names;
}

std::set<std::string> loifNames() {
  std::set<std::string> names;
// Same walk, but only families flagged alsoModule add their names.
#define KXMODSIM_LOIF(key, ns, Table, Interface, NAMES, alsoModule) \
  if (alsoModule) {                                                 \
    NAMES(KXMODSIM_NAME)                                            \
  }
  KXSYS_FAMILIES(KXMODSIM_LOIF)
  // The flash-partition forms the LO/IF module does not export.
  for (const char* n : {"rfplat_readPartitionTable", "rfplat_getPartitionSize", "rfplat_readPartition",
                        "rfplat_writePartition", "rfplat_createPartition", "rfplat_deletePartition",
                        "rfplat_resizePartition"})
    names.erase(n);
  return names;
}

// Which names each build and variant exports, checked name by name with dlsym.
TEST(ModuleHalStandinExports, EachBuildExportsItsNamesAndEachVariantHidesOnlyItsOwn) {
  const std::set<std::string> all = allNames();
  // Pins the sizes of both export lists, so a family change shows up here first.
  ASSERT_EQ(444u, all.size());
  const std::set<std::string> loif = loifNames();
  ASSERT_EQ(160u, loif.size());
  const std::string dir = KXMODSIM_STANDINS_DIR;
  struct Build {
    std::string path;
    const std::set<std::string>* names;
    std::set<std::string> hidden;
  };
  const Build builds[] = {
      {dir + "/lib/libkx6906hal.so", &all, {}},
      {kStub, &loif, {}},
      {dir + "/modulehal-no-device_close/libkx6906hal.so", &all, {"device_close"}},
      {dir + "/modulehal-no-clientid/libkx6906hal.so", &all, {"reservation_getReservationClientID"}},
      {dir + "/modulehal-no-rfplat_close/libkx6906hal.so", &all, {"rfplat_close"}},
      {dir + "/modulehal-two-missing/libkx6906hal.so", &all, {"wgen_initiate", "wgen_abort"}},
      {dir + "/modulehal-stub-no-serial2/libkx7402hal.so", &loif, {"rfplat_getSerialNumber2"}},
  };
  std::set<std::string> noTrig;
  for (const std::string& n : all)
    if (n.rfind("trig_", 0) == 0) noTrig.insert(n);
  // The no-trig variant hides every trig_ name, 18 of them.
  ASSERT_EQ(18u, noTrig.size());
  std::vector<Build> cases(std::begin(builds), std::end(builds));
  cases.push_back({dir + "/modulehal-no-trig/libkx6906hal.so", &all, noTrig});
  for (const Build& b : cases) {
    // RTLD_LOCAL keeps this build's symbols out of the global scope, so dlsym on its handle sees
    // only it; every name in the full set is checked, catching both extra and missing exports.
    void* lib = dlopen(b.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
    for (const std::string& name : all) {
      const bool expected = b.names->count(name) != 0 && b.hidden.count(name) == 0;
      EXPECT_EQ(expected, dlsym(lib, name.c_str()) != nullptr) << b.path << ": " << name;
    }
    // Every build, variants included, must export kxmodsim_reset.
    EXPECT_NE(nullptr, dlsym(lib, "kxmodsim_reset")) << b.path;
    dlclose(lib);
  }
}

// Both builds in one global scope, as the system HAL loads them: each one's calls stay in it.
TEST(ModuleHalStandinScope, TwoBuildsInOneGlobalScopeKeepTheirOwnState) {
  // The calls to the stub's device_open must show up only in the stub's counts, and the baseband
  // build must reject the stub's device handle as unknown.
  kxmodsim::Control baseband("libkx6906hal.so", true);
  kxmodsim::Control stub(kStub.c_str(), true);
  baseband.reset();
  stub.reset();
  void* device = nullptr;
  ASSERT_EQ(0, fn<DeviceOpen>(stub.handle, "device_open")("{}", "ai/0", &device));
  EXPECT_EQ(1u, stub.callsOf("device_open"));
  EXPECT_EQ(1u, stub.openHandles("device_"));
  EXPECT_EQ(0u, baseband.callCount());
  EXPECT_EQ(0u, baseband.openHandles(nullptr));
  // The baseband build does not know the stub's device.
  void* context = nullptr;
  EXPECT_EQ(-52005, fn<DeviceGetContext>(baseband.handle, "device_getContext")(device, 28, 0, &context));
  fn<Close>(stub.handle, "device_close")(device);
  EXPECT_EQ(0u, stub.openHandles(nullptr));
}

}  // namespace
