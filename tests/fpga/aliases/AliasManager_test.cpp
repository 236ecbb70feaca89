// Alias rules and conflicts through the whole alias stack over two simulated devices, and
// the cached aliases when the file cannot be written.
#include "fpga/aliases/AliasManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fpga/aliases/AliasSupport.h"
#include "fpga/aliases/PluginAliasStack.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/error/Exception.h"

namespace {

using kxaliastest::kTokenA;
using kxaliastest::kTokenB;
using kxfpgatest::discoveryCodeOf;

// A token that no simulated device has, so an alias stored under it belongs to an absent device;
// the "alias of an absent device" case expects this token as the conflicting one.
const std::string kGhost = "Model=KX PXIe-7402;PCISlotPath=gone";

// Builds a whole version-1 alias file whose "devices" object holds `members` verbatim; callers
// pass comma-joined entry() strings, and an empty string gives an empty devices object.
std::string fileWith(const std::string& members) {
  return "{\n\t\"version\":\t1,\n\t\"oldest_compatible_version\":\t1,\n\t\"devices\":\t{" + members + "}\n}";
}
// One "devices" member that maps `token` to an object with a string "alias"; nothing is escaped,
// so neither argument may hold a quote or a backslash.
std::string entry(const std::string& token, const std::string& alias) {
  return "\"" + token + "\":{\"alias\":\"" + alias + "\"}";
}

using kxaliastest::AliasStackFixture;

// Each case writes its own file, builds a fresh stack over it, calls setAlias on device A once,
// then checks the thrown code, the reported conflicting token, whether the file bytes changed, and
// A's and B's aliases both in the file and in the manager's cache.
TEST_F(AliasStackFixture, AliasRules) {
  // Which device setAlias must report in `conflicting`; kNobody expects the empty string.
  enum Who { kNobody, kA, kB, kGhostDevice };
  struct Case {
    const char* what;
    std::string stored;  // the file's devices members before the call
    std::string alias;
    // Passed through as setAlias's mode; the two "stored alias of another" cases differ only here:
    // 0 leaves B's "shared" in place and writes nothing, while 1 moves the alias to A and rewrites
    // the file.
    int32_t mode;
    int32_t code;
    Who conflicting;
    // Whether the file text differs after the call, so a no-op such as setting "x" over a stored
    // "x" must not rewrite it.
    bool written;
    std::string aliasA, aliasB;  // afterwards, in the cache and in the file
  } cases[] = {
      {"letters, digits, _ and -", "", "my_dev-1", 0, 0, kNobody, true, "my_dev-1", ""},
      {"longer than a reserved name", "", "HOSTS", 0, 0, kNobody, true, "HOSTS", ""},
      {"space", "", "my dev", 0, -63180, kNobody, false, "", ""},
      {"dot", "", "a.b", 0, -63180, kNobody, false, "", ""},
      {"slash", "", "a/b", 0, -63180, kNobody, false, "", ""},
      {"non-ASCII byte", "", "caf\xC3\xA9", 0, -63180, kNobody, false, "", ""},
      {"HOST", "", "HOST", 0, -63180, kNobody, false, "", ""},
      {"null in other case", "", "nUlL", 0, -63180, kNobody, false, "", ""},
      {"same alias again", entry(kTokenA, "x"), "x", 0, 0, kNobody, false, "x", ""},
      {"empty removes", entry(kTokenA, "x"), "", 0, 0, kNobody, true, "", ""},
      {"empty without alias", entry(kTokenA, ""), "", 0, 0, kNobody, false, "", ""},
      {"own default name removes", entry(kTokenA, "x"), "PXI1Slot2", 0, 0, kNobody, true, "", ""},
      {"stored alias of another, mode 0", entry(kTokenB, "shared"), "SHARED", 0, 0, kB, false, "", "shared"},
      {"stored alias of another, mode 1", entry(kTokenB, "shared"), "SHARED", 1, 0, kB, true, "SHARED", ""},
      {"default name of another", "", "pxi1slot3", 0, 0, kB, false, "", ""},
      {"own alias in other case", entry(kTokenA, "mine"), "MINE", 0, 0, kNobody, true, "MINE", ""},
      {"alias of an absent device", entry(kGhost, "ghost"), "Ghost", 0, 0, kGhostDevice, false, "", ""},
      {"entry without alias", "\"" + kGhost + "\":{}", "zzz", 0, -52006, kNobody, false, "", ""},
      {"alias not a string", "\"" + kTokenB + "\":{\"alias\":5}", "q", 0, -52004, kNobody, false, "",
       "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is written before build() so that the new stack loads it.
    writeAliasFile(fileWith(c.stored));
    build();
    kxzel::AliasManagerCommon& aliases = stack_->aliasManager();
    // Read after build(), so only a write made by setAlias itself counts as `written`.
    const std::string before = readAliasFile();
    // Seeded with a non-empty value so that the check below proves setAlias overwrote it, even
    // with "" when nobody conflicts.
    std::string conflicting = "stale";
    EXPECT_EQ(discoveryCodeOf([&] { aliases.setAlias(deviceA_, c.alias, c.mode, conflicting); }), c.code);
    const std::string after = readAliasFile();
    // `conflicting` is checked only for calls that returned; the table uses code 0 for them.
    if (c.code == 0) {
      const std::string expected = c.conflicting == kA             ? kTokenA
                                   : c.conflicting == kB           ? kTokenB
                                   : c.conflicting == kGhostDevice ? kGhost
                                                                   : "";
      EXPECT_EQ(conflicting, expected);
    }
    EXPECT_EQ(after != before, c.written);
    EXPECT_EQ(kxaliastest::aliasInText(after, kTokenA), c.aliasA);
    EXPECT_EQ(kxaliastest::aliasInText(after, kTokenB), c.aliasB);
    EXPECT_EQ(aliases.getAlias(deviceA_), c.aliasA);
    if (c.aliasB != "<none>") {
      EXPECT_EQ(aliases.getAlias(deviceB_), c.aliasB);
    }
    // Drops the stack before the next case writes its file, so every case loads from its own file.
    stack_.reset();
  }
}

// ---- cached aliases and a failing write ----

class FailingCommitter : public kxzel::IAutoLockingAliasStorageDataCommitter {
 public:
  // Holds its own copy of the data and a writable table over that copy, so setAlias edits only the
  // copy; data_ is declared before table_, so it is built before the table that refers to it.
  explicit FailingCommitter(const kxjsonconfig::ConfigurationData& data)
      : data_(data), table_(kxzel::AliasStorageDataJsonconfig::writable(data_)) {}
  kxzel::IAliasStorageData& getAliasStorageData() override { return *table_; }
  // Throws every time, so every setAlias through this committer fails at the commit step, after
  // the table copy was edited.
  void commit() override { kxerr::throwAtSite(-52012, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_endOfData)); }

 private:
  kxjsonconfig::ConfigurationData data_;
  std::shared_ptr<kxzel::AliasStorageDataJsonconfig> table_;
};

// A storage whose file cannot be written.
class UnwritableStorage : public kxzel::IAliasStorage {
 public:
  explicit UnwritableStorage(std::unique_ptr<kxjsonconfig::ConfigurationData> data)
      : data_(std::move(data)) {}
  void addChangeListener(kxzel::IChangeNotificationHandler*) override {}
  void removeChangeListener(kxzel::IChangeNotificationHandler*) override {}
  // Each read gets a read-only table over a fresh clone of data_, so edits made by a committer to
  // its own copy never reach readers.
  std::shared_ptr<kxzel::IAliasStorageData> getAliasStorageData() override {
    return kxzel::AliasStorageDataJsonconfig::readOnly(data_->clone());
  }
  std::shared_ptr<kxzel::IAutoLockingAliasStorageDataCommitter> getAutoLockingCommitter() override {
    // Every committer copies the current data_; data_ itself is never changed.
    return std::make_shared<FailingCommitter>(*data_);
  }

 private:
  std::unique_ptr<kxjsonconfig::ConfigurationData> data_;
};

// After a failed commit the manager must still report the aliases that are stored, for a new
// alias, a removal and a mode-1 takeover alike.
TEST(AliasCache, FailedWriteKeepsTheStoredAliases) {
  // No device is present and there is no attribute provider; the file holds "old" for A and
  // "taken" for B.
  UnwritableStorage storage(
      kxaliastest::dataOf(fileWith(entry(kTokenA, "old") + "," + entry(kTokenB, "taken")), {}, nullptr));
  kxzel::AliasConflicterAliasesInStorage conflicter;
  kxzel::AliasManagerCommon manager(storage, conflicter);
  kxzel::DeviceInfo a;
  a.persistentToken = kTokenA;
  kxzel::DeviceInfo b;
  b.persistentToken = kTokenB;
  struct Case {
    const char* what;
    std::string alias;
    int32_t mode;
  } cases[] = {{"new alias", "new", 0}, {"removal", "", 0}, {"taken over", "taken", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string conflicting;
    // Every case must end with the commit's code, even a removal or a takeover of B's alias.
    EXPECT_EQ(discoveryCodeOf([&] { manager.setAlias(a, c.alias, c.mode, conflicting); }), -52012);
    EXPECT_EQ(manager.getAlias(a), "old");
    // B keeps "taken" even after the mode-1 case tried to move it to A.
    EXPECT_EQ(manager.getAlias(b), "taken");
  }
}

}  // namespace
