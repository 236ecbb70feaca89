// The list comparison of target classes, and the checker that reads the device's list.
#include "fpga/device/TargetClassChecker.h"

#include <gtest/gtest.h>

#include "fpga/device/FpgaSessionSupport.h"

namespace {

struct MatchCase {
  const char* bitfile;
  const char* device;
  bool match;
};

TEST(TargetClassesMatch, ListsCompareTokenByToken) {
  const MatchCase cases[] = {
      {"", "", true},                // an empty bitfile list fits every device
      {"", "A", true},
      {"A;B", "X; B ", true},        // blanks around a device token are trimmed
      {" A\t", "A", true},
      {"a", "A", false},             // letter case counts
      {"A", "", false},              // a device without tokens refuses everything
      {"A", ";;", false},
      {";;", "A", false},            // only separators: not empty, yet no token
      {"A; ", " ;B", true},          // blank tokens become empty and equal each other
      {"A;;B", ";B;", true},
      {"A B", "A B", true},          // blanks inside a token stay
      {"A B", "A;B", false},
      {"AB", "A", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(kxzel::targetClassesMatch(c.bitfile, c.device), c.match) << '"' << c.bitfile << "\" / \"" << c.device << '"';
  }
}

TEST(TargetClassChecker, ReadsTheDeviceListThroughAttributeSix) {
  auto attributes = std::make_shared<kxfpgatest::FakeAttributes>();
  kxzel::TargetClassCheckerDefault checker(attributes);
  const std::shared_ptr<kxzel::Bitfile> bitfile = kxfpgatest::makeBitfile();  // "PXIe-KX7402"

  attributes->texts[6] = "PXIe-OTHER; PXIe-KX7402 ";
  EXPECT_TRUE(checker.accepts(*bitfile));
  EXPECT_EQ(attributes->stringReads, 2);  // the length, then the text
  attributes->texts[6] = "pxie-kx7402";
  EXPECT_FALSE(checker.accepts(*bitfile));
  attributes->texts[6] = "";
  EXPECT_FALSE(checker.accepts(*bitfile));
  attributes->texts.erase(6);
  EXPECT_EQ(kxfpgatest::codeOf([&] { checker.accepts(*bitfile); }), -52003);
}

}  // namespace
