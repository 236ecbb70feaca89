// The alias file's document: tokens of the present devices, version and format rules, the
// merge with present devices, change sets, and what bad files leave behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "fpga/aliases/AliasAttributeProvider.h"
#include "fpga/aliases/AliasStorage.h"
#include "fpga/aliases/AliasSupport.h"
#include "fpga/aliases/PersistentTokenGenerator.h"
#include "fpga/aliases/SynchronizedConfiguration.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/base/LockableFile.h"
#include "platform/error/Exception.h"
#include "platform/error/Trace.h"

namespace {

using kxaliastest::AliasFileFixture;
using kxaliastest::kAliasFile;
using kxaliastest::kTokenA;
using kxaliastest::kTokenB;
using kxfpgatest::discoveryCodeOf;
using kxfpgatest::SimFpgaProperties;

// Chassis or slot value meaning not known. The token rows expect a device with either value to
// fall back to a PCISlotPath token.
constexpr uint32_t kNone = 0xFFFFFFFFu;
const std::string kSlotPath = "0000:00:1c.0/0000:03:00.0";

// Builds the query library from a status. A status already holding -52005 is how the rows below
// get "query library absent". The status is released once the library exists.
std::unique_ptr<kxzel::QPxiLibrary> bindLibrary(bool available) {
  kxerr_Status status = kxerr::freshStatus();
  if (!available) status.code = -52005;
  auto library = std::make_unique<kxzel::QPxiLibrary>(status);
  kxerr::releaseStatus(status);
  return library;
}

// Collects every traced text into one string. The test clears it before use and puts the previous
// sink back afterwards.
std::string traced;
void captureTrace(const char* text) { traced += text; }

// ---- tokens ----

using TokenFixture = kxfpgatest::DiscoveryFixture;

// Each row builds one simulated device and checks that the token iterator and the device manager
// give it the same token. The token is Model plus Chassis and Slot when the query library places
// the device, and Model plus PCISlotPath otherwise. An unlisted subsystem ID still yields a token,
// with "Unknown device" as the model.
TEST(AliasTokens, IteratorTokensAgreeWithTheDeviceManager) {
  struct Case {
    const char* what;
    bool library;
    uint32_t chassis, slot, subsystem;
    std::string slotPath;
    std::string token;
  } cases[] = {
      {"placed", true, 1, 2, 0x7A37, kSlotPath, "Model=KX PXIe-7402;Chassis=1;Slot=2"},
      {"query library absent", false, 1, 2, 0x7A37, kSlotPath, "Model=KX PXIe-7402;PCISlotPath=" + kSlotPath},
      {"chassis unknown", true, kNone, 2, 0x7A37, kSlotPath, "Model=KX PXIe-7402;PCISlotPath=" + kSlotPath},
      {"slot unknown", true, 1, kNone, 0x7A37, kSlotPath, "Model=KX PXIe-7402;PCISlotPath=" + kSlotPath},
      {"model not listed", true, 4, 7, 0x1234, kSlotPath, "Model=Unknown device;Chassis=4;Slot=7"},
      {"model not listed, PCI", false, 4, 7, 0x1234, kSlotPath,
       "Model=Unknown device;PCISlotPath=" + kSlotPath},
      {"empty slot path", false, 1, 2, 0x7A37, "", "Model=KX PXIe-7402;PCISlotPath="},
      {"session refused", true, 1, 2, 0x7A37, kSlotPath, "Model=KX PXIe-7402;PCISlotPath=" + kSlotPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kxsim::SimDriver sim;
    ASSERT_TRUE(kxsim::interposerReached());
    kxqpxisim::reset();
    SimFpgaProperties p;
    p.subsystemId = c.subsystem;
    p.slotPath = c.slotPath;
    kxfpgatest::addFpgaDevice(sim, "dev0", p);
    kxqpxisim::addDevice(p.bus, p.device, p.function, c.chassis, c.slot);
    // Every attempt to open a PXI session fails, so chassis and slot cannot be read even though
    // the library is present; the token falls back to the slot path.
    if (std::string(c.what) == "session refused")
      kxqpxisim::kit().program("kxqpxi_openPXISession", -1074, kxstandin::kEveryCall);
    auto library = bindLibrary(c.library);
    auto& identifier = atomiczelhal::PciModelNameIdentifierCodegen::instance();

    kxzel::PersistentTokenGeneratorPxi generator(&identifier, library.get());
    kxzel::DeviceIteratorFactoryCustomPersistentToken factory(kxzel::kFpgaInterfaceClass, &generator);
    std::unique_ptr<kxjsonconfig::DeviceIteratorInterface> iterator(factory.createIterator());
    ASSERT_FALSE(iterator->isEnd());
    EXPECT_EQ(iterator->getPersistentToken(), c.token);

    kxzel::PxiDeviceManager manager(kxzel::kFpgaInterfaceClass);
    manager.setPxiFields(&identifier, library.get());
    manager.refresh();
    kxzel::DeviceInfoList devices;
    uint64_t generation = 0;
    manager.getDevices(devices, generation);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->persistentToken, c.token);

    // The single device ends the iteration after one step.
    iterator->next();
    EXPECT_TRUE(iterator->isEnd());
    iterator.reset();
  }
  // Clears the simulated query library's devices and programmed failures so later tests start
  // empty.
  kxqpxisim::reset();
}

// With no device, the bus iterator starts at its end. Once a device exists, its PCI token needs
// the subsystem vendor ID and revision bus properties. With both set, the token is
// PCI:VEN_…&DEV_…&SUBSYS_…&REV_… followed by a slash and the slot path.
TEST_F(TokenFixture, BusTokenAndNoDevice) {
  {
    kxjsonconfig::internal::APALDeviceIteratorFactoryForBus<kxjsonconfig::internal::APALDeviceIteratorPCI>
        factory(kxzel::kFpgaInterfaceClass);
    std::unique_ptr<kxjsonconfig::DeviceIteratorInterface> none(factory.createIterator());
    EXPECT_TRUE(none->isEnd());
  }
  kxfpgatest::addFpgaDevice(sim_, "dev0");
  kxjsonconfig::internal::APALDeviceIteratorPCI iterator(kxzel::kFpgaInterfaceClass);
  ASSERT_FALSE(iterator.isEnd());
  // A property the device does not publish fails the token rather than leaving a field out.
  EXPECT_LT(discoveryCodeOf([&] { iterator.getPersistentToken(); }), 0);
  sim_.setBusProperty("dev0", "pciSubsystemVendorID", uint32_t{0x1E5B});
  sim_.setBusProperty("dev0", "pciRevision", uint32_t{0});
  EXPECT_EQ(iterator.getPersistentToken(), "PCI:VEN_1E5B&DEV_C4C4&SUBSYS_1E5B7A37&REV_00/" + kSlotPath);
}

// ---- version and format rules ----

class ConfigurationFileFixture : public AliasFileFixture {
 protected:
  // Loads the file as the plug-in does (no devices present); the code of a failure.
  int32_t load() {
    kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
    kxaliastest::ScriptedIterator none({});
    // The Configuration is built and destroyed inside the lambda, so any exception raised while
    // loading becomes the returned code.
    return discoveryCodeOf([&] { kxjsonconfig::Configuration configuration(file, &none, &provider_); });
  }
  // factory_ must stay declared before provider_: members are initialized in declaration order,
  // and provider_ is built from factory_.
  kxzel::AliasFactoryNone factory_;
  kxjsonconfig::AliasAttributeProvider provider_{factory_};
};

TEST_F(ConfigurationFileFixture, VersionAndFormatRules) {
  const std::string devices = "\"devices\":{\"" + kTokenA + "\":{\"alias\":\"keep\"}}";
  struct Case {
    const char* what;
    std::string text;
    int32_t code;
  } cases[] = {
      {"newer compatible version", "{\"version\":5,\"oldest_compatible_version\":1," + devices + "}", 0},
      {"oldest absent: version stands for it", "{\"version\":1," + devices + "}", 0},
      {"fraction dropped", "{\"version\":1.9," + devices + "}", 0},
      {"version 0", "{\"version\":0," + devices + "}", static_cast<int32_t>(0xBFFA917E)},
      {"version -0.5 reads as 0", "{\"version\":-0.5,\"oldest_compatible_version\":1," + devices + "}",
       static_cast<int32_t>(0xBFFA917E)},
      {"oldest compatible 2", "{\"version\":2,\"oldest_compatible_version\":2," + devices + "}",
       static_cast<int32_t>(0xBFFA917D)},
      {"version as a string", "{\"version\":\"1\"," + devices + "}", -52004},
      {"oldest as a string", "{\"version\":1,\"oldest_compatible_version\":\"1\"," + devices + "}", -52004},
      {"version missing", "{" + devices + "}", -52006},
      {"white space only", " \n\t", -52005},
      {"not JSON", "{\"version\":1,", -52005},
      {"an array", "[1]", -52004},
      {"a number", "7", -52004},
      {"devices missing", "{\"version\":1}", -52006},
      {"devices an array", "{\"version\":1,\"devices\":[]}", -52004},
      {"duplicate token", "{\"version\":1,\"devices\":{\"" + kTokenA + "\":{},\"" + kTokenA + "\":{}}}",
       -52013},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAliasFile(c.text);
    EXPECT_EQ(load(), c.code);
    if (c.code != 0) {
      EXPECT_EQ(readAliasFile(), c.text);  // a bad file loses nothing
    } else {
      const std::string after = readAliasFile();
      kxjsonlh::JsonPtr document(cJSON_Parse(after.c_str()));
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(cJSON_GetObjectItem(document.get(), "version")->valuedouble, 1.0);
      EXPECT_EQ(cJSON_GetObjectItem(document.get(), "oldest_compatible_version")->valuedouble, 1.0);
      EXPECT_EQ(kxaliastest::aliasOf(document.get(), kTokenA), "keep");
    }
  }
}

// A version error is traced as fatal. Its JSON detail names the source file and lists the file
// version, supported version and oldest compatible version in that order.
TEST_F(ConfigurationFileFixture, VersionErrorsNameTheVersionsAndLoadFailuresAreTraced) {
  writeAliasFile("{\"version\":0,\"devices\":{}}");
  kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
  traced.clear();
  const kxapal_TraceSink previous = kxapal_traceSink;
  kxapal_traceSink = &captureTrace;
  std::string json;
  try {
    kxjsonconfig::Configuration configuration(file, nullptr, nullptr);
  } catch (const kxerr::Exception& error) {
    EXPECT_EQ(error.status.code, static_cast<int32_t>(0xBFFA917E));
    json = error.status.json != nullptr ? error.status.json : "";
  }
  kxapal_traceSink = previous;
  EXPECT_NE(traced.find("Fatal configuration error! "), std::string::npos) << traced;
  EXPECT_NE(json.find("ConfigurationHelper.cpp"), std::string::npos) << json;
  const size_t version = json.find("kUsageTypeFileVersion");
  const size_t supported = json.find("kUsageTypeSupportedVersion");
  const size_t oldest = json.find("kUsageTypeOldestCompatibleVersion");
  EXPECT_TRUE(version != std::string::npos && version < supported && supported < oldest) << json;

  // A version beyond 32 bits is a standard range error, not a code of ours.
  writeAliasFile("{\"version\":4294967296,\"devices\":{}}");
  // A version beyond 32 bits escapes as a std::exception. kxerr::ExceptionBase is caught first, so
  // only a standard error sets rangeError.
  bool rangeError = false;
  try {
    kxjsonconfig::Configuration configuration(file, nullptr, nullptr);
  } catch (const kxerr::ExceptionBase&) {
  } catch (const std::exception&) {
    rangeError = true;
  }
  EXPECT_TRUE(rangeError);
}

// umask 077 is set around the load, yet the new file has mode 0666: the create step sets the
// permissions whatever the process mask is. The file holds the default document in the formatted
// style, and the present device has an empty alias.
TEST_F(ConfigurationFileFixture, MissingFileIsCreatedForEveryoneAndGetsTheDefaultDocument) {
  const mode_t mask = umask(077);
  {
    kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
    kxaliastest::ScriptedIterator present({kTokenA});
    kxjsonconfig::Configuration configuration(file, &present, &provider_);
  }
  umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(sim_.hostPath(kAliasFile).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  const std::string text = readAliasFile();
  EXPECT_EQ(text.find("\"version\":\t1"), text.find("\"version\""));  // formatted by the printer
  EXPECT_EQ(kxaliastest::aliasInText(text, kTokenA), "");
}

// Opening a file in a folder that does not exist fails with -52006. The detail carries the open
// failure and a file-path entry.
TEST_F(ConfigurationFileFixture, MissingFolderFailsAfterItsAttempts) {
  int32_t code = 0;
  std::string json;
  try {
    kxjsonconfig::LockableFile file("/var/local/quorvex/MQT/KX-7402/absent/mqtzel.config", true, "kx7402hal");
  } catch (const kxerr::Exception& error) {
    code = error.status.code;
    json = error.status.json != nullptr ? error.status.json : "";
  }
  EXPECT_EQ(code, -52006);
  EXPECT_NE(json.find("Failed to open file"), std::string::npos);
  EXPECT_NE(json.find("kUsageTypeFilePath"), std::string::npos);
}

TEST_F(ConfigurationFileFixture, MergeOrderKeptMembersAndWritesOnlyOnChange) {
  // Compact text of a document equal to what the merge produces: read, not rewritten.
  const std::string same =
      "{\"version\":1,\"oldest_compatible_version\":1,\"devices\":{\"" + kTokenA + "\":{\"alias\":\"a\"}}}";
  writeAliasFile(same);
  {
    kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
    kxaliastest::ScriptedIterator present({kTokenA});
    kxjsonconfig::Configuration configuration(file, &present, &provider_);
  }
  EXPECT_EQ(readAliasFile(), same);

  // Absent devices keep their place first; present ones follow in enumeration order; extra
  // members of a device stay; "ALIAS" in other case counts as the alias; extra top-level
  // members go; a rewrite leaves nothing of a longer old text.
  const std::string padding(4000, ' ');
  writeAliasFile("{\"version\":1,\"extra\":true,\"devices\":{\"" + kTokenB +
                 "\":{\"ALIAS\":\"b\",\"color\":\"red\"},"
                 "\"gone\":{\"alias\":\"g\"}}}" +
                 padding);
  {
    kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
    kxaliastest::ScriptedIterator present({kTokenA, kTokenB});
    kxjsonconfig::Configuration configuration(file, &present, &provider_);
  }
  const std::string text = readAliasFile();
  kxjsonlh::JsonPtr document(cJSON_Parse(text.c_str()));
  ASSERT_NE(document, nullptr) << text;
  // None of the 4000 spaces of padding remains: the shorter new text replaces the whole old text.
  EXPECT_EQ(text.find(padding), std::string::npos);
  EXPECT_EQ(cJSON_GetObjectItem(document.get(), "extra"), nullptr);
  const cJSON* devices = cJSON_GetObjectItem(document.get(), "devices");
  std::vector<std::string> order;
  for (const cJSON* m = devices->child; m != nullptr; m = m->next) order.push_back(m->string);
  EXPECT_EQ(order, (std::vector<std::string>{"gone", kTokenA, kTokenB}));
  const cJSON* b = cJSON_GetObjectItem(devices, kTokenB.c_str());
  EXPECT_STREQ(cJSON_GetObjectItem(b, "alias")->valuestring, "b");
  EXPECT_STREQ(cJSON_GetObjectItem(b, "color")->valuestring, "red");
  // Exactly two members, alias and color: "ALIAS" was taken as the alias and stored as "alias",
  // not kept beside it.
  EXPECT_EQ(cJSON_GetArraySize(b), 2);
  EXPECT_EQ(kxaliastest::aliasOf(document.get(), kTokenA), "");
}

// After the constructor's write, each commit compares the data with the text it last wrote, not
// with what is on disk now. That is why the marker survives a commit with no change.
TEST_F(ConfigurationFileFixture, LaterCommitsCompareWithWhatWasWrittenLast) {
  writeAliasFile("{\"version\":1,\"devices\":{}}");
  kxjsonconfig::LockableFile file(kAliasFile, true, "kx7402hal");
  kxaliastest::ScriptedIterator present({kTokenA});
  kxjsonconfig::Configuration configuration(file, &present, &provider_);  // writes: a new device
  // Unchanged since that write: nothing is written (the marker stays).
  writeAliasFile("marker");
  configuration.commit();
  EXPECT_EQ(readAliasFile(), "marker");
  // A change far larger than the last text is written whole, as the library prints it.
  cJSON* entry = configuration.getData().getEntry(kTokenA)->getJson(kxjsonconfig::kPersistentAttributes);
  cJSON_ReplaceItemInObject(entry, "alias", cJSON_CreateString(std::string(5000, 'x').c_str()));
  configuration.commit();
  EXPECT_EQ(readAliasFile(), kxjsonlh::printFormatted(configuration.getData().getDocument()));
  writeAliasFile("marker");
  configuration.commit();
  EXPECT_EQ(readAliasFile(), "marker");
}

// The plug-in's own alias file: a failed write is the platform's record, a failed read this
// library's. Each row runs in a child: a write is made to fail by a file-size limit of 0.
using AliasStackFile = kxaliastest::AliasStackFixture;

// Each row runs in a death-test child so the file-size limit and the signal setting never reach
// the test process. Both rows expect -52012. The write failure names internal_vrk_hal24u as
// component, the read failure kx7402hal.
TEST_F(AliasStackFile, ErrorRecordsNameTheirComponents) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* what;
    std::function<void()> prepare;
    const char* comment;
    const char* component;
  };
  const Row rows[] = {
      {"write",
       [this] {
         writeAliasFile("");  // the default document is written at once
         // SIGXFSZ is ignored so that going past the limit makes the write fail instead of ending
         // the child.
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit none{0, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &none);
       },
       "Failed to flush file", "internal_vrk_hal24u"},
      {"read (over-size, refused unread)",
       [this] {
         writeAliasFile("");
         // One byte more than 16 MiB: the read is refused for its size before anything is read.
         ASSERT_EQ(::truncate(sim_.hostPath(kAliasFile).c_str(), (16 << 20) + 1), 0);
       },
       "Failed to read file", "kx7402hal"},
  };
  // Prints the code and detail of the failed start.
  auto start = [this](const Row& row) {
    row.prepare();
    try {
      build();
    } catch (const kxerr::Exception& error) {
      const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &any);  // the child's stderr is a file
      std::fprintf(stderr, "code %d %s\n", error.status.code, error.status.json ? error.status.json : "");
      // _Exit skips gtest's teardown in the child. Exit 0 means the start failed as the row
      // expects; exit 1 means it succeeded.
      std::_Exit(0);
    }
    std::_Exit(1);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EXIT(
        start(row), ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::HasSubstr("code -52012 "), ::testing::HasSubstr(row.comment),
                         ::testing::HasSubstr(std::string("\"component\":\"") + row.component + "\"")));
  }
}

// ---- tokens as keys ----

TEST(ConfigurationTokens, TokensDifferingOnlyInCaseAreSeparateEntries) {
  // The file is writable by everyone: a token in other letter case is another device, and
  // the merge of the present one must neither read nor delete the other's member.
  std::string lower = kTokenA;
  // Lower-cases every byte through unsigned char, which keeps tolower defined for bytes above 127.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const std::string text = "{\"version\":1,\"devices\":{\"" + lower + "\":{\"alias\":\"other\"},\"" +
                           kTokenA + "\":{\"alias\":\"mine\"}}}";
  kxzel::AliasFactoryNone factory;
  kxjsonconfig::AliasAttributeProvider provider(factory);
  auto data = kxaliastest::dataOf(text, {kTokenA}, &provider);
  // Two entries: token keys are compared case-sensitively.
  ASSERT_EQ(data->entries().size(), 2u);
  EXPECT_EQ(data->getEntry(lower)->getStringAttribute("alias", 1).value(), "other");
  EXPECT_EQ(data->getEntry(kTokenA)->getStringAttribute("alias", 1).value(), "mine");
  const cJSON* document = data->getDocument();
  EXPECT_EQ(kxaliastest::aliasOf(document, lower), "other");
  EXPECT_EQ(kxaliastest::aliasOf(document, kTokenA), "mine");
  // Such a document equals its own copy: a load would otherwise rewrite it on every change
  // event, and each rewrite would cause the next.
  EXPECT_TRUE(kxjsonlh::equals(document, kxjsonlh::duplicate(document).get()));
  // So does one whose device object repeats a member name.
  kxjsonlh::JsonPtr repeated(cJSON_Parse("{\"devices\":{\"t\":{\"x\":[1],\"x\":[2]}}}"));
  // Both members named "x" must survive the copy for the comparison to hold.
  EXPECT_TRUE(kxjsonlh::equals(repeated.get(), kxjsonlh::duplicate(repeated.get()).get()));
  // Copies rebuild both entries over their own members.
  kxjsonconfig::ConfigurationData copy(*data);
  EXPECT_EQ(copy.getEntry(lower)->getStringAttribute("alias", 1).value(), "other");
  copy.removeEntry(kTokenA);
  EXPECT_EQ(copy.getEntry(lower)->getStringAttribute("alias", 1).value(), "other");
  // Once removed, the token is unknown: removing it or looking it up again raises 0xBFFA917F, and
  // the lower-case entry stays as it was.
  EXPECT_EQ(discoveryCodeOf([&] { copy.removeEntry(kTokenA); }), static_cast<int32_t>(0xBFFA917F));
  EXPECT_EQ(discoveryCodeOf([&] { copy.getEntry(kTokenA); }), static_cast<int32_t>(0xBFFA917F));
}

// ---- change sets ----

TEST(ConfigurationChanges, DiffKinds) {
  // Kind 1 lists added tokens, 2 removed ones and 3 tokens whose alias changed, each sorted by
  // token. Member order in the document does not count, as the first row shows. Alias comparison
  // is case-sensitive, so "y" against "Y" is a change.
  auto doc = [](const std::string& members) { return "{\"version\":1,\"devices\":{" + members + "}}"; };
  auto member = [](const std::string& token, const std::string& alias) {
    return "\"" + token + "\":{\"alias\":\"" + alias + "\"}";
  };
  struct Case {
    const char* what;
    std::string before, after;
    kxjsonconfig::ChangeSet expected;
  } cases[] = {
      {"nothing changed",
       doc(member("b", "x") + "," + member("a", "y")),
       doc(member("a", "y") + "," + member("b", "x")),
       {}},
      {"added, in token order",
       doc(member("m", "")),
       doc(member("z", "") + "," + member("m", "") + "," + member("c", "")),
       {{1, {"c", "z"}}}},
      {"removed", doc(member("c", "") + "," + member("a", "")), doc(""), {{2, {"a", "c"}}}},
      {"alias changed",
       doc(member("a", "x") + "," + member("b", "y")),
       doc(member("a", "x") + "," + member("b", "Y")),
       {{3, {"b"}}}},
      {"all kinds",
       doc(member("a", "x") + "," + member("b", "y")),
       doc(member("b", "z") + "," + member("c", "")),
       {{1, {"c"}}, {2, {"a"}}, {3, {"b"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = kxaliastest::dataOf(c.before, {}, nullptr);
    auto after = kxaliastest::dataOf(c.after, {}, nullptr);
    EXPECT_EQ(kxjsonconfig::diffConfigurations(*before, *after), c.expected);
  }
  // mergeChangeSet adds the kinds that are new and appends tokens to kinds already present,
  // without removing repeats: "a" merged twice stays in the list twice.
  kxjsonconfig::ChangeSet into{{3, {"a"}}};
  kxjsonconfig::mergeChangeSet(into, {{1, {"b"}}, {3, {"a"}}});
  EXPECT_EQ(into, (kxjsonconfig::ChangeSet{{1, {"b"}}, {3, {"a", "a"}}}));
}

}  // namespace
