// The system HAL's composition object for one loaded HAL library: takes the library's
// bindings from the process-wide cache, opens the library's device, learns whether the
// daughtercard is fitted, and hands out one interface object per family on first request,
// owned by the factory until it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The interfaces a factory hands out. Those whose families have landed come with their
// headers; the others are only named here until then.
namespace devicehal { class DeviceHALInterface; }
namespace rfplat { class RFPlatInterface; }
namespace LOConfigV1 { class LOConfigHALInterface; }
namespace RFConfigV1 { class RFConfigHALInterface; }
namespace IQConfigV1 { class IQConfigHALInterface; }
namespace trighal { class TrigHALInterface; }
namespace timerhal { class TimerHALInterface; }
namespace mrahal { class MRAHALInterface; }
namespace wgenhal { class WGenHALInterface; }
namespace usergenhal { class UserGenHALInterface; }
namespace p2phal { class p2pHALInterface; }
namespace listmodehal { class ListModeHALInterface; }
namespace BasecardConfigV1 { class BasecardConfigHALInterface; }
namespace selfcalhal { class SelfCalHALInterface; }
namespace caldsphal { class CalInDSPHALInterface; class CalOutDSPHALInterface; }
namespace iqmaniphal { class IQManipulationHALInterface; }
namespace kxdspcontrol_interfaces::v1 {
namespace iqDataTrigger { class HWControlInterface; }
namespace resampler { class HWControlInterface; }
namespace freqShift { class HWControlInterface; }
namespace iqGain { class HWControlInterface; }
namespace iqImpairments { class HWControlInterface; }
}  // namespace kxdspcontrol_interfaces::v1
namespace datapathhal { class DataPathHALInterface; }
namespace digitaloffsethal { class HWControlInterface; }
namespace equalizerhal { class EqualizerHALInterface; }
namespace meshsynchal { class MeshSyncHALInterface; }
namespace ajel_wrapper { class AJELClientInterfaceWrapper; }
namespace routinghal { class RoutingHALInterface; }
namespace reservationhal { class ReservationHALInterface; class ReservationHALCppInterface; }
namespace settingshal { class SettingsHALInterface; }
namespace varnLo { class varnLoHalInterface; }
namespace dataaccesshal { class DataAccessHALInterface; }
namespace fusionhal { class FusionHALInterface; }
namespace fetchhal { class FetchHALInterface; }

namespace rfvrkresources {

// Abstract interface through which the system HAL reaches one device's families. It has one getter
// per family, some taking an index for families with several instances, plus three queries about
// the RF and LO config families. In ResourceFactory each getter builds its object on the first
// call and keeps ownership. Callers must therefore not delete a returned pointer, and may use it
// only while the factory lives.
class iResourceFactory {
 public:
  // Only named here; its body follows the class. The getter below returns a pointer to it, which
  // needs no complete type.
  struct DSPControlBundle;

  // Virtual so that a ResourceFactory deleted through this base runs its own destructor and
  // releases every family object it owns.
  virtual ~iResourceFactory() = default;
  // ResourceFactory answers these three from stored flags that start false, without creating the
  // config object they concern.
  virtual bool isRFConfigNull() = 0;                                                    // 2
  virtual bool isLOConfigNull() = 0;                                                    // 3
  virtual bool isSecondLOConfigNull() = 0;                                              // 4
  // In ResourceFactory the constructor already builds the device, so after construction this
  // returns an existing object.
  virtual devicehal::DeviceHALInterface* getDeviceHAL() = 0;                            // 5
  virtual rfplat::RFPlatInterface* getRFPlat() = 0;                                     // 6
  // In ResourceFactory this is the module's own RF platform object when a daughtercard is fitted
  // on a real device, and a separate null object otherwise.
  virtual rfplat::RFPlatInterface* getDaughtercardRFPlat() = 0;                         // 7
  virtual LOConfigV1::LOConfigHALInterface* getLOConfigHAL() = 0;                       // 8
  virtual LOConfigV1::LOConfigHALInterface* getSecondLOConfigHAL() = 0;                 // 9
  virtual RFConfigV1::RFConfigHALInterface* getRFConfigHAL() = 0;                       // 10
  virtual IQConfigV1::IQConfigHALInterface* getIQConfigHAL() = 0;                       // 11
  virtual trighal::TrigHALInterface* getTrigHAL() = 0;                                  // 12
  virtual timerhal::TimerHALInterface* getTimerHAL() = 0;                               // 13
  // Same sharing rule as getDaughtercardRFPlat, applied to the trigger family.
  virtual trighal::TrigHALInterface* getDaughtercardTrigHAL() = 0;                      // 14
  virtual mrahal::MRAHALInterface* getMRAHAL() = 0;                                     // 15
  // In ResourceFactory this may return a null object, an object for a generator the device does
  // not offer, or a proxy; the pointer is non-null in every case.
  virtual wgenhal::WGenHALInterface* getWGenHAL() = 0;                                  // 16
  virtual usergenhal::UserGenHALInterface* getUserGenHAL() = 0;                         // 17
  virtual p2phal::p2pHALInterface* getP2PHAL() = 0;                                     // 18
  virtual listmodehal::ListModeHALInterface* getListModeHAL() = 0;                      // 19
  virtual BasecardConfigV1::BasecardConfigHALInterface* getBasecardConfigHAL() = 0;     // 20
  virtual selfcalhal::SelfCalHALInterface* getSelfCalHAL() = 0;                         // 21
  virtual caldsphal::CalInDSPHALInterface* getCalInDSPHAL() = 0;                        // 22
  virtual caldsphal::CalOutDSPHALInterface* getCalOutDSPHAL() = 0;                      // 23
  virtual iqmaniphal::IQManipulationHALInterface* getIQManipulationHAL() = 0;           // 24
  virtual kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface* getIQDataTriggerHAL() = 0;  // 25
  virtual datapathhal::DataPathHALInterface* getDataPathHAL() = 0;                      // 26
  virtual kxdspcontrol_interfaces::v1::resampler::HWControlInterface* getResamplerHAL() = 0;          // 27
  // index selects one of several instances; ResourceFactory holds these in a vector member.
  virtual kxdspcontrol_interfaces::v1::freqShift::HWControlInterface* getFreqShiftHAL(uint8_t index) = 0;  // 28
  virtual kxdspcontrol_interfaces::v1::iqGain::HWControlInterface* getDigitalGainHAL(uint8_t index) = 0;   // 29
  virtual kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface* getImpairmentsHAL() = 0;        // 30
  virtual digitaloffsethal::HWControlInterface* getDSPDigitalOffsetHAL() = 0;           // 31
  virtual digitaloffsethal::HWControlInterface* getADCDigitalOffsetHAL() = 0;           // 32
  virtual equalizerhal::EqualizerHALInterface* getEqualizerHAL() = 0;                   // 33
  virtual equalizerhal::EqualizerHALInterface* getSecondEqualizerHAL() = 0;             // 34
  virtual equalizerhal::EqualizerHALInterface* getThirdEqualizerHAL() = 0;              // 35
  virtual meshsynchal::MeshSyncHALInterface* getMeshSyncHAL() = 0;                      // 36
  virtual ajel_wrapper::AJELClientInterfaceWrapper* getAJELClient() = 0;                // 37
  virtual routinghal::RoutingHALInterface* getRoutingHAL() = 0;                         // 38
  virtual reservationhal::ReservationHALInterface* getReservationHAL() = 0;             // 39
  virtual reservationhal::ReservationHALCppInterface* getReservationHALCpp() = 0;       // 40
  virtual DSPControlBundle* getDSPControlBundle() = 0;                                  // 41
  virtual settingshal::SettingsHALInterface* getSettingsHAL() = 0;                      // 42
  // Indexed counterpart of the settings getters; ResourceFactory holds its results in a vector of
  // owned objects.
  virtual settingshal::SettingsHALInterface* getSettingsHALByIndex(uint8_t index) = 0;  // 43
  virtual settingshal::SettingsHALInterface* getSecondSettingsHAL() = 0;                // 44
  virtual settingshal::SettingsHALInterface* getThirdSettingsHAL() = 0;                 // 45
  virtual varnLo::varnLoHalInterface* getVarnLoHAL() = 0;                               // 46
  virtual dataaccesshal::DataAccessHALInterface* getDataAccessHAL() = 0;                // 47
  virtual fusionhal::FusionHALInterface* getFusionHAL() = 0;                            // 48
  // Fetch objects are also reached by index and are held in a vector of unique_ptr.
  virtual fetchhal::FetchHALInterface* getFetchHAL(uint8_t index) = 0;                  // 49
};

// Shared references to the DSP blocks of one device, filled together (getDSPControlBundle).
struct iResourceFactory::DSPControlBundle {
  // All ten fields are shared_ptr, the same type the factory uses for its own resampler, trigger,
  // impairment, offset and equalizer members. One object can therefore be referenced from both
  // places, and it lives until the last holder lets go.
  std::shared_ptr<kxdspcontrol_interfaces::v1::resampler::HWControlInterface> resampler;
  std::shared_ptr<kxdspcontrol_interfaces::v1::freqShift::HWControlInterface> freqShift;
  std::shared_ptr<kxdspcontrol_interfaces::v1::iqGain::HWControlInterface> digitalGain;
  std::shared_ptr<kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface> impairments;
  std::shared_ptr<kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface> iqDataTrigger;
  std::shared_ptr<digitaloffsethal::HWControlInterface> dspDigitalOffset;
  std::shared_ptr<digitaloffsethal::HWControlInterface> adcDigitalOffset;
  std::shared_ptr<equalizerhal::EqualizerHALInterface> equalizer;
  std::shared_ptr<equalizerhal::EqualizerHALInterface> secondEqualizer;
  std::shared_ptr<equalizerhal::EqualizerHALInterface> thirdEqualizer;
};

// Concrete factory; final, so no subclass can add members or change the destruction order laid out
// in the private section.
class ResourceFactory final : public iResourceFactory {
 public:
  // The constructor copies this into config_, so the caller's Config need not outlive the factory.
  // The resource name passed to every proxy comes from that copy.
  struct Config {
    // Passed to getHALResources only when simulated is false.
    std::string libraryFileName;
    // Given, as a C string from config_, to every proxy this factory builds.
    std::string resourceName;
    // Passed to the device proxy's constructor.
    std::string deviceContext;
    // Selects null objects for every family, skips loading the library and skips the daughtercard
    // query.
    bool simulated = false;
    // Turns the waveform generator into a null object even on real hardware.
    bool isCalSession = false;
    bool equalizerTraitsVariant = false;
  };

  // The library's handle and one binding table per family (system/binding/HALResources.h).
  class HALResources;

  // Loads and binds the library on its first request in the process; later requests share
  // the same bindings. Throws kxerr::Exception -52005 when the library cannot be loaded.
  static std::shared_ptr<HALResources> getHALResources(const std::string& libraryFileName);

  // Opens the library's device and, unless simulated, its RF platform to ask for the
  // daughtercard. Throws what they throw, having closed what it opened.
  explicit ResourceFactory(const Config& config);
  // Defined in the .cpp, where the forward-declared member types are complete.
  ~ResourceFactory() override;
  // Not copyable: each family object has a single owner here, and callers keep raw pointers into
  // them.
  ResourceFactory(const ResourceFactory&) = delete;
  ResourceFactory& operator=(const ResourceFactory&) = delete;

  // Reads a stored flag; no family object is created.
  bool isRFConfigNull() override { return rfConfigIsNull_; }
  bool isLOConfigNull() override { return loConfigIsNull_; }
  bool isSecondLOConfigNull() override { return secondLOConfigIsNull_; }
  devicehal::DeviceHALInterface* getDeviceHAL() override;
  // The constructor also calls this on real hardware, so the RF platform exists from construction
  // on.
  rfplat::RFPlatInterface* getRFPlat() override;
  rfplat::RFPlatInterface* getDaughtercardRFPlat() override;
  LOConfigV1::LOConfigHALInterface* getLOConfigHAL() override;
  LOConfigV1::LOConfigHALInterface* getSecondLOConfigHAL() override;
  RFConfigV1::RFConfigHALInterface* getRFConfigHAL() override;
  IQConfigV1::IQConfigHALInterface* getIQConfigHAL() override;
  trighal::TrigHALInterface* getTrigHAL() override;
  timerhal::TimerHALInterface* getTimerHAL() override;
  trighal::TrigHALInterface* getDaughtercardTrigHAL() override;
  mrahal::MRAHALInterface* getMRAHAL() override;
  wgenhal::WGenHALInterface* getWGenHAL() override;
  usergenhal::UserGenHALInterface* getUserGenHAL() override;
  p2phal::p2pHALInterface* getP2PHAL() override;
  listmodehal::ListModeHALInterface* getListModeHAL() override;
  BasecardConfigV1::BasecardConfigHALInterface* getBasecardConfigHAL() override;
  selfcalhal::SelfCalHALInterface* getSelfCalHAL() override;
  caldsphal::CalInDSPHALInterface* getCalInDSPHAL() override;
  caldsphal::CalOutDSPHALInterface* getCalOutDSPHAL() override;
  iqmaniphal::IQManipulationHALInterface* getIQManipulationHAL() override;
  kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface* getIQDataTriggerHAL() override;
  datapathhal::DataPathHALInterface* getDataPathHAL() override;
  kxdspcontrol_interfaces::v1::resampler::HWControlInterface* getResamplerHAL() override;
  kxdspcontrol_interfaces::v1::freqShift::HWControlInterface* getFreqShiftHAL(uint8_t index) override;
  kxdspcontrol_interfaces::v1::iqGain::HWControlInterface* getDigitalGainHAL(uint8_t index) override;
  kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface* getImpairmentsHAL() override;
  digitaloffsethal::HWControlInterface* getDSPDigitalOffsetHAL() override;
  digitaloffsethal::HWControlInterface* getADCDigitalOffsetHAL() override;
  equalizerhal::EqualizerHALInterface* getEqualizerHAL() override;
  equalizerhal::EqualizerHALInterface* getSecondEqualizerHAL() override;
  equalizerhal::EqualizerHALInterface* getThirdEqualizerHAL() override;
  meshsynchal::MeshSyncHALInterface* getMeshSyncHAL() override;
  ajel_wrapper::AJELClientInterfaceWrapper* getAJELClient() override;
  routinghal::RoutingHALInterface* getRoutingHAL() override;
  // A null object when simulated, otherwise a proxy over the reservation binding table;
  // reservation_ is its sole owner.
  reservationhal::ReservationHALInterface* getReservationHAL() override;
  reservationhal::ReservationHALCppInterface* getReservationHALCpp() override;
  DSPControlBundle* getDSPControlBundle() override;
  settingshal::SettingsHALInterface* getSettingsHAL() override;
  settingshal::SettingsHALInterface* getSettingsHALByIndex(uint8_t index) override;
  settingshal::SettingsHALInterface* getSecondSettingsHAL() override;
  settingshal::SettingsHALInterface* getThirdSettingsHAL() override;
  varnLo::varnLoHalInterface* getVarnLoHAL() override;
  dataaccesshal::DataAccessHALInterface* getDataAccessHAL() override;
  fusionhal::FusionHALInterface* getFusionHAL() override;
  fetchhal::FetchHALInterface* getFetchHAL(uint8_t index) override;

 private:
  // The context the library's device hands out for a family (0 from a simulated device).
  void* contextFor(uint32_t kind, uint8_t index = 0);
  // An equalizer of one context kind; `simulatedMode` is its traits mode in a simulated factory.
  std::shared_ptr<equalizerhal::EqualizerHALInterface>& equalizerFor(
      std::shared_ptr<equalizerhal::EqualizerHALInterface>& member, uint32_t kind, int32_t simulatedMode);

  // Members in the order they are made; destruction runs backwards, so every family
  // object is closed before the device, and the bindings outlive them all.
  Config config_;
  // Shared with the process-wide cache and with other factories of the same library. It is null in
  // a simulated factory, and is declared before device_ so that it is destroyed after it.
  std::shared_ptr<HALResources> resources_;
  // Set by the constructor: true when simulated, otherwise whether the RF platform reports a
  // non-empty daughtercard module revision. The two daughtercard getters read it.
  bool hasDaughtercard_ = false;
  bool rfConfigIsNull_ = false;
  bool loConfigIsNull_ = false;
  bool secondLOConfigIsNull_ = false;
  // Holds either the null device or the proxy; every contextFor call goes through it.
  std::unique_ptr<devicehal::DeviceHALInterface> device_;
  // A shared_ptr because daughtercardRFPlat_ may point at the same object. It is declared after
  // device_, so it is released before the device.
  std::shared_ptr<rfplat::RFPlatInterface> rfPlat_;
  // Either a copy of rfPlat_ or its own null object; in the shared case the object survives until
  // both members are gone.
  std::shared_ptr<rfplat::RFPlatInterface> daughtercardRFPlat_;
  std::unique_ptr<LOConfigV1::LOConfigHALInterface> loConfig_;
  std::unique_ptr<LOConfigV1::LOConfigHALInterface> secondLOConfig_;
  std::unique_ptr<RFConfigV1::RFConfigHALInterface> rfConfig_;
  std::unique_ptr<IQConfigV1::IQConfigHALInterface> iqConfig_;
  // Shared with daughtercardTrig_ when a daughtercard is fitted on real hardware.
  std::shared_ptr<trighal::TrigHALInterface> trig_;
  std::unique_ptr<timerhal::TimerHALInterface> timer_;
  std::shared_ptr<trighal::TrigHALInterface> daughtercardTrig_;
  std::unique_ptr<mrahal::MRAHALInterface> mra_;
  // Holds one of three concrete types chosen by getWGenHAL.
  std::unique_ptr<wgenhal::WGenHALInterface> wgen_;
  std::unique_ptr<usergenhal::UserGenHALInterface> usergen_;
  std::unique_ptr<p2phal::p2pHALInterface> p2p_;
  std::unique_ptr<listmodehal::ListModeHALInterface> listMode_;
  std::unique_ptr<BasecardConfigV1::BasecardConfigHALInterface> basecardConfig_;
  std::unique_ptr<selfcalhal::SelfCalHALInterface> selfCal_;
  std::unique_ptr<caldsphal::CalInDSPHALInterface> calInDSP_;
  std::unique_ptr<caldsphal::CalOutDSPHALInterface> calOutDSP_;
  std::unique_ptr<iqmaniphal::IQManipulationHALInterface> iqManipulation_;
  std::shared_ptr<kxdspcontrol_interfaces::v1::iqDataTrigger::HWControlInterface> iqDataTrigger_;
  std::unique_ptr<datapathhal::DataPathHALInterface> dataPath_;
  std::shared_ptr<kxdspcontrol_interfaces::v1::resampler::HWControlInterface> resampler_;
  // Vector of shared objects for the index-taking frequency shift getter.
  std::vector<std::shared_ptr<kxdspcontrol_interfaces::v1::freqShift::HWControlInterface>> freqShift_;
  std::vector<std::shared_ptr<kxdspcontrol_interfaces::v1::iqGain::HWControlInterface>> digitalGain_;
  std::shared_ptr<kxdspcontrol_interfaces::v1::iqImpairments::HWControlInterface> impairments_;
  std::shared_ptr<digitaloffsethal::HWControlInterface> dspDigitalOffset_;
  std::shared_ptr<digitaloffsethal::HWControlInterface> adcDigitalOffset_;
  // A shared type, like secondEqualizer_ and thirdEqualizer_, matching the bundle's equalizer
  // fields. equalizerFor takes any of these by reference along with a context kind.
  std::shared_ptr<equalizerhal::EqualizerHALInterface> equalizer_;
  std::unique_ptr<meshsynchal::MeshSyncHALInterface> meshSync_;
  std::unique_ptr<ajel_wrapper::AJELClientInterfaceWrapper> ajelClient_;
  std::unique_ptr<routinghal::RoutingHALInterface> routing_;
  std::shared_ptr<equalizerhal::EqualizerHALInterface> secondEqualizer_;
  std::shared_ptr<equalizerhal::EqualizerHALInterface> thirdEqualizer_;
  // Declared before reservationCpp_, so reservationCpp_ is destroyed first.
  std::unique_ptr<reservationhal::ReservationHALInterface> reservation_;
  std::unique_ptr<reservationhal::ReservationHALCppInterface> reservationCpp_;
  std::unique_ptr<settingshal::SettingsHALInterface> settings_;
  // Owned settings objects for getSettingsHALByIndex, kept apart from settings_ and the second and
  // third settings members.
  std::vector<std::unique_ptr<settingshal::SettingsHALInterface>> settingsByIndex_;
  std::unique_ptr<settingshal::SettingsHALInterface> secondSettings_;
  std::unique_ptr<settingshal::SettingsHALInterface> thirdSettings_;
  std::unique_ptr<varnLo::varnLoHalInterface> varnLo_;
  std::unique_ptr<dataaccesshal::DataAccessHALInterface> dataAccess_;
  std::unique_ptr<fusionhal::FusionHALInterface> fusion_;
  // Owned fetch objects for the index-taking getFetchHAL.
  std::vector<std::unique_ptr<fetchhal::FetchHALInterface>> fetch_;
  // Held by value and declared last, so it is destroyed first and drops its shared references
  // before the factory's own members are released.
  DSPControlBundle dspBundle_;
  bool dspBundleComplete_ = false;
};

}  // namespace rfvrkresources
