// The error translator as the error-translation framework uses it: libkx7402hal loaded by
// name, "mxlator_kx7402HAL" created through the factory export, static descriptions through
// every fallback, dynamic descriptions of details written by the library's own writers, and
// the failures a caller can meet. The simulated driver points share.dir into a test folder.
#include <cjson/cJSON.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "TranslatorTestSupport.h"
#include "kxxlator.h"
#include "module/ModuleTestSupport.h"
#include "platform/error/JsonCursor.h"
#include "platform/error/Status.h"
#include "standins/driver/SimDriver.h"

using namespace kxxlatortest;

namespace {

// The factory matches names exactly and case-sensitively, as FactoryFindsOnlyExportedNamesExactly
// checks.
constexpr const char* kName = "mxlator_kx7402HAL";
// What the library registers as the Lua translator's registration info.
const std::string kSettings =
    "\"kxxlatorlua_settings\":{\"driverName\":\"kx7402HAL\",\"kxSharedErrorsDir\":\"$_kxShared32Dir/errors\","
    "\"PVErrorsDir\":\"$_kxShared32Dir/pverrors\"}";
// Selects the translator module "mxlator". Its folders are given through $_kxShared32Dir, which
// the host expands to the folder named in share.dir; SetUp points share.dir at the scratch folder.
const std::string kRegistrationInfo = "{\"kxxlatorlua_xlator\":\"mxlator\"," + kSettings + "}";

// Allocators the framework may pass: malloc, one that reports a failure, one that just
// gives NULL. The context counts the calls.
void* mallocAllocator(void*, size_t size, void* context, kxerr_Status*) {
  // Each allocator counts its calls through `context`, so tests can assert how many allocations a
  // call made: one for a success, none when the call fails before allocating.
  ++*static_cast<int*>(context);
  return malloc(size);
}
void* failingAllocator(void*, size_t, void* context, kxerr_Status* status) {
  ++*static_cast<int*>(context);
  // Reports its own code, -52000, which the translator must keep.
  kxerr_setCode(status, -52000);
  return nullptr;
}
// Returns NULL without touching the status, so the translator itself has to set -52000.
void* nullAllocator(void*, size_t, void* context, kxerr_Status*) {
  ++*static_cast<int*>(context);
  return nullptr;
}

// Owns a result from mallocAllocator and frees it. str() shows NULL as "<NULL>", which never
// equals an expected description.
struct Text {
  char* text = nullptr;
  ~Text() { free(text); }
  std::string str() const { return text != nullptr ? text : "<NULL>"; }
};

class TranslatorHarness : public ::testing::Test {
 protected:
  // share.dir is written before the library is opened or any translator is made, so every
  // $_kxShared32Dir inside them resolves into the scratch folder `shared_`.
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached()) << "calls would reach the real /etc";
    ASSERT_FALSE(shared_.path().empty());
    sim_.writeFile("/etc/quorvex/share/share.dir", shared_.path() + "\n");
    lib_ = kxmodtest::openDeliverable();
    ASSERT_NE(lib_, nullptr) << dlerror();
    // The factory is looked up by its exported name, the same way the framework finds it.
    create_ = reinterpret_cast<decltype(&kxxlator_exported_create)>(dlsym(lib_, "kxxlator_exported_create"));
    ASSERT_NE(create_, nullptr);
    writeErrorFiles();
  }
  void TearDown() override {
    // Every Owned translator is a local in a test body, so it is destroyed before TearDown. This
    // matters because destroy runs code inside the library, which dlclose unmaps.
    if (lib_ != nullptr) dlclose(lib_);
  }

  // The layout mirrors the fallback order: pverrors/<driverName>/<language>, then
  // errors/<language>, then errors itself. German holds codes 200 and 300; English holds 201, 301
  // and a code written as 0xBFFA8714; the neutral file holds 302.
  void writeErrorFiles() {
    for (const char* dir : {"errors", "errors/German", "errors/English", "pverrors", "pverrors/kx7402HAL",
                            "pverrors/kx7402HAL/German", "pverrors/kx7402HAL/English", "lua"})
      makeDir(shared_ / dir);
    writeText(shared_ / "pverrors/kx7402HAL/German/de.txt", errorFile(block("200", "pv german\n")));
    writeText(shared_ / "pverrors/kx7402HAL/English/en.txt", errorFile(block("201", "pv english\n")));
    writeText(shared_ / "errors/German/de.err", errorFile(block("300", "shared german\n")));
    writeText(shared_ / "errors/English/en.txt",
              errorFile(block("301", "shared english\n") + block("0xBFFA8714", "negative code\n")));
    writeText(shared_ / "errors/neutral.txt", errorFile(block("302", "shared neutral\n")));
  }

  // A thin wrapper around the factory export; `info` must stay alive for the duration of the call.
  kxxlator_Translator* create(const std::string& info, kxerr_Status& status, const char* name = kName) {
    return create_(name, info.c_str(), &status);
  }

  // Frees each translator through its own destroy entry; null is skipped.
  struct Destroy {
    void operator()(kxxlator_Translator* t) const {
      if (t != nullptr) t->destroy(t);
    }
  };
  using Owned = std::unique_ptr<kxxlator_Translator, Destroy>;

  // A translator made with the library's registration info. A failed create is reported here, but
  // the null result is still returned so the caller can assert on it.
  Owned standard() {
    OwnedStatus status;
    Owned t(create(kRegistrationInfo, status));
    EXPECT_EQ(status.code, 0) << status.text();
    return t;
  }

  // Returns the text, or "<NULL>" if the call failed. The language sits in the low byte of langAde
  // and the ADE index above it, so 0xF02 is language 2 with ADE 15.
  std::string staticDesc(kxxlator_Translator* t, int32_t code, uint32_t langAde) {
    OwnedStatus status;
    int calls = 0;
    Text text{t->getStaticDesc(t, code, langAde, mallocAllocator, &calls, &status)};
    EXPECT_EQ(status.code, 0) << status.text();
    return text.str();
  }

  kxsim::SimDriver sim_;
  ScratchDir shared_;
  void* lib_ = nullptr;
  decltype(&kxxlator_exported_create) create_ = nullptr;
};

TEST_F(TranslatorHarness, FactoryFindsOnlyExportedNamesExactly) {
  OwnedStatus status;
  Owned lua(create(kRegistrationInfo, status));
  ASSERT_NE(lua, nullptr) << status.text();
  EXPECT_EQ(status.code, 0);
  // The entry table is 32 bytes, and a dynamic-description entry is present.
  EXPECT_EQ(lua->structSize, 32u);
  EXPECT_NE(lua->getDynamicDesc, nullptr);

  struct NameCase {
    const char* name;
    const char* why;
  };
  const NameCase unknown[] = {
      {"kxxlator_default", "only in the built-in list"},
      {"MXLATOR_KX7402HAL", "names compare case-sensitively"},
      {"mxlator_kx7402HAL ", "names compare exactly"},
  };
  for (const NameCase& c : unknown) {
    SCOPED_TRACE(c.why);
    OwnedStatus failed;
    // The registration info "{}" appears verbatim in the failure detail, next to the name that was
    // asked for.
    EXPECT_EQ(create_(c.name, "{}", &failed), nullptr);
    EXPECT_EQ(failed.code, -52005);
    EXPECT_NE(
        failed.text().find(std::string("\"kxxlator_debug\":{\"kxxlator_exported\":\"could not find xlator\","
                                       "\"name\":\"") +
                           c.name + "\",\"registrationInfo\":\"{}\"}"),
        std::string::npos)
        << failed.text();
  }

  // An error on entry: nothing done, nothing written.
  OwnedStatus held;
  // A negative code on entry: the factory returns null and neither changes the code nor attaches
  // JSON.
  held.code = -1;
  EXPECT_EQ(create(kRegistrationInfo, held), nullptr);
  EXPECT_EQ(held.code, -1);
  EXPECT_EQ(held.json, nullptr);
  // A warning on entry: the call proceeds, and a failure replaces the warning.
  OwnedStatus warned;
  warned.code = 7;
  // A warning (code 7) does not block creation and is still there afterwards; the failed create
  // just below replaces it with -52005.
  Owned again(create(kRegistrationInfo, warned));
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(warned.code, 7);
  EXPECT_EQ(create_("nosuch", "{}", &warned), nullptr);
  EXPECT_EQ(warned.code, -52005);
}

// Each case is placed so that the earlier places lack the code. Language 1 ("French") has no
// folder, and here that counts as not found, unlike findDescriptionInErrorsDir, where the same
// case fails. Language 9 is read as English.
TEST_F(TranslatorHarness, StaticDescriptionsFallBackInOrder) {
  Owned t = standard();
  ASSERT_NE(t, nullptr);
  struct StaticCase {
    const char* why;
    int32_t code;
    uint32_t langAde;
    const char* description;
  };
  const StaticCase cases[] = {
      {"driver's directory in the language", 200, 2, "pv german"},
      {"driver's directory in English", 201, 2, "pv english"},
      {"shared errors directory in the language", 300, 2, "shared german"},
      {"the ADE index plays no part", 300, 0xF02, "shared german"},
      {"shared errors directory itself", 302, 2, "shared neutral"},
      {"shared errors directory in English", 301, 2, "shared english"},
      {"language 9: English", 301, 9, "shared english"},
      {"a missing language directory counts as nothing found", 300, 1, "Error description not found"},
      {"a negative code written in hexadecimal", static_cast<int32_t>(0xBFFA8714u), 0, "negative code"},
      {"nothing anywhere", 999, 2, "Error description not found"},
  };
  for (const StaticCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(staticDesc(t.get(), c.code, c.langAde), c.description);
  }
}

TEST_F(TranslatorHarness, ErrorsTablesComeFirstAndMustBeUtf8) {
  writeText(shared_ / "lua/errors_eng.lua",
            "return { encoding = 'utf-8', getString = function(code) if code == 200 then return 'from table' "
            "end end }");
  writeText(shared_ / "lua/errors_fra.lua",
            "return { encoding = 'latin1', getString = function() return 'x' end }");
  OwnedStatus status;
  // Empty pieces are dropped, variables expanded and backslashes turned into slashes (so no
  // further '/' is added).
  Owned t(create("{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_path\":\";;$_kxShared32Dir/lua\\\\\"," +
                     kSettings + "}",
                 status));
  ASSERT_NE(t, nullptr) << status.text();
  // Code 200 is also in the German pverrors file, yet the table wins. Language 2 has no German
  // table, so the English one serves.
  EXPECT_EQ(staticDesc(t.get(), 200, 0), "from table");
  EXPECT_EQ(staticDesc(t.get(), 200, 2), "from table") << "English table when the language has none";
  // The table returns nil for 201, so the lookup falls back to the files.
  EXPECT_EQ(staticDesc(t.get(), 201, 2), "pv english") << "files when the table has no entry";

  OwnedStatus failed;
  int calls = 0;
  // Language 1 selects errors_fra.lua, whose latin1 encoding fails the call with -52003 and no
  // text.
  Text text{t->getStaticDesc(t.get(), 200, 1, mallocAllocator, &calls, &failed)};
  EXPECT_EQ(text.text, nullptr);
  EXPECT_EQ(failed.code, -52003);
  EXPECT_NE(failed.text().find("Unsupported encoding"), std::string::npos) << failed.text();
  // The status carries the traceback from the script's error handler.
  EXPECT_NE(failed.text().find("stack traceback"), std::string::npos) << "the error handler's traceback";
  EXPECT_NE(failed.text().find("\"kxxlatorlua_debug\":{\"debug\":\"failed to get static desc\"}"),
            std::string::npos);
}

// A detail as the library's error sites write it.
std::string libraryDetail() {
  // Builds a detail with the library's own writers: a site at this line, then ordered data with a
  // uint32 usage, a string usage, an elaboration, an empty entry, a comment, and a usage whose
  // value type is an enum.
  OwnedStatus status;
  kxerr_setCodeWithLocation(&status, -52005, KXERR_SITE("kx7402hal", kxapalerr_invalidParameter), nullptr);
  kxerr::JsonCursor items = kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal);
  items.addUsageUInt32("kUsageTypeAttributeId", 255)
      .addUsageString("kUsageTypeFilePath", "/var/x")
      .addElaboration("kUsageTypeDeviceType")
      .addEmpty();
  // A comment entry is left out of the description: the expected "dynamic" lists have no line for
  // it.
  items.openObject(nullptr).addString("type", "comment").addString("comment", "not shown").close();
  // In the standard translator no attribute table knows enum 0x1234, so the value stays "3".
  items.openObject(nullptr)
      .addString("type", "usage")
      .addString("usage", "kUsageTypeRequestedValue")
      .addInt("value", 3)
      .openObject("value_type")
      .addString("type", "enum")
      .addInt("id", 0x1234)
      .close()
      .close();
  return status.text();
}

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
// cJSON_Parse gives null on malformed text, so the pointer is null; the deleter frees the tree.
JsonPtr parse(const std::string& text) { return JsonPtr(cJSON_Parse(text.c_str()), &cJSON_Delete); }
std::string member(const cJSON* item, const char* name) {
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(item, name);
  // A missing or non-string member becomes "<absent>", which keeps it apart from an empty string.
  return cJSON_IsString(m) ? m->valuestring : "<absent>";
}
// The "dynamic" entries as "type|key|value" lines; the encoder's member order is its own.
std::vector<std::string> lines(const cJSON* array) {
  std::vector<std::string> out;
  const cJSON* entry = nullptr;
  // cJSON_ArrayForEach does nothing for a null array, so a missing array gives an empty list.
  cJSON_ArrayForEach(entry, array) {
    out.push_back(member(entry, "type") + "|" + member(entry, "key") + "|" + member(entry, "value"));
  }
  return out;
}

// Each language renders the same detail. The attribute id 255 becomes "0x000000FF", zero-padded to
// eight hex digits, and language 2 gives German terms. In 0x109, language 9 is read as English,
// and ADE 1 finds no driver table.
TEST_F(TranslatorHarness, DynamicDescriptionOfALibraryDetail) {
  Owned t = standard();
  ASSERT_NE(t, nullptr);
  const std::string detail = libraryDetail();
  struct LangCase {
    uint32_t langAde;
    std::vector<std::string> dynamic;
  };
  const LangCase cases[] = {
      {0,
       {"usage|Attribute|0x000000FF", "usage|File Path|/var/x", "elaboration|<absent>|Device Type",
        "empty|<absent>|<absent>", "usage|Requested Value|3"}},
      {2,
       {"usage|Attribut|0x000000FF", "usage|Dateipfad|/var/x", "elaboration|<absent>|Gerätetyp",
        "empty|<absent>|<absent>", "usage|Angeforderter Wert|3"}},
      {0x109,  // language 9 reads English; ADE 1 finds no driver table
       {"usage|Attribute|0x000000FF", "usage|File Path|/var/x", "elaboration|<absent>|Device Type",
        "empty|<absent>|<absent>", "usage|Requested Value|3"}},
  };
  for (const LangCase& c : cases) {
    SCOPED_TRACE(c.langAde);
    OwnedStatus status;
    int calls = 0;
    Text text{
        t->getDynamicDesc(t.get(), detail.c_str(), c.langAde, "json1", mallocAllocator, &calls, &status)};
    ASSERT_EQ(status.code, 0) << status.text();
    // Exactly one allocation: the finished result.
    EXPECT_EQ(calls, 1);
    JsonPtr result = parse(text.str());
    ASSERT_NE(result, nullptr) << text.str();
    EXPECT_EQ(lines(cJSON_GetObjectItem(result.get(), "dynamic")), c.dynamic) << text.str();
    const std::vector<std::string> debug = lines(cJSON_GetObjectItem(result.get(), "debug"));
    ASSERT_EQ(debug.size(), 4u) << text.str();
    EXPECT_EQ(debug[0], "usage|Component|kx7402hal");
    // The site records the file name without its folder.
    EXPECT_EQ(debug[1], "usage|File|TranslatorHarness_test.cpp");
    EXPECT_EQ(debug[2].rfind("usage|Line|", 0), 0u);
    // The fourth debug entry's value is itself JSON text: the rest of the site's members.
    JsonPtr rest = parse(member(cJSON_GetArrayItem(cJSON_GetObjectItem(result.get(), "debug"), 3), "value"));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(member(rest.get(), "translator"), kName);
    EXPECT_EQ(member(rest.get(), "error_constant"), "kxapalerr_invalidParameter");
    // translator_info was turned into the dynamic entries and is not repeated in the rest.
    EXPECT_EQ(cJSON_GetObjectItem(rest.get(), "translator_info"), nullptr);
  }
}

TEST_F(TranslatorHarness, DynamicDescriptionWithDriverAttributeTable) {
  // The driver's attribute table is found by id as eight upper-case hex digits: 255 is "000000FF"
  // (Gain), and the enum id 4660, or 0x1234, is "00001234" (Mode).
  writeText(shared_ / "lua/kx7402HAL_attributes_eng.lua",
            "return { encoding = 'utf-8', getAttribute = function(id)\n"
            "  if id == '00001234' then return { shortName = 'Mode', enums = { ['3'] = 'Fast' } } end\n"
            "  if id == '000000FF' then return { shortName = 'Gain', enums = {} } end end }");
  OwnedStatus status;
  Owned t(create(
      "{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_path\":\"$_kxShared32Dir/lua\"," + kSettings + "}",
      status));
  ASSERT_NE(t, nullptr) << status.text();
  const std::string detail =
      "{\"translator_info\":{\"ordered_data\":["
      "{\"type\":\"usage\",\"usage\":\"kUsageTypeAttributeId\",\"value\":[255,16],\"value_type\":\"uint32_"
      "t\"},"
      "{\"type\":\"usage\",\"usage\":\"kUsageTypeRequestedValue\",\"value\":[3,4],\"value_type\":{\"type\":"
      "\"enum\","
      "\"id\":4660}},"
      "{\"type\":\"usage\",\"usage\":\"kUsageTypeRequestedValue\",\"value\":4,\"value_type\":{\"type\":"
      "\"enum\","
      "\"id\":4660}},"
      "{\"type\":\"header\",\"usage\":\"no term\"},{\"type\":\"usage\",\"usage\":\"x\",\"value\":1,"
      "\"value_type\":{\"type\":\"bitfield\"}}]},\"extra\":1}";
  int calls = 0;
  // 0x100 is language 0 (English) with ADE 1.
  Text text{t->getDynamicDesc(t.get(), detail.c_str(), 0x100, "json1", mallocAllocator, &calls, &status)};
  ASSERT_EQ(status.code, 0) << status.text();
  JsonPtr result = parse(text.str());
  ASSERT_NE(result, nullptr);
  const cJSON* dynamic = cJSON_GetObjectItem(result.get(), "dynamic");
  // Five entries: the two array-valued usages, the scalar enum, the header, and the bitfield
  // usage.
  ASSERT_EQ(cJSON_GetArraySize(dynamic), 5) << text.str();
  auto values = [&](int i) {
    std::string joined;
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, cJSON_GetObjectItem(cJSON_GetArrayItem(dynamic, i), "value")) {
      joined += std::string(v->valuestring) + ",";
    }
    return joined;
  };
  // In [255,16], the first element becomes the attribute's short name and 16 is printed as
  // "0x00000010". In [3,4], 3 has an enum entry ("Fast") and 4 keeps its own text.
  EXPECT_EQ(values(0), "Gain,0x00000010,");
  EXPECT_EQ(values(1), "Fast,4,") << "an enum without an entry keeps the value's text";
  EXPECT_EQ(lines(dynamic)[2], "usage|Requested Value|4");
  EXPECT_EQ(lines(dynamic)[3], "header|<absent>|no term");
  EXPECT_EQ(lines(dynamic)[4], "usage|x|<absent>") << "another value type adds no value";
  const std::vector<std::string> debug = lines(cJSON_GetObjectItem(result.get(), "debug"));
  // Members outside translator_info come back in a single "rest_of_input_json" debug entry.
  EXPECT_EQ(debug, std::vector<std::string>{"usage|rest_of_input_json|{\"extra\":1}"});
}

// Every failure returns NULL with a -52029 or -52003 code, no allocation, and the script's debug
// message.
TEST_F(TranslatorHarness, DynamicDescriptionFailures) {
  Owned t = standard();
  ASSERT_NE(t, nullptr);
  const std::string detail = libraryDetail();
  struct FailCase {
    const char* why;
    const char* json;
    uint32_t langAde;
    const char* format;
    int32_t code;
  };
  // Only the "json1" format is accepted. ADE 4 and ADE 15, in the bits above the language byte,
  // have no name, and that also fails.
  const FailCase cases[] = {
      {"another format", detail.c_str(), 0, "json2", -52029},
      {"an empty format", detail.c_str(), 0, "", -52029},
      {"no format", detail.c_str(), 0, nullptr, -52029},
      {"text that is not JSON", "{\"a\":", 0, "json1", -52003},
      {"no text", nullptr, 0, "json1", -52003},
      {"JSON that is not an object", "5", 0, "json1", -52003},
      {"ADE 4 has no name", detail.c_str(), 0x400, "json1", -52003},
      {"ADE 15 has no name", detail.c_str(), 0xF00, "json1", -52003},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.why);
    OwnedStatus status;
    int calls = 0;
    EXPECT_EQ(t->getDynamicDesc(t.get(), c.json, c.langAde, c.format, mallocAllocator, &calls, &status),
              nullptr);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(status.text().find("\"kxxlatorlua_debug\":{\"debug\":\"failed to get dynamic desc\"}"),
              std::string::npos)
        << status.text();
  }
  // The translator stays usable after its script failed.
  EXPECT_EQ(staticDesc(t.get(), 300, 2), "shared german");
}

TEST_F(TranslatorHarness, CallerMemoryAndCallerStatus) {
  Owned t = standard();
  ASSERT_NE(t, nullptr);
  const std::string detail = libraryDetail();
  using Call = std::function<char*(kxxlator_Allocator, int*, kxerr_Status*)>;
  // Both entry points follow the same rules for allocators and the caller's status.
  const std::pair<const char*, Call> calls[] = {
      {"static", [&](kxxlator_Allocator a, int* n,
                     kxerr_Status* s) { return t->getStaticDesc(t.get(), 300, 2, a, n, s); }},
      {"dynamic",
       [&](kxxlator_Allocator a, int* n, kxerr_Status* s) {
         return t->getDynamicDesc(t.get(), detail.c_str(), 0, "json1", a, n, s);
       }},
  };
  for (const auto& [which, call] : calls) {
    SCOPED_TRACE(which);
    // The allocator's own failure stands.
    OwnedStatus failing;
    int n = 0;
    // The failing allocator is called once, and its own -52000 is what the caller sees.
    EXPECT_EQ(call(failingAllocator, &n, &failing), nullptr);
    EXPECT_EQ(failing.code, -52000);
    EXPECT_EQ(n, 1);
    // NULL without an error is memory exhaustion, never a copy through NULL.
    OwnedStatus silent;
    // NULL with no error set is still reported as -52000, and nothing is written through the
    // pointer.
    EXPECT_EQ(call(nullAllocator, &n, &silent), nullptr);
    EXPECT_EQ(silent.code, -52000);
    // An error on entry: no script, no allocation, nothing written.
    OwnedStatus held;
    held.code = -7;
    n = 0;
    // A negative code on entry: no script runs, the allocator is never called (n stays 0), and no
    // JSON is attached.
    EXPECT_EQ(call(mallocAllocator, &n, &held), nullptr);
    EXPECT_EQ(held.code, -7);
    EXPECT_EQ(held.json, nullptr);
    EXPECT_EQ(n, 0);
    // A warning on entry stays when the call succeeds.
    OwnedStatus warned;
    warned.code = 3;
    // A warning on entry survives a successful call unchanged.
    Text text{call(mallocAllocator, &n, &warned)};
    EXPECT_NE(text.text, nullptr);
    EXPECT_EQ(warned.code, 3);
  }
  // A warning is replaced by a failure.
  OwnedStatus warned;
  warned.code = 3;
  int n = 0;
  // "json9" is an unknown format, so its -52029 replaces the warning 3.
  EXPECT_EQ(t->getDynamicDesc(t.get(), detail.c_str(), 0, "json9", mallocAllocator, &n, &warned), nullptr);
  EXPECT_EQ(warned.code, -52029);
}

TEST_F(TranslatorHarness, SetUpFailures) {
  struct SetupCase {
    const char* why;
    const char* info;
  };
  // Each of these set-up problems fails the create with -52003, the "lua setupEnv failed" message
  // with the name, and an "internal_error" from api "lua".
  const SetupCase cases[] = {
      {"registration info that is not JSON", "{\"kxxlatorlua_xlator\":"},
      {"no registration info", nullptr},
      {"registration info that is no object", "42"},
      {"a translator module that does not exist", "{\"kxxlatorlua_xlator\":\"nosuch\"}"},
      {"a path piece whose variable has no end",
       "{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_path\":\"$x\"}"},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.why);
    OwnedStatus status;
    EXPECT_EQ(create_(kName, c.info, &status), nullptr);
    EXPECT_EQ(status.code, -52003);
    EXPECT_NE(status.text().find("\"debug\":\"lua setupEnv failed\",\"name\":\"mxlator_kx7402HAL\""),
              std::string::npos)
        << status.text();
    EXPECT_NE(status.text().find("\"internal_error\":{\"api\":\"lua\",\"code\":2,"), std::string::npos);
  }
}

// A translator module of the test's own calls the host's native functions; each case is a
// code of getStaticDesc, and a raised error comes back as "ERROR:" and its message.
TEST_F(TranslatorHarness, NativeFunctionsOfTheHost) {
  // A plain file inside the shared folder, given to the host by case 7.
  writeText(shared_ / "regular.txt", errorFile(block("1", "one\n")));
  // Case N is the code passed to getStaticDesc; pcall turns a raised error into "ERROR:" followed
  // by the message, so that error texts can be compared too.
  writeText(shared_ / "lua/probe.lua", R"(
local utils = require "kxxlatorluautils"
local shared = utils.lookupVariable("n", "_kxShared32Dir")
local cases = {
  function() return utils.expandPath("n", "$_kxShared32Dir/errors") end,
  function() return utils.expandPath("n", "a/$unknown/rest") end,
  function() return utils.expandPath("n", "a/$nosep") end,
  function() return utils.lookupVariable("n", "nosuch") end,
  function() return utils.convertLangToDir(5) end,
  function() return utils.convertLangToDir(6) end,
  function() return utils.findErrorDescriptionFromFile(shared .. "/regular.txt", 1) end,
  function() return utils.findErrorDescriptionFromDir(shared .. "/errors/German", 300) end,
  function() return utils.findErrorDescriptionFromErrorsDir(shared .. "/errors", 302, 2) end,
  function() return utils.findErrorDescriptionFromDir(shared .. "/errors/German", 1) == nil and "nil" end,
  function() return nil end,
  function() return kxmxl_unmapErrorCode(-5) end,
  function() return tostring(package.loadlib) .. #package.loaders .. package.cpath end,
  function() return utils.mbsToUtf8(0, {}) end,
  function() return utils.expandPath({}, "x") end,
  function() return tostring(require("stdint").u64(-1)) .. type(require("cjson").encode) .. type(lfs.dir) end,
}
return { getStaticDesc = function(code)
  local ok, r = pcall(cases[code])
  if ok then return r end
  return "ERROR:" .. tostring(r)
end }
)");
  OwnedStatus status;
  // No settings are given, only the path, so the probe module is found in the shared lua folder.
  Owned t(create("{\"kxxlatorlua_xlator\":\"probe\",\"kxxlatorlua_path\":\"$_kxShared32Dir/lua\"}", status));
  ASSERT_NE(t, nullptr) << status.text();
  const std::string root = shared_.path();
  // $_kxShared32Dir expands to the folder named in share.dir, here `root`.
  EXPECT_EQ(staticDesc(t.get(), 1, 0), root + "/errors");
  // The unknown variable expands to nothing, so "a/$unknown/rest" becomes "a//rest".
  EXPECT_EQ(staticDesc(t.get(), 2, 0), "a//rest") << "an unknown variable expands to nothing";
  // A variable with no separator after it raises an error whose text carries the "kxxlatordll"
  // detail and the error constant.
  const std::string noSeparator = staticDesc(t.get(), 3, 0);
  EXPECT_NE(noSeparator.find("\"kxxlatordll\":\"plugin dll path invalid\",\"dllPath\":\"a/$nosep\""),
            std::string::npos)
      << noSeparator;
  EXPECT_NE(noSeparator.find("kxapalerr_invalidParameter"), std::string::npos);
  // An unknown variable looks up as "".
  EXPECT_EQ(staticDesc(t.get(), 4, 0), "");
  // Index 5 is the last language; 6 raises "invalid language".
  EXPECT_EQ(staticDesc(t.get(), 5, 0), "ChineseS");
  EXPECT_NE(staticDesc(t.get(), 6, 0).find("invalid language"), std::string::npos);
  EXPECT_NE(staticDesc(t.get(), 7, 0).find("open dir failed"), std::string::npos);
  EXPECT_EQ(staticDesc(t.get(), 8, 0), "shared german");
  EXPECT_EQ(staticDesc(t.get(), 9, 0), "shared neutral");
  // The German folder has no code 1, so the host returns nil, and the script turns that into
  // "nil".
  EXPECT_EQ(staticDesc(t.get(), 10, 0), "nil");
  EXPECT_EQ(staticDesc(t.get(), 11, 0), "") << "a nil result is the empty text";
  EXPECT_EQ(staticDesc(t.get(), 12, 0), "-5");
  // tostring(nil) .. 2 .. "" gives "nil2": loadlib is absent, two loaders remain, and cpath is
  // empty.
  EXPECT_EQ(staticDesc(t.get(), 13, 0), "nil2") << "no loading of compiled modules";
  EXPECT_NE(staticDesc(t.get(), 14, 0).find("bad argument #2 to 'mbsToUtf8'"), std::string::npos);
  EXPECT_NE(staticDesc(t.get(), 15, 0).find("bad argument #1 to 'expandPath'"), std::string::npos);
  // u64(-1) wraps to 2^64-1, and both cjson.encode and lfs.dir are functions.
  EXPECT_EQ(staticDesc(t.get(), 16, 0), "18446744073709551615functionfunction");
}

// Scripts found on the path run with the process's rights: each is loaded only from a regular
// file and a folder that nobody but their owner (root or the effective user) can write, root's
// sticky folders aside; anything else fails the require, naming the file and the reason.
TEST_F(TranslatorHarness, ScriptsLoadOnlyWhereOthersCannotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files another owner needs root";
  // A uid that is neither root nor the effective user, which is root once the skip above has
  // passed.
  constexpr uid_t kOther = 65534;
  const std::string scripts = shared_ / "scripts";
  makeDir(scripts);
  // The script is written with a "#!" first line to show that such a line does not stop it from
  // loading.
  const std::string module = "#!/usr/bin/lua\nreturn 'loaded'\n";  // a first "#" line is skipped
  struct FolderCase {
    const char* folder;
    mode_t mode;
    uid_t owner;
  };
  // Only root's sticky folders are excepted: "sticky" (01777, root) loads, while "othersticky"
  // (the same mode, other owner) is refused, as are group-writable or world-writable folders and
  // folders with another owner.
  const FolderCase folders[] = {
      {"trusted", 0755, 0}, {"sticky", 01777, 0},           {"open", 0777, 0},
      {"group", 0775, 0},   {"othersticky", 01777, kOther}, {"other", 0755, kOther},
  };
  // Each folder becomes a ";"-separated piece of the path. The search for "nosuch" therefore
  // passes through every piece, including "open".
  std::string path = "$_kxShared32Dir/lua";
  for (const FolderCase& f : folders) {
    makeDir(scripts + "/" + f.folder, f.mode);
    writeText(scripts + "/" + f.folder + "/" + f.folder + ".lua", module);
    ASSERT_EQ(chown((scripts + "/" + f.folder).c_str(), f.owner, 0), 0);
    path += std::string(";$_kxShared32Dir/scripts/") + f.folder;
  }
  const std::string files = scripts + "/trusted";
  // Every file except "nested/deeper.lua" is in the trusted folder, so only the file's own mode,
  // owner or type can refuse it. The link refers to a file that loads, and it is still refused.
  writeText(files + "/groupfile.lua", module, 0664);
  writeText(files + "/worldfile.lua", module, 0646);
  writeText(files + "/otherfile.lua", module);
  ASSERT_EQ(chown((files + "/otherfile.lua").c_str(), kOther, 0), 0);
  ASSERT_EQ(symlink((files + "/trusted.lua").c_str(), (files + "/link.lua").c_str()), 0);
  ASSERT_EQ(mkfifo((files + "/fifo.lua").c_str(), 0644), 0);
  makeDir(files + "/folder.lua");
  makeDir(files + "/nested");
  writeText(files + "/nested/deeper.lua", module);

  struct RequireCase {
    const char* module;
    const char* file;    // below scripts/, or NULL when nothing is found
    const char* reason;  // NULL when it loads
  };
  // The position in this table decides the code: case i is required by code i+1.
  const RequireCase cases[] = {
      {"trusted", "trusted/trusted.lua", nullptr},
      {"sticky", "sticky/sticky.lua", nullptr},
      {"open", "open/open.lua", "others than its owner can write its folder"},
      {"group", "group/group.lua", "others than its owner can write its folder"},
      {"othersticky", "othersticky/othersticky.lua",
       "its folder belongs to neither root nor the effective user"},
      {"other", "other/other.lua", "its folder belongs to neither root nor the effective user"},
      {"groupfile", "trusted/groupfile.lua", "others than its owner can write it"},
      {"worldfile", "trusted/worldfile.lua", "others than its owner can write it"},
      {"otherfile", "trusted/otherfile.lua", "it belongs to neither root nor the effective user"},
      {"link", "trusted/link.lua", "it is not a regular file"},
      {"fifo", "trusted/fifo.lua", "it is not a regular file"},
      {"folder", "trusted/folder.lua", "it is not a regular file"},
      {"nested.deeper", "trusted/nested/deeper.lua", nullptr},
      {"nosuch", nullptr, nullptr},
  };
  std::string names;
  // Builds the Lua list in the same order as `cases`; Lua accepts the trailing comma.
  for (const RequireCase& c : cases) names += std::string("'") + c.module + "',";
  writeText(shared_ / "lua/probe.lua", "local names = {" + names + R"(}
return { getStaticDesc = function(code)
  local ok, r = pcall(require, names[code])
  if ok then return "ok:" .. tostring(r) end
  return "ERROR:" .. tostring(r)
end }
)");
  OwnedStatus status;
  Owned t(create("{\"kxxlatorlua_xlator\":\"probe\",\"kxxlatorlua_path\":\"" + path + "\"}", status));
  ASSERT_NE(t, nullptr) << status.text();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const RequireCase& c = cases[i];
    SCOPED_TRACE(c.module);
    // Lua arrays start at 1, hence i + 1.
    const std::string result = staticDesc(t.get(), static_cast<int32_t>(i + 1), 0);
    if (c.file == nullptr) {
      // Missing from a folder others can write is no refusal.
      EXPECT_NE(result.find("module 'nosuch' not found"), std::string::npos) << result;
      EXPECT_NE(result.find("no file '" + scripts + "/open/nosuch.lua'"), std::string::npos) << result;
    } else if (c.reason == nullptr) {
      EXPECT_EQ(result, "ok:loaded");
    } else {
      // The refusal names the module, the full file path and the reason, after a newline and a
      // tab.
      EXPECT_EQ(result, "ERROR:error loading module '" + std::string(c.module) + "' from file '" + scripts +
                            "/" + c.file + "':\n\trefused: " + c.reason);
    }
  }

  // The same refusal as the translator module fails the set-up as any failed load does, and
  // an errors table in such a folder counts as none.
  OwnedStatus refused;
  // Making the refused "open" module the translator fails the create like any failed load. In the
  // JSON detail, the newline and tab appear escaped.
  EXPECT_EQ(create("{\"kxxlatorlua_xlator\":\"open\",\"kxxlatorlua_path\":\"" + path + "\"}", refused),
            nullptr);
  EXPECT_EQ(refused.code, -52003);
  EXPECT_NE(refused.text().find("\"debug\":\"lua setupEnv failed\""), std::string::npos) << refused.text();
  EXPECT_NE(refused.text().find("open/open.lua':\\n\\trefused: others than its owner can write its folder"),
            std::string::npos)
      << refused.text();
  // This table would answer "planted" for every code, but since it sits in a writable folder it
  // counts as none, and 301 comes from the shared English file.
  writeText(scripts + "/open/errors_eng.lua",
            "return { encoding = 'utf-8', getString = function() return 'planted' end }");
  OwnedStatus standardStatus;
  Owned planted(
      create("{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_path\":\"$_kxShared32Dir/scripts/open\"," +
                 kSettings + "}",
             standardStatus));
  ASSERT_NE(planted, nullptr) << standardStatus.text();
  EXPECT_EQ(staticDesc(planted.get(), 301, 0), "shared english");
}

TEST_F(TranslatorHarness, DestroyOfNullDoesNothing) {
  Owned t = standard();
  ASSERT_NE(t, nullptr);
  // A null translator is ignored, and the Owned pointer still destroys `t` afterwards.
  t->destroy(nullptr);
}

}  // namespace
