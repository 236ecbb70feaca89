#include "families/dataaccess/DataAccessErrors.h"

#include "platform/error/JsonCursor.h"
#include "platform/error/JsonDetail.h"

namespace dataaccesshal {

void raiseTranslated(int32_t code, const kxerr_SourceLocation* site,
                     std::initializer_list<Element> elements) {
  kxerr::throwAtSite(code, site, [&](kxerr_Status& status) {
    kxerr::JsonCursor items = kxmxl::openTranslatorOrderedData(status, KXDA_TRANSLATOR);
    for (const Element& e : elements) {
      switch (e.kind) {
        case Element::kText:
          items.addElaboration(e.text);
          break;
        case Element::kEmpty:
          items.cursor = kxerr_jsonAddRaw(items.cursor, nullptr, "{\"type\":\"empty\"}", items.grow);
          break;
        case Element::kRequestedZero:
          items.addUsageUInt32("kUsageTypeRequestedValue", 0);
          break;
      }
    }
  });
}

}  // namespace dataaccesshal
