/*
 * Tests kxerr::JsonCursor, a chainable cursor that writes into the JSON detail held by a
 * kxerr_Status. openTranslatorOrderedData finds or creates the translator member and a
 * translator_info object with an ordered_data array, and the add calls insert items before that
 * array's closing bracket. A refused write, whether from lack of room or a null text, turns the
 * cursor null, leaves the text as it was and makes every later call do nothing. The second group
 * checks that the chained builder writes byte for byte what the raw kxerr_json writers write with
 * a null check after every step.
 */
#include "platform/error/JsonCursor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace {

// Owns one status for a test case: freshStatus at construction, optional seed text through
// kxerr_setJson, and releaseStatus in the destructor, so the buffer is freed even when an ASSERT
// leaves the test early.
struct StatusHolder {
  kxerr_Status status = kxerr::freshStatus();
  explicit StatusHolder(const char* text = nullptr) {
    if (text != nullptr) {
      EXPECT_NE(kxerr_setJson(&status, text), nullptr);
    }
  }
  ~StatusHolder() { kxerr::releaseStatus(status); }
  // A status with no buffer reads as the empty string, so comparisons never dereference null.
  std::string text() const { return status.json == nullptr ? std::string() : std::string(status.json); }
};

// What the cursor writes when it creates translator_info itself; the expected texts then add the
// items and "]}}", which closes ordered_data, translator_info and the top-level object.
const std::string kHeader = R"("translator_info":{"is_debug":"0","version":1,"ordered_data":[)";

TEST(JsonCursor, UsageAndElaborationItems) {
  StatusHolder s;
  kxerr::JsonCursor c = kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal);
  ASSERT_FALSE(c.isNull());
  // Each add returns the cursor, so calls chain; the extremes INT32_MIN and UINT32_MAX come out as
  // exact decimals, and the backslash, tab and quotes of the path are escaped.
  c.addUsageInt32("count", INT32_MIN)
      .addUsageUInt32("mask", UINT32_MAX)
      .addUsageString("path", "C:\\dir\t\"x\"")
      .addElaboration("Unexpected build option. Could not determine switch accessory count");
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(
      s.text(),
      R"({"translator":"mxlator_kx7402HAL",)" + kHeader +
          R"({"type":"usage","usage":"count","value":-2147483648,"value_type":"int32_t"},)"
          R"({"type":"usage","usage":"mask","value":4294967295,"value_type":"uint32_t"},)"
          R"({"type":"usage","usage":"path","value":"C:\\dir\t\"x\"","value_type":"string"},)"
          R"({"type":"elaboration","usage":"Unexpected build option. Could not determine switch accessory count"}]}})");
  // After the chain the cursor rests on the ']' that closes ordered_data, where the next item
  // goes.
  EXPECT_EQ(*c.cursor, ']');
}

struct StampCase {
  const char* name;
  const char* initial;
  const char* translator;
  bool opened;
  std::string expected;  // after adding one usage item when opened
};

TEST(JsonCursor, StampingFollowsWhatTheDetailHolds) {
  const std::string item = R"({"type":"usage","usage":"u","value":1,"value_type":"int32_t"})";
  // The cursor opens only when the detail is a top-level object whose translator is absent or the
  // same string, whose translator_info, if any, is an object, and whose ordered_data, if any, is
  // an array; every other case gives a null cursor and an unchanged text. An existing
  // translator_info without ordered_data gets the header before its own members, and an existing
  // ordered_data gets the new item after its items with no header.
  const std::vector<StampCase> cases = {
      {"fresh detail after the site members", R"({"error_constant":"E","line":3})",
       kxmxl::kTranslatorKx7402Hal, true,
       R"({"error_constant":"E","line":3,"translator":"mxlator_kx7402HAL",)" + kHeader + item + "]}}"},
      {"system translator", "{}", kxmxl::kTranslatorZavennaV1Hal, true,
       R"({"translator":"mxlator_ZavennaV1HAL",)" + kHeader + item + "]}}"},
      {"another translator adds nothing", R"({"translator":"mxlator_ZavennaV1HAL"})",
       kxmxl::kTranslatorKx7402Hal, false, R"({"translator":"mxlator_ZavennaV1HAL"})"},
      {"translator that is not a string", R"({"translator":1})", kxmxl::kTranslatorKx7402Hal, false,
       R"({"translator":1})"},
      {"same translator without info", R"({"translator":"mxlator_kx7402HAL","a":1})",
       kxmxl::kTranslatorKx7402Hal, true,
       R"({"translator":"mxlator_kx7402HAL","a":1,)" + kHeader + item + "]}}"},
      {"info without ordered data puts the header first",
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"x":1}})", kxmxl::kTranslatorKx7402Hal, true,
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"is_debug":"0","version":1,"ordered_data":[)" +
           item + R"(],"x":1}})"},
      {"empty info", R"({"translator":"mxlator_kx7402HAL","translator_info":{}})",
       kxmxl::kTranslatorKx7402Hal, true, R"({"translator":"mxlator_kx7402HAL",)" + kHeader + item + "]}}"},
      {"existing ordered data keeps its items first",
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"ordered_data":[{"type":"x"}],"version":1}})",
       kxmxl::kTranslatorKx7402Hal, true,
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"ordered_data":[{"type":"x"},)" + item +
           R"(],"version":1}})"},
      {"info that is not an object", R"({"translator":"mxlator_kx7402HAL","translator_info":[]})",
       kxmxl::kTranslatorKx7402Hal, false, R"({"translator":"mxlator_kx7402HAL","translator_info":[]})"},
      {"ordered data that is not an array",
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"ordered_data":{}}})",
       kxmxl::kTranslatorKx7402Hal, false,
       R"({"translator":"mxlator_kx7402HAL","translator_info":{"ordered_data":{}}})"},
      {"top level array", "[1]", kxmxl::kTranslatorKx7402Hal, false, "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusHolder s(c.initial);
    kxerr::JsonCursor cursor = kxmxl::openTranslatorOrderedData(s.status, c.translator);
    EXPECT_EQ(cursor.isNull(), !c.opened);
    cursor.addUsageInt32("u", 1);  // a null cursor ignores it
    // A successful add keeps the cursor open, so the null state after it still matches the case.
    EXPECT_EQ(cursor.isNull(), !c.opened);
    EXPECT_EQ(s.text(), c.expected);
  }
}

// The second open finds the ordered_data the first one created and appends to it instead of
// writing a second header.
TEST(JsonCursor, StampingTwiceAppendsToTheSameArray) {
  StatusHolder s;
  kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal).addUsageString("first", "1");
  kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal).addUsageString("second", "2");
  EXPECT_EQ(s.text(), R"({"translator":"mxlator_kx7402HAL",)" + kHeader +
                          R"({"type":"usage","usage":"first","value":"1","value_type":"string"},)"
                          R"({"type":"usage","usage":"second","value":"2","value_type":"string"}]}})");
}

// A header writer that writes nothing and returns the cursor as given, so translator_info holds
// only ordered_data.
char* noHeader(char* cursor, kxerr_JsonGrowCallback) { return cursor; }

TEST(JsonCursor, CallerGivenHeaderWriter) {
  StatusHolder s;
  kxmxl::openTranslatorData(s.status, "t", &noHeader).addElaboration("e");
  EXPECT_EQ(s.text(),
            R"({"translator":"t","translator_info":{"ordered_data":[{"type":"elaboration","usage":"e"}]}})");
}

// Two items of over 300 bytes each overflow the 512-byte buffer, which doubles once to 1024 with
// the 'J' byte rewritten at its new end; both items come out whole.
TEST(JsonCursor, ItemsGrowTheBufferWhole) {
  StatusHolder s;
  kxerr::JsonCursor c = kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal);
  const std::string usage(300, 'u');
  c.addUsageString(usage.c_str(), "a").addUsageString(usage.c_str(), "b");
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(s.status.capacity, 1024u);
  EXPECT_EQ(s.status.json[1023], 'J');
  const std::string text = s.text();
  EXPECT_NE(text.find(R"("value":"a","value_type":"string"},{"type":"usage")"), std::string::npos);
  const std::string tail = R"("value":"b","value_type":"string"}]}})";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// An allocator that never grows a buffer it already gave out.
bool fixedRealloc(kxerr_Status* status, uint32_t newCapacity) {
  // A status without a buffer, and a release with capacity 0, go to the default, so a status still
  // gets its first buffer and is freed; any later request succeeds only when it asks for no more
  // than the current capacity.
  if (newCapacity == 0 || status->json == nullptr) return kxerr_defaultRealloc(status, newCapacity);
  return newCapacity <= status->capacity;
}

TEST(JsonCursor, ItemThatCannotGrowIsLeftOutAndTheCursorTurnsNull) {
  StatusHolder s;
  s.status.reallocJson = &fixedRealloc;
  kxerr::JsonCursor c = kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal);
  ASSERT_FALSE(c.isNull());
  const std::string before = s.text();
  const std::string big(600, 'x');
  // A 600-byte value cannot fit the 512-byte buffer and growth is refused, so the item is left out
  // whole.
  c.addUsageString("big", big.c_str());
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(s.text(), before);
  // Once null, the cursor ignores even an item that would fit.
  c.addUsageInt32("after", 1);
  EXPECT_EQ(s.text(), before);
}

TEST(JsonCursor, MissingTextLeavesTheItemOutAndTheCursorNull) {
  struct Case {
    const char* name;
    void (*add)(kxerr::JsonCursor&);
  };
  const std::vector<Case> cases = {
      {"usage string value", [](kxerr::JsonCursor& c) { c.addUsageString("u", nullptr); }},
      {"usage string name", [](kxerr::JsonCursor& c) { c.addUsageString(nullptr, "v"); }},
      {"usage int32 name", [](kxerr::JsonCursor& c) { c.addUsageInt32(nullptr, 1); }},
      {"usage uint32 name", [](kxerr::JsonCursor& c) { c.addUsageUInt32(nullptr, 1); }},
      {"elaboration", [](kxerr::JsonCursor& c) { c.addElaboration(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusHolder s;
    kxerr::JsonCursor cursor = kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal);
    ASSERT_FALSE(cursor.isNull());
    const std::string before = s.text();
    c.add(cursor);
    EXPECT_TRUE(cursor.isNull());
    EXPECT_EQ(s.text(), before);
    // Still 512: a missing text is refused before any growth is asked for.
    EXPECT_EQ(s.status.capacity, 512u);
  }
}

}  // namespace

namespace {

// The nested detail written with the raw writers and a check after each step, as
// hand-built detail does; returns where the top level continues, or nullptr.
char* writeByHand(kxerr_Status& status) {
  // The grow callback carries the status, so a writer that runs out of room can have the status
  // reallocate and then continue in the moved buffer.
  const kxerr_JsonGrowCallback grow = {kxerr_statusGrowCallback, &status};
  char* cursor = kxerr_getJsonCursor(&status, 0);
  if (cursor == nullptr) return nullptr;
  char* inner = kxerr_jsonOpenObject(cursor, "internal_error", grow);
  if (inner != nullptr) inner = kxerr_jsonAddString(inner, "api", "errno", grow);
  if (inner != nullptr) inner = kxerr_jsonAddInt(inner, "code", -2, grow);
  if (inner != nullptr) inner = kxerr_jsonAddString(inner, "string", "No \"such\" file", grow);
  if (inner == nullptr) return nullptr;
  // A close writes nothing and so takes no grow callback; it is reached here only with a checked
  // cursor.
  cursor = kxerr_jsonCloseObject(inner);
  inner = kxerr_jsonOpenObject(cursor, "debug", grow);
  if (inner != nullptr) inner = kxerr_jsonAddUInt(inner, "u", 4000000000u, grow);
  if (inner != nullptr) inner = kxerr_jsonAddULong(inner, "ul", 18446744073709551615ul, grow);
  if (inner != nullptr) inner = kxerr_jsonAddBool(inner, "b", false, grow);
  if (inner != nullptr) inner = kxerr_jsonAddRaw(inner, "raw", "[1,{\"x\":null}]", grow);
  char* list = inner != nullptr ? kxerr_jsonOpenArray(inner, "list", grow) : nullptr;
  // A null key writes a bare value, as an array element needs.
  char* element = list != nullptr ? kxerr_jsonOpenObject(list, nullptr, grow) : nullptr;
  if (element != nullptr) element = kxerr_jsonAddString(element, "type", "comment", grow);
  if (element == nullptr) return nullptr;
  list = kxerr_jsonCloseObject(element);
  if (list != nullptr) list = kxerr_jsonAddInt(list, nullptr, 7, grow);
  if (list == nullptr) return nullptr;
  cursor = kxerr_jsonCloseObject(kxerr_jsonCloseArray(list));
  return kxerr_jsonAddString(cursor, "after", "end", grow);
}

// The same detail through the builder, with no checks between calls, because after the first
// refusal the cursor is null and every later call does nothing.
kxerr::JsonCursor writeWithBuilder(kxerr_Status& status) {
  kxerr::JsonCursor c = kxerr::detailCursor(status);
  c.openObject("internal_error")
      .addString("api", "errno")
      .addInt("code", -2)
      .addString("string", "No \"such\" file")
      .close()
      .openObject("debug")
      .addUInt("u", 4000000000u)
      .addULong("ul", 18446744073709551615ul)
      .addBool("b", false)
      .addRaw("raw", "[1,{\"x\":null}]")
      .openArray("list")
      .openObject(nullptr)
      .addString("type", "comment")
      .close()
      .addInt(nullptr, 7)
      .close()
      .close()
      .addString("after", "end");
  return c;
}

// What follows the seed object's text once its closing brace is replaced by a comma; the final '}'
// is the top-level one.
const char kBuiltDetail[] =
    R"("internal_error":{"api":"errno","code":-2,"string":"No \"such\" file"},)"
    R"("debug":{"u":4000000000,"ul":18446744073709551615,"b":false,"raw":[1,{"x":null}],)"
    R"("list":[{"type":"comment"},7]},"after":"end"})";

TEST(JsonCursorBuilder, WritesWhatTheCheckedRawWritersWriteWhereverTheRoomEnds) {
  // The padding moves the end of the first buffer across every step of the detail: a
  // buffer that may grow is moved mid-chain, one that may not stops at that step.
  for (const bool growing : {true, false}) {
    // Seed texts of 250 to 505 bytes; the 10 fixed characters of {"pad":""} are taken off the run
    // of 'p's so the size equals pad exactly.
    for (size_t pad = 250; pad <= 505; ++pad) {
      SCOPED_TRACE(std::string(growing ? "growing" : "fixed") + " pad " + std::to_string(pad));
      const std::string initial = R"({"pad":")" + std::string(pad - 10, 'p') + R"("})";
      ASSERT_EQ(initial.size(), pad);
      StatusHolder byHand(initial.c_str());
      StatusHolder built(initial.c_str());
      if (!growing) {
        byHand.status.reallocJson = &fixedRealloc;
        built.status.reallocJson = &fixedRealloc;
      }
      const char* handEnd = writeByHand(byHand.status);
      const kxerr::JsonCursor c = writeWithBuilder(built.status);
      // With the fixed allocator, equal text shows the builder stopped at the same step as the
      // hand-written chain and left the same partial detail.
      EXPECT_EQ(built.text(), byHand.text());
      EXPECT_EQ(c.isNull(), handEnd == nullptr);
      if (growing) {
        EXPECT_EQ(built.text(), initial.substr(0, initial.size() - 1) + "," + kBuiltDetail);
        ASSERT_FALSE(c.isNull());
        EXPECT_EQ(*c.cursor, '}');
      }
    }
  }
}

TEST(JsonCursorBuilder, StopsAtTheFirstRefusedWriteAndWritesNothingAfterIt) {
  struct Case {
    const char* name;
    void (*refuse)(kxerr::JsonCursor&);
  };
  // Static so that the captureless lambdas, which must convert to plain function pointers, can use
  // it without a capture.
  static const std::string big(600, 'x');
  const std::vector<Case> cases = {
      {"no room left", [](kxerr::JsonCursor& c) { c.addString("big", big.c_str()); }},
      {"NULL text", [](kxerr::JsonCursor& c) { c.addString("text", nullptr); }},
      {"NULL JSON", [](kxerr::JsonCursor& c) { c.addRaw("raw", nullptr); }},
      {"NULL key of an item", [](kxerr::JsonCursor& c) { c.addUsageString(nullptr, "v"); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    StatusHolder s(R"({"error_constant":"E"})");
    s.status.reallocJson = &fixedRealloc;
    kxerr::JsonCursor c = kxerr::detailCursor(s.status);
    // An object is opened first, so that the later close would, if written, move the writing up to
    // the top level.
    c.openObject("o");
    ASSERT_FALSE(c.isNull());
    k.refuse(c);
    EXPECT_TRUE(c.isNull());
    // Each of these would fit; written after the refusal they would land at a wrong level.
    c.addString("s", "1").close().addInt("after", 2).openArray("a").addEmpty().close();
    EXPECT_TRUE(c.isNull());
    // The empty "o" written before the refusal stays, and nothing after it appears.
    EXPECT_EQ(s.text(), R"({"error_constant":"E","o":{}})");
  }
}

// An allocator that gives no buffer at all.
bool refusingRealloc(kxerr_Status* status, uint32_t newCapacity) {
  // Grants only a release with capacity 0, so no buffer is ever allocated.
  return newCapacity == 0 && status != nullptr;
}

TEST(JsonCursorBuilder, StatusWithoutRoomForADetailGivesANullCursor) {
  kxerr_Status status{-1, 0, &refusingRealloc, nullptr};
  kxerr::JsonCursor c = kxerr::detailCursor(status);
  EXPECT_TRUE(c.isNull());
  c.openObject("o").addString("k", "v").close();
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(status.json, nullptr);
}

}  // namespace
