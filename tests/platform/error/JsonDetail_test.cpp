/*
 * Tests the C JSON helpers used for status details. Put writers insert a member or element into a
 * fixed buffer laid out by kxerr_jsonInitBuffer; Add writers do the same but call a grow callback
 * when room runs out; Open and Close writers step into and out of containers. The scanners
 * classify a value and report its end, or an error kind and its position in the token. Further
 * tests cover number conversion to int32 and uint32, member lookup by decoded key, string decoding
 * and iteration over keys and elements; in every writer test a refused write leaves each byte as
 * it was.
 */
#include "platform/error/JsonDetail.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace {

// A detail buffer of an exact size, laid out as the writers expect.
struct Buffer {
  // Filled with 'x' so the test sees only what InitBuffer itself writes, including the terminator
  // and the final 'J'.
  std::vector<char> bytes;
  Buffer(const std::string& text, size_t size) : bytes(size, 'x') {
    EXPECT_NE(kxerr_jsonInitBuffer(bytes.data(), size, text.c_str()), nullptr);
  }
  char* at(size_t offset) { return bytes.data() + offset; }
  std::string text() const { return std::string(bytes.data()); }
  // Byte offset of a cursor, so returned cursors can be compared against the table.
  size_t offset(const char* p) const { return static_cast<size_t>(p - bytes.data()); }
};

using Step = std::function<char*(char*)>;

struct InsertCase {
  const char* name;
  const char* initial;
  size_t cursor;  // offset of the first step's cursor
  std::vector<Step> steps;
  const char* expected;
  size_t returned;  // offset of what the last step returned
};

TEST(JsonWriters, InsertionRuleBuildsExactText) {
  const auto putInt = [](const char* key, int v) {
    return [=](char* c) { return kxerr_jsonPutInt(c, key, v); };
  };
  const auto putString = [](const char* key, const char* v) {
    return [=](char* c) { return kxerr_jsonPutString(c, key, v); };
  };
  // A cursor on an opening bracket inserts the first member, with a comma after it when the
  // container holds a value; one on a closing bracket appends, with a comma before it only when
  // the container holds a value (blanks alone count as empty); one on a comma inserts before it;
  // at the NUL of an empty text the value becomes the whole text. The returned cursor is the
  // character just after the written value: {"a":1} with the cursor at 0 becomes {"new":2,"a":1}
  // and returns 8, the comma, where n2 then goes.
  const std::vector<InsertCase> cases = {
      {"append to empty then non-empty object",
       "{}",
       1,
       {putInt("a", 1), putString("b", "x")},
       R"({"a":1,"b":"x"})",
       14},
      {"insert at opening bracket twice",
       R"({"a":1})",
       0,
       {putInt("new", 2), putInt("n2", 3)},
       R"({"new":2,"n2":3,"a":1})",
       15},
      {"bare elements in array",
       "[]",
       1,
       {putInt(nullptr, 5), [](char* c) { return kxerr_jsonPutBool(c, nullptr, true); },
        [](char* c) { return kxerr_jsonPutObject(c, nullptr); }},
       "[5,true,{}]",
       10},
      {"blanks before closing bracket", "[ ]", 2, {putInt(nullptr, 7)}, "[ 7]", 3},
      {"blanks after opening bracket", "{ }", 0, {putInt("k", 1)}, R"({"k":1 })", 6},
      {"opening bracket of non-empty array", "[1]", 0, {putInt(nullptr, 0)}, "[0,1]", 2},
      {"into a nested container",
       R"({"a":{}})",
       6,
       {[](char* c) { return kxerr_jsonPutBool(c, "b", false); }},
       R"({"a":{"b":false}})",
       15},
      {"at the terminating NUL",
       "",
       0,
       {[](char* c) { return kxerr_jsonPutRaw(c, nullptr, "{}"); }},
       "{}",
       2},
      {"at another character", R"({"a":1,"b":2})", 6, {putInt("c", 3)}, R"({"a":1,"c":3,"b":2})", 12},
      {"array and object writers",
       "{}",
       1,
       {[](char* c) { return kxerr_jsonPutArray(c, "l"); },
        [](char* c) { return kxerr_jsonPutUInt(c, "u", 4294967295u); },
        [](char* c) { return kxerr_jsonPutULong(c, "ul", ULONG_MAX); }, putInt("min", INT_MIN),
        [](char* c) { return kxerr_jsonPutInt32(c, "z", 0); }},
       R"({"l":[],"u":4294967295,"ul":18446744073709551615,"min":-2147483648,"z":0})",
       72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(c.initial, 256);
    char* cursor = b.at(c.cursor);
    for (const auto& step : c.steps) {
      cursor = step(cursor);
      ASSERT_NE(cursor, nullptr);
    }
    EXPECT_EQ(b.text(), c.expected);
    EXPECT_EQ(b.offset(cursor), c.returned);
    // Every write leaves the final byte of the 256-byte buffer as InitBuffer set it.
    EXPECT_EQ(b.bytes.back(), 'J');
  }
}

TEST(JsonWriters, EscapingAgreesWithEscapedLength) {
  struct Case {
    std::string raw;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {std::string("a\tb\x01"
                   "c"),
       R"(a\tb\u0001c)"},
      {"\x7f/", R"(\u007f/)"},
      {"\"\\\b\f\n\r", R"(\"\\\b\f\n\r)"},
      {"\x1f\xc3\xa9\xff", "\\u001f\xc3\xa9\xff"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(kxerr_jsonEscapedLength(c.raw.c_str()), c.escaped.size());
    Buffer b("{}", 128);
    // The raw text is passed as both key and value, so keys are escaped by the same rule.
    ASSERT_NE(kxerr_jsonPutString(b.at(1), c.raw.c_str(), c.raw.c_str()), nullptr);
    EXPECT_EQ(b.text(), "{\"" + c.escaped + "\":\"" + c.escaped + "\"}");
  }
}

TEST(JsonWriters, StdStringKeepsEmbeddedNul) {
  Buffer b("[]", 64);
  const kxerr_JsonGrowCallback noGrow{nullptr, nullptr};
  ASSERT_NE(kxerr_jsonAddStdString(b.at(1), nullptr, std::string("a\0b", 3), noGrow), nullptr);
  EXPECT_EQ(b.text(), R"(["a\u0000b"])");
}

TEST(JsonWriters, InitBufferChecksSizeAndKeepsText) {
  std::vector<char> bytes(6, 'x');
  // The buffer needs the text, its NUL and the final 'J': 5 + 2 = 7 bytes, one more than the 6
  // given.
  EXPECT_EQ(kxerr_jsonInitBuffer(bytes.data(), 6, "abcde"), nullptr);  // needs 7
  char* last = kxerr_jsonInitBuffer(bytes.data(), 6, "abcd");
  // The returned pointer is at the last character of the text, offset 3 for "abcd".
  EXPECT_EQ(last, bytes.data() + 3);
  EXPECT_EQ(std::string(bytes.data(), 6), std::string("abcd\0J", 6));
  bytes[2] = 'Z';
  // With a null text the text already in the buffer is kept and its last character returned again;
  // a buffer with no NUL in it is refused.
  EXPECT_EQ(kxerr_jsonInitBuffer(bytes.data(), 6, nullptr), bytes.data() + 3);
  EXPECT_EQ(std::string(bytes.data()), "abZd");
  std::vector<char> unterminated(4, 'q');
  EXPECT_EQ(kxerr_jsonInitBuffer(unterminated.data(), 4, nullptr), nullptr);
}

// A 512-byte buffer with 3 free bytes: ",12" fits exactly, ",123" does not.
TEST(JsonWriters, FullBufferRefusesThenGrowingWriterDoubles) {
  // 503 'v's inside quotes and brackets make 507 bytes; with its NUL and the 'J' that uses 509 of
  // the 512.
  const std::string text = "[\"" + std::string(503, 'v') + "\"]";
  ASSERT_EQ(text.size(), 507u);
  {
    Buffer b(text, 512);
    const std::vector<char> before = b.bytes;
    // Offset 506 is the closing ']', so the value is appended with a comma, and ",123" needs 4
    // bytes.
    EXPECT_EQ(kxerr_jsonPutRaw(b.at(506), nullptr, "123"), nullptr);
    EXPECT_EQ(b.bytes, before);
    const kxerr_JsonGrowCallback noGrow{nullptr, nullptr};
    // With no grow function the Add writer refuses exactly as the Put writer does.
    EXPECT_EQ(kxerr_jsonAddRaw(b.at(506), nullptr, "123", noGrow), nullptr);
    EXPECT_EQ(b.bytes, before);
    ASSERT_NE(kxerr_jsonPutRaw(b.at(506), nullptr, "12"), nullptr);
    EXPECT_EQ(b.text(), text.substr(0, 506) + ",12]");
    // After ",12]" the text is 510 bytes, so the NUL lands at 510 and the 'J' keeps 511.
    EXPECT_EQ(b.bytes[510], '\0');
    EXPECT_EQ(b.bytes[511], 'J');
  }
  kxerr_Status status = kxerr::freshStatus();
  ASSERT_NE(kxerr_setJson(&status, text.c_str()), nullptr);
  ASSERT_EQ(status.capacity, 512u);
  char* cursor = status.json + 506;
  // The status callback doubles the capacity to 1024 and the writer continues in the moved buffer,
  // returning a cursor on the ']' of the new text.
  cursor = kxerr_jsonAddInt(cursor, nullptr, 123, kxerr_JsonGrowCallback{&kxerr_statusGrowCallback, &status});
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(status.capacity, 1024u);
  EXPECT_EQ(std::string(status.json), text.substr(0, 506) + ",123]");
  EXPECT_EQ(*cursor, ']');
  EXPECT_EQ(status.json[1023], 'J');
  kxerr::releaseStatus(status);
}

// Counts its calls through the context and always refuses.
char* refuseGrowth(char*, void* context) {
  ++*static_cast<int*>(context);
  return nullptr;
}

TEST(JsonWriters, FailingGrowthAndNullCursorWriteNothing) {
  Buffer b("{}", 8);
  int calls = 0;
  const kxerr_JsonGrowCallback grow{&refuseGrowth, &calls};
  // Four bytes are free in the 8-byte buffer and the member needs 14, so growth is asked for once
  // and, being refused, nothing is written.
  EXPECT_EQ(kxerr_jsonAddString(b.at(1), "long", "value", grow), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b.text(), "{}");
  EXPECT_EQ(kxerr_jsonOpenObject(nullptr, "x", grow), nullptr);
  // Open and Close both pass a null cursor straight through.
  EXPECT_EQ(kxerr_jsonCloseArray(nullptr), nullptr);
  EXPECT_EQ(calls, 1);  // a null cursor never asks for growth
}

// A missing value can never fit, however far the buffer grows: every writer that
// takes a text refuses it at once, writes nothing and never asks for growth.
TEST(JsonWriters, NullValueIsRefusedWithoutGrowing) {
  struct Case {
    const char* name;
    std::function<char*(char*, kxerr_JsonGrowCallback)> write;
  };
  const std::vector<Case> cases = {
      {"PutString", [](char* c, kxerr_JsonGrowCallback) { return kxerr_jsonPutString(c, "k", nullptr); }},
      {"PutString bare",
       [](char* c, kxerr_JsonGrowCallback) { return kxerr_jsonPutString(c, nullptr, nullptr); }},
      {"PutRaw", [](char* c, kxerr_JsonGrowCallback) { return kxerr_jsonPutRaw(c, "k", nullptr); }},
      {"AddString",
       [](char* c, kxerr_JsonGrowCallback g) { return kxerr_jsonAddString(c, "k", nullptr, g); }},
      {"AddString bare",
       [](char* c, kxerr_JsonGrowCallback g) { return kxerr_jsonAddString(c, nullptr, nullptr, g); }},
      {"AddStringRetry",
       [](char* c, kxerr_JsonGrowCallback g) { return kxerr_jsonAddStringRetry(c, "k", nullptr, g); }},
      {"AddRaw", [](char* c, kxerr_JsonGrowCallback g) { return kxerr_jsonAddRaw(c, "k", nullptr, g); }},
      {"AddRaw bare",
       [](char* c, kxerr_JsonGrowCallback g) { return kxerr_jsonAddRaw(c, nullptr, nullptr, g); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A full buffer, so that a writer that tried to write would ask for growth.
    Buffer b("{}", 4);
    const std::vector<char> before = b.bytes;
    int calls = 0;
    EXPECT_EQ(c.write(b.at(1), kxerr_JsonGrowCallback{&refuseGrowth, &calls}), nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b.bytes, before);
    // With room to spare, nothing is written either (no empty string stands in).
    Buffer roomy("{}", 64);
    const std::vector<char> roomyBefore = roomy.bytes;
    EXPECT_EQ(c.write(roomy.at(1), kxerr_JsonGrowCallback{nullptr, nullptr}), nullptr);
    EXPECT_EQ(roomy.bytes, roomyBefore);
  }

  // The status record's own writer: nothing written, the buffer keeps its size.
  kxerr_Status status = kxerr::freshStatus();
  // From a fresh status this gives a 512-byte buffer holding "{}", as the checks after the refused
  // write show.
  char* cursor = kxerr_getJsonCursor(&status, 2);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(kxerr_addStringMember(&status, cursor, "k", nullptr), nullptr);
  EXPECT_EQ(status.capacity, 512u);
  EXPECT_STREQ(status.json, "{}");
  kxerr::releaseStatus(status);
}

// Open returns a cursor inside the new container, and Close returns the character after its
// closing bracket, where the parent continues; CloseArray(CloseObject(c)) climbs two levels.
TEST(JsonWriters, OpenAndCloseContainers) {
  Buffer b("{}", 128);
  const kxerr_JsonGrowCallback noGrow{nullptr, nullptr};
  char* c = kxerr_jsonOpenObject(b.at(1), "internal_error", noGrow);
  c = kxerr_jsonAddString(c, "api", "errno", noGrow);
  c = kxerr_jsonAddInt(c, "code", -2, noGrow);
  c = kxerr_jsonCloseObject(c);
  c = kxerr_jsonOpenArray(c, "list", noGrow);
  c = kxerr_jsonOpenObject(c, nullptr, noGrow);
  c = kxerr_jsonAddBool(c, "ok", true, noGrow);
  c = kxerr_jsonCloseArray(kxerr_jsonCloseObject(c));
  c = kxerr_jsonAddUInt(c, "u", 7, noGrow);
  c = kxerr_jsonAddULong(c, "ul", 8, noGrow);
  // The Retry variants write the same text as the plain ones when there is room.
  c = kxerr_jsonAddStringRetry(c, "s", "t", noGrow);
  c = kxerr_jsonAddUIntRetry(c, "ur", 4294967295u, noGrow);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b.text(),
            R"({"internal_error":{"api":"errno","code":-2},"list":[{"ok":true}],"u":7,"ul":8,"s":"t","ur":4294967295})");
  EXPECT_EQ(*c, '}');
}

// On an error token.length holds the error kind instead of a length, and token.start marks where
// the error was found.
struct ScanCase {
  const char* text;
  int32_t kind;
  long end;       // offset returned, or -1 for NULL
  size_t detail;  // length for a value, error kind for an error
  long errorAt;   // offset of the error token (errors only)
};

TEST(JsonScanner, ValueKindsAndErrorKinds) {
  // Leading blanks are skipped but trailing ones are not consumed: "  123 " ends at 5 with length
  // 3. Truncated numbers such as "-", "1." and "1e+" still scan as numbers, while "1e" fails at
  // offset 2. Containers report the length of their whole text; an unterminated string fails at
  // its end, and empty or blank text reports NoText where the blanks stop.
  const std::vector<ScanCase> cases = {
      {R"("abc")", kxerr_jsonKindString, 5, 3, 0},
      {"  123 ", kxerr_jsonKindNumber, 5, 3, 0},
      {"-", kxerr_jsonKindNumber, 1, 1, 0},
      {"1e+", kxerr_jsonKindNumber, 3, 3, 0},
      {"1.", kxerr_jsonKindNumber, 2, 2, 0},
      {"true", kxerr_jsonKindBool, 4, 4, 0},
      {"false", kxerr_jsonKindBool, 5, 5, 0},
      {"null", kxerr_jsonKindNull, 4, 4, 0},
      {R"({"a":[{"b":null}], "c" : "d"})", kxerr_jsonKindObject, 29, 29, 0},
      {"[ ]", kxerr_jsonKindArray, 3, 3, 0},
      {"1e", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 2},
      {"", kxerr_jsonKindError, -1, kxerr_jsonErrNoText, 0},
      {"   ", kxerr_jsonKindError, -1, kxerr_jsonErrNoText, 3},
      {"x", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 0},
      {"}", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 0},
      {"tru", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 3},
      {"nulx", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 3},
      {R"("ab)", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 3},
      {"\"a\x01\"", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 2},
      {R"("a\q")", kxerr_jsonKindError, -1, kxerr_jsonErrEscape, 2},
      {R"("\u12G4")", kxerr_jsonKindError, -1, kxerr_jsonErrEscape, 1},
      {"\"\\u12", kxerr_jsonKindError, -1, kxerr_jsonErrEscape, 1},
      {"\"\\", kxerr_jsonKindError, -1, kxerr_jsonErrEscape, 1},
      {R"({"a" 1})", kxerr_jsonKindError, -1, kxerr_jsonErrColon, 5},
      {R"({"a":1 "b":2})", kxerr_jsonKindError, -1, kxerr_jsonErrSeparator, 7},
      {R"({"a":1,})", kxerr_jsonKindError, -1, kxerr_jsonErrTrailingComma, 7},
      {"[1,]", kxerr_jsonKindError, -1, kxerr_jsonErrTrailingComma, 3},
      {"[1 2]", kxerr_jsonKindError, -1, kxerr_jsonErrSeparator, 3},
      {R"({"a":1)", kxerr_jsonKindError, -1, kxerr_jsonErrObject, 6},
      {R"({"a":)", kxerr_jsonKindError, -1, kxerr_jsonErrObject, 5},
      {"[1,", kxerr_jsonKindError, -1, kxerr_jsonErrArray, 3},
      {"{1:2}", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 1},
      {"[1, x]", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 4},
      {R"({"a":})", kxerr_jsonKindError, -1, kxerr_jsonErrBadCharacter, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kxerr_JsonToken token{};
    const char* end = kxerr_jsonScanValue(c.text, &token);
    EXPECT_EQ(end == nullptr ? -1L : end - c.text, c.end);
    EXPECT_EQ(token.kind, c.kind);
    EXPECT_EQ(token.length, c.detail);
    if (c.kind == kxerr_jsonKindError) {
      EXPECT_EQ(token.start - c.text, c.errorAt);
    }
  }
}

TEST(JsonScanner, SingleKindScannersAndFlags) {
  kxerr_JsonToken t{};
  // Each single-kind scanner refuses any other kind, naming its own kind as the error.
  EXPECT_EQ(kxerr_jsonScanObject("[]", &t), nullptr);
  EXPECT_EQ(t.length, kxerr_jsonErrObject);
  EXPECT_EQ(kxerr_jsonScanArray("{}", &t), nullptr);
  EXPECT_EQ(t.length, kxerr_jsonErrArray);
  ASSERT_NE(kxerr_jsonScanBool("false", &t), nullptr);
  // For booleans the flag holds the value: 0 for false, 1 for true.
  EXPECT_EQ(t.flag, 0);
  ASSERT_NE(kxerr_jsonScanBool("true", &t), nullptr);
  EXPECT_EQ(t.flag, 1);
  EXPECT_EQ(kxerr_jsonScanNull("nil", &t), nullptr);
  // "12," stops at the comma; the flag is 0 for a plain integer and 1 for "1E-2".
  ASSERT_NE(kxerr_jsonScanNumber("12,", &t), nullptr);
  EXPECT_EQ(t.flag, 0);
  ASSERT_NE(kxerr_jsonScanNumber("1E-2", &t), nullptr);
  EXPECT_EQ(t.flag, 1);
  const char* text = R"(  {"k":1})";
  // The shallow scan returns the start of the value after the blanks, here the '{' at offset 2,
  // and sets its kind.
  EXPECT_EQ(kxerr_jsonScanValueShallow(text, &t), text + 2);
  EXPECT_EQ(t.kind, kxerr_jsonKindObject);
  const char* key = R"("k" :  7)";
  // ScanKey returns the value after the colon and its blanks, offset 7, with the key's length 1 in
  // the token.
  EXPECT_EQ(kxerr_jsonScanKey(key, &t), key + 7);
  EXPECT_EQ(t.length, 1u);
  EXPECT_EQ(kxerr_jsonScanKey(R"("k" 7)", &t), nullptr);
  EXPECT_EQ(t.length, kxerr_jsonErrColon);
  const char* container = R"( {"a":[1,2]} )";
  // ContainerEnd returns the container's closing bracket itself, offset 11 here, and null for an
  // unfinished container or a value that is not one.
  EXPECT_EQ(kxerr_jsonContainerEnd(container), container + 11);
  EXPECT_EQ(kxerr_jsonContainerEnd("[1,"), nullptr);
  EXPECT_EQ(kxerr_jsonContainerEnd("\"s\""), nullptr);
}

// 100 levels scan to the end even with no token to fill; 200000 levels are refused with an error
// kind.
TEST(JsonScanner, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  const std::string ok = std::string(100, '[') + std::string(100, ']');
  EXPECT_EQ(kxerr_jsonScanValue(ok.c_str(), nullptr), ok.c_str() + ok.size());
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  kxerr_JsonToken t{};
  EXPECT_EQ(kxerr_jsonScanValue(deep.c_str(), &t), nullptr);
  EXPECT_EQ(t.kind, kxerr_jsonKindError);
}

struct NumberCase {
  const char* text;
  int32_t asInt;
  uint32_t asUInt;
};

// Integers read as "%i" (leading 0 = octal) or "%u" (decimal, '-' negates modulo
// 2^32); fractions and exponents truncated toward zero; out of range saturates.
TEST(JsonNumbers, TokenConversionTable) {
  // "-2.5" truncates to -2, and as uint32 -2 modulo 2^32 is 4294967294. "08" reads as octal 0
  // followed by a stray 8, giving 0, while "%u" gives 8. "-2147483649" as uint32 is 2^32 -
  // 2147483649 = 2147483647. A magnitude past 2^32, as in "-4294967296" or "-1e10", saturates to
  // UINT32_MAX even when negative.
  const std::vector<NumberCase> cases = {
      {"0", 0, 0},
      {"1.9", 1, 1},
      {"-2.5", -2, 4294967294u},
      {"-0.9", 0, 0},
      {"010", 8, 10},
      {"08", 0, 8},
      {"-010", -8, 4294967286u},
      {"1E2", 100, 100},
      {"0.5e1", 5, 5},
      {"1e+", 1, 1},
      {"-", 0, 0},
      {"-.", 0, 0},
      {"-e5", 0, 0},
      {"-1", -1, 4294967295u},
      {"2147483647", INT32_MAX, 2147483647u},
      {"2147483648", INT32_MAX, 2147483648u},
      {"-2147483648", INT32_MIN, 2147483648u},
      {"-2147483649", INT32_MIN, 2147483647u},
      {"4294967295", INT32_MAX, UINT32_MAX},
      {"4294967296", INT32_MAX, UINT32_MAX},
      {"-4294967296", INT32_MIN, UINT32_MAX},
      {"99999999999999999999999999999", INT32_MAX, UINT32_MAX},
      {"0777777777777777777777777", INT32_MAX, UINT32_MAX},
      {"2147483647.9", INT32_MAX, 2147483647u},
      {"1e10", INT32_MAX, UINT32_MAX},
      {"-1e10", INT32_MIN, UINT32_MAX},
      {"1e400", INT32_MAX, UINT32_MAX},
      {"-1e400", INT32_MIN, UINT32_MAX},
      {"1e-400", 0, 0},
      {"0x1F", 0, 0},  // only the token "0" is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kxerr_JsonToken t{};
    ASSERT_NE(kxerr_jsonScanNumber(c.text, &t), nullptr);
    EXPECT_EQ(kxerr_jsonTokenToInt(&t), c.asInt);
    EXPECT_EQ(kxerr_jsonTokenToUInt(&t), c.asUInt);
  }
}

TEST(JsonNumbers, GetIntReadsNumbersOnly) {
  const char* text = R"({"a":1.9,"b":-2.5,"s":"7","n":null,"i": 42})";
  // GetInt takes the FindMember result, null included, and returns the default 9 for a missing
  // member, a string or null; numbers are truncated as in the table above.
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "a"), 9), 1);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "b"), 9), -2);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "s"), 9), 9);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "n"), 9), 9);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "i"), 9), 42);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "missing"), 9), 9);
}

// Fractions are read with '.' whatever the numeric locale in force.
TEST(JsonNumbers, FractionsIgnoreACommaLocale) {
  // Builds a locale with a decimal comma in a temporary directory, points LOCPATH at it and skips
  // when setlocale cannot load it.
  char dir[] = "/tmp/kxlocaleXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/comma.src";
  FILE* f = fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n", f);
  fclose(f);
  const std::string command = "localedef -c -i " + source + " " + dir + "/comma >/dev/null 2>&1";
  // localedef exits non-zero over the categories left out; setlocale tells.
  (void)!system(command.c_str());
  setenv("LOCPATH", dir, 1);
  const bool active = setlocale(LC_NUMERIC, "comma") != nullptr;
  if (!active) GTEST_SKIP() << "cannot build a locale with a decimal comma here";
  char formatted[8];
  snprintf(formatted, sizeof formatted, "%.1f", 1.5);
  // Proves the comma locale is really in force before the reads.
  ASSERT_STREQ(formatted, "1,5");

  const char* text = R"({"a":1.9,"b":-2.5,"c":12.75e1,"d":2147483647.5})";
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "a"), 9), 1);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "b"), 9), -2);
  // 12.75e1 is 127.5, truncated to 127; 2147483647.5 saturates to INT32_MAX.
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "c"), 9), 127);
  EXPECT_EQ(kxerr_jsonGetInt(kxerr_jsonFindMember(text, "d"), 9), INT32_MAX);
  // Restores the C numeric locale so later tests in the process read numbers as usual.
  setlocale(LC_NUMERIC, "C");
  (void)!system((std::string("rm -rf ") + dir).c_str());
}

TEST(JsonLookup, FindMemberComparesDecodedKeys) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;  // expected value text start, or nullptr
  };
  const std::vector<Case> cases = {
      {R"({"a\u0062":1})", "ab", "1}"},
      {R"({"a\"b" : "x"})", "a\"b", R"("x"})"},
      {"{}", "ab", nullptr},
      {R"({"a":1})", "ab", nullptr},
      {R"({"abc":1})", "ab", nullptr},
      {R"({"a\u0000":1})", "a", nullptr},
      {R"({"x":{"ab":1}})", "ab", nullptr},
      {R"({"b":1,"a":tru})", "b", "1,\"a\":tru}"},
      {R"({"a":tru,"b":1})", "b", nullptr},
      {R"({"a":1,})", "b", nullptr},
      {R"([{"ab":1}])", "ab", nullptr},
      {R"({"ab":1,"ab":2})", "ab", "1,\"ab\":2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* found = kxerr_jsonFindMember(c.text, c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.value);
    }
  }
}

TEST(JsonLookup, GetStringGivesEncodedTextOrDefault) {
  const char* text = R"({"s":"x\ty","n":5})";
  size_t length = 0;
  // GetString gives the still-encoded text inside the JSON and its length, here 4 bytes for x\ty.
  const char* s = kxerr_jsonGetString(kxerr_jsonFindMember(text, "s"), "dflt", &length);
  EXPECT_EQ(std::string(s, length), R"(x\ty)");
  char decoded[8];
  // CopyDecoded writes the decoded bytes and a NUL and returns a pointer to that NUL, 3 bytes in.
  EXPECT_EQ(kxerr_jsonCopyDecoded(s, length, decoded), decoded + 3);
  EXPECT_STREQ(decoded, "x\ty");
  s = kxerr_jsonGetString(kxerr_jsonFindMember(text, "n"), "dflt", &length);
  // A non-string member yields the default and the default's length.
  EXPECT_STREQ(s, "dflt");
  EXPECT_EQ(length, 4u);
  // With a null member and a null default, both the result and the length are empty.
  EXPECT_EQ(kxerr_jsonGetString(nullptr, nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(JsonDecoder, EscapesAndSurrogates) {
  struct Case {
    const char* encoded;
    size_t length;  // encoded length given to the decoder
    std::string decoded;
    bool complete;
  };
  const std::vector<Case> cases = {
      {R"(a\u00e9)", 7, "a\xc3\xa9", true},
      {R"(\u0041)", 6, "A", true},
      {R"(\u20AC)", 6, "\xe2\x82\xac", true},
      {R"(\ud83d\ude00)", 12, "\xf0\x9f\x98\x80", true},
      {R"(\uD834\uDD1E!)", 13, "\xf0\x9d\x84\x9e!", true},
      {R"(\/\b\f\n\r\t\"\\)", 16, "/\b\f\n\r\t\"\\", true},
      {"\xc3\xa9", 2, "\xc3\xa9", true},
      {R"(\u0000z)", 7, std::string("\0z", 2), true},
      {R"(ab\ud800)", 8, "ab", false},
      {R"(ab\ud800x)", 9, "ab", false},
      {R"(ab\udc00\ud800)", 14, "ab", false},
      {R"(\ud800\u0041)", 12, "", false},
      {R"(x\q)", 3, "x", false},
      {R"(\u00e9)", 4, "", false},  // escape cut by the length
      {R"(ab\)", 3, "ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    // Decoded text is never longer than its encoding, so length + 1 bytes hold it and the NUL; the
    // '#' fill shows where the NUL was written.
    std::vector<char> out(c.length + 1, '#');
    char* end = kxerr_jsonCopyDecoded(c.encoded, c.length, out.data());
    const size_t written = c.decoded.size();
    EXPECT_EQ(std::string(out.data(), written), c.decoded);
    EXPECT_EQ(out[written], '\0');
    EXPECT_EQ(end, c.complete ? out.data() + written : nullptr);
    // A key matches only when it decodes completely and holds no NUL, since a C string key cannot
    // hold one.
    EXPECT_EQ(kxerr_jsonKeyEquals(c.encoded, c.length, c.decoded.c_str()),
              c.complete && c.decoded.find('\0') == std::string::npos);
  }
}

// FirstKey returns the first member's value with the key's encoded text in the token; NextKey
// takes the position after the previous value, as ScanValue returns it, and steps over the comma.
TEST(JsonIteration, WalksObjectsAndArrays) {
  const char* text = R"({ "a" : 1 , "b":[1,{"c":2}] ,"d":{} })";
  std::vector<std::string> keys;
  kxerr_JsonToken key{};
  bool hasKey = false;
  const char* value = kxerr_jsonFirstKey(text, &key, &hasKey);
  while (value != nullptr && hasKey) {
    keys.emplace_back(key.start, key.length);
    value = kxerr_jsonNextKey(kxerr_jsonScanValue(value, nullptr), &key, &hasKey);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "d"}));
  // At the end of an object hasKey turns false and the pointer is just past the closing brace.
  EXPECT_EQ(value, text + strlen(text));

  const char* empty = "{ }";
  EXPECT_EQ(kxerr_jsonFirstKey(empty, &key, &hasKey), empty + 3);
  EXPECT_FALSE(hasKey);
  // A comma followed by the closing brace is refused with null.
  EXPECT_EQ(kxerr_jsonNextKey(", }", &key, &hasKey), nullptr);
  EXPECT_EQ(kxerr_jsonFirstKey("[]", &key, &hasKey), nullptr);

  const char* array = R"([ 1, "x" ,[2] ])";
  std::vector<int32_t> kinds;
  // For arrays FirstElement and NextElement return each element's start, and null both at the
  // closing bracket and after a trailing comma, so the loop ends on null.
  for (const char* e = kxerr_jsonFirstElement(array); e != nullptr;
       e = kxerr_jsonNextElement(kxerr_jsonScanValue(e, nullptr))) {
    kxerr_JsonToken t{};
    kxerr_jsonScanValue(e, &t);
    kinds.push_back(t.kind);
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{kxerr_jsonKindNumber, kxerr_jsonKindString, kxerr_jsonKindArray}));
  EXPECT_EQ(kxerr_jsonFirstElement("[ ]"), nullptr);
  EXPECT_EQ(kxerr_jsonNextElement(",]"), nullptr);
}

}  // namespace
