// A thin layer over cJSON that turns its NULL results into exceptions, so readers
// of JSON documents can chain lookups and type checks without testing each step.
//
// Type and presence errors throw kxerr::Exception with a site detail; allocation
// failures of the library throw std::bad_alloc (reported as -52000 at the boundary).
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kxjsonlh {

// Error constants; several share a code, the site detail names which check failed.
constexpr int32_t jsonErrorsNotAnObject = -52004;
constexpr int32_t jsonErrorsNotAnArray = -52004;
constexpr int32_t jsonErrorsTypeMismatch = -52004;
constexpr int32_t jsonErrorsInvalidJSON = -52005;
constexpr int32_t jsonErrorsObjectItemNotFound = -52006;

struct JsonDeleter {
  void operator()(cJSON* item) const noexcept { cJSON_Delete(item); }
};

// Sole owner of an item tree (get, reset, release); deletes the tree with cJSON_Delete.
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Parses a whole JSON text (trailing white space allowed, nothing else after the
// value). NULL, an empty text or an invalid one throws jsonErrorsInvalidJSON.
JsonPtr parseOrThrow(const char* text);
// The string's characters up to its size; an embedded NUL makes the text invalid.
JsonPtr parseOrThrow(const std::string& text);
inline JsonPtr parseJson(const char* text) { return parseOrThrow(text); }
inline JsonPtr parseJson(const std::string& text) { return parseOrThrow(text); }

// Type tests; NULL is of no type. isBool means true or false.
bool isNumber(const cJSON* item) noexcept;
bool isString(const cJSON* item) noexcept;
bool isBool(const cJSON* item) noexcept;
bool isObject(const cJSON* item) noexcept;
bool isArray(const cJSON* item) noexcept;

void requireObject(const cJSON* item);  // jsonErrorsNotAnObject
void requireArray(const cJSON* item);   // jsonErrorsNotAnArray
void requireString(const cJSON* item);  // jsonErrorsTypeMismatch (also a string without text)
void requireNumber(const cJSON* item);  // jsonErrorsTypeMismatch
void requireBool(const cJSON* item);    // jsonErrorsTypeMismatch

// The named member as an unsigned 32-bit value: missing jsonErrorsObjectItemNotFound, not a
// number jsonErrorsTypeMismatch; out of range a standard numeric overflow; fraction dropped.
uint32_t getUInt32(const cJSON* object, const char* name);

// The first member whose key equals `key` ignoring ASCII letter case. Not an object:
// jsonErrorsNotAnObject (checked before looking); no such member (or a NULL key):
// jsonErrorsObjectItemNotFound.
cJSON* getItemOrThrow(const cJSON* object, const char* key);
inline cJSON* getItemOrThrow(const cJSON* object, const std::string& key) {
  return getItemOrThrow(object, key.c_str());
}

std::string getStdString(const cJSON* item);
const char* getCString(const cJSON* item);  // the item's own text, valid while the item lives
bool getBool(const cJSON* item);

// Indented JSON text of the item.
std::string printFormatted(const cJSON* item);

// New items. A NULL text or item is kxapalerr_invalidParameter (cJSON would report
// it like an allocation failure).
JsonPtr createObject();
JsonPtr createNumber(double value);
JsonPtr createString(const char* text);
JsonPtr createStringFromStd(const std::string& text);
JsonPtr duplicate(const cJSON* item);  // deep copy

// Adds the item under a copy of the key; the object takes the item over only when
// that succeeds (otherwise the item is deleted with the owner that was passed in).
// A target that is not an object: jsonErrorsNotAnObject; a NULL key or item:
// kxapalerr_invalidParameter.
void addItemToObject(cJSON* object, const char* key, JsonPtr item);

// Deep equality: numbers by value, strings byte by byte, arrays in order, objects by
// members matched on keys ignoring ASCII case, in any order.
bool equals(const cJSON* a, const cJSON* b);
bool arraysEqual(const cJSON* a, const cJSON* b);   // both must be arrays
bool objectsEqual(const cJSON* a, const cJSON* b);  // both must be objects

}  // namespace kxjsonlh
