// Fuzzes the INI parser over an exact-size heap copy of the input, then looks up
// every section and key it produced, with the document's flags taken from the
// first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/base/IniReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t flags = size > 0 ? data[0] : 0;
  char* copy = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (copy == nullptr) return 0;
  if (size > 0) std::memcpy(copy, data, size);

  IniDocument* document = IniDocument::create(0);
  if (document == nullptr) {
    std::free(copy);
    return 0;
  }
  document->setCaseSensitive((flags & 1) != 0);
  document->setMergeDuplicates((flags & 2) == 0);
  document->setOptions((flags & 4) != 0 ? IniDocument::kStripDoubleQuotes | IniDocument::kStripSingleQuotes
                                        : IniDocument::kStripDoubleQuotes);
  if (document->parseText(copy, size) == 0) {
    for (uint32_t i = 1; i <= document->sectionCount(); ++i) {
      const IniSection* section = document->section(i);
      if (document->hasSection(section->name) != 1) std::abort();
      for (uint32_t j = 1; j <= section->entries->count; ++j) {
        const auto* entry = static_cast<const IniEntry*>(section->entries->at(j));
        const char* value = nullptr;
        // Every key must be found again; with duplicates kept a name may hide a later one.
        const int found = document->getValue(section->name, entry->key, &value);
        if ((flags & 2) == 0 && (found != 1 || value == nullptr)) std::abort();
        int32_t number = 0;
        (void)document->getU32(section->name, entry->key, &number);
      }
    }
  }
  IniDocument::free(document);
  std::free(copy);
  return 0;
}
