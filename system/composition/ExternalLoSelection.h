// Whether a family open's descriptor text asks for the external-LO variant of a system
// session: its member "lo" holds a non-empty string "resourceName".
#pragma once

namespace ZavennaV1HAL {

// Member names match regardless of letter case; a text that does not parse, a missing "lo",
// a "resourceName" that is not a string and the empty string all mean no external LO.
bool namesExternalLo(const char* descriptor);

// Throws -52005 "lo": "the device was opened without an external LO".
[[noreturn]] void refuseMissingExternalLo();

// The external LO's adaptor a family open asked for; a device opened without one has no
// adaptor to build the session over.
template <class Adaptor>
Adaptor& requireExternalLo(Adaptor* adaptor) {
  if (adaptor == nullptr) refuseMissingExternalLo();
  return *adaptor;
}

}  // namespace ZavennaV1HAL
