// A range over an enumeration: the allowed values and some further accepted ones; anything
// else is refused with the range's code and the list of allowed values in the detail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fpga/attributes/AttributeErrors.h"
#include "fpga/attributes/Policies.h"
#include "platform/error/Exception.h"

namespace atat {

template <class E>
class EnumRange : public Range<E> {
 public:
  // Both lists are sorted so lookups can binary-search, and duplicates stay. For example, allowed
  // {2, 0, 1} and further {7} become {0, 1, 2} and {7}.
  EnumRange(int32_t enumerationId, int32_t errorCode, std::initializer_list<E> allowed,
            std::initializer_list<E> further = {})
      : enumerationId_(enumerationId), errorCode_(errorCode), allowed_(allowed), further_(further) {
    std::sort(allowed_.begin(), allowed_.end());
    std::sort(further_.begin(), further_.end());
  }

  // Never changes a value: it comes back unchanged or the call throws.
  E coerce(const E& value) const override { return check(value); }
  bool isEqual(const E& a, const E& b) const override { return a == b; }
  virtual E check(const E& value) const {
    if (contains(allowed_, value) || contains(further_, value)) return value;
    raise(value);
  }
  virtual bool isSame(const E& a, const E& b) const { return a == b; }

 private:
  static bool contains(const std::vector<E>& list, const E& value) {
    const auto found = std::lower_bound(list.begin(), list.end(), value);
    return found != list.end() && *found == value;
  }

  // The detail names the requested value and lists only the allowed values, each as int32_t with
  // the enumeration id. The further values pass the check but are never listed. With the lists
  // above, 5 throws listing 0, 1, 2, while 7 passes.
  [[noreturn]] void raise(const E& value) const {
    kxerr::throwAtSite(errorCode_, &kSiteEnumRange, [&](kxerr_Status& status) {
      kxerr_getJsonCursor(&status, 0);
      kxerr::JsonCursor cursor = openOrderedData(status);
      usage(cursor, "kUsageTypeRequestedValue").addInt("value", static_cast<int32_t>(value));
      valueType(cursor).close();
      usage(cursor, "kUsageTypePossibleValues").openArray("value");
      for (const E& allowed : allowed_) cursor.addInt(nullptr, static_cast<int32_t>(allowed));
      // The first close ends the array, so the value type lands in the usage object, and the last
      // close ends that object.
      valueType(cursor.close()).close();
    });
  }
  static kxerr::JsonCursor& usage(kxerr::JsonCursor& cursor, const char* name) {
    return cursor.openObject(nullptr).addString("type", "usage").addString("usage", name);
  }
  kxerr::JsonCursor& valueType(kxerr::JsonCursor& cursor) const {
    return cursor.openObject("value_type")
        .addString("type", "enum")
        .addInt("id", enumerationId_)
        .addString("value_type", "int32_t")
        .close();
  }

  int32_t enumerationId_;
  int32_t errorCode_;
  std::vector<E> allowed_;
  std::vector<E> further_;
};

}  // namespace atat
