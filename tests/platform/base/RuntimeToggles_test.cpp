/*
 * Tests integer runtime toggles read from an INI settings file. The file's path is built from a
 * base directory, an optional company folder, a systemsettings folder, and a file name formed from
 * a prefix plus a name. A shared SystemSettingsAccessor holds the loaded files and the registered
 * toggles. Each IntRuntimeToggles is initialised with the path parts, loads on the first getValue
 * or an explicit load, and caches values and the load outcome until reload or unload. A reader
 * stops acting once its own status or the accessor's holds an error. The fixture points the base
 * at a fresh temporary directory.
 */
#include "platform/base/RuntimeToggles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using runtime_toggles::IntRuntimeToggles;
using runtime_toggles::SystemSettingsAccessor;

// File sections are named by the prefix followed by this name, e.g.
// [kxrfUpperBoundValueOfThreadsInPool], as writeToggleValue builds them.
constexpr const char* kToggle = "UpperBoundValueOfThreadsInPool";

// A base directory in /tmp standing for /var/local.
class TogglesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kxtoggles.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    // Creates the company and systemsettings folders under the base, where the built path expects
    // the file.
    ASSERT_EQ(std::system(("mkdir -p '" + base_ + "/quorvex/systemsettings'").c_str()), 0);
  }
  void TearDown() override {
    if (!base_.empty()) std::system(("rm -rf '" + base_ + "'").c_str());
  }

  std::string file() const { return base_ + "/quorvex/systemsettings/kxrf_features.ini"; }
  // Binary mode passes leading marker bytes, embedded bytes and exact line endings to the parser
  // unchanged.
  void writeToggleFile(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  void writeToggleValue(const std::string& value) const {
    writeToggleFile(std::string("[kxrf") + kToggle + "]\nValue = " + value + "\n");
  }
  void init(IntRuntimeToggles& toggles, nKXAPALS100::tStatus& status) const {
    // Same as init, but with the base directory given explicitly, so every read stays inside the
    // temporary directory.
    toggles.initAt(base_.c_str(), "kxrf", "features.ini", "quorvex", status);
  }

  std::string base_;
};

TEST_F(TogglesTest, BuildsTheSettingsPathFromItsParts) {
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  init(toggles, status);
  toggles.load(status);
  // The accessor reports the path built by the last load through it; the second part of this test
  // overwrites it.
  EXPECT_STREQ(accessor.getSettingsPath(), file().c_str());

  // Without a company folder or prefix their separators are left out.
  IntRuntimeToggles bare(accessor);
  nKXAPALS100::tStatus loadStatus;
  bare.initAt(base_.c_str(), "", "features.ini", "", loadStatus);
  bare.load(loadStatus);
  // With both parts empty the path becomes base + /systemsettings_features.ini. No such file
  // exists, so the load returns the same code the missing-file test sees.
  EXPECT_EQ(std::string(accessor.getSettingsPath()), base_ + "/systemsettings_features.ini");
  EXPECT_EQ(loadStatus.code, -22);
}

TEST_F(TogglesTest, SystemReaderNamesTheFixedFile) {
  // Only the path is checked: whatever the machine has there is read, never written.
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  toggles.init("kxrf", "features.ini", "quorvex", status);
  toggles.load(status);
  EXPECT_STREQ(accessor.getSettingsPath(), "/var/local/quorvex/systemsettings/kxrf_features.ini");
}

TEST_F(TogglesTest, MissingFileReportsOnceAndGivesTheDefault) {
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  init(toggles, status);
  int value = 0;
  // The first getValue triggers the load. The missing file's code reaches the caller's status, and
  // the default comes back.
  toggles.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(status.code, -22);
  EXPECT_STREQ(status.component, "kx7402hal");

  // The default was cached and the failed load too: later reads stay silent, even
  // when the file appears.
  writeToggleValue("5");
  nKXAPALS100::tStatus second;
  value = 0;
  toggles.getValue(kToggle, -1, &value, second);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(second.code, 0);
}

TEST_F(TogglesTest, ReadsTheValueOrKeepsTheDefault) {
  struct Case {
    const char* name;
    std::string file;
    int value;
    int64_t code;
  };
  const std::string section = std::string("[kxrf") + kToggle + "]\n";
  // Rows cover plain and negative decimals and a padded header in another letter case behind
  // leading bytes. Rejected values (hex, trailing words, 2147483648, just past the 32-bit maximum)
  // keep the default with code 0. A blank quoted value, a missing key or section, and a UTF-16
  // file each give their own error code.
  const Case cases[] = {
      {"number", section + "Value = 4\n", 4, 0},
      {"negative", section + "Value = -7\n", -7, 0},
      {"other letter case", "\xEF\xBB\xBF[ KXRF" + std::string(kToggle) + " ]\nvalue=4\n", 4, 0},
      {"hex", section + "Value = 0x10\n", -1, 0},
      {"number and word", section + "Value = 4 threads\n", -1, 0},
      {"above int32", section + "Value = 2147483648\n", -1, 0},
      {"blank", section + "Value = \"  \"\n", -1, -52003},
      {"key absent", section + "Other = 4\n", -1, -52006},
      {"section absent", "[kxrfOther]\nValue = 4\n", -1, -52006},
      {"utf-16", "\xFF\xFE[\0k\0", -1, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeToggleFile(c.file);
    nKXAPALS100::tStatus status;
    // A fresh accessor per row keeps a file loaded in an earlier row from being reused.
    SystemSettingsAccessor accessor(status);
    IntRuntimeToggles toggles(accessor);
    init(toggles, status);
    int value = 0;
    toggles.getValue(kToggle, -1, &value, status);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(status.code, c.code);
  }
}

TEST_F(TogglesTest, SetValueWinsWithoutReadingTheFile) {
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  init(toggles, status);
  // A set value is served from the cache, so getValue never loads the file and the missing-file
  // code never appears.
  toggles.setValue(kToggle, 12, status);
  int value = 0;
  toggles.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(status.code, 0) << "the missing file was read";
}

TEST_F(TogglesTest, ReloadAndUnloadReadTheChangedFile) {
  writeToggleValue("4");
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles toggles(accessor);
  init(toggles, status);
  int value = 0;
  toggles.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 4);
  // Sets a toggle the file lacks, to see whether reload keeps it.
  toggles.setValue("Other", 1, status);

  writeToggleValue("8");
  toggles.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 4) << "cached until reload";
  // reload rereads the file and drops values set by setValue, so Other falls back to its default
  // afterwards.
  toggles.reload(status);
  toggles.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 8);
  toggles.getValue("Other", -1, &value, status);
  EXPECT_EQ(value, -1) << "the set value survived reload";
  EXPECT_EQ(status.code, -52006);  // no section for "Other" in the file

  writeToggleValue("9");
  nKXAPALS100::tStatus afterUnload;
  // After unload, the next getValue loads again and sees the latest file content.
  toggles.unload(afterUnload);
  toggles.getValue(kToggle, -1, &value, afterUnload);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(afterUnload.code, 0);

  // A reload that fails reports into the caller's status.
  ASSERT_EQ(unlink(file().c_str()), 0);
  nKXAPALS100::tStatus failed;
  toggles.reload(failed);
  // The missing-file code reaches the status passed to reload itself.
  EXPECT_EQ(failed.code, -22);
}

TEST_F(TogglesTest, ReadersShareTheLoadedFile) {
  writeToggleValue("3");
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  auto first = std::make_unique<IntRuntimeToggles>(accessor);
  IntRuntimeToggles second(accessor);
  init(*first, status);
  init(second, status);
  int value = 0;
  first->getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 3);
  // A second reader loading the same path keeps that loaded file in the accessor after first is
  // destroyed.
  second.load(status);

  // The file stays loaded for the second reader: a change is not seen.
  writeToggleValue("6");
  // Destroying first leaves the file loaded, because second still uses it.
  first.reset();
  second.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(rbtree_empty(accessor.getSettingsFiles()));

  // A reader leaving as the file's last user frees it.
  {
    IntRuntimeToggles third(accessor);
    init(third, status);
    // After third unloads, the accessor holds neither a loaded file nor a registered toggle. third
    // then loads again, and the block's end destroys it, emptying the file list once more.
    third.unload(status);
    EXPECT_TRUE(rbtree_empty(accessor.getSettingsFiles()));
    EXPECT_TRUE(rbtree_empty(accessor.getRegisteredToggles()));
    third.load(status);
  }
  EXPECT_TRUE(rbtree_empty(accessor.getSettingsFiles()));
}

TEST_F(TogglesTest, ErrorsStopTheReader) {
  nKXAPALS100::tStatus status;
  SystemSettingsAccessor accessor(status);
  IntRuntimeToggles noPrefix(accessor);
  noPrefix.initAt(base_.c_str(), "", "features.ini", "quorvex", status);
  int value = 0;
  // An empty prefix with a company folder makes getValue report -52005 and return the default.
  noPrefix.getValue(kToggle, -1, &value, status);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(status.code, -52005);

  nKXAPALS100::tStatus noName;
  IntRuntimeToggles named(accessor);
  init(named, noName);
  // A NULL toggle name is refused with the same code.
  named.getValue(nullptr, -1, &value, noName);
  EXPECT_EQ(noName.code, -52005);

  // An error already in the caller's status at init stops every later operation.
  writeToggleValue("4");
  nKXAPALS100::tStatus failed;
  // The error is set before init, so init copies it into the reader's own status.
  failed.setCode(-52008, "x", "y", 1);
  IntRuntimeToggles stopped(accessor);
  init(stopped, failed);
  EXPECT_EQ(stopped.ownStatus().code, -52008);
  nKXAPALS100::tStatus later;
  value = 0;
  stopped.getValue(kToggle, -1, &value, later);
  EXPECT_EQ(value, -1);
  stopped.setValue(kToggle, 5, later);
  stopped.reload(later);
  // A stopped reader neither reads, sets nor reloads, and writes nothing into the caller's fresh
  // status.
  EXPECT_EQ(later.code, 0);

  // So does an error of the shared accessor, which also reaches the caller.
  nKXAPALS100::tStatus broken;
  broken.setCode(-52000, "x", "y", 1);
  // The accessor's constructor takes the caller's existing error as its own status.
  SystemSettingsAccessor brokenAccessor(broken);
  EXPECT_EQ(brokenAccessor.getStatus()->code, -52000);
  nKXAPALS100::tStatus fresh;
  IntRuntimeToggles orphan(brokenAccessor);
  init(orphan, fresh);
  // init hands the accessor's error both to the caller and to the reader's own status.
  EXPECT_EQ(fresh.code, -52000);
  EXPECT_EQ(orphan.ownStatus().code, -52000);
}

}  // namespace
