// The settingsHal_ family, status-pointer style: with a NULL status nothing happens at all.
#include "families/ErrorHandling.h"
#include "families/settings/SettingsHalHooks.h"
#include "settingsHal.h"

using kxhalutil::withStatus;
using settingshal::sessionFromHandle;

extern "C" {

void settingsHal_open(const char* resource, void* context, void** sessionOut, kxerr_Status* status) {
  // openSession's handle reaches sessionOut through openFamilyStatus, which also gets the status
  // pointer.
  kxhalutil::openFamilyStatus(sessionOut, status, KXHAL_SITE(kxapalerr_invalidParameter),
                              [&] { return settingshal::openSession(resource, context); });
}

void settingsHal_close(void* session) {
  kxhalutil::closing([&] { settingshal::closeSession(session); });
}

void settingsHal_deploy(void* session, const void* settings, uint64_t settingCount, kxerr_Status* status) {
  withStatus(status, [&] {
    // settings may be NULL only with a count of 0: deploy(NULL, 0) skips the check and reaches the
    // driver, while deploy(NULL, 3) is checked before the handle lookup.
    if (settingCount != 0) kxhalutil::checkNotNull(settings);
    sessionFromHandle(session).deploy(settings, settingCount);
  });
}

void settingsHal_sendMessage(void* session, const void* data, uint32_t dataCount, uint32_t c, uint64_t d,
                             uint32_t e, uint64_t f, uint32_t g, kxerr_Status* status) {
  withStatus(status, [&] {
    // Same rule for the message data: dataCount 0 allows NULL data, and c through g pass through
    // unchecked.
    if (dataCount != 0) kxhalutil::checkNotNull(data);
    sessionFromHandle(session).sendMessage(data, dataCount, c, d, e, f, g);
  });
}

}  // extern "C"
