// A setter that refuses every public set with its code; resets pass.
#pragma once

#include <cstdint>

#include "fpga/attributes/AttributeErrors.h"
#include "fpga/attributes/Policies.h"

namespace atat {

template <class T>
class NotSettable : public virtual Setter<T> {
 public:
  explicit NotSettable(int32_t code) : code_(code) {}
  // Throws before the attribute changes anything, so a public set leaves the value untouched.
  void beforeSet(iattr::AttributeInterface<T>& attribute) override {
    raiseForAttribute(code_, &kSiteNotSettableBeforeSet, attribute.getId(), attribute.getChannelName());
  }
  // Resets pass, so reset still restores the default.
  void beforeReset(iattr::AttributeInterface<T>&) override {}
  // Under Attribute's apiSet this runs only after beforeSet returns, which here never happens.
  void afterSet(iattr::AttributeInterface<T>& attribute) override {
    raiseForAttribute(code_, &kSiteNotSettableAfterSet, attribute.getId(), attribute.getChannelName());
  }
  void afterReset(iattr::AttributeInterface<T>&) override {}

 private:
  int32_t code_;
};

}  // namespace atat
