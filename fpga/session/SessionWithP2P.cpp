/*
 * Builds the user session that carries peer-to-peer channels and answers the peer-to-peer calls
 * through those channels. The constructor reads the bitfile's description text and makes one
 * P2PEndpointSession for each FIFO whose access is a peer-to-peer reader or writer. Copies made by
 * clone share the same endpoint objects. getPeerToPeerFifoEndpoint and mapP2PSink find their
 * endpoint by channel number through findEndpoint. mapP2PSink then hands the mapped window's
 * cleanup to the Fpga and returns a cookie and callback that release it.
 */
#include "fpga/session/SessionWithP2P.h"

#include <string>

#include "fpga/bitfile/KxFpgaDescription.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {
namespace user {

SessionWithP2P::SessionWithP2P(std::shared_ptr<Fpga> fpga, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy,
                               std::shared_ptr<IPersonalityConfigurer> configurer,
                               std::shared_ptr<ITargetClassChecker> checker,
                               std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<IIoAccessor> ioAccessor,
                               std::shared_ptr<Bitfile> bitfile, const char* signature, uint32_t flags)
    : Session(std::move(fpga), proxy, std::move(configurer), std::move(checker), std::move(attributes),
              std::move(ioAccessor), bitfile, signature, flags) {
  const std::string text = bitfile->getKxFpgaText();
  // With no description text there is nothing to parse, so the session keeps an empty endpoint
  // list.
  if (text.empty()) return;
  const KxFpgaDescription description = KxFpgaDescription::parse(text.c_str());
  const std::shared_ptr<vrkhal::nKXAPAL000::iInterfaceProxy> base = getProxy();
  for (const NamedFifo& channel : description.getFifos()) {
    // The descriptor's access value is read as the implementation kind; every other kind, such as
    // host-memory FIFOs, is skipped here.
    const auto implementation = static_cast<FifoImplementation>(channel.descriptor.access);
    if (implementation != FifoImplementation::PeerToPeerReader &&
        implementation != FifoImplementation::PeerToPeerWriter)
      continue;
    endpoints_.push_back(std::make_shared<P2PEndpointSession>(channel, this, base));
  }
}

SessionWithP2P::SessionWithP2P(const SessionWithP2P& source) : Session(source), endpoints_(source.endpoints_) {}

// Clearing drops only this session's references; endpoints still shared with a copy live on until
// the last holder goes.
SessionWithP2P::~SessionWithP2P() { endpoints_.clear(); }

std::unique_ptr<Session> SessionWithP2P::clone() {
  refuseOnClone();
  return std::unique_ptr<Session>(new SessionWithP2P(*this));
}

// The returned reference points into endpoints_, so it stays valid only while the vector is left
// unchanged.
const std::shared_ptr<P2PEndpointSession>& SessionWithP2P::findEndpoint(int32_t fifo) const {
  for (const auto& endpoint : endpoints_)
    if (static_cast<int32_t>(endpoint->getFifoNumber()) == fifo) return endpoint;
  throwError(kxapalerr_resourceNotFound);
}

void SessionWithP2P::getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint) {
  getFpga()->checkImplicitEnableWithoutGate();
  // The lookup comes before the null check, so an unknown channel reports not-found even when
  // endpoint is null.
  const uint32_t identifier = findEndpoint(static_cast<int32_t>(fifo))->getEndpointId();
  if (endpoint == nullptr) throwError(kxapalerr_invalidParameter);
  *endpoint = static_cast<int32_t>(identifier);
}

uint32_t SessionWithP2P::queryP2PEndpoint(uint32_t value) { return queryP2PValue(*getProxy(), value); }

void SessionWithP2P::mapP2PSink(int32_t fifo, uint64_t* size, void** address, void** context,
                                RegionReleaseFunction* release) {
  // Both out-pointers are checked before the gate is taken, so a bad call never locks.
  if (context == nullptr || release == nullptr) throwError(kxapalerr_invalidParameter);
  // The read lock covers the lookup, the enable and the registration as one step.
  ReadLockGuard reader(getGate());
  const std::shared_ptr<P2PEndpointSession>& endpoint = findEndpoint(fifo);
  endpoint->enableStream(size, address);
  std::unique_ptr<IMappedRegionCleanup> cleanup(new MappedP2PSinkCleanup(endpoint, getFpga()));
  // A number already in the map throws and leaves the cleanup here, which unmaps the window.
  getFpga()->registerMappedRegion(static_cast<uint32_t>(fifo), cleanup);
  *context = new Fpga::MappedRegionCookie{getFpga().get(), getFpga()};
  *release = &Fpga::mappedRegionCleanupCallback;
}

}  // namespace user
}  // namespace kxzel
