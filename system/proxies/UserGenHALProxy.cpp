/*
 * Wraps a user-generation session reached through a binding table. The constructor opens the
 * session. Each operation checks that its entry is bound, calls it with the session handle and
 * turns a failing integer return code into an exception. The destructor closes the session.
 */
#include "system/proxies/UserGenHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_USERGEN_NOT_BOUND(line) KXSYS_PROXY_SITE("UserGenHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_USERGEN_FAILED(line) KXSYS_PROXY_SITE("UserGenHALProxy", line, retCode)

namespace usergenhal {

UserGenHALProxy::UserGenHALProxy(usergenhaldynlib::UserGenHALInterface* table, const char* resourceName,
                                 void* context)
    : bindingTable_(table) {
  // Close is required here too, because the destructor calls it with no check. A throw from this
  // constructor skips the destructor, so no close follows a failed open.
  kxsysproxy::requireBound(bindingTable_->has_usergen_open() && bindingTable_->has_usergen_close(),
                           KXSYS_USERGEN_NOT_BOUND(17));
  kxsysproxy::checkCode(bindingTable_->usergen_open(resourceName, context, &sessionHandle_),
                        KXSYS_USERGEN_FAILED(21));
}

UserGenHALProxy::~UserGenHALProxy() { bindingTable_->usergen_close(sessionHandle_); }

void UserGenHALProxy::initiate() {
  kxsysproxy::requireBound(bindingTable_->has_usergen_initiate(), KXSYS_USERGEN_NOT_BOUND(36));
  kxsysproxy::checkCode(bindingTable_->usergen_initiate(sessionHandle_), KXSYS_USERGEN_FAILED(40));
}

void UserGenHALProxy::abort() {
  kxsysproxy::requireBound(bindingTable_->has_usergen_abort(), KXSYS_USERGEN_NOT_BOUND(48));
  kxsysproxy::checkCode(bindingTable_->usergen_abort(sessionHandle_), KXSYS_USERGEN_FAILED(52));
}

void UserGenHALProxy::checkGenerationStatus(bool* underflow, bool* isDone) {
  kxsysproxy::requireBound(bindingTable_->has_usergen_checkGenerationStatus(), KXSYS_USERGEN_NOT_BOUND(60));
  // Both are zeroed first, so a library that writes neither reports both flags as false.
  int32_t under = 0;
  int32_t done = 0;
  const int32_t code = bindingTable_->usergen_checkGenerationStatus(sessionHandle_, &under, &done);
  *underflow = under != 0;
  *isDone = done != 0;
  kxsysproxy::checkCode(code, KXSYS_USERGEN_FAILED(69));
}

}  // namespace usergenhal
