#include "platform/error/JsonCursor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace {

struct StatusHolder {
  kxerr_Status status = kxerr::freshStatus();
  explicit StatusHolder(const char* text = nullptr) {
    if (text != nullptr) {
      EXPECT_NE(kxerr_setJson(&status, text), nullptr);
    }
  }
  ~StatusHolder() { kxerr::releaseStatus(status); }
  std::string text() const { return status.json == nullptr ? std::string() : std::string(status.json); }
};

const std::string kHeader = R"("translator_info":{"is_debug":"0","version":1,"ordered_data":[)";

TEST(JsonCursor, UsageAndElaborationItems) {
  StatusHolder s;
  kxerr::JsonCursor c = kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal);
  ASSERT_FALSE(c.isNull());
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
    EXPECT_EQ(cursor.isNull(), !c.opened);
    EXPECT_EQ(s.text(), c.expected);
  }
}

TEST(JsonCursor, StampingTwiceAppendsToTheSameArray) {
  StatusHolder s;
  kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal).addUsageString("first", "1");
  kxmxl::openTranslatorOrderedData(s.status, kxmxl::kTranslatorKx7402Hal).addUsageString("second", "2");
  EXPECT_EQ(s.text(), R"({"translator":"mxlator_kx7402HAL",)" + kHeader +
                          R"({"type":"usage","usage":"first","value":"1","value_type":"string"},)"
                          R"({"type":"usage","usage":"second","value":"2","value_type":"string"}]}})");
}

char* noHeader(char* cursor, kxerr_JsonGrowCallback) { return cursor; }

TEST(JsonCursor, CallerGivenHeaderWriter) {
  StatusHolder s;
  kxmxl::openTranslatorData(s.status, "t", &noHeader).addElaboration("e");
  EXPECT_EQ(s.text(),
            R"({"translator":"t","translator_info":{"ordered_data":[{"type":"elaboration","usage":"e"}]}})");
}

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
  c.addUsageString("big", big.c_str());
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(s.text(), before);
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
    EXPECT_EQ(s.status.capacity, 512u);
  }
}

}  // namespace
