/*
 * Presents several list-mode members, baseband first and LO/IF second, as one list engine.
 * Commands such as commit, deploy and delete go to every member in vector order, while status
 * reads are combined: done and present need every member, underflow needs any, traits take the
 * minimum, and step or iteration come from the first member. startCommitSnooping and
 * stopCommitSnooping bracket the one ticket that sendMessage accepts, and
 * deployCompositeListModeScheme must set the scheme before any sendMessage. Message 0 stages the
 * scheme's routes by terminal name; other messages become triggers and events on the first two
 * members, which the external-LO flag extends in scheme 1.
 */
#include "system/composition/CompositeListModeHALSession.h"

#include <algorithm>
#include <string>
#include <utility>

#include "families/ErrorSite.h"
#include "families/dataaccess/DataAccessErrors.h"
#include "families/routing/RoutingHALInterface.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"
#include "system/externallo/t18ProxyPolicy.h"

// Callers see this class's name and these lines in the error detail.
#define KXSYS_LISTMODE_SITE(line, constant) \
  KXSYS_SITE_AT("CompositeListModeHALSession", line, KXHAL_COMPONENT, constant)
#define KXSYS_LISTMODE_FAULT(line) KXSYS_LISTMODE_SITE(line, kxmxl::kErrorSoftwareFault)

namespace listmodehal {

namespace {

// Marked noreturn so a branch can end with it; throws kErrorSoftwareFault for calls the composite
// refuses and for tickets that differ between members.
[[noreturn]] void softwareFault(const kxerr_SourceLocation* site) {
  kxerr::throwAtSite(kxmxl::kErrorSoftwareFault, site);
}

// Terminals of the module routing sessions that tie the two list engines together.
constexpr uint32_t kListStepTrigger = 32;
constexpr uint32_t kListTrigger1 = 33;
constexpr uint32_t kSettledEvent = 34;
constexpr uint32_t kListEvent1 = 35;

// A copy: the text belongs to the member and its next answer may reuse it.
std::string terminal(routinghal::RoutingHALInterface* member, uint32_t id) {
  // A member with no name for the terminal yields an empty string, so the route calls below always
  // get a valid text pointer.
  const char* name = member->getTerminalName(id);
  return name != nullptr ? name : "";
}

// Appended twice after each member's words in debugGetConfigurationList to mark where that
// member's list ends; members of 3 and 2 words give a combined length of 3+2+2+2 = 9.
constexpr uint64_t kSeparator = 0xFFFFFFFFFFFFFFFFull;

}  // namespace

CompositeListModeHALSession::CompositeListModeHALSession(
    std::vector<ListModeHALInterface*> listModeMembers,
    std::vector<routinghal::RoutingHALInterface*> routingMembers, kxWAVOi::t18ProxyPolicy* policy)
    : listModeMembers_(std::move(listModeMembers)), routingMembers_(std::move(routingMembers)), policy_(policy) {}

CompositeListModeHALSession::~CompositeListModeHALSession() = default;

template <class Call>
void CompositeListModeHALSession::forEachMember(Call&& call) {
  for (ListModeHALInterface* member : listModeMembers_) call(*member);
}

// ---- engine ------------------------------------------------------------------------------------

void CompositeListModeHALSession::initiate() {
  // The LO/IF module's list engine waits for the baseband's event, so it starts first.
  for (auto it = listModeMembers_.rbegin(); it != listModeMembers_.rend(); ++it) (*it)->initiate();
}

void CompositeListModeHALSession::abort() {
  forEachMember([](ListModeHALInterface& m) { m.abort(); });
}

uint64_t CompositeListModeHALSession::readStepInProgress() { return listModeMembers_[0]->readStepInProgress(); }

uint64_t CompositeListModeHALSession::readIterationInProgress() {
  return listModeMembers_[0]->readIterationInProgress();
}

// Done only once every member is done; with no members the answer is true.
bool CompositeListModeHALSession::readListIsDone() {
  for (ListModeHALInterface* member : listModeMembers_) {
    if (!member->readListIsDone()) return false;
  }
  return true;
}

bool CompositeListModeHALSession::readIsFifoUnderflow() {
  for (ListModeHALInterface* member : listModeMembers_) {
    if (member->readIsFifoUnderflow()) return true;
  }
  return false;
}

void CompositeListModeHALSession::readDeviceStatus(uint32_t*, uint64_t*, uint64_t*) {
  softwareFault(KXSYS_LISTMODE_FAULT(363));
}

// ---- compiler ----------------------------------------------------------------------------------

bool CompositeListModeHALSession::isPresent() {
  for (ListModeHALInterface* member : listModeMembers_) {
    if (!member->isPresent()) return false;
  }
  return true;
}

uint64_t CompositeListModeHALSession::getTraitsWord() {
  // Compares as signed 64-bit, so members reporting 5 and 0xFFFFFFFFFFFFFFFF give
  // 0xFFFFFFFFFFFFFFFF, which is -1 as signed. With no members the result is INT64_MAX.
  int64_t smallest = INT64_MAX;
  for (ListModeHALInterface* member : listModeMembers_) {
    smallest = std::min(smallest, static_cast<int64_t>(member->getTraitsWord()));
  }
  return static_cast<uint64_t>(smallest);
}

void CompositeListModeHALSession::deployListSettings(const ListModeSettings* listSettings) {
  forEachMember([&](ListModeHALInterface& m) { m.deployListSettings(listSettings); });
}

void CompositeListModeHALSession::commit() {
  forEachMember([](ListModeHALInterface& m) { m.commit(); });
}

uint32_t CompositeListModeHALSession::createConfigurationList() {
  // Every member creates its own list and the first member's ticket is returned; a later member's
  // different ticket throws kErrorSoftwareFault after the earlier members' lists already exist.
  const uint32_t ticket = listModeMembers_[0]->createConfigurationList();
  for (size_t i = 1; i < listModeMembers_.size(); ++i) {
    // One ticket names the list in every module; members that drifted apart cannot share it.
    if (listModeMembers_[i]->createConfigurationList() != ticket) softwareFault(KXSYS_LISTMODE_FAULT(83));
  }
  return ticket;
}

// The members start snooping before the composite checks its flag, so a second start throws
// invalidParameter after the members were called, and the recorded ticket keeps its old value.
void CompositeListModeHALSession::startCommitSnooping(uint32_t ticket) {
  forEachMember([&](ListModeHALInterface& m) { m.startCommitSnooping(ticket); });
  if (snooping_) {
    kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_LISTMODE_SITE(94, kxapalerr_invalidParameter),
                       [](kxerr_Status& status) {
                         kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "startCommitSnooping",
                                               "A ticket is already active!");
                       });
  }
  snoopedTicket_ = ticket;
  snooping_ = true;
}

void CompositeListModeHALSession::generateListEvent(uint32_t ticket, uint8_t eventID) {
  forEachMember([&](ListModeHALInterface& m) { m.generateListEvent(ticket, eventID); });
  // The external LO steps on the LO/IF module's trigger, which must be armed for it.
  if (externalLoList_ && hasScheme_ && scheme_ == 1 && eventID == 0) {
    // Requires a second member. Only scheme 1 with an external LO arms the LO/IF module's trigger
    // 1, and only for event 0; sendMessage message 2 later waits on that trigger.
    listModeMembers_[1]->readyForListTrigger(ticket, 1);
  }
}

void CompositeListModeHALSession::waitForListTrigger(uint32_t ticket, uint8_t triggerID) {
  forEachMember([&](ListModeHALInterface& m) { m.waitForListTrigger(ticket, triggerID); });
}

void CompositeListModeHALSession::readyForListTrigger(uint32_t, uint8_t) {
  softwareFault(KXSYS_LISTMODE_FAULT(117));
}

void CompositeListModeHALSession::setListStepUnderCompile(uint32_t ticket, uint64_t step) {
  forEachMember([&](ListModeHALInterface& m) { m.setListStepUnderCompile(ticket, step); });
}

void CompositeListModeHALSession::stopCommitSnooping(uint32_t ticket) {
  forEachMember([&](ListModeHALInterface& m) { m.stopCommitSnooping(ticket); });
  // Cleared for any ticket, even one other than the snooped ticket, but only if no member threw;
  // snoopedTicket_ keeps its value.
  snooping_ = false;
}

void CompositeListModeHALSession::deployList(uint32_t ticket) {
  forEachMember([&](ListModeHALInterface& m) { m.deployList(ticket); });
}

void CompositeListModeHALSession::deleteConfigurationList(uint32_t ticket) {
  forEachMember([&](ListModeHALInterface& m) { m.deleteConfigurationList(ticket); });
}

// Each member is asked in two steps, first for a count with a null buffer and then for that many
// words, and the caller is offered the same size protocol.
void CompositeListModeHALSession::debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) {
  std::vector<uint64_t> combined;
  for (ListModeHALInterface* member : listModeMembers_) {
    uint64_t count = 0;
    member->debugGetConfigurationList(ticket, nullptr, &count);
    std::vector<uint64_t> own(count, 0);
    member->debugGetConfigurationList(ticket, own.data(), &count);
    combined.insert(combined.end(), own.begin(), own.end());
    combined.push_back(kSeparator);
    combined.push_back(kSeparator);
  }
  const uint64_t length = combined.size();
  // A null words or a zero *wordCount only reports the needed length; wordCount is dereferenced on
  // every path and must not be null.
  if (words == nullptr || *wordCount == 0) {
    *wordCount = length;
    return;
  }
  if (*wordCount < length) {
    // The caller learns the size it needs even from the refusal.
    *wordCount = length;
    kxerr::throwAtSite(kxapalerr_bufferTooSmall, KXSYS_LISTMODE_SITE(172, kxapalerr_bufferTooSmall),
                       [](kxerr_Status& status) {
                         kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "debugGetConfigurationList",
                                               "destination buffer too small for list data!");
                       });
  }
  // Exactly length words are written; on success *wordCount keeps the caller's capacity rather
  // than the copied length.
  std::copy(combined.begin(), combined.end(), words);
}

void CompositeListModeHALSession::debugSetConfigurationList(uint32_t, const uint64_t*, uint64_t) {
  softwareFault(KXSYS_LISTMODE_FAULT(179));
}

void CompositeListModeHALSession::deployCompositeListModeScheme(const int32_t* scheme) {
  // One scheme per session. A null scheme returns without setting one, so a later call may still
  // deploy a scheme, and until then sendMessage throws.
  if (hasScheme_) softwareFault(KXSYS_LISTMODE_FAULT(187));
  if (scheme == nullptr) return;
  scheme_ = *scheme;
  hasScheme_ = true;
}

void CompositeListModeHALSession::throwIfTicketIsNotSnooped(uint32_t ticket) const {
  if (ticket == snoopedTicket_) return;
  kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_LISTMODE_SITE(431, kxapalerr_invalidParameter),
                     [](kxerr_Status& status) {
                       kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "_throwIfTicketIsNotSnooped",
                                             "This ticket is not currently active!");
                     });
}

void CompositeListModeHALSession::sendMessage(uint32_t ticket, uint32_t message) {
  // Checks run in order: no scheme throws, scheme 0 ignores every message, a scheme outside 1..2
  // throws (-1 casts to 0xFFFFFFFF), and message 0 stages routes without needing a snooped ticket.
  // Any other message is dropped unless snooping, then needs the snooped ticket. Scheme 1 acts on
  // messages 1 and 2, scheme 2 on 3 to 6; other numbers do nothing.
  if (!hasScheme_) softwareFault(KXSYS_LISTMODE_FAULT(196));
  if (scheme_ == 0) return;
  // Negative values are no scheme either.
  if (static_cast<uint32_t>(scheme_) > 2) {
    kxerr::throwAtSite(kxapalerr_invalidParameter, KXSYS_LISTMODE_SITE(312, kxapalerr_invalidParameter));
  }
  if (message == 0) {
    if (scheme_ == 1) {
      routesOfScheme1();
    } else {
      routesOfScheme2();
    }
    return;
  }
  if (!snooping_) return;
  throwIfTicketIsNotSnooped(ticket);
  ListModeHALInterface& m0 = *listModeMembers_[0];
  if (scheme_ == 1) {
    switch (message) {
      case 1:
        m0.readyForListTrigger(ticket, 1);
        m0.generateListEvent(ticket, 1);
        break;
      case 2:
        m0.waitForListTrigger(ticket, 1);
        // With an external LO the LO/IF module also waits on trigger 1, the one generateListEvent
        // armed for event 0.
        if (externalLoList_) listModeMembers_[1]->waitForListTrigger(ticket, 1);
        break;
      default:
        break;
    }
    return;
  }
  // Scheme 2 drives both engines, the baseband through event and trigger 1 and the LO/IF module
  // through event and trigger 0; this branch needs a second list member for every message.
  ListModeHALInterface& m1 = *listModeMembers_[1];
  switch (message) {
    case 3:
      m0.generateListEvent(ticket, 1);
      break;
    case 4:
      m1.generateListEvent(ticket, 0);
      m0.waitForListTrigger(ticket, 1);
      break;
    case 5:
      m1.readyForListTrigger(ticket, 0);
      break;
    case 6:
      m0.generateListEvent(ticket, 1);
      m1.waitForListTrigger(ticket, 0);
      m0.waitForListTrigger(ticket, 1);
      break;
    default:
      break;
  }
}

void CompositeListModeHALSession::routesOfScheme1() {
  // Terminal names are copied before any route is staged. Each routing member after the first gets
  // a route from the baseband's list event 1 to its own step trigger, staged on that member, while
  // the settled-event route is staged on the baseband module.
  routinghal::RoutingHALInterface* r0 = routingMembers_[0];
  routinghal::RoutingHALInterface* r1 = routingMembers_[1];
  const std::string r0ListEvent = terminal(r0, kListEvent1);
  const std::string r0ListTrigger = terminal(r0, kListTrigger1);
  const std::string r1Settled = terminal(r1, kSettledEvent);
  const std::string r1ListTrigger = terminal(r1, kListTrigger1);
  // The baseband's list event steps every other module's list ...
  for (size_t k = 1; k < routingMembers_.size(); ++k) {
    const std::string stepTrigger = terminal(routingMembers_[k], kListStepTrigger);
    routingMembers_[k]->deployInternalSignal(r0ListEvent.c_str(), stepTrigger.c_str());
  }
  // ... and the LO/IF module's settled event triggers the baseband's list.
  r0->deployInternalSignal(r1Settled.c_str(), r0ListTrigger.c_str());
  if (externalLoList_ && policy_ != nullptr) {
    policy_->configureDigitalEdgeConfigurationListStepTrigger(r0ListEvent, 0);
    policy_->setAttributeViString("", kxWAVOi::kAttrStepTriggerExport, r1ListTrigger);
  }
}

void CompositeListModeHALSession::routesOfScheme2() {
  // Unlike scheme 1, both routes are staged on the baseband module, only the LO/IF module's step
  // trigger is driven, and the policy is not involved.
  routinghal::RoutingHALInterface* r0 = routingMembers_[0];
  routinghal::RoutingHALInterface* r1 = routingMembers_[1];
  const std::string r1StepTrigger = terminal(r1, kListStepTrigger);
  const std::string r0ListEvent = terminal(r0, kListEvent1);
  r0->deployInternalSignal(r0ListEvent.c_str(), r1StepTrigger.c_str());
  const std::string r0ListTrigger = terminal(r0, kListTrigger1);
  const std::string r1Settled = terminal(r1, kSettledEvent);
  r0->deployInternalSignal(r1Settled.c_str(), r0ListTrigger.c_str());
}

void CompositeListModeHALSession::sendExternalDeviceListCompileControlMessage(int32_t controlMessage) {
  // Without a policy the message is dropped and the flag stays as it is. Message 3 sets the
  // external-LO flag, 2 clears it, and other values leave it; the policy then receives every
  // message, so the flag is already updated if the policy throws.
  if (policy_ == nullptr) return;
  if (controlMessage == 3) externalLoList_ = true;
  if (controlMessage == 2) externalLoList_ = false;
  policy_->processListCompileControlMessage(controlMessage);
}

}  // namespace listmodehal
