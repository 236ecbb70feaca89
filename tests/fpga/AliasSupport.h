// Shared pieces of the alias-file suites: a scripted device iterator, JSON helpers and a
// fixture with the alias folder inside the simulated driver's root.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fpga/DiscoverySupport.h"
#include "fpga/atomiczelddk/jsonconfig/Configuration.h"
#include "fpga/atomiczelddk/jsonconfig/DeviceIterator.h"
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

}  // namespace kxaliastest
