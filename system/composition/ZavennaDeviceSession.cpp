/*
 * Builds one open system device and answers context queries about it. The constructor makes the
 * baseband factory first, reads its reservation client ID and writes that ID into the LO/IF
 * module's descriptor, so both module factories work under one client. A non-empty external LO
 * resource name adds a driver table, a proxy policy and four adaptors, and selects the "With18"
 * reservation and RF platform sessions; otherwise both are composites over the two factories. The
 * RF platform session then supplies the serial number, connected devices and flash devices that
 * decide which accessors the data-access session gets.
 */
#include "system/composition/ZavennaDeviceSession.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "families/ErrorSite.h"
#include "families/reservation/ReservationHALInterface.h"
#include "families/rfplat/RFPlatInterface.h"
#include "module/dataaccess/DataAccessHALSession.h"
#include "module/dataaccess/FileDataAccessor.h"
#include "module/dataaccess/FlashDataAccessor.h"
#include "module/rfplat/CalibrationPaths.h"
#include "platform/base/JsonUtils.h"
#include "system/binding/WavoApi.h"
#include "system/composition/CompositeReservationSession.h"
#include "system/externallo/BasecardConfig4418Adaptor.h"
#include "system/externallo/LOConfig4418Adaptor.h"
#include "system/externallo/RFPlat4418Adaptor.h"
#include "system/externallo/SelfCal4418Adaptor.h"
#include "system/externallo/t18ProxyPolicy.h"
#include "system/sessions/ZavennaRFPlatSession.h"
#include "system/sessions/ZavennaRFPlatWith18Session.h"
#include "system/sessions/ZavennaReservationWith18Session.h"

namespace ZavennaV1HAL {

namespace {

constexpr const char* kBasebandLibrary = "libkx6906hal.so";
constexpr const char* kLoIfLibrary = "libkx7402hal.so";

// Connected parts whose calibration files the device reads.
constexpr uint64_t kRfPartPid = 0x7A5D;
constexpr uint64_t kRfPartPidB4 = 0x7AB4;
constexpr uint64_t kRfPartPidOld = 0x7A52;  // served only from revision "C" on
constexpr uint64_t kRfSwitchPid = 0x7A53;

// Context kinds the device itself answers.
constexpr uint32_t kEqualizerContext = 6;
// These are routed by getContext to the baseband factory's equalizer and digital-gain objects; its
// other kinds appear as literals in the switch.
constexpr uint32_t kDigitalGainContext = 9;
constexpr uint32_t kSecondEqualizerContext = 26;
constexpr uint32_t kThirdEqualizerContext = 27;

// Example: type kSubsystemAo with index 1 gives "ao/1". kSubsystemNone or any other type throws,
// and because the constructor calls this before making any factory, nothing is built yet.
std::string subsystemNameOf(SubsystemInstance instance) {
  if (instance.type == kSubsystemAi) return "ai/" + std::to_string(instance.index);
  if (instance.type == kSubsystemAo) return "ao/" + std::to_string(instance.index);
  throw std::runtime_error("invalid SubsystemInstance type!");
}

// The device context and both flags come from the module as given; library and resource come in
// separately so the LO/IF factory can take a rewritten descriptor with the system module's flags.
rfvrkresources::ResourceFactory::Config factoryConfig(const char* library, const std::string& resource,
                                                      const ModuleConfig& module) {
  rfvrkresources::ResourceFactory::Config config;
  config.libraryFileName = library;
  config.resourceName = resource;
  config.deviceContext = module.deviceContext;
  config.simulated = module.simulated;
  config.isCalSession = module.isCalSession;
  config.equalizerTraitsVariant = false;
  return config;
}

// The LO/IF module's descriptor: the system's, with the baseband client ID appended, so the
// module's reservation session joins the client the baseband module made.
std::string withReservationClientID(const std::string& descriptor, uint32_t clientID) {
  // Example: client ID 7 adds "reservationClientID": "7", a JSON string rather than a number, and
  // the whole tree comes back as formatted text.
  kxjsonlh::JsonPtr tree = kxjsonlh::parseJson(descriptor);
  char text[16];
  snprintf(text, sizeof text, "%u", clientID);
  kxjsonlh::addItemToObject(tree.get(), "reservationClientID", kxjsonlh::createString(text));
  return kxjsonlh::printFormatted(tree.get());
}

// A device name read within its 128-byte field, terminated or not.
std::string deviceName(const rfplat_ConnectedDeviceInfo& record) {
  return std::string(record.name, strnlen(record.name, sizeof record.name));
}

}  // namespace

ZavennaDeviceSession::ZavennaDeviceSession(SubsystemInstance instance, const ModuleConfig& baseband,
                                           const ModuleConfig& system, const std::string& externalLoResourceName,
                                           int32_t productId)
    : instance_(instance), basebandConfig_(baseband), systemConfig_(system) {
  subsystemName_ = subsystemNameOf(instance_);

  basebandFactory_ = std::make_unique<rfvrkresources::ResourceFactory>(
      factoryConfig(kBasebandLibrary, basebandConfig_.resource, basebandConfig_));
  // Starts at 0, so the ID handed to the LO/IF descriptor, the policy and the reservation session
  // is defined even if the getter writes nothing.
  uint32_t clientID = 0;
  basebandFactory_->getReservationHAL()->getReservationClientID(&clientID);

  loIfFactory_ = std::make_unique<rfvrkresources::ResourceFactory>(factoryConfig(
      kLoIfLibrary, withReservationClientID(systemConfig_.resource, clientID), systemConfig_));

  // With an empty name, wavoApi_, policy_ and the four adaptors stay null, and the proxyPolicy and
  // adaptor accessors return null.
  if (!externalLoResourceName.empty()) {
    wavoApi_ = kxwavodynlib::loadWavoApi();
    // The flag marks the analyzer side, which reports four of the driver's codes under its
    // own numbers.
    policy_ = std::make_unique<kxWAVOi::t18ProxyPolicy>(*wavoApi_, externalLoResourceName,
                                                        "DriverSetup=allowMultipleSessions:1",
                                                        instance_.type == kSubsystemAi, clientID);
    loAdaptor_ = std::make_unique<LOConfigV1::ZavennaLOConfig4418Adaptor>(*policy_);
    basecardAdaptor_ = std::make_unique<BasecardConfigV1::BasecardConfig4418Adaptor>(*policy_);
    selfCalAdaptor_ = std::make_unique<selfcalhal::SelfCal4418Adaptor>(*policy_);
    rfPlatAdaptor_ = std::make_unique<rfplat::RFPlat4418Adaptor>(*policy_);
  }

  reservationhal::ReservationHALInterface* loIfReservation = loIfFactory_->getReservationHAL();
  // Testing policy_ rather than the name ties this choice to whether the external LO objects
  // exist; both variants join the two modules' reservation objects under the same clientID.
  if (policy_) {
    reservation_ = std::make_unique<ZavennaReservationWith18Session>(basebandFactory_->getReservationHAL(),
                                                                     loIfReservation, *policy_, clientID);
  } else {
    reservation_ = std::make_unique<reservationhal::CompositeReservationSession>(
        basebandFactory_->getReservationHAL(), loIfReservation, clientID);
  }

  rfplat::RFPlatInterface* loIfRFPlat = loIfFactory_->getRFPlat();
  std::unique_ptr<rfplat::RFPlatInterface> rfPlat;
  if (policy_) {
    rfPlat = std::make_unique<ZavennaRFPlatWith18Session>(basebandFactory_->getRFPlat(), loIfRFPlat,
                                                          rfPlatAdaptor_.get());
  } else {
    rfPlat = std::make_unique<ZavennaRFPlatSession>(basebandFactory_->getRFPlat(), loIfRFPlat);
  }

  // The serial number, asked with a null first argument and an empty second, names the folder
  // holding the device's own calibration files.
  const std::string serialFolder =
      kx7402hal::makeSerialNumberFolderName(rfPlat->getSerialNumber(nullptr, "").c_str());

  using kx7402hal::makeCalibrationFilePath;
  auto dataAccess = std::make_unique<dataaccesshal::DataAccessHALSession>();
  // Accessor order: own folder, then the product's common folder, both keyed "if"; each accepted
  // RF part then adds its pair, each switch one, and flash devices come last.
  const std::string ownFolder = makeCalibrationFilePath(productId, kx7402hal::kCalibrationRevision, serialFolder);
  dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(ownFolder, "if"));
  dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(
      makeCalibrationFilePath(productId, kx7402hal::kCalibrationRevision, kx7402hal::kCommonCalibrationFolder),
      "if"));

  for (const rfplat_ConnectedDeviceInfo& record : rfPlat->getConnectedDevices()) {
    // Example: an RF part with index 2 adds ownFolder + "\rf2" under key "rf2"; a switch with
    // index 3 under parent 1 gets key "rf1switch3".
    const std::string n = std::to_string(record.index);
    const std::string m = std::to_string(record.parentIndex);
    bool rfPart = record.pid == kRfPartPid || record.pid == kRfPartPidB4;
    // Only the old pid asks for a module revision, looked up by the device's name; the other two
    // RF pids are accepted without it.
    if (record.pid == kRfPartPidOld) rfPart = rfPlat->getModuleRev(deviceName(record).c_str()) >= "C";
    if (rfPart) {
      const int32_t commonPid = static_cast<int32_t>(record.pid == kRfPartPidOld ? kRfPartPid : record.pid);
      dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(ownFolder + "\\rf" + n, "rf" + n));
      dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(
          makeCalibrationFilePath(commonPid, kx7402hal::kCalibrationRevision, kx7402hal::kCommonCalibrationFolder),
          "rf" + n));
    } else if (record.pid == kRfSwitchPid) {
      // Switches get only the common folder, with the fixed revision text "RevB" instead of
      // kCalibrationRevision; a pid matching none of the constants adds no accessor.
      dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(
          makeCalibrationFilePath(static_cast<int32_t>(kRfSwitchPid), "RevB", kx7402hal::kCommonCalibrationFolder),
          "rf" + m + "switch" + n));
    }
  }

  // The flash accessors refer to the stored RF platform session.
  rfPlat_ = std::move(rfPlat);
  // Each FlashDataAccessor holds rfPlat_.get(); dataAccess_ is declared after rfPlat_, so the
  // data-access session is destroyed first.
  for (const std::string& flashDevice : rfPlat_->getFlashDevices()) {
    dataAccess->addAccessor(std::make_unique<dataaccesshal::FlashDataAccessor>(rfPlat_.get(), flashDevice));
  }
  dataAccess_ = std::move(dataAccess);
}

// Defaulted here, where the member types are complete; reservation_, dataAccess_ and rfPlat_ go
// first, the adaptors before policy_ and wavoApi_, and the two factories last.
ZavennaDeviceSession::~ZavennaDeviceSession() = default;

// The fixed texts are function statics, so their pointers last for the whole process; const_cast
// only fits the void* return, and writing through them is undefined.
void* ZavennaDeviceSession::getContext(uint32_t kind, uint8_t index) {
  static const char kDspDigitalOffset[] = "DSPDigitalOffset";
  static const char kAdcDigitalOffset[] = "ADCDigitalOffset";
  static const char kAo0[] = "ao/0";
  static const char kAi0[] = "ai/0";
  // The equalizer and digital-gain families take these objects as their handles.
  switch (kind) {
    case 5:
      return const_cast<char*>(kDspDigitalOffset);
    case kEqualizerContext:
      return basebandFactory_->getEqualizerHAL();
    case kDigitalGainContext:
      return basebandFactory_->getDigitalGainHAL(index);
    case kSecondEqualizerContext:
      return basebandFactory_->getSecondEqualizerHAL();
    case kThirdEqualizerContext:
      return basebandFactory_->getThirdEqualizerHAL();
    case 28:
      return reservation_.get();
    case 29:
      // The opposite direction's first instance: an ai device gets "ao/0", any other type "ai/0".
      return const_cast<char*>(instance_.type == kSubsystemAi ? kAo0 : kAi0);
    case 32:
      return dataAccess_.get();
    case 33:
      return const_cast<char*>(kAdcDigitalOffset);
    default:
      return const_cast<char*>(subsystemName_.c_str());
  }
}

}  // namespace ZavennaV1HAL
