// Scanner, lookups and decoder of the JSON detail over arbitrary text. The input is
// copied into a heap block of exactly its size plus the NUL, so reading one byte
// past the text is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error/JsonDetail.h"

namespace {

// Results are summed into a volatile, so the compiler cannot drop the calls whose values are
// otherwise unused.
volatile uint64_t gSink;

void consumeString(const kxerr_JsonToken& token) {
  // One byte more than the token leaves room for a terminator after a decoded text of full length.
  std::vector<char> decoded(token.length + 1);
  char* end = kxerr_jsonCopyDecoded(token.start, token.length, decoded.data());
  // A null end is allowed, but any other end must lie inside the first length bytes of the buffer.
  if (end != nullptr && (end < decoded.data() || end > decoded.data() + token.length)) abort();
  kxerr_JsonDecoder decoder;
  kxerr_jsonInitDecoder(&decoder, token.start, token.length);
  size_t count = 0;
  // The decoder yields bytes until it returns a negative value, and the count bounds how many it
  // may yield.
  for (int b; (b = kxerr_jsonDecodeNextByte(&decoder)) >= 0;) {
    if (++count > token.length) abort();  // decoding never lengthens a text
    gSink = gSink + static_cast<uint64_t>(b);
  }
  gSink = gSink + kxerr_jsonKeyEquals(token.start, token.length, "translator");
}

void walk(const char* value, int depth);

void walkObject(const char* object, int depth) {
  kxerr_JsonToken key;
  bool hasKey = false;
  const char* value = kxerr_jsonFirstKey(object, &key, &hasKey);
  // The walk stops on a scan failure or when no further key follows, for example after the closing
  // brace.
  while (value != nullptr && hasKey) {
    consumeString(key);
    walk(value, depth + 1);
    // The next key is searched for from the end of the current value, which a full scan finds.
    value = kxerr_jsonNextKey(kxerr_jsonScanValue(value, nullptr), &key, &hasKey);
  }
  size_t length = 0;
  const char* found = kxerr_jsonFindMember(object, "file");
  // The string is decoded only when the member exists and reads as a string.
  const char* text = kxerr_jsonGetString(found, "", &length);
  if (found != nullptr && text != nullptr) {
    std::vector<char> decoded(length + 1);
    kxerr_jsonCopyDecoded(text, length, decoded.data());
  }
  gSink = gSink + static_cast<uint32_t>(kxerr_jsonGetInt(kxerr_jsonFindMember(object, "line"), -1));
}

void walk(const char* value, int depth) {
  // The depth cap bounds the recursion, so input nested a hundred levels deep stops after 64
  // levels.
  if (value == nullptr || depth > 64) return;
  kxerr_JsonToken token;
  if (kxerr_jsonScanValueShallow(value, &token) == nullptr) return;
  switch (token.kind) {
    case kxerr_jsonKindString:
      consumeString(token);
      break;
    case kxerr_jsonKindNumber:
      // Each number is converted both signed and unsigned, so both conversions see overflowing and
      // negative text.
      gSink = gSink + static_cast<uint32_t>(kxerr_jsonTokenToInt(&token)) + kxerr_jsonTokenToUInt(&token);
      break;
    case kxerr_jsonKindObject:
      walkObject(token.start, depth);
      break;
    case kxerr_jsonKindArray:
      for (const char* e = kxerr_jsonFirstElement(token.start); e != nullptr;
           e = kxerr_jsonNextElement(kxerr_jsonScanValue(e, nullptr))) {
        walk(e, depth + 1);
      }
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(malloc(size + 1));
  if (text == nullptr) return 0;
  if (size != 0) memcpy(text, data, size);
  text[size] = '\0';

  kxerr_JsonToken token;
  const char* end = kxerr_jsonScanValue(text, &token);
  // A successful scan must end inside the text, at its terminator at the latest.
  if (end != nullptr && (end < text || end > text + size)) abort();
  // A failed scan must mark its token as an error.
  if (end == nullptr && token.kind != kxerr_jsonKindError) abort();
  const char* close = kxerr_jsonContainerEnd(text);
  // A container end must point at a closing brace or bracket strictly inside the text.
  if (close != nullptr && (close < text || close >= text + size || (*close != '}' && *close != ']'))) abort();
  walk(text, 0);

  // Each single-kind scanner at the start and at every byte of a short prefix.
  for (size_t i = 0; i < size && i < 64; ++i) {
    // Only the string and number results are used further; the other scanners run just for the
    // sanitizers.
    kxerr_JsonToken t;
    if (kxerr_jsonScanString(text + i, &t) != nullptr) consumeString(t);
    if (kxerr_jsonScanNumber(text + i, &t) != nullptr) gSink = gSink + kxerr_jsonTokenToUInt(&t);
    kxerr_jsonScanKey(text + i, &t);
    kxerr_jsonScanBool(text + i, &t);
    kxerr_jsonScanNull(text + i, &t);
    kxerr_jsonScanObject(text + i, &t);
    kxerr_jsonScanArray(text + i, &t);
  }
  free(text);
  return 0;
}
