/*
 * Builds and reads JSON text held in a fixed buffer that ends in a non-zero sentinel, where the
 * zero bytes between the text's NUL and the sentinel are the free space. Writers escape and format
 * a key and a value, reserve room with kxerr_jsonInsertSpace, which also places the separating
 * comma, and return the position after the item. The growing variants call a grow callback for a
 * new cursor and retry until the item fits. A scanner validates values with bounded nesting and
 * reports each one as a token of kind, start, length and flag, and key and element walkers step
 * through objects and arrays on top of it. Number tokens convert to 32-bit integers with
 * saturation, and a byte-at-a-time decoder turns string escapes, surrogate pairs included, into
 * UTF-8 for copying and key comparison.
 */
#include "platform/error/JsonDetail.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Only space, tab, newline and carriage return count as blanks, as JSON defines them; other
// control bytes stop skipping.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Stops at the first non-blank byte, and the terminating NUL is one, so it never runs past a
// NUL-terminated text.
inline const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kHexDigits[] = "0123456789abcdef";

// ---------------------------------------------------------------------------
// Escaping

// The escape letter of a byte that has a short escape, or 0.
constexpr char shortEscape(unsigned char c) {
  // '/' has no short escape here, so it is written unchanged; the decoder still accepts \/ on
  // input.
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// Escaped length of every byte, looked up rather than worked out: the error path
// measures every key and value it writes.
struct EscapeTable {
  unsigned char length[256];
};

constexpr EscapeTable makeEscapeTable() {
  EscapeTable table{};
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned char b = static_cast<unsigned char>(c);
    table.length[c] = shortEscape(b) != 0 ? 2 : (b < 32 || b == 127) ? 6 : 1;
  }
  return table;
}

// Built at compile time, so the lookup costs no work at startup.
constexpr EscapeTable kEscape = makeEscapeTable();

inline size_t escapedByteLength(unsigned char c) { return kEscape.length[c]; }

// Sums the table over exactly `length` bytes, so embedded NULs are counted too, 6 bytes each.
size_t escapedLength(const char* text, size_t length) {
  size_t total = 0;
  for (size_t i = 0; i < length; ++i) total += escapedByteLength(static_cast<unsigned char>(text[i]));
  return total;
}

char* writeEscaped(char* out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (escapedByteLength(c) == 1) {
      *out++ = static_cast<char>(c);
      continue;
    }
    *out++ = '\\';
    const char letter = shortEscape(c);
    if (letter != 0) {
      *out++ = letter;
    } else {
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = kHexDigits[c >> 4];
      *out++ = kHexDigits[c & 15];
    }
  }
  return out;
}

// A text whose escaped length equals its length needs no escape: copied whole.
inline char* writeText(char* out, const char* text, size_t length, size_t escaped) {
  if (escaped == length) {
    memcpy(out, text, length);
    return out + length;
  }
  return writeEscaped(out, text, length);
}

// ---------------------------------------------------------------------------
// Number formatting (into a small scratch buffer; no locale involved)

struct NumberText {
  // 64 bytes hold any 64-bit value, which has at most 20 digits, plus a sign. Digits are written
  // right-aligned, so no reversal is needed.
  char digits[64];
  char* start;
  size_t length;
};

// Emits digits from the last byte backwards, and the do-while writes a single '0' for zero.
// Example: 205 leaves 205 in the last three bytes, with start on the '2' and length 3. The text is
// not NUL-terminated.
void formatUnsigned(NumberText& t, unsigned long long value, bool negative) {
  char* end = t.digits + sizeof t.digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) *--p = '-';
  t.start = p;
  t.length = static_cast<size_t>(end - p);
}

void formatSigned(NumberText& t, long long value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps LLONG_MIN defined: 0 minus 2^63, taken modulo 2^64, is
  // 2^63, its magnitude.
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  formatUnsigned(t, magnitude, negative);
}

// ---------------------------------------------------------------------------
// Insertion of one item: key (escaped, quoted, colon) followed by a value whose
// text is produced by the caller-supplied pieces below.

struct ValuePiece {
  // Need not be NUL-terminated, since exactly `length` bytes are used. A null text makes every
  // writer refuse the item.
  const char* text;
  size_t length;
  bool escapedString;  // write quoted and escaped
};

// Reserves the item's exact size once and fills it. It returns nullptr when the cursor or the
// value is null or no free space is left, and then nothing has been written. The return points
// just past the item, at the byte that stood at the insertion point, so successive calls append in
// order.
char* putItem(char* cursor, const char* key, const ValuePiece& value) {
  if (cursor == nullptr || value.text == nullptr) return nullptr;
  const size_t keyRaw = key == nullptr ? 0 : strlen(key);
  const size_t keyEscaped = key == nullptr ? 0 : escapedLength(key, keyRaw);
  const size_t valueEscaped = value.escapedString ? escapedLength(value.text, value.length) : value.length;
  // Example: key a with string value x" takes 1+3 bytes for "a": and 3+2 bytes for "x\"", 9 in
  // all. A null key writes a bare element with no quotes and no colon.
  const size_t size = (key == nullptr ? 0 : keyEscaped + 3) + valueEscaped + (value.escapedString ? 2 : 0);
  // The separating comma, when one is needed, is added by kxerr_jsonInsertSpace on top of `size`.
  char* out = kxerr_jsonInsertSpace(cursor, size);
  if (out == nullptr) return nullptr;
  if (key != nullptr) {
    *out++ = '"';
    out = writeText(out, key, keyRaw, keyEscaped);
    *out++ = '"';
    *out++ = ':';
  }
  if (value.escapedString) *out++ = '"';
  out = writeText(out, value.text, value.length, valueEscaped);
  if (value.escapedString) *out++ = '"';
  return out;
}

// Retries until the item fits. Each failed putItem changed nothing, so the grow callback can
// enlarge or move the text and hand back a cursor at the same logical place. The loop ends with
// nullptr when there is no callback or the callback returns nullptr.
char* addItem(char* cursor, const char* key, const ValuePiece& value, kxerr_JsonGrowCallback grow) {
  // A missing value is refused before any growth: no buffer size would ever make it fit.
  if (value.text == nullptr) return nullptr;
  while (cursor != nullptr) {
    char* written = putItem(cursor, key, value);
    if (written != nullptr) return written;
    if (grow.grow == nullptr) return nullptr;
    cursor = grow.grow(cursor, grow.context);
  }
  return nullptr;
}

// A NULL text stays NULL, so that the writers refuse it.
inline ValuePiece stringPiece(const char* value) {
  return ValuePiece{value, value == nullptr ? 0 : strlen(value), true};
}

// Raw JSON is inserted exactly as given, neither scanned nor escaped.
inline ValuePiece rawPiece(const char* json) {
  return ValuePiece{json, json == nullptr ? 0 : strlen(json), false};
}

// ---------------------------------------------------------------------------
// Scanner

constexpr int kMaxDepth = 512;

// Error tokens reuse the length slot for the error code and start for the failing byte, so callers
// read length as the reason when kind is the error kind. Always returns nullptr, so scanners can
// return fail(...) directly.
inline const char* fail(kxerr_JsonToken* token, const char* at, size_t kind) {
  if (token != nullptr) *token = kxerr_JsonToken{kxerr_jsonKindError, at, kind, 0};
  return nullptr;
}

// A null token lets the scanners validate and skip a value without reporting it.
inline void setToken(kxerr_JsonToken* token, int32_t kind, const char* start, size_t length, int32_t flag) {
  if (token != nullptr) *token = kxerr_JsonToken{kind, start, length, flag};
}

const char* scanValueAt(const char* p, kxerr_JsonToken* token, int depth);

// The token covers the bytes between the quotes, still escaped, and the return points past the
// closing quote. Escapes are checked here but not decoded.
const char* scanStringAt(const char* p, kxerr_JsonToken* token) {
  if (*p == '\0') return fail(token, p, kxerr_jsonErrNoText);
  if (*p != '"') return fail(token, p, kxerr_jsonErrBadCharacter);
  const char* start = p + 1;
  const char* q = start;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c == '"') break;
    if (c < 32) return fail(token, q, kxerr_jsonErrBadCharacter);  // includes the NUL: unterminated
    if (c == '\\') {
      const char e = q[1];
      if (e == '"' || e == '/' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        q += 2;
      } else if (e == 'u') {
        // Each test stops at the first non-hex byte, so a NUL is never passed.
        if (hexValue(q[2]) < 0 || hexValue(q[3]) < 0 || hexValue(q[4]) < 0 || hexValue(q[5]) < 0)
          return fail(token, q, kxerr_jsonErrEscape);
        q += 6;
      } else {
        return fail(token, q, kxerr_jsonErrEscape);
      }
      continue;
    }
    ++q;
  }
  setToken(token, kxerr_jsonKindString, start, static_cast<size_t>(q - start), 0);
  return q + 1;
}

// Reads an optional '-', integer digits, an optional '.' fraction and an optional exponent. The
// flag becomes 1 when a fraction or an exponent is present, which sends the converters down the
// floating path. Examples: 1e5 gives length 3 with flag 1, and -12, gives length 3 with flag 0.
const char* scanNumberAt(const char* p, kxerr_JsonToken* token) {
  if (*p == '\0') return fail(token, p, kxerr_jsonErrNoText);
  if (*p != '-' && !isDigit(*p)) return fail(token, p, kxerr_jsonErrBadCharacter);
  const char* q = p;
  if (*q == '-') ++q;
  while (isDigit(*q)) ++q;
  int32_t flag = 0;
  if (*q == '.') {
    flag = 1;
    ++q;
    while (isDigit(*q)) ++q;
  }
  if (*q == 'e' || *q == 'E') {
    flag = 1;
    ++q;
    // After the e the next byte must be a sign or a digit; it is consumed either way, and any
    // further digits follow.
    if (*q != '+' && *q != '-' && !isDigit(*q)) return fail(token, q, kxerr_jsonErrBadCharacter);
    ++q;
    while (isDigit(*q)) ++q;
  }
  setToken(token, kxerr_jsonKindNumber, p, static_cast<size_t>(q - p), flag);
  return q;
}

// Matches a literal word; the error points at the first byte that differs.
const char* scanWord(const char* p, const char* word, kxerr_JsonToken* token) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    // Comparison stops at the first mismatch, so a NUL in p ends it before any byte beyond is
    // read.
    if (p[i] != word[i])
      return fail(token, p + i, p[i] == '\0' && i == 0 ? kxerr_jsonErrNoText : kxerr_jsonErrBadCharacter);
  }
  return p + i;
}

// Any first byte other than 'f' is tried as "true", so the error for it reports that byte. The
// flag carries the value: 1 for true, 0 for false.
const char* scanBoolAt(const char* p, kxerr_JsonToken* token) {
  if (*p == 'f') {
    const char* end = scanWord(p, "false", token);
    if (end != nullptr) setToken(token, kxerr_jsonKindBool, p, 5, 0);
    return end;
  }
  const char* end = scanWord(p, "true", token);
  if (end != nullptr) setToken(token, kxerr_jsonKindBool, p, 4, 1);
  return end;
}

const char* scanNullAt(const char* p, kxerr_JsonToken* token) {
  const char* end = scanWord(p, "null", token);
  if (end != nullptr) setToken(token, kxerr_jsonKindNull, p, 4, 0);
  return end;
}

inline bool isClosing(char c) { return c == '}' || c == ']'; }

// The token spans from '{' to the matching '}' inclusive, and members are validated recursively at
// depth + 1.
const char* scanObjectAt(const char* p, kxerr_JsonToken* token, int depth) {
  if (*p == '\0') return fail(token, p, kxerr_jsonErrNoText);
  if (*p != '{') return fail(token, p, kxerr_jsonErrObject);
  // Nesting is bounded so that hostile text cannot exhaust the stack.
  if (depth >= kMaxDepth) return fail(token, p, kxerr_jsonErrBadCharacter);
  const char* q = skipBlanks(p + 1);
  if (*q != '}') {
    for (;;) {
      // Each member needs a string key, a colon and a value. A NUL at any of these points reports
      // an unfinished object rather than a bad character.
      if (*q == '\0') return fail(token, q, kxerr_jsonErrObject);
      q = scanStringAt(q, token);
      if (q == nullptr) return nullptr;
      q = skipBlanks(q);
      if (*q == '\0') return fail(token, q, kxerr_jsonErrObject);
      if (*q != ':') return fail(token, q, kxerr_jsonErrColon);
      q = skipBlanks(q + 1);
      if (*q == '\0') return fail(token, q, kxerr_jsonErrObject);
      q = scanValueAt(q, token, depth + 1);
      if (q == nullptr) return nullptr;
      q = skipBlanks(q);
      if (*q == '}') break;
      if (*q == '\0') return fail(token, q, kxerr_jsonErrObject);
      if (*q != ',') return fail(token, q, kxerr_jsonErrSeparator);
      q = skipBlanks(q + 1);
      // A comma followed by '}' or ']' is reported as a trailing comma, with either closer
      // counting.
      if (isClosing(*q)) return fail(token, q, kxerr_jsonErrTrailingComma);
    }
  }
  setToken(token, kxerr_jsonKindObject, p, static_cast<size_t>(q + 1 - p), 0);
  return q + 1;
}

// Same layout as objects, without keys. The depth limit lets at most 512 containers nest, counting
// the outermost one at depth 0.
const char* scanArrayAt(const char* p, kxerr_JsonToken* token, int depth) {
  if (*p == '\0') return fail(token, p, kxerr_jsonErrNoText);
  if (*p != '[') return fail(token, p, kxerr_jsonErrArray);
  if (depth >= kMaxDepth) return fail(token, p, kxerr_jsonErrBadCharacter);
  const char* q = skipBlanks(p + 1);
  if (*q != ']') {
    for (;;) {
      if (*q == '\0') return fail(token, q, kxerr_jsonErrArray);
      q = scanValueAt(q, token, depth + 1);
      if (q == nullptr) return nullptr;
      q = skipBlanks(q);
      if (*q == ']') break;
      if (*q == '\0') return fail(token, q, kxerr_jsonErrArray);
      if (*q != ',') return fail(token, q, kxerr_jsonErrSeparator);
      q = skipBlanks(q + 1);
      if (isClosing(*q)) return fail(token, q, kxerr_jsonErrTrailingComma);
    }
  }
  setToken(token, kxerr_jsonKindArray, p, static_cast<size_t>(q + 1 - p), 0);
  return q + 1;
}

// Tries the kinds in the order string, number, object, array, bool, null and
// keeps the error that got furthest. Only the kind whose first byte matches can
// get past the first byte, so dispatching on it gives the same answer; any other
// byte ties at the start, where the string's "bad character" wins.
const char* scanValueAt(const char* p, kxerr_JsonToken* token, int depth) {
  switch (*p) {
    case '\0':
      return fail(token, p, kxerr_jsonErrNoText);
    case '"':
      return scanStringAt(p, token);
    case '{':
      return scanObjectAt(p, token, depth);
    case '[':
      return scanArrayAt(p, token, depth);
    case 't':
    case 'f':
      return scanBoolAt(p, token);
    case 'n':
      return scanNullAt(p, token);
    default:
      if (*p == '-' || isDigit(*p)) return scanNumberAt(p, token);
      return fail(token, p, kxerr_jsonErrBadCharacter);
  }
}

// ---------------------------------------------------------------------------
// Number conversion

// Integer value of a number token's leading integer part in the manner of the
// "%i" conversion (a leading 0 selects octal; the token grammar admits no hex
// prefix), or of "%u" (always decimal, a leading '-' negates). The magnitude is
// returned saturated at UINT64_MAX; *digits is false when no digit was read.
unsigned long long integerMagnitude(const char* p, const char* end, bool octalPrefix, bool* negative,
                                    bool* digits) {
  *negative = false;
  *digits = false;
  if (p < end && *p == '-') {
    *negative = true;
    ++p;
  }
  unsigned base = 10;
  // Octal applies only when asked for (the %i style) and the first digit is 0: 017 gives 15, and
  // 09 stops at the 9 and gives 0.
  if (octalPrefix && p < end && *p == '0') base = 8;
  unsigned long long value = 0;
  for (; p < end; ++p) {
    // Bytes below '0' wrap to huge values, so '.', 'e' and '-' end the loop like any other
    // non-digit.
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d >= base) break;
    *digits = true;
    // The saturation check runs before multiplying, so the arithmetic never wraps.
    if (value > (ULLONG_MAX - d) / base) {
      value = ULLONG_MAX;
    } else {
      value = value * base + d;
    }
  }
  return value;
}

// The number parsed with '.' as the decimal point whatever the locale in force.
// Parsing in the "C" locale gives what rewriting '.' as ',' for a ',' locale
// gives, without its 63-character cut-off. NaN when nothing could be read.
double fractionalValue(const kxerr_JsonToken* token) {
  // Created once on first use and kept for the whole process. If creation fails, every fractional
  // conversion yields NaN, which the converters turn into 0.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return NAN;
  // The scanner stops every number at a byte that cannot continue it, so the
  // conversion never reads past start + length (checked below all the same).
  char* end = nullptr;
  const double value = strtod_l(token->start, &end, cLocale);
  if (end == token->start || end > token->start + token->length) return NAN;
  return value;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Buffer and insertion

char* kxerr_jsonInitBuffer(char* buffer, size_t size, const char* text) {
  // The buffer must hold the text, at least one zero byte and the sentinel, hence the two extra
  // bytes and the refusal of sizes below 2.
  if (buffer == nullptr || size < 2) return nullptr;
  size_t length;
  if (text == nullptr) {
    // With no text, the buffer's own contents are kept, measured up to `size` bytes.
    length = strnlen(buffer, size);
    if (length + 2 > size) return nullptr;
  } else {
    length = strlen(text);
    if (length + 2 > size) return nullptr;
    memmove(buffer, text, length);
  }
  // Zeros everything from the text's end to just before the last byte, which becomes the sentinel;
  // these zeros are the free space kxerr_jsonInsertSpace looks for. Example: size 8 and text {}
  // leave {} followed by five zeros and the sentinel, and the return points at '}'.
  memset(buffer + length, 0, size - 1 - length);
  buffer[size - 1] = 'J';
  // An empty text has no last character: its NUL is where an item would go.
  return length == 0 ? buffer : buffer + length - 1;
}

// Opens n bytes at the insertion point by shifting the rest of the text, NUL included, and returns
// where those n bytes go. A comma, when needed, is written here and counted on top of n. nullptr
// means too few zero bytes remain before the sentinel, and nothing was changed.
char* kxerr_jsonInsertSpace(char* cursor, size_t n) {
  // SIZE_MAX is refused because adding the comma byte to it would wrap `need`.
  if (cursor == nullptr || n == SIZE_MAX) return nullptr;
  const char c = *cursor;
  char* at = cursor;
  bool leadingComma = false;
  bool trailingComma = false;
  // A closer means appending at the end of that container. A comma goes before the item unless the
  // last non-blank byte before the closer is its opener, that is, unless the container is empty.
  // Example: at the '}' of {"a":1} the item goes in as ,ITEM just before the '}'.
  if (c == '}' || c == ']') {
    const char open = c == '}' ? '{' : '[';
    const char* back = cursor - 1;
    while (isBlank(*back)) --back;
    leadingComma = *back != open;
  } else if (c == '{' || c == '[') {
    const char close = c == '{' ? '}' : ']';
    at = cursor + 1;
    trailingComma = *skipBlanks(at) != close;
  } else if (c != '\0') {
    leadingComma = true;
  }
  const size_t need = n + (leadingComma || trailingComma ? 1 : 0);

  // The zero fill after the NUL ends at the sentinel, the first non-zero byte:
  // `need` zero bytes must follow the NUL.
  char* end = at + strlen(at);
  // Checks end[1] through end[need]; end[0] is the NUL, which moves with the text. Example: {} in
  // 8 bytes has zeros at indices 3 to 6 after the NUL at 2, so need may be at most 4.
  for (size_t i = 1; i <= need; ++i) {
    if (end[i] != '\0') return nullptr;
  }
  // Moves the tail along with its NUL, so the text stays terminated and the free zeros shrink by
  // need.
  memmove(at + need, at, static_cast<size_t>(end - at) + 1);
  if (leadingComma) {
    *at = ',';
    return at + 1;
  }
  // The trailing comma sits right after the n item bytes, which the caller then fills.
  if (trailingComma) at[n] = ',';
  return at;
}

// Gives the number of bytes kxerr_jsonWriteEscaped will write for the same text, and 0 for null.
size_t kxerr_jsonEscapedLength(const char* text) {
  return text == nullptr ? 0 : escapedLength(text, strlen(text));
}

// No bounds check and no NUL is written, so the caller reserves kxerr_jsonEscapedLength(text)
// bytes. Null arguments return out unchanged.
char* kxerr_jsonWriteEscaped(char* out, const char* text) {
  if (out == nullptr || text == nullptr) return out;
  return writeEscaped(out, text, strlen(text));
}

// Writes "key": in escaped length + 3 bytes, with the same unchecked writing.
char* kxerr_jsonWriteKey(char* out, const char* key) {
  if (out == nullptr || key == nullptr) return out;
  *out++ = '"';
  out = writeEscaped(out, key, strlen(key));
  *out++ = '"';
  *out++ = ':';
  return out;
}

// ---------------------------------------------------------------------------
// Non-growing writers

char* kxerr_jsonPutString(char* cursor, const char* key, const char* value) {
  // The non-growing writers return nullptr when the free zeros run out, and leave the text
  // unchanged.
  return putItem(cursor, key, stringPiece(value));
}

char* kxerr_jsonPutInt(char* cursor, const char* key, int value) {
  NumberText t;
  formatSigned(t, value);
  // t lives until putItem has copied its digits, which are not NUL-terminated.
  return putItem(cursor, key, ValuePiece{t.start, t.length, false});
}

char* kxerr_jsonPutInt32(char* cursor, const char* key, int32_t value) {
  return kxerr_jsonPutInt(cursor, key, value);
}

char* kxerr_jsonPutUInt(char* cursor, const char* key, unsigned value) {
  NumberText t;
  formatUnsigned(t, value, false);
  return putItem(cursor, key, ValuePiece{t.start, t.length, false});
}

char* kxerr_jsonPutULong(char* cursor, const char* key, unsigned long value) {
  NumberText t;
  formatUnsigned(t, value, false);
  return putItem(cursor, key, ValuePiece{t.start, t.length, false});
}

char* kxerr_jsonPutBool(char* cursor, const char* key, bool value) {
  return putItem(cursor, key, value ? ValuePiece{"true", 4, false} : ValuePiece{"false", 5, false});
}

char* kxerr_jsonPutRaw(char* cursor, const char* key, const char* json) {
  return putItem(cursor, key, rawPiece(json));
}

char* kxerr_jsonPutObject(char* cursor, const char* key) {
  // Writes an empty object as a finished item; the return points after it, not inside it.
  return putItem(cursor, key, ValuePiece{"{}", 2, false});
}

char* kxerr_jsonPutArray(char* cursor, const char* key) {
  return putItem(cursor, key, ValuePiece{"[]", 2, false});
}

// ---------------------------------------------------------------------------
// Growing writers

char* kxerr_jsonAddString(char* cursor, const char* key, const char* value, kxerr_JsonGrowCallback grow) {
  // The growing writers retry through addItem; a null value is refused before grow is ever called.
  return addItem(cursor, key, stringPiece(value), grow);
}

char* kxerr_jsonAddStringRetry(char* cursor, const char* key, const char* value,
                               kxerr_JsonGrowCallback grow) {
  return addItem(cursor, key, stringPiece(value), grow);
}

char* kxerr_jsonAddInt(char* cursor, const char* key, int value, kxerr_JsonGrowCallback grow) {
  NumberText t;
  formatSigned(t, value);
  return addItem(cursor, key, ValuePiece{t.start, t.length, false}, grow);
}

char* kxerr_jsonAddUInt(char* cursor, const char* key, unsigned value, kxerr_JsonGrowCallback grow) {
  NumberText t;
  formatUnsigned(t, value, false);
  return addItem(cursor, key, ValuePiece{t.start, t.length, false}, grow);
}

char* kxerr_jsonAddUIntRetry(char* cursor, const char* key, unsigned value, kxerr_JsonGrowCallback grow) {
  return kxerr_jsonAddUInt(cursor, key, value, grow);
}

char* kxerr_jsonAddULong(char* cursor, const char* key, unsigned long value, kxerr_JsonGrowCallback grow) {
  NumberText t;
  formatUnsigned(t, value, false);
  return addItem(cursor, key, ValuePiece{t.start, t.length, false}, grow);
}

char* kxerr_jsonAddBool(char* cursor, const char* key, bool value, kxerr_JsonGrowCallback grow) {
  return addItem(cursor, key, value ? ValuePiece{"true", 4, false} : ValuePiece{"false", 5, false}, grow);
}

char* kxerr_jsonAddRaw(char* cursor, const char* key, const char* json, kxerr_JsonGrowCallback grow) {
  return addItem(cursor, key, rawPiece(json), grow);
}

char* kxerr_jsonOpenObject(char* cursor, const char* key, kxerr_JsonGrowCallback grow) {
  // Writes "key":{} and steps back one byte so the cursor rests on the new '}'. Later writes then
  // append inside it, the first one without a comma.
  char* after = addItem(cursor, key, ValuePiece{"{}", 2, false}, grow);
  return after == nullptr ? nullptr : after - 1;
}

char* kxerr_jsonOpenArray(char* cursor, const char* key, kxerr_JsonGrowCallback grow) {
  char* after = addItem(cursor, key, ValuePiece{"[]", 2, false}, grow);
  return after == nullptr ? nullptr : after - 1;
}

// Moves past the inner closer to the byte after it: the enclosing closer, or the comma placed
// after the item. Writes then continue in the enclosing container. Example: in {"k":{"a":1}} the
// cursor moves from the inner '}' to the outer one.
char* kxerr_jsonCloseObject(char* cursor) { return cursor == nullptr ? nullptr : cursor + 1; }

char* kxerr_jsonCloseArray(char* cursor) { return cursor == nullptr ? nullptr : cursor + 1; }

// ---------------------------------------------------------------------------
// Scanner

const char* kxerr_jsonScanValue(const char* position, kxerr_JsonToken* token) {
  // Only this function, the shallow scan and the walkers skip leading blanks; the single-kind
  // scanners expect the value's first byte at position.
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanValueAt(skipBlanks(position), token, 0);
}

// Containers are not scanned. The token covers only the opener (length 1), and the return points
// at the opener, ready for kxerr_jsonFirstKey or kxerr_jsonFirstElement. Every other kind is
// scanned in full.
const char* kxerr_jsonScanValueShallow(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  const char* p = skipBlanks(position);
  if (*p == '{' || *p == '[') {
    setToken(token, *p == '{' ? kxerr_jsonKindObject : kxerr_jsonKindArray, p, 1, 0);
    return p;
  }
  return scanValueAt(p, token, 0);
}

const char* kxerr_jsonScanString(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanStringAt(position, token);
}

const char* kxerr_jsonScanNumber(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanNumberAt(position, token);
}

const char* kxerr_jsonScanBool(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanBoolAt(position, token);
}

const char* kxerr_jsonScanNull(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanNullAt(position, token);
}

const char* kxerr_jsonScanObject(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanObjectAt(position, token, 0);
}

const char* kxerr_jsonScanArray(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  return scanArrayAt(position, token, 0);
}

// On success the token is the key string and the return points at the value, with blanks skipped.
// A failing string passes its own error token through, and a missing colon is reported at the byte
// found instead.
const char* kxerr_jsonScanKey(const char* position, kxerr_JsonToken* token) {
  if (position == nullptr) return fail(token, position, kxerr_jsonErrNoText);
  kxerr_JsonToken key;
  const char* p = scanStringAt(position, &key);
  if (p == nullptr) {
    if (token != nullptr) *token = key;
    return nullptr;
  }
  p = skipBlanks(p);
  if (*p != ':') return fail(token, p, kxerr_jsonErrColon);
  if (token != nullptr) *token = key;
  return skipBlanks(p + 1);
}

// Finds the matching closer by scanning the whole container. Gives nullptr for a non-container or
// malformed text.
const char* kxerr_jsonContainerEnd(const char* position) {
  if (position == nullptr) return nullptr;
  const char* p = skipBlanks(position);
  if (*p != '{' && *p != '[') return nullptr;
  const char* end = scanValueAt(p, nullptr, 0);
  return end == nullptr ? nullptr : end - 1;
}

// Returns the first member's value position, with its key in *key and *hasKey set to true. For {}
// it returns just past the '}' with *hasKey false, and it gives nullptr for a non-object or a bad
// key.
const char* kxerr_jsonFirstKey(const char* object, kxerr_JsonToken* key, bool* hasKey) {
  if (hasKey != nullptr) *hasKey = false;
  if (object == nullptr) return nullptr;
  const char* p = skipBlanks(object);
  if (*p != '{') return nullptr;
  p = skipBlanks(p + 1);
  if (*p == '}') return p + 1;
  p = kxerr_jsonScanKey(p, key);
  if (p != nullptr && hasKey != nullptr) *hasKey = true;
  return p;
}

// Expects the position right after a member's value, as a scan of that value returns. A '}' ends
// the walk as in the empty case, a ',' moves to the next key, and anything else gives nullptr.
const char* kxerr_jsonNextKey(const char* afterValue, kxerr_JsonToken* key, bool* hasKey) {
  if (hasKey != nullptr) *hasKey = false;
  if (afterValue == nullptr) return nullptr;
  const char* p = skipBlanks(afterValue);
  if (*p == '}') return p + 1;
  if (*p != ',') return nullptr;
  p = kxerr_jsonScanKey(skipBlanks(p + 1), key);
  if (p != nullptr && hasKey != nullptr) *hasKey = true;
  return p;
}

// Returns the first element's position; an empty array and a malformed one both give nullptr.
const char* kxerr_jsonFirstElement(const char* array) {
  if (array == nullptr) return nullptr;
  const char* p = skipBlanks(array);
  if (*p != '[') return nullptr;
  p = skipBlanks(p + 1);
  return *p == ']' || *p == '\0' ? nullptr : p;
}

// Unlike kxerr_jsonNextKey, the end of the array and an error both give nullptr here.
const char* kxerr_jsonNextElement(const char* afterElement) {
  if (afterElement == nullptr) return nullptr;
  const char* p = skipBlanks(afterElement);
  if (*p != ',') return nullptr;
  p = skipBlanks(p + 1);
  return isClosing(*p) || *p == '\0' ? nullptr : p;
}

const char* kxerr_jsonFindMember(const char* object, const char* key) {
  if (key == nullptr) return nullptr;
  kxerr_JsonToken name;
  bool hasKey = false;
  const char* value = kxerr_jsonFirstKey(object, &name, &hasKey);
  while (value != nullptr && hasKey) {
    if (kxerr_jsonKeyEquals(name.start, name.length, key)) return value;
    const char* after = scanValueAt(value, nullptr, 0);
    value = kxerr_jsonNextKey(after, &name, &hasKey);
  }
  return nullptr;
}

// Returns a pointer to the still-escaped string body inside the JSON, not NUL-terminated, along
// with its encoded length; kxerr_jsonCopyDecoded turns it into plain text. A non-string value
// yields the default and its strlen.
const char* kxerr_jsonGetString(const char* value, const char* defaultText, size_t* length) {
  kxerr_JsonToken token;
  if (value != nullptr && scanStringAt(skipBlanks(value), &token) != nullptr) {
    if (length != nullptr) *length = token.length;
    return token.start;
  }
  if (length != nullptr) *length = defaultText == nullptr ? 0 : strlen(defaultText);
  return defaultText;
}

// Only number tokens convert; a quoted number or any other kind returns the default.
int32_t kxerr_jsonGetInt(const char* value, int32_t defaultValue) {
  kxerr_JsonToken token;
  if (value == nullptr || scanNumberAt(skipBlanks(value), &token) == nullptr) return defaultValue;
  return kxerr_jsonTokenToInt(&token);
}

// Out-of-range numbers saturate at INT32_MIN / INT32_MAX (the formatted-input
// conversion this mirrors leaves them undefined). A token without digits ("-",
// "-.") gives 0. Only the token's own bytes are read.
int32_t kxerr_jsonTokenToInt(const kxerr_JsonToken* token) {
  if (token == nullptr || token->kind != kxerr_jsonKindNumber || token->start == nullptr) return 0;
  // Examples: 1.9e1 takes this path and gives 19, and -2.5 gives -2.
  if (token->flag != 0) {
    const double value = std::trunc(fractionalValue(token));
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  bool digits = false;
  // Integer tokens follow %i rules, so 010 gives 8 and 4294967296 saturates to INT32_MAX.
  const unsigned long long magnitude =
      integerMagnitude(token->start, token->start + token->length, true, &negative, &digits);
  if (!digits) return 0;
  // -2147483648 has magnitude 0x80000000 and lands on INT32_MIN without negating an out-of-range
  // int.
  if (negative) return magnitude >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(magnitude);
  return magnitude >= 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// Unsigned conversion follows strtoul at 32-bit width: a magnitude up to
// UINT32_MAX keeps its value and a leading '-' negates it modulo 2^32 (so "-1"
// gives 4294967295, as before); a larger magnitude of either sign saturates at
// UINT32_MAX. Fractions and exponents are truncated toward zero first.
uint32_t kxerr_jsonTokenToUInt(const kxerr_JsonToken* token) {
  if (token == nullptr || token->kind != kxerr_jsonKindNumber || token->start == nullptr) return 0;
  bool negative = false;
  unsigned long long magnitude = 0;
  if (token->flag != 0) {
    // Example: -1.5 truncates to -1, which is negative with magnitude 1 and ends as 4294967295.
    // 5e9 exceeds UINT32_MAX and is pushed to saturation below.
    const double value = std::trunc(fractionalValue(token));
    if (std::isnan(value)) return 0;
    negative = value < 0;
    const double absolute = negative ? -value : value;
    magnitude =
        absolute > static_cast<double>(UINT32_MAX) ? ULLONG_MAX : static_cast<unsigned long long>(absolute);
  } else {
    bool digits = false;
    // Always decimal here, so 010 gives 10 where kxerr_jsonTokenToInt gives 8.
    magnitude = integerMagnitude(token->start, token->start + token->length, false, &negative, &digits);
    if (!digits) return 0;
  }
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  const uint32_t value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

// ---------------------------------------------------------------------------
// Decoder

void kxerr_jsonInitDecoder(kxerr_JsonDecoder* decoder, const char* start, size_t encodedLength) {
  // Zeroing clears the queued UTF-8 bytes, so decoding starts with nothing pending; a null start
  // is treated as empty text.
  if (decoder == nullptr) return;
  *decoder = kxerr_JsonDecoder{};
  decoder->position = start;
  decoder->remaining = start == nullptr ? 0 : encodedLength;
}

}  // extern "C"

namespace {

// Reads "\uXXXX" at p (within `remaining` bytes); -1 when it is not one.
long readUnicodeEscape(const char* p, size_t remaining) {
  // Needs six bytes within `remaining`; the result is a single 16-bit unit, from 0 to 0xFFFF.
  if (remaining < 6 || p[0] != '\\' || p[1] != 'u') return -1;
  long value = 0;
  for (int i = 2; i < 6; ++i) {
    const int h = hexValue(p[i]);
    if (h < 0) return -1;
    value = value * 16 + h;
  }
  return value;
}

// Encodes a code point as one to four UTF-8 bytes into the decoder's pending queue, which
// kxerr_jsonDecodeNextByte hands out one per call. Examples: 0xE9 gives C3 A9, and 0x1F600 gives
// F0 9F 98 80.
void queueUtf8(kxerr_JsonDecoder* d, unsigned long cp) {
  unsigned char* out = d->pending;
  uint32_t n = 0;
  if (cp < 0x80) {
    out[n++] = static_cast<unsigned char>(cp);
  } else if (cp < 0x800) {
    out[n++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  } else {
    out[n++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[n++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  }
  d->pendingCount = n;
  d->pendingIndex = 0;
}

}  // namespace

extern "C" {

// A malformed escape leaves `remaining` non-zero, so callers can tell it from
// the end of the text; every later call gives -1 again.
int kxerr_jsonDecodeNextByte(kxerr_JsonDecoder* d) {
  if (d == nullptr) return -1;
  if (d->pendingIndex < d->pendingCount) return d->pending[d->pendingIndex++];
  if (d->remaining == 0 || d->position == nullptr) return -1;
  const char* p = d->position;
  const unsigned char c = static_cast<unsigned char>(*p);
  // Plain bytes, UTF-8 included, pass through one at a time.
  if (c != '\\') {
    ++d->position;
    --d->remaining;
    return c;
  }
  // A lone backslash at the end fails with remaining still 1.
  if (d->remaining < 2) return -1;
  char simple = 0;
  switch (p[1]) {
    case '"':
      simple = '"';
      break;
    case '\\':
      simple = '\\';
      break;
    case '/':
      simple = '/';
      break;
    case 'b':
      simple = '\b';
      break;
    case 'f':
      simple = '\f';
      break;
    case 'n':
      simple = '\n';
      break;
    case 'r':
      simple = '\r';
      break;
    case 't':
      simple = '\t';
      break;
    case 'u':
      break;
    default:
      return -1;
  }
  if (simple != 0) {
    d->position += 2;
    d->remaining -= 2;
    return static_cast<unsigned char>(simple);
  }
  const long first = readUnicodeEscape(p, d->remaining);
  if (first < 0) return -1;
  unsigned long cp = static_cast<unsigned long>(first);
  size_t used = 6;
  if (first >= 0xD800 && first <= 0xDFFF) {
    // Only a high surrogate followed by a low one forms a code point.
    const long second = readUnicodeEscape(p + 6, d->remaining - 6);
    if (first > 0xDBFF || second < 0xDC00 || second > 0xDFFF) return -1;
    cp = static_cast<unsigned long>(first - 0xD800) * 0x400 + static_cast<unsigned long>(second - 0xDC00) +
         0x10000;
    used = 12;
  }
  d->position += used;
  d->remaining -= used;
  queueUtf8(d, cp);
  // The first byte of the sequence is returned now, and the rest wait in the queue.
  return d->pending[d->pendingIndex++];
}

// Decoded text is never longer than its encoded bytes: 2 become 1, 6 become at most 3, and 12
// become 4. A destination of encodedLength + 1 bytes is therefore enough. Returns the terminating
// NUL's position, or nullptr on a bad escape, with the decoded prefix still written and
// terminated.
char* kxerr_jsonCopyDecoded(const char* start, size_t encodedLength, char* destination) {
  if (destination == nullptr) return nullptr;
  kxerr_JsonDecoder decoder;
  kxerr_jsonInitDecoder(&decoder, start, encodedLength);
  char* out = destination;
  int b;
  while ((b = kxerr_jsonDecodeNextByte(&decoder)) >= 0) *out++ = static_cast<char>(b);
  *out = '\0';
  return decoder.remaining == 0 ? out : nullptr;
}

bool kxerr_jsonKeyEquals(const char* start, size_t encodedLength, const char* plain) {
  if (plain == nullptr) return false;
  kxerr_JsonDecoder decoder;
  kxerr_jsonInitDecoder(&decoder, start, encodedLength);
  size_t i = 0;
  int b;
  while ((b = kxerr_jsonDecodeNextByte(&decoder)) >= 0) {
    if (plain[i] == '\0' || static_cast<unsigned char>(plain[i]) != b) return false;
    ++i;
  }
  return plain[i] == '\0' && decoder.remaining == 0;
}

}  // extern "C"

// Measures and copies value.size() bytes, so no terminator is looked for.
char* kxerr_jsonAddStdString(char* cursor, const char* key, const std::string& value,
                             kxerr_JsonGrowCallback grow) {
  // The whole string is written; embedded NULs become \u0000.
  return addItem(cursor, key, ValuePiece{value.data(), value.size(), true}, grow);
}
