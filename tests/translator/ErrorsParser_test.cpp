// Error-description files: the parse of one file, the directory scan, the errors-directory
// lookup and the directory iterator beneath them.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "TranslatorTestSupport.h"
#include "standins/driver/SimDriver.h"
#include "translator/kxxlator/DirScan.h"
#include "translator/kxxlator/krErrorsParser.h"

using namespace kxxlatortest;
using kxxlator::krErrorsParser;

namespace {

// One input file and what findDescriptionInFile must leave behind: the description, the status
// code, and a fragment the status's JSON detail must contain; every case with code 0 passes
// nullptr, which skips the detail check.
struct FileCase {
  const char* name;
  std::string content;
  int32_t wanted;
  std::string description;  // expected result
  int32_t code;             // expected status code
  const char* detail;       // expected in the JSON detail, or nullptr
};

TEST(ErrorsParser, ParsesOneFileForOneCode) {
  // 2500 characters on one line, so that, as the case name says, a single line overruns the
  // parser's read buffer and must still come back joined into one description.
  const std::string longLine(2500, 'x');
  // Codes are read with C prefixes: "0x10" is 16 and "010" is 8, not 10. A code wider than 32 bits
  // never matches. For example, 0x1BFFA8714 is read over even though its low 32 bits equal the
  // wanted pattern, and the following block, whose decimal code gives the same pattern, is the one
  // found. Only the final CR LF of a body is removed.
  const FileCase cases[] = {
      {"plain block", errorFile(block("-52006", "Not found.\n")), -52006, "Not found.", 0, nullptr},
      {"first line ending in ?> is accepted",
       "<?xml version=\"1.0\"?>\n<kxdocument>\n" + block("7", "seven\n"), 7, "seven", 0, nullptr},
      {"markers in upper case",
       "<?XML VERSION=\"1.0\">\n<KXDOCUMENT>\n<KXERROR CODE=\"7\">\nseven\n</KXERROR>\n", 7, "seven", 0,
       nullptr},
      {"hexadecimal code", errorFile(block("0x10", "sixteen\n")), 16, "sixteen", 0, nullptr},
      {"octal code", errorFile(block("010", "eight\n")), 8, "eight", 0, nullptr},
      {"32-bit pattern of a negative code", errorFile(block("0xBFFA8714", "negative\n")),
       static_cast<int32_t>(0xBFFA8714u), "negative", 0, nullptr},
      {"a code over 32 bits matches nothing and is read over",
       errorFile(block("0x1BFFA8714", "too wide\n") + block("-1074100460", "exact\n")),
       static_cast<int32_t>(0xBFFA8714u), "exact", 0, nullptr},
      {"a code over 64 bits matches nothing", errorFile(block("99999999999999999999", "huge\n")), -1, "", 0,
       nullptr},
      {"inner CR LF kept, final one removed", errorFile(block("1", "one\r\ntwo\r\n")), 1, "one\r\ntwo", 0,
       nullptr},
      {"text after the code on the start line is not part of it",
       errorFile("<kxerror code=\"1\"> trailing words\nbody\n</kxerror>\n"), 1, "body", 0, nullptr},
      {"other blocks are read over", errorFile(block("1", "one\n") + block("2", "two\n")), 2, "two", 0,
       nullptr},
      {"first block of the code wins", errorFile(block("2", "first\n") + block("2", "second\n")), 2, "first",
       0, nullptr},
      {"a comment closed on its own line swallows up to the next closing line",
       errorFile("<kxcomment>note</kxcomment>\n" + block("1", "hidden\n") + "</kxcomment>\n" +
                 block("1", "shown\n")),
       1, "shown", 0, nullptr},
      {"a line longer than the buffer comes back whole", errorFile(block("1", longLine + "\n")), 1, longLine,
       0, nullptr},
      {"empty block: no description", errorFile(block("1", "")), 1, "", 0, nullptr},
      {"end of document ends the parse", errorFile("</kxdocument>\n" + block("1", "late\n")), 1, "", 0,
       nullptr},
      {"no xml line: no description", "<kxdocument>\n" + block("1", "one\n"), 1, "", 0, nullptr},
      {"no document line: no description", "<?xml version=\"1.0\">\n" + block("1", "one\n"), 1, "", 0,
       nullptr},
      {"empty file", "", 1, "", 0, nullptr},
      {"a code that reads no number", errorFile(block("abc", "x\n")), 1, "", -52006,
       "\"debug\":\"Could not successfully read the status data!\",\"sscanf\":0"},
      {"a block without its end", errorFile("<kxerror code=\"1\">\nopen\n"), 1, "", -52006,
       "Could not find the end of the status code definition !"},
      {"a line led by NUL", errorFile(std::string("\0junk\n", 6) + block("1", "one\n")), 1, "", -52006,
       "Unidentified section heading !"},
  };
  // One folder and one file name serve every case; each case writes its content to the same path
  // before parsing.
  ScratchDir dir;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "case.txt";
    writeText(path, c.content);
    OwnedStatus status;
    kxhtl::StatusString result;
    // The result starts as "stale", so a case that expects "" proves that the parse empties the
    // result rather than leaving earlier text in place.
    result.assign("stale", status);
    krErrorsParser::findDescriptionInFile(path.c_str(), c.wanted, result, status);
    EXPECT_EQ(std::string(result.c_str()), c.description);
    EXPECT_EQ(status.code, c.code);
    if (c.detail != nullptr) {
      // The detail is searched for the fragment, not compared whole.
      EXPECT_NE(status.text().find(c.detail), std::string::npos) << status.text();
    }
  }
}

// Covers a file that cannot be opened, and how the status passed in decides whether any work is
// done: a negative code stops the call, a positive one does not.
TEST(ErrorsParser, FileErrorsAndChaining) {
  OwnedStatus missing;
  kxhtl::StatusString result;
  // The folder does not exist, so the open fails; the detail carries the message and the path
  // under "kxxlator_debug".
  krErrorsParser::findDescriptionInFile("/nonexistent/kx.txt", 1, result, missing);
  EXPECT_EQ(missing.code, -52006);
  EXPECT_NE(missing.text().find("\"kxxlator_debug\":{\"debug\":\"Could not open status explanations file\","
                                "\"path\":\"/nonexistent/kx.txt\"}"),
            std::string::npos)
      << missing.text();

  // A status holding an error: nothing read, the result cleared, the error kept.
  ScratchDir dir;
  writeText(dir / "a.txt", errorFile(block("1", "one\n")));
  OwnedStatus failed;
  // A negative code on entry counts as an error: the scan reads nothing, empties the result, and
  // attaches no JSON to the status.
  failed.code = -1;
  OwnedStatus scratch;
  // The stale text is assigned under a separate status, so `failed` stays exactly as set above
  // until the call.
  result.assign("stale", scratch);
  krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, failed);
  EXPECT_EQ(failed.code, -1);
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(failed.json, nullptr);

  // A warning on entry does not stop the work.
  OwnedStatus warned;
  // A positive code counts as a warning: the scan runs and finds "one", and the code is still 5
  // afterwards.
  warned.code = 5;
  krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, warned);
  EXPECT_STREQ(result.c_str(), "one");
  EXPECT_EQ(warned.code, 5);
}

TEST(ErrorsParser, DirectoryScanReadsOnlyDescriptionFiles) {
  ScratchDir dir;
  const std::string one = errorFile(block("1", "from FILE\n"));
  // Every one of these holds code 1, yet none is read: ".TXT" is compared case-sensitively, the
  // last extension of "later.txt.bak" is "bak", "noextension" has none, and "sub.txt" is a folder
  // whose contents the scan does not enter.
  writeText(dir / "upper.TXT", one);
  writeText(dir / "later.txt.bak", one);
  writeText(dir / "noextension", one);
  makeDir(dir / "sub.txt");
  writeText(dir / "sub.txt/inner.txt", one);
  OwnedStatus status;
  kxhtl::StatusString result;
  krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, status);
  EXPECT_EQ(status.code, 0);
  // Finding no description is not an error: the code stays 0 and the result stays empty.
  EXPECT_TRUE(result.empty()) << "no description file holds it";

  // Only the part after the last dot counts as the extension, and "err" qualifies as well as
  // "txt".
  writeText(dir / "several.dots.err", errorFile(block("1", "from err\n")));
  krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, status);
  EXPECT_STREQ(result.c_str(), "from err");
  // A link to a description file counts as the file.
  ::remove((dir / "several.dots.err").c_str());
  // A ".dat" file is not read on its own name. Reached through "link.txt", its content is used:
  // the scan judges the link's name and reads what the link points to.
  writeText(dir / "target.dat", errorFile(block("1", "through link\n")));
  ASSERT_EQ(symlink((dir / "target.dat").c_str(), (dir / "link.txt").c_str()), 0);
  krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, status);
  EXPECT_STREQ(result.c_str(), "through link");
}

// writeInListedOrder must manage to get `first` listed before `second`; the scan then goes through
// the files in that listing order.
TEST(ErrorsParser, DirectoryScanFollowsListingOrder) {
  struct OrderCase {
    const char* name;
    std::string first, second;
    std::string description;
    int32_t code;
  };
  // An empty block is treated as not found, so the scan moves on. A code that reads no number
  // ("zz") fails the whole scan with -52006 and an empty result, even though the second file holds
  // code 1.
  const OrderCase cases[] = {
      {"the first file in directory order wins", errorFile(block("1", "first\n")),
       errorFile(block("1", "second\n")), "first", 0},
      {"an empty block counts as none: the scan goes on", errorFile(block("1", "")),
       errorFile(block("1", "second\n")), "second", 0},
      {"a malformed file ends the scan", errorFile(block("zz", "")), errorFile(block("1", "second\n")), "",
       -52006},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_TRUE(writeInListedOrder(dir.path(), c.first, c.second));
    OwnedStatus status;
    kxhtl::StatusString result;
    krErrorsParser::findDescriptionInDir(dir.path().c_str(), 1, result, status);
    EXPECT_EQ(std::string(result.c_str()), c.description);
    EXPECT_EQ(status.code, c.code);
  }
}

// A folder that is missing or cannot be opened fails with -52006; the detail holds both the errno
// and the path.
TEST(ErrorsParser, DirectoryScanFailures) {
  ScratchDir dir;
  OwnedStatus missing;
  kxhtl::StatusString result;
  const std::string absent = dir / "absent";
  krErrorsParser::findDescriptionInDir(absent.c_str(), 1, result, missing);
  EXPECT_EQ(missing.code, -52006);
  // errno 2 is ENOENT on Linux; it is recorded under "internal_error" with api "errno".
  EXPECT_NE(missing.text().find("\"internal_error\":{\"api\":\"errno\",\"code\":2,"), std::string::npos)
      << missing.text();
  EXPECT_NE(
      missing.text().find("\"kxxlator_debug\":{\"debug\":\"open dir failed\",\"path\":\"" + absent + "\"}"),
      std::string::npos);

  // A regular file's path is scanned as a directory, and fails the same way.
  writeText(dir / "file.txt", errorFile(block("1", "one\n")));
  // A regular file cannot be opened as a folder, so it gives the same "open dir failed" message as
  // a missing path.
  OwnedStatus notDir;
  krErrorsParser::findDescriptionInDir((dir / "file.txt").c_str(), 1, result, notDir);
  EXPECT_EQ(notDir.code, -52006);
  EXPECT_NE(notDir.text().find("open dir failed"), std::string::npos);

  // An entry whose status cannot be read (a dangling link) ends the scan.
  ScratchDir linked;
  // "dangling.txt" points at a name that was never created. Its name qualifies, but reading its
  // status fails, and that ends the whole scan with -52006 rather than just skipping the entry.
  ASSERT_EQ(symlink((linked / "gone").c_str(), (linked / "dangling.txt").c_str()), 0);
  OwnedStatus alone;
  krErrorsParser::findDescriptionInDir(linked.path().c_str(), 1, result, alone);
  EXPECT_EQ(alone.code, -52006);
  EXPECT_NE(alone.text().find("get file info failed"), std::string::npos);
}

// findDescriptionInErrorsDir first tries the language's subfolder, named by languageToDirectory,
// and then the errors folder itself. Only "German" and "English" subfolders exist here.
TEST(ErrorsParser, ErrorsDirectoryLookup) {
  ScratchDir dir;
  makeDir(dir / "German");
  makeDir(dir / "English");
  writeText(dir / "German/de.txt", errorFile(block("1", "eins\n")));
  writeText(dir / "neutral.err", errorFile(block("1", "neutral one\n") + block("2", "neutral two\n")));
  struct LookupCase {
    const char* name;
    int32_t code;
    uint32_t language;
    std::string description;
    int32_t status;
    const char* detail;
  };
  // Language 2 is "German", which has no code 2, so the lookup falls back to "neutral.err".
  // Language 1 is "French", which does not exist, so the open fails before the errors folder is
  // tried. The only valid indices are 0 to 5, so 6 fails with -52005.
  const LookupCase cases[] = {
      {"language directory first", 1, 2, "eins", 0, nullptr},
      {"then the errors directory itself", 2, 2, "neutral two", 0, nullptr},
      {"a missing language directory fails before the errors directory", 2, 1, "", -52006, "open dir failed"},
      {"language index 6 is invalid", 1, 6, "", -52005,
       "\"kxxlator_debug\":{\"krerrorsparser\":\"invalid language\",\"lang\":6}"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedStatus status;
    kxhtl::StatusString result;
    krErrorsParser::findDescriptionInErrorsDir(dir.path().c_str(), c.code, c.language, result, status);
    EXPECT_EQ(std::string(result.c_str()), c.description);
    EXPECT_EQ(status.code, c.status);
    if (c.detail != nullptr) {
      EXPECT_NE(status.text().find(c.detail), std::string::npos) << status.text();
    }
  }
  // The index-to-folder table, from 0 to 5, in the order languageToDirectory must return it.
  const char* names[] = {"English", "French", "German", "Japanese", "Korean", "ChineseS"};
  for (uint32_t i = 0; i < 6; ++i) {
    OwnedStatus status;
    EXPECT_STREQ(krErrorsParser::languageToDirectory(i, status), names[i]);
    EXPECT_EQ(status.code, 0);
  }
}

// DirScan is a C-style iterator: open fills `scan`, hasNext says whether there is a current entry,
// readFile copies that entry into `entry`, and next moves on. Once the entries are used up, both
// next and readFile return -1 with errno ENOENT.
TEST(DirScan, IteratesOneDirectory) {
  using kxxlator::DirScan;
  using kxxlator::DirScanEntry;
  ScratchDir dir;
  writeText(dir / "a.b.txt", "");
  writeText(dir / "plain", "");
  DirScan scan;
  DirScanEntry entry;
  ASSERT_EQ(DirScan::open(&scan, dir.path().c_str()), 0);
  // Keyed by name, so the check does not depend on the order of the listing.
  std::map<std::string, std::pair<std::string, bool>> seen;  // name -> extension, is directory
  while (scan.hasNext) {
    ASSERT_EQ(DirScan::readFile(&scan, &entry), 0);
    EXPECT_EQ(std::string(entry.path), dir.path() + "/" + entry.name);
    seen[entry.name] = {entry.extension, entry.isDirectory};
    // Every entry here is either a folder or a regular file, so the two flags must be opposite.
    EXPECT_EQ(entry.isRegularFile, !entry.isDirectory);
    ASSERT_EQ(DirScan::next(&scan), 0);
  }
  EXPECT_EQ(DirScan::next(&scan), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(DirScan::readFile(&scan, &entry), -1);
  EXPECT_EQ(errno, ENOENT);
  DirScan::close(&scan);
  // "." and ".." are not skipped. For "a.b.txt", only "txt", the part after the last dot, is the
  // extension.
  const std::map<std::string, std::pair<std::string, bool>> expected = {
      {".", {"", true}}, {"..", {"", true}}, {"a.b.txt", {"txt", false}}, {"plain", {"", false}}};
  EXPECT_EQ(seen, expected);
}

// Each bad path gives -1 and its own errno. 4096 characters are too long, and a regular file
// reports ENOENT, the same as a missing path.
TEST(DirScan, RefusesBadArguments) {
  using kxxlator::DirScan;
  ScratchDir dir;
  writeText(dir / "file", "");
  const std::string tooLong(4096, 'a');
  const std::string filePath = dir / "file";
  struct OpenCase {
    const char* name;
    const char* path;
    int error;
  };
  const OpenCase cases[] = {
      {"NULL", nullptr, EINVAL},
      {"empty", "", EINVAL},
      {"4096 characters", tooLong.c_str(), ENAMETOOLONG},
      {"absent", "/nonexistent/kx", ENOENT},
      {"a regular file", filePath.c_str(), ENOENT},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirScan scan;
    // errno is cleared so that the check sees only what open set.
    errno = 0;
    EXPECT_EQ(DirScan::open(&scan, c.path), -1);
    EXPECT_EQ(errno, c.error);
  }
  // A null scan or entry is refused with EINVAL.
  EXPECT_EQ(DirScan::next(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(DirScan::readFile(nullptr, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
}

// appendErrorsDir reads share.dir through the simulated driver. It drops the trailing newline and
// appends "errors" to the text already in the string, so "prefix:" plus "/opt/shared/" gives
// "prefix:/opt/shared/errors".
TEST(ErrorsParser, AppendsTheSharedErrorsDirectory) {
  // Without the interposer, share.dir would be read from the real /etc.
  ASSERT_TRUE(kxsim::interposerReached()) << "calls would reach the real /etc";
  kxsim::SimDriver sim;
  sim.writeFile("/etc/quorvex/share/share.dir", "/opt/shared/\n");
  OwnedStatus status;
  kxhtl::StatusString text;
  text.assign("prefix:", status);
  kxsysq::appendErrorsDir(text, status);
  EXPECT_STREQ(text.c_str(), "prefix:/opt/shared/errors");
  EXPECT_EQ(status.code, 0);
}

}  // namespace
