/*
 * Implements the peer-to-peer endpoint. The constructor registers the object with the streaming
 * library through an entry point loaded at run time, and the destructor unregisters it when that
 * entry point loads. The library's table entries catch every exception and turn it into a negative
 * code through ladderCode. enableStream and disableStream throw instead, and they share
 * streamMutex_ around the single mapping record. The driver proxy is held by shared reference, so
 * queries still reach the driver after the creating session is gone.
 */
#include "fpga/session/P2PEndpointSession.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "fpga/session/StreamingLibrary.h"
#include "platform/base/Memory.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {
namespace {

using RegisterEndpoint = int32_t (*)(nKXP2P::iEndpointSession*, uint32_t*);
using UnregisterEndpoint = int32_t (*)(uint32_t);

// The caught exception as the code the streaming library gets back.
int32_t ladderCode() {
  // Rethrows the exception being handled, so this may only be called from inside a catch block;
  // outside one, throw; calls std::terminate.
  try {
    throw;
  } catch (const kxerr::ExceptionBase& error) {
    // Platform exceptions pass their own status code through unchanged; the branches below map
    // standard exception types to fixed codes.
    return error.status.code;
  } catch (const std::bad_alloc&) {
    return kxapalerr_memoryFull;
  } catch (const std::invalid_argument&) {
    return kxapalerr_invalidParameter;
  } catch (const std::bad_cast&) {
    return kxapalerr_badCast;
  } catch (const std::system_error&) {
    return kxapalerr_osFault;
  } catch (...) {
    // Any other thrown type, standard or not, becomes the internal fault code.
    return kxapalerr_softwareFaultAPALInternalUseOnly;
  }
}

}  // namespace

uint32_t queryP2PValue(vrkhal::nKXAPAL000::iInterfaceProxy& proxy, uint32_t value) {
  // A reference dynamic_cast throws std::bad_cast when the proxy lacks the peer-to-peer interface;
  // called from queryEndpoint, that surfaces as kxapalerr_badCast through ladderCode.
  auto& p2p = dynamic_cast<vrkhal::iInterfaceProxy_atomiczelddk_p2p&>(proxy);
  nKXAPALS100::tStatus status;
  const uint32_t answer = p2p.p2p_queryValue(value, status);
  throwIfFatal(status);
  return answer;
}

P2PEndpointSession::P2PEndpointSession(const FifoInfo& channel, user::SessionWithP2P* owner,
                                       std::shared_ptr<vrkhal::nKXAPAL000::iInterfaceProxy> proxy)
    : channel_(channel), owner_(owner), proxy_(std::move(proxy)) {
  // A null entry point means the library or its symbol is unavailable, and it is reported as
  // kErrorStreamingLibraryMissing rather than called.
  const auto registerEndpoint = reinterpret_cast<RegisterEndpoint>(loadStreamingSymbol(kRegisterEndpointSymbol));
  const int32_t result =
      registerEndpoint != nullptr ? registerEndpoint(this, &identifier_) : kErrorStreamingLibraryMissing;
  // Only negative results fail. Because the constructor throws, the destructor never runs, so no
  // unregistration is attempted for an endpoint that was never registered.
  if (result < 0) {
    proxy_.reset();
    throwErrorCode(result);
  }
}

P2PEndpointSession::~P2PEndpointSession() {
  const auto unregisterEndpoint =
      reinterpret_cast<UnregisterEndpoint>(loadStreamingSymbol(kUnregisterEndpointSymbol));
  // The result is ignored, since a destructor has no way to report it.
  if (unregisterEndpoint != nullptr) unregisterEndpoint(identifier_);
  // A window still mapped keeps this endpoint alive through its cleanup object, so a record
  // left here maps nothing any more.
  vrkhal::nKXAPAL000::deallocateNoThrow(mapping_);
}

int32_t P2PEndpointSession::queryEndpoint(uint32_t* value) {
  try {
    // The session that created the endpoint may be gone while its clones live: the endpoint
    // asks the driver through its own proxy reference.
    if (proxy_ == nullptr) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
    // The driver is queried before the output pointer is checked, so a null value still costs one
    // driver call before it yields kxapalerr_invalidParameter.
    const uint32_t answer = queryP2PValue(*proxy_, channel_.number);
    if (value == nullptr) throwError(kxapalerr_invalidParameter);
    *value = answer;
    return 0;
  } catch (...) {
    return ladderCode();
  }
}

// This is a two-call protocol. With format null the caller learns the count, 1. Otherwise *count
// is the capacity, must be nonzero, and is set to the number written.
int32_t P2PEndpointSession::getDataFormat(nKXP2P::tDataFormat* format, uint32_t* count) {
  if (count == nullptr) return kxapalerr_invalidParameter;
  if (format == nullptr) {
    *count = 1;
    return 0;
  }
  if (*count == 0) return kxapalerr_invalidParameter;
  const Type& type = channel_.descriptor.type;
  if (type.elementType == ElementType::None) return kxapalerr_invalidParameter;
  // elementSizeInBits comes from the storage size, so a type stored in 4 bytes reports 32 whatever
  // its sizeInBits.
  format->elementSizeInBits = type.sizeInBytes * 8;
  format->bitWidth = type.sizeInBits;
  format->integerWordLength = type.integerWordLength;
  format->isSigned = type.isSigned ? 1 : 0;
  *count = 1;
  return 0;
}

int32_t P2PEndpointSession::notSupported1() { return kErrorNotSupported; }
int32_t P2PEndpointSession::notSupported2() { return kErrorNotSupported; }
int32_t P2PEndpointSession::notSupported3() { return kErrorNotSupported; }

void P2PEndpointSession::enableStream(uint64_t* size, void** address) {
  if (size == nullptr || address == nullptr) throwError(kxapalerr_invalidParameter);
  // The mapped check, allocation, mapping and record swap all run under this lock, so two
  // concurrent calls cannot both map.
  std::lock_guard<kxapal::Mutex> guard(streamMutex_);
  if (mapping_ != nullptr) throwError(kErrorWindowMapped);
  if (channel_.writeWindowSize == 0) throwError(kxapalerr_invalidParameter);
  if (proxy_ == nullptr) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  const auto channel = static_cast<uint16_t>(channel_.number);
  // Only the low 12 bits may sit beside kWindowRegionBase; for example, channel 0x012 maps region
  // 0x4012.
  if ((channel & 0xF000u) != 0) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  const auto region = static_cast<uint16_t>(kWindowRegionBase | channel);
  nKXAPALS100::tStatus status;
  // The record is placement-constructed in platform memory so that the destructor and
  // disableStream can release it with deallocateNoThrow.
  void* block = vrkhal::nKXAPAL000::allocateNoThrow(sizeof(vrkhal::nKXAPAL000::tMemoryMapping), status);
  throwIfFatal(status);
  auto* record = new (block) vrkhal::nKXAPAL000::tMemoryMapping();
  void* mapped = proxy_->mapMemory(region, channel_.writeWindowSize, 1, *record, status);
  // On failure the record is freed before throwing, so mapping_ stays null and a later call may
  // try again.
  if (status.isFatal()) {
    vrkhal::nKXAPAL000::deallocateNoThrow(record);
    throwIfFatal(status);
  }
  vrkhal::nKXAPAL000::deallocateNoThrow(mapping_);
  mapping_ = record;
  mappedAddress_ = mapped;
  *size = channel_.writeWindowSize;
  *address = mappedAddress_;
}

// The window is unmapped through the proxy only while the proxy is still held. The record is freed
// and both pointers are cleared either way, so a second call returns at once.
void P2PEndpointSession::disableStream() noexcept {
  std::lock_guard<kxapal::Mutex> guard(streamMutex_);
  if (mapping_ == nullptr) return;
  if (proxy_ != nullptr) proxy_->unmapMemory(*mapping_);
  vrkhal::nKXAPAL000::deallocateNoThrow(mapping_);
  mapping_ = nullptr;
  mappedAddress_ = nullptr;
}

namespace user {

// The window is unmapped when this region-map entry goes; the endpoint_ reference keeps the
// endpoint alive until then.
MappedP2PSinkCleanup::~MappedP2PSinkCleanup() {
  if (endpoint_ != nullptr) endpoint_->disableStream();
}

}  // namespace user
}  // namespace kxzel
