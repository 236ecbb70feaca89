// The driver's forms of the caller's setting entries and the working copies they are made
// in, shared by the RF, LO and base-card configuration sessions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kxhal_config_records.h"

namespace kxconfig {

// The driver never sees the caller's sub byte.
inline SettingEntry withoutSub(const SettingEntry& e) {
  SettingEntry copy{};
  copy.value = e.value;
  copy.uid.group = e.uid.group;
  copy.uid.id = e.uid.id;
  return copy;
}

// The filter methods take the value twice; sub is again left 0.
inline FilterEntry filterEntryOf(const SettingEntry& e) {
  FilterEntry entry{};
  entry.value = e.value;
  entry.valueAgain = e.value;
  entry.group = e.uid.group;
  entry.id = e.uid.id;
  return entry;
}

// Working copy of a caller array, zero-filled; on the stack for the usual handful of
// entries so that a typical call does not allocate, on the heap for longer ones.
template <class T, size_t N = 16>
class ScratchArray {
 public:
  explicit ScratchArray(uint32_t count) {
    if (count > N) {
      heap_.reset(new T[count]());
      data_ = heap_.get();
    } else {
      for (uint32_t i = 0; i < count; ++i) inline_[i] = T{};
    }
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T inline_[N];
  std::unique_ptr<T[]> heap_;
  T* data_ = inline_;
};

inline void toDriverForm(const SettingEntry& e, SettingEntry& out) { out = withoutSub(e); }
inline void toDriverForm(const SettingEntry& e, FilterEntry& out) { out = filterEntryOf(e); }

// The caller's entries in the driver's form `DriverEntry` (SettingEntry or FilterEntry), as
// every configuration session hands them to its driver.
template <class DriverEntry>
class DriverEntries : public ScratchArray<DriverEntry> {
 public:
  DriverEntries(const SettingEntry* entries, uint32_t count) : ScratchArray<DriverEntry>(count) {
    for (uint32_t i = 0; i < count; ++i) toDriverForm(entries[i], (*this)[i]);
  }
};

}  // namespace kxconfig
