// Models of the driver's reservation (0x55) and list-mode (0x52) interfaces for the
// simulated driver. Each model registers its handlers on a live SimDriver when it is
// built; its state is shared with the handlers, so the model may go before the driver.
// The driver reads and writes caller buffers through the addresses in the request blocks,
// as the kernel driver does, since the caller shares the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Codes the models answer with (values of the model's choice where the driver's own are
// not known to the HAL).
constexpr int32_t kSimUnknownId = -52006;        // policy, client, context or descriptor unknown
constexpr int32_t kSimReservationConflict = -52031;  // a policy is held by another client
constexpr int32_t kSimInvalidArgument = -52005;  // NULL address with a count, client ID 0, ...

// Interface 0x55: a client table, policies with descriptors and reservable children,
// device activity contexts, and who holds each policy.
//  - registerClient gives the next ID from 1 on; registerExistingClient joins any non-zero
//    ID (recorded with its descriptor). The file reserves under the last one.
//  - reserve is all or nothing: an unknown policy gives kSimUnknownId, a policy held by
//    another client kSimReservationConflict with the error information (holder << 32) |
//    policy; otherwise every policy is held by the file's client and its dirty flag is 1
//    when the policy was last held by another client (or never held).
//  - Descriptor texts are written with their NUL, cut at the buffer's capacity; the size
//    reported is always the whole text's length + 1. Child IDs are written up to the
//    capacity; the count reported is always the whole number.
//  - Deferred releases happen at once: the modelled hardware is always idle.
class SimReservation {
 public:
  explicit SimReservation(SimDriver& driver);

  void addPolicy(uint32_t policyID, const std::string& descriptor, const std::vector<uint32_t>& children = {});
  void addContext(const std::string& descriptor, uint32_t contextID);
  // Lets another client hold the policy (0 frees it).
  void setHolder(uint32_t policyID, uint32_t clientID);
  uint32_t holder(uint32_t policyID) const;  // 0: free
  uint32_t currentClient() const;
  // The descriptor a client was registered or joined with.
  std::string clientDescriptor(uint32_t clientID) const;
  std::vector<uint32_t> cache() const;
  bool listModeActive() const;
  std::vector<uint32_t> deferredContexts() const;
  unsigned releaseIdleCount() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Interface 0x52: traits, commit snooping into a snoop buffer, and the list engine's step,
// iteration and flags.
//  - While snooping, every commit, step, event and trigger call appends one word
//    (method << 56) | value, where value is the commit's index in this recording, the step,
//    or the event or trigger ID; `snoop` appends words of register commits made elsewhere.
//    Starting clears the buffer.
//  - readSnoopedCommits writes at most the count it is given.
//  - initiate starts the engine at step 0, iteration 0; abort stops it.
class SimListMode {
 public:
  explicit SimListMode(SimDriver& driver);

  void setTraits(uint64_t word, uint32_t present);
  void snoop(const std::vector<uint64_t>& words);
  bool snooping() const;
  std::vector<uint64_t> snoopBuffer() const;
  // Count that getSnoopedCommitCount reports instead of the buffer's size (a faulty driver).
  void overrideSnoopedCount(uint32_t count);
  bool running() const;
  unsigned initiateCount() const;
  void setProgress(uint64_t step, uint64_t iteration, bool done, bool underflow);
  void setDeviceStatus(uint32_t status, uint64_t first, uint64_t second);
  std::vector<uint64_t> settings() const;          // the two words last deployed
  std::vector<uint16_t> participants() const;      // the records last set, two uint16 each

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
