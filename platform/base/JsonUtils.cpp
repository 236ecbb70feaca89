#include "platform/base/JsonUtils.h"

#include <cstring>
#include <new>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxjsonlh {

namespace {

// The tag without cJSON's reference and constant-key flags.
int typeTag(const cJSON* item) { return item->type & 0xFF; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool keysEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (asciiLower(*a) != asciiLower(*b)) return false;
  }
  return *a == *b;
}

const cJSON* findMemberNoCase(const cJSON* object, const char* key) {
  for (const cJSON* member = object->child; member != nullptr; member = member->next) {
    if (keysEqualNoCase(member->string, key)) return member;
  }
  return nullptr;
}

JsonPtr owned(cJSON* item) {
  if (item == nullptr) throw std::bad_alloc();
  return JsonPtr(item);
}

// Text after the first complete value is ignored, as the JSON library does:
// descriptors written by callers may carry it.
JsonPtr parseText(const char* text) {
  cJSON* root = text != nullptr ? cJSON_Parse(text) : nullptr;
  if (root == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsInvalidJSON);
  return JsonPtr(root);
}

bool stringsEqual(const cJSON* a, const cJSON* b) {
  const char* sa = getCString(a);
  const char* sb = getCString(b);
  return std::strcmp(sa, sb) == 0;
}

// Every member of `from` has a member of `in` with the same key (ignoring case)
// and an equal value.
bool membersFoundIn(const cJSON* from, const cJSON* in) {
  for (const cJSON* member = from->child; member != nullptr; member = member->next) {
    const cJSON* other = findMemberNoCase(in, member->string);
    if (other == nullptr || !equals(member, other)) return false;
  }
  return true;
}

size_t countChildren(const cJSON* item) {
  size_t n = 0;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) ++n;
  return n;
}

}  // namespace

JsonPtr parseOrThrow(const char* text) { return parseText(text); }

JsonPtr parseOrThrow(const std::string& text) { return parseText(text.c_str()); }

bool isNumber(const cJSON* item) noexcept { return cJSON_IsNumber(item) != 0; }
bool isString(const cJSON* item) noexcept { return cJSON_IsString(item) != 0; }
bool isBool(const cJSON* item) noexcept { return cJSON_IsBool(item) != 0; }
bool isObject(const cJSON* item) noexcept { return cJSON_IsObject(item) != 0; }
bool isArray(const cJSON* item) noexcept { return cJSON_IsArray(item) != 0; }

void requireObject(const cJSON* item) {
  if (!isObject(item)) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsNotAnObject);
}

void requireArray(const cJSON* item) {
  if (!isArray(item)) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsNotAnArray);
}

void requireString(const cJSON* item) {
  if (!isString(item) || item->valuestring == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsTypeMismatch);
}

void requireNumber(const cJSON* item) {
  if (!isNumber(item)) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsTypeMismatch);
}

void requireBool(const cJSON* item) {
  if (!isBool(item)) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsTypeMismatch);
}

cJSON* getItemOrThrow(const cJSON* object, const char* key) {
  requireObject(object);
  const cJSON* member = findMemberNoCase(object, key);
  if (member == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, jsonErrorsObjectItemNotFound);
  return const_cast<cJSON*>(member);
}

std::string getStdString(const cJSON* item) { return std::string(getCString(item)); }

const char* getCString(const cJSON* item) {
  requireString(item);
  return item->valuestring;
}

bool getBool(const cJSON* item) {
  requireBool(item);
  return cJSON_IsTrue(item) != 0;
}

std::string printFormatted(const cJSON* item) {
  std::unique_ptr<char, void (*)(void*)> text(cJSON_Print(item), &cJSON_free);
  if (text == nullptr) throw std::bad_alloc();
  return std::string(text.get());
}

JsonPtr createObject() { return owned(cJSON_CreateObject()); }

JsonPtr createNumber(double value) { return owned(cJSON_CreateNumber(value)); }

JsonPtr createString(const char* text) {
  // cJSON reports a NULL text like an allocation failure; tell the two apart.
  if (text == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_invalidParameter);
  return owned(cJSON_CreateString(text));
}

JsonPtr createStringFromStd(const std::string& text) { return createString(text.c_str()); }

JsonPtr duplicate(const cJSON* item) {
  if (item == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_invalidParameter);
  return owned(cJSON_Duplicate(item, 1));
}

void addItemToObject(cJSON* object, const char* key, JsonPtr item) {
  requireObject(object);
  if (key == nullptr || item == nullptr) KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_invalidParameter);
  // With valid arguments cJSON fails only when it cannot copy the key.
  if (!cJSON_AddItemToObject(object, key, item.get())) throw std::bad_alloc();
  item.release();
}

bool equals(const cJSON* a, const cJSON* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const int tag = typeTag(a);
  if (tag != typeTag(b)) return false;
  switch (tag) {
    case cJSON_False:
    case cJSON_True:
    case cJSON_NULL:
      return true;
    case cJSON_Number:
      return a->valuedouble == b->valuedouble;
    case cJSON_String:
      return stringsEqual(a, b);
    case cJSON_Array:
      return arraysEqual(a, b);
    case cJSON_Object:
      return objectsEqual(a, b);
    default:
      return false;  // raw or invalid items never come from parsing
  }
}

bool arraysEqual(const cJSON* a, const cJSON* b) {
  requireArray(a);
  requireArray(b);
  const cJSON* x = a->child;
  const cJSON* y = b->child;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (!equals(x, y)) return false;
  }
  return x == nullptr && y == nullptr;
}

bool objectsEqual(const cJSON* a, const cJSON* b) {
  requireObject(a);
  requireObject(b);
  if (a == b) return true;
  // Matched both ways: with keys that differ only in case, one-way matching would
  // call {"a":1,"A":1} equal to {"a":1,"B":2}.
  return countChildren(a) == countChildren(b) && membersFoundIn(a, b) && membersFoundIn(b, a);
}

}  // namespace kxjsonlh
