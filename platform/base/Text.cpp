/*
 * Appends to and classifies bytes for the platform layer, and compares UTF-8 texts without regard
 * to case. The comparison first tries a plain byte comparison. If that fails, it feeds each text
 * through a FoldedStream that decodes code points leniently and expands each into its folded
 * values, then compares the two streams value by value.
 */
#include "platform/base/Text.h"

#include <cstdint>
#include <cstring>

#include "platform/base/CaseFold.h"
#include "platform/base/Utf8.h"

namespace kxapal {

void safeStrcat(char* destination, const char* text, size_t size, nKXAPALS100::tStatus& status) {
  if (status.isFatal() || destination == nullptr || text == nullptr) return;
  const void* nul = memchr(destination, '\0', size);
  if (nul == nullptr) return;
  const size_t used = static_cast<size_t>(static_cast<const char*>(nul) - destination);
  // room excludes the NUL; example: size 8 holding "abc" gives used 3 and room 4, so appending
  // "hello" stores "hell" and the NUL lands at byte 7.
  const size_t room = size - used - 1;
  const size_t n = strnlen(text, room);
  memcpy(destination + used, text, n);
  destination[used + n] = '\0';
}

bool isNotBlank(char byte) {
  switch (byte) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      return false;
    default:
      return true;
  }
}

}  // namespace kxapal

namespace kxzel {

namespace {

// Yields the folded code points of a text one at a time.
class FoldedStream {
 public:
  FoldedStream(const char* first, const char* last) : reader_{first, last} {}

  // False at the end of the text.
  bool next(uint32_t& value) {
    // Refills from the next code point only after every folded value of the previous one has been
    // handed out; folded_ holds up to three values.
    if (index_ == count_) {
      if (reader_.atEnd()) return false;
      count_ = kxhtl::caseFold(reader_.nextCodePoint(), folded_);
      index_ = 0;
    }
    value = folded_[index_++];
    return true;
  }

 private:
  kxhtl::Utf8Reader reader_;
  uint32_t folded_[3] = {};
  int count_ = 0;
  int index_ = 0;
};

}  // namespace

int compareUtf8CaseInsensitive(const char* first1, const char* last1, const char* first2, const char* last2) {
  if (last1 < first1) last1 = first1;  // a reversed range reads as empty
  if (last2 < first2) last2 = first2;
  const size_t length1 = static_cast<size_t>(last1 - first1);
  if (length1 == static_cast<size_t>(last2 - first2) &&
      (length1 == 0 || memcmp(first1, first2, length1) == 0))
    return 0;
  FoldedStream left(first1, last1);
  FoldedStream right(first2, last2);
  for (;;) {
    uint32_t a = 0;
    uint32_t b = 0;
    const bool hasLeft = left.next(a);
    const bool hasRight = right.next(b);
    // A text that runs out first is smaller while the other still has values, so "ab" against
    // "abc" gives -1.
    if (!hasLeft) return hasRight ? -1 : 0;
    if (!hasRight) return 1;
    if (a != b) return a < b ? -1 : 1;
  }
}

}  // namespace kxzel
