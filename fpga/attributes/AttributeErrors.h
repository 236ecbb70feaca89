// Error detail of the attribute framework: the identity of the attribute in the
// translator's ordered data, and the framework's error sites.
#pragma once

#include <cstdint>

#include "platform/error/JsonCursor.h"
#include "platform/error/Status.h"

namespace atat {

// The sites the framework's errors report. Their file names and lines are fixed values of
// the error detail, so they are written here rather than taken from where the code stands.
extern const kxerr_SourceLocation kSiteEnumRange;
extern const kxerr_SourceLocation kSiteNotSettableBeforeSet;
extern const kxerr_SourceLocation kSiteNotSettableAfterSet;
extern const kxerr_SourceLocation kSiteRegistryDuplicate;
extern const kxerr_SourceLocation kSiteRegistryMissing;
extern const kxerr_SourceLocation kSiteRegistryWrongType;

// A usage entry with the id, then one with the channel name when it has one.
void appendAttributeIdentity(kxerr::JsonCursor& cursor, uint32_t id, const char* channelName);
// The translator's ordered data of the status, for the framework's entries.
kxerr::JsonCursor openOrderedData(kxerr_Status& status);
// Raises `code` at the site with the attribute's identity (and a comment when given).
[[noreturn]] void raiseForAttribute(int32_t code, const kxerr_SourceLocation* site, uint32_t id,
                                    const char* channelName, const char* comment = nullptr);

}  // namespace atat
