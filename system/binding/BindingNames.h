// The 444 entry names of the 32 plain-C families the system HAL binds, in binding order and,
// within a family, in entry order (entry 0 opens, entry 1 closes). This one list builds the
// binding tables and their name tables; the stand-in HAL libraries (standins/modulehal) build
// their exported functions from it too, so keep it pure preprocessor: no includes, no code.
//
// KXSYS_FAMILIES(F) calls, per family in binding order:
//   F(key, ns, Table, Interface, NAMES, alsoModule)
//   key         the family prefix without its trailing '_' (entry names start with key_)
//   ns          the namespace of the family's binding table and its interface
//   Table       the binding table class;  Interface  its abstract interface
//   NAMES       a macro NAMES(X) calling X(name) once per entry, in entry order
//   alsoModule  1 when the LO/IF module HAL (libkx7402hal) exports the family too, else 0
#ifndef KXSYS_BINDING_NAMES_H
#define KXSYS_BINDING_NAMES_H

// First family in binding order: 27 entries, datapath_open at index 0 through
// datapath_computeReferenceTriggerCorrection at 26, alsoModule 0. Since position here is entry
// order, a name inserted mid-list shifts the index of every later entry of this family, and any
// added or removed name also changes the 444 total stated above.
#define KXSYS_NAMES_datapath(X) \
    X(datapath_open) \
    X(datapath_close) \
    X(datapath_sendMessages) \
    X(datapath_checkStatus) \
    X(datapath_checkStatusWithContext) \
    X(datapath_clearStatus) \
    X(datapath_readDSPGroupDelay) \
    X(datapath_readDSPPipelineDelay) \
    X(datapath_readDataDelayRange) \
    X(datapath_programDataDelay) \
    X(datapath_programDSPIgnoreOverflow) \
    X(datapath_getPFI0FpgaDelay) \
    X(datapath_getRoutingDelay) \
    X(datapath_getAuroraDelay) \
    X(datapath_programAnalogFrontEndDelay) \
    X(datapath_programMarkerDelay) \
    X(datapath_programPostRouteEventDelay) \
    X(datapath_programPreRouteTriggerDelay) \
    X(datapath_programEqBypass) \
    X(datapath_isDone) \
    X(datapath_waitForDone) \
    X(datapath_computeTriggerTimestampsSettings) \
    X(datapath_destroyTriggerTimestampsSettings) \
    X(datapath_applyTriggerTimestampsSettings) \
    X(datapath_computeReferenceSampleTimestamp) \
    X(datapath_computeRelativeToFirstRecordT0) \
    X(datapath_computeReferenceTriggerCorrection)

// Second family: 18 entries, indices 0 to 17, alsoModule 0. Like every list in this header it puts
// its open and close names at entries 0 and 1.
#define KXSYS_NAMES_trig(X) \
    X(trig_open) \
    X(trig_close) \
    X(trig_getTriggerID) \
    X(trig_programTrigger) \
    X(trig_programExportPulseWidth) \
    X(trig_programMarkerBehavior) \
    X(trig_programRFBlankingMarkerMask) \
    X(trig_programRFBlankingMarkerOffsetInDACSamples) \
    X(trig_programRFUnblankingMarkerOffsetInDACSamples) \
    X(trig_programRFBlankingDelayInDataClockTicks) \
    X(trig_programTriggerDelay) \
    X(trig_sendSoftwareTrigger) \
    X(trig_programAdditionalGroupDelay) \
    X(trig_programBypassTriggerTimestampRecovery) \
    X(trig_programSettledGatesReadyForAdvance) \
    X(trig_computeHoldoffSettings) \
    X(trig_destroyHoldoffSettings) \
    X(trig_applyHoldoffSettings)

// Third family and one of the small ones: 5 entries, with getTraits, deployTimerSettings and
// sendMessage at 2 to 4 after open and close; alsoModule 0.
#define KXSYS_NAMES_timer(X) \
    X(timer_open) \
    X(timer_close) \
    X(timer_getTraits) \
    X(timer_deployTimerSettings) \
    X(timer_sendMessage)

// Fourth family: 24 entries, indices 0 to 23, alsoModule 0; p2p_checkGenerationStatus sits at
// entry 17 and p2p_programEndpointFullnessTrigger is the last.
#define KXSYS_NAMES_p2p(X) \
    X(p2p_open) \
    X(p2p_close) \
    X(p2p_getNumEndpointsAvailable) \
    X(p2p_isEndpointValid) \
    X(p2p_getEndpointHandle) \
    X(p2p_setEnabled) \
    X(p2p_getEndpointSize) \
    X(p2p_setOnboardMemoryEnabled) \
    X(p2p_getMostSamplesInSource) \
    X(p2p_getHasOverflowed) \
    X(p2p_getSamplesTransferred) \
    X(p2p_getSamplesInEndpoint) \
    X(p2p_initiateSource) \
    X(p2p_checkAcquisitionStatus) \
    X(p2p_abortSource) \
    X(p2p_setNumberOfSamplesToWrite) \
    X(p2p_initiateSink) \
    X(p2p_checkGenerationStatus) \
    X(p2p_abortSink) \
    X(p2p_getSpaceAvailableInSink) \
    X(p2p_getMostSpaceAvailableInSink) \
    X(p2p_getSampleQuantum) \
    X(p2p_setNumberOfSamplesToRead) \
    X(p2p_programEndpointFullnessTrigger)

// Fifth family: 26 entries, indices 0 to 25, and the first in binding order with alsoModule 1,
// marking it as exported by the LO/IF module HAL as well.
#define KXSYS_NAMES_listmode(X) \
    X(listmode_open) \
    X(listmode_close) \
    X(listmode_getTraits) \
    X(listmode_deployListSettings) \
    X(listmode_initiate) \
    X(listmode_commit) \
    X(listmode_abort) \
    X(listmode_createConfigurationList) \
    X(listmode_startCommitSnooping) \
    X(listmode_generateListEvent) \
    X(listmode_waitForListTrigger) \
    X(listmode_readyForListTrigger) \
    X(listmode_setListStepUnderCompile) \
    X(listmode_stopCommitSnooping) \
    X(listmode_deployList) \
    X(listmode_deleteConfigurationList) \
    X(listmode_debugGetConfigurationList) \
    X(listmode_debugSetConfigurationList) \
    X(listmode_deployCompositeListModeScheme) \
    X(listmode_sendMessage) \
    X(listmode_readStepInProgress) \
    X(listmode_readIterationInProgress) \
    X(listmode_readListIsDone) \
    X(listmode_readIsFifoUnderflow) \
    X(listmode_readDeviceStatus) \
    X(listmode_sendExternalDeviceListCompileControlMessage)

// Sixth family: 23 entries, alsoModule 1. The key keeps its V1 suffix, so each entry name begins
// with LOConfigV1_ and the prefix must match the key exactly.
#define KXSYS_NAMES_LOConfigV1(X) \
    X(LOConfigV1_open) \
    X(LOConfigV1_close) \
    X(LOConfigV1_setSynthOutputEnable) \
    X(LOConfigV1_sendMessage) \
    X(LOConfigV1_setSynthConfiguration) \
    X(LOConfigV1_setSwitches) \
    X(LOConfigV1_setReservableSwitches) \
    X(LOConfigV1_setFilters) \
    X(LOConfigV1_setReservableFilters) \
    X(LOConfigV1_setGains) \
    X(LOConfigV1_setSettlingAfterIO) \
    X(LOConfigV1_setSettlingAfterLock) \
    X(LOConfigV1_setSettling) \
    X(LOConfigV1_isSettled) \
    X(LOConfigV1_waitUntilSettled) \
    X(LOConfigV1_readSynthSelfCalResult) \
    X(LOConfigV1_setEnable) \
    X(LOConfigV1_readPowerMeterValue) \
    X(LOConfigV1_checkStatus) \
    X(LOConfigV1_checkStatusWithContext) \
    X(LOConfigV1_reserveSwitch) \
    X(LOConfigV1_releaseSwitch) \
    X(LOConfigV1_getLOControlViSession)

// Seventh family: 15 entries, indices 0 to 14, alsoModule 0; resampler_sendMessage is the last
// entry.
#define KXSYS_NAMES_resampler(X) \
    X(resampler_open) \
    X(resampler_close) \
    X(resampler_getType) \
    X(resampler_getFractionalResampleRateFxpConfig) \
    X(resampler_getIntegerFactorSupportedRange) \
    X(resampler_getIntegerPowerSupportedRange) \
    X(resampler_getSupportedRatios) \
    X(resampler_getFractionalInputSampleDelayFxpConfig) \
    X(resampler_getResamplerDirection) \
    X(resampler_deployFractionalResampleRate) \
    X(resampler_deployIntegerResampleFactor) \
    X(resampler_deployIntegerPowerExponent) \
    X(resampler_deployRationalResampleFactor) \
    X(resampler_deployFractionalInputSampleDelay) \
    X(resampler_sendMessage)

// Eighth family: 7 entries, alsoModule 0; after open and close come two getters, two deploy calls
// and sendMessage at index 6.
#define KXSYS_NAMES_freqshift(X) \
    X(freqshift_open) \
    X(freqshift_close) \
    X(freqshift_getFrequencyShiftFxpConfig) \
    X(freqshift_getPhaseFxpConfig) \
    X(freqshift_deployFrequencyShift) \
    X(freqshift_deployPhase) \
    X(freqshift_sendMessage)

// Ninth family: 5 entries, alsoModule 0, laid out like impairments below: open, close,
// getFxpConfigs, a deploy call, then sendMessage at index 4.
#define KXSYS_NAMES_digitalgain(X) \
    X(digitalgain_open) \
    X(digitalgain_close) \
    X(digitalgain_getFxpConfigs) \
    X(digitalgain_deployGainSettings) \
    X(digitalgain_sendMessage)

// Tenth family: 5 entries, alsoModule 0, the same open, close, getFxpConfigs, deploy, sendMessage
// order as digitalgain.
#define KXSYS_NAMES_impairments(X) \
    X(impairments_open) \
    X(impairments_close) \
    X(impairments_getFxpConfigs) \
    X(impairments_deployImpairmentsSettings) \
    X(impairments_sendMessage)

// Eleventh family: 6 entries, alsoModule 0; unlike its neighbours it has both getFxpConfigs and
// getTraits, at indices 2 and 3.
#define KXSYS_NAMES_digitaloffset(X) \
    X(digitaloffset_open) \
    X(digitaloffset_close) \
    X(digitaloffset_getFxpConfigs) \
    X(digitaloffset_getTraits) \
    X(digitaloffset_deployOffsetSettings) \
    X(digitaloffset_sendMessage)

// Twelfth family: 5 entries, alsoModule 0; getTraits takes index 2 where digitalgain and
// impairments have getFxpConfigs.
#define KXSYS_NAMES_equalizer(X) \
    X(equalizer_open) \
    X(equalizer_close) \
    X(equalizer_getTraits) \
    X(equalizer_deploySettings) \
    X(equalizer_sendMessage)

// Thirteenth family: 38 entries, alsoModule 1. Several names occur twice, plain and with a
// trailing 2, each its own entry with its own index: rfplat_getSerialNumber is entry 3 and
// rfplat_getSerialNumber2 entry 25.
#define KXSYS_NAMES_rfplat(X) \
    X(rfplat_open) \
    X(rfplat_close) \
    X(rfplat_resetDevice) \
    X(rfplat_getSerialNumber) \
    X(rfplat_getFirmwareRev) \
    X(rfplat_getModuleRev) \
    X(rfplat_checkInitializationStatus) \
    X(rfplat_getTemperature) \
    X(rfplat_getModulePowerConsumption) \
    X(rfplat_getModulePartNumber) \
    X(rfplat_getModuleAssemblyNumber) \
    X(rfplat_getAvailablePorts) \
    X(rfplat_getConnectedDevices) \
    X(rfplat_selfTest) \
    X(rfplat_getDriverInterfaceVersion) \
    X(rfplat_getSiloVariant) \
    X(rfplat_getFlashDevices) \
    X(rfplat_getFlashDeviceInfo) \
    X(rfplat_readPartitionTable) \
    X(rfplat_getPartitionSize) \
    X(rfplat_readPartition) \
    X(rfplat_writePartition) \
    X(rfplat_createPartition) \
    X(rfplat_deletePartition) \
    X(rfplat_resizePartition) \
    X(rfplat_getSerialNumber2) \
    X(rfplat_getFirmwareRev2) \
    X(rfplat_getFlashDeviceInfo2) \
    X(rfplat_readPartitionTable2) \
    X(rfplat_readPartition2) \
    X(rfplat_writePartition2) \
    X(rfplat_deletePartition2) \
    X(rfplat_getPartitionList) \
    X(rfplat_reserveDeviceForFirmwareUpdate) \
    X(rfplat_unreserveDeviceAfterFirmwareUpdate) \
    X(rfplat_getOldestCompatibleFirmwareRev) \
    X(rfplat_programFirmwareRevisions) \
    X(rfplat_getDriverAttribute)

// Fourteenth family: 10 entries, indices 0 to 9, alsoModule 1; its namespace is
// dataaccesshaldynlib and its table DataAccessHAL.
#define KXSYS_NAMES_da(X) \
    X(da_open) \
    X(da_close) \
    X(da_getAccessors) \
    X(da_getAccessorDescriptor) \
    X(da_getPartitionList) \
    X(da_getPartitionPath) \
    X(da_readPartition) \
    X(da_writePartition) \
    X(da_flushPartition) \
    X(da_deletePartition)

// Fifteenth family and the largest here: 52 entries, alsoModule 0. The deploy names run from index
// 3 (mra_deploySettings) to 12, and the commit names from 16 (mra_commit) to 23;
// mra_requestFetchAbort is entry 51.
#define KXSYS_NAMES_mra(X) \
    X(mra_open) \
    X(mra_close) \
    X(mra_getTraits) \
    X(mra_deploySettings) \
    X(mra_deploySettings2) \
    X(mra_deployAcquisitionSettings) \
    X(mra_deployRecordSettings) \
    X(mra_deployImmediateTriggerSettings) \
    X(mra_deployMemoryReadGrantTime) \
    X(mra_deployMemoryWriteGrantTime) \
    X(mra_deployPriorityArbiterSettings) \
    X(mra_deployHostDMABufferSettings) \
    X(mra_deployStatusFifoSettings) \
    X(mra_elementsCurrentlyAcquired) \
    X(mra_updateInputSampleFormat) \
    X(mra_updateFetchFifoFormat) \
    X(mra_commit) \
    X(mra_commitAcquisitionSettings) \
    X(mra_commitRecordSettings) \
    X(mra_commitImmediateTriggerSettings) \
    X(mra_commitMemoryReadGrantTime) \
    X(mra_commitMemoryWriteGrantTime) \
    X(mra_commitPriorityArbiterSettings) \
    X(mra_commitHostDMABufferSettings) \
    X(mra_prepareForInitiate) \
    X(mra_initiate) \
    X(mra_reset) \
    X(mra_abort) \
    X(mra_getAcquisitionStatus) \
    X(mra_getRecordStatus) \
    X(mra_getNumberOfTimestampsPerRecord) \
    X(mra_getTimestamps) \
    X(mra_getFetchBacklog) \
    X(mra_checkFetchParameters) \
    X(mra_getFetchBufferSize1D) \
    X(mra_getFetchBufferSize2D) \
    X(mra_getRetrieveBufferSize) \
    X(mra_checkWriteOverflow) \
    X(mra_setWaitMode) \
    X(mra_setStatusFifoDepth) \
    X(mra_setFetchFifoDepth) \
    X(mra_adjustReferenceTrigger) \
    X(mra_readReferenceTriggerCorrections) \
    X(mra_requestRecord) \
    X(mra_retrieveRecord) \
    X(mra_retrieveRecordHBRF) \
    X(mra_releaseRetrievedBytes) \
    X(mra_getNumberOfOutstandingRecordRequests) \
    X(mra_waitForSamples) \
    X(mra_waitForSamples2) \
    X(mra_checkForSamples) \
    X(mra_requestFetchAbort)

// Sixteenth family: 33 entries, indices 0 to 32, alsoModule 0; the five writeArbWaveform names sit
// together at 19 to 23.
#define KXSYS_NAMES_wgen(X) \
    X(wgen_open) \
    X(wgen_close) \
    X(wgen_getTraits) \
    X(wgen_getMaximumWaveformSizeInSamples) \
    X(wgen_getMaximumNumberOfWaveforms) \
    X(wgen_deployStreamingWaveformName) \
    X(wgen_initiate) \
    X(wgen_resetHwState) \
    X(wgen_abort) \
    X(wgen_allocateWaveform) \
    X(wgen_isGenerationDone) \
    X(wgen_checkGenerationStatus) \
    X(wgen_clearAllWaveforms) \
    X(wgen_clearAllScripts) \
    X(wgen_clearWaveform) \
    X(wgen_selectActiveScript) \
    X(wgen_writeScript) \
    X(wgen_writeScriptAndAddMarkers) \
    X(wgen_deleteScript) \
    X(wgen_writeArbWaveformDouble) \
    X(wgen_writeArbWaveformFloat) \
    X(wgen_writeArbWaveformComplexF64) \
    X(wgen_writeArbWaveformComplexF32) \
    X(wgen_writeArbWaveformComplexI16) \
    X(wgen_isStreamingWaveform) \
    X(wgen_readStreamingWaveformSpaceAvailableInSamples) \
    X(wgen_getNumberOfScripts) \
    X(wgen_setArbWaveformNextWritePosition) \
    X(wgen_commitHostDMABufferSettings) \
    X(wgen_deployHostDMABufferSettings) \
    X(wgen_getWaveformNamesWithScriptName) \
    X(wgen_getWaveformNamesAndActiveScriptName) \
    X(wgen_deployPrimingDepth)

// Seventeenth family: 5 entries, alsoModule 0; initiate, abort and checkGenerationStatus follow
// open and close.
#define KXSYS_NAMES_usergen(X) \
    X(usergen_open) \
    X(usergen_close) \
    X(usergen_initiate) \
    X(usergen_abort) \
    X(usergen_checkGenerationStatus)

// Eighteenth family: 11 entries, indices 0 to 10, alsoModule 1; entry names start with
// BasecardConfigV1_, suffix included.
#define KXSYS_NAMES_BasecardConfigV1(X) \
    X(BasecardConfigV1_open) \
    X(BasecardConfigV1_close) \
    X(BasecardConfigV1_sendMessage) \
    X(BasecardConfigV1_setReferenceClockSource) \
    X(BasecardConfigV1_setGains) \
    X(BasecardConfigV1_setReferenceClockOutputEnable) \
    X(BasecardConfigV1_checkStatus) \
    X(BasecardConfigV1_setAdcFullScale) \
    X(BasecardConfigV1_setAdcInputBufferCurrents) \
    X(BasecardConfigV1_setSettlingAfterIO) \
    X(BasecardConfigV1_setSettlingAfterLock)

// Nineteenth family: 20 entries, alsoModule 1; its namespace is spelled RFConfighaldynlib,
// capitals kept, and must be written that way wherever the binding names it.
#define KXSYS_NAMES_RFConfigV1(X) \
    X(RFConfigV1_open) \
    X(RFConfigV1_close) \
    X(RFConfigV1_sendMessage) \
    X(RFConfigV1_setSwitches) \
    X(RFConfigV1_setReservableSwitches) \
    X(RFConfigV1_setFilters) \
    X(RFConfigV1_setGains) \
    X(RFConfigV1_setMixerConfiguration) \
    X(RFConfigV1_setCommonModeDACs) \
    X(RFConfigV1_setCommonModeAuxSetting) \
    X(RFConfigV1_setCalSynthConfiguration) \
    X(RFConfigV1_setSettlingAfterIO) \
    X(RFConfigV1_setSettlingAfterLock) \
    X(RFConfigV1_isSettled) \
    X(RFConfigV1_waitUntilSettled) \
    X(RFConfigV1_checkStatus) \
    X(RFConfigV1_checkStatusWithContext) \
    X(RFConfigV1_setPowerProtectionConfiguration) \
    X(RFConfigV1_readPowerMeterValue) \
    X(RFConfigV1_getSamples)

// Twentieth family: 9 entries, alsoModule 0. It shares the namespace caldsphaldynlib with
// caloutdsp, the next family; the two differ only in table and interface names.
#define KXSYS_NAMES_calindsp(X) \
    X(calindsp_open) \
    X(calindsp_close) \
    X(calindsp_getTraits) \
    X(calindsp_setMeasurementSettings) \
    X(calindsp_sendMessage) \
    X(calindsp_readMeasurements) \
    X(calindsp_clearErrors) \
    X(calindsp_readRawIQData) \
    X(calindsp_reUseCapturedData)

// Twenty-first family: 7 entries, alsoModule 0, in the same namespace as calindsp but with its own
// CalOutDSPHAL table.
#define KXSYS_NAMES_caloutdsp(X) \
    X(caloutdsp_open) \
    X(caloutdsp_close) \
    X(caloutdsp_getTraits) \
    X(caloutdsp_setStaticIValue) \
    X(caloutdsp_setStaticQValue) \
    X(caloutdsp_setStaticIQEnable) \
    X(caloutdsp_sendMessage)

// Twenty-second family: 7 entries, alsoModule 1; the two range calibration names are entries 5 and
// 6.
#define KXSYS_NAMES_selfcal(X) \
    X(selfcal_open) \
    X(selfcal_close) \
    X(selfcal_intermediateSelfTestDevice) \
    X(selfcal_selfCalibrate) \
    X(selfcal_standaloneSelfCalibrate) \
    X(selfcal_ACQO_SelfCalibrateRange) \
    X(selfcal_WAVO_SelfCalibrateRange)

// Twenty-third family: 5 entries, alsoModule 0; its namespace is written iqDataTriggerHalDynLib,
// with mixed case unlike most others.
#define KXSYS_NAMES_iqDataTrigger(X) \
    X(iqDataTrigger_open) \
    X(iqDataTrigger_close) \
    X(iqDataTrigger_getPowerEdgeFxpConfigs) \
    X(iqDataTrigger_deployPowerEdgeSettings) \
    X(iqDataTrigger_sendMessage)

// Twenty-fourth family and the smallest: 3 entries, open, close and device_getContext at index 2;
// alsoModule 1.
#define KXSYS_NAMES_device(X) \
    X(device_open) \
    X(device_close) \
    X(device_getContext)

// Twenty-fifth family: 5 entries, alsoModule 0; its table is IQManipulationHAL, a longer name than
// the key.
#define KXSYS_NAMES_iqmanip(X) \
    X(iqmanip_open) \
    X(iqmanip_close) \
    X(iqmanip_programIQRouting) \
    X(iqmanip_programIQChannelConfiguration) \
    X(iqmanip_programScaleDataByTwo)

// Twenty-sixth family: 13 entries, indices 0 to 12, alsoModule 0; the fine, medium and coarse
// adjustment names are entries 8, 9 and 10.
#define KXSYS_NAMES_meshsync(X) \
    X(meshsync_open) \
    X(meshsync_close) \
    X(meshsync_configureMesh) \
    X(meshsync_configureTriggerSynchronization) \
    X(meshsync_enableMeshMeasurement) \
    X(meshsync_disableMeshMeasurement) \
    X(meshsync_sendSyncPulse) \
    X(meshsync_readMeshMeasurement) \
    X(meshsync_applyFineAdjustment) \
    X(meshsync_applyMediumAdjustment) \
    X(meshsync_applyCoarseAdjustment) \
    X(meshsync_calibrateTDC) \
    X(meshsync_setConverterDelayInSeconds)

// Twenty-seventh family: 17 entries, alsoModule 0, the only V1-suffixed family here whose flag is
// 0; the other three (LOConfigV1, BasecardConfigV1, RFConfigV1) have 1.
#define KXSYS_NAMES_IQConfigV1(X) \
    X(IQConfigV1_open) \
    X(IQConfigV1_close) \
    X(IQConfigV1_sendMessage) \
    X(IQConfigV1_setSwitches) \
    X(IQConfigV1_setGains) \
    X(IQConfigV1_setCommonMode) \
    X(IQConfigV1_setCommonModeIQ) \
    X(IQConfigV1_setSignalingMode) \
    X(IQConfigV1_setSynthConfiguration) \
    X(IQConfigV1_setNumSamples) \
    X(IQConfigV1_setSettlingAfterIO) \
    X(IQConfigV1_setSettlingAfterLock) \
    X(IQConfigV1_setSettlingAfterIODelta) \
    X(IQConfigV1_isSettled) \
    X(IQConfigV1_waitUntilSettled) \
    X(IQConfigV1_getADCSamples) \
    X(IQConfigV1_checkStatus)

// Twenty-eighth family: 7 entries, alsoModule 1; routinghal_getTerminalName is the last entry, at
// index 6.
#define KXSYS_NAMES_routinghal(X) \
    X(routinghal_open) \
    X(routinghal_close) \
    X(routinghal_sendMessage) \
    X(routinghal_deployImportSignal) \
    X(routinghal_deployExportSignal) \
    X(routinghal_deployInternalSignal) \
    X(routinghal_getTerminalName)

// Twenty-ninth family: 18 entries, indices 0 to 17, alsoModule 1; the reserve and release names
// for the cache come after the plain reserve and release at 9 and 10.
#define KXSYS_NAMES_reservation(X) \
    X(reservation_open) \
    X(reservation_close) \
    X(reservation_findReservationPolicyIDDescriptor) \
    X(reservation_findReservationClientIDDescriptor) \
    X(reservation_findReservationPolicyID) \
    X(reservation_findDeviceActivityContextID) \
    X(reservation_getReservationClientID) \
    X(reservation_getNumOfReservableChildIDs) \
    X(reservation_findReservableChildIDs) \
    X(reservation_reserve) \
    X(reservation_release) \
    X(reservation_deferReleaseUntilIdle) \
    X(reservation_setReservationCache) \
    X(reservation_reserveCache) \
    X(reservation_releaseCache) \
    X(reservation_deferReleaseCacheUntilIdle) \
    X(reservation_setIsListModeActive) \
    X(reservation_releaseIdleResources)

// Thirtieth family: 4 entries, alsoModule 1: open, close, deploy and sendMessage.
#define KXSYS_NAMES_settingsHal(X) \
    X(settingsHal_open) \
    X(settingsHal_close) \
    X(settingsHal_deploy) \
    X(settingsHal_sendMessage)

// Thirty-first family: 8 entries, alsoModule 0. Their C declarations are in
// BasebandOnlyFamilies.h, where fusion_open returns an int32_t code and hands the session back
// through sessionOut, while fusion_close, entry 1, returns nothing.
#define KXSYS_NAMES_fusion(X) \
    X(fusion_open) \
    X(fusion_close) \
    X(fusion_sendFusionMessage) \
    X(fusion_configurePortSwitch) \
    X(fusion_connectAndReadPowerMeterSum) \
    X(fusion_readFlashBlock) \
    X(fusion_writeFlashBlock) \
    X(fusion_getSectorSize)

// Last family in binding order: 6 entries, alsoModule 0, also declared in BasebandOnlyFamilies.h;
// there every entry returns void and, except close and resetFifo, reports failure through a
// kxerr_Status passed last.
#define KXSYS_NAMES_fetchHal(X) \
    X(fetchHal_open) \
    X(fetchHal_close) \
    X(fetchHal_fetchU64) \
    X(fetchHal_getAvailableSamples) \
    X(fetchHal_configureFifoDepth) \
    X(fetchHal_resetFifo)

// Calls F once for each of the 32 families, in the binding order given here; the NAMES argument is
// passed as a macro name, not expanded, so each F picks the X it applies. Eleven families carry
// alsoModule 1 and twenty-one carry 0, and their entry counts add up to the 444 in the header
// comment.
#define KXSYS_FAMILIES(F) \
    F(datapath, datapathhaldynlib, DataPathHAL, DataPathHALInterface, KXSYS_NAMES_datapath, 0) \
    F(trig, trighaldynlib, TrigHAL, TrigHALInterface, KXSYS_NAMES_trig, 0) \
    F(timer, timerhaldynlib, TimerHAL, TimerHALInterface, KXSYS_NAMES_timer, 0) \
    F(p2p, p2phaldynlib, p2pHAL, p2pHALInterface, KXSYS_NAMES_p2p, 0) \
    F(listmode, listmodehaldynlib, ListModeHAL, ListModeHALInterface, KXSYS_NAMES_listmode, 1) \
    F(LOConfigV1, loconfighaldynlib, LOConfigHAL, LOConfigHALInterface, KXSYS_NAMES_LOConfigV1, 1) \
    F(resampler, resamplerhaldynlib, ResamplerHAL, ResamplerHALInterface, KXSYS_NAMES_resampler, 0) \
    F(freqshift, freqshifthaldynlib, FreqShiftHAL, FreqShiftHALInterface, KXSYS_NAMES_freqshift, 0) \
    F(digitalgain, digitalgainhaldynlib, DigitalGainHAL, DigitalGainHALInterface, KXSYS_NAMES_digitalgain, 0) \
    F(impairments, impairmentshaldynlib, ImpairmentsHAL, ImpairmentsHALInterface, KXSYS_NAMES_impairments, 0) \
    F(digitaloffset, digitaloffsethaldynlib, DigitalOffsetHAL, DigitalOffsetHALInterface, KXSYS_NAMES_digitaloffset, 0) \
    F(equalizer, equalizerhaldynlib, EqualizerHAL, EqualizerHALInterface, KXSYS_NAMES_equalizer, 0) \
    F(rfplat, rfplatdynlib, RFPlat, RFPlatInterface, KXSYS_NAMES_rfplat, 1) \
    F(da, dataaccesshaldynlib, DataAccessHAL, DataAccessHALInterface, KXSYS_NAMES_da, 1) \
    F(mra, mrahaldynlib, MRAHAL, MRAHALInterface, KXSYS_NAMES_mra, 0) \
    F(wgen, wgenhaldynlib, WGenHAL, WGenHALInterface, KXSYS_NAMES_wgen, 0) \
    F(usergen, usergenhaldynlib, UserGenHAL, UserGenHALInterface, KXSYS_NAMES_usergen, 0) \
    F(BasecardConfigV1, basecardconfighaldynlib, BasecardConfigHAL, BasecardConfigHALInterface, KXSYS_NAMES_BasecardConfigV1, 1) \
    F(RFConfigV1, RFConfighaldynlib, RFConfigHAL, RFConfigHALInterface, KXSYS_NAMES_RFConfigV1, 1) \
    F(calindsp, caldsphaldynlib, CalInDSPHAL, CalInDSPHALInterface, KXSYS_NAMES_calindsp, 0) \
    F(caloutdsp, caldsphaldynlib, CalOutDSPHAL, CalOutDSPHALInterface, KXSYS_NAMES_caloutdsp, 0) \
    F(selfcal, selfcalhaldynlib, SelfCalHAL, SelfCalHALInterface, KXSYS_NAMES_selfcal, 1) \
    F(iqDataTrigger, iqDataTriggerHalDynLib, IQDataTriggerHAL, IQDataTriggerHALInterface, KXSYS_NAMES_iqDataTrigger, 0) \
    F(device, devicehaldynlib, DeviceHAL, DeviceHALInterface, KXSYS_NAMES_device, 1) \
    F(iqmanip, iqmaniphaldynlib, IQManipulationHAL, IQManipulationHALInterface, KXSYS_NAMES_iqmanip, 0) \
    F(meshsync, meshsynchaldynlib, MeshSyncHAL, MeshSyncHALInterface, KXSYS_NAMES_meshsync, 0) \
    F(IQConfigV1, IQConfighaldynlib, IQConfigHAL, IQConfigHALInterface, KXSYS_NAMES_IQConfigV1, 0) \
    F(routinghal, routinghaldynlib, RoutingHAL, RoutingHALInterface, KXSYS_NAMES_routinghal, 1) \
    F(reservation, reservationhaldynlib, ReservationHAL, ReservationHALInterface, KXSYS_NAMES_reservation, 1) \
    F(settingsHal, settingshaldynlib, SettingsHAL, SettingsHALInterface, KXSYS_NAMES_settingsHal, 1) \
    F(fusion, fusionhaldynlib, FusionHAL, FusionHALInterface, KXSYS_NAMES_fusion, 0) \
    F(fetchHal, fetchhaldynlib, FetchHAL, FetchHALInterface, KXSYS_NAMES_fetchHal, 0)

#endif  // KXSYS_BINDING_NAMES_H
