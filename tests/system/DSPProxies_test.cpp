// The DSP proxies and null objects, and the factory getters that choose between them, over
// the baseband stand-in; the exported getters that answer only from a proxy, driven with
// a simulated factory's null objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "system/SystemTestSupport.h"
#include "system/proxies/CalDSPHALProxy.h"
#include "system/proxies/DSPControlHALProxies.h"
#include "system/proxies/EqualizerHALProxy.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::thrownDetail;
namespace v1 = kxdspcontrol_interfaces::v1;

namespace {

// Compares all three fields at once, so a test can state an expected format as three numbers such
// as (1, 24, 3) for signed, word length 24, integer word length 3.
bool sameFormat(const FxpConfig& c, int s, int w, int i) {
  return c.isSigned == s && c.wordLength == w && c.integerWordLength == i;
}

// Each test gets the function tables of libkx6906hal.so, a fresh simulator control, and a
// non-simulated configuration that names that library for the instance "ai/0".
class DSPProxies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The proxies in ProxyResultsAndSessions call the simulated library through the tables held
    // here.
    resources_ = ResourceFactory::getHALResources("libkx6906hal.so");
    sim_ = std::make_unique<kxmodsim::Control>();
    // The assertions count journal entries and open handles, so the control is reset before any
    // factory or proxy is made.
    sim_->reset();
    real_.libraryFileName = "libkx6906hal.so";
    real_.resourceName = "{\"r\":1}";
    real_.deviceContext = "ai/0";
  }
  // The simulator's context for a kind at index 0, with const removed because the proxy
  // constructors take a plain void*.
  void* context(uint32_t kind) { return const_cast<void*>(sim_->context(kind, 0)); }

  std::shared_ptr<ResourceFactory::HALResources> resources_;
  std::unique_ptr<kxmodsim::Control> sim_;
  ResourceFactory::Config real_;
};

// A simulated factory's blocks report their fixed formats and accept everything.
TEST_F(DSPProxies, NullObjectsOfASimulatedFactory) {
  // Only simulated is set; every other field keeps its default.
  ResourceFactory::Config simulated;
  simulated.simulated = true;
  ResourceFactory sim(simulated);

  auto* resampler = sim.getResamplerHAL();
  // typeid of the dereferenced pointer checks the exact dynamic type, so a subclass of the null
  // object would fail.
  EXPECT_EQ(typeid(*resampler), typeid(resamplerhal::HWControlNull));
  v1::resampler::ResamplerType type{};
  v1::resampler::ResamplerDirection direction{};
  resampler->getType(type);
  resampler->getResamplerDirection(direction);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(direction, 1);
  // Seeded with 9s, which none of the expected formats contains, so a getter that wrote nothing
  // would fail the next check.
  FxpConfig config(9, 9, 9);
  resampler->getFractionalResampleRateFxpConfig(config);
  EXPECT_TRUE(sameFormat(config, 0, 48, 1));
  resampler->getFractionalInputSampleDelayFxpConfig(config);
  EXPECT_TRUE(sameFormat(config, 1, 16, 0));
  // The null object leaves this argument alone, so the seeded minimum of 7 is still there
  // afterwards.
  IntegerFactorRange range{7, 8, 9};
  resampler->getIntegerFactorSupportedRange(range);
  EXPECT_EQ(range.minimum, 7u) << "written by nobody";

  auto* shift = sim.getFreqShiftHAL(2);
  shift->getFrequencyShiftFxpConfig(config);
  EXPECT_TRUE(sameFormat(config, 1, 48, 0));
  shift->getPhaseFxpConfig(config);
  EXPECT_TRUE(sameFormat(config, 1, 21, 0));
  GainFxpConfigs gain{};
  sim.getDigitalGainHAL(1)->getFxpConfigs(gain);
  EXPECT_TRUE(sameFormat(gain.i, 1, 24, 3) && sameFormat(gain.q, 1, 24, 3));
  ImpairmentsFxpConfigs impairments{};
  sim.getImpairmentsHAL()->getFxpConfigs(impairments);
  for (const FxpConfig& c : impairments.formats) EXPECT_TRUE(sameFormat(c, 1, 18, 1));
  PowerEdgeFxpConfigs edge{};
  sim.getIQDataTriggerHAL()->getPowerEdgeFxpConfigs(edge);
  EXPECT_TRUE(sameFormat(edge.threshold, 0, 36, 2));
  DigitalOffsetTraits traits{};
  // The 0x5a pattern fills padding too, so a flags value of 0 afterwards can only come from
  // getTraits.
  memset(static_cast<void*>(&traits), 0x5a, sizeof traits);
  sim.getADCDigitalOffsetHAL()->getTraits(traits);
  EXPECT_TRUE(sameFormat(traits.i, 1, 18, 1) && sameFormat(traits.q, 1, 18, 1));
  EXPECT_EQ(traits.flags, 0u);
  // The ADC and DSP offset getters return two separate objects, even though both are null objects.
  EXPECT_NE(sim.getADCDigitalOffsetHAL(), sim.getDSPDigitalOffsetHAL());

  // The calibration blocks exist as null objects in a simulated factory.
  // Every byte is written, the two between the formats and the sample limit included.
  CalInDSPTraits in{};
  memset(static_cast<void*>(&in), 0x5a, sizeof in);
  sim.getCalInDSPHAL()->getTraits(&in, true);
  // No entry of this image is 0x5a, so any byte in the first 24 that getTraits skipped would make
  // the comparison fail.
  const uint8_t expectedIn[24] = {1, 0, 0, 0, 1, 1, 1, 48, 0, 0, 1, 38, 18, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 1, 1, 1};
  EXPECT_EQ(memcmp(&in, expectedIn, sizeof expectedIn), 0);
  CalOutDSPTraits out{};
  sim.getCalOutDSPHAL()->getTraits(&out, false);
  EXPECT_EQ(out.flags[0], 1);
  EXPECT_EQ(out.flags[1], 1);
  EXPECT_EQ(typeid(*sim.getIQManipulationHAL()), typeid(iqmaniphal::IQManipulationHALNull));
  // None of the getters above, null objects included, made a single call into the simulated
  // library.
  EXPECT_EQ(sim_->callCount(), 0u) << "a simulated factory never reaches the library";
}

// Equalizer traits by mode: a simulated factory's first two follow the variant flag, its
// third is always mode 0; a module without the equalizer gives mode 2.
TEST_F(DSPProxies, EqualizerTraitsModes) {
  // which picks the first, second or third equalizer getter; traits is the exact four-value image
  // expected after getTraits.
  struct Case {
    bool simulated;
    bool variant;
    int which;  // 0, 1, 2: first, second, third
    int32_t traits[4];
  } cases[] = {
      {true, false, 0, {0, 32, 128, 1}}, {true, true, 0, {1, 32, 64, 1}}, {true, true, 1, {1, 32, 64, 1}},
      {true, true, 2, {0, 32, 128, 1}},  {false, false, 0, {-1, 0, 0, 0}}, {false, false, 1, {-1, 0, 0, 0}},
      {false, false, 2, {-1, 0, 0, 0}},
  };
  // With the contexts of kinds 6, 26 and 27 cleared, the non-simulated cases also get
  // EqualizerHALNull, in mode 2, and never call equalizer_open.
  sim_->setContext(6, 0, nullptr);
  sim_->setContext(26, 0, nullptr);
  sim_->setContext(27, 0, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.simulated) + std::to_string(c.variant) + std::to_string(c.which));
    // Simulated cases start from a default Config; the others start from real_, so only they name
    // the library and instance.
    ResourceFactory::Config config = c.simulated ? ResourceFactory::Config{} : real_;
    config.simulated = c.simulated;
    config.equalizerTraitsVariant = c.variant;
    ResourceFactory factory(config);
    equalizerhal::EqualizerHALInterface* eq = c.which == 0   ? factory.getEqualizerHAL()
                                              : c.which == 1 ? factory.getSecondEqualizerHAL()
                                                             : factory.getThirdEqualizerHAL();
    EXPECT_EQ(typeid(*eq), typeid(equalizerhal::EqualizerHALNull));
    // Seeded with 7s: in the first case, {simulated, no variant, first}, every value is
    // overwritten with {0, 32, 128, 1}.
    EqualizerTraits traits{{7, 7, 7, 7}};
    eq->getTraits(&traits);
    EXPECT_EQ(memcmp(traits.values, c.traits, sizeof traits), 0);
  }
  EXPECT_EQ(sim_->callsOf("equalizer_open"), 0u);
  // Any other mode writes nothing.
  equalizerhal::EqualizerHALNull odd(5);
  EqualizerTraits traits{{7, 7, 7, 7}};
  odd.getTraits(&traits);
  EXPECT_EQ(traits.values[0], 7);
}

// Indexed blocks grow their array only to the index asked for; the bundle is filled in order,
// without an IQ data trigger for generation, and a failing getter leaves it to be filled again.
TEST_F(DSPProxies, FactoryIndexesAndBundle) {
  {
    ResourceFactory factory(real_);
    // Asking for index 255 opens only that entry; the second request returns the same pointer
    // without a second freqshift_open.
    auto* last = factory.getFreqShiftHAL(255);
    EXPECT_NE(dynamic_cast<freqshifthal::FreqShiftHALProxy*>(last), nullptr);
    EXPECT_EQ(factory.getFreqShiftHAL(255), last);
    EXPECT_EQ(sim_->callsOf("freqshift_open"), 1u) << "entries 0 to 254 stay empty";
    // The index reaches the library as part of the context: freqshift_open's second argument is
    // the simulator's context for kind 3 at index 255.
    EXPECT_EQ(sim_->callsNamed("freqshift_open")[0].args[1].value,
              reinterpret_cast<uintptr_t>(sim_->context(3, 255)));
    auto* gain3 = factory.getDigitalGainHAL(3);
    // Indexes 1 and 3 are separate blocks, each opened once.
    EXPECT_NE(factory.getDigitalGainHAL(1), gain3);
    EXPECT_EQ(sim_->callsOf("digitalgain_open"), 2u);

    // The bundle's first failure: what was made stays, the bundle is not complete.
    sim_->program("impairments_open", -5, 0, 1, nullptr, nullptr);
    thrownDetail(-5, [&] { factory.getDSPControlBundle(); });
    // The retry succeeds: resampler_open still has one call, so blocks made before the failure
    // were kept, and only impairments was opened again.
    auto* bundle = factory.getDSPControlBundle();
    EXPECT_EQ(sim_->callsOf("resampler_open"), 1u);
    EXPECT_EQ(sim_->callsOf("impairments_open"), 2u);
    // Each bundle member is the very object the matching single getter returns; the indexed ones
    // are at index 0.
    EXPECT_EQ(bundle->resampler.get(), factory.getResamplerHAL());
    EXPECT_EQ(bundle->freqShift.get(), factory.getFreqShiftHAL(0));
    EXPECT_EQ(bundle->digitalGain.get(), factory.getDigitalGainHAL(0));
    EXPECT_EQ(bundle->impairments.get(), factory.getImpairmentsHAL());
    EXPECT_EQ(bundle->iqDataTrigger.get(), factory.getIQDataTriggerHAL());
    EXPECT_EQ(bundle->dspDigitalOffset.get(), factory.getDSPDigitalOffsetHAL());
    EXPECT_EQ(bundle->adcDigitalOffset.get(), factory.getADCDigitalOffsetHAL());
    EXPECT_EQ(bundle->equalizer.get(), factory.getEqualizerHAL());
    EXPECT_EQ(bundle->secondEqualizer.get(), factory.getSecondEqualizerHAL());
    EXPECT_EQ(bundle->thirdEqualizer.get(), factory.getThirdEqualizerHAL());
    sim_->clearJournal();
    // A complete bundle is returned as it is, with no call into the library.
    EXPECT_EQ(factory.getDSPControlBundle(), bundle);
    EXPECT_EQ(sim_->callCount(), 0u) << "complete: nothing asked again";
    // Outside a calibration session there are no calibration blocks, every time.
    EXPECT_EQ(factory.getCalInDSPHAL(), nullptr);
    EXPECT_EQ(factory.getCalOutDSPHAL(), nullptr);
    EXPECT_EQ(factory.getCalInDSPHAL(), nullptr);
    EXPECT_EQ(sim_->callCount(), 0u);
  }
  // Leaving the scope destroyed the factory, and with it every block it had opened.
  EXPECT_EQ(sim_->openHandles(nullptr), 0u) << "every block closed with the factory";

  // Only the instance "ao/0" counts as generation here; "ao/" still gets an IQ data trigger.
  for (const char* instance : {"ao/0", "ao/", "ai/0"}) {
    SCOPED_TRACE(instance);
    ResourceFactory::Config config = real_;
    config.deviceContext = instance;
    ResourceFactory factory(config);
    sim_->clearJournal();
    auto* bundle = factory.getDSPControlBundle();
    const bool generation = std::string(instance) == "ao/0";
    EXPECT_EQ(bundle->iqDataTrigger == nullptr, generation);
    EXPECT_EQ(sim_->callsOf("iqDataTrigger_open"), generation ? 0u : 1u);
    // Filled in the stated order.
    std::vector<std::string> opens;
    // Journal lines begin with the function name before '('; keeping only names that end in
    // "_open" and are longer than that suffix gives the order of opens.
    for (const std::string& line : sim_->lines()) {
      const std::string f = line.substr(0, line.find('('));
      if (f.size() > 5 && f.compare(f.size() - 5, 5, "_open") == 0) opens.push_back(f);
    }
    std::vector<std::string> expected = {"resampler_open",     "freqshift_open",     "digitalgain_open",
                                         "impairments_open",   "digitaloffset_open", "digitaloffset_open",
                                         "iqDataTrigger_open", "equalizer_open",     "equalizer_open",
                                         "equalizer_open"};
    // Index 6 of the expected list is iqDataTrigger_open, which a generation bundle never calls.
    if (generation) expected.erase(expected.begin() + 6);
    EXPECT_EQ(opens, expected);
  }

  // In a calibration session both calibration getters return proxies, and repeated calls give the
  // same object.
  ResourceFactory::Config calibration = real_;
  calibration.isCalSession = true;
  ResourceFactory factory(calibration);
  EXPECT_NE(dynamic_cast<caldsphal::CalInDSPHALProxy*>(factory.getCalInDSPHAL()), nullptr);
  EXPECT_NE(dynamic_cast<caldsphal::CalOutDSPHALProxy*>(factory.getCalOutDSPHAL()), nullptr);
  EXPECT_EQ(factory.getCalInDSPHAL(), factory.getCalInDSPHAL());
}

// What the proxies make of the library's answers, and the equalizer's session member.
TEST_F(DSPProxies, ProxyResultsAndSessions) {
  // Built directly on the loaded table with the descriptor "{}" and the simulator's context for
  // kind 2.
  resamplerhal::ResamplerHALProxy resampler(&resources_->resampler.table, "{}", context(2));
  const int32_t written = 4;
  // The library writes 4 and returns the positive 3; the proxy treats that result as a warning and
  // still copies the type out.
  sim_->setOutput("resampler_getType", 1, &written, sizeof written);
  sim_->program("resampler_getType", 3, 0, 1, nullptr, nullptr);
  v1::resampler::ResamplerType type{};
  resampler.getType(type);
  EXPECT_EQ(type, 4) << "a warning still delivers the type";
  // A negative result throws with a detail that names retCode, and the caller's type keeps its
  // seeded 9.
  sim_->program("resampler_getType", -1, 0, 1, nullptr, nullptr);
  type = v1::resampler::ResamplerType(9);
  EXPECT_TRUE(contains(thrownDetail(-1, [&] { resampler.getType(type); }), "\"error_constant\":\"retCode\""));
  EXPECT_EQ(type, 9);
  // Every record passes as the caller's own object.
  FxpValue rate{5, FxpConfig(1, 2, 3)};
  // The library receives the caller's own record: its second argument is the address of rate.
  resampler.deployFractionalResampleRate(rate);
  EXPECT_EQ(sim_->callsNamed("resampler_deployFractionalResampleRate").at(0).args[1].value,
            reinterpret_cast<uintptr_t>(&rate));
  resampler.sendMessage(v1::Message::kDefault);
  // kDefault reaches the library as 1.
  EXPECT_EQ(sim_->callsNamed("resampler_sendMessage").at(0).args[1].value, 1u);

  digitalgainhal::DigitalGainHALProxy gain(&resources_->digitalgain.table, "{}", context(9));
  gain.sendMessage(v1::Message::kDefault);
  // sendMessageTwo passes through the same digitalgain_sendMessage function, with 2 as its
  // message.
  gain.sendMessageTwo();
  auto messages = sim_->callsNamed("digitalgain_sendMessage");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].args[1].value, 1u);
  EXPECT_EQ(messages[1].args[1].value, 2u);

  sim_->clearJournal();
  {
    equalizerhal::EqualizerHALProxy eq(&resources_->equalizer.table, "{}", context(6));
    const char settings[4] = {};
    // The length 7 goes as the second argument and the caller's buffer pointer as the third.
    eq.deploySettings(settings, 7, 0.5);
    auto deploy = sim_->callsNamed("equalizer_deploySettings").at(0);
    EXPECT_EQ(deploy.args[1].value, 7u);
    EXPECT_EQ(deploy.args[2].value, reinterpret_cast<uintptr_t>(settings));
  }
  // The proxy left scope at the closing brace above, which made the single equalizer_close
  // recorded here.
  auto opens = sim_->callsNamed("equalizer_open");
  auto closes = sim_->callsNamed("equalizer_close");
  ASSERT_EQ(closes.size(), 1u);
  // The handle the open wrote is the one closed.
  EXPECT_EQ(closes[0].args[0].value, sim_->callsNamed("equalizer_deploySettings").at(0).args[0].value);
  ASSERT_EQ(opens.size(), 1u);

  // A failing open: no object, nothing to close.
  sim_->clearJournal();
  // With a failing open the constructor throws, so no object exists and nothing is closed.
  sim_->program("equalizer_open", -2, 0, 1, nullptr, nullptr);
  thrownDetail(-2, [&] { equalizerhal::EqualizerHALProxy eq(&resources_->equalizer.table, "{}", nullptr); });
  EXPECT_EQ(sim_->callsOf("equalizer_close"), 0u);

  caldsphal::CalOutDSPHALProxy out(&resources_->caloutdsp.table, "{}", context(14));
  CalOutDSPTraits outTraits{};
  // The boolean argument reaches the library as the third argument, true as 1.
  out.getTraits(&outTraits, true);
  EXPECT_EQ(sim_->callsNamed("caloutdsp_getTraits").at(0).args[2].value, 1u);
  caldsphal::CalInDSPHALProxy in(&resources_->calindsp.table, "{}", context(12));
  in.reUseCapturedData(true);
  EXPECT_EQ(sim_->callsNamed("calindsp_reUseCapturedData").at(0).args[1].value, 1u);
}

// The exported getters answer only from the family's proxy: with a null object behind the
// handle they refuse and leave the caller's variables alone, while the other operations
// succeed on it.
TEST_F(DSPProxies, ExportedGettersRefuseNullObjects) {
  // The exported C functions come from libkx6917hal.so, loaded privately with RTLD_LOCAL so that
  // its symbols are looked up only through dlsym.
  void* lib = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto getType = reinterpret_cast<int32_t (*)(void*, int32_t*)>(dlsym(lib, "resampler_getType"));
  auto getRate = reinterpret_cast<int32_t (*)(void*, FxpConfig*)>(
      dlsym(lib, "resampler_getFractionalResampleRateFxpConfig"));
  auto deployRate = reinterpret_cast<int32_t (*)(void*, const FxpValue*)>(
      dlsym(lib, "resampler_deployFractionalResampleRate"));
  auto getTraits = reinterpret_cast<int32_t (*)(void*, DigitalOffsetTraits*)>(dlsym(lib, "digitaloffset_getTraits"));
  auto calSend = reinterpret_cast<int32_t (*)(void*, uint32_t)>(dlsym(lib, "calindsp_sendMessage"));
  ASSERT_TRUE(getType && getRate && deployRate && getTraits && calSend);

  resamplerhal::HWControlNull resampler;
  // The handle is the address of the interface subobject, the form these exports take.
  void* handle = static_cast<v1::resampler::HWControlInterface*>(&resampler);
  int32_t type = 42;
  // A getter refuses a null object with -52005 and leaves the caller's 42 as it was.
  EXPECT_EQ(getType(handle, &type), -52005);
  EXPECT_EQ(type, 42);
  FxpConfig config(7, 7, 7);
  EXPECT_EQ(getRate(handle, &config), -52005);
  EXPECT_TRUE(sameFormat(config, 7, 7, 7));
  const FxpValue rate{};
  // Deploy operations, unlike getters, succeed on the null object.
  EXPECT_EQ(deployRate(handle, &rate), 0);
  digitaloffsethal::HWControlNull offset;
  DigitalOffsetTraits traits{};
  EXPECT_EQ(getTraits(static_cast<digitaloffsethal::HWControlInterface*>(&offset), &traits), -52005);
  caldsphal::CalInDSPHALNull calIn;
  // The calibration block's sendMessage also succeeds on its null object.
  EXPECT_EQ(calSend(static_cast<caldsphal::CalInDSPHALInterface*>(&calIn), 7), 0);
}

}  // namespace
