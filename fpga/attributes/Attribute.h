// The generic attribute: keeps default, desired and coerced value, applies a new value
// through its range and setter hooks, and rolls everything back when that fails.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "fpga/attributes/AttributeErrors.h"
#include "fpga/attributes/Policies.h"
#include "platform/error/Exception.h"

namespace atat {

template <class T>
class Attribute : public virtual iattr::AttributeInterface<T> {
 public:
  // Desired and coerced both start at the default without passing through the range, and a null
  // channel name is kept as empty. The policy pointers default to the shared null policies and are
  // never deleted here.
  Attribute(uint32_t id, const char* channelName, bool dirty, const T& defaultValue,
            Range<T>* range = &gNullRange<T>, Getter<T>* getter = &gNullGetter<T>,
            Setter<T>* setter = &gNullSetter<T>)
      : id_(id),
        channelName_(channelName != nullptr ? channelName : ""),
        dirty_(dirty),
        default_(defaultValue),
        desired_(defaultValue),
        coerced_(defaultValue),
        range_(range),
        getter_(getter),
        setter_(setter) {}
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;
  ~Attribute() override = default;

  iattr::AttributeInterface<T>& getAttribute() override { return *this; }
  uint32_t getId() const override { return id_; }
  const char* getChannelName() const override { return channelName_.c_str(); }
  virtual int32_t getAuthorship() const { return authorship_; }
  bool isSetThroughApi() const override { return authorship_ == iattr::kPublicApi; }
  bool isSetInternally() const override { return authorship_ == iattr::kInternal; }
  bool isDirty() const override { return dirty_; }
  void setDirty(bool dirty) override { dirty_ = dirty; }
  // Runs the reset hooks and sends the default through the range, leaving authorship at kDefault.
  void reset() override { applyValue(default_, iattr::kDefault, Hooks::reset); }
  void setDesired(const T& value) override { applyValue(value, iattr::kInternal, Hooks::none); }
  void setCoerced(const T& value) override { coerced_ = value; }
  T getDesired() const override { return desired_; }
  T getCoerced() const override { return coerced_; }
  T getDefault() const override { return default_; }
  void apiSet(const T& value) override { applyValue(value, iattr::kPublicApi, Hooks::set); }
  // The getter may rewrite the coerced value through setCoerced before it is returned.
  T apiGet() override {
    getter_->beforeGet(*this);
    getter_->refresh(*this);
    return coerced_;
  }
  T apiGetRequested() override { return desired_; }

 private:
  enum class Hooks { none, set, reset };

  // Values change only when the value or the authorship differs, but the after-hooks run either
  // way. For example, apiSet(5) after setDesired(5) still re-coerces, marks dirty and moves
  // authorship to kPublicApi, while a second apiSet(5) only calls afterSet. If coercion or an
  // after-hook throws a std::exception, the old desired value, coerced value and authorship come
  // back. The dirty flag is set anyway, and the exception goes on.
  void applyValue(const T& value, int32_t authorship, Hooks hooks) {
    const T oldDesired = desired_;
    const T oldCoerced = coerced_;
    const int32_t oldAuthorship = authorship_;
    // A refusing before-hook leaves everything as it was.
    if (hooks == Hooks::set) setter_->beforeSet(*this);
    if (hooks == Hooks::reset) setter_->beforeReset(*this);
    try {
      if (!(value == desired_) || authorship != authorship_) {
        desired_ = value;
        coerced_ = coerceThroughRange(value);
        authorship_ = authorship;
        setDirty(true);
      }
      if (hooks == Hooks::set) setter_->afterSet(*this);
      if (hooks == Hooks::reset) setter_->afterReset(*this);
    } catch (const std::exception&) {
      desired_ = oldDesired;
      coerced_ = oldCoerced;
      authorship_ = oldAuthorship;
      setDirty(true);
      throw;
    }
  }

  // A range error learns which attribute it came from.
  T coerceThroughRange(const T& value) {
    try {
      return range_->coerce(value);
    } catch (kxerr::ExceptionBase& error) {
      kxerr::JsonCursor cursor = openOrderedData(error.status);
      appendAttributeIdentity(cursor, id_, channelName_.c_str());
      throw;
    }
  }

  // Stays kDefault until a set or setDesired changes the value or the authorship.
  int32_t authorship_ = iattr::kDefault;
  uint32_t id_;
  std::string channelName_;
  bool dirty_;
  T default_;
  T desired_;
  T coerced_;
  Range<T>* range_;
  Getter<T>* getter_;
  Setter<T>* setter_;
};

}  // namespace atat
