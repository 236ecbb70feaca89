// The driver's mm-wave head events, built on the simulated netlink's registration log.
#include "standins/driver/SimMmHead.h"

#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {

// Walks the log from newest to oldest, so a later registration with the same cookie wins over an
// earlier one. Entries whose port no longer belongs to a bound simulated socket are skipped. `out`
// may be null when only the yes or no answer is needed.
KXSIM_API bool latestLiveRegistration(uint32_t cookie, NotificationRegistration* out) {
  const std::vector<NotificationRegistration> registrations = notificationRegistrations();
  for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
    NetlinkSocketInfo socket;
    if (it->cookie != cookie || !netlinkSocket(it->port, &socket)) continue;
    if (out != nullptr) *out = *it;
    return true;
  }
  return false;
}

KXSIM_API bool sendMmHeadNotification(const NotificationRegistration& to, uint16_t kind, uint8_t statusByte) {
  return sendNotification(to.port, kind, to.identifier, &statusByte, 1);
}

// Returns false without sending anything when no live registration carries kMmHeadCookie.
KXSIM_API bool sendMmHeadNotification(uint16_t kind, uint8_t statusByte) {
  NotificationRegistration to;
  if (!latestLiveRegistration(kMmHeadCookie, &to)) return false;
  return sendMmHeadNotification(to, kind, statusByte);
}

}  // namespace kxsim
