// Fuzzes the alias file's document as a load reads it, without the file: parse and version
// rules, the merge with a fixed set of present devices, the alias of every entry, a copy,
// and the change set against a fixed document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "fpga/aliases/AliasAttributeProvider.h"
#include "fpga/aliases/Configuration.h"
#include "fpga/aliases/DeviceIterator.h"
#include "fpga/aliases/SynchronizedConfiguration.h"

namespace {

const char* const kPresent[] = {"Model=KX PXIe-7402;Chassis=1;Slot=2",
                                "Model=KX PXIe-7402;PCISlotPath=0000:03:00.0"};

class PresentDevices : public kxjsonconfig::DeviceIteratorInterface {
 public:
  void getBusPropertyString(const char*, std::string& out) override { out.clear(); }
  bool getBusPropertyU32(const char*, uint32_t* out) override { return *out = 0, true; }
  void getDevicePropertyString(const char*, std::string& out) override { out.clear(); }
  bool getDevicePropertyU32(const char*, uint32_t* out) override { return *out = 0, true; }
  std::string getInterfacePath() override { return std::string(); }
  std::string getPersistentToken() override { return kPresent[index_]; }
  std::string getDeviceName() override { return std::string(); }
  void next() override { ++index_; }
  bool isEnd() override { return index_ >= sizeof kPresent / sizeof kPresent[0]; }

 private:
  size_t index_ = 0;
};

class NoAlias : public kxjsonconfig::AliasFactoryInterface {
 public:
  std::string createAlias(kxjsonconfig::DeviceIteratorInterface*, kxjsonconfig::ConfigurationData&) override {
    return std::string();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* copy = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (copy == nullptr) return 0;
  if (size > 0) std::memcpy(copy, data, size);
  const std::string text(copy, size);
  std::free(copy);

  static const kxjsonconfig::ConfigurationData fixed = [] {
    kxjsonconfig::ConfigurationData base;
    kxjsonconfig::mergeDocument(
        base,
        kxjsonconfig::parseDocument("{\"version\":1,\"devices\":{\"" + std::string(kPresent[0]) +
                                    "\":{\"alias\":\"a\"},\"gone\":{\"alias\":\"g\"}}}")
            .get(),
        nullptr, nullptr);
    return kxjsonconfig::ConfigurationData(base);
  }();

  NoAlias factory;
  kxjsonconfig::AliasAttributeProvider provider(factory);
  try {
    kxjsonlh::JsonPtr document = kxjsonconfig::parseDocument(text);
    kxjsonconfig::ConfigurationData merged;
    PresentDevices present;
    kxjsonconfig::mergeDocument(merged, document.get(), &present, &provider);
    // Every present device has an entry after a successful merge.
    for (const char* token : kPresent) {
      if (merged.findEntry(token) == nullptr) std::abort();
    }
    for (const auto& entry : merged.entries()) {
      try {
        (void)entry.second->getStringAttribute("alias", kxjsonconfig::kPersistentAttributes);
      } catch (const std::exception&) {
      }
    }
    kxjsonconfig::ConfigurationData copy(merged);
    if (copy.entries().size() != merged.entries().size()) std::abort();
    if (!kxjsonlh::equals(copy.getDocument(), merged.getDocument())) std::abort();
    const kxjsonconfig::ChangeSet changes = kxjsonconfig::diffConfigurations(fixed, copy);
    (void)changes;
    if (!kxjsonconfig::diffConfigurations(copy, merged).empty()) std::abort();
  } catch (const std::exception&) {
    // Bad documents are refused with an error; that is the expected outcome for most inputs.
  }
  return 0;
}
