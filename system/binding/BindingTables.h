// The binding tables: per family, one pointer per exported function of a loaded HAL library,
// filled by name once (HALResources) and read-only afterwards. `has_<name>()` tells whether
// the library exports the entry; `<name>(...)` calls it with the arguments unchanged. The
// call operations are typed from the family's C declarations in include/, so a family gets
// them when its header lists its functions (KXSYS_CALLS_<key> below); until then a table
// answers only its has-operations.
#pragma once

#include <cstddef>
#include <utility>

#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "dataaccess.h"
#include "datapath.h"
#include "device.h"
#include "digitalgain.h"
#include "digitaloffset.h"
#include "equalizer.h"
#include "freqshift.h"
#include "impairments.h"
#include "iqDataTrigger.h"
#include "iqmanip.h"
#include "calindsp.h"
#include "caloutdsp.h"
#include "resampler.h"
#include "meshsync.h"
#include "listmode.h"
#include "mra.h"
#include "p2p.h"
#include "reservation.h"
#include "rfplat.h"
#include "routinghal.h"
#include "selfcal.h"
#include "settingsHal.h"
#include "timer.h"
#include "trig.h"
#include "usergen.h"
#include "wgen.h"
#include "system/binding/BasebandOnlyFamilies.h"
#include "system/binding/BindingNames.h"
#include "system/binding/CalDSPBasebandOnly.h"
#include "system/binding/IQConfigV1Api.h"

// Families whose call operations exist: the entries declared in include/.
#define KXSYS_CALLS_device KXSYS_NAMES_device
#define KXSYS_CALLS_reservation KXSYS_NAMES_reservation
#define KXSYS_CALLS_datapath KXSYS_NAMES_datapath
#define KXSYS_CALLS_trig KXSYS_NAMES_trig
#define KXSYS_CALLS_timer KXSYS_NAMES_timer
#define KXSYS_CALLS_usergen KXSYS_NAMES_usergen
#define KXSYS_CALLS_wgen KXSYS_NAMES_wgen
// The module HAL declares 31 of the 38: the seven older partition forms are not in include/.
#define KXSYS_CALLS_rfplat(X)                                                                             \
  X(rfplat_open) X(rfplat_close) X(rfplat_resetDevice) X(rfplat_getSerialNumber) X(rfplat_getFirmwareRev) \
  X(rfplat_getModuleRev) X(rfplat_checkInitializationStatus) X(rfplat_getTemperature)                      \
  X(rfplat_getModulePowerConsumption) X(rfplat_getModulePartNumber) X(rfplat_getModuleAssemblyNumber)      \
  X(rfplat_getAvailablePorts) X(rfplat_getConnectedDevices) X(rfplat_selfTest)                             \
  X(rfplat_getDriverInterfaceVersion) X(rfplat_getSiloVariant) X(rfplat_getFlashDevices)                   \
  X(rfplat_getFlashDeviceInfo) X(rfplat_getSerialNumber2) X(rfplat_getFirmwareRev2)                        \
  X(rfplat_getFlashDeviceInfo2) X(rfplat_readPartitionTable2) X(rfplat_readPartition2)                     \
  X(rfplat_writePartition2) X(rfplat_deletePartition2) X(rfplat_getPartitionList)                          \
  X(rfplat_reserveDeviceForFirmwareUpdate) X(rfplat_unreserveDeviceAfterFirmwareUpdate)                    \
  X(rfplat_getOldestCompatibleFirmwareRev) X(rfplat_programFirmwareRevisions) X(rfplat_getDriverAttribute)
// The two setters take an 8-bit flag in the library and an int32 at our export: the proxy
// calls their entries itself.
#define KXSYS_CALLS_p2p(X)                                                                              \
  X(p2p_open) X(p2p_close) X(p2p_getNumEndpointsAvailable) X(p2p_isEndpointValid) X(p2p_getEndpointHandle) \
  X(p2p_getEndpointSize) X(p2p_getMostSamplesInSource) X(p2p_getHasOverflowed) X(p2p_getSamplesTransferred) \
  X(p2p_getSamplesInEndpoint) X(p2p_initiateSource) X(p2p_checkAcquisitionStatus) X(p2p_abortSource)       \
  X(p2p_setNumberOfSamplesToWrite) X(p2p_initiateSink) X(p2p_checkGenerationStatus) X(p2p_abortSink)       \
  X(p2p_getSpaceAvailableInSink) X(p2p_getMostSpaceAvailableInSink) X(p2p_getSampleQuantum)                \
  X(p2p_setNumberOfSamplesToRead) X(p2p_programEndpointFullnessTrigger)
#define KXSYS_CALLS_listmode KXSYS_NAMES_listmode
#define KXSYS_CALLS_LOConfigV1 KXSYS_NAMES_LOConfigV1
#define KXSYS_CALLS_resampler KXSYS_NAMES_resampler
#define KXSYS_CALLS_freqshift KXSYS_NAMES_freqshift
#define KXSYS_CALLS_digitalgain KXSYS_NAMES_digitalgain
#define KXSYS_CALLS_impairments KXSYS_NAMES_impairments
#define KXSYS_CALLS_digitaloffset KXSYS_NAMES_digitaloffset
#define KXSYS_CALLS_equalizer KXSYS_NAMES_equalizer
#define KXSYS_CALLS_da KXSYS_NAMES_da
#define KXSYS_CALLS_mra KXSYS_NAMES_mra
#define KXSYS_CALLS_BasecardConfigV1 KXSYS_NAMES_BasecardConfigV1
#define KXSYS_CALLS_RFConfigV1 KXSYS_NAMES_RFConfigV1
#define KXSYS_CALLS_calindsp KXSYS_NAMES_calindsp
#define KXSYS_CALLS_caloutdsp KXSYS_NAMES_caloutdsp
#define KXSYS_CALLS_selfcal KXSYS_NAMES_selfcal
#define KXSYS_CALLS_iqDataTrigger KXSYS_NAMES_iqDataTrigger
#define KXSYS_CALLS_iqmanip KXSYS_NAMES_iqmanip
#define KXSYS_CALLS_meshsync KXSYS_NAMES_meshsync
#define KXSYS_CALLS_IQConfigV1 KXSYS_NAMES_IQConfigV1
#define KXSYS_CALLS_routinghal KXSYS_NAMES_routinghal
#define KXSYS_CALLS_settingsHal KXSYS_NAMES_settingsHal
#define KXSYS_CALLS_fusion KXSYS_NAMES_fusion
#define KXSYS_CALLS_fetchHal KXSYS_NAMES_fetchHal

#define KXSYS_TABLE_INDEX(name) k_##name,
#define KXSYS_TABLE_NAME(name) #name,
#define KXSYS_TABLE_HAS(name) \
  bool has_##name() const noexcept { return entries_[k_##name] != nullptr; }
#define KXSYS_TABLE_CALL(name)                                                               \
  template <class... A>                                                                      \
  decltype(auto) name(A&&... a) const {                                                      \
    return reinterpret_cast<decltype(&::name)>(entries_[k_##name])(std::forward<A>(a)...); \
  }

// The interface holds the entries and both operations; the table is the one concrete class a
// binding set holds. Nothing is virtual: a call costs one indirect call, no table lookup.
#define KXSYS_DECLARE_TABLE(key, ns, Table, Interface, NAMES, alsoModule)           \
  namespace ns {                                                                    \
  class Interface {                                                                 \
   public:                                                                          \
    enum : size_t { NAMES(KXSYS_TABLE_INDEX) kEntryCount };                         \
    static constexpr const char* kNames[kEntryCount] = {NAMES(KXSYS_TABLE_NAME)};   \
    Interface(const Interface&) = delete;                                           \
    Interface& operator=(const Interface&) = delete;                                \
    void** entries() noexcept { return entries_; }                                  \
    NAMES(KXSYS_TABLE_HAS)                                                          \
    KXSYS_CALLS_##key(KXSYS_TABLE_CALL)                                             \
                                                                                    \
   protected:                                                                       \
    Interface() = default;                                                          \
    ~Interface() = default;                                                         \
    void* entries_[kEntryCount] = {};                                               \
  };                                                                                \
  class Table final : public Interface {                                            \
   public:                                                                          \
    Table() = default;                                                              \
  };                                                                                \
  }

KXSYS_FAMILIES(KXSYS_DECLARE_TABLE)
