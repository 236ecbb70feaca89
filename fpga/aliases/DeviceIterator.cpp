/*
 * Wraps the platform's device-interface iterator so that its status-out calls become exceptions
 * through throwIfFatal. String properties are read in two passes: first the size, then the text.
 * Numbers are read straight into the caller's variable. The persistent token is built from the PCI
 * identity fields and the slot path. The factory hands out heap iterators for one interface class,
 * and the explicit instantiations compile the PCI variant in this unit only.
 */
#include "fpga/aliases/DeviceIterator.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "fpga/device/ThrowStatus.h"
#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxjsonconfig {
namespace internal {

using kxzel::throwIfFatal;
using vrkhal::nKXAPAL000::tDeviceInterfaceIterator;

namespace {

// The status code the platform returns when a buffer has too little room. Size queries expect it.
constexpr int64_t kBufferTooSmall = -52019;

using PropertyRead = void (tDeviceInterfaceIterator::*)(const char*, void*, size_t, size_t*,
                                                        nKXAPALS100::tStatus&);

// The first call passes no buffer and only learns the size. The second call fills a buffer of that
// size. The reported size counts the terminating NUL, so a size of 4 for "abc" leaves out as "abc"
// with length 3.
void readString(tDeviceInterfaceIterator& iterator, PropertyRead read, const char* name, std::string& out) {
  size_t size = 0;
  {
    // Only the size matters here; the read below reports what went wrong.
    nKXAPALS100::tStatus sizing;
    (iterator.*read)(name, nullptr, 0, &size, sizing);
  }
  // Allocated before the second read so that the platform writes directly into the string's
  // storage.
  out.assign(size, '\0');
  nKXAPALS100::tStatus status;
  (iterator.*read)(name, size != 0 ? &out[0] : nullptr, size, nullptr, status);
  // An empty property answers a read without room as too small: nothing to read.
  if (size != 0 || status.getCode() != kBufferTooSmall) throwIfFatal(status);
  // A zero size ends as an empty string; when that read reports the too-small code, it is not
  // treated as an error.
  if (size == 0) {
    out.clear();
  } else {
    // Drops the terminating NUL that the reported size included.
    out.resize(size - 1);
  }
}

// Writes sizeof(uint32_t) bytes directly into out. The result is whether the status stayed
// non-fatal after throwIfFatal had its chance to throw.
bool readU32(tDeviceInterfaceIterator& iterator, PropertyRead read, const char* name, uint32_t* out) {
  nKXAPALS100::tStatus status;
  (iterator.*read)(name, out, sizeof *out, nullptr, status);
  throwIfFatal(status);
  return !status.isFatal();
}

}  // namespace

template <class TokenPolicy>
APALDeviceIteratorWithBusToken<TokenPolicy>::APALDeviceIteratorWithBusToken(const char* interfaceClass) {
  nKXAPALS100::tStatus status;
  // The iterator is kept in a local until its status is checked, so iterator_ is only set from a
  // construction that reported no fatal status.
  auto iterator = std::make_unique<tDeviceInterfaceIterator>(interfaceClass, status);
  throwIfFatal(status);
  iterator_ = std::move(iterator);
}

template <class TokenPolicy>
APALDeviceIteratorWithBusToken<TokenPolicy>::~APALDeviceIteratorWithBusToken() = default;

template <class TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::getBusPropertyString(const char* name, std::string& out) {
  readString(*iterator_, &tDeviceInterfaceIterator::getBusProperty, name, out);
}

template <class TokenPolicy>
bool APALDeviceIteratorWithBusToken<TokenPolicy>::getBusPropertyU32(const char* name, uint32_t* out) {
  return readU32(*iterator_, &tDeviceInterfaceIterator::getBusProperty, name, out);
}

template <class TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::getDevicePropertyString(const char* name,
                                                                          std::string& out) {
  readString(*iterator_, &tDeviceInterfaceIterator::getDeviceProperty, name, out);
}

template <class TokenPolicy>
bool APALDeviceIteratorWithBusToken<TokenPolicy>::getDevicePropertyU32(const char* name, uint32_t* out) {
  return readU32(*iterator_, &tDeviceInterfaceIterator::getDeviceProperty, name, out);
}

template <class TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::getInterfacePath() {
  // Zero-initialised, so unused bytes of the fixed buffer are NUL.
  vrkhal::nKXAPAL000::tInterfacePath path{};
  nKXAPALS100::tStatus status;
  iterator_->getInterfacePath(path, status);
  throwIfFatal(status);
  // strnlen stops at the array's size, so a path that fills the buffer without a NUL is still read
  // within bounds.
  return std::string(path.text, strnlen(path.text, sizeof path.text));
}

template <class TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::getDeviceName() {
  vrkhal::nKXAPAL000::tBasicString name;
  nKXAPALS100::tStatus status;
  iterator_->getDeviceName(name, status);
  throwIfFatal(status);
  return std::string(name.c_str(), name.size());
}

template <class TokenPolicy>
std::string APALDeviceIteratorWithBusToken<TokenPolicy>::getPersistentToken() {
  struct Field {
    const char* name;
    const char* format;
  };
  // Concatenated in order. For example, vendor 0x1ABC, device 0x0042, subsystem vendor 0x1ABC,
  // subsystem 0x0007 and revision 0x03 give "PCI:VEN_1ABC&DEV_0042&SUBSYS_1ABC0007&REV_03/", and
  // the slot path follows. The subsystem ID has no separator, so it joins the subsystem vendor's
  // digits.
  static constexpr Field kFields[] = {{"pciVendorID", "PCI:VEN_%04X"},
                                      {"pciDeviceID", "&DEV_%04X"},
                                      {"pciSubsystemVendorID", "&SUBSYS_%04X"},
                                      {"pciSubsystemID", "%04X"},
                                      {"pciRevision", "&REV_%02X/"}};
  // One status is shared by all field reads. The loop stops at the first fatal result, and that
  // status is thrown after the try block.
  nKXAPALS100::tStatus chain;
  std::string token;
  try {
    for (const Field& field : kFields) {
      if (chain.isFatal()) break;
      uint32_t value = 0;
      iterator_->getBusProperty(field.name, &value, sizeof value, nullptr, chain);
      if (chain.isFatal()) break;
      // Large enough for the longest prefix plus eight hex digits of a 32-bit value.
      char text[33];
      snprintf(text, sizeof text, field.format, value);
      token += text;
    }
    if (!chain.isFatal()) {
      size_t wanted = 0;
      nKXAPALS100::tStatus local;
      iterator_->getBusProperty("pciSlotPath", nullptr, 0, &wanted, local);
      // Only the too-small answer means there is slot-path text to read. Any other answer is
      // passed to throwIfFatal below, and nothing is appended.
      if (local.getCode() == kBufferTooSmall) {
        // Clears the expected too-small code so that it is not thrown when no second read happens.
        local = nKXAPALS100::tStatus();
        const size_t start = token.size();
        token.append(wanted, '\0');
        if (wanted != 0) {
          iterator_->getBusProperty("pciSlotPath", &token[start], wanted, nullptr, local);
          // Removes the terminating NUL that the read stored as the last of the wanted bytes.
          token.pop_back();
        }
      }
      throwIfFatal(local);
    }
  } catch (const std::bad_alloc&) {
    // An allocation failure while building the token becomes the platform's memory-full error.
    KXERR_RAISE(KXAPAL_COMPONENT, kxapalerr_memoryFull);
  }
  throwIfFatal(chain);
  return token;
}

template <class TokenPolicy>
void APALDeviceIteratorWithBusToken<TokenPolicy>::next() {
  iterator_->next();
}

template <class TokenPolicy>
bool APALDeviceIteratorWithBusToken<TokenPolicy>::isEnd() {
  return iterator_->isEnd();
}

// The member definitions live only in this file, so the PCI variant is instantiated here; the
// header's extern declarations stop other units from instantiating it.
template class APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;

template <class Iterator>
DeviceIteratorInterface* APALDeviceIteratorFactoryForBus<Iterator>::createIterator() {
  // Returns a new object that the caller owns and must delete.
  return new Iterator(interfaceClass_);
}

template class APALDeviceIteratorFactoryForBus<APALDeviceIteratorPCI>;

}  // namespace internal
}  // namespace kxjsonconfig
