/*
 * Tests the tracing layer. kxapal_trace drops levels below a threshold and otherwise builds a
 * fixed-width "[component|file|line] " prefix, the message and the site's suffix, cut to 511
 * characters, and hands the line to a replaceable sink. kxapal_traceAlways skips the level check,
 * and kxapal_traceRaw sends only the formatted message. kxapal_traceFitField is the helper that
 * fits a field to its width and to the room left. KXAPAL_ASSERT writes report lines and then calls
 * a replaceable trap hook. The fixture points sink and hook at capture functions and restores the
 * defaults afterwards, so tests without the fixture see stderr and the SIGTRAP trap.
 */
#include "platform/error/Trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;
std::vector<std::string> gTraps;

void captureSink(const char* text) { gLines.emplace_back(text); }
// A null text is recorded as "<null>" so the call is still counted.
void captureTrap(const char* text) { gTraps.emplace_back(text != nullptr ? text : "<null>"); }

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    gTraps.clear();
    kxapal_traceSink = captureSink;
    kxapal_traceTrapHook = captureTrap;
  }
  void TearDown() override {
    kxapal_traceSink = kxapal_traceSinkStderr;
    kxapal_traceTrapHook = kxapal_traceTrap;
  }
};

const std::string kComponentField = "[vrk_hal24u|";

// 4096 is the lowest level written; 4095, 0 and negative levels are dropped.
TEST_F(TraceTest, LevelBelowThresholdIsDropped) {
  static const kxapal_TraceLocation site = {"abcde", 7, "\n"};
  struct Case {
    int32_t level;
    bool written;
  };
  for (const Case& c :
       {Case{4095, false}, Case{4096, true}, Case{0x4000, true}, Case{0, false}, Case{-1, false}}) {
    gLines.clear();
    kxapal_trace(c.level, &site, "x");
    EXPECT_EQ(gLines.size(), c.written ? 1u : 0u) << "level " << c.level;
  }
}

TEST_F(TraceTest, PrefixIsFixedWidth) {
  static const kxapal_TraceLocation site = {"abcde", 7, "\n"};
  kxapal_trace(0x4000, &site, "x");
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0], kComponentField + std::string(27, ' ') + "abcde|0007] x\n");
}

TEST_F(TraceTest, LineAndFileFieldsAreFitted) {
  const std::string longPath = "/very/long/build/directory/platform/base/SomeContainerImpl.cpp";
  struct Case {
    const char* file;
    int32_t line;
    std::string expectedFileField;
    const char* expectedLineField;
  };
  // The line field keeps the last four digits, zero-padded, so 123456 gives "3456" and 10000 gives
  // "0000". Longer paths keep their last 32 characters, and an empty file gives 32 spaces.
  const Case cases[] = {
      {"f.cpp", 59, std::string(27, ' ') + "f.cpp", "0059"},
      {"f.cpp", 0, std::string(27, ' ') + "f.cpp", "0000"},
      {"f.cpp", 9999, std::string(27, ' ') + "f.cpp", "9999"},
      {"f.cpp", 123456, std::string(27, ' ') + "f.cpp", "3456"},
      {longPath.c_str(), 10000, longPath.substr(longPath.size() - 32), "0000"},
      {"", 1, std::string(32, ' '), "0001"},
  };
  for (const Case& c : cases) {
    gLines.clear();
    const kxapal_TraceLocation site = {c.file, c.line, "\n"};
    kxapal_traceAlways(&site, "m%d", 1);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], kComponentField + c.expectedFileField + "|" + c.expectedLineField + "] m1\n");
  }
}

TEST_F(TraceTest, LongMessageIsCutBeforeTheSuffix) {
  const std::string message(600, 'm');
  // The prefix has these parts: '[', the 10-character component, '|', 32 characters of file, '|',
  // 4 digits of line, and "] ". That is 51 characters in all.
  const size_t prefixLength = 1 + 10 + 1 + 32 + 1 + 4 + 2;
  for (const char* suffix : {"\n", "<end>\n", ""}) {
    gLines.clear();
    const kxapal_TraceLocation site = {"abcde", 7, suffix};
    kxapal_traceAlways(&site, "%s", message.c_str());
    ASSERT_EQ(gLines.size(), 1u);
    const std::string& line = gLines[0];
    EXPECT_EQ(line.size(), 511u);
    // The message is cut so the suffix stays whole; with "\n", 511 - 51 - 1 = 459 message
    // characters remain.
    EXPECT_EQ(line.substr(prefixLength), message.substr(0, 511 - prefixLength - strlen(suffix)) + suffix);
  }
}

TEST_F(TraceTest, OversizedSuffixStaysWithinTheBuffer) {
  const std::string suffix(700, 's');
  const kxapal_TraceLocation site = {"abcde", 7, suffix.c_str()};
  kxapal_traceAlways(&site, "x");
  ASSERT_EQ(gLines.size(), 1u);
  // The line is 511 's' characters, with neither prefix nor message.
  EXPECT_EQ(gLines[0], std::string(511, 's'));
}

TEST_F(TraceTest, RawHasNoPrefixNorSuffixAndIsCut) {
  kxapal_traceRaw("%s-%d", "abc", 5);
  kxapal_traceRaw("%s", std::string(600, 'r').c_str());
  ASSERT_EQ(gLines.size(), 2u);
  EXPECT_EQ(gLines[0], "abc-5");
  EXPECT_EQ(gLines[1], std::string(511, 'r'));
}

// Room counts the terminator; the return value points at the terminator. For example, "abc" with
// width 5 and room 5 writes 4 characters, "..ab".
TEST(TraceFitField, WidthFillAndRoom) {
  struct Case {
    const char* text;
    uint32_t width;
    char fill;
    size_t room;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", 0, ' ', 16, "abc"},        // width 0: unchanged
      {"abc", 5, '0', 16, "00abc"},      // shorter: fill first
      {"abcde", 5, ' ', 16, "abcde"},    // as long as the width
      {"abcdefg", 5, ' ', 16, "cdefg"},  // longer: last characters
      {"abc", 6, '.', 3, ".."},          // room cuts the fill
      {"abc", 5, '.', 5, "..ab"},        // and then the text
      {"abcdefg", 0, ' ', 3, "ab"},     {nullptr, 3, '-', 16, "---"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    memset(buffer, 'Z', sizeof buffer);
    char* end = kxapal_traceFitField(buffer, c.room, c.text, c.width, c.fill);
    EXPECT_STREQ(buffer, c.expected) << (c.text ? c.text : "<null>") << " width " << c.width;
    EXPECT_EQ(end, buffer + strlen(c.expected));
    if (c.room < sizeof buffer) {
      EXPECT_EQ(buffer[c.room], 'Z') << "wrote past the room";
    }
  }
  char untouched = 'Z';
  // With no room, nothing is written, not even a terminator.
  EXPECT_EQ(kxapal_traceFitField(&untouched, 0, "abc", 2, ' '), &untouched);
  EXPECT_EQ(untouched, 'Z');
}

// A passing assertion writes nothing. A failing one writes three lines: one with the full
// component and the unpadded file and line, then the expression and a blank entry under the normal
// prefix. It then passes the expression text to the trap hook.
TEST_F(TraceTest, AssertionReportsThenCallsTheTrapHook) {
  const int size = 5;
  KXAPAL_ASSERT(size <= 8);
  EXPECT_TRUE(gLines.empty());
  EXPECT_TRUE(gTraps.empty());

  // The assertion sits on the next line.
  const int line = __LINE__ + 1;
  KXAPAL_ASSERT(size <= 4);
  ASSERT_EQ(gLines.size(), 3u);
  EXPECT_EQ(gLines[0],
            "[internal_vrk_hal24u|" + std::string(__FILE__) + "|" + std::to_string(line) + "] !!ASSERT!!\n");
  // This rebuilds the four-digit line field and the 32-wide file field the same way the trace
  // prefix does.
  std::string lineField = std::to_string(line);
  lineField = std::string(lineField.size() < 4 ? 4 - lineField.size() : 0, '0') +
              lineField.substr(lineField.size() > 4 ? lineField.size() - 4 : 0);
  const std::string file = __FILE__;
  const std::string fileField =
      file.size() >= 32 ? file.substr(file.size() - 32) : std::string(32 - file.size(), ' ') + file;
  const std::string prefix = kComponentField + fileField + "|" + lineField + "] ";
  EXPECT_EQ(gLines[1], prefix + "ASSERT(size <= 4)\n");
  EXPECT_EQ(gLines[2], prefix + " \n");
  ASSERT_EQ(gTraps.size(), 1u);
  EXPECT_EQ(gTraps[0], "ASSERT(size <= 4)");
}

TEST(TraceDefaults, StderrSinkWritesTheLineUnchanged) {
  static const kxapal_TraceLocation site = {"abcde", 7, "\n"};
  testing::internal::CaptureStderr();
  kxapal_trace(0x4000, &site, "%s=%d", "v", 3);
  kxapal_traceRaw("raw");
  // The stderr sink adds nothing; the raw call brings no newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            kComponentField + std::string(27, ' ') + "abcde|0007] v=3\nraw");
}

TEST(TraceDefaultsDeathTest, DefaultTrapRaisesSigtrap) {
  // With the threadsafe style, the child re-runs the test from the start, so it gets the default
  // sink and trap.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(KXAPAL_ASSERT(1 + 1 == 3), ::testing::KilledBySignal(SIGTRAP), "!!ASSERT!!");
}

}  // namespace
