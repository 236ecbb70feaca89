/*
 * Keeps the attribute map ordered by id and then by case-insensitive name, and raises the
 * registry's codes on duplicate or missing keys.
 */
#include "fpga/attributes/AttributeRegistry.h"

#include "platform/base/Text.h"

namespace atat {

int AttributeRegistry::KeyLess::compare(uint32_t idA, const char* a, size_t lengthA, uint32_t idB,
                                        const char* b, size_t lengthB) {
  // Ids order first: (3, "b") comes before (4, "A"), and (5, "Ch0") equals (5, "ch0").
  if (idA != idB) return idA < idB ? -1 : 1;
  return kxzel::compareUtf8CaseInsensitive(a, a + lengthA, b, b + lengthB);
}

void AttributeRegistry::setDirty(bool dirty) {
  for (auto& entry : attributes_) entry.second->setDirty(dirty);
}

// False for an empty registry, true as soon as any attribute is dirty.
bool AttributeRegistry::isDirty() const {
  for (const auto& entry : attributes_) {
    if (entry.second->isDirty()) return true;
  }
  return false;
}

void AttributeRegistry::add(iattr::AttributeBaseInterface& attribute) {
  const KeyView key = viewOf(attribute.getId(), attribute.getChannelName());
  const auto at = attributes_.lower_bound(key);
  // lower_bound gives the first key not below this one; it is a duplicate when this key is not
  // below it either.
  if (at != attributes_.end() && !KeyLess()(key, at->first)) {
    raiseForAttribute(internalErrorCode_, &kSiteRegistryDuplicate, key.id, key.name,
                      "The attribute id was already added to the attribute registry.");
  }
  attributes_.emplace_hint(at, Key{key.id, std::string(key.name, key.length)}, &attribute);
}

iattr::AttributeBaseInterface& AttributeRegistry::find(uint32_t id, const char* channelName) const {
  const KeyView key = viewOf(id, channelName);
  const auto at = attributes_.lower_bound(key);
  if (at == attributes_.end() || KeyLess()(key, at->first)) {
    raiseForAttribute(missingCode_, &kSiteRegistryMissing, key.id, key.name);
  }
  return *at->second;
}

}  // namespace atat
