/*
 * Opens one module session. It parses the descriptor, makes the FPGA session from the bitfile
 * contents or else the bitfile path, opens the driver proxy on the device interface path, and
 * builds the RF platform and the data-access sessions. getContext sends each context kind to a
 * getter that builds its sub-session on first use and keeps it. Every sub-session shares ownership
 * of the same proxy, and the list-mode and interrupt objects are built from the FPGA session
 * number. The handle functions turn the session address into an opaque pointer and back.
 */
#include "module/device/DeviceHALSession.h"

#include "device.h"  // the context kinds, one numbering for every HAL library

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "families/ErrorSite.h"
#include "module/dataaccess/DataAccessHALSession.h"
#include "module/dataaccess/FileDataAccessor.h"
#include "module/dataaccess/FlashDataAccessor.h"
#include "module/listmode/ListModeHALSession.h"
#include "module/reservation/ReservationSession.h"
#include "module/routing/RoCoSession.h"
#include "module/routing/RoutingHALSession.h"
#include "module/selfcal/SelfCalHALSession.h"
#include "module/fpga/AutoFpgaSession.h"
#include "module/config/BasecardConfigSession.h"
#include "module/rfplat/CalibrationPaths.h"
#include "module/fpga/FifoFpgaHw.h"
#include "module/fpga/IRQContextFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "module/config/LOConfigBaseProxyWrapper.h"
#include "module/ModuleCodes.h"
#include "module/config/RFConfigSession.h"
#include "module/config/SettingsHALSession.h"
#include "module/rfplat/t7402RFPlatSession.h"
#include "module/config/varnLoHalSession.h"
#include "platform/base/JsonUtils.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/error/Exception.h"

namespace kx7402hal {

namespace {

// One entry of the list-mode participant array the driver takes.
struct ListModeParticipant {
  // id is the driver participant id. The only construction sets both of the other bytes to 0.
  uint16_t id;
  uint8_t zero;
  uint8_t unused;
};
static_assert(sizeof(ListModeParticipant) == 4, "the driver takes 4-byte participant entries");

void addMember(kxerr_Status& status, const char* key, const char* value) {
  // The detail goes as a string member into the JSON object found at cursor 0 of the status.
  kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), key, value);
}

// The address a family's open accepts: the session seen as the family's interface.
template <class Interface, class Session>
void* contextOf(Session* session) {
  // Casting to the interface first moves the pointer to that base subobject, which can have a
  // different address from the session itself. A null session stays null.
  return static_cast<void*>(static_cast<Interface*>(session));
}

// An interrupt context reserved on the FPGA session; none without one.
std::unique_ptr<kxisl::IRQContext> reserveIrqContext(const AutoFpgaSession* fpga) {
  std::unique_ptr<kxisl::IRQContext> irq;
  // With no FPGA session, the result is an empty pointer and no interrupt context is reserved.
  if (fpga == nullptr) return irq;
  kxerr::ApalStatusThrower status;
  irq = std::make_unique<kxisl::IRQContextFpgaHw>(fpga->getSession(), status);
  return irq;
}

}  // namespace

void* unservedContext() {
  // Static storage keeps this address fixed and non-NULL for the whole life of the process.
  static const char kNoSession[] = "";
  return const_cast<char*>(kNoSession);
}

// listModeResourceId_ is 2401 for AI. Every other type, "none" included, gets 2400.
DeviceHALSession::DeviceHALSession(SubsystemInstanceType type, const char* descriptorJson)
    : type_(type),
      descriptor_(descriptorJson),
      listModeResourceId_(type == kSubsystemInstanceAI ? kListModeResourceIdAI : kListModeResourceIdAO) {
  // Checked here rather than left to a string built from NULL.
  const char* resourceName = descriptor_.text("resourceName");
  if (resourceName == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  resourceName_ = resourceName;
  sessionClientName_ = descriptor_.textOr("sessionClientName", "");

  // A missing contents library only means that no contents are known.
  const char* contents = fetchBitfileContents(resourceName, descriptor_.flag("isCalSession"));
  const char* itemName = descriptor_.text("zelItemName");
  const bool calledFromKorin = descriptor_.flag("calledFromKorin");
  // Bitfile contents win over "bitfilePath". With neither, fpga_ stays empty, so list mode later
  // fails with resourceNotFound and no interrupt context is reserved.
  if (contents != nullptr) {
    fpga_ = std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromContents, itemName, contents,
                                              calledFromKorin);
  } else if (const char* bitfilePath = descriptor_.text("bitfilePath")) {
    fpga_ =
        std::make_unique<AutoFpgaSession>(AutoFpgaSession::kFromPath, itemName, bitfilePath, calledFromKorin);
  }

  proxy_ = std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
  {
    // The status exists only for the open call, so an open failure comes before anything that
    // would use the proxy.
    kxerr::ApalStatusThrower status;
    proxy_->open(descriptor_.text("deviceInterfacePath"), status);
  }

  // This shares ownership with proxy_, so the proxy object outlives the proxy_.reset() in the
  // destructor for as long as the RF platform holds it.
  rfPlatform_ = std::make_unique<t7402RFPlatSession>(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>(proxy_));
  // Must come after the RF platform exists, because the serial number and the flash device list
  // are read from it.
  openDataAccess();
}

void DeviceHALSession::openDataAccess() {
  // The session is built in a local variable and moved into dataAccess_ only at the end, so a
  // throw partway through leaves dataAccess_ empty.
  auto dataAccess = std::make_unique<dataaccesshal::DataAccessHALSession>();
  const std::string serial = rfPlatform_->getSerialNumber(nullptr, "");
  const std::string serialFolder = makeSerialNumberFolderName(serial.c_str());
  const int32_t pid = descriptor_.decimal("pid");
  // Accessors are added in a fixed order: the serial-number calibration folder, then the common
  // folder, then one accessor per flash device.
  dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(
      makeCalibrationFilePath(pid, kCalibrationRevision, serialFolder), ""));
  dataAccess->addAccessor(std::make_unique<dataaccesshal::FileDataAccessor>(
      makeCalibrationFilePath(pid, kCalibrationRevision, kCommonCalibrationFolder), ""));
  for (const std::string& device : rfPlatform_->getFlashDevices())
    dataAccess->addAccessor(std::make_unique<dataaccesshal::FlashDataAccessor>(rfPlatform_.get(), device));
  dataAccess_ = std::move(dataAccess);
}

DeviceHALSession::~DeviceHALSession() {
  // The device file goes first, so no sub-session can reach the driver while it is
  // destroyed; the proxy object itself lives on while sub-sessions hold it.
  if (proxy_) proxy_->close();
  proxy_.reset();
  // After the proxy, the sub-sessions go, and fpga_ goes last. The list-mode FIFO and the
  // interrupt contexts built from its session number are therefore gone before it.
  selfCal_.reset();
  routing_.reset();
  dataAccess_.reset();
  rfPlatform_.reset();
  settings_.reset();
  varnLo_.reset();
  basecardConfig_.reset();
  rfConfig_.reset();
  secondLoConfig_.reset();
  loConfig_.reset();
  reservation_.reset();
  listMode_.reset();
  fpga_.reset();
}

std::string DeviceHALSession::getDeviceContextString() const {
  if (type_ != kSubsystemInstanceAI && type_ != kSubsystemInstanceAO)
    throw std::runtime_error("invalid SubsystemInstance type!");
  const char* side = type_ == kSubsystemInstanceAI ? "ai/" : "ao/";
  char number[16];
  // index_ is only ever 0 here, so an AI session gives "ai/0".
  snprintf(number, sizeof number, "%u", index_);
  return std::string(side) + number;
}

void* DeviceHALSession::getContext(uint32_t kind, uint8_t index) {
  // Settings takes no index, and data access ignores it and returns the session made at open.
  switch (kind) {
    case kDeviceContextLOConfig:
      return contextOf<LOConfigV1::LOConfigHALInterface>(getLOConfigSession(index));
    case kDeviceContextBasecardConfig:
      return contextOf<BasecardConfigV1::BasecardConfigHALInterface>(getBasecardConfigSession(index));
    case kDeviceContextRFConfig:
      return contextOf<RFConfigV1::RFConfigHALInterface>(getRFConfigSession(index));
    case kDeviceContextListMode:
      return contextOf<listmodehal::ListModeHALInterface>(getListModeSession(index));
    case kDeviceContextSelfCal:
      return contextOf<selfcalhal::SelfCalHALInterface>(getSelfCalSession(index));
    case kDeviceContextRouting:
      return contextOf<routinghal::RoutingHALInterface>(getRoutingSession(index));
    case kDeviceContextReservation:
      return contextOf<reservationhal::ReservationHALInterface>(getReservationSession(index));
    case kDeviceContextSecondLOConfig:
      return contextOf<LOConfigV1::LOConfigHALInterface>(getSecondLOConfigSession(index));
    case kDeviceContextSettings:
      return contextOf<settingshal::SettingsHALInterface>(getSettingsSession());
    case kDeviceContextVarnLo:
      return contextOf<varnLo::varnLoHalInterface>(getVarnLoSession(index));
    case kDeviceContextDataAccess:
      return contextOf<dataaccesshal::DataAccessHALInterface>(dataAccess_.get());
    default:
      // Kinds this module does not serve get the fixed placeholder, never NULL.
      return unservedContext();
  }
}

std::unique_ptr<LOConfigV1::LOConfigBaseProxyWrapper> DeviceHALSession::makeLOConfigSession(
    uint32_t loIndex) {
  // The interrupt context is reserved as for RF configuration, so a broken FPGA session
  // fails the request, but the LO session settles through the driver alone.
  std::unique_ptr<kxisl::IRQContext> irq = reserveIrqContext(fpga_.get());
  auto session = std::make_unique<LOConfigV1::LOConfigBaseProxyWrapper>(
      loIndex, std::shared_ptr<vrkhal::iInterfaceProxy_LOConfigV1>(proxy_), nullptr);
  irq.reset();
  return session;
}

LOConfigV1::LOConfigBaseProxyWrapper* DeviceHALSession::getLOConfigSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  // AI uses LO 0 here and LO 1 as its second LO. AO and "none" use the reverse.
  if (!loConfig_) loConfig_ = makeLOConfigSession(type_ == kSubsystemInstanceAI ? 0 : 1);
  return loConfig_.get();
}

LOConfigV1::LOConfigBaseProxyWrapper* DeviceHALSession::getSecondLOConfigSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (!secondLoConfig_) secondLoConfig_ = makeLOConfigSession(type_ == kSubsystemInstanceAI ? 1 : 0);
  return secondLoConfig_.get();
}

RFConfigV1::RFConfigBaseProxyWrapper* DeviceHALSession::getRFConfigSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (!rfConfig_) {
    // With no FPGA session, the RF configuration gets an empty interrupt context.
    std::unique_ptr<kxisl::IRQContext> irq = reserveIrqContext(fpga_.get());
    rfConfig_ = std::make_unique<RFConfigV1::RFConfigBaseProxyWrapper>(
        type_ == kSubsystemInstanceAI ? 0 : 1, std::shared_ptr<vrkhal::iInterfaceProxy_RFConfigV1>(proxy_),
        std::move(irq));
  }
  return rfConfig_.get();
}

BasecardConfigV1::BasecardConfigSession* DeviceHALSession::getBasecardConfigSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (!basecardConfig_) {
    basecardConfig_ = std::make_unique<BasecardConfigV1::BasecardConfigSession>(
        type_ == kSubsystemInstanceAI ? 0 : 1,
        std::shared_ptr<vrkhal::iInterfaceProxy_BasecardConfigV1>(proxy_));
  }
  return basecardConfig_.get();
}

settingshal::SettingsHALSession* DeviceHALSession::getSettingsSession() {
  if (!settings_)
    settings_ = std::make_unique<settingshal::SettingsHALSession>(
        std::shared_ptr<vrkhal::iInterfaceProxy_settingsHal>(proxy_));
  return settings_.get();
}

varnLo::varnLoHalSession* DeviceHALSession::getVarnLoSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (!varnLo_)
    varnLo_ =
        std::make_unique<varnLo::varnLoHalSession>(std::shared_ptr<vrkhal::iInterfaceProxy_varnLo>(proxy_));
  return varnLo_.get();
}

listmodehal::ListModeHALSession* DeviceHALSession::getListModeSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (listMode_) return listMode_.get();
  // List mode needs a FIFO on the FPGA session, so a session without one raises -52000-series
  // resourceNotFound and keeps nothing.
  if (!fpga_) KXHAL_RAISE(kxapalerr_resourceNotFound);
  const uint32_t fpgaSession = fpga_->getSession();
  const char* fifoName = type_ == kSubsystemInstanceAI ? "list mode.acq.fifo 0" : "list mode.gen.fifo 0";
  uint32_t fifoNumber = 0;
  const int32_t fifoFindStatus = KxFpgaDll_FindFifoPrivate(fpgaSession, fifoName, -1, &fifoNumber);
  // This session is kept, so later requests return it without looking up the FIFO again.
  if (fifoFindStatus == kxapalerr_resourceNotFound) {
    // A bitfile without list mode: the session answers every list operation with its
    // presence error.
    listMode_ = std::make_unique<listmodehal::ListModeHALSession>();
    return listMode_.get();
  }
  // Only negative statuses fail the request. A positive status carries on with the FIFO number
  // that was found.
  if (fifoFindStatus < 0) {
    KXHAL_RAISE_WITH(fifoFindStatus, [](kxerr_Status& status) {
      addMember(status, "_getListMode", "FindFifoPrivate error when looking up list mode resource.");
    });
  }
  {
    // AI registers {2401, 2404} and AO registers {2400, 2404}.
    const ListModeParticipant participants[2] = {{listModeResourceId_, 0, 0},
                                                 {kListModeSharedParticipant, 0, 0}};
    kxerr::ApalStatusThrower status;
    proxy_->listmode_setParticipants(participants, 2, status);
  }
  // The FIFO is made only after registration succeeds, so a failed registration leaves listMode_
  // empty for a later retry.
  auto fifo = std::make_unique<kxisl::FifoFpgaHw<unsigned long>>(fpgaSession, fifoNumber);
  listMode_ = std::make_unique<listmodehal::ListModeHALSession>(
      std::shared_ptr<vrkhal::iInterfaceProxy_listmode>(proxy_), std::move(fifo));
  return listMode_.get();
}

reservationhal::ReservationSession* DeviceHALSession::getReservationSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (reservation_) return reservation_.get();
  // Evaluated first, so a "none" session throws before any JSON is built.
  const std::string deviceContext = getDeviceContextString();
  // The details cannot name the session without its id: a descriptor fault, not memory.
  const char* sessionUID = descriptor_.text("sessionUID");
  if (sessionUID == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  kxjsonlh::JsonPtr details = kxjsonlh::createObject();
  kxjsonlh::addItemToObject(details.get(), "Resource Name", kxjsonlh::createStringFromStd(resourceName_));
  kxjsonlh::addItemToObject(details.get(), "Device Context", kxjsonlh::createStringFromStd(deviceContext));
  kxjsonlh::addItemToObject(details.get(), "Session ID", kxjsonlh::createString(sessionUID));
  kxjsonlh::addItemToObject(details.get(), "Session Client Name",
                            kxjsonlh::createStringFromStd(sessionClientName_));
  // The formatted text is passed through c_str(), which stays valid for the whole constructor
  // call.
  const std::string text = kxjsonlh::printFormatted(details.get());
  // An absent key gives 0. A negative decimal wraps around in the unsigned cast, so "-1" becomes
  // 4294967295.
  const auto clientID = static_cast<uint32_t>(descriptor_.decimal("reservationClientID"));
  reservation_ = std::make_unique<reservationhal::ReservationSession>(
      std::shared_ptr<vrkhal::iInterfaceProxy_reservation>(proxy_), text.c_str(), clientID);
  return reservation_.get();
}

routinghal::RoutingHALSession* DeviceHALSession::getRoutingSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (routing_) return routing_.get();
  auto roco = std::make_unique<rocout::RoCoSession>();
  // For an AO session the instance is "/ao/0".
  const std::string instance = "/" + getDeviceContextString();
  routing_ = std::make_unique<routinghal::RoutingHALSession>(resourceName_, instance, std::move(roco));
  return routing_.get();
}

selfcalhal::SelfCalHALSession* DeviceHALSession::getSelfCalSession(uint8_t index) {
  if (index != 0) KXHAL_RAISE(kxapalerr_invalidParameter);
  if (selfCal_) return selfCal_.get();
  std::string library = kSelfCalLibrary;
  // Any child with pid 31412 selects the other library. The loop does not stop early, but every
  // match picks the same name.
  for (const DeviceDescriptor::Child& child : descriptor_.children())
    if (child.pid == kPid8281Child) library = kSelfCalLibraryWith8281;
  std::string loResourceName = descriptor_.nestedResourceName("lo");
  std::string basebandResourceName = descriptor_.nestedResourceName("bb");
  const char* bitfileName = descriptor_.text("bitfileName");
  // Unlike the LO and baseband names, which fall back to "", the bitfile name is required and its
  // absence raises -52003.
  if (bitfileName == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  selfCal_ =
      std::make_unique<selfcalhal::SelfCalHALSession>(resourceName_, bitfileName, std::move(loResourceName),
                                                      std::move(library), std::move(basebandResourceName));
  return selfCal_.get();
}

void* handleFromSession(DeviceHALSession* session) { return session; }

// Only NULL is rejected. Any other address is taken as a session as it stands, so a handle must
// come from handleFromSession.
DeviceHALSession* sessionPtrFromHandle(void* handle) {
  if (handle == nullptr) {
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                     [](kxerr_Status& status) { addMember(status, "sessionPtrFromHandle", "null input"); });
  }
  return static_cast<DeviceHALSession*>(handle);
}

// Goes through the same NULL check, so a NULL handle raises before anything is dereferenced.
DeviceHALSession& sessionRefFromHandle(void* handle) { return *sessionPtrFromHandle(handle); }

}  // namespace kx7402hal
