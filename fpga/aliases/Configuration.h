// The alias file's JSON document: one entry per device under its persistent token, loaded
// under the file lock, merged with the devices present now and written back when it changed.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/JsonUtils.h"

namespace kxjsonconfig {

class LockableFile;
class DeviceIteratorInterface;
class ConfigurationData;

constexpr uint32_t kCurrentVersion = 1;
constexpr uint32_t kOldestCompatibleVersion = 1;

// Codes of the translator's configuration errors.
constexpr int32_t kErrorFileTooNewForSoftware = static_cast<int32_t>(0xBFFA917Du);
constexpr int32_t kErrorSoftwareTooNewForFile = static_cast<int32_t>(0xBFFA917Eu);
constexpr int32_t kErrorDeviceEntryNotFound = static_cast<int32_t>(0xBFFA917Fu);

enum AttributeKind : int32_t { kRuntimeAttributes = 0, kPersistentAttributes = 1 };

class DeviceEntry {
 public:
  DeviceEntry(std::string token, cJSON* persistent, cJSON* runtime)
      : token_(std::move(token)), persistent_(persistent), runtime_(runtime) {}

  cJSON* getJson(int32_t kind) const;
  std::optional<std::string> getStringAttribute(const char* name, int32_t kind) const;
  std::optional<bool> getBoolAttribute(const char* name, int32_t kind) const;

  bool operator==(const DeviceEntry& other) const;
  bool operator!=(const DeviceEntry& other) const { return !(*this == other); }

 private:
  std::string token_;
  cJSON* persistent_;
  cJSON* runtime_;
};

class ConfigurationData {
 public:
  using EntryMap = std::map<std::string, std::shared_ptr<DeviceEntry>>;

  ConfigurationData();
  ConfigurationData(const ConfigurationData& other);
  ConfigurationData& operator=(const ConfigurationData&) = delete;
  ConfigurationData* clone() const { return new ConfigurationData(*this); }

  cJSON* getDocument() const { return document_.get(); }
  cJSON* getJson(int32_t kind) const;
  std::shared_ptr<DeviceEntry> findEntry(const std::string& token) const;
  std::shared_ptr<DeviceEntry> getEntry(const std::string& token) const;
  void addEntry(const std::string& token, kxjsonlh::JsonPtr persistent, kxjsonlh::JsonPtr runtime);
  void removeEntry(const std::string& token);
  const EntryMap& entries() const { return entries_; }

 private:
  kxjsonlh::JsonPtr document_;
  kxjsonlh::JsonPtr runtime_;
  EntryMap entries_;
};

class UpdateableInterface {
 public:
  virtual void update(const ConfigurationData& data) = 0;
  virtual ~UpdateableInterface() = default;
};

class AttributeProviderInterface {
 public:
  virtual ~AttributeProviderInterface() = default;
  virtual void provideAttributes(DeviceIteratorInterface* iterator, ConfigurationData& data,
                                 cJSON* persistent, cJSON* runtime) = 0;
};

kxjsonlh::JsonPtr createDefaultDocument();
void checkVersion(const cJSON* document);

// The steps of a load that touch no file, so that they can be exercised on their own:
// the document of a non-empty file text (parsed and version-checked), and the merge of a
// document with the present devices into fresh data.
kxjsonlh::JsonPtr parseDocument(const std::string& text);
void mergeDocument(ConfigurationData& data, const cJSON* document, DeviceIteratorInterface* iterator,
                   AttributeProviderInterface* provider);

using TextPtr = std::unique_ptr<char, void (*)(void*)>;
// The indented text of the document, as cJSON_Print gives it; `sizeHint` is the expected size.
TextPtr printDocument(const cJSON* document, size_t sizeHint);

class Configuration {
 public:
  Configuration(LockableFile& file, DeviceIteratorInterface* iterator, AttributeProviderInterface* provider,
                UpdateableInterface* listener = nullptr);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  ConfigurationData& getData() { return *data_; }
  const ConfigurationData& getData() const { return *data_; }
  // The data itself, to be read after this configuration is gone; no one changes it meanwhile.
  std::shared_ptr<const ConfigurationData> shareData() const { return data_; }
  void commit();

 private:
  void load(DeviceIteratorInterface* iterator, AttributeProviderInterface* provider);

  std::shared_ptr<ConfigurationData> data_;
  LockableFile& file_;
  LockableFile& lock_;
  kxjsonlh::JsonPtr lastFileDocument_;
  TextPtr lastWritten_{nullptr, &cJSON_free};
  size_t textSizeHint_ = 0;
  UpdateableInterface* listener_;
};

}  // namespace kxjsonconfig
