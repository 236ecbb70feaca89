// Platform error codes shared by both deliverables.
#pragma once

#include <cstdint>

enum : int32_t {
  kxapalerr_memoryFull = -52000,
  kxapalerr_featureUnsupported = -52002,
  kxapalerr_softwareFaultAPALInternalUseOnly = -52003,
  kxapalerr_badCast = -52004,
  kxapalerr_invalidParameter = -52005,
  kxapalerr_resourceNotFound = -52006,
  kxapalerr_operationTimedOut = -52007,
  kxapalerr_osFault = -52008,
  kxapalerr_endOfData = -52012,
  kxapalerr_objectNameCollision = -52013,
  kxapalerr_alreadyRunning = -52016,
  kxapalerr_bufferTooSmall = -52019,
  kxapalerr_resourceBusy = -52031,
};

// Component names written into error sites.
#define KXAPAL_COMPONENT "internal_vrk_hal24u"
