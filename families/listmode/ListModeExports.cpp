// The listmode_ family: the wrappers refuse NULL result and record pointers before the
// handle is looked at, reach engine operations through the engine half of the interface
// and compiler operations through the compiler half, and write results back only after
// the operation succeeded.
#include "listmode.h"
#include "families/ErrorHandling.h"
#include "families/listmode/ListModeHooks.h"

using kxhalutil::checkNotNull;
using kxhalutil::returnCode;

namespace {

// Every call resolves the handle again through sessionFromHandle, so listmode_getTraits, which
// calls compiler() twice, looks the handle up twice; the object returned binds to either half's
// reference.
listmodehal::ListEngineHALInterface& engine(void* session) { return listmodehal::sessionFromHandle(session); }
// Compiler wrappers use only this accessor and engine wrappers only engine(), so each export
// reaches exactly one half.
listmodehal::ListCompilerHALInterface& compiler(void* session) { return listmodehal::sessionFromHandle(session); }

}  // namespace

extern "C" {

// openFamily gets the out pointer, the error site it reports for bad arguments, and a lambda, so
// openSession runs only when openFamily invokes it.
int32_t listmode_open(const char* resource, void* context, void** sessionOut) {
  return kxhalutil::openFamily(sessionOut, KXHAL_SITE(kxapalerr_invalidParameter),
                               [&] { return listmodehal::openSession(resource, context); });
}

// close returns nothing, so the caller gets no status back from closeSession.
void listmode_close(void* session) {
  kxhalutil::closing([&] { listmodehal::closeSession(session); });
}

// ---- engine ------------------------------------------------------------------------------------

int32_t listmode_initiate(void* session) {
  // There are no pointer arguments, so the handle lookup is the only check before initiate runs.
  return returnCode([&] { engine(session).initiate(); });
}

int32_t listmode_abort(void* session) {
  return returnCode([&] { engine(session).abort(); });
}

int32_t listmode_readStepInProgress(void* session, uint64_t* stepInProgress) {
  return returnCode([&] {
    checkNotNull(stepInProgress);
    // The value goes through a local, so if readStepInProgress throws, *stepInProgress keeps
    // whatever the caller put there.
    const uint64_t step = engine(session).readStepInProgress();
    *stepInProgress = step;
  });
}

int32_t listmode_readIterationInProgress(void* session, uint64_t* iterationInProgress) {
  return returnCode([&] {
    checkNotNull(iterationInProgress);
    // Step and iteration come from separate engine calls, and no wrapper returns both from one
    // call.
    const uint64_t iteration = engine(session).readIterationInProgress();
    *iterationInProgress = iteration;
  });
}

int32_t listmode_readListIsDone(void* session, bool* isDone) {
  return returnCode([&] {
    checkNotNull(isDone);
    // A throw from readListIsDone leaves *isDone untouched, so callers must check the returned
    // status before trusting it.
    const bool done = engine(session).readListIsDone();
    *isDone = done;
  });
}

int32_t listmode_readIsFifoUnderflow(void* session, bool* isFifoUnderflow) {
  return returnCode([&] {
    checkNotNull(isFifoUnderflow);
    const bool underflow = engine(session).readIsFifoUnderflow();
    *isFifoUnderflow = underflow;
  });
}

int32_t listmode_readDeviceStatus(void* session, uint32_t* deviceStatusOut, uint64_t* firstDetailOut,
                                  uint64_t* secondDetailOut) {
  return returnCode([&] {
    checkNotNull(deviceStatusOut);
    checkNotNull(firstDetailOut);
    checkNotNull(secondDetailOut);
    // Unlike the other reads, the engine fills the caller's three pointers itself. All three are
    // checked first, so a single NULL fails the call before the engine is reached.
    engine(session).readDeviceStatus(deviceStatusOut, firstDetailOut, secondDetailOut);
  });
}

// ---- compiler ----------------------------------------------------------------------------------

// isPresent is written before the traits word is asked for; the reserved bytes stay as given.
int32_t listmode_getTraits(void* session, ListModeTraits* traits) {
  return returnCode([&] {
    checkNotNull(traits);
    // isPresent is stored as 1 or 0. If getTraitsWord then throws, the record keeps the new
    // isPresent alongside the caller's old traitsWord.
    traits->isPresent = compiler(session).isPresent() ? 1 : 0;
    traits->traitsWord = compiler(session).getTraitsWord();
  });
}

int32_t listmode_createConfigurationList(void* session, uint32_t* ticketOut) {
  return returnCode([&] {
    checkNotNull(ticketOut);
    // This ticket names the new list in the ticketed calls below; the wrapper never inspects its
    // value.
    const uint32_t ticket = compiler(session).createConfigurationList();
    *ticketOut = ticket;
  });
}

int32_t listmode_startCommitSnooping(void* session, uint32_t ticket) {
  // Tickets pass through as given, so refusing an unknown or deleted ticket is left to the
  // compiler.
  return returnCode([&] { compiler(session).startCommitSnooping(ticket); });
}

int32_t listmode_generateListEvent(void* session, uint32_t ticket, uint8_t eventID) {
  return returnCode([&] { compiler(session).generateListEvent(ticket, eventID); });
}

int32_t listmode_waitForListTrigger(void* session, uint32_t ticket, uint8_t triggerID) {
  // waitForListTrigger and readyForListTrigger share the same (ticket, byte ID) shape and differ
  // only in the compiler slot they reach.
  return returnCode([&] { compiler(session).waitForListTrigger(ticket, triggerID); });
}

int32_t listmode_readyForListTrigger(void* session, uint32_t ticket, uint8_t triggerID) {
  return returnCode([&] { compiler(session).readyForListTrigger(ticket, triggerID); });
}

int32_t listmode_setListStepUnderCompile(void* session, uint32_t ticket, uint64_t step) {
  // step is 64-bit, the same width readStepInProgress returns.
  return returnCode([&] { compiler(session).setListStepUnderCompile(ticket, step); });
}

int32_t listmode_stopCommitSnooping(void* session, uint32_t ticket) {
  // The wrapper keeps no per-ticket state, so pairing this call with startCommitSnooping is left
  // to the caller and the compiler.
  return returnCode([&] { compiler(session).stopCommitSnooping(ticket); });
}

int32_t listmode_deployList(void* session, uint32_t ticket) {
  return returnCode([&] { compiler(session).deployList(ticket); });
}

int32_t listmode_commit(void* session) {
  // commit takes no ticket, so it acts on the session rather than on one list.
  return returnCode([&] { compiler(session).commit(); });
}

int32_t listmode_deployListSettings(void* session, const ListModeSettings* listSettings) {
  return returnCode([&] {
    checkNotNull(listSettings);
    // After the NULL check, the caller's pointer itself, not a copy, is handed on.
    compiler(session).deployListSettings(listSettings);
  });
}

int32_t listmode_deleteConfigurationList(void* session, uint32_t ticket) {
  return returnCode([&] { compiler(session).deleteConfigurationList(ticket); });
}

int32_t listmode_debugGetConfigurationList(void* session, uint32_t ticket, uint64_t* words, uint64_t* wordCount) {
  return returnCode([&] {
    checkNotNull(wordCount);
    // Only wordCount is required. words, NULL included, reaches the compiler unchecked, and the
    // compiler decides how to treat a missing buffer.
    compiler(session).debugGetConfigurationList(ticket, words, wordCount);
  });
}

int32_t listmode_debugSetConfigurationList(void* session, uint32_t ticket, const uint64_t* words,
                                           uint64_t wordCount) {
  return returnCode([&] {
    checkNotNull(words);
    // words must be non-NULL even when wordCount is 0. The count is not compared with anything
    // here.
    compiler(session).debugSetConfigurationList(ticket, words, wordCount);
  });
}

int32_t listmode_deployCompositeListModeScheme(void* session, const int32_t* scheme) {
  return returnCode([&] {
    checkNotNull(scheme);
    // No length comes with scheme, so how many int32 values are read is up to the compiler.
    compiler(session).deployCompositeListModeScheme(scheme);
  });
}

int32_t listmode_sendMessage(void* session, uint32_t ticket, uint32_t message) {
  return returnCode([&] { compiler(session).sendMessage(ticket, message); });
}

int32_t listmode_sendExternalDeviceListCompileControlMessage(void* session, int32_t controlMessage) {
  // controlMessage is signed and carries no ticket, unlike sendMessage.
  return returnCode([&] { compiler(session).sendExternalDeviceListCompileControlMessage(controlMessage); });
}

}  // extern "C"
