/*
 * Alias tables over kxjsonconfig data. A read-only table either owns a cloned ConfigurationData or
 * shares the data a finished commit leaves behind. A writable table works on a committer's
 * Configuration, which holds the file lock from construction until the committer is destroyed.
 * AliasStorageJsonconfig hands out read-only tables for the cache and committers for changes, and
 * passes change listeners to the watcher. Each alias is the "alias" string in a device's
 * persistent attributes.
 */
#include "fpga/aliases/AliasStorage.h"

#include <new>
#include <utility>

#include "fpga/aliases/ConfigurationChangeWatcher.h"
#include "fpga/aliases/DeviceIterator.h"
#include "fpga/aliases/SynchronizedConfiguration.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

using kxjsonconfig::kPersistentAttributes;

// Example: "Lab-1" equals "lab-1", but strings of different lengths are unequal at once.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// writable_ points at the data only for a writable table. setAlias refuses to write when it is
// null.
AliasStorageDataJsonconfig::AliasStorageDataJsonconfig(kxjsonconfig::ConfigurationData& data, bool writable)
    : data_(data), writable_(writable ? &data : nullptr) {}

std::shared_ptr<AliasStorageDataJsonconfig> AliasStorageDataJsonconfig::readOnly(
    kxjsonconfig::ConfigurationData* owned) {
  // Takes ownership first, so the data is freed even if building the table throws.
  std::unique_ptr<kxjsonconfig::ConfigurationData> holder(owned);
  std::shared_ptr<AliasStorageDataJsonconfig> table(new AliasStorageDataJsonconfig(*owned, false));
  table->owned_ = std::move(holder);
  return table;
}

std::shared_ptr<AliasStorageDataJsonconfig> AliasStorageDataJsonconfig::readOnly(
    std::shared_ptr<const kxjsonconfig::ConfigurationData> shared) {
  if (shared == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_invalidParameter);
  // Never written through: a read-only table has no writable data.
  std::shared_ptr<AliasStorageDataJsonconfig> table(
      new AliasStorageDataJsonconfig(const_cast<kxjsonconfig::ConfigurationData&>(*shared), false));
  // Keeps the shared data alive as long as the table, since data_ refers into it.
  table->shared_ = std::move(shared);
  return table;
}

std::shared_ptr<AliasStorageDataJsonconfig> AliasStorageDataJsonconfig::writable(
    kxjsonconfig::ConfigurationData& data) {
  // The table owns nothing here, so it must not outlive the committer's Configuration that holds
  // the data.
  return std::shared_ptr<AliasStorageDataJsonconfig>(new AliasStorageDataJsonconfig(data, true));
}

std::string AliasStorageDataJsonconfig::getAlias(const std::string& token) {
  const auto entry = data_.findEntry(token);
  // An unknown token and an entry without an alias member both give an empty string. A non-string
  // alias raises a type mismatch.
  if (entry == nullptr) return std::string();
  return entry->getStringAttribute("alias", kPersistentAttributes).value_or(std::string());
}

std::string AliasStorageDataJsonconfig::findTokenByAlias(const std::string& alias) {
  // Scans the entries in token order and returns the first case-insensitive match. For example, a
  // search for "LAB" finds a stored "Lab".
  for (const auto& entry : data_.entries()) {
    const cJSON* member = kxjsonlh::getItemOrThrow(entry.second->getJson(kPersistentAttributes), "alias");
    if (equalsIgnoringAsciiCase(kxjsonlh::getCString(member), alias)) return entry.first;
  }
  return std::string();
}

void AliasStorageDataJsonconfig::setAlias(const std::string& token, const std::string& alias) {
  if (writable_ == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_invalidParameter);
  // getEntry raises kErrorDeviceEntryNotFound for an unknown token, so aliases can only be set on
  // devices already in the configuration.
  cJSON* persistent = writable_->getEntry(token)->getJson(kPersistentAttributes);
  kxjsonlh::getItemOrThrow(persistent, "alias");
  kxjsonlh::JsonPtr value = kxjsonlh::createStringFromStd(alias);
  // Replaced in place, so the member keeps its position in the file.
  if (!cJSON_ReplaceItemInObject(persistent, "alias", value.get())) throw std::bad_alloc();
  // On success the object owns the new string, so the guard lets it go. On failure the guard still
  // frees it.
  value.release();
}

// A deep copy through the ConfigurationData copy constructor, so later writes through this table
// never show in the clone.
std::shared_ptr<IAliasStorageData> AliasStorageDataJsonconfig::clone() { return readOnly(data_.clone()); }

// Building configuration_ locks and loads the file. table_ is declared after it and writes into
// its data.
AutoLockingAliasStorageDataCommitterJsonconfig::AutoLockingAliasStorageDataCommitterJsonconfig(
    kxjsonconfig::LockableFile& file, kxjsonconfig::DeviceIteratorInterface* iterator,
    kxjsonconfig::AttributeProviderInterface* provider)
    : configuration_(file, iterator, provider, nullptr),
      table_(AliasStorageDataJsonconfig::writable(configuration_.getData())) {}

void AliasStorageJsonconfig::addChangeListener(IChangeNotificationHandler* handler) {
  watcher_.addListener(handler);
}

void AliasStorageJsonconfig::removeChangeListener(IChangeNotificationHandler* handler) {
  watcher_.removeListener(handler);
}

std::shared_ptr<IAliasStorageData> AliasStorageJsonconfig::getAliasStorageData() {
  return AliasStorageDataJsonconfig::readOnly(configuration_.getConfigurationData());
}

std::shared_ptr<IAutoLockingAliasStorageDataCommitter> AliasStorageJsonconfig::getAutoLockingCommitter() {
  // The iterator is only used by the Configuration constructor's load, and it is destroyed when
  // this returns.
  std::unique_ptr<kxjsonconfig::DeviceIteratorInterface> iterator(factory_.createIterator());
  return std::make_shared<AutoLockingAliasStorageDataCommitterJsonconfig>(file_, iterator.get(), &provider_);
}

}  // namespace kxzel
