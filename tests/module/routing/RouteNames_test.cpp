// Qualification, list parsing and the case-folded keys of terminal names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/routing/RouteSetting.h"

namespace {

constexpr const char* kPrefix = "Dev1/ai/0";

struct NameCase {
  const char* what;
  bool isList;  // parsed as a destination list; otherwise qualified as a source
  std::string text;
  std::vector<std::string> expected;  // qualified names in key order
};

std::vector<std::string> stage(const NameCase& c) {
  if (!c.isList) {
    const std::string source = rocout::qualifyTerminalName(c.text, kPrefix);
    return source.empty() ? std::vector<std::string>{} : std::vector<std::string>{source};
  }
  std::vector<std::string> names;
  for (const auto& entry : rocout::RouteSetting::parseTerminalList(c.text, kPrefix))
    names.push_back(entry.second);
  return names;
}

TEST(RouteNames, QualificationAndListParsing) {
  const NameCase cases[] = {
      {"bare source gets the prefix", false, "PFI0", {"/Dev1/ai/0/PFI0"}},
      {"qualified source stays", false, "/Dev2/PFI0", {"/Dev2/PFI0"}},
      {"three characters are bare", false, "/ab", {"/Dev1/ai/0//ab"}},
      {"no second slash is bare", false, "/Dev1", {"/Dev1/ai/0//Dev1"}},
      {"white space trimmed", false, " \t/Dev2/PFI1\r\n\v\f", {"/Dev2/PFI1"}},
      {"blank source is empty", false, " \t\n", {}},
      {"empty items skipped, first of equal keys wins", true, "a, B ,,A", {"/Dev1/ai/0/a", "/Dev1/ai/0/B"}},
      {"empty list", true, "", {}},
      {"only separators", true, " , ,", {}},
      {"qualified and bare items", true, "/Dev2/PFI0,/dev2/pfi0,PFI0", {"/Dev1/ai/0/PFI0", "/Dev2/PFI0"}},
      {"ligature matches its letters", true, "\xEF\xAC\x80x,FFX", {"/Dev1/ai/0/\xEF\xAC\x80x"}},
      {"no escaping or quoting", true, "\"a,b\"", {"/Dev1/ai/0/\"a", "/Dev1/ai/0/b\""}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stage(c), c.expected);
  }
}

TEST(RouteNames, KeysFoldCaseFully) {
  EXPECT_EQ(rocout::foldTerminalName("/Dev1/AI/0/StartTrigger"), "/dev1/ai/0/starttrigger");
  EXPECT_EQ(rocout::foldTerminalName("/D/\xEF\xAC\x80"), rocout::foldTerminalName("/D/FF"));  // ligature ff
  EXPECT_EQ(rocout::foldTerminalName("/D/\xC3\x84"), "/d/\xC3\xA4");                          // A umlaut
}

TEST(RouteNames, TruncatedSequenceIsNotReadPastTheEnd) {
  // The text's own buffer continues with NUL: a decoder that trusted the lead byte would
  // take it (and what follows) into the last code point.
  const std::string full = "/D/x\xE2\x82\xAC";
  const std::string cut = full.substr(0, full.size() - 1);
  // The lead byte and the stray continuation byte each stand for themselves.
  EXPECT_EQ(rocout::foldTerminalName(cut), "/d/x\xC3\xA2\xC2\x82");
  EXPECT_EQ(rocout::foldTerminalName(std::string("\xF0", 1)), "\xC3\xB0");
  EXPECT_EQ(rocout::foldTerminalName(full), "/d/x\xE2\x82\xAC");
}

}  // namespace
