/*
 * Builds JSON error detail through JsonCursor, whose methods replace the held cursor with the
 * position after what they wrote, or null on failure, and return the cursor for chaining. Usage,
 * elaboration and empty items are assembled here from pieces and inserted whole by insertItem.
 * Keyed members go through the kxerr_json helpers with the cursor's grow callback.
 * openTranslatorData finds or adds a "translator" name, its "translator_info" object and its
 * "ordered_data" array in a status's detail. It returns a cursor inside that array, or a null
 * cursor.
 */
#include "platform/error/JsonCursor.h"

#include <charconv>
#include <cstring>

#include "platform/error/Status.h"

namespace {

// One piece of an item's text: literal JSON, or a text written quoted and escaped.
struct Piece {
  const char* text;
  // Unused for quoted pieces: their size is measured by the escape rules when the item is
  // inserted.
  size_t length;
  bool quoted;
};

inline Piece literal(const char* text) { return Piece{text, strlen(text), false}; }
inline Piece quoted(const char* text) { return Piece{text, 0, true}; }

// Inserts the concatenated pieces at the cursor as one item, growing as needed, so
// that an item is either written whole or not at all. A missing text refuses the
// whole item before anything grows.
template <size_t N>
char* insertItem(char* cursor, kxerr_JsonGrowCallback grow, const Piece (&pieces)[N]) {
  // A failed earlier step leaves the cursor null, so the rest of a chain writes nothing.
  if (cursor == nullptr) return nullptr;
  size_t size = 0;
  for (const Piece& p : pieces) {
    if (p.text == nullptr) return nullptr;
    // Quoted text costs its escaped length plus two quote marks. The literal {"type":"empty"}
    // costs 16 bytes.
    size += p.quoted ? kxerr_jsonEscapedLength(p.text) + 2 : p.length;
  }
  char* out = kxerr_jsonInsertSpace(cursor, size);
  // Each failed reservation grows the text once and retries. It gives up when there is no callback
  // or growth fails, leaving nothing half written.
  while (out == nullptr) {
    if (grow.grow == nullptr) return nullptr;
    // Growing can move the text, so the old cursor is replaced with the one returned.
    cursor = grow.grow(cursor, grow.context);
    if (cursor == nullptr) return nullptr;
    out = kxerr_jsonInsertSpace(cursor, size);
  }
  // Fills the reserved space in piece order and adds no terminator. The result points just past
  // the item, where the next item goes.
  for (const Piece& p : pieces) {
    if (p.quoted) {
      *out++ = '"';
      out = kxerr_jsonWriteEscaped(out, p.text);
      *out++ = '"';
    } else {
      memcpy(out, p.text, p.length);
      out += p.length;
    }
  }
  return out;
}

struct Decimal {
  // 24 characters hold any 32- or 64-bit integer in decimal, such as the 11 of INT32_MIN.
  char text[24];
  size_t length;
  template <typename T>
  explicit Decimal(T value) {
    // to_chars writes no terminator, so the length is taken from its end pointer: -52005 gives 6.
    length = static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
  }
  Piece piece() const { return Piece{text, length, false}; }
};

kxerr::JsonCursor nullCursor() { return kxerr::JsonCursor{}; }

// Appends "translator_info":{<header>,"ordered_data":[]} at `at`; the cursor
// inside the new array, or nullptr.
char* appendTranslatorInfo(char* at, kxerr_JsonGrowCallback grow, kxmxl::TranslatorHeaderWriter writeHeader) {
  // The header is written only when the object opened and a writer was given.
  char* info = kxerr_jsonOpenObject(at, "translator_info", grow);
  if (info != nullptr && writeHeader != nullptr) info = writeHeader(info, grow);
  return kxerr_jsonOpenArray(info, "ordered_data", grow);
}

}  // namespace

namespace kxerr {

JsonCursor& JsonCursor::addUsageInt32(const char* usage, int32_t value) {
  const Decimal number(value);
  // addUsageInt32("rate", -3) inserts
  // {"type":"usage","usage":"rate","value":-3,"value_type":"int32_t"} as one item.
  cursor = insertItem(cursor, grow,
                      {literal("{\"type\":\"usage\",\"usage\":"), quoted(usage), literal(",\"value\":"),
                       number.piece(), literal(",\"value_type\":\"int32_t\"}")});
  return *this;
}

JsonCursor& JsonCursor::addUsageUInt32(const char* usage, uint32_t value) {
  const Decimal number(value);
  cursor = insertItem(cursor, grow,
                      {literal("{\"type\":\"usage\",\"usage\":"), quoted(usage), literal(",\"value\":"),
                       number.piece(), literal(",\"value_type\":\"uint32_t\"}")});
  return *this;
}

// A null value refuses the whole item and nulls the cursor, just as a null usage does.
JsonCursor& JsonCursor::addUsageString(const char* usage, const char* value) {
  cursor = insertItem(cursor, grow,
                      {literal("{\"type\":\"usage\",\"usage\":"), quoted(usage), literal(",\"value\":"),
                       quoted(value), literal(",\"value_type\":\"string\"}")});
  return *this;
}

JsonCursor& JsonCursor::addElaboration(const char* text) {
  // The elaboration text is stored under the "usage" key.
  cursor =
      insertItem(cursor, grow, {literal("{\"type\":\"elaboration\",\"usage\":"), quoted(text), literal("}")});
  return *this;
}

JsonCursor& JsonCursor::addEmpty() {
  cursor = insertItem(cursor, grow, {literal("{\"type\":\"empty\"}")});
  return *this;
}

JsonCursor& JsonCursor::addString(const char* key, const char* value) {
  cursor = kxerr_jsonAddString(cursor, key, value, grow);
  return *this;
}

JsonCursor& JsonCursor::addInt(const char* key, int value) {
  cursor = kxerr_jsonAddInt(cursor, key, value, grow);
  return *this;
}

JsonCursor& JsonCursor::addUInt(const char* key, unsigned value) {
  cursor = kxerr_jsonAddUInt(cursor, key, value, grow);
  return *this;
}

JsonCursor& JsonCursor::addULong(const char* key, unsigned long value) {
  cursor = kxerr_jsonAddULong(cursor, key, value, grow);
  return *this;
}

JsonCursor& JsonCursor::addBool(const char* key, bool value) {
  cursor = kxerr_jsonAddBool(cursor, key, value, grow);
  return *this;
}

JsonCursor& JsonCursor::addRaw(const char* key, const char* json) {
  cursor = kxerr_jsonAddRaw(cursor, key, json, grow);
  return *this;
}

JsonCursor& JsonCursor::openObject(const char* key) {
  cursor = kxerr_jsonOpenObject(cursor, key, grow);
  return *this;
}

JsonCursor& JsonCursor::openArray(const char* key) {
  cursor = kxerr_jsonOpenArray(cursor, key, grow);
  return *this;
}

JsonCursor& JsonCursor::close() {
  cursor = kxerr_jsonCloseObject(cursor);
  return *this;
}

JsonCursor detailCursor(kxerr_Status& status, uint32_t room) {
  // The grow callback carries the status itself, so later items can enlarge that status's text.
  return JsonCursor{kxerr_getJsonCursor(&status, room), {&kxerr_statusGrowCallback, &status}};
}

}  // namespace kxerr

namespace kxmxl {

char* writeTranslatorInfoHeader(char* cursor, kxerr_JsonGrowCallback grow) {
  cursor = kxerr_jsonAddString(cursor, "is_debug", "0", grow);
  return kxerr_jsonAddInt(cursor, "version", 1, grow);
}

kxerr::JsonCursor openTranslatorData(kxerr_Status& status, const char* translatorName,
                                     TranslatorHeaderWriter writeHeader) {
  if (translatorName == nullptr) return nullCursor();
  // Without a cursor into the detail, nothing is added and a null cursor is returned.
  char* top = kxerr_getJsonCursor(&status, 2);
  if (top == nullptr) return nullCursor();
  const kxerr_JsonGrowCallback grow{&kxerr_statusGrowCallback, &status};
  char* text = status.json;
  // Members can only be added to an object.
  const char* first = text;
  while (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r') ++first;
  // Leading whitespace is skipped, so " {" is accepted.
  if (*first != '{') return nullCursor();

  char* inside = nullptr;
  const char* named = kxerr_jsonFindMember(text, "translator");
  if (named == nullptr) {
    // For a fresh detail, "translator" is added at the top and "translator_info" after it.
    inside =
        appendTranslatorInfo(kxerr_jsonAddString(top, "translator", translatorName, grow), grow, writeHeader);
  } else {
    kxerr_JsonToken value;
    const size_t nameLength = strlen(translatorName);
    // The stored name must match in length and bytes: "abc" against "abcd" fails on length alone.
    if (kxerr_jsonScanString(named, &value) == nullptr || value.length != nameLength ||
        memcmp(value.start, translatorName, nameLength) != 0) {
      return nullCursor();  // another translator renders this detail
    }
    const char* info = kxerr_jsonFindMember(text, "translator_info");
    if (info == nullptr) {
      // A translator already named but with no info object gets one appended at the top.
      inside = appendTranslatorInfo(top, grow, writeHeader);
    } else {
      if (*info != '{') return nullCursor();
      const char* ordered = kxerr_jsonFindMember(info, "ordered_data");
      if (ordered != nullptr) {
        if (*ordered != '[') return nullCursor();
        // Placing the cursor at the array's end makes new items follow the ones already there.
        inside = const_cast<char*>(kxerr_jsonContainerEnd(ordered));
      } else {
        // The header goes first, then the array, ahead of the members already there.
        char* at = const_cast<char*>(info);
        if (writeHeader != nullptr) at = writeHeader(at, grow);
        inside = kxerr_jsonOpenArray(at, "ordered_data", grow);
      }
    }
  }
  // Any failed step yields a null cursor rather than one at a partly built position.
  if (inside == nullptr) return nullCursor();
  return kxerr::JsonCursor{inside, grow};
}

kxerr::JsonCursor openTranslatorOrderedData(kxerr_Status& status, const char* translatorName) {
  // The default header writes "is_debug" as the string "0", not a boolean, and "version" as 1.
  return openTranslatorData(status, translatorName, &writeTranslatorInfoHeader);
}

}  // namespace kxmxl
