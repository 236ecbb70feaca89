// Attributes by (id, channel name), the name compared without regard to case; hands out
// typed public views. Holds plain pointers: the owner keeps the attributes alive.
#pragma once

#include <boost/container/flat_map.hpp>
#include <cstdint>
#include <cstring>
#include <string>

#include "fpga/attributes/AttributeErrors.h"
#include "fpga/attributes/AttributeInterfaces.h"

namespace atat {

class AttributeRegistry : public virtual iattr::DirtyableInterface {
 public:
  AttributeRegistry(int32_t missingCode, int32_t wrongTypeCode, int32_t internalErrorCode)
      : missingCode_(missingCode), wrongTypeCode_(wrongTypeCode), internalErrorCode_(internalErrorCode) {}
  AttributeRegistry(const AttributeRegistry&) = delete;
  AttributeRegistry& operator=(const AttributeRegistry&) = delete;
  ~AttributeRegistry() override = default;

  void setDirty(bool dirty) override;
  bool isDirty() const override;

  // An id and name already present is an internal error; nothing is inserted then.
  void add(iattr::AttributeBaseInterface& attribute);
  // A NULL name is the empty name.
  iattr::AttributeBaseInterface& find(uint32_t id, const char* channelName) const;
  template <class P>
  iattr::PublicAPIAttributeInterface<P>& getPublicAttribute(uint32_t id, const char* channelName) const {
    iattr::AttributeBaseInterface& found = find(id, channelName);
    auto* view = dynamic_cast<iattr::PublicAPIAttributeInterface<P>*>(&found);
    if (view == nullptr) raiseForAttribute(wrongTypeCode_, &kSiteRegistryWrongType, id, channelName);
    return *view;
  }

 private:
  struct Key {
    uint32_t id;
    std::string name;
  };
  // A key to look up without copying the name.
  struct KeyView {
    uint32_t id;
    const char* name;
    size_t length;
  };
  struct KeyLess {
    using is_transparent = void;
    static int compare(uint32_t idA, const char* a, size_t lengthA, uint32_t idB, const char* b,
                       size_t lengthB);
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return compare(a.id, data(a), size(a), b.id, data(b), size(b)) < 0;
    }
    static const char* data(const Key& k) { return k.name.data(); }
    static const char* data(const KeyView& k) { return k.name; }
    static size_t size(const Key& k) { return k.name.size(); }
    static size_t size(const KeyView& k) { return k.length; }
  };
  static KeyView viewOf(uint32_t id, const char* channelName) {
    const char* name = channelName != nullptr ? channelName : "";
    return KeyView{id, name, std::strlen(name)};
  }

  int32_t missingCode_;
  int32_t wrongTypeCode_;
  int32_t internalErrorCode_;
  boost::container::flat_map<Key, iattr::AttributeBaseInterface*, KeyLess> attributes_;
};

}  // namespace atat
