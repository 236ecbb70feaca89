// The external LO's driver session over the driver stand-in, and the stand-in's call log as
// short lines: "set 1250004=1", "commit", "createList InternalListForAssociatedDevice [1250001 1150083]".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "standins/wavo/WavoControl.h"
#include "system/binding/WavoApi.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace extlotest {

// Formats with "%g" at its default six significant digits, so whole values lose the decimal point
// (1.0 gives "1", 0.25 gives "0.25") and the text always fits the 32-byte buffer.
inline std::string number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

// Turns one recorded driver call into a short log line. It drops a leading "kxWAVO_" (seven
// characters) and then matches the rest against the known names; a name it does not know is
// returned unchanged.
inline std::string line(const kxstandin::Call& c) {
  std::string name = c.function.rfind("kxWAVO_", 0) == 0 ? c.function.substr(7) : c.function;
  // Argument i of the record, or 0 when fewer were recorded, so a short record never reads past
  // the end of args.
  auto arg = [&](size_t i) { return i < c.args.size() ? c.args[i] : 0; };
  // Every SetAttributeVi variant logs as "set <attribute>=<value>": argument 1 is the attribute
  // and argument 2 the value, read according to the suffix.
  if (name.rfind("SetAttributeVi", 0) == 0) {
    // The suffix after the 14-character prefix chooses how the value is read;
    // "SetAttributeViInt32" gives "Int32".
    const std::string kind = name.substr(14);
    std::string value;
    if (kind == "Real64") {
      // The raw argument is read back as a double by kxstandin::real and printed through number(),
      // so 1.5 logs as "1.5".
      value = number(kxstandin::real(arg(2)));
    } else if (kind == "String") {
      // The string value is the second recorded text, in quotes; when there is no second text it
      // logs as "".
      value = "\"" + (c.texts.size() > 1 ? c.texts[1] : "") + "\"";
    } else if (kind == "Int32") {
      // Read as a signed 32-bit value, so only the low 32 bits count and a negative value keeps
      // its sign.
      value = std::to_string(static_cast<int32_t>(arg(2)));
    } else {
      // Any other suffix is printed as a signed 64-bit value.
      value = std::to_string(static_cast<int64_t>(arg(2)));
    }
    return "set " + std::to_string(arg(1)) + "=" + value;
  }
  if (name.rfind("GetAttributeVi", 0) == 0) return "get " + std::to_string(arg(1));
  if (name == "CreateConfigurationList") {
    std::string ids;
    // The IDs are arguments 2 up to, but not including, the last argument, joined by single
    // spaces. Args {a, b, 1250001, 1150083, z} give "[1250001 1150083]".
    for (size_t i = 2; i + 1 < c.args.size(); ++i) ids += (i > 2 ? " " : "") + std::to_string(c.args[i]);
    // texts[0] holds the list name; the call must have recorded at least one text.
    return "createList " + c.texts[0] + " [" + ids + "]";
  }
  if (name == "CreateConfigurationListStep") return "step";
  if (name == "DeleteConfigurationList") return "deleteList " + c.texts[0];
  if (name == "WaitUntilSettled") return "wait " + std::to_string(static_cast<int32_t>(arg(1)));
  if (name == "Commit") return "commit";
  if (name == "Initiate") return "initiate";
  if (name == "Abort") return "abort";
  if (name == "ClearError") return "clearError";
  if (name == "SelfCal") return "selfCal";
  if (name == "reset") return "reset";
  if (name == "close") return "close";
  if (name == "CheckGenerationStatus") return "checkGeneration";
  return name;
}

inline std::vector<std::string> driverLog() {
  std::vector<std::string> lines;
  for (const kxstandin::Call& c : kxwavosim::kit().calls()) lines.push_back(line(c));
  return lines;
}

// The four writes every (re)start of the associated-device role makes, client ID 42.
inline std::vector<std::string> defaults() {
  return {"set 1100016=1", "set 1100007=0", "set 1150118=1", "set 1100118=42"};
}

// A policy over a freshly bound table, the log emptied after its construction.
class PolicyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kxwavosim::reset();
    api_ = kxwavodynlib::loadWavoApi();
    policy_ = makePolicy(false);
    kxwavosim::kit().clearCalls();
  }
  // Passes convert through unchanged, and 42 as the final argument, the client ID that defaults()
  // expects in its last write.
  std::unique_ptr<kxWAVOi::t18ProxyPolicy> makePolicy(bool convert) {
    return std::make_unique<kxWAVOi::t18ProxyPolicy>(*api_, "PXI1Slot9",
                                                     "DriverSetup=allowMultipleSessions:1", convert, 42u);
  }

  // Declared before policy_, so it is destroyed after it; the policy is built from *api_.
  std::unique_ptr<kxwavodynlib::kxWAVO_API> api_;
  std::unique_ptr<kxWAVOi::t18ProxyPolicy> policy_;
};

}  // namespace extlotest
