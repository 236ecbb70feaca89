// Calibration folder names and paths. The relocation library stand-in is linked in, so the
// shared state directory can be moved; each test sets its answer before the first lookup
// (every test runs in a process of its own).
#include "module/rfplat/CalibrationPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/error/Exception.h"
#include "standins/relocations/RelocationsControl.h"

namespace {

using kx7402hal::makeCalibrationFilePath;
using kx7402hal::makeProductIdFolderName;
using kx7402hal::makeSerialNumberFolderName;

// The folder is "PIDx" plus uppercase hex of at least four digits, with no upper limit. A negative
// ID prints as its 32-bit pattern: -1 gives FFFFFFFF and INT32_MIN gives 80000000.
TEST(CalibrationPaths, ProductIdFolderNames) {
  const struct {
    int32_t pid;
    const char* folder;
  } cases[] = {
      {0, "PIDx0000"},        {0xA, "PIDx000A"},           {31412, "PIDx7AB4"},  {0xFFFF, "PIDxFFFF"},
      {0x12345, "PIDx12345"}, {INT32_MAX, "PIDx7FFFFFFF"}, {-1, "PIDxFFFFFFFF"}, {INT32_MIN, "PIDx80000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(makeProductIdFolderName(c.pid), c.folder) << c.pid;
}

// Serials are left-padded with zeros to eight characters, and longer ones are kept whole. NULL
// gives the empty string, which the path builder then refuses.
TEST(CalibrationPaths, SerialNumberFolderNames) {
  const struct {
    const char* serial;
    const char* folder;
  } cases[] = {
      {nullptr, ""},           {"", "00000000"},         {"1234", "00001234"},
      {"01B2C3D", "001B2C3D"}, {"12345678", "12345678"}, {"123456789", "123456789"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(makeSerialNumberFolderName(c.serial), c.folder) << (c.serial ? c.serial : "NULL");
}

// The path is the shared state directory, then kxmqt/calfiles, the PID folder and the two parts:
// 31412 becomes PIDx7AB4.
TEST(CalibrationPaths, PathLiesBelowTheRelocatedSharedStateDirectory) {
  kxrelocsim::reset();
  kxrelocsim::setAnswer("sharedstatedir", 1, "/srv/state");
  EXPECT_EQ(makeCalibrationFilePath(31412, "RevA", "Common"),
            "/srv/state/kxmqt/calfiles/PIDx7AB4/RevA/Common");
  EXPECT_EQ(makeCalibrationFilePath(0, "RevA", makeSerialNumberFolderName("1234")),
            "/srv/state/kxmqt/calfiles/PIDx0000/RevA/00001234");
  EXPECT_EQ(makeCalibrationFilePath(0x12345, "RevA", "A-1.2"),
            "/srv/state/kxmqt/calfiles/PIDx12345/RevA/A-1.2");
}

// With no relocation answer set, the directory is /var/lib.
TEST(CalibrationPaths, DefaultSharedStateDirectory) {
  kxrelocsim::reset();
  EXPECT_EQ(makeCalibrationFilePath(1, "RevA", "Common"), "/var/lib/kxmqt/calfiles/PIDx0001/RevA/Common");
}

TEST(CalibrationPaths, SharedStateDirectoryWithTrailingSlashGetsNoSecondOne) {
  kxrelocsim::reset();
  kxrelocsim::setAnswer("sharedstatedir", 1, "/srv/state/");
  EXPECT_EQ(makeCalibrationFilePath(1, "RevA", "Common"), "/srv/state/kxmqt/calfiles/PIDx0001/RevA/Common");
}

// A serial number comes from the driver: whatever it holds must not lead out of the folder.
TEST(CalibrationPaths, PartsThatAreNoPlainFolderNameAreRefused) {
  // Each part must be a plain folder name. The test refuses "..", ".", anything with a slash, any
  // "..", even inside "12..34", an empty part and an embedded NUL, whether in the first part or
  // the second.
  kxrelocsim::reset();
  const struct {
    std::string part1;
    std::string part2;
  } cases[] = {
      {"RevA", ".."},
      {"RevA", "."},
      {"RevA", "../../etc"},
      {"RevA", makeSerialNumberFolderName("/../x")},  // "000/../x"
      {"RevA", makeSerialNumberFolderName("../../../../etc")},
      {"RevA", "a/b"},
      {"RevA", "/etc"},
      {"RevA", "12..34"},
      {"RevA", ""},
      {"RevA", makeSerialNumberFolderName(nullptr)},
      {"RevA", std::string("0000\0/..", 8)},
      {"..", "Common"},
      {"", "Common"},
      {"Rev/A", "Common"},
  };
  // An accepted path is a failure. A refusal must carry -52005 and a status JSON naming
  // makeCalibrationFilePath.
  for (const auto& c : cases) {
    try {
      const std::string path = makeCalibrationFilePath(31412, c.part1, c.part2);
      ADD_FAILURE() << "accepted: " << path;
    } catch (const kxerr::Exception& error) {
      EXPECT_EQ(error.status.code, -52005) << c.part1 << " | " << c.part2;
      ASSERT_NE(error.status.json, nullptr);
      EXPECT_NE(std::string(error.status.json).find("\"makeCalibrationFilePath\""), std::string::npos)
          << error.status.json;
    }
  }
}

// A failed relocation lookup (answer -1) is thrown as -52006 instead of falling back to a default
// directory.
TEST(CalibrationPaths, FailedSharedStateLookupIsThrown) {
  kxrelocsim::reset();
  kxrelocsim::setAnswer("prefixdir", -1);
  try {
    makeCalibrationFilePath(1, "RevA", "Common");
    ADD_FAILURE() << "no exception";
  } catch (const kxerr::Exception& error) {
    EXPECT_EQ(error.status.code, -52006);
  }
}

}  // namespace
