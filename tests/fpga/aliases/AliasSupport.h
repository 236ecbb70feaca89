// Shared helpers of the alias-file suites: a scripted device iterator, JSON helpers, a
// fixture with the alias folder inside the simulated driver's root, and one with the whole
// alias stack over two placed devices.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fpga/aliases/Configuration.h"
#include "fpga/aliases/DeviceIterator.h"
#include "fpga/aliases/PluginAliasStack.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "kxzel/DeviceList.h"

namespace kxaliastest {

constexpr const char* kAliasDir = "/var/local/quorvex/MQT/KX-7402/zel";
constexpr const char* kAliasFile = "/var/local/quorvex/MQT/KX-7402/zel/mqtzel.config";
const std::string kTokenA = "Model=KX PXIe-7402;Chassis=1;Slot=2";
const std::string kTokenB = "Model=KX PXIe-7402;Chassis=1;Slot=3";

// Polls `done` for up to five seconds.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// The alias manager's table follows the alias file on the change watcher's thread: a
// table read there just before a commit may stand until the commit's own notice arrives.
inline bool aliasBecomes(kxzel::IDevice& device, const std::string& expected) {
  return eventually([&] {
    const char* alias = device.getAlias();
    return alias != nullptr && expected == alias;
  });
}

// Present devices given by their tokens only.
class ScriptedIterator : public kxjsonconfig::DeviceIteratorInterface {
 public:
  explicit ScriptedIterator(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
  void getBusPropertyString(const char*, std::string& out) override { out.clear(); }
  bool getBusPropertyU32(const char*, uint32_t* out) override { return *out = 0, true; }
  void getDevicePropertyString(const char*, std::string& out) override { out.clear(); }
  bool getDevicePropertyU32(const char*, uint32_t* out) override { return *out = 0, true; }
  std::string getInterfacePath() override { return std::string(); }
  std::string getPersistentToken() override { return tokens_[index_]; }
  std::string getDeviceName() override { return std::string(); }
  void next() override { ++index_; }
  bool isEnd() override { return index_ >= tokens_.size(); }

 private:
  std::vector<std::string> tokens_;
  size_t index_ = 0;
};

inline std::string aliasOf(const cJSON* document, const std::string& token) {
  const cJSON* devices = cJSON_GetObjectItemCaseSensitive(document, "devices");
  const cJSON* entry = cJSON_GetObjectItemCaseSensitive(devices, token.c_str());
  const cJSON* alias = cJSON_GetObjectItemCaseSensitive(entry, "alias");
  return cJSON_IsString(alias) ? alias->valuestring : "<none>";
}

inline std::string aliasInText(const std::string& text, const std::string& token) {
  kxjsonlh::JsonPtr document(cJSON_Parse(text.c_str()));
  return aliasOf(document.get(), token);
}

// The document of `text` merged with the present tokens, as a load does without the file.
inline std::unique_ptr<kxjsonconfig::ConfigurationData> dataOf(
    const std::string& text, std::vector<std::string> present,
    kxjsonconfig::AttributeProviderInterface* provider) {
  auto data = std::make_unique<kxjsonconfig::ConfigurationData>();
  kxjsonlh::JsonPtr document = kxjsonconfig::parseDocument(text);
  ScriptedIterator iterator(std::move(present));
  kxjsonconfig::mergeDocument(*data, document.get(), &iterator, provider);
  return data;
}

class AliasFileFixture : public kxfpgatest::DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    sim_.makeDirectories(kAliasDir);
  }
  void writeAliasFile(const std::string& text) { sim_.writeFile(kAliasFile, text); }
  std::string readAliasFile() {
    std::string text;
    if (FILE* file = ::fopen(sim_.hostPath(kAliasFile).c_str(), "rb")) {
      char buffer[256];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
      fclose(file);
    }
    return text;
  }
};

// Devices A and B placed in chassis 1, slots 2 and 3, listed by a device manager; build()
// starts the plug-in's alias stack over them.
class AliasStackFixture : public AliasFileFixture {
 protected:
  void SetUp() override {
    AliasFileFixture::SetUp();
    kxfpgatest::SimFpgaProperties a;
    kxfpgatest::SimFpgaProperties b;
    b.bus = 4;
    b.slotPath = "0000:00:1d.0/0000:04:00.0";
    kxfpgatest::addFpgaDevice(sim_, "dev0", a);
    kxfpgatest::addFpgaDevice(sim_, "dev1", b);
    kxqpxisim::addDevice(3, 0, 0, 1, 2);
    kxqpxisim::addDevice(4, 0, 0, 1, 3);
    kxerr_Status status = kxerr::freshStatus();
    library_ = std::make_unique<kxzel::QPxiLibrary>(status);
    manager_ = std::make_unique<kxzel::PxiDeviceManager>(kxzel::kFpgaInterfaceClass);
    manager_->setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), library_.get());
    manager_->refresh();
    kxzel::DeviceInfoList list;
    uint64_t generation = 0;
    manager_->getDevices(list, generation);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& device : list) (device->persistentToken == kTokenA ? deviceA_ : deviceB_) = *device;
    ASSERT_EQ(deviceA_.defaultName, "PXI1Slot2");
    ASSERT_EQ(deviceB_.defaultName, "PXI1Slot3");
  }
  void TearDown() override {
    stack_.reset();
    manager_.reset();
    library_.reset();
    AliasFileFixture::TearDown();
  }
  void build() {
    stack_ = std::make_unique<kxzel::PluginAliasStack>(
        *manager_, &atomiczelhal::PciModelNameIdentifierCodegen::instance(), library_.get());
  }

  std::unique_ptr<kxzel::QPxiLibrary> library_;
  std::unique_ptr<kxzel::PxiDeviceManager> manager_;
  std::unique_ptr<kxzel::PluginAliasStack> stack_;
  kxzel::DeviceInfo deviceA_;
  kxzel::DeviceInfo deviceB_;
};

}  // namespace kxaliastest
