// device_open, device_getContext and device_close of the system HAL over the baseband
// stand-in and the LO/IF stub: what reaches each module, the contexts, and that bad input or
// a failure at any step leaves the caller's variable, the registry and both modules as they
// were.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "families/reservation/ReservationHALInterface.h"
#include "rfplat.h"
#include "system/SystemExports.h"

using systest::StandinSystem;

namespace {

// Stored in out-parameters before a call; still finding it afterwards shows the call wrote
// nothing.
void* const kUntouched = reinterpret_cast<void*>(0x5a5a);

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The functions of the journal in order, without arguments.
std::vector<std::string> functionsOf(const kxmodsim::Control& sim) {
  // A line without '(' is kept whole, because find returns npos and substr then takes the rest.
  std::vector<std::string> out;
  for (const std::string& line : sim.lines()) out.push_back(line.substr(0, line.find('(')));
  return out;
}

// Returns calls.size() when the function is absent, so a later EXPECT_LT against a present index
// fails if the function never ran.
size_t firstIndex(const std::vector<std::string>& calls, const std::string& function) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == function) return i;
  return calls.size();
}

class DeviceOpen : public StandinSystem {};

// What each module receives, and in what order the close reaches them: every family session
// before the module's device.
TEST_F(DeviceOpen, OpensBothModulesAndClosesFamiliesFirst) {
  // A client ID above the int32_t range; it must reach the LO/IF descriptor as its full unsigned
  // decimal text.
  baseband_->setClientID(4000000001u);
  void* device = nullptr;
  // The "bb" member is handed to the baseband device_open compacted: {"a": [1, 2]} arrives as
  // {"a":[1,2]}.
  const std::string json = "{\"sessionUID\":\"u1\",\"reservationClientID\":\"7\",\"bb\":{\"a\": [1, 2]}}";
  ASSERT_EQ(open(json, "ai/0", &device), 0);
  ASSERT_NE(device, nullptr);

  auto bbOpen = baseband_->callsNamed("device_open").at(0);
  EXPECT_STREQ(bbOpen.args[0].text, "{\"a\":[1,2]}");
  EXPECT_STREQ(bbOpen.args[1].text, "ai/0");
  auto loOpen = loIf_->callsNamed("device_open").at(0);
  const std::string loDescriptor = loOpen.args[0].text;
  // Appended after the caller's own member of that name.
  const size_t callers = loDescriptor.find("\"reservationClientID\":\t\"7\"");
  const size_t added = loDescriptor.find("\"reservationClientID\":\t\"4000000001\"");
  EXPECT_NE(callers, std::string::npos) << loDescriptor;
  EXPECT_NE(added, std::string::npos) << loDescriptor;
  EXPECT_LT(callers, added);
  EXPECT_STREQ(loOpen.args[1].text, "ai/0");
  EXPECT_EQ(loIf_->callsOf("rfplat_getSerialNumber2"), 1u);

  baseband_->clearJournal();
  loIf_->clearJournal();
  // Each module's journal must show rfplat_close and reservation_close before device_close; an
  // absent close yields calls.size() and fails the check.
  close(device);
  EXPECT_EQ(handlesOpen(), 0u);
  for (const kxmodsim::Control* sim : {baseband_.get(), loIf_.get()}) {
    const auto calls = functionsOf(*sim);
    const size_t deviceClose = firstIndex(calls, "device_close");
    ASSERT_LT(deviceClose, calls.size());
    EXPECT_LT(firstIndex(calls, "rfplat_close"), deviceClose);
    EXPECT_LT(firstIndex(calls, "reservation_close"), deviceClose);
  }
}

TEST_F(DeviceOpen, ContextsByKind) {
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("u1"), "ai/0", &device), 0);
  // Kinds 5 and 33 give fixed names, kinds 29, 0 and 8 give instance texts, and kinds 28 and 32
  // give objects; each is asked twice and must return the same pointer.
  struct Row {
    uint32_t kind;
    const char* text;  // nullptr: an object
  } rows[] = {{5, "DSPDigitalOffset"}, {33, "ADCDigitalOffset"}, {29, "ao/0"}, {0, "ai/0"}, {8, "ai/0"},
              {28, nullptr},           {32, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(x_.device_getContext(device, row.kind, 0, &first), 0);
    ASSERT_EQ(x_.device_getContext(device, row.kind, 0, &second), 0);
    EXPECT_EQ(first, second);
    if (row.text != nullptr) {
      EXPECT_STREQ(static_cast<const char*>(first), row.text);
    }
  }
  // The equalizers and digital-gain blocks are the baseband's objects, one per kind (and,
  // for the gain, per index); none of them is a text.
  std::vector<void*> objects;
  for (auto [kind, index] : {std::pair<uint32_t, uint8_t>{6, 0}, {9, 0}, {9, 1}, {26, 0}, {27, 0}}) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(x_.device_getContext(device, kind, index, &first), 0) << kind;
    ASSERT_EQ(x_.device_getContext(device, kind, index, &second), 0) << kind;
    EXPECT_EQ(first, second) << kind;
    EXPECT_NE(first, nullptr) << kind;
    objects.push_back(first);
  }
  // Sorting and then std::unique finds no adjacent duplicates, so all five objects are distinct.
  std::sort(objects.begin(), objects.end());
  EXPECT_EQ(std::unique(objects.begin(), objects.end()), objects.end());
  void* other = nullptr;
  // For an "ao/" device, kind 29 names the other direction, "ai/0", and kind 12 names its own
  // instance with index 0, "ao/0".
  ASSERT_EQ(open(descriptor("u2"), "ao/", &other), 0);
  void* context = nullptr;
  ASSERT_EQ(x_.device_getContext(other, 29, 0, &context), 0);
  EXPECT_STREQ(static_cast<const char*>(context), "ai/0");
  ASSERT_EQ(x_.device_getContext(other, 12, 0, &context), 0);
  EXPECT_STREQ(static_cast<const char*>(context), "ao/0");
}

TEST_F(DeviceOpen, ContextArgumentsChecked) {
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("u1"), "ai/0", &device), 0);
  // A null device is refused with -52005 whether or not an out pointer is given, and a given one
  // is not written.
  EXPECT_EQ(x_.device_getContext(nullptr, 5, 0, nullptr), -52005);
  void* context = kUntouched;
  EXPECT_EQ(x_.device_getContext(nullptr, 5, 0, &context), -52005);
  EXPECT_EQ(context, kUntouched);
}

// Instance texts and descriptors: the code, and nothing loaded, opened or written on failure.
TEST_F(DeviceOpen, InstanceAndDescriptorTable) {
  // The rows show that "ai/" and "ai/ 0" are accepted, that an index other than 0 gives -52005
  // where malformed text gives -52003, and that the uppercase "SESSIONUID" key is accepted.
  struct Row {
    const char* json;  // nullptr: NULL
    const char* instance;
    int32_t code;
  } rows[] = {
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/0", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ao/0", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/ 0", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/1", -52005},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/x", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai/0x", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "ai", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "AI/0", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "bi/0", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "none", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", "non", -52003},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\"}", nullptr, -52005},
      {nullptr, "ai/0", -52005},
      {"not json", "ai/0", -52005},
      {"{}", "ai/0", -52005},
      {"{\"sessionUID\":7}", "ai/0", -52005},
      {"{\"bb\":{},\"SESSIONUID\":\"u\"}", "ai/0", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\",\"lo\":{\"resourceName\":\"\"}}", "ai/0", 0},
      {"{\"bb\":{\"r\":1},\"sessionUID\":\"u\",\"isCalSession\":true}", "ai/0", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.json ? row.json : "NULL") + " " + (row.instance ? row.instance : "NULL"));
    baseband_->clearJournal();
    void* device = kUntouched;
    // The export is called directly, not through the open helper, so that failing rows can be
    // checked.
    const int32_t code = x_.device_open(row.json, row.instance, &device);
    EXPECT_EQ(code, row.code);
    // A successful row is closed at once so the next row can use the UID "u" again; a failing row
    // must not have reached the baseband at all.
    if (code == 0) {
      x_.device_close(device);
    } else {
      EXPECT_EQ(device, kUntouched);
      EXPECT_EQ(baseband_->callCount(), 0u);
    }
    EXPECT_EQ(handlesOpen(), 0u);
  }
  baseband_->clearJournal();
  // Without an out pointer the open is refused before the baseband device_open is called.
  EXPECT_EQ(x_.device_open(descriptor("u").c_str(), "ai/0", nullptr), -52005);
  EXPECT_EQ(baseband_->callsOf("device_open"), 0u);
}

TEST_F(DeviceOpen, DuplicateUidRefusedUntilClosed) {
  void* first = nullptr;
  ASSERT_EQ(open(descriptor("same"), "ai/0", &first), 0);
  void* second = kUntouched;
  // A second open with a UID already in use is refused with -52003 before reaching the baseband,
  // and the first session keeps working.
  EXPECT_EQ(x_.device_open(descriptor("same").c_str(), "ao/0", &second), -52003);
  EXPECT_EQ(second, kUntouched);
  EXPECT_EQ(baseband_->callsOf("device_open"), 1u);
  void* context = nullptr;
  EXPECT_EQ(x_.device_getContext(first, 0, 0, &context), 0);
  // Keys are whole texts: "sam" is another session.
  void* prefix = nullptr;
  // Keys are compared whole, so "sam" does not collide with "same".
  EXPECT_EQ(open(descriptor("sam"), "ai/0", &prefix), 0);
  close(first);
  // Once "same" is closed its UID can be opened again.
  EXPECT_EQ(open(descriptor("same"), "ai/0", &second), 0);
}

// NULL and unknown handles change nothing.
TEST_F(DeviceOpen, CloseOfNullOrUnknownHandleChangesNothing) {
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("u1"), "ai/0", &device), 0);
  int local = 0;
  // Neither a null pointer nor the address of a local is a registered handle, so neither call
  // reaches the baseband or disturbs the open session.
  x_.device_close(nullptr);
  x_.device_close(&local);
  EXPECT_EQ(baseband_->callsOf("device_close"), 0u);
  void* context = nullptr;
  EXPECT_EQ(x_.device_getContext(device, 0, 0, &context), 0);
}

// A failure at any step of the open leaves nothing open in either module, the caller's
// variable unchanged and the UID free.
TEST_F(DeviceOpen, FailureAtEachStepLeavesNothingOpen) {
  // loIfSide picks the module whose function fails; match is passed to program together with the
  // function name, as "count" or "fill".
  struct Row {
    bool loIfSide;
    const char* function;
    const char* match;
    int32_t code;
  } rows[] = {
      {false, "device_open", nullptr, -52008},
      {false, "reservation_open", nullptr, -52007},
      {false, "reservation_getReservationClientID", nullptr, -52031},
      {false, "rfplat_open", nullptr, -52013},
      {false, "rfplat_getModuleRev", "count", -52012},
      {true, "device_open", nullptr, -52008},
      {true, "rfplat_open", nullptr, -52016},
      {true, "rfplat_getModuleRev", "fill", -52019},
      {true, "device_getContext", nullptr, -52004},
      {true, "reservation_open", nullptr, -52007},
      {true, "rfplat_getSerialNumber2", nullptr, -52006},
      {true, "rfplat_getConnectedDevices", "count", -52005},
      {true, "rfplat_getFlashDevices", "fill", -52002},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.loIfSide ? "LO/IF " : "baseband ") + row.function);
    kxmodsim::Control& sim = row.loIfSide ? *loIf_ : *baseband_;
    sim.program(row.function, row.code, 0, 1, row.match, nullptr);
    void* device = kUntouched;
    // The code programmed into the failing call is what device_open returns, and the sentinel and
    // the open-handle count show that nothing remained.
    EXPECT_EQ(x_.device_open(descriptor("u").c_str(), "ai/0", &device), row.code);
    EXPECT_EQ(device, kUntouched);
    EXPECT_EQ(handlesOpen(), 0u);
    // A second open with the same UID succeeds, so the failed open left the UID free and the
    // programmed failure did not repeat.
    ASSERT_EQ(x_.device_open(descriptor("u").c_str(), "ai/0", &device), 0);
    x_.device_close(device);
  }
  // A serial number that would lead out of the calibration folder.
  loIf_->setSerialNumber("../x");
  void* device = kUntouched;
  EXPECT_EQ(x_.device_open(descriptor("u").c_str(), "ai/0", &device), -52005);
  EXPECT_EQ(device, kUntouched);
  EXPECT_EQ(handlesOpen(), 0u);
}

// Copies at most sizeof r.name bytes; a name that fills the field, like the 128-character
// longName, is stored without a terminating zero.
rfplat_ConnectedDeviceInfo part(uint64_t pid, uint8_t index, uint8_t parentIndex, const std::string& name) {
  rfplat_ConnectedDeviceInfo r{};
  r.pid = pid;
  r.index = index;
  r.parentIndex = parentIndex;
  memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
  return r;
}

struct Accessor {
  std::string name;
  std::string path;  // of partition 1
};

// Each list is read in two calls: first the count with a null buffer, then the fill. Only
// accessors of type 1 get a path, taken from partition 1; the reported size includes the
// terminating zero, so the last resize drops it.
std::vector<Accessor> accessorsOf(void* dataAccessContext) {
  auto* da = static_cast<dataaccesshal::DataAccessHALInterface*>(dataAccessContext);
  uint64_t count = 0;
  da->getAccessors(nullptr, &count);
  std::vector<uint64_t> ids(count);
  da->getAccessors(ids.data(), &count);
  std::vector<Accessor> out;
  for (uint64_t id : ids) {
    dataaccesshal::AccessorDescriptor d;
    da->getAccessorDescriptor(id, &d);
    std::string path;
    if (d.type == 1) {
      uint64_t size = 0;
      da->getPartitionPath(id, 1, nullptr, &size);
      path.resize(size);
      da->getPartitionPath(id, 1, path.data(), &size);
      path.resize(size - 1);
    }
    out.push_back({d.name, path});
  }
  return out;
}

// The calibration accessors: the product ID's folders, the connected parts' and the flash
// devices; a part name read within its 128-byte field.
TEST_F(DeviceOpen, DataAccessorsFollowProductIdAndConnectedParts) {
  // The serial "42" appears in paths zero-padded to eight digits, 00000042.
  loIf_->setSerialNumber("42");
  const std::string longName(128, 'n');
  const rfplat_ConnectedDeviceInfo parts[] = {
      part(0x7A52, 0, 0, "rf0old"), part(0x7A53, 1, 0, "switch"), part(0x7AB4, 1, 0, "rf1"),
      part(0x7A52, 0, 0, longName), part(0x1111, 5, 5, "other")};
  loIf_->setConnectedDevices(parts, 5);
  loIf_->setText("rfplat_getModuleRev", "rf0old", "B");
  loIf_->setText("rfplat_getModuleRev", longName.c_str(), "C");
  const char* flash[] = {"", "fx"};
  loIf_->setFlashDevices(flash, 2);
  void* device = nullptr;
  // The decimal pid 31412 is 0x7AB4, the PIDx7AB4 folder expected in the first path.
  ASSERT_EQ(open(descriptor("u1", "\"pid\":\"31412\""), "ai/0", &device), 0);
  void* da = nullptr;
  ASSERT_EQ(x_.device_getContext(device, 32, 0, &da), 0);
  const auto got = accessorsOf(da);
  const std::vector<std::string> names = {"if", "if", "rf0switch1", "rf1", "rf1", "rf0", "rf0", "if", "fx"};
  ASSERT_EQ(got.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got[i].name, names[i]) << i;
  EXPECT_TRUE(has(got[0].path, "/PIDx7AB4/RevA/00000042/")) << got[0].path;
  EXPECT_TRUE(has(got[1].path, "/PIDx7AB4/RevA/Common/")) << got[1].path;
  EXPECT_TRUE(has(got[2].path, "/PIDx7A53/RevB/Common/")) << got[2].path;
  EXPECT_TRUE(has(got[3].path, "/PIDx7AB4/RevA/00000042\\rf1/")) << got[3].path;
  EXPECT_TRUE(has(got[4].path, "/PIDx7AB4/RevA/Common/")) << got[4].path;
  EXPECT_TRUE(has(got[6].path, "/PIDx7A5D/RevA/Common/")) << got[6].path;
  // The revision is asked for the 0x7A52 parts only, by their names as far as they go.
  auto asked = loIf_->callsNamed("rfplat_getModuleRev");
  std::vector<std::string> components;
  for (const auto& c : asked) components.push_back(c.args[1].text);
  EXPECT_EQ(std::count(components.begin(), components.end(), longName), 2);
  EXPECT_EQ(std::count(components.begin(), components.end(), "rf0old"), 2);
  EXPECT_EQ(std::count(components.begin(), components.end(), "daughtercard"), 2);
  EXPECT_EQ(components.size(), 6u);
}

// The pid is read as decimal from a JSON string: " +42abc" gives 42 (PIDx002A), a non-number or a
// bare JSON number gives 0, out-of-range values saturate to 0x7FFFFFFF or 0x80000000, and -5
// appears as its 32-bit pattern FFFFFFFB.
TEST_F(DeviceOpen, ProductIdReadAsDecimalAndSaturated) {
  struct Row {
    const char* pid;
    const char* folder;
  } rows[] = {{"\"31412\"", "PIDx7AB4"},       {"\" +42abc\"", "PIDx002A"},   {"\"x\"", "PIDx0000"},
              {"42", "PIDx0000"},               {"\"2147483648\"", "PIDx7FFFFFFF"},
              {"\"-2147483649\"", "PIDx80000000"}, {"\"-5\"", "PIDxFFFFFFFB"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pid);
    void* device = nullptr;
    ASSERT_EQ(open(descriptor("u1", std::string("\"pid\":") + row.pid), "ai/0", &device), 0);
    void* da = nullptr;
    ASSERT_EQ(x_.device_getContext(device, 32, 0, &da), 0);
    const std::string path = accessorsOf(da).at(0).path;
    EXPECT_TRUE(has(path, std::string("/") + row.folder + "/RevA/")) << path;
    close(device);
  }
}

// The composite reservation session is the context of kind 28; it answers the baseband
// module's client ID without asking the members.
TEST_F(DeviceOpen, ReservationContextHoldsTheBasebandClientID) {
  baseband_->setClientID(77);
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("u1"), "ai/0", &device), 0);
  void* context = nullptr;
  ASSERT_EQ(x_.device_getContext(device, 28, 0, &context), 0);
  auto* reservation = static_cast<reservationhal::ReservationHALInterface*>(context);
  uint32_t clientID = 0;
  loIf_->clearJournal();
  baseband_->clearJournal();
  // The client ID comes from the session itself; the cleared journals stay empty.
  reservation->getReservationClientID(&clientID);
  EXPECT_EQ(clientID, 77u);
  EXPECT_EQ(baseband_->callCount() + loIf_->callCount(), 0u);
}

// Sessions left open at exit are closed before the module libraries finalise, also in a
// forked child.
TEST_F(DeviceOpen, SessionsLeftOpenCloseAtExit) {
  // The forked child runs the exit path; the parent only reads its status, 0 when both modules
  // report no open handles.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Registered before the open, so it runs after the system HAL's own handler.
    static kxmodsim::Control* sims[2] = {baseband_.get(), loIf_.get()};
    // Exits with 3 if either module still has a handle open; _exit ends the child at once with
    // that status.
    atexit([] { _exit(sims[0]->openHandles(nullptr) + sims[1]->openHandles(nullptr) == 0 ? 0 : 3); });
    void* device = nullptr;
    // Status 4 marks a failed open, which the parent also rejects.
    if (x_.device_open(descriptor("child").c_str(), "ai/0", &device) != 0) _exit(4);
    // exit runs the registered handlers, while the session opened above is still open.
    exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
