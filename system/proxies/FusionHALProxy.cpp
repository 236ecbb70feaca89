/*
 * Forwards the fusion operations of a loaded library through its binding table. The constructor
 * opens a session and the destructor closes it. Every operation checks that its entry is bound,
 * then hands the library's code to checkCode. Unlike the other proxies, each site carries a number
 * written at the call rather than __LINE__.
 */
#include "system/proxies/FusionHALProxy.h"

#include "system/proxies/ProxyPattern.h"

#define KXSYS_FUSION_NOT_BOUND(line) KXSYS_PROXY_SITE("FusionHALProxy", line, kxapalerr_resourceNotFound)
#define KXSYS_FUSION_FAILED(line) KXSYS_PROXY_SITE("FusionHALProxy", line, retCode)
// The ## before __VA_ARGS__ drops the comma after sessionHandle_ when no further arguments are
// given, though every operation below passes some. Example: sendFusionMessage passes 58 for a
// missing entry and 70 for a failed call.
#define KXSYS_FUSION_FORWARD(name, notBound, failed, ...)                                         \
  kxsysproxy::requireBound(bindingTable_->has_fusion_##name(), KXSYS_FUSION_NOT_BOUND(notBound)); \
  kxsysproxy::checkCode(bindingTable_->fusion_##name(sessionHandle_, ##__VA_ARGS__),              \
                        KXSYS_FUSION_FAILED(failed))

namespace fusionhal {

FusionHALProxy::FusionHALProxy(fusionhaldynlib::FusionHALInterface* table, const char* resourceName,
                               void* context)
    : bindingTable_(table) {
  // Close is required before open runs, so the destructor's unchecked call always has an entry to
  // reach.
  kxsysproxy::requireBound(bindingTable_->has_fusion_open() && bindingTable_->has_fusion_close(),
                           KXSYS_FUSION_NOT_BOUND(31));
  kxsysproxy::checkCode(bindingTable_->fusion_open(resourceName, context, &sessionHandle_),
                        KXSYS_FUSION_FAILED(35));
}

FusionHALProxy::~FusionHALProxy() { bindingTable_->fusion_close(sessionHandle_); }

void FusionHALProxy::sendFusionMessage(uint16_t w1, uint16_t w2, uint8_t b1, uint8_t b2, uint8_t b3,
                                       uint64_t q1, uint64_t q2) {
  KXSYS_FUSION_FORWARD(sendFusionMessage, 58, 70, w1, w2, b1, b2, b3, q1, q2);
}
void FusionHALProxy::configurePortSwitch(uint32_t u1, uint32_t u2) {
  KXSYS_FUSION_FORWARD(configurePortSwitch, 80, 84, u1, u2);
}
void FusionHALProxy::connectAndReadPowerMeterSum(uint32_t u1, uint16_t w1, void* result) {
  KXSYS_FUSION_FORWARD(connectAndReadPowerMeterSum, 95, 103, u1, w1, result);
}
void FusionHALProxy::readFlashBlock(uint32_t u1, uint32_t u2, uint32_t u3, void* buffer) {
  KXSYS_FUSION_FORWARD(readFlashBlock, 111, 120, u1, u2, u3, buffer);
}
void FusionHALProxy::writeFlashBlock(uint32_t u1, uint32_t u2, uint32_t u3, const void* data, uint8_t b1) {
  KXSYS_FUSION_FORWARD(writeFlashBlock, 128, 138, u1, u2, u3, data, b1);
}
void FusionHALProxy::getSectorSize(uint32_t u1, void* result) {
  KXSYS_FUSION_FORWARD(getSectorSize, 146, 150, u1, result);
}

}  // namespace fusionhal
