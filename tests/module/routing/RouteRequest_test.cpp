// Route calculation through the exports: the request the driver receives, the route list
// handed out, the cases answered without the driver, and every input error with its detail.
#include <cstring>
#include <string>
#include <vector>

#include "RoutingAdaptorTestSupport.h"

namespace {

using namespace ratest;

// A single valid seed naming pxi_trig0 with cost 1 and no constraints, used wherever a case tests
// something other than the seeds.
constexpr const char* kSeed = R"([{"terminal":"pxi_trig0","cost":1,"constraints":{}}])";

class RouteRequest : public RoutingAdaptorFixture {
 protected:
  void SetUp() override {
    RoutingAdaptorFixture::SetUp();
    // If the base SetUp failed fatally, the test stops here, so open is never called on a broken
    // fixture.
    if (HasFatalFailure()) return;
    session_ = open();
    ASSERT_NE(session_, nullptr);
  }
};

TEST_F(RouteRequest, NamesBecomeIdsAndResultsBecomeTheRouteList) {
  routing_->setResultWord(0xABCD);
  Status status;
  Text out;
  const uint32_t word = ra_.calculateRoute(session_, kSeed, R"(["ai/0/PXI_Trig0"])", "{}", &out.p, &status);
  ASSERT_EQ(status.code, 0) << status.detail();
  EXPECT_EQ(word, 0xABCDu);

  const kxsim::SimRouteRequest request = routing_->lastRequest();
  // The requester the driver sees is the session pointer itself.
  EXPECT_EQ(request.requester, reinterpret_cast<uintptr_t>(session_));
  EXPECT_EQ(request.seedIds, std::vector<uint32_t>{2});  // case folded, first record with the name
  EXPECT_EQ(request.seedCosts, std::vector<uint32_t>{1});
  EXPECT_EQ(request.destinations, std::vector<uint32_t>{2});
  // The capacity is twice the number of destinations: here 2 × 1 = 2, and 2 × 12 = 24 in the next
  // test.
  EXPECT_EQ(request.capacity, 2u);
  EXPECT_EQ(request.flags, 0u);
  // Each handed-out record gives the ticket, the destination name, the cost, the index of its
  // starting seed and that seed's constraints.
  EXPECT_EQ(out.str(), R"([{"ticket":1,"destination":"PXI_Trig0","cost":1,"indexOfStartingSeed":0,"constraints":{}}])");
  // The output buffer gets at least 256 bytes, even for a list this short.
  EXPECT_GE(lastAllocationSize().load(), 256u);
}

TEST_F(RouteRequest, ConstraintsModifiersUnknownNamesAndCapacity) {
  Status status;
  Text out;
  // One unknown name and eleven repeats of GpioSrc9 make 12 destinations, so the capacity is 2 ×
  // 12 = 24.
  std::string destinations = R"(["NoSuchTerminal")";
  for (int i = 0; i < 11; ++i) destinations += R"(,"GpioSrc9")";
  destinations += "]";
  // The cost 7.9 reaches the driver as 7 and inversionNeeded becomes the seed's inversion flag.
  // calculateIgnoresReservations under required sets flag 1. The unknown optional flag and the
  // extra member "x" cause no error.
  ra_.calculateRoute(session_, R"([{"terminal":"High","cost":7.9,"constraints":{"inversionNeeded":true,"other":3}}])",
                     destinations.c_str(),
                     R"({"required":{"calculateIgnoresReservations":true},"optional":{"unknownFlag":true},"x":{}})",
                     &out.p, &status);
  ASSERT_EQ(status.code, 0) << status.detail();
  const kxsim::SimRouteRequest request = routing_->lastRequest();
  EXPECT_EQ(request.capacity, 24u);
  // The unknown name is sent as id 0; it does not fail the request.
  EXPECT_EQ(request.destinations.front(), 0u);
  EXPECT_EQ(request.seedCosts, std::vector<uint32_t>{7});
  EXPECT_EQ(request.seedInversions, std::vector<uint8_t>{1});
  EXPECT_EQ(request.flags, 1u);
  Json list = parse(out.str());
  ASSERT_TRUE(cJSON_IsArray(list.get()));
  ASSERT_EQ(cJSON_GetArraySize(list.get()), 12);
  // All 12 destinations come back as records, and the first has an empty destination name.
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetArrayItem(list.get(), 0), "destination")->valuestring, "");
  const cJSON* constraints = cJSON_GetObjectItem(cJSON_GetArrayItem(list.get(), 1), "constraints");
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(constraints, "inversionNeeded")));
}

TEST_F(RouteRequest, RecordsTheDriverDidNotWriteAreZero) {
  // The driver reports two routes but writes only one record. The second record is handed out
  // zero-filled: ticket 0 and an empty destination.
  routing_->overrideRouteCount(2);
  Status status;
  Text out;
  ra_.calculateRoute(session_, kSeed, R"(["PXI_Trig1"])", "{}", &out.p, &status);
  ASSERT_EQ(status.code, 0);
  Json list = parse(out.str());
  ASSERT_EQ(cJSON_GetArraySize(list.get()), 2);
  const cJSON* second = cJSON_GetArrayItem(list.get(), 1);
  EXPECT_EQ(cJSON_GetObjectItem(second, "ticket")->valuedouble, 0);
  EXPECT_STREQ(cJSON_GetObjectItem(second, "destination")->valuestring, "");
}

// Requests that cannot give a route are answered "[]" and 0 without asking the driver.
TEST_F(RouteRequest, NothingToAskGivesAnEmptyList) {
  struct Case {
    const char* name;
    const char* seeds;
    const char* destinations;
    const char* modifiers;
  } cases[] = {
      {"no seeds", "[]", R"(["PXI_Trig0"])", "{}"},
      {"no destinations", kSeed, "[]", "{}"},
      {"seeds not an array", "{}", R"(["PXI_Trig0"])", "{}"},
      {"unknown required boolean", kSeed, R"(["PXI_Trig0"])", R"({"required":{"unknownFlag":false}})"},
      {"unknown required string", kSeed, R"(["PXI_Trig0"])", R"({"required":{"mode":"fast"}})"},
  };
  // An unknown required modifier, boolean or string, makes the request unanswerable rather than
  // invalid. An unknown required number is an input error instead, as in InputErrors below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A nonzero result word shows that the 0 returned comes from the early answer, not from the
    // driver.
    routing_->setResultWord(5);
    Status status;
    Text out;
    EXPECT_EQ(ra_.calculateRoute(session_, c.seeds, c.destinations, c.modifiers, &out.p, &status), 0u);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(out.str(), "[]");
  }
  EXPECT_EQ(routing_->calculationCount(), 0u);
}

TEST_F(RouteRequest, DriverFailureHandsOutAnEmptyListAndReportsIt) {
  // A driver failure also returns 0 and passes the driver's code through to status. Unlike input
  // errors, it still sets the list to "[]".
  sim_.injectDriverCode(0x80, 1, -50150);
  Status status;
  Text out;
  EXPECT_EQ(ra_.calculateRoute(session_, kSeed, R"(["PXI_Trig0"])", "{}", &out.p, &status), 0u);
  EXPECT_EQ(status.code, -50150);
  EXPECT_EQ(out.str(), "[]");
}

// Every input error: -52005, the message under "kxroco_debug", the offending text under
// "json" (as JSON when it is valid JSON, else as a string), *out untouched, no driver call.
TEST_F(RouteRequest, InputErrors) {
  struct Case {
    const char* seeds;
    const char* destinations;
    const char* modifiers;
    const char* message;    // "kxroco_debug" text, or its "msg"
    const char* jsonText;   // expected "json" member printed by cJSON; NULL: none
    // Set when the offending text is not valid JSON, so the detail holds that text as a string.
    bool jsonIsString;
  } cases[] = {
      {R"([5])", "[]", "{}", "seed must be an object", nullptr, false},
      {R"([{"terminal":1,"cost":1,"constraints":{}}])", "[]", "{}", "terminal name must be a string",
       R"({"terminal":1,"cost":1,"constraints":{}})", false},
      {R"([{"terminal":"High","srcDeviceToken":2,"cost":1,"constraints":{}}])", "[]", "{}",
       "srcDeviceToken name must be a string", R"({"terminal":"High","srcDeviceToken":2,"cost":1,"constraints":{}})",
       false},
      {R"([{"terminal":"High","cost":"1","constraints":{}}])", "[]", "{}", "cost must be a number",
       R"({"terminal":"High","cost":"1","constraints":{}})", false},
      {R"([{"cost":1,"constraints":{}}])", "[]", "{}", "terminal field missing", R"({"cost":1,"constraints":{}})",
       false},
      {R"([{"terminal":"High"}])", "[]", "{}", "cost field missing or invalid", R"({"terminal":"High"})", false},
      {R"([{"terminal":"High","cost":1}])", "[]", "{}", "constraints field missing", R"({"terminal":"High","cost":1})",
       false},
      {kSeed, R"(["PXI_Trig0",3])", "{}", "Terminals must be strings", R"(["PXI_Trig0",3])", false},
      // Not valid JSON: copied as a string, so the detail stays valid JSON.
      {kSeed, R"(["PXI_Trig0",3 "x)", "{}", "Terminals must be strings", R"(["PXI_Trig0",3 "x)", true},
      {kSeed, R"(["PXI_Trig0"])", R"({"required":{},"limit":4})", "modifiers type must be object",
       R"({"required":{},"limit":4})", false},
      {kSeed, R"(["PXI_Trig0"])", R"({"required":{"retries":3}})", "Required route modifier has unrecognized type",
       nullptr, false},
  };
  // Several cases pair a bad seed with an empty destination list. Seeds are checked before the
  // empty-request answer, which would otherwise give "[]" with status 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Status status;
    Text out;
    EXPECT_EQ(ra_.calculateRoute(session_, c.seeds, c.destinations, c.modifiers, &out.p, &status), 0u);
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(out.p, nullptr);
    Json detail = parse(status.detail());
    ASSERT_NE(detail, nullptr) << status.detail();
    const cJSON* debug = cJSON_GetObjectItem(detail.get(), "kxroco_debug");
    ASSERT_NE(debug, nullptr) << status.detail();
    // A case without offending text puts the message itself in kxroco_debug as a string, instead
    // of an object holding msg and json.
    if (c.jsonText == nullptr) {
      ASSERT_TRUE(cJSON_IsString(debug)) << status.detail();
      EXPECT_STREQ(debug->valuestring, c.message);
      continue;
    }
    EXPECT_STREQ(cJSON_GetObjectItem(debug, "msg")->valuestring, c.message);
    const cJSON* json = cJSON_GetObjectItem(debug, "json");
    ASSERT_NE(json, nullptr);
    if (c.jsonIsString) {
      ASSERT_TRUE(cJSON_IsString(json));
      EXPECT_STREQ(json->valuestring, c.jsonText);
    } else {
      Json expected = parse(c.jsonText);
      // The parsed trees are compared, so the printed text's formatting does not matter, only its
      // structure and values.
      EXPECT_TRUE(cJSON_Compare(json, expected.get(), true)) << status.detail();
    }
  }
  EXPECT_EQ(routing_->calculationCount(), 0u);
}

TEST_F(RouteRequest, ConstraintOfTheWrongKind) {
  Status status;
  Text out;
  ra_.calculateRoute(session_, R"([{"terminal":"High","cost":1,"constraints":{"inversionNeeded":1}}])",
                     R"(["PXI_Trig0"])", "{}", &out.p, &status);
  EXPECT_EQ(status.code, -52005);
  Json detail = parse(status.detail());
  const cJSON* debug = cJSON_GetObjectItem(detail.get(), "kxroco_debug");
  ASSERT_NE(debug, nullptr) << status.detail();
  // A constraint of the wrong kind gets its own detail shape: msg, the constraint's name, and the
  // expected and actual types as numbers.
  EXPECT_STREQ(cJSON_GetObjectItem(debug, "msg")->valuestring, "Unexpected constraint type");
  EXPECT_STREQ(cJSON_GetObjectItem(debug, "constraint")->valuestring, "inversionNeeded");
  EXPECT_EQ(cJSON_GetObjectItem(debug, "expected_type")->valuedouble, 2);
  EXPECT_EQ(cJSON_GetObjectItem(debug, "actual_type")->valuedouble, 3);
}

TEST_F(RouteRequest, ConstraintsThatAreNoObjectCountAsPresent) {
  // A constraints member that is a string or null passes the presence check, and the request
  // succeeds.
  for (const char* seeds : {R"([{"terminal":"High","cost":1,"constraints":"none"}])",
                            R"([{"terminal":"High","cost":1,"constraints":null}])"}) {
    Status status;
    Text out;
    ra_.calculateRoute(session_, seeds, R"(["PXI_Trig0"])", "{}", &out.p, &status);
    EXPECT_EQ(status.code, 0) << seeds << status.detail();
  }
}

}  // namespace
