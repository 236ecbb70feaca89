// Method tables of the list-mode (0x52) and reservation (0x55) driver interfaces.
// Row: M(interface, method, operation, direction, line, fields...); see MethodTableMacros.h.
#pragma once

// clang-format off
#define KXDRV_METHODS_listmode(M) \
  M(0x52,  0, listmode_getTraits,               0, 3210, (O, ::vrkhal::tListModeTraitsRecord, traits)) \
  M(0x52,  1, listmode_initiate,                0, 3235, (V, _)) \
  M(0x52,  2, listmode_abort,                   0, 3260, (V, _)) \
  M(0x52,  3, listmode_setParticipants,         0, 3287, (AN, participants, count, 4), (I, uint32_t, count)) \
  M(0x52,  4, listmode_commit,                  0, 3312, (V, _)) \
  M(0x52,  5, listmode_startCommitSnooping,     0, 3337, (V, _)) \
  M(0x52,  6, listmode_setListStepUnderCompile, 0, 3363, (I, uint64_t, step)) \
  M(0x52,  7, listmode_stopCommitSnooping,      0, 3388, (V, _)) \
  M(0x52,  8, listmode_getSnoopedCommitCount,   0, 3415, (RET, uint32_t)) \
  M(0x52,  9, listmode_readSnoopedCommits,      0, 3444, (B, buffer), (I, uint32_t, count)) \
  M(0x52, 10, listmode_deployListSettings,      0, 3470, (R, ::vrkhal::tListModeSettingsWords, settings)) \
  M(0x52, 11, listmode_readStepInProgress,      0, 3497, (RET, uint64_t)) \
  M(0x52, 12, listmode_readIterationInProgress, 0, 3526, (RET, uint64_t)) \
  M(0x52, 13, listmode_readListIsDone,          0, 3555, (RET, uint8_t)) \
  M(0x52, 14, listmode_readIsFifoUnderflow,     0, 3584, (RET, uint8_t)) \
  M(0x52, 15, listmode_readDeviceStatus,        0, 3614, (O, uint32_t, deviceStatus), (O, uint64_t, firstDetail), (O, uint64_t, secondDetail)) \
  M(0x52, 16, listmode_waitForListTrigger,      0, 3640, (I, uint8_t, triggerID)) \
  M(0x52, 17, listmode_generateListEvent,       0, 3666, (I, uint8_t, eventID)) \
  M(0x52, 18, listmode_readyForListTrigger,     0, 3692, (I, uint8_t, triggerID))

// Every row uses direction 0, as the list-mode rows above do. Methods 7, 8, 9 and 11 pass the
// policy IDs as an AN array counted by the numOfPolicyIDs input that comes before it, with 4 as
// its last item. reserve adds a B output and a WIO errorInfo, while reserveCache takes no array
// and reports through O isDirty and WO errorInfo. The descriptor lookups 0 and 1 pair a B buffer
// with an IO size, and 2 and 3 take the descriptor as an AN input sized by descriptorSize.
#define KXDRV_METHODS_reservation(M) \
  M(0x55,  0, reservation_findReservationPolicyIDDescriptor, 0, 3864, (I, uint32_t, policyID), (B, descriptor), (IO, uint32_t, size)) \
  M(0x55,  1, reservation_findReservationClientIDDescriptor, 0, 3893, (I, uint32_t, clientID), (B, descriptor), (IO, uint32_t, size)) \
  M(0x55,  2, reservation_findReservationPolicyID,     0, 3922, (AN, descriptor, descriptorSize, 1), (I, uint32_t, descriptorSize), (IO, uint32_t, policyID)) \
  M(0x55,  3, reservation_findDeviceActivityContextID, 0, 3951, (AN, descriptor, descriptorSize, 1), (I, uint32_t, descriptorSize), (IO, uint32_t, contextID)) \
  M(0x55,  4, reservation_getReservationClientID,      0, 3978, (IO, uint32_t, clientID)) \
  M(0x55,  5, reservation_getNumOfReservableChildIDs,  0, 4006, (I, uint32_t, policyID), (IO, uint32_t, count)) \
  M(0x55,  6, reservation_findReservableChildIDs,      0, 4035, (I, uint32_t, policyID), (IO, uint32_t, count), (B, childIDs)) \
  M(0x55,  7, reservation_reserve,                     0, 4065, (I, uint32_t, numOfPolicyIDs), (AN, policyIDsArray, numOfPolicyIDs, 4), (B, reservationDirtyArrayOut), (WIO, errorInfo)) \
  M(0x55,  8, reservation_release,                     0, 4092, (I, uint32_t, numOfPolicyIDs), (AN, policyIDsArray, numOfPolicyIDs, 4)) \
  M(0x55,  9, reservation_deferReleaseUntilIdle,       0, 4120, (I, uint32_t, contextID), (I, uint32_t, numOfPolicyIDs), (AN, policyIDsArray, numOfPolicyIDs, 4)) \
  M(0x55, 10, reservation_registerClient,              0, 4147, (AN, text, textLength, 1), (I, uint32_t, textLength)) \
  M(0x55, 11, reservation_setReservationCache,         0, 4174, (I, uint32_t, numOfPolicyIDs), (AN, policyIDsArray, numOfPolicyIDs, 4)) \
  M(0x55, 12, reservation_reserveCache,                0, 4201, (O, uint32_t, isDirty), (WO, errorInfo)) \
  M(0x55, 13, reservation_releaseCache,                0, 4226, (V, _)) \
  M(0x55, 14, reservation_deferReleaseCacheUntilIdle,  0, 4252, (I, uint32_t, contextID)) \
  M(0x55, 15, reservation_registerExistingClient,      0, 4280, (AN, text, textLength, 1), (I, uint32_t, textLength), (I, uint32_t, clientID)) \
  M(0x55, 16, reservation_setIsListModeActive,         0, 4306, (I, uint8_t, isListModeActive)) \
  M(0x55, 17, reservation_releaseIdleResources,        0, 4331, (V, _))
// clang-format on
