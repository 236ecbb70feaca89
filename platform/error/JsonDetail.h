// The JSON error detail, built and read in place in a status record's buffer.
//
// Buffer format: the compact JSON text, its NUL, zero fill, and the sentinel 'J'
// as the last byte. Writers insert items at a cursor without parsing the text and
// return the position just after what they wrote, or NULL with the text unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

typedef char* (*kxerr_JsonGrowFunction)(char* cursor, void* context);

// {grow function, context}; a NULL grow function means the text cannot grow.
struct kxerr_JsonGrowCallback {
  kxerr_JsonGrowFunction grow;
  void* context;
};

enum kxerr_JsonKind : int32_t {
  kxerr_jsonKindError = 0,
  kxerr_jsonKindNull = 1,
  kxerr_jsonKindBool = 2,
  kxerr_jsonKindNumber = 3,
  kxerr_jsonKindString = 4,
  kxerr_jsonKindArray = 5,
  kxerr_jsonKindObject = 6,
};

// Scanner error kinds carried in the length field of an error token.
enum kxerr_JsonScanError : size_t {
  kxerr_jsonErrNoText = 1,
  kxerr_jsonErrBadCharacter = 2,
  kxerr_jsonErrObject = 3,
  kxerr_jsonErrArray = 4,
  kxerr_jsonErrColon = 5,
  kxerr_jsonErrSeparator = 6,
  kxerr_jsonErrEscape = 7,
  kxerr_jsonErrTrailingComma = 8,
};

struct kxerr_JsonToken {
  int32_t kind;
  const char* start;
  size_t length;  // encoded length, number length, or the error kind
  int32_t flag;   // number: fraction or exponent; bool: its value
};

struct kxerr_JsonDecoder {
  unsigned char pending[4];
  uint32_t pendingCount;
  uint32_t pendingIndex;
  size_t remaining;
  const char* position;
};

// Buffer and insertion.
char* kxerr_jsonInitBuffer(char* buffer, size_t size, const char* text);
char* kxerr_jsonInsertSpace(char* cursor, size_t n);
size_t kxerr_jsonEscapedLength(const char* text);
char* kxerr_jsonWriteEscaped(char* out, const char* text);
char* kxerr_jsonWriteKey(char* out, const char* key);

// Non-growing writers; a NULL key writes a bare value (an array element). A NULL
// text or JSON value is refused: NULL, nothing written.
char* kxerr_jsonPutString(char* cursor, const char* key, const char* value);
char* kxerr_jsonPutInt(char* cursor, const char* key, int value);
char* kxerr_jsonPutInt32(char* cursor, const char* key, int32_t value);
char* kxerr_jsonPutUInt(char* cursor, const char* key, unsigned value);
char* kxerr_jsonPutULong(char* cursor, const char* key, unsigned long value);
char* kxerr_jsonPutBool(char* cursor, const char* key, bool value);
char* kxerr_jsonPutRaw(char* cursor, const char* key, const char* json);
char* kxerr_jsonPutObject(char* cursor, const char* key);
char* kxerr_jsonPutArray(char* cursor, const char* key);

// Growing writers: on lack of room call the grow function and retry. A NULL text
// or JSON value is refused at once, without growing.
char* kxerr_jsonAddString(char* cursor, const char* key, const char* value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddStringRetry(char* cursor, const char* key, const char* value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddInt(char* cursor, const char* key, int value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddUInt(char* cursor, const char* key, unsigned value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddUIntRetry(char* cursor, const char* key, unsigned value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddULong(char* cursor, const char* key, unsigned long value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddBool(char* cursor, const char* key, bool value, kxerr_JsonGrowCallback grow);
char* kxerr_jsonAddRaw(char* cursor, const char* key, const char* json, kxerr_JsonGrowCallback grow);
// Write "key":{} or "key":[] and return the position of the new closing bracket.
char* kxerr_jsonOpenObject(char* cursor, const char* key, kxerr_JsonGrowCallback grow);
char* kxerr_jsonOpenArray(char* cursor, const char* key, kxerr_JsonGrowCallback grow);
// cursor + 1: where the parent continues (NULL stays NULL).
char* kxerr_jsonCloseObject(char* cursor);
char* kxerr_jsonCloseArray(char* cursor);

// Scanner: each takes a position in a NUL-terminated text and an optional token,
// and returns the position after what it accepted, or NULL.
const char* kxerr_jsonScanValue(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanValueShallow(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanString(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanNumber(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanBool(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanNull(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanObject(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonScanArray(const char* position, kxerr_JsonToken* token);
// A string, blanks, ':' and blanks; returns the value position.
const char* kxerr_jsonScanKey(const char* position, kxerr_JsonToken* token);
const char* kxerr_jsonContainerEnd(const char* position);

// Position of the key's value in the object at `object`, or NULL.
const char* kxerr_jsonFindMember(const char* object, const char* key);
// Start of a string value and its encoded length, or the default and its strlen.
const char* kxerr_jsonGetString(const char* value, const char* defaultText, size_t* length);
int32_t kxerr_jsonGetInt(const char* value, int32_t defaultValue);
int32_t kxerr_jsonTokenToInt(const kxerr_JsonToken* token);
uint32_t kxerr_jsonTokenToUInt(const kxerr_JsonToken* token);

void kxerr_jsonInitDecoder(kxerr_JsonDecoder* decoder, const char* start, size_t encodedLength);
// The next decoded byte (0..255), or -1 at the end or at a malformed escape.
int kxerr_jsonDecodeNextByte(kxerr_JsonDecoder* decoder);
// Writes the decoded bytes and a NUL; returns the end position in `destination`
// (its NUL), or NULL when a bad escape stopped it (what was decoded is kept).
char* kxerr_jsonCopyDecoded(const char* start, size_t encodedLength, char* destination);
bool kxerr_jsonKeyEquals(const char* start, size_t encodedLength, const char* plain);

// Object iteration. FirstKey enters at the '{'; NextKey continues after a member
// value. Both return the member's value position (key in *key), or the position
// after '}' with *hasKey false when no member follows, or NULL when malformed.
const char* kxerr_jsonFirstKey(const char* object, kxerr_JsonToken* key, bool* hasKey);
const char* kxerr_jsonNextKey(const char* afterValue, kxerr_JsonToken* key, bool* hasKey);
// Array iteration: the next element position, or NULL at ']' or when malformed.
const char* kxerr_jsonFirstElement(const char* array);
const char* kxerr_jsonNextElement(const char* afterElement);

}  // extern "C"

char* kxerr_jsonAddStdString(char* cursor, const char* key, const std::string& value, kxerr_JsonGrowCallback grow);
