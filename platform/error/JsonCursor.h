// Writing position inside a JSON detail array, and the stamping of the detail with
// the translator that renders it.
#pragma once

#include <cstdint>

#include "kxerr_status.h"
#include "platform/error/JsonDetail.h"

namespace kxerr {

// The position at which builders append, with the way to grow the text.
// A null cursor (cursor == nullptr) ignores every write, so chains need no checks.
// A write that finds no room or a NULL name or text writes nothing and leaves a
// null cursor: nothing after it lands in the wrong place.
struct JsonCursor {
  char* cursor = nullptr;
  kxerr_JsonGrowCallback grow = {nullptr, nullptr};

  bool isNull() const { return cursor == nullptr; }

  // "key":value members; a NULL key writes a bare array element.
  JsonCursor& addString(const char* key, const char* value);
  JsonCursor& addInt(const char* key, int value);
  JsonCursor& addUInt(const char* key, unsigned value);
  JsonCursor& addULong(const char* key, unsigned long value);
  JsonCursor& addBool(const char* key, bool value);
  JsonCursor& addRaw(const char* key, const char* json);
  // "key":{} or "key":[]; the writes that follow go inside it until close().
  JsonCursor& openObject(const char* key);
  JsonCursor& openArray(const char* key);
  JsonCursor& close();

  // {"type":"usage","usage":name,"value":value,"value_type":"int32_t"}
  JsonCursor& addUsageInt32(const char* usage, int32_t value);
  // {"type":"usage","usage":name,"value":value,"value_type":"uint32_t"}
  JsonCursor& addUsageUInt32(const char* usage, uint32_t value);
  // {"type":"usage","usage":name,"value":"text","value_type":"string"}
  JsonCursor& addUsageString(const char* usage, const char* value);
  // {"type":"elaboration","usage":text}
  JsonCursor& addElaboration(const char* text);
  // {"type":"empty"}
  JsonCursor& addEmpty();
};

// A cursor at the end of the status's detail object, growing through the status; null
// when the status has no detail to write into. `room` asks for that many free bytes first.
JsonCursor detailCursor(kxerr_Status& status, uint32_t room = 0);

}  // namespace kxerr

namespace kxmxl {

// Registered translator names of the module HAL and of the system HAL.
inline constexpr const char kTranslatorKx7402Hal[] = "mxlator_kx7402HAL";
inline constexpr const char kTranslatorZavennaV1Hal[] = "mxlator_ZavennaV1HAL";

// Writes the header members of "translator_info" at the cursor; returns the
// position after them, or nullptr.
using TranslatorHeaderWriter = char* (*)(char* cursor, kxerr_JsonGrowCallback grow);

// "is_debug":"0","version":1
char* writeTranslatorInfoHeader(char* cursor, kxerr_JsonGrowCallback grow);

// A cursor inside "translator_info"."ordered_data" of the status's detail, creating
// what is missing; a null cursor when the detail names another translator or the
// text cannot be written.
kxerr::JsonCursor openTranslatorData(kxerr_Status& status, const char* translatorName,
                                     TranslatorHeaderWriter writeHeader);
kxerr::JsonCursor openTranslatorOrderedData(kxerr_Status& status, const char* translatorName);

}  // namespace kxmxl
