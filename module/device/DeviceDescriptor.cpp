/*
 * Parses the JSON device descriptor into a tree and answers typed key lookups from it, and turns a
 * subsystem-instance text into its type. Every accessor goes through the same typed member lookup,
 * so a missing tree, a missing key and a value of the wrong JSON type all fall back to the same
 * default (NULL, "", 0 or false). Child entries are read the same way from the "childrenDevices"
 * array.
 */
#include "module/device/DeviceDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"

namespace kx7402hal {

namespace {

constexpr const char* kInvalidInstance = "invalid SubsystemInstance type!";

bool startsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The member `key` of an object, when it has the JSON type asked for.
const cJSON* member(const cJSON* object, const char* key, bool (*hasType)(const cJSON*)) {
  // A missing tree or a non-object gives nullptr here, and the cJSON type tests return false for a
  // NULL item, so an absent key and a wrongly typed value end the same way.
  if (object == nullptr || !cJSON_IsObject(object)) return nullptr;
  const cJSON* item = cJSON_GetObjectItem(object, key);
  return hasType(item) ? item : nullptr;
}

bool isText(const cJSON* item) { return cJSON_IsString(item) && item->valuestring != nullptr; }
bool isObjectItem(const cJSON* item) { return cJSON_IsObject(item); }
bool isArrayItem(const cJSON* item) { return cJSON_IsArray(item); }
bool isNumberItem(const cJSON* item) { return cJSON_IsNumber(item); }

const char* textMember(const cJSON* object, const char* key) {
  const cJSON* item = member(object, key, isText);
  return item == nullptr ? nullptr : item->valuestring;
}

}  // namespace

SubsystemInstanceType subsystemInstanceTypeFromText(const char* text) {
  const size_t length = strlen(text);
  // Texts of two characters or fewer can be neither "none" nor a prefix of three characters, so
  // they are rejected before any comparison.
  if (length <= 2) throw std::runtime_error(kInvalidInstance);
  if (strcmp(text, "none") == 0) return kSubsystemInstanceNone;
  SubsystemInstanceType type;
  if (startsWith(text, "ai/")) {
    type = kSubsystemInstanceAI;
  } else if (startsWith(text, "ao/")) {
    type = kSubsystemInstanceAO;
  } else {
    throw std::runtime_error(kInvalidInstance);
  }
  // A bare prefix such as "ai/" stands for instance 0.
  if (length == 3) return type;
  const char* number = text + 3;
  char* end = nullptr;
  errno = 0;
  // errno is cleared first so that ERANGE below can only come from this conversion. For "ao/0" the
  // digits end at the terminator, index is 0, and kSubsystemInstanceAO is returned. "ao/x"
  // converts nothing and throws, while "ao/5" parses but raises -52005.
  const unsigned long index = strtoul(number, &end, 10);
  // Nothing converted (end at the start) also leaves characters over.
  if (end == number || *end != '\0') throw std::runtime_error(kInvalidInstance);
  // A module has one instance of each side.
  if (index != 0 || errno == ERANGE) KXHAL_RAISE(kxapalerr_invalidParameter);
  return type;
}

int32_t decimalFromText(const char* text) {
  if (text == nullptr) return 0;
  // Conversion stops at the first non-digit, so "12abc" gives 12. The long result is narrowed to
  // 32 bits.
  return static_cast<int32_t>(strtol(text, nullptr, 10));
}

DeviceDescriptor::DeviceDescriptor(const char* json) {
  // cJSON_Parse returns NULL for text it cannot parse, which leaves the tree empty.
  if (json != nullptr) tree_.reset(cJSON_Parse(json));
}

const char* DeviceDescriptor::text(const char* key) const { return textMember(tree_.get(), key); }

std::string DeviceDescriptor::textOr(const char* key, const char* fallback) const {
  const char* value = text(key);
  return value != nullptr ? value : fallback;
}

bool DeviceDescriptor::flag(const char* key) const {
  const char* value = text(key);
  return value != nullptr && strcmp(value, "true") == 0;
}

int32_t DeviceDescriptor::decimal(const char* key) const { return decimalFromText(text(key)); }

std::string DeviceDescriptor::nestedResourceName(const char* key) const {
  const char* value = textMember(member(tree_.get(), key, isObjectItem), "resourceName");
  return value != nullptr ? value : "";
}

std::vector<DeviceDescriptor::Child> DeviceDescriptor::children() const {
  std::vector<Child> out;
  const cJSON* list = member(tree_.get(), "childrenDevices", isArrayItem);
  if (list == nullptr) return out;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, list) {
    if (!cJSON_IsObject(element)) continue;
    const char* name = textMember(element, "resourceName");
    // An element that is an object but has no string "resourceName" fails the whole list with
    // -52003 and does not skip that element.
    if (name == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
    Child child;
    child.resourceName = name;
    // pid is stored as a decimal string and slotNumber as a JSON number, so each is read in its
    // own way. An absent value gives 0 for both.
    child.pid = decimalFromText(textMember(element, "pid"));
    const cJSON* slot = member(element, "slotNumber", isNumberItem);
    child.slotNumber = slot != nullptr ? slot->valueint : 0;
    out.push_back(std::move(child));
  }
  return out;
}

}  // namespace kx7402hal
