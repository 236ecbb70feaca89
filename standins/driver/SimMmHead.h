// Test API of the simulated driver's mm-wave head events (part of the library kxsimdriver):
// the driver sends them to whoever registered for them, over the simulated netlink.
#pragma once

#include <cstdint>

#include "standins/driver/SimNetlink.h"

namespace kxsim {

// The cookie under which the mm-wave head session registers.
constexpr uint32_t kMmHeadCookie = 144;
// Message kinds of the driver's two mm-wave head events (reported as code 0 and 1).
constexpr uint16_t kMmHeadFirstEvent = 1;
constexpr uint16_t kMmHeadSecondEvent = 2;

// The latest registration with `cookie` whose port still belongs to a live simulated socket.
bool latestLiveRegistration(uint32_t cookie, NotificationRegistration* out);

// One mm-wave head event as the driver sends it: the given message kind, the registration's
// identifier, and the status byte as a one-byte payload. False when the port is gone or full.
bool sendMmHeadNotification(const NotificationRegistration& to, uint16_t kind, uint8_t statusByte);
// The same to the latest live registration with kMmHeadCookie; false when there is none.
bool sendMmHeadNotification(uint16_t kind, uint8_t statusByte);

}  // namespace kxsim
