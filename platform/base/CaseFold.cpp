/*
 * Folds a code point by scanning the range tables in order: inside a range, the entry's nonzero
 * code points are copied, up to three; outside every range, the code point maps to itself.
 */
#include "platform/base/CaseFold.h"

#include "platform/base/CaseFoldTables.h"

namespace kxhtl {

int caseFold(uint32_t codePoint, uint32_t out[3]) {
  for (const casefold::Range& range : casefold::kRanges) {
    if (codePoint < range.first || codePoint > range.last) continue;
    const casefold::Entry& entry = range.entries[codePoint - range.first];
    int count = 0;
    while (count < 3 && entry.cp[count] != 0) {
      out[count] = entry.cp[count];
      ++count;
    }
    return count;
  }
  out[0] = codePoint;
  return 1;
}

int caseFoldEntry(uint32_t codePoint, uint32_t out[3]) { return caseFold(codePoint, out); }

}  // namespace kxhtl
