/*
 * This builds translated error detail: it opens the translator's ordered data on a status, then
 * appends each element in order as an elaboration text, an empty item, or a requested-value usage
 * of 0.
 */
#include "families/dataaccess/DataAccessErrors.h"

#include "platform/error/JsonCursor.h"

namespace dataaccesshal {

void addTranslated(kxerr_Status& status, const Element* elements, size_t count) {
  kxerr::JsonCursor items = kxmxl::openTranslatorOrderedData(status, KXHAL_TRANSLATOR);
  for (size_t i = 0; i < count; ++i) {
    switch (elements[i].kind) {
      case Element::kText:
        items.addElaboration(elements[i].text);
        break;
      case Element::kEmpty:
        items.addEmpty();
        break;
      case Element::kRequestedZero:
        items.addUsageUInt32("kUsageTypeRequestedValue", 0);
        break;
    }
  }
}

}  // namespace dataaccesshal
