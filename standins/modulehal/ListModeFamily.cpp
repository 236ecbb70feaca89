// The list-mode family of both module-HAL stand-ins, with behaviour: per session, tickets
// with their word lists, commit snooping that records one word per commit, list event and
// trigger, deployment, and the debug read and write of a list. Presence, traits and the
// progress reads are set through the control (ModuleHalControl.h); so is a ticket to issue
// out of turn, which the real module never does.
#include <algorithm>

#include "listmode.h"
#include "standins/modulehal/ModuleHalSim.h"

using namespace kxmodsim;

namespace {

// The hex codes are cast from their unsigned bit patterns, and since their top bit is set they are
// negative int32_t values.
constexpr int32_t kNotPresent = static_cast<int32_t>(0xBFFA8710u);
constexpr int32_t kEmptyList = static_cast<int32_t>(0xBFFA9166u);
constexpr int32_t kNoFreeTicket = static_cast<int32_t>(0xBFFA9160u);
constexpr int32_t kFeatureUnsupported = -52002;
constexpr int32_t kResourceNotFound = -52006;
constexpr int32_t kResourceBusy = -52031;

// The words snooping records: the kind in the top byte, the step or the event/trigger number
// in the low bits.
constexpr uint64_t kCommitWord = 0xC0ull << 56;
// A snooped word carries its kind in the top byte and a uint8_t identifier in the low byte; for
// example, event 5 is recorded as (0xE1 << 56) | 5.
constexpr uint64_t kEventWord = 0xE1ull << 56;
constexpr uint64_t kWaitWord = 0xE2ull << 56;
constexpr uint64_t kReadyWord = 0xE3ull << 56;

// The call's session, or the code that refuses it: an unknown handle, then list mode absent.
ListModeSession* sessionFor(Entry& e, const char* function, const void* handle, int32_t& code,
                            bool needsPresence = true) {
  // The checks run in a fixed order: an unknown handle gives kInvalidParameter first, then a
  // programmed failure gives its code, then, where needsPresence is set, a listPresent of 0 gives
  // kNotPresent.
  Model& m = e.model();
  if (!known(m, function, handle)) {
    code = kInvalidParameter;
    return nullptr;
  }
  if (e.failed()) {
    code = e.programmed();
    return nullptr;
  }
  if (needsPresence && m.listPresent == 0) {
    code = kNotPresent;
    return nullptr;
  }
  code = 0;
  // operator[] creates a ListModeSession the first time a known handle reaches this point, so
  // sessions appear lazily; listmode_close erases them again.
  return &m.listModes[handle];
}

// The ticket's list must exist (-52006); where `active`, it must be the snooped one (-52005).
int32_t checkTicket(ListModeSession& s, uint32_t ticket, bool active) {
  if (s.lists.count(ticket) == 0) return kResourceNotFound;
  // An active ticket needs snooping to be on and to be aimed at this very ticket, so a ticket that
  // exists but is not being snooped still fails.
  if (active && !(s.snooping && s.snooped == ticket)) return kInvalidParameter;
  return 0;
}

// One snooped word for the active ticket.
int32_t snoop(const char* function, void* session, uint32_t ticket, uint8_t number, uint64_t kind) {
  // This is shared by generateListEvent, waitForListTrigger and readyForListTrigger, which differ
  // only in their kind byte.
  Entry e(function, {}, session, ticket, number);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, function, session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, true)) != 0) return e.finish(code);
  // The word is appended to captured, not to the ticket's list, and reaches the list only when
  // stopCommitSnooping runs.
  s->captured.push_back(kind | number);
  return e.finish();
}

// Reads that answer one value from the model.
template <typename T>
int32_t readValue(const char* function, void* session, T* out, T Model::*value) {
  // The member pointer picks which Model field to copy, so one template serves both the uint64_t
  // and the bool progress reads.
  Entry e(function, {}, session, out);
  int32_t code = 0;
  // Because presence is required, every progress read fails with kNotPresent when list mode is
  // marked absent.
  if (sessionFor(e, function, session, code) == nullptr) return e.finish(code);
  // The null output is checked only after the session checks, so an unknown handle still reports
  // kInvalidParameter through the earlier path.
  if (out == nullptr) return e.finish(kInvalidParameter);
  *out = e.model().*value;
  return e.finish();
}

}  // namespace

KXMODSIM_API int32_t listmode_open(const char* resource, void* context, void** sessionOut) {
  return openCode("listmode_open", resource, context, sessionOut);
}

// The close returns nothing; an unknown handle is only journalled and leaves the sessions and
// handles unchanged.
KXMODSIM_API void listmode_close(void* session) {
  Entry e("listmode_close", {}, session);
  if (known(e.model(), "listmode_close", session)) {
    e.model().listModes.erase(session);
    dropHandle(e.model(), session);
  }
  e.finish();
}

// ---- engine ----
KXMODSIM_API int32_t listmode_initiate(void* session) {
  Entry e("listmode_initiate", {}, session);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_initiate", session, code);
  if (s == nullptr) return e.finish(code);
  // Deleting the deployed list clears `deployed`, so a deployed list always exists.
  return e.finish(s->deployed ? 0 : kEmptyList);
}
KXMODSIM_API int32_t listmode_abort(void* session) {
  Entry e("listmode_abort", {}, session);
  int32_t code = 0;
  // Abort changes no state: it reports the session code, or 0.
  return e.finish(sessionFor(e, "listmode_abort", session, code) == nullptr ? code : 0);
}
KXMODSIM_API int32_t listmode_readStepInProgress(void* session, uint64_t* stepInProgress) {
  return readValue("listmode_readStepInProgress", session, stepInProgress, &Model::listStep);
}
KXMODSIM_API int32_t listmode_readIterationInProgress(void* session, uint64_t* iterationInProgress) {
  return readValue("listmode_readIterationInProgress", session, iterationInProgress, &Model::listIteration);
}
KXMODSIM_API int32_t listmode_readListIsDone(void* session, bool* isDone) {
  return readValue("listmode_readListIsDone", session, isDone, &Model::listDone);
}
KXMODSIM_API int32_t listmode_readIsFifoUnderflow(void* session, bool* isFifoUnderflow) {
  return readValue("listmode_readIsFifoUnderflow", session, isFifoUnderflow, &Model::listUnderflow);
}
KXMODSIM_API int32_t listmode_readDeviceStatus(void* session, uint32_t* deviceStatusOut,
                                               uint64_t* firstDetailOut, uint64_t* secondDetailOut) {
  // Unlike readValue, this function skips null outputs instead of rejecting them, and it writes
  // zeros to any output that is given.
  Entry e("listmode_readDeviceStatus", {}, session, deviceStatusOut, firstDetailOut, secondDetailOut);
  int32_t code = 0;
  if (sessionFor(e, "listmode_readDeviceStatus", session, code) == nullptr) return e.finish(code);
  if (deviceStatusOut != nullptr) *deviceStatusOut = 0;
  if (firstDetailOut != nullptr) *firstDetailOut = 0;
  if (secondDetailOut != nullptr) *secondDetailOut = 0;
  return e.finish();
}

// ---- compiler ----
KXMODSIM_API int32_t listmode_getTraits(void* session, ListModeTraits* traits) {
  Entry e("listmode_getTraits", {}, session, traits);
  int32_t code = 0;
  // needsPresence is false so that a caller can learn from the traits that list mode is absent,
  // instead of being refused outright.
  if (sessionFor(e, "listmode_getTraits", session, code, false) == nullptr) return e.finish(code);
  if (traits == nullptr) return e.finish(kInvalidParameter);
  const Model& m = e.model();
  // With fills set to 0, the call succeeds and leaves the caller's record untouched.
  if (m.listTraitsFilled) {
    traits->traitsWord = m.listTraitsWord;
    traits->isPresent = m.listPresent;
  }
  return e.finish();
}

KXMODSIM_API int32_t listmode_createConfigurationList(void* session, uint32_t* ticketOut) {
  Entry e("listmode_createConfigurationList", {}, session, ticketOut);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_createConfigurationList", session, code);
  if (s == nullptr) return e.finish(code);
  if (ticketOut == nullptr) return e.finish(kInvalidParameter);
  Model& m = e.model();
  // lists is ordered, so rbegin gives the largest ticket; for example, the tickets {0, 1, 4} lead
  // to 5.
  uint32_t ticket = s->lists.empty() ? 0 : s->lists.rbegin()->first + 1;
  // The out-of-turn ticket is used only if this session does not already hold it, but the reset
  // that follows consumes it either way.
  if (m.listNextTicket && s->lists.count(*m.listNextTicket) == 0) ticket = *m.listNextTicket;
  m.listNextTicket.reset();
  // The largest ticket + 1 wraps to 0 past 0xFFFFFFFF, so this loop steps over taken tickets; only
  // when every one of the 2^32 values is in use does it give up with kNoFreeTicket.
  for (uint64_t probes = 0; s->lists.count(ticket) != 0; ++ticket)
    if (++probes > 0xFFFFFFFFull) return e.finish(kNoFreeTicket);
  // operator[] creates the ticket's empty list, which from then on makes checkTicket accept it.
  s->lists[ticket];
  *ticketOut = ticket;
  return e.finish();
}

KXMODSIM_API int32_t listmode_startCommitSnooping(void* session, uint32_t ticket) {
  Entry e("listmode_startCommitSnooping", {}, session, ticket);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_startCommitSnooping", session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, false)) != 0) return e.finish(code);
  // A session snoops one ticket at a time; a second start fails even when it names the same
  // ticket.
  if (s->snooping) return e.finish(kInvalidParameter);
  s->snooping = true;
  s->snooped = ticket;
  // Clearing here drops words left over from any earlier capture.
  s->captured.clear();
  return e.finish();
}
KXMODSIM_API int32_t listmode_generateListEvent(void* session, uint32_t ticket, uint8_t eventID) {
  return snoop("listmode_generateListEvent", session, ticket, eventID, kEventWord);
}
KXMODSIM_API int32_t listmode_waitForListTrigger(void* session, uint32_t ticket, uint8_t triggerID) {
  return snoop("listmode_waitForListTrigger", session, ticket, triggerID, kWaitWord);
}
KXMODSIM_API int32_t listmode_readyForListTrigger(void* session, uint32_t ticket, uint8_t triggerID) {
  return snoop("listmode_readyForListTrigger", session, ticket, triggerID, kReadyWord);
}
KXMODSIM_API int32_t listmode_setListStepUnderCompile(void* session, uint32_t ticket, uint64_t step) {
  Entry e("listmode_setListStepUnderCompile", {}, session, ticket, step);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_setListStepUnderCompile", session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, true)) != 0) return e.finish(code);
  // The step is held per session, not per ticket, and commit reads it.
  s->stepUnderCompile = step;
  return e.finish();
}
// The list becomes what was snooped; it is replaced, not appended to.
KXMODSIM_API int32_t listmode_stopCommitSnooping(void* session, uint32_t ticket) {
  Entry e("listmode_stopCommitSnooping", {}, session, ticket);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_stopCommitSnooping", session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, true)) != 0) return e.finish(code);
  s->snooping = false;
  // The captured words replace the list, and the clear afterwards leaves the moved-from vector
  // empty for the next snooping run.
  s->lists[ticket] = std::move(s->captured);
  s->captured.clear();
  return e.finish();
}
KXMODSIM_API int32_t listmode_deployList(void* session, uint32_t ticket) {
  Entry e("listmode_deployList", {}, session, ticket);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_deployList", session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, false)) != 0) return e.finish(code);
  // The list is known to exist here because checkTicket passed, so this lookup creates nothing.
  if (s->lists[ticket].empty()) return e.finish(kEmptyList);
  s->deployed = true;
  s->deployedTicket = ticket;
  return e.finish();
}
// A commit while snooping records one word carrying the step under compile.
KXMODSIM_API int32_t listmode_commit(void* session) {
  Entry e("listmode_commit", {}, session);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_commit", session, code);
  if (s == nullptr) return e.finish(code);
  // A commit outside snooping succeeds but records nothing, and only the low 32 bits of the step
  // are kept; for example, the step 0x100000002 is recorded as 2.
  if (s->snooping) s->captured.push_back(kCommitWord | (s->stepUnderCompile & 0xFFFFFFFFull));
  return e.finish();
}
KXMODSIM_API int32_t listmode_deployListSettings(void* session, const ListModeSettings* listSettings) {
  Entry e("listmode_deployListSettings", {}, session, listSettings);
  int32_t code = 0;
  if (sessionFor(e, "listmode_deployListSettings", session, code) == nullptr) return e.finish(code);
  // The settings record is only checked for null; its contents are not read.
  return e.finish(listSettings == nullptr ? kInvalidParameter : 0);
}
KXMODSIM_API int32_t listmode_deleteConfigurationList(void* session, uint32_t ticket) {
  Entry e("listmode_deleteConfigurationList", {}, session, ticket);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_deleteConfigurationList", session, code);
  if (s == nullptr) return e.finish(code);
  if ((code = checkTicket(*s, ticket, false)) != 0) return e.finish(code);
  // The ticket being snooped cannot be deleted while capture is running.
  if (s->snooping && s->snooped == ticket) return e.finish(kResourceBusy);
  s->lists.erase(ticket);
  // Clearing deployed here keeps initiate's rule that a deployed list exists.
  if (s->deployed && s->deployedTicket == ticket) s->deployed = false;
  return e.finish();
}
// NULL words or a count of 0 ask for the length; a smaller count gets it and -52019.
KXMODSIM_API int32_t listmode_debugGetConfigurationList(void* session, uint32_t ticket, uint64_t* words,
                                                        uint64_t* wordCount) {
  Entry e("listmode_debugGetConfigurationList", {}, session, ticket, words, wordCount);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_debugGetConfigurationList", session, code);
  if (s == nullptr) return e.finish(code);
  // A null count is rejected before the ticket is looked up.
  if (wordCount == nullptr) return e.finish(kInvalidParameter);
  if ((code = checkTicket(*s, ticket, false)) != 0) return e.finish(code);
  const std::vector<uint64_t>& list = s->lists[ticket];
  // For example, with a 3-word list: a null buffer or a count of 0 sets the count to 3; a count of
  // 2 sets it to 3 and fails with kBufferTooSmall; a count of 5 copies 3 words and leaves the
  // count at 5.
  if (words == nullptr || *wordCount == 0) {
    *wordCount = list.size();
    return e.finish();
  }
  if (*wordCount < list.size()) {
    *wordCount = list.size();
    return e.finish(kBufferTooSmall);
  }
  std::copy(list.begin(), list.end(), words);
  return e.finish();
}
KXMODSIM_API int32_t listmode_debugSetConfigurationList(void* session, uint32_t ticket, const uint64_t* words,
                                                        uint64_t wordCount) {
  Entry e("listmode_debugSetConfigurationList", {}, session, ticket, words, wordCount);
  int32_t code = 0;
  ListModeSession* s = sessionFor(e, "listmode_debugSetConfigurationList", session, code);
  if (s == nullptr) return e.finish(code);
  // A null buffer is allowed only with a count of 0, which empties the list.
  if (words == nullptr && wordCount != 0) return e.finish(kInvalidParameter);
  if ((code = checkTicket(*s, ticket, false)) != 0) return e.finish(code);
  // The write replaces the stored list but does not touch captured, so a later stopCommitSnooping
  // of the same ticket overwrites it.
  s->lists[ticket].assign(words, words + wordCount);
  return e.finish();
}
// One module alone plays only the scheme 0.
KXMODSIM_API int32_t listmode_deployCompositeListModeScheme(void* session, const int32_t* scheme) {
  Entry e("listmode_deployCompositeListModeScheme", {}, session, scheme);
  int32_t code = 0;
  if (sessionFor(e, "listmode_deployCompositeListModeScheme", session, code, false) == nullptr)
    return e.finish(code);
  // A null scheme counts as unsupported, just like any nonzero value.
  return e.finish(scheme == nullptr || *scheme != 0 ? kFeatureUnsupported : 0);
}
KXMODSIM_API int32_t listmode_sendMessage(void* session, uint32_t ticket, uint32_t message) {
  Entry e("listmode_sendMessage", {}, session, ticket, message);
  int32_t code = 0;
  // The two message functions need no presence and never check the ticket or the message.
  return e.finish(sessionFor(e, "listmode_sendMessage", session, code, false) == nullptr ? code : 0);
}
KXMODSIM_API int32_t listmode_sendExternalDeviceListCompileControlMessage(void* session,
                                                                          int32_t controlMessage) {
  Entry e("listmode_sendExternalDeviceListCompileControlMessage", {}, session, controlMessage);
  int32_t code = 0;
  return e.finish(
      sessionFor(e, "listmode_sendExternalDeviceListCompileControlMessage", session, code, false) == nullptr
          ? code
          : 0);
}

// ---- control ----
KXMODSIM_API void kxmodsim_setListModeTraits(uint64_t traitsWord, int32_t present, int32_t fills) {
  // The model fields are written while the state mutex is held.
  std::lock_guard<std::mutex> lock(state().mutex);
  Model& m = state().model;
  m.listTraitsWord = traitsWord;
  m.listPresent = present;
  // Any nonzero fills value turns filling on.
  m.listTraitsFilled = fills != 0;
}

KXMODSIM_API void kxmodsim_setListModeProgress(uint64_t step, uint64_t iteration, int32_t done,
                                               int32_t underflow) {
  std::lock_guard<std::mutex> lock(state().mutex);
  Model& m = state().model;
  m.listStep = step;
  m.listIteration = iteration;
  m.listDone = done != 0;
  m.listUnderflow = underflow != 0;
}

KXMODSIM_API void kxmodsim_setListModeNextTicket(uint32_t ticket) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // The next createConfigurationList of any session consumes the stored ticket.
  state().model.listNextTicket = ticket;
}
