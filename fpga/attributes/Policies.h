// The policies an attribute delegates to: a range that validates and coerces, a getter that
// refreshes on reading, a setter with hooks around setting and resetting. The shared null
// policies of each value type do nothing and are never copied.
#pragma once

#include "fpga/attributes/AttributeInterfaces.h"
#include "platform/base/Immortal.h"
#include "platform/base/Memory.h"

namespace atat {

template <class T>
class Range : private kxhtl::NonCopyableT<Range<T>> {
 public:
  Range() = default;
  virtual ~Range() = default;
  // The effective value for a requested one, or an exception.
  virtual T coerce(const T& value) const = 0;
  virtual bool isEqual(const T& a, const T& b) const { return a == b; }
};

struct DefaultComparison {};

template <class T, class Comparison = DefaultComparison>
class NullRange : public Range<T> {
 public:
  T coerce(const T& value) const override { return value; }
};

template <class T>
class Getter : private kxhtl::NonCopyableT<Getter<T>> {
 public:
  Getter() = default;
  virtual ~Getter() = default;
  virtual void beforeGet(iattr::AttributeInterface<T>& attribute) = 0;
  virtual void refresh(iattr::AttributeInterface<T>& attribute) = 0;
};

template <class T>
class NullGetter : public virtual Getter<T> {
 public:
  void beforeGet(iattr::AttributeInterface<T>&) override {}
  void refresh(iattr::AttributeInterface<T>&) override {}
};

template <class T>
class Setter : private kxhtl::NonCopyableT<Setter<T>> {
 public:
  Setter() = default;
  virtual ~Setter() = default;
  virtual void beforeSet(iattr::AttributeInterface<T>& attribute) = 0;
  virtual void beforeReset(iattr::AttributeInterface<T>& attribute) = 0;
  virtual void afterSet(iattr::AttributeInterface<T>& attribute) = 0;
  virtual void afterReset(iattr::AttributeInterface<T>& attribute) = 0;
};

template <class T>
class NullSetter : public virtual Setter<T> {
 public:
  void beforeSet(iattr::AttributeInterface<T>&) override {}
  void beforeReset(iattr::AttributeInterface<T>&) override {}
  void afterSet(iattr::AttributeInterface<T>&) override {}
  void afterReset(iattr::AttributeInterface<T>&) override {}
};

// One stateless instance per value type, made at load and never destroyed: an attribute
// may still call them on another thread while the process exits.
template <class T>
inline NullRange<T>& gNullRange = kxhtl::immortal<NullRange<T>>();
template <class T>
inline NullGetter<T>& gNullGetter = kxhtl::immortal<NullGetter<T>>();
template <class T>
inline NullSetter<T>& gNullSetter = kxhtl::immortal<NullSetter<T>>();

}  // namespace atat
