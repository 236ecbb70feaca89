/*
 * Builds the attribute framework's error detail. Each error opens the translator's ordered data on
 * the status and appends a usage entry with the attribute's id and, when it has one, its channel
 * name. raiseForAttribute throws a code at one of the fixed sites with that identity and an
 * optional comment object.
 */
#include "fpga/attributes/AttributeErrors.h"

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace atat {

const kxerr_SourceLocation kSiteEnumRange = {"EnumRange.h", 165, KXAPAL_COMPONENT, "errorCode"};
const kxerr_SourceLocation kSiteNotSettableBeforeSet = {"NotSettable.h", 62, KXAPAL_COMPONENT, "errorCode"};
const kxerr_SourceLocation kSiteNotSettableAfterSet = {"NotSettable.h", 70, KXAPAL_COMPONENT, "errorCode"};
const kxerr_SourceLocation kSiteRegistryDuplicate = {"AttributeRegistry.cpp", 37, KXAPAL_COMPONENT,
                                                     "errorInternalError"};
const kxerr_SourceLocation kSiteRegistryMissing = {"AttributeRegistry.cpp", 78, KXAPAL_COMPONENT,
                                                   "errorAttributeNotFound"};
const kxerr_SourceLocation kSiteRegistryWrongType = {"AttributeRegistry.h", 104, KXAPAL_COMPONENT,
                                                     "errorWrongAttributeType"};

void appendAttributeIdentity(kxerr::JsonCursor& cursor, uint32_t id, const char* channelName) {
  cursor.addUsageUInt32("kUsageTypeAttributeIdentifier", id);
  // An empty name adds no entry, so an unnamed attribute's detail holds the id alone.
  if (channelName != nullptr && channelName[0] != '\0')
    cursor.addUsageString("kUsageTypeChannelName", channelName);
}

kxerr::JsonCursor openOrderedData(kxerr_Status& status) {
  return kxmxl::openTranslatorOrderedData(status, kxmxl::kTranslatorKx7402Hal);
}

void raiseForAttribute(int32_t code, const kxerr_SourceLocation* site, uint32_t id, const char* channelName,
                       const char* comment) {
  // The lambda fills the status before the throw, so the identity and comment are part of the
  // error when it leaves.
  kxerr::throwAtSite(code, site, [&](kxerr_Status& status) {
    kxerr::JsonCursor cursor = openOrderedData(status);
    appendAttributeIdentity(cursor, id, channelName);
    if (comment != nullptr) {
      cursor.openObject(nullptr).addString("type", "comment").addString("comment", comment).close();
    }
  });
}

}  // namespace atat
