// Test control of the peer-to-peer streaming library stand-in (libkxp2p.so). A test links the
// target `kxp2p` to reach these functions; the product's dlopen("libkxp2p.so") then finds the
// same, already loaded library.
#pragma once

#include <cstdint>
#include <vector>

#include "include/kxzel/EndpointSession.h"

namespace kxp2psim {

// No endpoints, empty log; registrations answer 0 and hand out identifiers from 1 on.
void reset();
// The next registration answers `result` (a negative one registers nothing).
void setNextResult(int32_t result);
// Endpoints registered and not yet unregistered, in registration order.
std::vector<nKXP2P::iEndpointSession*> endpoints();
// Identifiers of every registration and unregistration, in call order.
std::vector<uint32_t> registeredIds();
std::vector<uint32_t> unregisteredIds();
// Slot 0 (queryEndpoint) or slot 1 (getDataFormat) of a registered endpoint, as the library
// calls them.
int32_t callQuery(uint32_t id, uint32_t* value);
int32_t callDataFormat(uint32_t id, nKXP2P::tDataFormat* format, uint32_t* count);

}  // namespace kxp2psim
