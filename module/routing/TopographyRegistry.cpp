// The registry of topographies and the attribute tables of their terminals.
#include <cstring>
#include <string>

#include "families/ErrorSite.h"
#include "module/routing/TopographyInfo.h"
#include "module/ModuleCodes.h"
#include "platform/base/Text.h"
#include "platform/error/Exception.h"

namespace kxark {

namespace {

// Holds borrowed descriptors; count never passes kMaxTopographies, and nothing is ever removed or
// freed.
struct Registry {
  const TopographyInfo* entries[kMaxTopographies] = {};
  uint32_t count = 0;
};

Registry& registry() {
  // A function-local static is set up on first use, so registering from kReferenceRegistered's
  // initializer finds it ready whatever the order of this file's other statics.
  static Registry instance;
  return instance;
}

// Registered at load, before any session can look a design up. Kept in this file, which
// every user of the registry links, so that the registration is never left out.
const bool kReferenceRegistered = registerTopography(&kReferenceTopography);

}  // namespace

bool registerTopography(const TopographyInfo* topography) {
  Registry& r = registry();
  // A descriptor past the registry's capacity would be written out of bounds: refused.
  if (topography == nullptr || r.count >= kMaxTopographies) return false;
  // Keeps the pointer only, so the caller's descriptor must outlive every lookup.
  r.entries[r.count++] = topography;
  return true;
}

const TopographyInfo* findTopography(const char* name) {
  static_cast<void>(kReferenceRegistered);
  const Registry& r = registry();
  // A NULL name is searched as "", which no registered name is compared against specially.
  const char* wanted = name != nullptr ? name : "";
  for (uint32_t i = 0; i < r.count; ++i) {
    // Exact, case-sensitive match; when two descriptors share a name, the earlier registered one
    // wins.
    if (std::strcmp(r.entries[i]->name, wanted) == 0) return r.entries[i];
  }
  // The raised status carries the name that was asked for in a "kxark_debug" member.
  KXHAL_RAISE_WITH(kxpalerr_badSelector, [wanted](kxerr_Status& status) {
    const std::string text = std::string("Topography not found: ") + wanted;
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "kxark_debug", text.c_str());
  });
}

bool stringAttribute(const TerminalInfo& terminal, const char* attribute, const char** value) {
  struct Row {
    const char* name;
    // A pointer to member, so each row reads its field from whichever terminal is passed in.
    const char* TerminalInfo::*field;
  };
  static constexpr Row kRows[] = {{"name", &TerminalInfo::name},
                                  {"visibility", &TerminalInfo::visibility},
                                  {"busType", &TerminalInfo::busType},
                                  {"busName", &TerminalInfo::busName},
                                  {"canonicalName", &TerminalInfo::canonicalName}};
  // A NULL attribute is answered like an unknown one. On false, *value is left untouched.
  if (attribute == nullptr) return false;
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, attribute) == 0) {
      *value = terminal.*row.field;
      return true;
    }
  }
  return false;
}

bool boolAttribute(const TerminalInfo& terminal, const char* attribute, bool* value) {
  struct Row {
    const char* name;
    bool TerminalInfo::*field;
  };
  static constexpr Row kRows[] = {{"isExternal", &TerminalInfo::isExternal},
                                  {"isOwned", &TerminalInfo::isOwned},
                                  {"isAlias", &TerminalInfo::isAlias},
                                  {"isMaskedOut", &TerminalInfo::isMaskedOut}};
  if (attribute == nullptr) return false;
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, attribute) == 0) {
      *value = terminal.*row.field;
      return true;
    }
  }
  return false;
}

bool u32Attribute(const TerminalInfo& terminal, const char* attribute, uint32_t* value) {
  struct Row {
    const char* name;
    uint32_t TerminalInfo::*field;
  };
  // Only two integer fields are exposed; for example, "busLine" of a terminal without a bus yields
  // kNoBusLine.
  static constexpr Row kRows[] = {{"busLine", &TerminalInfo::busLine}, {"id", &TerminalInfo::id}};
  if (attribute == nullptr) return false;
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, attribute) == 0) {
      *value = terminal.*row.field;
      return true;
    }
  }
  return false;
}

uint32_t terminalIdByName(const TopographyInfo& topography, const char* name, size_t length) {
  for (uint64_t i = 0; i < topography.terminalCount; ++i) {
    const char* candidate = topography.terminals[i].name;
    // The given name is bounded by length and need not be terminated; each candidate runs to its
    // terminator. The first hit in table order decides, and since aliases share ids the result is
    // the same for an alias and its line.
    if (kxzel::compareUtf8CaseInsensitive(name, name + length, candidate, candidate + std::strlen(candidate)) == 0)
      return topography.terminals[i].id;
  }
  return 0;
}

const char* terminalNameById(const TopographyInfo& topography, uint32_t id) {
  for (uint64_t i = 0; i < topography.terminalCount; ++i) {
    // Table order decides: for an id shared by aliases, the name of whichever terminal comes first
    // is returned.
    if (topography.terminals[i].id == id) return topography.terminals[i].name;
  }
  return nullptr;
}

}  // namespace kxark
