/*
 * Forwards the listmode_ entries of a binding table over one session, opened in the constructor
 * and closed in the destructor. Every method takes two steps. First, requireBound checks the entry
 * with a resource-not-found site. Then the entry is called with sessionHandle_, and its code goes
 * to checkCode with a site at that line. Scalar readers start their outputs at zero or false and
 * return them only after the check, and isPresent and getTraitsWord both read the same traits
 * entry.
 */
#include "system/proxies/ListModeHALProxy.h"

#include "system/proxies/ProxyPattern.h"

// Each site is its own record: the class as file, the line it stands on.
#define KXSYS_LISTMODE_NOT_BOUND() KXSYS_PROXY_SITE("ListModeHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_LISTMODE_FAILED() KXSYS_PROXY_SITE("ListModeHALProxy", __LINE__, retCode)

namespace listmodehal {

// Open and close are checked in one condition, so one site covers both and the record does not
// tell which is absent. Close is required because the destructor calls it unchecked.
ListModeHALProxy::ListModeHALProxy(listmodehaldynlib::ListModeHALInterface* table, const char* resourceName,
                                   void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_open() && bindingTable_->has_listmode_close(),
                           KXSYS_LISTMODE_NOT_BOUND());
  // If checkCode raises here, the constructor never completes and ~ListModeHALProxy does not run,
  // so close is never called for a failed open.
  kxsysproxy::checkCode(bindingTable_->listmode_open(resourceName, context, &sessionHandle_),
                        KXSYS_LISTMODE_FAILED());
}

// The code close returns is dropped.
ListModeHALProxy::~ListModeHALProxy() { bindingTable_->listmode_close(sessionHandle_); }

// Takes only the session; initiate, abort and commit are the calls with no other argument.
void ListModeHALProxy::initiate() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_initiate(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_initiate(sessionHandle_), KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::abort() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_abort(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_abort(sessionHandle_), KXSYS_LISTMODE_FAILED());
}

uint64_t ListModeHALProxy::readStepInProgress() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readStepInProgress(), KXSYS_LISTMODE_NOT_BOUND());
  // 0 is returned if the library succeeds without writing step.
  uint64_t step = 0;
  kxsysproxy::checkCode(bindingTable_->listmode_readStepInProgress(sessionHandle_, &step),
                        KXSYS_LISTMODE_FAILED());
  return step;
}

uint64_t ListModeHALProxy::readIterationInProgress() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readIterationInProgress(), KXSYS_LISTMODE_NOT_BOUND());
  uint64_t iteration = 0;
  kxsysproxy::checkCode(bindingTable_->listmode_readIterationInProgress(sessionHandle_, &iteration),
                        KXSYS_LISTMODE_FAILED());
  return iteration;
}

bool ListModeHALProxy::readListIsDone() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readListIsDone(), KXSYS_LISTMODE_NOT_BOUND());
  // false stands when the library succeeds without writing. If checkCode raises on a failed call,
  // false never stands for a failed read.
  bool isDone = false;
  kxsysproxy::checkCode(bindingTable_->listmode_readListIsDone(sessionHandle_, &isDone),
                        KXSYS_LISTMODE_FAILED());
  return isDone;
}

bool ListModeHALProxy::readIsFifoUnderflow() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readIsFifoUnderflow(), KXSYS_LISTMODE_NOT_BOUND());
  bool isUnderflow = false;
  kxsysproxy::checkCode(bindingTable_->listmode_readIsFifoUnderflow(sessionHandle_, &isUnderflow),
                        KXSYS_LISTMODE_FAILED());
  return isUnderflow;
}

// Unlike the scalar readers, this passes the caller's three pointers to the library as given.
// Nothing is zeroed, so an output the library leaves unwritten keeps the caller's value.
void ListModeHALProxy::readDeviceStatus(uint32_t* deviceStatusOut, uint64_t* firstDetailOut,
                                        uint64_t* secondDetailOut) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readDeviceStatus(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_readDeviceStatus(sessionHandle_, deviceStatusOut,
                                                                 firstDetailOut, secondDetailOut),
                        KXSYS_LISTMODE_FAILED());
}

// The record is zeroed first: a library that succeeds without filling it must not hand us
// stack leftovers as "present".
bool ListModeHALProxy::isPresent() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_getTraits(), KXSYS_LISTMODE_NOT_BOUND());
  ListModeTraits traits{};
  kxsysproxy::checkCode(bindingTable_->listmode_getTraits(sessionHandle_, &traits), KXSYS_LISTMODE_FAILED());
  // Any nonzero isPresent counts as present: 1 and 2 both give true.
  return traits.isPresent != 0;
}

// Calls getTraits afresh rather than reusing a record from isPresent, so each call costs a library
// call and the two may reflect different moments.
uint64_t ListModeHALProxy::getTraitsWord() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_getTraits(), KXSYS_LISTMODE_NOT_BOUND());
  ListModeTraits traits{};
  kxsysproxy::checkCode(bindingTable_->listmode_getTraits(sessionHandle_, &traits), KXSYS_LISTMODE_FAILED());
  // Zero when the library succeeds without filling the record, since traits starts zeroed.
  return traits.traitsWord;
}

void ListModeHALProxy::deployListSettings(const ListModeSettings* listSettings) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_deployListSettings(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_deployListSettings(sessionHandle_, listSettings),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::commit() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_commit(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_commit(sessionHandle_), KXSYS_LISTMODE_FAILED());
}

uint32_t ListModeHALProxy::createConfigurationList() {
  kxsysproxy::requireBound(bindingTable_->has_listmode_createConfigurationList(), KXSYS_LISTMODE_NOT_BOUND());
  // 0 comes back if the library succeeds without writing ticket.
  uint32_t ticket = 0;
  kxsysproxy::checkCode(bindingTable_->listmode_createConfigurationList(sessionHandle_, &ticket),
                        KXSYS_LISTMODE_FAILED());
  return ticket;
}

// ticket is passed to the library unchecked; the proxy keeps no record of which lists it created
// or deleted.
void ListModeHALProxy::startCommitSnooping(uint32_t ticket) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_startCommitSnooping(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_startCommitSnooping(sessionHandle_, ticket),
                        KXSYS_LISTMODE_FAILED());
}

// eventID here, and triggerID in the two calls below, are bytes passed on unchanged along with
// ticket.
void ListModeHALProxy::generateListEvent(uint32_t ticket, uint8_t eventID) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_generateListEvent(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_generateListEvent(sessionHandle_, ticket, eventID),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::waitForListTrigger(uint32_t ticket, uint8_t triggerID) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_waitForListTrigger(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_waitForListTrigger(sessionHandle_, ticket, triggerID),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::readyForListTrigger(uint32_t ticket, uint8_t triggerID) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_readyForListTrigger(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_readyForListTrigger(sessionHandle_, ticket, triggerID),
                        KXSYS_LISTMODE_FAILED());
}

// step is 64-bit here, the same width as readStepInProgress's result.
void ListModeHALProxy::setListStepUnderCompile(uint32_t ticket, uint64_t step) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_setListStepUnderCompile(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_setListStepUnderCompile(sessionHandle_, ticket, step),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::stopCommitSnooping(uint32_t ticket) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_stopCommitSnooping(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_stopCommitSnooping(sessionHandle_, ticket),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::deployList(uint32_t ticket) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_deployList(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_deployList(sessionHandle_, ticket), KXSYS_LISTMODE_FAILED());
}

// Afterwards the proxy still accepts the same ticket in any call and leaves it to the library to
// reject.
void ListModeHALProxy::deleteConfigurationList(uint32_t ticket) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_deleteConfigurationList(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_deleteConfigurationList(sessionHandle_, ticket),
                        KXSYS_LISTMODE_FAILED());
}

// words and wordCount are the caller's pointers passed unchecked; the proxy neither sizes words
// nor reads wordCount.
void ListModeHALProxy::debugGetConfigurationList(uint32_t ticket, uint64_t* words, uint64_t* wordCount) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_debugGetConfigurationList(),
                           KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(
      bindingTable_->listmode_debugGetConfigurationList(sessionHandle_, ticket, words, wordCount),
      KXSYS_LISTMODE_FAILED());
}

// Here wordCount is a value rather than a pointer, passed beside words to the library.
void ListModeHALProxy::debugSetConfigurationList(uint32_t ticket, const uint64_t* words, uint64_t wordCount) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_debugSetConfigurationList(),
                           KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(
      bindingTable_->listmode_debugSetConfigurationList(sessionHandle_, ticket, words, wordCount),
      KXSYS_LISTMODE_FAILED());
}

// scheme goes as a bare pointer with no count beside it.
void ListModeHALProxy::deployCompositeListModeScheme(const int32_t* scheme) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_deployCompositeListModeScheme(),
                           KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_deployCompositeListModeScheme(sessionHandle_, scheme),
                        KXSYS_LISTMODE_FAILED());
}

void ListModeHALProxy::sendMessage(uint32_t ticket, uint32_t message) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_sendMessage(), KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->listmode_sendMessage(sessionHandle_, ticket, message),
                        KXSYS_LISTMODE_FAILED());
}

// controlMessage is the one signed argument among the message calls, and it is passed on as given.
void ListModeHALProxy::sendExternalDeviceListCompileControlMessage(int32_t controlMessage) {
  kxsysproxy::requireBound(bindingTable_->has_listmode_sendExternalDeviceListCompileControlMessage(),
                           KXSYS_LISTMODE_NOT_BOUND());
  kxsysproxy::checkCode(
      bindingTable_->listmode_sendExternalDeviceListCompileControlMessage(sessionHandle_, controlMessage),
      KXSYS_LISTMODE_FAILED());
}

}  // namespace listmodehal
