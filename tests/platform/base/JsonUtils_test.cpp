/*
 * Tests for the JSON helpers built on cJSON: parsing, case-insensitive member lookup, type checks
 * and getters, deep equality, building and printing, and behaviour when allocation fails. Failures
 * are checked through raised, which runs a callable and captures the kxerr::Exception's status
 * code and what() text, and through member, which parses that text as JSON to read fields such as
 * error_constant and component. Trees are held in JsonPtr, so they are released at scope end even
 * when a lambda throws. The out-of-memory fixture swaps cJSON's allocator for a counting one and
 * restores the default in TearDown.
 */
#include "platform/base/JsonUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/error/Exception.h"

namespace {

using kxjsonlh::JsonPtr;

// The defaults are what raised returns when nothing was thrown. Code 0 and empty text then also
// fail the later checks: member("") gives "<absent>" because the empty text does not parse.
struct Raised {
  int32_t code = 0;
  std::string json;
};

// Runs `f`, which must throw kxerr::Exception, and returns its code and detail.
Raised raised(const std::function<void()>& f) {
  // Only kxerr::Exception is caught; any other exception leaves raised, and gtest reports it as a
  // failure of the test.
  try {
    f();
  } catch (const kxerr::Exception& e) {
    return Raised{e.status.code, e.what()};
  }
  ADD_FAILURE() << "no kxerr::Exception thrown";
  return Raised{};
}

// Returns the string member key of the parsed text, or "<absent>" when the text is not JSON, the
// key is missing, or the value is not a string. The key match here is case-sensitive, unlike the
// helper's own lookup.
std::string member(const std::string& json, const char* key) {
  JsonPtr root(cJSON_Parse(json.c_str()));
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(root.get(), key);
  return cJSON_IsString(item) ? item->valuestring : std::string("<absent>");
}

// Every helper error checked here must carry the expected code and constant, and name the
// component "internal_vrk_hal24u".
void expectRaised(const std::function<void()>& f, int32_t code, const char* constant) {
  const Raised r = raised(f);
  EXPECT_EQ(r.code, code);
  EXPECT_EQ(member(r.json, "error_constant"), constant) << r.json;
  EXPECT_EQ(member(r.json, "component"), "internal_vrk_hal24u") << r.json;
}

JsonPtr parse(const char* text) { return kxjsonlh::parseOrThrow(text); }

TEST(JsonParse, ValidTextsGiveTheirTree) {
  // Whitespace around the text is accepted, and a bare scalar such as 3.5 is a valid root.
  JsonPtr a = kxjsonlh::parseOrThrow(" {\"a\":[1,\"x\"]}\n\t");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(a.get(), "a")), 2);
  JsonPtr b = kxjsonlh::parseJson(std::string("[true,null]"));
  EXPECT_TRUE(kxjsonlh::isArray(b.get()));
  JsonPtr c = kxjsonlh::parseJson("3.5");
  EXPECT_EQ(c->valuedouble, 3.5);
}

TEST(JsonParse, InvalidTextsThrowInvalidJsonWithLocationOnly) {
  // Empty, blank, truncated and malformed texts all give -52005. The std::string overload is tried
  // for every text; the C-string one only when the text has no NUL, since c_str would end there.
  const std::vector<std::string> texts = {
      "", "   ", "{", "{\"a\":1", "nul", "{\"a\" 1}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    expectRaised([&] { kxjsonlh::parseJson(text); }, -52005, "jsonErrorsInvalidJSON");
    if (text.find('\0') == std::string::npos) {
      expectRaised([&] { kxjsonlh::parseOrThrow(text.c_str()); }, -52005, "jsonErrorsInvalidJSON");
    }
  }
  // A null pointer is rejected with the same code. Its detail must hold exactly the four location
  // fields; they are sorted first, so member order does not matter.
  const Raised r = raised([] { kxjsonlh::parseJson(nullptr); });
  EXPECT_EQ(r.code, -52005);
  // Location members and nothing else.
  JsonPtr detail(cJSON_Parse(r.json.c_str()));
  ASSERT_NE(detail, nullptr) << r.json;
  std::vector<std::string> keys;
  for (const cJSON* m = detail->child; m != nullptr; m = m->next) keys.push_back(m->string);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"component", "error_constant", "file", "line"}));
  EXPECT_EQ(member(r.json, "error_constant"), "jsonErrorsInvalidJSON");
  EXPECT_EQ(member(r.json, "component"), "internal_vrk_hal24u");
  EXPECT_EQ(member(r.json, "file"), "JsonUtils.cpp");
}

// Lookup folds ASCII case and returns the first match in document order: "Name" finds "name" with
// "a", ahead of "NAME" with "b". A prefix ("pat") and a null key both give -52006.
TEST(JsonLookup, GetItemIgnoresAsciiCaseAndTakesTheFirstMatch) {
  JsonPtr doc = parse("{\"Path\":1,\"name\":\"a\",\"NAME\":\"b\",\"\xC3\x84\":2}");
  EXPECT_EQ(kxjsonlh::getItemOrThrow(doc.get(), "path")->valuedouble, 1);
  EXPECT_STREQ(kxjsonlh::getCString(kxjsonlh::getItemOrThrow(doc.get(), std::string("Name"))), "a");
  // Only ASCII letters fold: a-umlaut in another case is a different key.
  expectRaised([&] { kxjsonlh::getItemOrThrow(doc.get(), "\xC3\xA4"); }, -52006,
               "jsonErrorsObjectItemNotFound");
  expectRaised([&] { kxjsonlh::getItemOrThrow(doc.get(), "pat"); }, -52006, "jsonErrorsObjectItemNotFound");
  expectRaised([&] { kxjsonlh::getItemOrThrow(doc.get(), nullptr); }, -52006, "jsonErrorsObjectItemNotFound");
}

// A non-object, null included, gives -52004 before any search, so the object inside the array is
// never reached.
TEST(JsonLookup, GetItemOnANonObjectThrowsBeforeLooking) {
  JsonPtr array = parse("[{\"path\":1}]");
  expectRaised([&] { kxjsonlh::getItemOrThrow(array.get(), "path"); }, -52004, "jsonErrorsNotAnObject");
  expectRaised([&] { kxjsonlh::getItemOrThrow(nullptr, "path"); }, -52004, "jsonErrorsNotAnObject");
}

// Each require and getter either returns quietly or throws -52004, with a constant that names the
// check that failed. getCString returns the node's own valuestring pointer, not a copy.
TEST(JsonTypes, TestsRequiresAndGetters) {
  JsonPtr doc = parse("{\"n\":1,\"s\":\"txt\",\"t\":true,\"f\":false,\"z\":null,\"a\":[],\"o\":{}}");
  const cJSON* n = cJSON_GetObjectItem(doc.get(), "n");
  const cJSON* s = cJSON_GetObjectItem(doc.get(), "s");
  const cJSON* t = cJSON_GetObjectItem(doc.get(), "t");
  const cJSON* f = cJSON_GetObjectItem(doc.get(), "f");
  const cJSON* z = cJSON_GetObjectItem(doc.get(), "z");
  const cJSON* a = cJSON_GetObjectItem(doc.get(), "a");
  const cJSON* o = cJSON_GetObjectItem(doc.get(), "o");

  EXPECT_TRUE(kxjsonlh::isBool(t) && kxjsonlh::isBool(f));
  EXPECT_FALSE(kxjsonlh::isBool(z) || kxjsonlh::isNumber(s) || kxjsonlh::isString(nullptr));
  EXPECT_TRUE(kxjsonlh::getBool(t));
  EXPECT_FALSE(kxjsonlh::getBool(f));
  EXPECT_EQ(kxjsonlh::getStdString(s), "txt");
  EXPECT_EQ(kxjsonlh::getCString(s), s->valuestring);
  kxjsonlh::requireNumber(n);
  kxjsonlh::requireObject(o);
  kxjsonlh::requireArray(a);

  struct Case {
    std::function<void()> call;
    int32_t code;
    const char* constant;
  };
  const Case cases[] = {
      {[&] { kxjsonlh::requireObject(a); }, -52004, "jsonErrorsNotAnObject"},
      {[&] { kxjsonlh::requireArray(o); }, -52004, "jsonErrorsNotAnArray"},
      {[&] { kxjsonlh::requireNumber(s); }, -52004, "jsonErrorsTypeMismatch"},
      {[&] { kxjsonlh::requireBool(z); }, -52004, "jsonErrorsTypeMismatch"},
      {[&] { kxjsonlh::getStdString(n); }, -52004, "jsonErrorsTypeMismatch"},
      {[&] { kxjsonlh::getCString(nullptr); }, -52004, "jsonErrorsTypeMismatch"},
      {[&] { kxjsonlh::getBool(n); }, -52004, "jsonErrorsTypeMismatch"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    expectRaised(cases[i].call, cases[i].code, cases[i].constant);
  }
}

// Each case is checked in both argument orders. Object keys compare ignoring ASCII case and member
// order; string values compare exactly; numbers compare by value, so 1 equals 1.0; arrays compare
// in order and by length. The last three cases pair members one to one: {a:1,A:1} against
// {a:1,B:2} is unequal even though both a and A match a.
TEST(JsonEquals, CasesTable) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"{\"a\":1,\"b\":[1,2]}", "{\"b\":[1,2],\"a\":1.0}", true},
      {"[1,2]", "[2,1]", false},
      {"{\"a\":1}", "{\"A\":1}", true},
      {"{\"a\":\"x\"}", "{\"a\":\"X\"}", false},
      {"[1]", "[1,2]", false},
      {"[1,2]", "[1]", false},
      {"{}", "{\"a\":1}", false},
      {"{\"a\":1}", "{}", false},
      {"{\"a\":null}", "{\"a\":false}", false},
      {"true", "false", false},
      {"null", "null", true},
      {"1", "\"1\"", false},
      {"{\"o\":{\"x\":[{\"y\":true}]}}", "{\"O\":{\"X\":[{\"Y\":true}]}}", true},
      {"{\"o\":{\"x\":[{\"y\":true}]}}", "{\"o\":{\"x\":[{\"y\":1}]}}", false},
      // Keys differing only in case must not let one member stand for two.
      {"{\"a\":1,\"A\":1}", "{\"a\":1,\"B\":2}", false},
      {"{\"a\":1,\"B\":2}", "{\"a\":1,\"A\":1}", false},
      {"{\"a\":1,\"a\":1}", "{\"a\":1,\"a\":2}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    JsonPtr a = parse(c.a);
    JsonPtr b = parse(c.b);
    EXPECT_EQ(kxjsonlh::equals(a.get(), b.get()), c.equal);
    EXPECT_EQ(kxjsonlh::equals(b.get(), a.get()), c.equal);
  }
  // Large objects are compared through an index: the same rules in any order.
  const auto big = [](const std::string& head, bool reversed) {
    std::string members[20];
    for (int i = 0; i < 20; ++i) members[i] = "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    std::string text = "{" + head;
    for (int i = 0; i < 20; ++i) text += "," + members[reversed ? 19 - i : i];
    return text + "}";
  };
  const Case large[] = {
      {"", "", true},
      {"\"a\":1", "\"A\":1", true},
      {"\"a\":1", "\"a\":2", false},
      {"\"a\":1,\"A\":1", "\"a\":1,\"B\":2", false},
      {"\"a\":1,\"a\":1", "\"a\":1,\"a\":2", false},
  };
  for (const Case& c : large) {
    for (const bool reversed : {false, true}) {
      const std::string ta = big(c.a[0] != '\0' ? c.a : "\"z\":0", false);
      const std::string tb = big(c.b[0] != '\0' ? c.b : "\"z\":0", reversed);
      SCOPED_TRACE(ta + " vs " + tb);
      JsonPtr a = parse(ta.c_str());
      JsonPtr b = parse(tb.c_str());
      EXPECT_EQ(kxjsonlh::equals(a.get(), b.get()), c.equal);
      EXPECT_EQ(kxjsonlh::equals(b.get(), a.get()), c.equal);
    }
  }
  // An array equals itself, and nothing equals null. arraysEqual and objectsEqual throw on the
  // wrong kind of node instead of returning false.
  JsonPtr one = parse("[1]");
  EXPECT_TRUE(kxjsonlh::equals(one.get(), one.get()));
  EXPECT_FALSE(kxjsonlh::equals(one.get(), nullptr));
  JsonPtr obj = parse("{}");
  expectRaised([&] { kxjsonlh::arraysEqual(one.get(), obj.get()); }, -52004, "jsonErrorsNotAnArray");
  expectRaised([&] { kxjsonlh::objectsEqual(obj.get(), one.get()); }, -52004, "jsonErrorsNotAnObject");
}

TEST(JsonBuild, CreateAddDuplicateAndPrint) {
  // The three members are added through the helpers and compared with a parsed object of the same
  // content.
  JsonPtr root = kxjsonlh::createObject();
  kxjsonlh::addItemToObject(root.get(), "s", kxjsonlh::createString("v"));
  kxjsonlh::addItemToObject(root.get(), "n", kxjsonlh::createNumber(2));
  std::string key = "std";
  kxjsonlh::addItemToObject(root.get(), key.c_str(), kxjsonlh::createStringFromStd("w"));
  key = "changed";  // the key was copied
  JsonPtr expected = parse("{\"s\":\"v\",\"n\":2,\"std\":\"w\"}");
  EXPECT_TRUE(kxjsonlh::equals(root.get(), expected.get()));

  // The copy is deep: replacing n with 3 in root leaves the copy at 2.
  JsonPtr copy = kxjsonlh::duplicate(root.get());
  cJSON_ReplaceItemInObject(root.get(), "n", cJSON_CreateNumber(3));
  EXPECT_TRUE(kxjsonlh::equals(copy.get(), expected.get()));

  // The formatted layout puts each member on its own line after a tab, with a tab after each
  // colon, and the closing brace on its own line.
  EXPECT_EQ(kxjsonlh::printFormatted(copy.get()), "{\n\t\"s\":\t\"v\",\n\t\"n\":\t2,\n\t\"std\":\t\"w\"\n}");

  // A failed add leaves the item with its owner (no leak, no double free).
  JsonPtr array = parse("[]");
  expectRaised([&] { kxjsonlh::addItemToObject(array.get(), "k", kxjsonlh::createNumber(1)); }, -52004,
               "jsonErrorsNotAnObject");
  EXPECT_EQ(cJSON_GetArraySize(array.get()), 0);
  // A null argument to createString or duplicate gives -52005 with kxapalerr_invalidParameter, not
  // one of the JSON constants.
  expectRaised([&] { kxjsonlh::createString(nullptr); }, -52005, "kxapalerr_invalidParameter");
  expectRaised([&] { kxjsonlh::duplicate(nullptr); }, -52005, "kxapalerr_invalidParameter");
}

// cJSON allocations fail after a budget of successful ones.
int gAllocationsLeft = -1;
// A budget of -1 means no limit, and at 0 every allocation fails. Above 0, each success uses one
// unit, so with 3 the fourth allocation returns null.
void* limitedMalloc(size_t n) {
  if (gAllocationsLeft == 0) return nullptr;
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  return std::malloc(n);
}

// Installs the limited allocator for each test. TearDown resets the budget before restoring the
// default hooks, so later tests allocate normally.
class JsonOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    cJSON_Hooks hooks = {&limitedMalloc, &std::free};
    cJSON_InitHooks(&hooks);
  }
  void TearDown() override {
    gAllocationsLeft = -1;
    cJSON_InitHooks(nullptr);
  }
};

// The fixtures are built before the budget drops to 0. After that, every helper that allocates
// throws std::bad_alloc instead of returning null.
TEST_F(JsonOutOfMemory, LibraryFailuresBecomeBadAlloc) {
  JsonPtr doc = parse("{\"a\":[1,2,3]}");
  JsonPtr object = kxjsonlh::createObject();
  JsonPtr number = kxjsonlh::createNumber(1);
  gAllocationsLeft = 0;
  EXPECT_THROW(kxjsonlh::createObject(), std::bad_alloc);
  EXPECT_THROW(kxjsonlh::createNumber(1), std::bad_alloc);
  EXPECT_THROW(kxjsonlh::createString("x"), std::bad_alloc);
  EXPECT_THROW(kxjsonlh::duplicate(doc.get()), std::bad_alloc);
  EXPECT_THROW(kxjsonlh::printFormatted(doc.get()), std::bad_alloc);
  // The key copy fails: the item is not adopted and is freed by its owner.
  EXPECT_THROW(kxjsonlh::addItemToObject(object.get(), "k", std::move(number)), std::bad_alloc);
  EXPECT_EQ(object->child, nullptr);
  // A partial deep copy is not leaked (checked by the leak sanitizer).
  gAllocationsLeft = 3;
  EXPECT_THROW(kxjsonlh::duplicate(doc.get()), std::bad_alloc);
}

}  // namespace
