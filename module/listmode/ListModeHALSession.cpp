/*
 * Keeps configuration lists of 64-bit words in a map keyed by ticket and drives the list engine
 * through the driver proxy and the list FIFO. A list is created empty and filled by
 * stopCommitSnooping with the words the driver captured while snooping was on. deployList then
 * writes it into the FIFO, and initiate replays it: it restarts the FIFO, hands the deployed words
 * to the FPGA again and starts the engine. At most one ticket is snooped and one deployed at a
 * time. Each driver step runs inside driverCall, so a failing call surfaces as an exception, as
 * the presence, ticket and size checks do.
 */
#include "module/listmode/ListModeHALSession.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"

namespace listmodehal {

namespace {

// FIFO properties set once when the session is built, as signed and as unsigned value.
constexpr uint32_t kFifoPropertySigned = 7;
constexpr uint32_t kFifoPropertyUnsigned = 2;

// Lets list words be passed where the FIFO expects unsigned long elements, as
// fifo_->write(list.data()) does.
static_assert(std::is_same_v<unsigned long, uint64_t>, "list words are the FIFO's elements");
static_assert(sizeof(ListModeSettings) == sizeof(vrkhal::tListModeSettingsWords), "list settings record");

// One step of driver or FIFO calls under a fresh platform status: a negative code is thrown
// when the step returns, unless another exception is already on its way.
template <class Call>
void driverCall(Call&& call) {
  kxerr::ApalStatusThrower status;
  // Calls inside one step share this status, so a later FifoFpgaHw call is skipped once an earlier
  // call has left an error.
  call(status);
}

void addMember(kxerr_Status& status, const char* key, const char* text) {
  char* cursor = kxerr_getJsonCursor(&status, 0);
  kxerr_addStringMember(&status, cursor, key, text);
}

// The detail of a raise: one JSON member.
auto member(const char* key, const char* text) {
  // The lambda keeps only the two pointers, so both texts must outlive the raise; every caller
  // here passes string literals.
  return [key, text](kxerr_Status& status) { addMember(status, key, text); };
}

}  // namespace

ListModeHALSession::ListModeHALSession(std::shared_ptr<vrkhal::iInterfaceProxy_listmode>&& proxy,
                                       std::unique_ptr<ListFifo> fifo)
    : proxy_(std::move(proxy)), fifo_(std::move(fifo)) {
  // Checked after the moves, so a null proxy or FIFO raises before any driver call.
  if (!proxy_ || !fifo_) KXHAL_RAISE(kxapalerr_invalidParameter);
  vrkhal::tListModeTraitsRecord traits{};
  // The traits and both FIFO properties are set in one step; a failure in any of them throws, and
  // no session is built.
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->listmode_getTraits(traits, s);
    fifo_->setPropertyI32(kFifoPropertySigned, 1, s);
    fifo_->setPropertyU32(kFifoPropertyUnsigned, 1, s);
  });
  traitsWord_ = traits.word;
  // A nonzero value marks list mode as present; isPresent and verifyIsPresent both test it.
  presentWord_ = traits.value;
}

// Leaves presentWord_ at 0 and both pointers null, so every method that calls verifyIsPresent
// raises kErrorFpgaResourceNotFound.
ListModeHALSession::ListModeHALSession() = default;

ListModeHALSession::~ListModeHALSession() = default;

void ListModeHALSession::verifyIsPresent() const {
  if (presentWord_ == 0 || !proxy_ || !fifo_) {
    KXHAL_RAISE_WITH(VRKSharedErrors::kErrorFpgaResourceNotFound,
                     member("_verifyIsPresent", "list mode subsystem is not present!"));
  }
}

ListModeHALSession::List& ListModeHALSession::getListData(uint32_t ticket) {
  auto it = lists_.find(ticket);
  if (it == lists_.end())
    KXHAL_RAISE_WITH(kxapalerr_resourceNotFound, member("_getListData", "Specified list does not exist."));
  return it->second;
}

void ListModeHALSession::verifyTicketIsActive(uint32_t ticket) const {
  if (!snooping_ || ticket != snoopedTicket_) {
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                     member("_verifyTicketIsActive", "This ticket is not currently active!"));
  }
}

void ListModeHALSession::verifyCompiling(uint32_t ticket) {
  verifyIsPresent();
  getListData(ticket);
  verifyTicketIsActive(ticket);
}

// One past the largest ticket, so tickets normally increase; a taken value moves the
// candidate on, wrapping at 32 bits.
uint32_t ListModeHALSession::getNextUniqueTicket() const {
  // For tickets {0, 1, 5} the first candidate is 6, and an empty map starts at 0; a largest ticket
  // of 0xFFFFFFFF wraps the candidate to 0.
  uint32_t candidate = lists_.empty() ? 0 : lists_.rbegin()->first + 1;
  // The probe count covers all 2^32 values once, so the raise below is reached only when every
  // ticket is in use.
  for (uint64_t probes = 0; probes < (uint64_t{1} << 32); ++probes, ++candidate) {
    if (lists_.find(candidate) == lists_.end()) return candidate;
  }
  KXHAL_RAISE_WITH(kxmxl::kErrorMaxNumOfListsExceeded,
                   member("_getNextUniqueTicket", "Not a unique list token."));
}

// ---- engine ------------------------------------------------------------------------------------

void ListModeHALSession::initiate() {
  verifyIsPresent();
  // deleteConfigurationList clears deployed_ when it erases the deployed list, which also leads
  // here.
  if (!deployed_) KXHAL_RAISE_WITH(kxmxl::kErrorEmptyList, member("initiate", "No list deployed!"));
  const size_t count = getListData(deployedTicket_).size();
  // The FIFO's buffer still holds the deployed words: acquiring and releasing the whole
  // list hands it to the FPGA again without copying it.
  size_t acquired = 0;
  size_t remaining = 0;
  driverCall([&](nKXAPALS100::tStatus& s) {
    fifo_->restart(s);
    unsigned long* elements = nullptr;
    // After the restart the whole list must be acquirable; only the count actually acquired is
    // released back.
    fifo_->acquireWriteElements(&elements, count, 0, &acquired, &remaining, s);
    fifo_->releaseElements(acquired, s);
  });
  // With a deployed list of 4 words, acquired 4 and remaining 0 pass; acquired 3 raises, and the
  // engine is not started.
  if (acquired != count || remaining != 0) {
    KXHAL_RAISE_WITH(kxapalerr_softwareFaultAPALInternalUseOnly,
                     member("initiate", "Could not acquire all elements!"));
  }
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_initiate(s); });
}

void ListModeHALSession::abort() {
  verifyIsPresent();
  // The FIFO is stopped only once the engine has stopped.
  driverCall([&](nKXAPALS100::tStatus& s) {
    proxy_->listmode_abort(s);
    // When the abort leaves an error in s, a FifoFpgaHw FIFO skips this stop, and the abort's
    // error is thrown.
    fifo_->stop(s);
  });
}

uint64_t ListModeHALSession::readStepInProgress() {
  verifyIsPresent();
  uint64_t step = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { step = proxy_->listmode_readStepInProgress(s); });
  return step;
}

uint64_t ListModeHALSession::readIterationInProgress() {
  verifyIsPresent();
  uint64_t iteration = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { iteration = proxy_->listmode_readIterationInProgress(s); });
  return iteration;
}

bool ListModeHALSession::readListIsDone() {
  verifyIsPresent();
  uint8_t done = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { done = proxy_->listmode_readListIsDone(s); });
  return done != 0;
}

bool ListModeHALSession::readIsFifoUnderflow() {
  verifyIsPresent();
  uint8_t underflow = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { underflow = proxy_->listmode_readIsFifoUnderflow(s); });
  return underflow != 0;
}

void ListModeHALSession::readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut,
                                          uint64_t* secondDetailOut) {
  verifyIsPresent();
  uint32_t deviceStatus = 0;
  uint64_t first = 0;
  uint64_t second = 0;
  // The driver fills locals first, and the caller's pointers are written only after the step
  // succeeded, so a throw leaves them unchanged.
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_readDeviceStatus(deviceStatus, first, second, s); });
  // The exported wrapper checks the pointers; other callers may leave one out.
  if (deviceStatusOut != nullptr) *deviceStatusOut = deviceStatus;
  if (firstDetailOut != nullptr) *firstDetailOut = first;
  if (secondDetailOut != nullptr) *secondDetailOut = second;
}

// ---- compiler ----------------------------------------------------------------------------------

bool ListModeHALSession::isPresent() { return presentWord_ != 0; }

uint64_t ListModeHALSession::getTraitsWord() { return traitsWord_; }

void ListModeHALSession::deployListSettings(const ListModeSettings* listSettings) {
  verifyIsPresent();
  if (listSettings == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  vrkhal::tListModeSettingsWords words{};
  // Copies the caller's record byte for byte into the driver's word layout; the static_assert
  // above keeps the two sizes equal.
  std::memcpy(&words, listSettings, sizeof words);
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_deployListSettings(words, s); });
}

void ListModeHALSession::commit() {
  verifyIsPresent();
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_commit(s); });
}

uint32_t ListModeHALSession::createConfigurationList() {
  verifyIsPresent();
  const uint32_t ticket = getNextUniqueTicket();
  lists_.emplace(ticket, List());
  return ticket;
}

void ListModeHALSession::startCommitSnooping(uint32_t ticket) {
  verifyIsPresent();
  getListData(ticket);
  // Only one ticket may be snooped at a time, whether or not it is this one.
  if (snooping_)
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                     member("startCommitSnooping", "A ticket is already active!"));
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_startCommitSnooping(s); });
  // The ticket is recorded only after the driver call succeeded, so a failed start leaves snooping
  // off.
  snoopedTicket_ = ticket;
  snooping_ = true;
}

void ListModeHALSession::generateListEvent(uint32_t ticket, uint8_t eventID) {
  verifyCompiling(ticket);
  // The event ID, like the trigger IDs and the step below, goes to the driver unchanged; the
  // session keeps no record of them.
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_generateListEvent(eventID, s); });
}

void ListModeHALSession::waitForListTrigger(uint32_t ticket, uint8_t triggerID) {
  verifyCompiling(ticket);
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_waitForListTrigger(triggerID, s); });
}

void ListModeHALSession::readyForListTrigger(uint32_t ticket, uint8_t triggerID) {
  verifyCompiling(ticket);
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_readyForListTrigger(triggerID, s); });
}

void ListModeHALSession::setListStepUnderCompile(uint32_t ticket, uint64_t step) {
  verifyCompiling(ticket);
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_setListStepUnderCompile(step, s); });
}

// The captured words replace the list. They are read into a buffer of exactly the count the
// driver reported, and the driver is told that count; the list changes only once the read
// succeeded, so a failed read never leaves a list of zeros to be deployed.
void ListModeHALSession::stopCommitSnooping(uint32_t ticket) {
  verifyCompiling(ticket);
  List& list = getListData(ticket);
  driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_stopCommitSnooping(s); });
  // Snooping is off from here on even if reading the capture fails below; in that case the list is
  // left as it was.
  snooping_ = false;
  uint32_t count = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { count = proxy_->listmode_getSnoopedCommitCount(s); });
  // For a reported count of 3, a 3-word buffer is read and then swapped in; a count of 0 swaps in
  // an empty list without any read.
  List captured(count);
  if (count > 0) {
    driverCall([&](nKXAPALS100::tStatus& s) { proxy_->listmode_readSnoopedCommits(captured.data(), count, s); });
  }
  list.swap(captured);
}

void ListModeHALSession::deployList(uint32_t ticket) {
  verifyIsPresent();
  const List& list = getListData(ticket);
  if (list.empty())
    KXHAL_RAISE_WITH(kxmxl::kErrorEmptyList, member("deployList", "Attempting to deploy an empty list!"));
  const size_t count = list.size();
  size_t actualDepth = 0;
  driverCall([&](nKXAPALS100::tStatus& s) {
    // The FIFO is stopped before it is configured, so the depth changes on an idle FIFO; if the
    // stop fails, FifoFpgaHw skips configure.
    fifo_->stop(s);
    fifo_->configure(count, &actualDepth, s);
  });
  // A 5-word list needs a depth of exactly 5; a granted depth of 8 or 4 raises before anything is
  // written.
  if (actualDepth != count) {
    KXHAL_RAISE_WITH(kxapalerr_softwareFaultAPALInternalUseOnly,
                     member("deployList", "actualFifoDepth != requested size .. not supported!"));
  }
  size_t remaining = 0;
  driverCall([&](nKXAPALS100::tStatus& s) { fifo_->write(list.data(), count, 0, &remaining, s); });
  deployedTicket_ = ticket;
  deployed_ = true;
}

void ListModeHALSession::deleteConfigurationList(uint32_t ticket) {
  verifyIsPresent();
  getListData(ticket);
  // Without this check, stopCommitSnooping would raise on the missing list, and snooping could
  // never be turned off.
  if (snooping_ && ticket == snoopedTicket_) {
    KXHAL_RAISE_WITH(
        kxapalerr_resourceBusy,
        member("deleteConfigurationList", "Cannot delete ticket as it is currently being snooped!"));
  }
  lists_.erase(ticket);
  // After the deployed list is deleted, initiate raises kErrorEmptyList until another list is
  // deployed.
  if (deployed_ && ticket == deployedTicket_) deployed_ = false;
}

void ListModeHALSession::debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) {
  verifyIsPresent();
  const List& list = getListData(ticket);
  if (wordCount == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  const uint64_t count = list.size();
  // Size query: a null buffer or a capacity of 0 only reports the list length.
  if (words == nullptr || *wordCount == 0) {
    *wordCount = count;
    return;
  }
  // For a 3-word list and a capacity of 2, *wordCount becomes 3 and the call raises without
  // copying.
  if (*wordCount < count) {
    *wordCount = count;
    KXHAL_RAISE_WITH(kxapalerr_bufferTooSmall,
                     member("debugGetConfigurationList", "destination buffer too small for list data!"));
  }
  // On success *wordCount keeps the capacity the caller passed, not the list length.
  if (count > 0) std::memcpy(words, list.data(), count * sizeof(uint64_t));
}

void ListModeHALSession::debugSetConfigurationList(uint32_t ticket, const uint64_t* words, uint64_t wordCount) {
  verifyIsPresent();
  List& list = getListData(ticket);
  if (wordCount > 0 && words == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  // Keeps the vector constructor from failing on a count it cannot hold; the range is built in
  // full before the swap, so the list is replaced whole or not at all.
  if (wordCount > list.max_size()) KXHAL_RAISE(kxapalerr_invalidParameter);
  List replacement(words, words + wordCount);
  list.swap(replacement);
}

void ListModeHALSession::deployCompositeListModeScheme(const int32_t* scheme) {
  // Only the scheme value 0 is accepted, and presence is not checked here.
  if (scheme == nullptr || *scheme != 0) {
    KXHAL_RAISE_WITH(
        kxapalerr_featureUnsupported,
        member("deployCompositeListModeScheme", "Standalone list mode session only supports None scheme."));
  }
}

void ListModeHALSession::sendMessage(uint32_t /*ticket*/, uint32_t /*message*/) {}

void ListModeHALSession::sendExternalDeviceListCompileControlMessage(int32_t /*controlMessage*/) {}

}  // namespace listmodehal
