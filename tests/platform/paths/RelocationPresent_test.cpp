// The relocation library stand-in is linked into this executable, so the product's dlopen
// by bare name finds it; each test sets the answers before the table is first built (every
// test runs in a process of its own).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error/Exception.h"
#include "platform/paths/Relocations.h"
#include "platform/paths/StandardPaths.h"
#include "standins/relocations/RelocationsControl.h"

namespace {

// The names come in table order, which is the order the queries are expected in.
std::vector<std::string> allNames() {
  std::vector<std::string> names;
  for (const auto& directory : kxsysq::kInstallationDirectories) names.push_back(directory.name);
  return names;
}

// A lookup result as text, with a failure shown as "<code>", so one comparison checks both cases.
std::string current(const kxsysq::RelocationTable& table, const char* name) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString value;
  table.lookup(name, value, status);
  const std::string text = status.code == 0 ? value.c_str() : "<" + std::to_string(status.code) + ">";
  kxerr::releaseStatus(status);
  return text;
}

TEST(RelocationPresent, AnswersAboveZeroReplaceDefaultsZeroKeepsThem) {
  kxrelocsim::reset();
  // An answer of 0 keeps the default, so bindir stays "/usr/bin". Any positive answer, 1 or 7,
  // replaces it.
  kxrelocsim::setAnswer("bindir", 0, "/ignored");
  kxrelocsim::setAnswer("libdir", 1, "/opt/q/lib");
  kxrelocsim::setAnswer("sharedstatedir", 7, "/srv/state");
  kxrelocsim::setAnswer("multiarchlibdir", 1, "/opt/q/lib/multi");

  kxerr_Status status = kxerr::freshStatus();
  const kxsysq::RelocationTable& table = kxsysq::getRelocationTable(status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(kxrelocsim::askedNames(), allNames());
  // Every query announces a 255-byte buffer.
  EXPECT_EQ(kxrelocsim::announcedSizes(), std::vector<int32_t>(kxsysq::kInstallationDirectoryCount, 255));

  EXPECT_EQ(current(table, "bindir"), "/usr/bin");
  EXPECT_EQ(current(table, "libdir"), "/opt/q/lib");
  EXPECT_EQ(current(table, "prefixdir"), "/usr");
  // -52008 is the code a lookup returns for a name the table lacks.
  EXPECT_EQ(current(table, "pkgdatadir"), "<-52008>");
  ASSERT_EQ(table.size(), kxsysq::kInstallationDirectoryCount);
  // Entry 4 is libdir: its default stays "/usr/lib" while its current value is relocated.
  EXPECT_STREQ(table.entry(4).defaultValue.c_str(), "/usr/lib");

  std::string sharedState;
  kxsysq::getSharedStateDir(sharedState);
  EXPECT_EQ(sharedState, "/srv/state");
  kxhtl::StatusString multiarch;
  kxsysq::expandMultiarchLibDir(multiarch, status);
  EXPECT_STREQ(multiarch.c_str(), "/opt/q/lib/multi");
  // The path variable expands to the same relocated value as the direct call.
  const kxsysq::PathVariable* variable = kxsysq::findPathVariable("_multiarchlibdir");
  ASSERT_NE(variable, nullptr);
  kxhtl::StatusString expanded;
  variable->expand(expanded, status);
  EXPECT_STREQ(expanded.c_str(), "/opt/q/lib/multi");
  EXPECT_EQ(status.code, 0);

  // Asked once per process, however often the table is used.
  EXPECT_EQ(kxrelocsim::askedNames().size(), kxsysq::kInstallationDirectoryCount);
  kxerr::releaseStatus(status);
}

// libdir is the fifth name. Its -1 ends the queries there and gives -52006. The four earlier
// answers are kept, and the rest keep their defaults.
TEST(RelocationPresent, NegativeAnswerStopsTheQuestionsAndFailsEveryLaterUse) {
  kxrelocsim::reset();
  kxrelocsim::setAnswer("prefixdir", 1, "/opt/q");
  kxrelocsim::setAnswer("execprefixdir", 1, "/opt/q/exec");
  kxrelocsim::setAnswer("bindir", 1, "/opt/q/bin");
  kxrelocsim::setAnswer("sbindir", 1, "/opt/q/sbin");
  kxrelocsim::setAnswer("libdir", -1);
  kxrelocsim::setAnswer("sharedstatedir", 1, "/never/asked");

  kxerr_Status status = kxerr::freshStatus();
  const kxsysq::RelocationTable& table = kxsysq::getRelocationTable(status);
  EXPECT_EQ(status.code, -52006);
  kxerr::releaseStatus(status);

  const std::vector<std::string> names = allNames();
  EXPECT_EQ(kxrelocsim::askedNames(), std::vector<std::string>(names.begin(), names.begin() + 5));
  const char* const answered[] = {"/opt/q", "/opt/q/exec", "/opt/q/bin", "/opt/q/sbin"};
  for (size_t i = 0; i < table.size(); ++i) {
    const char* expected = i < 4 ? answered[i] : kxsysq::kInstallationDirectories[i].value;
    EXPECT_STREQ(table.entry(i).currentValue.c_str(), expected) << table.entry(i).name.c_str();
  }

  // Every later use fails again with -52006: getSharedStateDir throws each time and clears its
  // output first, so "stale" never survives.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string sharedState = "stale";
    try {
      kxsysq::getSharedStateDir(sharedState);
      ADD_FAILURE() << "no exception";
    } catch (const kxerr::Exception& error) {
      EXPECT_EQ(error.status.code, -52006);
    }
    EXPECT_EQ(sharedState, "");
  }
  kxerr_Status later = kxerr::freshStatus();
  kxhtl::StatusString multiarch;
  kxsysq::expandMultiarchLibDir(multiarch, later);
  EXPECT_EQ(later.code, -52006);
  kxerr::releaseStatus(later);
}

// The unterminated answer is read up to the announced 255 bytes. The 400-character answer arrives
// as 254 characters, leaving room for a terminator.
TEST(RelocationPresent, AnswerWithoutTerminatorIsReadWithinTheBuffer) {
  kxrelocsim::reset();
  kxrelocsim::setUnterminatedAnswer("docdir", 'd');
  kxrelocsim::setAnswer("initddir", 1, std::string(400, 'i').c_str());  // cut by the stand-in to fit
  kxerr_Status status = kxerr::freshStatus();
  const kxsysq::RelocationTable& table = kxsysq::getRelocationTable(status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(current(table, "docdir"), std::string(255, 'd'));
  EXPECT_EQ(current(table, "initddir"), std::string(254, 'i'));
  kxerr::releaseStatus(status);
}

}  // namespace
