// Subsystem-instance texts and device-descriptor keys, as tables of cases.
#include "module/device/DeviceDescriptor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/error/Exception.h"

namespace {

using kx7402hal::DeviceDescriptor;

// The type, or the code the boundary would report for the failure.
int32_t instanceResult(const char* text) {
  // A kxerr exception yields its own status code. A std::runtime_error must carry the fixed
  // message and is mapped to -52003. Other exception types are not caught.
  try {
    return static_cast<int32_t>(kx7402hal::subsystemInstanceTypeFromText(text));
  } catch (const kxerr::ExceptionBase& e) {
    return e.status.code;
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "invalid SubsystemInstance type!");
    return -52003;
  }
}

// "none" gives 3. "ai/" and "ao/" give 1 and 2 when the instance is empty or parses to zero,
// including leading zeros, a leading space or "-0". A nonzero or overflowing instance gives
// -52005. Trailing text, a lone sign or space, wrong case, a wrong separator or a bare prefix give
// -52003.
TEST(SubsystemInstance, TextsGiveTypeOrCode) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"none", 3},      {"ai/", 1},        {"ao/", 2},        {"ai/0", 1},
      {"ao/0", 2},      {"ai/000", 1},     {"ai/ 0", 1},      {"ai/-0", 1},
      {"ai/1", -52005}, {"ao/7", -52005},  {"ai/+1", -52005}, {"ai/99999999999999999999999", -52005},
      {"ai/x", -52003}, {"ai/0x", -52003}, {"ai/0 ", -52003}, {"ai/ ", -52003},
      {"ai/+", -52003}, {"none0", -52003}, {"non", -52003},   {"AI/", -52003},
      {"Ai/0", -52003}, {"ax/", -52003},   {"ai\\", -52003},  {"", -52003},
      {"ai", -52003},   {"n", -52003},
  };
  for (const Case& c : cases) EXPECT_EQ(instanceResult(c.text), c.expected) << '"' << c.text << '"';
}

// A string comes back only when the input parses as an object holding the key, matched without
// case, with a string value; an empty string counts. Other value kinds, missing keys, non-object
// roots, truncated JSON and empty input give nullptr.
TEST(DeviceDescriptorKeys, TextsAreFoundIgnoringCaseAndOnlyAsStrings) {
  struct Case {
    const char* json;
    const char* key;
    const char* expected;  // nullptr: absent
  } cases[] = {
      {R"({"resourceName":"KX1"})", "resourceName", "KX1"},
      {R"({"RESOURCENAME":"KX1"})", "resourceName", "KX1"},
      {R"({"resourcename":"KX1"})", "resourceName", "KX1"},
      {R"({"resourceName":""})", "resourceName", ""},
      {R"({"resourceName":5})", "resourceName", nullptr},
      {R"({"resourceName":null})", "resourceName", nullptr},
      {R"({"resourceName":true})", "resourceName", nullptr},
      {R"({"resourceName":["KX1"]})", "resourceName", nullptr},
      {R"({"resourceName":{"a":"b"}})", "resourceName", nullptr},
      {R"({"other":"KX1"})", "resourceName", nullptr},
      {R"(["resourceName","KX1"])", "resourceName", nullptr},
      {R"("resourceName")", "resourceName", nullptr},
      {R"({"resourceName":"KX1")", "resourceName", nullptr},  // does not parse
      {"", "resourceName", nullptr},
  };
  for (const Case& c : cases) {
    DeviceDescriptor d(c.json);
    const char* got = d.text(c.key);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << c.json;
    } else {
      ASSERT_NE(got, nullptr) << c.json;
      EXPECT_STREQ(got, c.expected) << c.json;
    }
  }
  // Null input leaves nothing parsed, so lookups return nullptr. textOr returns the given default
  // for an absent key.
  EXPECT_EQ(DeviceDescriptor(nullptr).text("resourceName"), nullptr);
  EXPECT_FALSE(DeviceDescriptor(nullptr).parsed());
  EXPECT_EQ(DeviceDescriptor(R"({"a":1})").textOr("sessionClientName", ""), "");
}

// Only the exact string "true" is true. Other casings, a JSON boolean, "1", a trailing space and
// an empty string are all false. The last check shows that the key itself still matches without
// case.
TEST(DeviceDescriptorKeys, FlagsAreTrueOnlyForTheTextTrue) {
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {
      {R"("true")", true}, {R"("TRUE")", false}, {R"("True")", false},  {"true", false},
      {R"("1")", false},   {"1", false},         {R"("true ")", false}, {R"("")", false},
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"isCalSession":)") + c.value + "}";
    EXPECT_EQ(DeviceDescriptor(json.c_str()).flag("isCalSession"), c.expected) << json;
  }
  EXPECT_FALSE(DeviceDescriptor("{}").flag("isCalSession"));
  EXPECT_TRUE(DeviceDescriptor(R"({"CALLEDFROMKORIN":"true"})").flag("calledFromKorin"));
}

// Only string values are read, parsed from the front as decimal. Leading spaces and zeros are
// skipped, trailing junk stops the parse, a sign is kept, and text without digits gives 0.
// "4294967297" is 2^32+1 and yields 1, its low 32 bits. A missing key or null text gives 0.
TEST(DeviceDescriptorKeys, NumbersAreDecimalStrings) {
  struct Case {
    const char* value;
    int32_t expected;
  } cases[] = {
      {R"("31412")", 31412},  {R"("0031412")", 31412}, {R"("  7")", 7},
      {R"("7x")", 7},         {R"("-3")", -3},         {R"("x7")", 0},
      {R"("")", 0},           {R"("0x7AB4")", 0},      {"31412", 0},  // a JSON number is not a decimal string
      {R"("4294967297")", 1},                                         // kept as 32 bits
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"pid":)") + c.value + "}";
    EXPECT_EQ(DeviceDescriptor(json.c_str()).decimal("pid"), c.expected) << json;
  }
  EXPECT_EQ(DeviceDescriptor("{}").decimal("reservationClientID"), 0);
  EXPECT_EQ(kx7402hal::decimalFromText(nullptr), 0);
}

// The key is matched without case, and so is the nested resource name inside it. A non-string
// name, a non-object value or a missing key all give an empty string.
TEST(DeviceDescriptorKeys, NestedResourceNames) {
  DeviceDescriptor d(R"({"LO":{"RESOURCENAME":"LO1"},"bb":{"resourceName":3},"x":"y"})");
  EXPECT_EQ(d.nestedResourceName("lo"), "LO1");
  EXPECT_EQ(d.nestedResourceName("bb"), "");
  EXPECT_EQ(d.nestedResourceName("x"), "");
  EXPECT_EQ(d.nestedResourceName("missing"), "");
}

// Array entries that are not objects are skipped. pid is read only as a decimal string, so the
// numeric 31412 becomes 0. slotNumber is read only as a JSON number, so "4" becomes 0.
// resourceName matches without case.
TEST(DeviceDescriptorKeys, ChildrenSkipNonObjectsAndReadPidAsText) {
  DeviceDescriptor d(R"({"childrenDevices":[
      {"resourceName":"A","pid":"31412","slotNumber":4},
      "not an object", 7, null,
      {"resourceName":"B","pid":31412,"slotNumber":"4"},
      {"ResourceName":"C"}]})");
  const auto children = d.children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].resourceName, "A");
  EXPECT_EQ(children[0].pid, 31412);
  EXPECT_EQ(children[0].slotNumber, 4);
  EXPECT_EQ(children[1].pid, 0);
  EXPECT_EQ(children[1].slotNumber, 0);
  EXPECT_EQ(children[2].resourceName, "C");

  // A childrenDevices value that is not an array gives no children. A child object lacking a
  // resource name throws -52003 rather than being skipped.
  EXPECT_TRUE(DeviceDescriptor(R"({"childrenDevices":{"resourceName":"A"}})").children().empty());
  EXPECT_TRUE(DeviceDescriptor("{}").children().empty());
  try {
    DeviceDescriptor(R"({"childrenDevices":[{"resourceName":"A"},{"pid":"1"}]})").children();
    FAIL() << "a child without a resource name must fail";
  } catch (const kxerr::ExceptionBase& e) {
    EXPECT_EQ(e.status.code, -52003);
  }
}

}  // namespace
