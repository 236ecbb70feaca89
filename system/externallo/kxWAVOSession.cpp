/*
 * Wraps one driver session over a bound function table. The constructor checks the init, close and
 * ClearError entries, opens the session with the resource name and options, and closes it again if
 * the open's status is non-zero; the destructor closes it. Every other operation first checks its
 * own table entry, throwing resourceNotFound when it is absent. It then calls the driver with the
 * stored handle and hands the status to checkStatus, which clears the driver error, optionally
 * maps the code and throws.
 */
#include "system/externallo/kxWAVOSession.h"

#include "system/externallo/ExternalLoSites.h"

namespace kxWAVOi {

// The do/while(0) wrapper makes the check one statement, so it behaves inside an unbraced if;
// has_##name pastes the entry name into the table's presence query.
#define KXWAVO_REQUIRE(name)                                                         \
  do {                                                                               \
    if (!api_.has_##name())                                                          \
      kxerr::throwAtSite(kxapalerr_resourceNotFound,                                 \
                         KXEXTLO_SITE("kxWAVOSession", kxapalerr_resourceNotFound)); \
  } while (0)

kxWAVOSession::kxWAVOSession(const kxwavodynlib::kxWAVO_APIInterface& api, const std::string& resourceName,
                             const std::string& options, bool convertErrors)
    : api_(api), _convertWAVOAPIErrorsToACQO(convertErrors) {
  KXWAVO_REQUIRE(kxWAVO_init);
  KXWAVO_REQUIRE(kxWAVO_close);
  KXWAVO_REQUIRE(kxWAVO_ClearError);
  // Bound with the whole table, which is never handed out with a null entry.
  kxWAVO_Session opened = 0;
  // Both boolean arguments are passed as 0; the handle is written into opened even when the status
  // is a warning.
  const int32_t status = api_.kxWAVO_InitWithOptions(resourceName.c_str(), kxWAVO_Boolean{0},
                                                     kxWAVO_Boolean{0}, options.c_str(), &opened);
  // Stored before checkStatus, so the ClearError inside it targets this session; on a failed open
  // it is still 0.
  session_ = opened;
  try {
    checkStatus(status);
  } catch (...) {
    // A warning still opened a session: the failed construction must not keep it.
    if (opened != 0) (void)api_.kxWAVO_close(opened);
    // Rethrown unchanged; a constructor that throws never runs its destructor, so the close above
    // is the only one for this session.
    throw;
  }
}

// The close status is dropped so the destructor cannot throw.
kxWAVOSession::~kxWAVOSession() { (void)api_.kxWAVO_close(session_); }

// Casting to unsigned lets the hex cases compare as written: a status of 0xBFFA4241 comes back as
// 0xBFFA4015, while any other value, 0 included, is returned unchanged.
int32_t kxWAVOSession::_convertToACQOErrorCode(int32_t status) {
  switch (static_cast<uint32_t>(status)) {
    case 0xBFFA4241u:
      return static_cast<int32_t>(0xBFFA4015u);
    case 0xBFFA439Fu:
      return static_cast<int32_t>(0xBFFA4014u);
    case 0xBFFA43BBu:
      return static_cast<int32_t>(0xBFFA9022u);
    case 0xBFFA43FEu:
      return static_cast<int32_t>(0xBFFA400Eu);
    default:
      return status;
  }
}

void kxWAVOSession::checkStatus(int32_t status) {
  if (status == 0) return;
  (void)api_.kxWAVO_ClearError(session_);
  // The mapping applies only when the session was built with convertErrors.
  const int32_t code = _convertWAVOAPIErrorsToACQO ? _convertToACQOErrorCode(status) : status;
  // Built once on the first failure and shared by every later throw, so every thrown status
  // reports this one site.
  static const kxerr_SourceLocation site = {
      "kxWAVOSession", __LINE__, KXEXTLO_COMPONENT,
      "_convertWAVOAPIErrorsToACQO ? _convertToACQOErrorCode(errorCode) : errorCode"};
  kxerr::throwAtSite(code, &site);
}

// Same pattern as each operation below: a missing entry throws before the driver is touched, and a
// non-zero return throws after it.
void kxWAVOSession::commit() {
  KXWAVO_REQUIRE(kxWAVO_Commit);
  checkStatus(api_.kxWAVO_Commit(session_));
}

void kxWAVOSession::initiate() {
  KXWAVO_REQUIRE(kxWAVO_Initiate);
  checkStatus(api_.kxWAVO_Initiate(session_));
}

void kxWAVOSession::abort() {
  KXWAVO_REQUIRE(kxWAVO_Abort);
  checkStatus(api_.kxWAVO_Abort(session_));
}

bool kxWAVOSession::checkGenerationStatus() {
  KXWAVO_REQUIRE(kxWAVO_CheckGenerationStatus);
  kxWAVO_Boolean done = 0;
  checkStatus(api_.kxWAVO_CheckGenerationStatus(session_, &done));
  // Any non-zero driver boolean reads as true.
  return done != 0;
}

void kxWAVOSession::reset() {
  KXWAVO_REQUIRE(kxWAVO_reset);
  checkStatus(api_.kxWAVO_reset(session_));
}

void kxWAVOSession::resetWithOption(uint64_t option) {
  KXWAVO_REQUIRE(kxWAVO_ResetWithOption);
  checkStatus(api_.kxWAVO_ResetWithOption(session_, option));
}

void kxWAVOSession::resetDevice() {
  KXWAVO_REQUIRE(kxWAVO_ResetDevice);
  checkStatus(api_.kxWAVO_ResetDevice(session_));
}

void kxWAVOSession::selfCal() {
  KXWAVO_REQUIRE(kxWAVO_SelfCal);
  checkStatus(api_.kxWAVO_SelfCal(session_));
}

void kxWAVOSession::waitUntilSettled(int32_t timeout) {
  KXWAVO_REQUIRE(kxWAVO_WaitUntilSettled);
  checkStatus(api_.kxWAVO_WaitUntilSettled(session_, timeout));
}

int32_t kxWAVOSession::getAttributeViInt32(const std::string& channel, uint32_t id) {
  KXWAVO_REQUIRE(kxWAVO_GetAttributeViInt32);
  int32_t value = 0;
  checkStatus(api_.kxWAVO_GetAttributeViInt32(session_, channel.c_str(), id, &value));
  return value;
}

int64_t kxWAVOSession::getAttributeViInt64(const std::string& channel, uint32_t id) {
  KXWAVO_REQUIRE(kxWAVO_GetAttributeViInt64);
  int64_t value = 0;
  checkStatus(api_.kxWAVO_GetAttributeViInt64(session_, channel.c_str(), id, &value));
  return value;
}

double kxWAVOSession::getAttributeViReal64(const std::string& channel, uint32_t id) {
  KXWAVO_REQUIRE(kxWAVO_GetAttributeViReal64);
  double value = 0;
  checkStatus(api_.kxWAVO_GetAttributeViReal64(session_, channel.c_str(), id, &value));
  return value;
}

// Asks the size first (terminator included), then reads into a text of that size.
std::string kxWAVOSession::getAttributeViString(const std::string& channel, uint32_t id) {
  KXWAVO_REQUIRE(kxWAVO_GetAttributeViString);
  // A zero length and a null buffer ask only for the size, terminator included.
  int32_t n = api_.kxWAVO_GetAttributeViString(session_, channel.c_str(), id, int32_t{0},
                                               static_cast<char*>(nullptr));
  std::string value;
  // With n of 0 there is no second call and checkStatus(0) lets an empty string through; a
  // negative n is thrown as the error.
  if (n > 0) {
    value.resize(static_cast<size_t>(n) - 1);
    // The second call's return replaces n, so it is that status which gets checked.
    n = api_.kxWAVO_GetAttributeViString(session_, channel.c_str(), id, n, &value[0]);
  }
  checkStatus(n);
  // Rebuilding from c_str() cuts the text at the first NUL, so no trailing terminator is left in
  // the result.
  return value.c_str();
}

bool kxWAVOSession::getAttributeViBoolean(const std::string& channel, uint32_t id) {
  KXWAVO_REQUIRE(kxWAVO_GetAttributeViBoolean);
  kxWAVO_Boolean value = 0;
  checkStatus(api_.kxWAVO_GetAttributeViBoolean(session_, channel.c_str(), id, &value));
  return value != 0;
}

void kxWAVOSession::setAttributeViInt32(const std::string& channel, uint32_t id, int32_t value) {
  KXWAVO_REQUIRE(kxWAVO_SetAttributeViInt32);
  checkStatus(api_.kxWAVO_SetAttributeViInt32(session_, channel.c_str(), id, value));
}

void kxWAVOSession::setAttributeViInt64(const std::string& channel, uint32_t id, int64_t value) {
  KXWAVO_REQUIRE(kxWAVO_SetAttributeViInt64);
  checkStatus(api_.kxWAVO_SetAttributeViInt64(session_, channel.c_str(), id, value));
}

void kxWAVOSession::setAttributeViReal64(const std::string& channel, uint32_t id, double value) {
  KXWAVO_REQUIRE(kxWAVO_SetAttributeViReal64);
  checkStatus(api_.kxWAVO_SetAttributeViReal64(session_, channel.c_str(), id, value));
}

void kxWAVOSession::setAttributeViString(const std::string& channel, uint32_t id, const std::string& value) {
  KXWAVO_REQUIRE(kxWAVO_SetAttributeViString);
  checkStatus(api_.kxWAVO_SetAttributeViString(session_, channel.c_str(), id, value.c_str()));
}

void kxWAVOSession::setAttributeViBoolean(const std::string& channel, uint32_t id, bool value) {
  KXWAVO_REQUIRE(kxWAVO_SetAttributeViBoolean);
  // The bool travels as the driver's boolean, 1 or 0.
  checkStatus(api_.kxWAVO_SetAttributeViBoolean(session_, channel.c_str(), id,
                                                static_cast<kxWAVO_Boolean>(value ? 1 : 0)));
}

void kxWAVOSession::configureDigitalEdgeConfigurationListStepTrigger(const std::string& source,
                                                                     int32_t edge) {
  KXWAVO_REQUIRE(kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger);
  checkStatus(api_.kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger(session_, source.c_str(), edge));
}

void kxWAVOSession::createConfigurationList(const std::string& name, int32_t count, const int32_t* ids,
                                            bool flag) {
  KXWAVO_REQUIRE(kxWAVO_CreateConfigurationList);
  // The ids array is passed through as is; count says how many entries the driver reads from it.
  checkStatus(api_.kxWAVO_CreateConfigurationList(session_, name.c_str(), count, ids,
                                                  static_cast<kxWAVO_Boolean>(flag ? 1 : 0)));
}

void kxWAVOSession::createConfigurationListStep(bool flag) {
  KXWAVO_REQUIRE(kxWAVO_CreateConfigurationListStep);
  checkStatus(api_.kxWAVO_CreateConfigurationListStep(session_, static_cast<kxWAVO_Boolean>(flag ? 1 : 0)));
}

void kxWAVOSession::deleteConfigurationList(const std::string& name) {
  KXWAVO_REQUIRE(kxWAVO_DeleteConfigurationList);
  checkStatus(api_.kxWAVO_DeleteConfigurationList(session_, name.c_str()));
}

}  // namespace kxWAVOi
