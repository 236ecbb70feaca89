// Whether a family open's descriptor text asks for the external-LO variant of a system
// session: its member "lo" holds a non-empty string "resourceName".
#pragma once

namespace ZavennaV1HAL {

// Member names match regardless of letter case; a text that does not parse, a missing "lo",
// a "resourceName" that is not a string and the empty string all mean no external LO.
bool namesExternalLo(const char* descriptor);

}  // namespace ZavennaV1HAL
