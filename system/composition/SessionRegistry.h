// The process-wide table of open system devices, keyed by the descriptor's "sessionUID".
// device_open and device_close write it under the mutex; the family opens find their device
// session through the accessors, which hold the mutex for the lookup only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "system/composition/ZavennaDeviceSession.h"

namespace LOConfigV1 { class ZavennaLOConfig4418Adaptor; }
namespace BasecardConfigV1 { class BasecardConfig4418Adaptor; }
namespace selfcalhal { class SelfCal4418Adaptor; }
namespace rfplat { class RFPlat4418Adaptor; }
namespace kxWAVOi { class t18ProxyPolicy; }

namespace ZavennaV1HAL {

using SessionRegistry = std::map<std::string, std::unique_ptr<ZavennaDeviceSession>>;

// Both are made when the library is loaded and never destroyed: a thread still inside an open
// or close when the process exits finds them intact after the exit-time close has run.
extern SessionRegistry& sessionRegistry;
extern std::mutex& sessionRegistryMutex;

// The caller holds the mutex. Throws -52005 "SessionUID": "invalid SessionUID" for a NULL or
// unparsable text, no string "sessionUID" or a UID that is not registered. The entry's
// session, which the accessors still test.
ZavennaDeviceSession* findZavennaSession(const char* descriptor);

rfvrkresources::ResourceFactory* getBasebandResourceFactory(const char* descriptor);
rfvrkresources::ResourceFactory* getLoIfResourceFactory(const char* descriptor);
// Null for a device opened without external LO.
LOConfigV1::ZavennaLOConfig4418Adaptor* get4418LOSession(const char* descriptor);
BasecardConfigV1::BasecardConfig4418Adaptor* get4418BaseCardSession(const char* descriptor);
selfcalhal::SelfCal4418Adaptor* get4418SelfCalSession(const char* descriptor);
rfplat::RFPlat4418Adaptor* get4418RFPlatSession(const char* descriptor);
kxWAVOi::t18ProxyPolicy* get18ProxyPolicy(const char* descriptor);

// Closes the sessions still open when the process ends, before the module libraries they
// use finalise. Registered once, after the first device opened.
void closeRemainingSessionsAtExit();

}  // namespace ZavennaV1HAL
