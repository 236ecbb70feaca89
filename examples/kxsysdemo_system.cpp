// The baseband module and the external LO of the system demo, through the stand-ins' own
// control interfaces.
#include "kxsysdemo_system.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "kxdemo_module.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "standins/wavo/WavoControl.h"

namespace {

constexpr char kPolicy[] = "Associated LO";
constexpr uint32_t kBasebandPolicyID = 11;
constexpr uint32_t kModulePolicyID = 21;
constexpr uint32_t kClientID = 42;

// This stays empty until kxsysdemo_setUpSystem succeeds, and kxsysdemo_tearDownSystem empties it
// again. Every query and kxsysdemo_forget dereference it, so they are only usable between those
// two calls.
std::unique_ptr<kxmodsim::Control> gBaseband;
// The returned C strings point into these two globals. Each pointer stays valid only until the
// next call of the same function.
std::string gText;
std::string gLine;

// The record the baseband module hands out: 256 samples of a ramp, I and Q as 16-bit values.
int16_t gRecord[512];

}  // namespace

extern "C" int kxsysdemo_setUpSystem(void) {
  try {
    kxdemo_fitDaughtercard();
    kxdemo_enableListMode();
    kxdemo_addPolicy(kModulePolicyID, kPolicy);
    gBaseband = std::make_unique<kxmodsim::Control>("libkx6906hal.so", true);
    gBaseband->reset();
    gBaseband->setClientID(kClientID);
    gBaseband->addPolicy(kPolicy, kBasebandPolicyID, nullptr, 0);
    // Sample i holds i * 64, so the 512 values run 0, 64, … up to 511 * 64 = 32704, which still
    // fits in int16_t.
    for (int i = 0; i < 512; ++i) gRecord[i] = static_cast<int16_t>(i * 64);
    void* data = gRecord;
    const uint64_t size = sizeof gRecord;
    const uint8_t done = 1;
    const int32_t sampleSize = 4;
    // These are canned outputs for mra_retrieveRecord. Output 4 receives the record's address and
    // output 5 its byte size, 512 * 2 = 1024. Output 7 receives a done flag of 1, and output 8 a
    // sample size of 4, which is two 16-bit values.
    gBaseband->setOutput("mra_retrieveRecord", 4, &data, sizeof data);
    gBaseband->setOutput("mra_retrieveRecord", 5, &size, sizeof size);
    gBaseband->setOutput("mra_retrieveRecord", 7, &done, sizeof done);
    gBaseband->setOutput("mra_retrieveRecord", 8, &sampleSize, sizeof sampleSize);
    kxwavosim::reset();
    kxwavosim::setAttribute("", 1150017, kxwavosim::Value{3, 0, 38.5, ""});  // its temperature
    return 0;
  } catch (const std::exception& e) {
    fprintf(stderr, "cannot prepare the baseband module: %s\n", e.what());
    return -1;
  }
}

extern "C" const char* kxsysdemo_policy(void) { return kPolicy; }

extern "C" uint32_t kxsysdemo_basebandCalls(const char* function) {
  return static_cast<uint32_t>(gBaseband->callsNamed(function).size());
}

extern "C" const char* kxsysdemo_basebandText(const char* function, uint32_t arg) {
  const auto calls = gBaseband->callsNamed(function);
  // Only the last matching call is read. No calls, an arg at or past argCount, or a NULL text all
  // give "". The copy into gText outlives the local `calls`.
  gText = !calls.empty() && arg < calls.back().argCount && calls.back().args[arg].text != nullptr
              ? calls.back().args[arg].text
              : "";
  return gText.c_str();
}

extern "C" const char* kxsysdemo_externalLoCalls(void) {
  gLine.clear();
  for (const kxstandin::Call& c : kxwavosim::kit().calls()) {
    // The 7-character kxWAVO_ prefix is stripped first. For example, kxWAVO_SetAttributeViInt32
    // with args[1] = 1150017 and args[2] = 5 becomes "set 1150017=5".
    std::string name = c.function.rfind("kxWAVO_", 0) == 0 ? c.function.substr(7) : c.function;
    if (name.rfind("SetAttributeVi", 0) == 0 && c.args.size() > 1) {
      name = "set " + std::to_string(c.args[1]);
      // A second text argument is taken as a string value and printed in quotes.
      if (c.texts.size() > 1) {
        name += "=\"" + c.texts[1] + "\"";
      } else if (c.function.find("Boolean") != std::string::npos ||
                 c.function.find("Int32") != std::string::npos) {
        // Boolean and Int32 setters print their value as a signed 32-bit number; a missing third
        // argument prints 0. Other setters show only the attribute number.
        name += "=" + std::to_string(static_cast<int32_t>(c.args.size() > 2 ? c.args[2] : 0));
      }
    } else if (name == "CreateConfigurationList" && !c.texts.empty()) {
      name += " \"" + c.texts[0] + "\"";
    } else if (name.rfind("GetAttributeVi", 0) == 0 && c.args.size() > 1) {
      name = "get " + std::to_string(c.args[1]);
    }
    // Names are joined with ", ", and an empty record gives "nothing".
    gLine += (gLine.empty() ? "" : ", ") + name;
  }
  if (gLine.empty()) gLine = "nothing";
  return gLine.c_str();
}

extern "C" void kxsysdemo_forget(void) {
  // Both records are cleared, so later queries see only calls made after this point.
  gBaseband->clearJournal();
  kxwavosim::kit().clearCalls();
}

extern "C" void kxsysdemo_tearDownSystem(void) { gBaseband.reset(); }
