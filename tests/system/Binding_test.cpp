// The binding of the 32 families from a loaded HAL library: which entries each library
// fills, what the binding statuses name, and how the cache loads each file once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/error/Exception.h"
#include "system/binding/HALResources.h"

using rfvrkresources::ResourceFactory;

namespace {

// One family's outcome: entries bound, and the name the binding status gives ("" when 0).
struct FamilyBinding {
  size_t entries = 0;
  size_t bound = 0;
  int32_t code = 0;
  std::string firstMissing;
  std::set<std::string> missing;
};

std::string detailOf(const kxerr_Status& status) { return status.json != nullptr ? status.json : ""; }

template <class Table>
FamilyBinding outcome(const ResourceFactory::HALResources::Family<Table>& family) {
  FamilyBinding out;
  out.entries = Table::kEntryCount;
  for (size_t i = 0; i < Table::kEntryCount; ++i) {
    if (const_cast<Table&>(family.table).entries()[i] != nullptr) {
      ++out.bound;
    } else {
      out.missing.insert(Table::kNames[i]);
    }
  }
  out.code = family.status.code;
  const std::string detail = detailOf(family.status);
  const std::string key = "\"kxdynlib_symbol\":\"";
  const size_t at = detail.find(key);
  if (at != std::string::npos) {
    out.firstMissing = detail.substr(at + key.size(), detail.find('"', at + key.size()) - at - key.size());
  }
  return out;
}

std::map<std::string, FamilyBinding> outcomes(const ResourceFactory::HALResources& r) {
  std::map<std::string, FamilyBinding> out;
#define KXTEST_OUTCOME(key, ns, Table, Interface, NAMES, alsoModule) out[#key] = outcome(r.key);
  KXSYS_FAMILIES(KXTEST_OUTCOME)
#undef KXTEST_OUTCOME
  return out;
}

const std::string kStandins = KXTEST_STANDIN_ROOT;

// What a library leaves unbound: family -> the names it lacks (all names: the family is absent).
struct LibraryRow {
  const char* what;
  std::string file;
  std::map<std::string, std::set<std::string>> missing;  // families not listed are complete
  bool othersAbsent;  // families not listed have no entry at all
};

std::set<std::string> allNamesOf(const std::string& key) {
  std::set<std::string> out;
#define KXTEST_NAME(name) names.insert(#name);
#define KXTEST_NAMES(k, ns, Table, Interface, NAMES, alsoModule) \
  if (key == #k) {                                               \
    std::set<std::string>& names = out;                          \
    NAMES(KXTEST_NAME)                                           \
  }
  KXSYS_FAMILIES(KXTEST_NAMES)
#undef KXTEST_NAMES
#undef KXTEST_NAME
  return out;
}

// Without othersAbsent, `missing` lists the families with missing names (an empty set: the
// whole family); with it, the families the library has, with the names they lack (an empty
// set: none), every other family being absent.
void expectBinding(const LibraryRow& row) {
  SCOPED_TRACE(row.what);
  std::shared_ptr<ResourceFactory::HALResources> r = ResourceFactory::getHALResources(row.file);
  ASSERT_NE(r->handle(), nullptr);
  size_t total = 0;
  for (const auto& [key, got] : outcomes(*r)) {
    SCOPED_TRACE(key);
    total += got.entries;
    std::set<std::string> expected;
    auto listed = row.missing.find(key);
    if (row.othersAbsent) {
      expected = listed != row.missing.end() ? listed->second : allNamesOf(key);
    } else if (listed != row.missing.end()) {
      expected = listed->second.empty() ? allNamesOf(key) : listed->second;
    }
    EXPECT_EQ(got.missing, expected);
    EXPECT_EQ(got.bound + got.missing.size(), got.entries);
    if (expected.empty()) {
      EXPECT_EQ(got.code, 0);
      EXPECT_EQ(got.firstMissing, "");
    } else {
      EXPECT_EQ(got.code, -52005);
      EXPECT_EQ(expected.count(got.firstMissing), 1u) << got.firstMissing;
    }
  }
  EXPECT_EQ(total, 444u);
}

}  // namespace

// The status names the first missing entry in table order (not in name order).
TEST(Binding, StatusNamesFirstMissingEntryInTableOrder) {
  struct Row {
    const char* file;
    const char* family;
    const char* firstMissing;
  } rows[] = {
      {"libkx7402hal.so", "rfplat", "rfplat_readPartitionTable"},
      {"libkx7402hal.so", "trig", "trig_open"},
      {"libkx7402hal.so", "fetchHal", "fetchHal_open"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    auto got = outcomes(*ResourceFactory::getHALResources(row.file));
    EXPECT_EQ(got[row.family].firstMissing, row.firstMissing);
    EXPECT_EQ(got[row.family].code, -52005);
  }
}

TEST(Binding, BasebandStandinFillsEveryTable) {
  expectBinding({"baseband stand-in", "libkx6906hal.so", {}, false});
}

// The real LO/IF module HAL: ten full tables, the RF platform without its seven older
// partition entries, the other 21 empty.
TEST(Binding, LoIfModuleFillsItsElevenFamilies) {
  expectBinding({"LO/IF module", "libkx7402hal.so",
                 {{"device", {}}, {"listmode", {}}, {"LOConfigV1", {}}, {"da", {}}, {"BasecardConfigV1", {}},
                  {"RFConfigV1", {}}, {"selfcal", {}}, {"routinghal", {}}, {"reservation", {}}, {"settingsHal", {}},
                  {"rfplat",
                   {"rfplat_readPartitionTable", "rfplat_getPartitionSize", "rfplat_readPartition",
                    "rfplat_writePartition", "rfplat_createPartition", "rfplat_deletePartition",
                    "rfplat_resizePartition"}}},
                 true});
  std::shared_ptr<ResourceFactory::HALResources> r = ResourceFactory::getHALResources("libkx7402hal.so");
  // The "2" and older forms are separate entries.
  EXPECT_TRUE(r->rfplat.table.has_rfplat_readPartition2());
  EXPECT_FALSE(r->rfplat.table.has_rfplat_readPartition());
}

TEST(Binding, VariantsLeaveExactlyTheirMissingNamesUnbound) {
  // One library per process: each variant is its own test run (GTEST filter by parameter
  // would not help, the file names share a soname). Here the two-missing variant.
  expectBinding({"wgen_initiate and wgen_abort missing", kStandins + "/modulehal-two-missing/libkx6906hal.so",
                 {{"wgen", {"wgen_initiate", "wgen_abort"}}}, false});
  auto got = outcomes(*ResourceFactory::getHALResources(kStandins + "/modulehal-two-missing/libkx6906hal.so"));
  EXPECT_EQ(got["wgen"].firstMissing, "wgen_initiate");
}

TEST(Binding, WholeFamilyMissing) {
  expectBinding({"trig_ absent", kStandins + "/modulehal-no-trig/libkx6906hal.so", {{"trig", {}}}, false});
  auto got = outcomes(*ResourceFactory::getHALResources(kStandins + "/modulehal-no-trig/libkx6906hal.so"));
  EXPECT_EQ(got["trig"].firstMissing, "trig_open");
}

// One load per file name: later requests share the binding set; another name reaching the
// same file gets its own.
TEST(Binding, CacheLoadsOncePerFileName) {
  auto first = ResourceFactory::getHALResources("libkx6906hal.so");
  auto second = ResourceFactory::getHALResources("libkx6906hal.so");
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first.use_count(), 3);  // the cache's and ours
  auto other = ResourceFactory::getHALResources(kStandins + "/lib/libkx6906hal.so");
  EXPECT_NE(other.get(), first.get());
  EXPECT_EQ(other->handle(), first->handle());
}

// A file that cannot be loaded throws -52005 naming it; nothing is cached, so the next
// request tries again and succeeds once the file is there.
TEST(Binding, FailedLoadIsRetried) {
  char folder[] = "/tmp/kxbindXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/libkx6906hal.so";
  try {
    ResourceFactory::getHALResources(file);
    FAIL() << "loaded a missing file";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52005);
    const std::string detail = e.status.json != nullptr ? e.status.json : "";
    EXPECT_NE(detail.find("\"path\":\"" + file + "\""), std::string::npos) << detail;
    EXPECT_NE(detail.find("failed to kxdynlib_load library"), std::string::npos) << detail;
  }
  ASSERT_EQ(symlink((kStandins + "/lib/libkx6906hal.so").c_str(), file.c_str()), 0);
  EXPECT_NE(ResourceFactory::getHALResources(file)->handle(), nullptr);
  unlink(file.c_str());
  rmdir(folder);
}
