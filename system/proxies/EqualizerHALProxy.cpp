/*
 * Forwards equalizer and IQ-manipulation calls to the entry points of their binding tables. Each
 * call follows a bound test and has its returned code checked, and failure sites are tagged with
 * the family name and the calling line. The equalizer keeps its library session in a Session
 * member, which opens in its own constructor and closes in its destructor. The IQ proxy holds the
 * handle directly and closes it in the proxy's destructor. In both cases, open and close are
 * tested as bound before the open happens.
 */
#include "system/proxies/EqualizerHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_EQ_NOT_BOUND() KXSYS_PROXY_SITE("EqualizerHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_EQ_FAILED() KXSYS_PROXY_SITE("EqualizerHALProxy", __LINE__, retCode)
#define KXSYS_IQMANIP_NOT_BOUND() KXSYS_PROXY_SITE("IQManipulationHALProxy", __LINE__, kxapalerr_resourceNotFound)
#define KXSYS_IQMANIP_FAILED() KXSYS_PROXY_SITE("IQManipulationHALProxy", __LINE__, retCode)

namespace equalizerhal {

EqualizerHALProxy::Session::Session(equalizerhaldynlib::EqualizerHALInterface* table, const char* resourceName,
                                    void* context)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_equalizer_open() && bindingTable_->has_equalizer_close(),
                           KXSYS_EQ_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->equalizer_open(resourceName, context, &handle_), KXSYS_EQ_FAILED());
}

// Closes without checking the code, since the Session constructor already required close to be
// bound.
EqualizerHALProxy::Session::~Session() { bindingTable_->equalizer_close(handle_); }

// bindingTable_ is declared before session_, so it is set first. Every later call then reaches the
// library through session_.handle().
EqualizerHALProxy::EqualizerHALProxy(equalizerhaldynlib::EqualizerHALInterface* table, const char* resourceName,
                                     void* context)
    : bindingTable_(table), session_(table, resourceName, context) {}

void EqualizerHALProxy::getTraits(EqualizerTraits* traits) {
  kxsysproxy::requireBound(bindingTable_->has_equalizer_getTraits(), KXSYS_EQ_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->equalizer_getTraits(session_.handle(), traits), KXSYS_EQ_FAILED());
}

void EqualizerHALProxy::deploySettings(const void* settings, uint32_t count, double value) {
  kxsysproxy::requireBound(bindingTable_->has_equalizer_deploySettings(), KXSYS_EQ_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->equalizer_deploySettings(session_.handle(), count, settings, value),
                        KXSYS_EQ_FAILED());
}

void EqualizerHALProxy::sendMessage(uint32_t message) {
  kxsysproxy::requireBound(bindingTable_->has_equalizer_sendMessage(), KXSYS_EQ_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->equalizer_sendMessage(session_.handle(), message), KXSYS_EQ_FAILED());
}

}  // namespace equalizerhal

namespace iqmaniphal {

IQManipulationHALProxy::IQManipulationHALProxy(iqmaniphaldynlib::IQManipulationHALInterface* table,
                                               const char* resourceName, void* context)
    : bindingTable_(table) {
  // Same rule as the equalizer's Session: both ends are tested before anything is opened.
  kxsysproxy::requireBound(bindingTable_->has_iqmanip_open() && bindingTable_->has_iqmanip_close(),
                           KXSYS_IQMANIP_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->iqmanip_open(resourceName, context, &sessionHandle_),
                        KXSYS_IQMANIP_FAILED());
}

// If checkCode throws in the constructor, this destructor does not run, so only a handle from an
// open that passed its check reaches iqmanip_close.
IQManipulationHALProxy::~IQManipulationHALProxy() { bindingTable_->iqmanip_close(sessionHandle_); }

void IQManipulationHALProxy::programIQRouting(uint32_t first, uint32_t second) {
  // Both values pass through in the caller's order, with no range check at this level.
  kxsysproxy::requireBound(bindingTable_->has_iqmanip_programIQRouting(), KXSYS_IQMANIP_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->iqmanip_programIQRouting(sessionHandle_, first, second),
                        KXSYS_IQMANIP_FAILED());
}

void IQManipulationHALProxy::programIQChannelConfiguration(uint32_t first, uint32_t second) {
  kxsysproxy::requireBound(bindingTable_->has_iqmanip_programIQChannelConfiguration(), KXSYS_IQMANIP_NOT_BOUND());
  kxsysproxy::checkCode(bindingTable_->iqmanip_programIQChannelConfiguration(sessionHandle_, first, second),
                        KXSYS_IQMANIP_FAILED());
}

void IQManipulationHALProxy::programScaleDataByTwo(bool scale) {
  kxsysproxy::requireBound(bindingTable_->has_iqmanip_programScaleDataByTwo(), KXSYS_IQMANIP_NOT_BOUND());
  kxsysproxy::checkCode(
      bindingTable_->iqmanip_programScaleDataByTwo(sessionHandle_, static_cast<uint8_t>(scale ? 1 : 0)),
      KXSYS_IQMANIP_FAILED());
}

}  // namespace iqmaniphal
