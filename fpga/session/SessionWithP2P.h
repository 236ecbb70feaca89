// The user session the factory builds: the base session plus one endpoint per peer-to-peer
// DMA channel of the bitfile, announced to the streaming library for the session's lifetime.
#pragma once

#include <memory>
#include <vector>

#include "fpga/session/P2PEndpointSession.h"
#include "fpga/session/Session.h"

namespace kxzel {
namespace user {

class SessionWithP2P : public Session {
 public:
  // A bitfile without peer-to-peer channels never loads the streaming library; with them, a
  // missing library ends the construction with -308001.
  SessionWithP2P(std::shared_ptr<Fpga> fpga, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy,
                 std::shared_ptr<IPersonalityConfigurer> configurer, std::shared_ptr<ITargetClassChecker> checker,
                 std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<IIoAccessor> ioAccessor,
                 std::shared_ptr<Bitfile> bitfile, const char* signature, uint32_t flags);
  ~SessionWithP2P() override;

  std::unique_ptr<Session> clone() override;
  void getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint) override;
  uint32_t queryP2PEndpoint(uint32_t value) override;
  void mapP2PSink(int32_t fifo, uint64_t* size, void** address, void** context,
                  RegionReleaseFunction* release) override;

  const std::vector<std::shared_ptr<P2PEndpointSession>>& getEndpoints() const { return endpoints_; }

 protected:
  // Shares the endpoints (no new registration).
  SessionWithP2P(const SessionWithP2P& source);

 private:
  // First endpoint of the channel number; -52006 when none.
  const std::shared_ptr<P2PEndpointSession>& findEndpoint(int32_t fifo) const;

  std::vector<std::shared_ptr<P2PEndpointSession>> endpoints_;
};

}  // namespace user
}  // namespace kxzel
