// The automatic FPGA session over the FPGA interface library stand-in and the graphical
// environment's library stand-in (both linked in, so the product's dlopen of
// "libKxFpgaKr.so" finds the controllable copy), and the bitfile-contents lookup.
#include "module/fpga/AutoFpgaSession.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "platform/error/Exception.h"
#include "standins/bitfilecontents/BitfileContentsControl.h"
#include "standins/kxfpga/KxFpgaControl.h"
#include "standins/kxfpgakr/KxFpgaKrControl.h"

namespace {

using kx7402hal::AutoFpgaSession;

// The tests compare this pointer itself, not only its text, with what the open receives.
constexpr const char* kContents = "<Bitfile><Signature>5A5A</Signature></Bitfile>";
constexpr const char* kPath = "/usr/share/kx/bitfiles/module.kxbit";

// Each way of opening is paired with the attribute its open must pass and the bitfile text it must
// pass first.
struct OpenKind {
  const char* name;
  bool fromContents;
  uint32_t attribute;
  const char* bitfile;
};
const OpenKind kOpenKinds[] = {
    {"contents", true, 0xD8000000u, kContents},
    {"path", false, 0x98000000u, kPath},
};

// The constructor opens the session and the destructor closes it. The tests show this as an Open
// then a Close in the log once the pointer is gone.
std::unique_ptr<AutoFpgaSession> make(const OpenKind& kind, const char* item, bool graphical) {
  if (kind.fromContents)
    return std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromContents, item, kind.bitfile, graphical);
  return std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromPath, item, kind.bitfile, graphical);
}

// The code and detail text of the exception the open throws; code 0 when it opened.
struct Failure {
  int32_t code = 0;
  std::string detail;
};
// The temporary session is made and destroyed inside the try. Only kxerr::Exception is caught, and
// a null JSON detail becomes an empty string.
Failure failureOf(const OpenKind& kind, const char* item, bool graphical) {
  try {
    make(kind, item, graphical);
  } catch (const kxerr::Exception& error) {
    return Failure{error.status.code, error.status.json ? error.status.json : ""};
  }
  return Failure{};
}

// Both libraries' logs, as one view of who was called.
struct Logged {
  std::string function;
  std::vector<uint64_t> args;
  std::vector<std::string> texts;
  int32_t result;
};
// All interface library entries come before all graphical library entries, so this log does not
// show the order of calls across the two libraries.
std::vector<Logged> fpgaCalls() {
  std::vector<Logged> all;
  for (const auto& c : kxfpgasim::calls()) all.push_back({c.function, c.args, c.texts, c.result});
  for (const auto& c : kxfpgakrsim::calls()) all.push_back({c.function, c.args, c.texts, c.result});
  return all;
}

class AutoFpgaSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxfpgasim::reset();
    kxfpgakrsim::reset();
    kxbfcsim::reset();
  }
};

TEST_F(AutoFpgaSessionTest, OpensThroughTheFpgaInterfaceLibraryAndClosesWithAttributeOne) {
  for (const OpenKind& kind : kOpenKinds) {
    SCOPED_TRACE(kind.name);
    // Resetting per kind leaves the log with only this kind's open and close.
    kxfpgasim::reset();
    {
      auto session = make(kind, "RIO0", false);
      EXPECT_EQ(session->getSession(), kxfpgasim::lastSession());
      EXPECT_NE(session->getSession(), 0u);
      EXPECT_EQ(kxfpgasim::openSessions().size(), 1u);
    }
    const auto log = fpgaCalls();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].function, "KxFpgaDll_Open");
    // The three texts are the bitfile, an empty second text and the item name.
    EXPECT_EQ(log[0].texts, (std::vector<std::string>{kind.bitfile, "", "RIO0"}));
    EXPECT_EQ(log[0].args[1], 0u);  // no signature
    EXPECT_EQ(log[0].args[3], kind.attribute);
    EXPECT_EQ(log[1].function, "KxFpgaDll_Close");
    // Close receives the session from the open and the value 1.
    EXPECT_EQ(log[1].args, (std::vector<uint64_t>{kxfpgasim::lastSession(), 1}));
    EXPECT_TRUE(kxfpgasim::openSessions().empty());
  }
  // The contents text is handed over as it is, not a copy of the caller's.
  auto session = std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromContents, "RIO0", kContents, false);
  // The first open argument equals the address of kContents.
  EXPECT_EQ(kxfpgasim::calls("KxFpgaDll_Open").back().args[0], reinterpret_cast<uintptr_t>(kContents));
}

TEST_F(AutoFpgaSessionTest, MissingItemNameOpensWithAnEmptyResourceText) {
  for (const OpenKind& kind : kOpenKinds) {
    kxfpgasim::reset();
    // A null item name still passes a non-null pointer, to an empty text.
    make(kind, nullptr, false);
    const auto open = kxfpgasim::calls("KxFpgaDll_Open");
    ASSERT_EQ(open.size(), 1u) << kind.name;
    EXPECT_NE(open[0].args[2], 0u) << kind.name;
    EXPECT_EQ(open[0].texts[2], "") << kind.name;
  }
}

TEST_F(AutoFpgaSessionTest, GraphicalEnvironmentOpensAndClosesThroughItsOwnLibrary) {
  for (const OpenKind& kind : kOpenKinds) {
    SCOPED_TRACE(kind.name);
    kxfpgasim::reset();
    kxfpgakrsim::reset();
    {
      // Both sessions live in one process; each picks its library from its own flag.
      auto graphical = make(kind, "RIO0", true);
      EXPECT_EQ(graphical->getSession(), kxfpgakrsim::lastSession());
      EXPECT_GE(graphical->getSession(), kxfpgakrsim::kFirstSession);
      // A session without the flag in the same process still uses the interface library.
      auto plain = make(kind, "RIO1", false);
      EXPECT_EQ(plain->getSession(), kxfpgasim::lastSession());
    }
    // Both logs are read after the scope has closed both sessions.
    const auto graphicalLog = kxfpgakrsim::calls();
    ASSERT_EQ(graphicalLog.size(), 2u);
    EXPECT_EQ(graphicalLog[0].function, "KxFpgaKr_Open");
    EXPECT_EQ(graphicalLog[0].texts, (std::vector<std::string>{kind.bitfile, "", "RIO0"}));
    EXPECT_EQ(graphicalLog[0].args[1], 0u);
    EXPECT_EQ(graphicalLog[0].args[3], kind.attribute);
    EXPECT_EQ(graphicalLog[1].function, "KxFpgaKr_Close");
    EXPECT_EQ(graphicalLog[1].args, (std::vector<uint64_t>{kxfpgakrsim::lastSession(), 1}));
    EXPECT_TRUE(kxfpgakrsim::openSessions().empty());

    const auto plainLog = kxfpgasim::calls();
    ASSERT_EQ(plainLog.size(), 2u);
    EXPECT_EQ(plainLog[0].texts[2], "RIO1");
    EXPECT_EQ(plainLog[1].function, "KxFpgaDll_Close");
  }
}

// Errors keep their code; a warning fails the open as -52003 (a positive code would read as
// success at the boundary) with the warning in the detail, and the session the open made
// anyway is closed again.
TEST_F(AutoFpgaSessionTest, FailedOrWarningOpenThrowsAndLeavesNoSessionOpen) {
  // sessionMade marks the positive results, where the open made a session despite the warning, so
  // the failing constructor must close that session.
  const struct {
    bool graphical;
    int32_t result;
    int32_t expected;
    bool sessionMade;
  } cases[] = {
      {false, -61234, -61234, false},
      {false, 61000, -52003, true},
      {true, -1074135024, -1074135024, false},
      {true, 1, -52003, true},
  };
  for (const OpenKind& kind : kOpenKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + (c.graphical ? " graphical " : " plain ") +
                   std::to_string(c.result));
      kxfpgasim::reset();
      kxfpgakrsim::reset();
      // The open and close function names depend on which library the session uses.
      const std::string open = c.graphical ? "KxFpgaKr_Open" : "KxFpgaDll_Open";
      const std::string close = c.graphical ? "KxFpgaKr_Close" : "KxFpgaDll_Close";
      if (c.graphical)
        kxfpgakrsim::setResult(open, c.result);
      else
        kxfpgasim::setResult(open, c.result);

      const Failure failure = failureOf(kind, "RIO0", c.graphical);
      EXPECT_EQ(failure.code, c.expected);
      // The detail names the library function and keeps its raw result, a positive warning
      // included.
      EXPECT_NE(failure.detail.find("\"internal_error\":{\"api\":\"" + open +
                                    "\",\"code\":" + std::to_string(c.result) + "}"),
                std::string::npos)
          << failure.detail;

      const auto log = fpgaCalls();
      // The log holds only the open when no session was made, and the open then its close when one
      // was.
      ASSERT_EQ(log.size(), c.sessionMade ? 2u : 1u);
      EXPECT_EQ(log[0].function, open);
      EXPECT_EQ(log[0].result, c.result);
      if (c.sessionMade) {
        const uint32_t made = c.graphical ? kxfpgakrsim::lastSession() : kxfpgasim::lastSession();
        EXPECT_EQ(log[1].function, close);
        EXPECT_EQ(log[1].args, (std::vector<uint64_t>{made, 1}));
      }
      EXPECT_TRUE(kxfpgasim::openSessions().empty());
      EXPECT_TRUE(kxfpgakrsim::openSessions().empty());
    }
  }
}

// A failing close inside the destructor must not throw, and it is tried once only.
TEST_F(AutoFpgaSessionTest, FailingCloseIsIgnored) {
  auto session = make(kOpenKinds[0], "RIO0", false);
  kxfpgasim::setResult("KxFpgaDll_Close", -61001);
  EXPECT_NO_THROW(session.reset());
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_Close"), 1u);
}

// Item names and paths are converted to the locale's encoding before the open.
TEST_F(AutoFpgaSessionTest, TextsThatCannotBeConvertedFailBeforeTheOpen) {
  // The first three cases fail with -52027 before any open. Under "C.UTF-8" both the item and the
  // path reach the open unchanged.
  const struct {
    const char* locale;
    const char* item;
    const char* path;
    int32_t expected;
  } cases[] = {
      {"C", "RIO\xC0\x80", kPath, -52027},            // overlong
      {"C", "RIO0", "/bitfiles/\xFF.kxbit", -52027},  // invalid lead byte in the path
      {"C", "Gr\xC3\xA4t", kPath, -52027},            // valid, but not in the "C" locale
      {"C.UTF-8", "Gr\xC3\xA4t", "/bitfiles/\xC3\xA4.kxbit", 0},
  };
  for (const auto& c : cases) {
    // A null result means the locale is not available, so the test stops rather than checking
    // under the wrong locale.
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
    kxfpgasim::reset();
    int32_t code = 0;
    try {
      // The session is built inside the try, so a successful case closes it again at the end of
      // the block.
      AutoFpgaSession session(AutoFpgaSession::kFromPath, c.item, c.path, false);
    } catch (const kxerr::Exception& error) {
      code = error.status.code;
    }
    EXPECT_EQ(code, c.expected) << c.item << " " << c.path;
    const auto open = kxfpgasim::calls("KxFpgaDll_Open");
    if (c.expected < 0) {
      EXPECT_TRUE(open.empty());
    } else {
      ASSERT_EQ(open.size(), 1u);
      EXPECT_EQ(open[0].texts[0], c.path);
      EXPECT_EQ(open[0].texts[2], c.item);
    }
  }
  // LC_CTYPE is set back to "C" so later tests do not run under the last case's locale.
  std::setlocale(LC_CTYPE, "C");
}

// A null or empty text returns 0 and leaves the output as "keep". The output is replaced only when
// there is text to convert and it converts.
TEST(Utf8ToMbs, ConvertsOrRefusesAndLeavesTheOutputAloneOnFailure) {
  const struct {
    const char* locale;
    const char* text;
    int32_t expected;
    const char* out;
  } cases[] = {
      {"C", nullptr, 0, "keep"},
      {"C", "", 0, "keep"},
      {"C", "RIO0 plain", 0, "RIO0 plain"},
      {"C", "\x80", -52027, "keep"},              // lone continuation byte
      {"C", "a\xE2\x82", -52027, "keep"},         // cut by the end
      {"C", "\xE2\x28\xA1", -52027, "keep"},      // bad continuation
      {"C", "\xC0\xAF", -52027, "keep"},          // overlong "/"
      {"C", "\xED\xA0\x80", -52027, "keep"},      // surrogate
      {"C", "\xF4\x90\x80\x80", -52027, "keep"},  // above U+10FFFF
      {"C", "\xCE\xA9", -52027, "keep"},          // not representable
      {"C.UTF-8", "\xCE\xA9 \xF0\x9F\x98\x80", 0, "\xCE\xA9 \xF0\x9F\x98\x80"},
      {"C.UTF-8", "\xED\xA0\x80", -52027, "keep"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
    std::string out = "keep";
    // The text is streamed as "NULL" when it is null, since streaming a null char pointer is
    // undefined.
    EXPECT_EQ(kx7402hal::utf8ToMbs(c.text, out), c.expected) << (c.text ? c.text : "NULL");
    EXPECT_EQ(out, c.out) << (c.text ? c.text : "NULL");
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(AutoFpgaSessionTest, BitfileContentsComeFromTheContentsLibrary) {
  kxbfcsim::setContents("RIO0", kContents);
  // Even with a return value of -7 the contents are still returned.
  kxbfcsim::setReturnValue(-7);  // not looked at

  const char* contents = kx7402hal::fetchBitfileContents("RIO0", true);
  ASSERT_NE(contents, nullptr);
  EXPECT_STREQ(contents, kContents);
  // A resource without contents gives nullptr, and the call is still logged.
  EXPECT_EQ(kx7402hal::fetchBitfileContents("RIO9", false), nullptr);

  const auto calls = kxbfcsim::calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].resourceName, "RIO0");
  // The calibration flag reaches the contents library as 1 or 0.
  EXPECT_EQ(calls[0].isCalSession, 1);
  EXPECT_EQ(calls[1].resourceName, "RIO9");
  EXPECT_EQ(calls[1].isCalSession, 0);
}

}  // namespace
