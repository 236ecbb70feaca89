// Typed attributes: an id and a channel name, a default, a desired and a coerced value, a
// dirty flag and a mark of who set the value last. Interfaces of the framework.
#pragma once

#include <cstdint>
#include <type_traits>

namespace iattr {

// Who set the value last.
enum Authorship : int32_t {
  kDefault = 0,    // the default: after construction and after a reset
  kPublicApi = 1,  // through the public view
  kInternal = 2,   // through setDesired
};

class AuthorshipInfoInterface {
 public:
  virtual bool isSetInternally() const = 0;
  virtual bool isSetThroughApi() const = 0;
  virtual ~AuthorshipInfoInterface() = default;
};

class AttributeInfoBaseInterface : public virtual AuthorshipInfoInterface {
 public:
  ~AttributeInfoBaseInterface() override = default;
  virtual uint32_t getId() const = 0;
  // Never NULL; empty for no name.
  virtual const char* getChannelName() const = 0;
};

class DirtyableInterface {
 public:
  virtual void setDirty(bool dirty) = 0;
  virtual bool isDirty() const = 0;
  virtual ~DirtyableInterface() = default;
};

class ResetableInterface {
 public:
  virtual void reset() = 0;
  virtual ~ResetableInterface() = default;
};

// What the registry stores.
class AttributeBaseInterface : public AttributeInfoBaseInterface,
                               public DirtyableInterface,
                               public ResetableInterface {
 public:
  ~AttributeBaseInterface() override = default;
};

// The view callers outside the framework set and read.
template <class P>
class PublicAPIAttributeInterface {
 public:
  virtual void set(P value) = 0;
  virtual P get() = 0;
  virtual P getRequested() = 0;
  virtual ~PublicAPIAttributeInterface() = default;
};

// Enumerations are seen as int by the public view.
template <class T, bool = std::is_enum<T>::value>
struct PublicType {
  using type = T;
};
template <class T>
struct PublicType<T, true> {
  using type = int;
};
template <class T>
using PublicTypeOf = typename PublicType<T>::type;

template <class T>
class APIAttribute : public AttributeBaseInterface, public PublicAPIAttributeInterface<PublicTypeOf<T>> {
 public:
  using P = PublicTypeOf<T>;
  ~APIAttribute() override = default;
  virtual T apiGet() = 0;
  virtual void apiSet(const T& value) = 0;
  virtual T apiGetRequested() = 0;

  void set(P value) override { apiSet(static_cast<T>(value)); }
  P get() override { return static_cast<P>(apiGet()); }
  P getRequested() override { return static_cast<P>(apiGetRequested()); }
};

template <class T>
class AttributeInterface;

template <class T>
class AttributeAccessibleInterface {
 public:
  virtual AttributeInterface<T>& getAttribute() = 0;
  virtual ~AttributeAccessibleInterface() = default;
};

template <class T>
class CoercedReaderAccessibleInterface {
 public:
  virtual T getCoerced() const = 0;
  virtual ~CoercedReaderAccessibleInterface() = default;
};

// Stores the coerced value only: no range, no dirty flag, no hooks.
template <class T>
class CoercedWriterAccessibleInterface {
 public:
  virtual void setCoerced(const T& value) = 0;
  virtual ~CoercedWriterAccessibleInterface() = default;
};

template <class T>
class DesiredReaderAccessibleInterface {
 public:
  virtual T getDesired() const = 0;
  virtual ~DesiredReaderAccessibleInterface() = default;
};

template <class T>
class DesiredWriterAccessibleInterface : public DesiredReaderAccessibleInterface<T>,
                                         public virtual AuthorshipInfoInterface {
 public:
  ~DesiredWriterAccessibleInterface() override = default;
  virtual void setDesired(const T& value) = 0;
};

template <class T>
class DefaultInfoInterface {
 public:
  virtual T getDefault() const = 0;
  virtual ~DefaultInfoInterface() = default;
};

// What the policies receive.
template <class T>
class AttributeInterface : public virtual APIAttribute<T>,
                           public virtual AttributeAccessibleInterface<T>,
                           public virtual CoercedReaderAccessibleInterface<T>,
                           public virtual CoercedWriterAccessibleInterface<T>,
                           public virtual DesiredWriterAccessibleInterface<T>,
                           public virtual DefaultInfoInterface<T> {
 public:
  ~AttributeInterface() override = default;
};

}  // namespace iattr
