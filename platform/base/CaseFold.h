// Full Unicode case folding (status C and F mappings) for case-insensitive comparison.
#pragma once

#include <cstdint>

namespace kxhtl {

// Writes the folding of `codePoint` into out (1 to 3 code points) and returns the
// count. Only the Latin, Roman-numeral, circled-letter, ligature and fullwidth
// ranges we have tables for are folded; every other code point maps to itself.
int caseFold(uint32_t codePoint, uint32_t out[3]);
int caseFoldEntry(uint32_t codePoint, uint32_t out[3]);

}  // namespace kxhtl
