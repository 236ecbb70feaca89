// The rfplat_ exports and the module's firmware functions of the loaded deliverable: the
// open and close, argument checks, and the copy rules for texts, lists and records.
#include <functional>

#include "RFPlatTestSupport.h"

namespace {

// The single list of exported names, expanded once into member pointers (719) and once into
// lookups by name (707).
#define RFPTEST_ALL(X)                                                                                 \
  X(rfplat_open)                                                                                       \
  X(rfplat_close) X(rfplat_resetDevice) X(rfplat_checkInitializationStatus)                            \
      X(rfplat_reserveDeviceForFirmwareUpdate) X(rfplat_unreserveDeviceAfterFirmwareUpdate)            \
          X(rfplat_programFirmwareRevisions) X(rfplat_selfTest) X(rfplat_getSerialNumber2)             \
              X(rfplat_getSerialNumber) X(rfplat_getFirmwareRev2) X(rfplat_getFirmwareRev)             \
                  X(rfplat_getOldestCompatibleFirmwareRev) X(rfplat_getModuleRev)                      \
                      X(rfplat_getModuleAssemblyNumber) X(rfplat_getDriverAttribute)                   \
                          X(rfplat_getModulePartNumber) X(rfplat_getSiloVariant)                       \
                              X(rfplat_getDriverInterfaceVersion) X(rfplat_getModulePowerConsumption)  \
                                  X(rfplat_getTemperature) X(rfplat_getAvailablePorts)                 \
                                      X(rfplat_getFlashDevices) X(rfplat_getConnectedDevices)          \
                                          X(rfplat_getFlashDeviceInfo2) X(rfplat_getFlashDeviceInfo)   \
                                              X(rfplat_getPartitionList) X(rfplat_readPartitionTable2) \
                                                  X(rfplat_readPartition2) X(rfplat_writePartition2)   \
                                                      X(rfplat_deletePartition2)                       \
                                                          X(kx7402_programFirmwareRevisions2)          \
                                                              X(kx7402_programFirmwareRevisions)

class RFPlatExports : public rfptest::RFPlatFixture {
 protected:
  void SetUp() override {
    RFPlatFixture::SetUp();
    ASSERT_NE(loadLibrary(), nullptr);
#define RFPTEST_SYM(name) name = symbol<decltype(&::name)>(#name);
    RFPTEST_ALL(RFPTEST_SYM)
#undef RFPTEST_SYM
    ASSERT_EQ(open_(path_.c_str(), nullptr, &handle_), 0);
    ASSERT_NE(handle_, nullptr);
    sim_.clearCalls();
  }
  void TearDown() override {
    // Guarded so that a failed lookup in SetUp does not call through a null pointer.
    if (rfplat_close != nullptr) rfplat_close(handle_);
    RFPlatFixture::TearDown();
  }

#define RFPTEST_FN(name) decltype(&::name) name = nullptr;
  RFPTEST_ALL(RFPTEST_FN)
#undef RFPTEST_FN

  int32_t open_(const char* resource, const char* options, void** out) {
    return rfplat_open(resource, options, out);
  }

  void* handle_ = nullptr;
};

TEST_F(RFPlatExports, OpenAndClose) {
  // Opening into a non-null *out is refused and leaves the old handle in place. A NULL out, a
  // relative path and options other than NULL or "" are refused too.
  void* other = handle_;
  EXPECT_EQ(rfplat_open(path_.c_str(), nullptr, &other), -52005);
  EXPECT_EQ(other, handle_);
  EXPECT_EQ(rfplat_open(path_.c_str(), nullptr, nullptr), -52005);
  void* fresh = nullptr;
  EXPECT_EQ(rfplat_open("relative/path", nullptr, &fresh), -52005);
  EXPECT_EQ(rfplat_open(path_.c_str(), "opt", &fresh), -52005);
  EXPECT_EQ(fresh, nullptr);
  // The resource can also be a JSON object naming the device path, with the path escaped for JSON.
  const std::string json = "{\"deviceInterfacePath\":\"" + rfptest::jsonEscaped(path_) + "\"}";
  EXPECT_EQ(rfplat_open(json.c_str(), "", &fresh), 0);
  rfplat_close(fresh);
  // Closing NULL is accepted.
  rfplat_close(nullptr);
}

// Every operation refuses a NULL handle with -52005 before any driver call, and leaves size
// untouched.
TEST_F(RFPlatExports, EveryOperationRefusesANullHandle) {
  char text[8];
  uint32_t size = 8, count = 1, sequence = 0;
  int32_t value = 0, icount = 0;
  double d = 0;
  const std::function<int32_t()> calls[] = {
      [&] { return rfplat_resetDevice(nullptr); },
      [&] { return rfplat_checkInitializationStatus(nullptr, ""); },
      [&] { return rfplat_reserveDeviceForFirmwareUpdate(nullptr); },
      [&] { return rfplat_unreserveDeviceAfterFirmwareUpdate(nullptr); },
      [&] { return rfplat_programFirmwareRevisions(nullptr, "", "", 1, 2); },
      [&] { return rfplat_getSerialNumber(nullptr, nullptr, text, 8); },
      [&] { return rfplat_getFirmwareRev(nullptr, "", text, &size); },
      [&] { return rfplat_getOldestCompatibleFirmwareRev(nullptr, "", "", text, &size); },
      [&] { return rfplat_getModuleRev(nullptr, "", text, &size); },
      [&] { return rfplat_getModuleAssemblyNumber(nullptr, "", text, &size); },
      [&] { return rfplat_getDriverAttribute(nullptr, "", 0, text, &size); },
      [&] { return rfplat_getModulePartNumber(nullptr, "", 0, &value); },
      [&] { return rfplat_getSiloVariant(nullptr, "", &value); },
      [&] { return rfplat_getDriverInterfaceVersion(nullptr, &value); },
      [&] { return rfplat_getModulePowerConsumption(nullptr, &d); },
      [&] { return rfplat_getTemperature(nullptr, "fpga", 0, &d); },
      [&] { return rfplat_getAvailablePorts(nullptr, nullptr, &icount, 8); },
      [&] { return rfplat_getFlashDevices(nullptr, nullptr, &icount, 8); },
      [&] { return rfplat_getFlashDeviceInfo(nullptr, &value, &value, &value); },
      [&] { return rfplat_getPartitionList(nullptr, nullptr, &count, ""); },
      [&] { return rfplat_readPartitionTable2(nullptr, text, 8, 0, ""); },
      [&] { return rfplat_readPartition2(nullptr, 1, text, &size, "", &sequence); },
      [&] { return rfplat_writePartition2(nullptr, 1, text, 1, 0, "", &sequence); },
      [&] { return rfplat_deletePartition2(nullptr, 1, "", &sequence); },
      [&] { return kx7402_programFirmwareRevisions(nullptr, "", 1, 2); },
  };
  for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) EXPECT_EQ(calls[i](), -52005) << i;
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(size, 8u);
}

TEST_F(RFPlatExports, FixedBufferSerialNumber) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // A zero length or a NULL buffer is refused before the driver is asked.
  EXPECT_EQ(rfplat_getSerialNumber(handle_, nullptr, buffer, 0), -52005);
  EXPECT_EQ(rfplat_getSerialNumber(handle_, nullptr, nullptr, 8), -52005);
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(rfplat_getSerialNumber(handle_, nullptr, buffer, 4), -52019);  // "1A2B" needs 5
  // A buffer that is too small stays untouched.
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(rfplat_getSerialNumber(handle_, nullptr, buffer, 5), 0);
  EXPECT_STREQ(buffer, "1A2B");
  EXPECT_EQ(rfplat_getSerialNumber2(handle_, nullptr, buffer, 8, "rf0"), 0);
  EXPECT_STREQ(buffer, "RF001A");
  int dummy;
  // The second argument must be NULL; a non-NULL one is refused.
  EXPECT_EQ(rfplat_getSerialNumber2(handle_, &dummy, buffer, 8, "rf0"), -52005);
}

TEST_F(RFPlatExports, SizedTexts) {
  model_.setModuleRevision(0, 36);
  model_.setModuleRevision(9, 0);
  uint32_t size = 0;
  // A NULL buffer asks for the size only: "AA" needs 3 bytes with the terminator.
  EXPECT_EQ(rfplat_getModuleRev(handle_, "", nullptr, &size), 0);
  EXPECT_EQ(size, 3u);
  char buffer[8] = "zzzzzzz";
  size = 2;
  // When the buffer is too short, the needed size comes back in *size with -52019 and the buffer
  // stays untouched. The next call reuses that 3 and succeeds.
  EXPECT_EQ(rfplat_getModuleRev(handle_, "", buffer, &size), -52019);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(buffer[0], 'z');
  EXPECT_EQ(rfplat_getModuleRev(handle_, "", buffer, &size), 0);
  EXPECT_STREQ(buffer, "AA");
  EXPECT_EQ(rfplat_getModuleRev(handle_, "", buffer, nullptr), -52005);

  model_.setFirmware(0x7A37, 0, 0, (3u << 24) | (1u << 14) | 2u, 0);
  size = sizeof buffer;
  EXPECT_EQ(rfplat_getFirmwareRev(handle_, "if", buffer, &size), -52005);  // "if" is no cached part
  size = sizeof buffer;
  EXPECT_EQ(rfplat_getFirmwareRev(handle_, "", buffer, &size), 0);
  EXPECT_STREQ(buffer, "3.0.0a2");
  // A failing operation leaves *size as it was.
  size = 77;
  EXPECT_EQ(rfplat_getDriverAttribute(handle_, "", 2, buffer, &size), -52005);
  EXPECT_EQ(size, 77u);
}

TEST_F(RFPlatExports, StringListOfFlashDevices) {
  auto parts = rfptest::typicalModule();
  // The module itself and rf0 report flash already, so adding rf0switch0 makes three.
  parts[2].hasFlash = 1;  // "rf0switch0"
  model_.setParts(parts);
  void* h = nullptr;
  // A second handle, opened after the part list changed, is used for the rest.
  ASSERT_EQ(rfplat_open(path_.c_str(), nullptr, &h), 0);
  int32_t count = 0;
  EXPECT_EQ(rfplat_getFlashDevices(h, nullptr, &count, 16), 0);
  EXPECT_EQ(count, 3);
  char a[16] = "a", b[16] = "b", c[16] = "c";
  char* names[3] = {a, b, c};
  count = 2;
  // A count of 2 when there are three names is refused, and nothing is written.
  EXPECT_EQ(rfplat_getFlashDevices(h, names, &count, 16), -52005);
  EXPECT_STREQ(a, "a");
  count = 3;
  // Names are copied in order until one does not fit: the module's empty name and "rf0" arrive,
  // then the error stops before the third, so c keeps its old text.
  EXPECT_EQ(rfplat_getFlashDevices(h, names, &count, 4), -52019);  // the third does not fit
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "rf0");
  EXPECT_STREQ(c, "c");
  EXPECT_EQ(rfplat_getFlashDevices(h, names, &count, 16), 0);
  EXPECT_STREQ(c, "rf0switch0");
  count = 0;
  EXPECT_EQ(rfplat_getAvailablePorts(h, names, &count, 16), 0);
  EXPECT_EQ(rfplat_getAvailablePorts(h, nullptr, nullptr, 16), -52005);
  rfplat_close(h);
}

TEST_F(RFPlatExports, RecordListOfConnectedDevices) {
  // With a NULL status the call has nowhere to report and does nothing.
  rfplat_getConnectedDevices(handle_, nullptr, nullptr, nullptr);  // NULL status: nothing at all
  kxerr_Status status = {0, 0, &kxerr_defaultRealloc, nullptr};
  uint32_t count = 0;
  rfplat_getConnectedDevices(handle_, nullptr, &count, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(count, 5u);
  std::vector<rfplat_ConnectedDeviceInfo> devices(6);
  // 0xAB fill marks every byte the call leaves alone.
  std::memset(devices.data(), 0xAB, devices.size() * sizeof devices[0]);
  count = 6;
  rfplat_getConnectedDevices(handle_, devices.data(), &count, &status);
  // A count of 6 when there are five devices is refused, and no record is written.
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(devices[0].pid, 0xABABABABABABABABull);
  // The status keeps its error code, so it is reset before the next call.
  status.code = 0;
  count = 5;
  rfplat_getConnectedDevices(handle_, devices.data(), &count, &status);
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(devices[0].name, "");
  EXPECT_EQ(devices[0].pid, 0x7A37u);
  EXPECT_STREQ(devices[4].name, "rf1");
  EXPECT_EQ(devices[4].index, 1u);
  EXPECT_EQ(devices[5].pid, 0xABABABABABABABABull);  // nothing beyond the records
  kxerr::releaseStatus(status);

  kxerr_Status selfTest = {0, 0, &kxerr_defaultRealloc, nullptr};
  rfplat_selfTest(handle_, nullptr, &selfTest);
  EXPECT_EQ(selfTest.code, -52005);
  kxerr::releaseStatus(selfTest);
  rfplat_selfTest(handle_, nullptr, nullptr);
}

TEST_F(RFPlatExports, ValuesTemperaturesAndChecksBeforeTheOperation) {
  double value = 0;
  // A NULL result pointer is refused before any driver call, with or without a sensor name.
  EXPECT_EQ(rfplat_getTemperature(handle_, nullptr, 0, nullptr), -52005);
  EXPECT_EQ(rfplat_getTemperature(handle_, "fpga", 0, nullptr), -52005);
  EXPECT_EQ(sim_.callCount(), 0u);
  model_.setSensor(4, 455, 10);
  // The model's 455 with a divisor of 10 arrives as 45.5. Index -1 reaches the driver as
  // 0xFFFFFFFF.
  EXPECT_EQ(rfplat_getTemperature(handle_, "fpga", -1, &value), 0);
  EXPECT_DOUBLE_EQ(value, 45.5);
  EXPECT_EQ(model_.lastSensorArgument(), 0xFFFFFFFFu);
  EXPECT_EQ(rfplat_getTemperature(handle_, "nope", 0, &value), -52005);

  // NULL goes to the session: the module itself.
  sim_.clearCalls();
  // With NULL, the check goes to part index 0 (method 9).
  EXPECT_EQ(rfplat_checkInitializationStatus(handle_, nullptr), 0);
  ASSERT_EQ(methods(), std::vector<uint8_t>{9});
  EXPECT_EQ(rfptest::fieldAt<uint32_t>(sim_.calls()[0].input, 0), 0u);

  int32_t a = 1, b = 1, c = 1;
  // A NULL middle pointer is refused, and a stays 1.
  EXPECT_EQ(rfplat_getFlashDeviceInfo(handle_, &a, nullptr, &c), -52005);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(rfplat_getFlashDeviceInfo(handle_, &a, &b, &c), 0);
  EXPECT_EQ(rfplat_getFlashDeviceInfo2(handle_, &a, &b, &c, nullptr), -52005);
  int32_t part = 0;
  model_.setModuleInfo(3, 777, 2);
  EXPECT_EQ(rfplat_getModulePartNumber(handle_, "rf0", 0, &part), 0);
  EXPECT_EQ(part, 777);
  EXPECT_EQ(rfplat_reserveDeviceForFirmwareUpdate(handle_), 0);
  // A second reservation while the first is held fails with the driver's code.
  EXPECT_EQ(rfplat_reserveDeviceForFirmwareUpdate(handle_), -1074097852);
  EXPECT_EQ(rfplat_unreserveDeviceAfterFirmwareUpdate(handle_), 0);
}

TEST_F(RFPlatExports, PartitionsThroughTheExports) {
  const uint8_t data[3] = {7, 8, 9};
  uint32_t sequence = 0;
  // NULL data is refused. The first write then gets sequence 1, which the read reports too.
  EXPECT_EQ(rfplat_writePartition2(handle_, 2, nullptr, 3, 0, "", &sequence), -52005);
  EXPECT_EQ(rfplat_writePartition2(handle_, 2, data, 3, 0, "", &sequence), 0);
  EXPECT_EQ(sequence, 1u);
  uint8_t buffer[3] = {};
  uint32_t size = 3, readSequence = 0;
  EXPECT_EQ(rfplat_readPartition2(handle_, 2, buffer, &size, "", &readSequence), 0);
  EXPECT_EQ(buffer[2], 9u);
  EXPECT_EQ(readSequence, 1u);
  uint32_t ids[1] = {}, count = 1;
  EXPECT_EQ(rfplat_getPartitionList(handle_, ids, &count, ""), 0);
  EXPECT_EQ(ids[0], 2u);
  uint32_t table[3] = {};
  EXPECT_EQ(rfplat_readPartitionTable2(handle_, table, sizeof table, 0, ""), 0);
  EXPECT_EQ(table[1], 3u);
  EXPECT_EQ(rfplat_deletePartition2(handle_, 2, "", &sequence), 0);
  // Reading the deleted partition through part rf1 is refused.
  EXPECT_EQ(rfplat_readPartition2(handle_, 2, buffer, &size, "rf1", &readSequence), -52005);
}

TEST_F(RFPlatExports, ModuleFirmwareFunctions) {
  // "if" writes the record that firmware(0x7A37, 0, 0, …) reads back: current 5 and oldest 6.
  EXPECT_EQ(kx7402_programFirmwareRevisions(handle_, "if", 5, 6), 0);
  uint32_t current = 0, oldest = 0;
  model_.firmware(0x7A37, 0, 0, current, oldest);
  EXPECT_EQ(current, 5u);
  EXPECT_EQ(oldest, 6u);
  // internal8245 on rf0 lands in the record read as (0x7A5D, 0, 1).
  EXPECT_EQ(kx7402_programFirmwareRevisions2(handle_, "internal8245", "rf0", 7, 8), 0);
  model_.firmware(0x7A5D, 0, 1, current, oldest);
  EXPECT_EQ(current, 7u);
  EXPECT_EQ(kx7402_programFirmwareRevisions2(handle_, "bogus", "", 7, 8), -52005);
  // rfplat_programFirmwareRevisions with part "" and "if" writes the same record as 936.
  EXPECT_EQ(rfplat_programFirmwareRevisions(handle_, "", "if", 9, 10), 0);
  model_.firmware(0x7A37, 0, 0, current, oldest);
  EXPECT_EQ(current, 9u);
}

}  // namespace
