/*
 * Holds a configuration as a cJSON document whose "devices" object keeps each device's persistent
 * attributes under its token. Beside it is a runtime object with the same keys, and a map from
 * each token to a DeviceEntry pointing at both members. Configuration locks the file when
 * constructed and keeps it locked until destroyed. It reads and version-checks the text, or starts
 * from a default document when the file is empty, merges in the devices the iterator reports, and
 * commits. commit writes only when the document differs from the file's last content, then
 * notifies the listener.
 */
#include "fpga/aliases/Configuration.h"

#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "fpga/aliases/DeviceIterator.h"
#include "platform/base/LockableFile.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "platform/error/Trace.h"

namespace kxjsonconfig {

namespace {

// The sites of these errors are fixed values of their detail.
const kxerr_SourceLocation kSiteAddEntry = {"ConfigurationData.cpp", 37, KXAPAL_COMPONENT,
                                            "kxapalerr_objectNameCollision"};
const kxerr_SourceLocation kSiteRemoveEntry = {"ConfigurationData.cpp", 59, KXAPAL_COMPONENT,
                                               "kxmxl::kErrorDeviceEntryNotFound"};
const kxerr_SourceLocation kSiteGetEntry = {"ConfigurationData.cpp", 86, KXAPAL_COMPONENT,
                                            "kxmxl::kErrorDeviceEntryNotFound"};
const kxerr_SourceLocation kSiteSoftwareTooNew = {"ConfigurationHelper.cpp", 62, KXAPAL_COMPONENT,
                                                  "kxmxl::kErrorSoftwareTooNewForFile"};
const kxerr_SourceLocation kSiteFileTooNew = {"ConfigurationHelper.cpp", 68, KXAPAL_COMPONENT,
                                              "kxmxl::kErrorFileTooNewForSoftware"};

// Throws the code at the given site, with the token attached as usage data for the message.
[[noreturn]] void raiseForToken(int32_t code, const kxerr_SourceLocation* site, const std::string& token) {
  kxerr::throwAtSite(code, site, [&](kxerr_Status& status) {
    kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal)
        .addUsageString("kUsageTypeToken", token.c_str());
  });
}

// Attaches the file's version together with the newest and oldest versions this software supports.
[[noreturn]] void raiseForVersion(int32_t code, const kxerr_SourceLocation* site, uint32_t version) {
  kxerr::throwAtSite(code, site, [&](kxerr_Status& status) {
    kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal)
        .addUsageUInt32("kUsageTypeFileVersion", version)
        .addUsageUInt32("kUsageTypeSupportedVersion", kCurrentVersion)
        .addUsageUInt32("kUsageTypeOldestCompatibleVersion", kOldestCompatibleVersion);
  });
}

// Tokens are keys of their own: two that differ only in letter case are two devices, so they
// are matched byte for byte, unlike the names of members.
cJSON* exactMember(const cJSON* object, const std::string& token) {
  if (object == nullptr) return nullptr;
  for (cJSON* child = object->child; child != nullptr; child = child->next) {
    // Members without a name are skipped. The comparison is case-sensitive, unlike
    // cJSON_GetObjectItem.
    if (child->string != nullptr && token == child->string) return child;
  }
  return nullptr;
}

void deleteExactMember(cJSON* object, const std::string& token) {
  // Detaching first keeps the parent's member list linked. A missing member is left alone.
  if (cJSON* member = exactMember(object, token)) cJSON_Delete(cJSON_DetachItemViaPointer(object, member));
}

}  // namespace

TextPtr printDocument(const cJSON* document, size_t sizeHint) {
  // A buffer a little larger than the last text usually holds the new one, which spares the
  // growing copies; the text is the same either way.
  if (sizeHint != 0 && sizeHint < static_cast<size_t>(INT_MAX / 2)) {
    // Example: a hint of 8000 gives 8000 + 1000 + 256 = 9256 bytes. The INT_MAX / 2 bound keeps
    // this size within int.
    const size_t size = sizeHint + sizeHint / 8 + 256;
    TextPtr buffer(static_cast<char*>(cJSON_malloc(size)), &cJSON_free);
    // If the preallocated print fails, for instance because the buffer is too small, the buffer is
    // freed and the code falls back to cJSON_Print.
    if (buffer != nullptr &&
        cJSON_PrintPreallocated(const_cast<cJSON*>(document), buffer.get(), static_cast<int>(size), 1))
      return buffer;
  }
  TextPtr text(cJSON_Print(document), &cJSON_free);
  // cJSON_Print returns null when allocation fails, which is reported as bad_alloc.
  if (text == nullptr) throw std::bad_alloc();
  return text;
}

// ---- DeviceEntry ----

cJSON* DeviceEntry::getJson(int32_t kind) const {
  if (kind == kRuntimeAttributes) return runtime_;
  if (kind == kPersistentAttributes) return persistent_;
  // Any other kind gives null, which cJSON_GetObjectItem treats as having no members, so the
  // attribute getters return nullopt.
  return nullptr;
}

std::optional<std::string> DeviceEntry::getStringAttribute(const char* name, int32_t kind) const {
  const cJSON* member = cJSON_GetObjectItem(getJson(kind), name);
  if (member == nullptr) return std::nullopt;
  // A member present with another type is an error rather than an absent value.
  if (!cJSON_IsString(member) || member->valuestring == nullptr)
    KXERR_RAISE(KXAPAL_COMPONENT, kxjsonlh::jsonErrorsTypeMismatch);
  return std::string(member->valuestring);
}

std::optional<bool> DeviceEntry::getBoolAttribute(const char* name, int32_t kind) const {
  const cJSON* member = cJSON_GetObjectItem(getJson(kind), name);
  if (member == nullptr) return std::nullopt;
  return kxjsonlh::getBool(member);
}

bool DeviceEntry::operator==(const DeviceEntry& other) const {
  // Compares printed text, so two entries holding the same attributes in different member order
  // are unequal.
  return token_ == other.token_ &&
         kxjsonlh::printFormatted(runtime_) == kxjsonlh::printFormatted(other.runtime_) &&
         kxjsonlh::printFormatted(persistent_) == kxjsonlh::printFormatted(other.persistent_);
}

// ---- ConfigurationData ----

ConfigurationData::ConfigurationData()
    : document_(createDefaultDocument()), runtime_(kxjsonlh::createObject()) {}

// Both trees are copied and entries_ is rebuilt to point into the copies, because the other
// object's entries point into its own trees.
ConfigurationData::ConfigurationData(const ConfigurationData& other)
    : document_(kxjsonlh::duplicate(other.document_.get())),
      runtime_(kxjsonlh::duplicate(other.runtime_.get())) {
  cJSON* devices = getJson(kPersistentAttributes);
  // Both trees list the devices in the same order, so the next runtime member is tried first:
  // a copy of a large configuration stays linear.
  cJSON* next = runtime_->child;
  for (cJSON* member = devices->child; member != nullptr; member = member->next) {
    const std::string token = member->string;
    // A repeated token keeps the entry of its first member.
    if (entries_.count(token) != 0) continue;
    // Example: with devices a, b, c and runtime members a, b, c, every lookup hits next and no
    // scan runs. When the order differs, the code falls back to a full scan.
    cJSON* runtime = next != nullptr && next->string != nullptr && token == next->string
                         ? next
                         : exactMember(runtime_.get(), token);
    if (runtime != nullptr) next = runtime->next;
    // Every persistent device must have a runtime member.
    if (runtime == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxjsonlh::jsonErrorsObjectItemNotFound);
    entries_.emplace(token, std::make_shared<DeviceEntry>(token, member, runtime));
  }
}

cJSON* ConfigurationData::getJson(int32_t kind) const {
  if (kind == kRuntimeAttributes) return runtime_.get();
  // The persistent kind resolves to the document's "devices" member, looked up on each call.
  if (kind == kPersistentAttributes) return kxjsonlh::getItemOrThrow(document_.get(), "devices");
  return nullptr;
}

std::shared_ptr<DeviceEntry> ConfigurationData::findEntry(const std::string& token) const {
  const auto found = entries_.find(token);
  // findEntry gives null for an unknown token, while getEntry raises instead.
  return found == entries_.end() ? nullptr : found->second;
}

std::shared_ptr<DeviceEntry> ConfigurationData::getEntry(const std::string& token) const {
  auto entry = findEntry(token);
  if (entry == nullptr) raiseForToken(kErrorDeviceEntryNotFound, &kSiteGetEntry, token);
  return entry;
}

void ConfigurationData::addEntry(const std::string& token, kxjsonlh::JsonPtr persistent,
                                 kxjsonlh::JsonPtr runtime) {
  // A duplicate token is rejected before anything changes.
  if (entries_.count(token) != 0) raiseForToken(kxapalerr_objectNameCollision, &kSiteAddEntry, token);
  cJSON* devices = getJson(kPersistentAttributes);
  // The entry points at both objects before they move into the trees.
  auto entry = std::make_shared<DeviceEntry>(token, persistent.get(), runtime.get());
  auto slot = entries_.emplace(token, entry).first;
  try {
    kxjsonlh::addItemToObject(devices, token.c_str(), std::move(persistent));
    try {
      kxjsonlh::addItemToObject(runtime_.get(), token.c_str(), std::move(runtime));
    } catch (...) {
      // Undoes the persistent member so the two trees and the map stay in step.
      deleteExactMember(devices, token);
      throw;
    }
  } catch (...) {
    // Any failure removes the map slot as well, so no entry is left without its members.
    entries_.erase(slot);
    throw;
  }
}

void ConfigurationData::removeEntry(const std::string& token) {
  // An unknown token raises before either tree is touched.
  if (entries_.erase(token) == 0) raiseForToken(kErrorDeviceEntryNotFound, &kSiteRemoveEntry, token);
  deleteExactMember(getJson(kPersistentAttributes), token);
  deleteExactMember(runtime_.get(), token);
}

// ---- document ----

kxjsonlh::JsonPtr createDefaultDocument() {
  kxjsonlh::JsonPtr document = kxjsonlh::createObject();
  // A new document declares the current and oldest compatible versions, with an empty "devices"
  // object.
  kxjsonlh::addItemToObject(document.get(), "version", kxjsonlh::createNumber(kCurrentVersion));
  kxjsonlh::addItemToObject(document.get(), "oldest_compatible_version",
                            kxjsonlh::createNumber(kOldestCompatibleVersion));
  kxjsonlh::addItemToObject(document.get(), "devices", kxjsonlh::createObject());
  return document;
}

void checkVersion(const cJSON* document) {
  kxjsonlh::requireObject(document);
  // Without oldest_compatible_version, the file's own version serves as the oldest. Example:
  // {version 2, oldest 1} passes with both constants at 1, while {version 3} gives oldest 3 > 1
  // and fails as too new.
  const uint32_t oldest = cJSON_GetObjectItem(document, "oldest_compatible_version") != nullptr
                              ? kxjsonlh::getUInt32(document, "oldest_compatible_version")
                              : kxjsonlh::getUInt32(document, "version");
  const uint32_t version = kxjsonlh::getUInt32(document, "version");
  if (version < kOldestCompatibleVersion)
    raiseForVersion(kErrorSoftwareTooNewForFile, &kSiteSoftwareTooNew, version);
  // The error reports the file's version, not its oldest compatible one.
  if (kCurrentVersion < oldest) raiseForVersion(kErrorFileTooNewForSoftware, &kSiteFileTooNew, version);
}

kxjsonlh::JsonPtr parseDocument(const std::string& text) {
  kxjsonlh::JsonPtr document = kxjsonlh::parseOrThrow(text);
  checkVersion(document.get());
  return document;
}

void mergeDocument(ConfigurationData& data, const cJSON* document, DeviceIteratorInterface* iterator,
                   AttributeProviderInterface* provider) {
  const cJSON* devices = kxjsonlh::getItemOrThrow(document, "devices");
  kxjsonlh::requireObject(devices);
  // First pass: each stored device gets a fresh empty runtime object, and the provider is called
  // without an iterator. A token repeated in the file raises objectNameCollision.
  for (const cJSON* member = devices->child; member != nullptr; member = member->next) {
    kxjsonlh::JsonPtr persistent = kxjsonlh::duplicate(member);
    kxjsonlh::JsonPtr runtime = kxjsonlh::createObject();
    if (provider != nullptr) provider->provideAttributes(nullptr, data, persistent.get(), runtime.get());
    data.addEntry(member->string, std::move(persistent), std::move(runtime));
  }
  // Without an iterator, only the file's devices are present.
  if (iterator == nullptr) return;
  for (; !iterator->isEnd(); iterator->next()) {
    const std::string token = iterator->getPersistentToken();
    kxjsonlh::JsonPtr persistent;
    // Second pass: a known device is rebuilt from the file's stored member, so attributes the
    // first pass gave it are replaced. A new device starts empty.
    const bool known = data.findEntry(token) != nullptr;
    if (known) {
      const cJSON* stored = exactMember(devices, token);
      if (stored == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxjsonlh::jsonErrorsObjectItemNotFound);
      persistent = kxjsonlh::duplicate(stored);
    } else {
      persistent = kxjsonlh::createObject();
    }
    kxjsonlh::JsonPtr runtime = kxjsonlh::createObject();
    if (provider != nullptr) provider->provideAttributes(iterator, data, persistent.get(), runtime.get());
    // Removed first because addEntry refuses a token already present.
    if (known) data.removeEntry(token);
    data.addEntry(token, std::move(persistent), std::move(runtime));
  }
}

// ---- Configuration ----

Configuration::Configuration(LockableFile& file, DeviceIteratorInterface* iterator,
                             AttributeProviderInterface* provider, UpdateableInterface* listener)
    : data_(std::make_shared<ConfigurationData>()), file_(file), lock_(file), listener_(listener) {
  // The file is locked before the load. Since a failed constructor never runs the destructor, the
  // lock is released here before rethrowing.
  lock_.lock();
  try {
    load(iterator, provider);
  } catch (...) {
    lock_.unlock();
    throw;
  }
}

Configuration::~Configuration() {
  lastFileDocument_.reset();
  // data_ itself may outlive this object through shareData.
  lock_.unlock();
}

void Configuration::load(DeviceIteratorInterface* iterator, AttributeProviderInterface* provider) {
  try {
    std::string text;
    file_.read(text);
    // The file's size is the first hint for printDocument.
    textSizeHint_ = text.size();
    // The merge copies what it takes, so the parsed document itself is kept as the file's.
    kxjsonlh::JsonPtr fresh;
    // A non-empty file's parsed document is kept so the first commit can compare without parsing
    // again. For an empty file it stays null, so the first commit always writes.
    if (!text.empty()) {
      lastFileDocument_ = parseDocument(text);
    } else {
      fresh = createDefaultDocument();
    }
    mergeDocument(*data_, fresh != nullptr ? fresh.get() : lastFileDocument_.get(), iterator, provider);
    // Writes only if the merge changed the document.
    commit();
  } catch (const std::exception& error) {
    // Exceptions not derived from std::exception pass through without a trace.
    static const kxapal_TraceLocation site = {"Configuration.cpp", 59, "\n"};
    kxapal_trace(0x4000, &site, "Fatal configuration error! %s", error.what());
    throw;
  }
}

void Configuration::commit() {
  // What was written last is parsed back only when a second commit needs to compare with it:
  // most configurations are committed once, and a copy of a large document costs more.
  if (lastFileDocument_ == nullptr && lastWritten_ != nullptr)
    lastFileDocument_ = kxjsonlh::parseOrThrow(lastWritten_.get());
  // An equal document means no write and no listener call.
  if (lastFileDocument_ != nullptr && kxjsonlh::equals(lastFileDocument_.get(), data_->getDocument())) return;
  TextPtr text = printDocument(data_->getDocument(), textSizeHint_);
  const size_t size = std::strlen(text.get());
  file_.write(text.get(), text.get() + size);
  // The file now holds lastWritten_, which is parsed back only when needed.
  lastFileDocument_.reset();
  lastWritten_ = std::move(text);
  // The next print's hint is the length of this text.
  textSizeHint_ = size;
  // The listener is told only about real writes.
  if (listener_ != nullptr) listener_->update(*data_);
}

}  // namespace kxjsonconfig
