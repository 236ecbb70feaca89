// One peer-to-peer DMA channel as announced to the outside streaming library: registered for
// as long as a session, a clone or a mapped window holds it, and the owner of the channel's
// write window while it is mapped.
#pragma once

#include <cstdint>
#include <memory>

#include "fpga/bitfile/NamedResource.h"
#include "fpga/device/Fpga.h"
#include "kxzel/EndpointSession.h"
#include "platform/base/Sync.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

namespace user {
class SessionWithP2P;
}

// A window of the endpoint is mapped already.
constexpr int32_t kErrorWindowMapped = -63082;

// The driver's answer to a peer-to-peer query; a negative driver code throws.
uint32_t queryP2PValue(vrkhal::nKXAPAL000::iInterfaceProxy& proxy, uint32_t value);

class P2PEndpointSession : public nKXP2P::iEndpointSession {
 public:
  // Window regions are this bit with the channel's low 12 bits.
  static constexpr uint16_t kWindowRegionBase = 0x4000;

  // Registers with the streaming library; its failure (-308001 when it is missing) throws.
  P2PEndpointSession(const FifoInfo& channel, user::SessionWithP2P* owner,
                     std::shared_ptr<vrkhal::nKXAPAL000::iInterfaceProxy> proxy);
  ~P2PEndpointSession() override;
  P2PEndpointSession(const P2PEndpointSession&) = delete;
  P2PEndpointSession& operator=(const P2PEndpointSession&) = delete;

  // -- the streaming library's table --
  int32_t queryEndpoint(uint32_t* value) override;
  int32_t getDataFormat(nKXP2P::tDataFormat* format, uint32_t* count) override;
  int32_t notSupported1() override;
  int32_t notSupported2() override;
  int32_t notSupported3() override;

  // Maps the write window; one at a time (-63082 while one is mapped).
  void enableStream(uint64_t* size, void** address);
  // Unmaps it; nothing when none is mapped. Never throws.
  void disableStream() noexcept;
  uint32_t getEndpointId() const { return identifier_; }
  uint32_t getFifoNumber() const { return channel_.number; }
  void* getMappedAddress() const { return mappedAddress_; }

 private:
  // FifoInfo copies only through a derived class.
  struct ChannelFacts : FifoInfo {
    explicit ChannelFacts(const FifoInfo& source) : FifoInfo(source) {}
  };

  ChannelFacts channel_;
  user::SessionWithP2P* owner_;
  uint32_t identifier_ = 0;
  std::shared_ptr<vrkhal::nKXAPAL000::iInterfaceProxy> proxy_;
  void* mappedAddress_ = nullptr;
  vrkhal::nKXAPAL000::tMemoryMapping* mapping_ = nullptr;
  // Two mappings of one channel at once would both map while one record is kept: the second
  // is refused instead, and an unmap never overlaps a map.
  kxapal::Mutex streamMutex_;
};

namespace user {

// Held in the FPGA object's region map under the channel number: unmaps the window when the
// region is released or the FPGA object goes.
class MappedP2PSinkCleanup : public IMappedRegionCleanup {
 public:
  MappedP2PSinkCleanup(std::shared_ptr<P2PEndpointSession> endpoint, std::shared_ptr<Fpga> fpga)
      : endpoint_(std::move(endpoint)), fpga_(std::move(fpga)) {}
  ~MappedP2PSinkCleanup() override;

 private:
  std::shared_ptr<P2PEndpointSession> endpoint_;
  std::shared_ptr<Fpga> fpga_;
};

}  // namespace user
}  // namespace kxzel
