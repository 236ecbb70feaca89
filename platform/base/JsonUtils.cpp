#include "platform/base/JsonUtils.h"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

const cJSON* findMemberExact(const cJSON* object, const char* key) {
  for (const cJSON* member = object->child; member != nullptr; member = member->next) {
    if (member->string != nullptr && std::strcmp(member->string, key) == 0) return member;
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

size_t countChildren(const cJSON* item) {
  size_t n = 0;
  for (const cJSON* c = item->child; c != nullptr; c = c->next) ++n;
  return n;
}

struct NoCaseHash {
  size_t operator()(const char* key) const noexcept {
    size_t h = 1469598103934665603ull;
    for (; *key != '\0'; ++key) h = (h ^ static_cast<unsigned char>(asciiLower(*key))) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  bool operator()(const char* a, const char* b) const noexcept { return keysEqualNoCase(a, b); }
};

// The member of `in` that `member` is compared with: the one with exactly its key, else one
// whose key differs only in case.
class MemberFinder {
 public:
  explicit MemberFinder(const cJSON* in) : in_(in) {
    // Large objects (a configuration file with many devices) get an index, so that comparing
    // two of them does not take quadratic time. The exact keys are one sorted block (the
    // first of equal keys stays first); the folded ones are indexed only when an exact
    // lookup misses, which a copy compared with its changed original rarely needs.
    constexpr size_t kIndexFrom = 16;
    const size_t count = countChildren(in);
    if (count < kIndexFrom) return;
    indexed_ = true;
    exact_.reserve(count);
    for (const cJSON* member = in->child; member != nullptr; member = member->next) {
      if (member->string != nullptr) exact_.emplace_back(member->string, member);
    }
    std::stable_sort(exact_.begin(), exact_.end(),
                     [](const Keyed& x, const Keyed& y) { return x.first < y.first; });
  }
  const cJSON* find(const char* key) const {
    if (key == nullptr) return nullptr;
    if (!indexed_) {
      const cJSON* other = findMemberExact(in_, key);
      return other != nullptr ? other : findMemberNoCase(in_, key);
    }
    const std::string_view wanted(key);
    const auto same = std::lower_bound(exact_.begin(), exact_.end(), wanted,
                                       [](const Keyed& x, std::string_view k) { return x.first < k; });
    if (same != exact_.end() && same->first == wanted) return same->second;
    if (folded_.empty()) {
      folded_.reserve(exact_.size());
      for (const cJSON* member = in_->child; member != nullptr; member = member->next) {
        if (member->string != nullptr) folded_.emplace(member->string, member);
      }
    }
    const auto found = folded_.find(key);
    return found != folded_.end() ? found->second : nullptr;
  }

 private:
  using Keyed = std::pair<std::string_view, const cJSON*>;
  const cJSON* in_;
  bool indexed_ = false;
  std::vector<Keyed> exact_;
  mutable std::unordered_map<const char*, const cJSON*, NoCaseHash, NoCaseEqual> folded_;
};

// Every member of `from` has a member of `in` with the same key and an equal value. The member
// at the same place is taken first when its key is the same: a copy then equals its original
// even with keys that repeat (a file written by another program).
bool membersFoundIn(const cJSON* from, const cJSON* in) {
  std::unique_ptr<MemberFinder> finder;
  bool scanned = false;
  const cJSON* peer = in->child;
  for (const cJSON* member = from->child; member != nullptr;
       member = member->next, peer = peer != nullptr ? peer->next : nullptr) {
    if (peer != nullptr && peer->string != nullptr && member->string != nullptr &&
        std::strcmp(peer->string, member->string) == 0 && equals(member, peer))
      continue;
    if (finder == nullptr && !scanned && member->string != nullptr) {
      // One member out of place (a changed value) is looked up by a scan; indexing waits
      // for a second.
      scanned = true;
      if (const cJSON* other = findMemberExact(in, member->string)) {
        if (!equals(member, other)) return false;
        continue;
      }
    }
    if (finder == nullptr) finder = std::make_unique<MemberFinder>(in);
    const cJSON* other = finder->find(member->string);
    if (other == nullptr || !equals(member, other)) return false;
  }
  return true;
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

uint32_t getUInt32(const cJSON* object, const char* name) {
  const cJSON* item = getItemOrThrow(object, name);
  requireNumber(item);
  const double value = item->valuedouble;
  if (value <= -1.0) throw boost::numeric::negative_overflow();
  if (value >= 4294967296.0) throw boost::numeric::positive_overflow();
  if (!(value >= 0.0)) return 0;  // the fraction goes toward zero: -0.5 reads as 0
  return static_cast<uint32_t>(value);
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
