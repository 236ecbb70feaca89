// The reservation family of a loaded HAL library as values: texts in, ID arrays in and out,
// results returned. A reservation refused because another session holds a resource comes
// back with a report naming the resource and describing that session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error/JsonCursor.h"
#include "system/proxies/ReservationHALProxy.h"

namespace reservationhal {

class ReservationHALCppInterface {
 public:
  virtual ~ReservationHALCppInterface() = default;
  virtual uint32_t findReservationPolicyID(const std::string& descriptor) = 0;
  virtual uint32_t findDeviceActivityContextID(const std::string& descriptor) = 0;
  virtual uint32_t getReservationClientID() = 0;
  virtual std::vector<uint32_t> findReservableChildIDs(uint32_t policyID) = 0;
  virtual std::vector<int32_t> reserve(const std::vector<uint32_t>& policyIDs) = 0;
  virtual void release(const std::vector<uint32_t>& policyIDs) = 0;
  virtual void deferReleaseUntilIdle(uint32_t contextID, const std::vector<uint32_t>& policyIDs) = 0;
  virtual void setReservationCache(const std::vector<uint32_t>& policyIDs) = 0;
  virtual void reserveCache(int32_t* isDirty) = 0;
  virtual void releaseCache() = 0;
  virtual void deferReleaseCacheUntilIdle(uint32_t contextID) = 0;
  virtual void setIsListModeActive(bool active) = 0;
  virtual void releaseIdleResources() = 0;
};

class ReservationHALCppAdapter final : public ReservationHALCppInterface {
 public:
  // Opens a reservation session of its own through the embedded proxy.
  ReservationHALCppAdapter(reservationhaldynlib::ReservationHALInterface* table, const char* resourceName,
                           void* context);

  uint32_t findReservationPolicyID(const std::string& descriptor) override;
  uint32_t findDeviceActivityContextID(const std::string& descriptor) override;
  uint32_t getReservationClientID() override;
  std::vector<uint32_t> findReservableChildIDs(uint32_t policyID) override;
  std::vector<int32_t> reserve(const std::vector<uint32_t>& policyIDs) override;
  void release(const std::vector<uint32_t>& policyIDs) override;
  void deferReleaseUntilIdle(uint32_t contextID, const std::vector<uint32_t>& policyIDs) override;
  void setReservationCache(const std::vector<uint32_t>& policyIDs) override;
  void reserveCache(int32_t* isDirty) override;
  void releaseCache() override;
  void deferReleaseCacheUntilIdle(uint32_t contextID) override;
  void setIsListModeActive(bool active) override;
  void releaseIdleResources() override;

  // Descriptor texts exactly as long as the sizes the library reports.
  std::string findReservationPolicyIDDescriptor(uint32_t policyID);
  std::string findReservationClientIDDescriptor(uint32_t clientID);

  // Room first offered for a descriptor; a longer one is asked for again at its size.
  static constexpr uint64_t kDescriptorRoom = 256;

 private:
  ReservationHALProxy proxy_;
};

// Hands out nothing and holds nothing: every reservation succeeds, freshly.
class ReservationHALCppNull final : public ReservationHALCppInterface {
 public:
  uint32_t findReservationPolicyID(const std::string&) override { return 0; }
  uint32_t findDeviceActivityContextID(const std::string&) override { return 0; }
  uint32_t getReservationClientID() override { return 0; }
  std::vector<uint32_t> findReservableChildIDs(uint32_t) override { return {}; }
  std::vector<int32_t> reserve(const std::vector<uint32_t>& policyIDs) override {
    return std::vector<int32_t>(policyIDs.size(), 1);
  }
  void release(const std::vector<uint32_t>&) override {}
  void deferReleaseUntilIdle(uint32_t, const std::vector<uint32_t>&) override {}
  void setReservationCache(const std::vector<uint32_t>&) override {}
  void reserveCache(int32_t*) override {}
  void releaseCache() override {}
  void deferReleaseCacheUntilIdle(uint32_t) override {}
  void setIsListModeActive(bool) override {}
  void releaseIdleResources() override {}
};

// A device-context text as {kind in the low half, index in the high half}: kind 1 "ai/",
// 2 "ao/", 3 "none", 0 anything else (and then index 0).
uint64_t parseDeviceContextString(const char* text);
// {"type":"header","usage":text} at the cursor.
kxerr::JsonCursor& appendHeaderDetail(kxerr::JsonCursor& cursor, const char* text);
// "Device Context" by kind, and the channel index when it is not 0.
kxerr::JsonCursor& appendDeviceContextDetail(kxerr::JsonCursor& cursor, uint64_t deviceContext);

}  // namespace reservationhal
