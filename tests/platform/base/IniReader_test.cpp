/*
 * Tests for the INI reader. A table of inputs is parsed twice, once from a temporary file and once
 * from an exact-size memory copy, and the resulting sections and entries are flattened by dump
 * into one string for comparison. Other tests cover name lookups that ignore case and surrounding
 * blanks, strict decimal parsing in getU32, load error codes together with the stored path and
 * modification time, a permission-denied load run in a child process, and the positional list that
 * holds a section's entries. Documents are owned through a unique_ptr whose deleter calls
 * IniDocument::free, so an early ASSERT return still releases them.
 */
#include "platform/base/IniReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Creates a unique directory under /tmp with mkdtemp and removes it, with everything inside, when
// destroyed. When mkdtemp fails, path_ stays empty: tests check that before writing, and the
// destructor then does nothing.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kxini.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) path_ = made;
  }
  ~TempDir() {
    // Removal goes through the shell with rm -rf, so the whole tree is deleted, including every
    // file made by write.
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  // Writes bytes verbatim to name inside the directory, replacing any earlier file of that name,
  // and returns the full path. Binary mode keeps embedded NUL, CR and LF bytes unchanged. The
  // temporary stream is flushed and closed at the end of the statement, so the file is complete
  // before the path is used.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

struct DocumentDeleter {
  void operator()(IniDocument* d) const { IniDocument::free(d); }
};
using Document = std::unique_ptr<IniDocument, DocumentDeleter>;

// create(0) is the only argument shown to succeed; create(1) returns null in the load test.
Document makeDocument() { return Document(IniDocument::create(0)); }

// "[name]key=value;key=value|[name]..." in document order.
std::string dump(const IniDocument& d) {
  // Sections and entries are numbered from 1, as section(i) and entries->at(j) expect. Separators
  // go only between items, so an empty document gives an empty string and a section with no
  // entries gives just "[name]".
  std::string out;
  for (uint32_t i = 1; i <= d.sectionCount(); ++i) {
    const IniSection* s = d.section(i);
    if (i > 1) out += "|";
    out += "[" + std::string(s->name) + "]";
    for (uint32_t j = 1; j <= s->entries->count; ++j) {
      const auto* e = static_cast<const IniEntry*>(s->entries->at(j));
      if (j > 1) out += ";";
      out += std::string(e->key) + "=" + e->value;
    }
  }
  return out;
}

// Builds the string from an explicit length so embedded NUL bytes are kept. A plain literal turned
// into std::string stops at its first zero, so the "utf16 le" case really holds only the three
// bytes FF FE '['.
std::string bytes(const char* text, size_t n) { return std::string(text, n); }

// Every case is read from a file and from memory; both must agree.
TEST(IniDocument, ParsesTheCaseTable) {
  // firstBadLine is the 1-based number of the first line the parser rejected, or -1 when none was.
  // caseSensitive and merge default to case-insensitive names and merged duplicates.
  struct Case {
    const char* name;
    std::string input;
    int result;            // load result
    std::string expected;  // dump when the result is 0
    int32_t firstBadLine;
    bool caseSensitive = false;
    bool merge = true;
  };
  const std::string longValue(5000, 'x');
  // Puts CR at the last byte of the first file read and LF at the first byte of the next.
  const std::string splitPair = "[S]\n" + std::string(2083, ';') + "\r\nbad";
  const std::vector<Case> cases = {
      {"utf8 bom", "\xEF\xBB\xBF[Sec]\nValue = 4\n", 0, "[Sec]Value=4", -1},
      {"utf8 bom only", "\xEF\xBB\xBF", 0, "", -1},
      {"empty", "", 0, "", -1},
      {"utf16 le", "\xFF\xFE[\0S\0]\0", -3, "", -1},
      {"utf16 be", "\xFE\xFF\0[\0S\0]", -3, "", -1},
      {"utf16 le, two bytes", "\xFF\xFE", -3, "", -1},
      {"utf32 le", bytes("\xFF\xFE\0\0[\0\0\0", 8), -3, "", -1},
      {"utf32 be", bytes("\0\0\xFE\xFF\0\0\0[", 8), -3, "", -1},
      {"lone FF", "\xFF", 0, "", 1},
      {"comments and blanks", "; top\n\n[S]\n   ; k=v\n\t\n k = v \n", 0, "[S]k=v", -1},
      {"hash is no comment", "[S]\n# x\n", 0, "[S]", 2},
      {"key line before any section", "k=v\n[S]\nx=1\n", 0, "[S]x=1", -1},
      {"first equals separates", "[S]\na = b = c\n", 0, "[S]a=b = c", -1},
      {"text after ] ignored", "[ a b ] tail ]\nk=v\n", 0, "[a b]k=v", -1},
      {"empty section name", "[  ]\n", 0, "", 1},
      {"missing ]", "[abc\n", 0, "", 1},
      {"empty key", "[S]\n = v\n", 0, "[S]", 2},
      {"empty value, then no =, lines go on", "[S]\nk=\nnoequals\nz=1\n", 0, "[S]z=1", 2},
      {"double quotes stripped", "[S]\na=\"x y\"\nb=\"\"\n", 0, "[S]a=x y;b=", -1},
      {"unbalanced quotes kept", "[S]\na=\"x\nb=x\"\nc=\"\n", 0, "[S]a=\"x;b=x\";c=\"", -1},
      {"single quotes kept", "[S]\na='x'\n", 0, "[S]a='x'", -1},
      {"duplicates merged", "[S]\na=1\n[T]\nb=2\n[ s ]\nA=3\nc=4\n", 0, "[S]a=3;c=4|[T]b=2", -1},
      {"duplicates kept", "[S]\na=1\na=2\n[S]\nb=3\n", 0, "[S]a=1;a=2|[S]b=3", -1, false, false},
      {"case sensitive names", "[S]\na=1\n[s]\nA=2\na=3\n", 0, "[S]a=1|[s]A=2;a=3", -1, true},
      {"continued value", "[S]\nText Line1=ab\nText Line2=cd\n", 0, "[S]Text=abcd", -1},
      {"runs end at Line1 and at plain keys",
       "[S]\nA Line1=a\nA Line2=b\nB Line1=c\nB Line9=d\nY=z\nA Line3=q\n", 0, "[S]A=ab;B=cd;Y=z;A Line3=q",
       -1},
      {"no blank before Line", "[S]\nTextLine1=ab\n", 0, "[S]TextLine1=ab", -1},
      {"Line without number", "[S]\nText Line=ab\n", 0, "[S]Text Line=ab", -1},
      {"line ends: CR LF is one", "[S]\r\nbad\r\n", 0, "[S]", 2},
      {"line ends: LF CR is one", "[S]\n\rbad", 0, "[S]", 2},
      {"line ends: CR CR is two", "[S]\r\rbad", 0, "[S]", 3},
      {"line ends: LF LF is two", "[S]\n\nbad", 0, "[S]", 3},
      {"line ends: NUL", bytes("[S]\0k=v\0\nbad", 12), 0, "[S]k=v", 4},
      {"CR LF split across reads", splitPair, 0, "[S]", 3},
      {"line longer than both buffers", "[S]\nk=" + longValue + "\n", 0, "[S]k=" + longValue, -1},
      {"last line without end", "[S]\nk=v", 0, "[S]k=v", -1},
  };
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same file, so each pass reads only its own input.
    const std::string file = dir.write("case.ini", c.input);
    for (int fromMemory = 0; fromMemory < 2; ++fromMemory) {
      SCOPED_TRACE(fromMemory ? "memory" : "file");
      // A fresh document for each pass keeps sections from an earlier parse from leaking into the
      // dump.
      Document d = makeDocument();
      ASSERT_NE(d, nullptr);
      d->setCaseSensitive(c.caseSensitive);
      d->setMergeDuplicates(c.merge);
      // An exact-size copy, so a read past the end is caught.
      std::vector<char> copy(c.input.begin(), c.input.end());
      const int rc = fromMemory ? d->parseText(copy.data(), copy.size()) : d->load(file.c_str());
      EXPECT_EQ(rc, c.result);
      EXPECT_EQ(dump(*d), c.expected);
      EXPECT_EQ(d->firstUnparsableLine(), c.firstBadLine);
    }
  }
}

// Lookups trim blanks and fold case on both the stored name and the query: "[ Kxrf Toggle ]"
// matches "  KXRF TOGGLE\t", but the prefix "kxrf" does not. After case sensitivity is switched
// on, blanks around the query are still ignored.
TEST(IniDocument, LooksUpIgnoringCaseAndBlanks) {
  Document d = makeDocument();
  const std::string text = "[ Kxrf Toggle ]\nvalue=4\nName = \"a b\"\n";
  ASSERT_EQ(d->parseText(text.data(), text.size()), 0);
  EXPECT_EQ(d->hasSection("kxrf toggle"), 1);
  EXPECT_EQ(d->hasSection("  KXRF TOGGLE\t"), 1);
  EXPECT_EQ(d->hasSection("kxrf"), 0);
  EXPECT_EQ(d->hasKey("kxrf toggle", " VALUE "), 1);
  EXPECT_EQ(d->hasKey("other", "value"), 0);
  const char* value = nullptr;
  EXPECT_EQ(d->getValue("KXRF TOGGLE", "name", &value), 1);
  EXPECT_STREQ(value, "a b");
  EXPECT_EQ(d->getValue("kxrf toggle", "missing", &value), 0);
  // A null section name reports not found (0) instead of failing.
  EXPECT_EQ(d->getValue(nullptr, "name", &value), 0);
  int32_t n = 0;
  EXPECT_EQ(d->getU32("kxrf toggle", "Value", &n), 1);
  EXPECT_EQ(n, 4);

  d->setCaseSensitive(true);
  EXPECT_EQ(d->hasSection("kxrf toggle"), 0);
  EXPECT_EQ(d->hasSection(" Kxrf Toggle "), 1);
}

// Values go through the same quote stripping as parsing, so "\" 12 \"" reads as 12. A quoted empty
// or blank value counts as absent (0), not malformed (-5021). On any result other than 1 the
// output keeps its 99.
TEST(IniDocument, GetU32AcceptsOnlyDecimalInt32) {
  struct Case {
    const char* text;  // as written after "k="
    int result;
    int32_t value;  // 99 when left alone
  };
  const Case cases[] = {
      {"4", 1, 4},
      {"-7", 1, -7},
      {"+7", 1, 7},
      {"007", 1, 7},
      {"\" 12 \"", 1, 12},
      {"2147483647", 1, 2147483647},
      {"-2147483648", 1, INT32_MIN},
      {"2147483648", -5021, 99},
      {"-2147483649", -5021, 99},
      {"99999999999999999999999", -5021, 99},
      {"0x10", -5021, 99},
      {"4 word", -5021, 99},
      {"+", -5021, 99},
      {"- 5", -5021, 99},
      {"--5", -5021, 99},
      {"1.5", -5021, 99},
      {"\"\"", 0, 99},
      {"\"  \"", 0, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string("[S]\nk=") + c.text + "\n";
    Document d = makeDocument();
    ASSERT_EQ(d->parseText(text.data(), text.size()), 0);
    int32_t value = 99;
    EXPECT_EQ(d->getU32("S", "k", &value), c.result);
    EXPECT_EQ(value, c.value);
  }
  // A document that was never parsed has no sections, so the lookup returns 0 and leaves the
  // output untouched.
  Document d = makeDocument();
  int32_t value = 99;
  EXPECT_EQ(d->getU32("S", "absent", &value), 0);
  EXPECT_EQ(value, 99);
}

TEST(IniDocument, LoadReportsFileErrorsAndRemembersThePath) {
  TempDir dir;
  Document d = makeDocument();
  // -22 covers a missing file, a missing parent directory, an empty name and a null name alike.
  EXPECT_EQ(d->load((dir.path() + "/missing.ini").c_str()), -22);
  EXPECT_EQ(d->load((dir.path() + "/missing/deeper.ini").c_str()), -22);
  EXPECT_EQ(d->load(""), -22);
  EXPECT_EQ(d->load(nullptr), -22);
  // A directory opens but cannot be read.
  EXPECT_EQ(d->load(dir.path().c_str()), -5002);

  const std::string file = dir.write("good.ini", "[S]\nk=1\n");
  EXPECT_EQ(d->load(file.c_str()), 0);
  // After a successful load the document keeps the given path and the file's mtime in whole
  // seconds, as stat reports it.
  EXPECT_STREQ(d->path(), file.c_str());
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(d->modificationTime(), info.st_mtime);

  // A failed load leaves the document empty.
  const std::string utf16 = dir.write("utf16.ini", "\xFF\xFE[\0");
  EXPECT_EQ(d->load(utf16.c_str()), -3);
  EXPECT_EQ(d->hasSection("S"), 0);

  int64_t seconds = 0;
  // fileModificationTime tells an empty name (-4) apart from a missing file (-22), while load
  // gives -22 for both.
  EXPECT_EQ(IniDocument::fileModificationTime("", &seconds), -4);
  EXPECT_EQ(IniDocument::fileModificationTime((dir.path() + "/missing.ini").c_str(), &seconds), -22);
  EXPECT_EQ(IniDocument::fileModificationTime(file.c_str(), &seconds), 0);
  EXPECT_EQ(seconds, info.st_mtime);

  EXPECT_EQ(IniDocument::create(1), nullptr);
}

// Root reads any file, so the check runs in a child that gives up root.
TEST(IniDocument, UnreadableFileGives5001) {
  // The directory is set to 0755 so the child can reach the file, and mode 0 on the file denies
  // reading to everyone except root. Exit code 77 means the child could not drop root, which turns
  // the result into a skip instead of a failure.
  TempDir dir;
  const std::string file = dir.write("locked.ini", "[S]\nk=1\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    Document d = makeDocument();
    // _exit skips destructors in the child, so only the parent's TempDir removes the directory.
    _exit(d->load(file.c_str()) == -5001 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges (setuid 65534 refused)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "load of an unreadable file did not give -5001";
}

// Positions are 1-based. On 1,2,4, insertBefore(3, ...) puts 3 ahead of the old third element,
// giving 1,2,3,4. With four elements, insertBefore(6) fails, and at(0) and at(5) give null. find
// returns a position or 0. remove copies the element out when given a buffer. create(0) is
// refused.
TEST(IniList, InsertsRemovesAndFindsByPosition) {
  IniList* list = IniList::create(sizeof(int));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->tag, 0x4C495354u);
  for (int v : {2, 4}) ASSERT_EQ(list->append(&v), 0);
  int one = 1, three = 3;
  ASSERT_EQ(list->insertFront(&one), 0);
  ASSERT_EQ(list->insertBefore(3, &three), 0);
  int bad = 9;
  EXPECT_NE(list->insertBefore(6, &bad), 0);
  ASSERT_EQ(list->count, 4u);
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(*static_cast<int*>(list->at(i)), static_cast<int>(i));
  EXPECT_EQ(list->at(0), nullptr);
  EXPECT_EQ(list->at(5), nullptr);
  EXPECT_EQ(list->find(&three, nullptr, nullptr), 3u);
  EXPECT_EQ(list->find(&bad, nullptr, nullptr), 0u);
  int removed = 0;
  EXPECT_EQ(list->remove(2, &removed), 0);
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(list->remove(4, nullptr), -1);
  EXPECT_EQ(*static_cast<int*>(list->at(2)), 3);
  IniList::free(list);
  EXPECT_EQ(IniList::create(0), nullptr);
}

}  // namespace
