// The registration lists, filled by the static initialisers below while the library loads
// and emptied by exit handlers; the factory export's body; the default translator.
#include <stdlib.h>
#include <string.h>

#include "platform/error/Codes.h"
#include "platform/error/JsonCursor.h"
#include "platform/paths/StandardPaths.h"
#include "translator/kxxlator/Translator.h"
#include "translator/kxxlator/TranslatorSite.h"
#include "translator/kxxlator/krErrorsParser.h"
#include "translator/kxxlatorlua/LuaTranslator.h"

#ifndef KXHAL_TRANSLATOR
#error "KXHAL_TRANSLATOR names the translator of the deliverable's errors"
#endif

namespace kxxlator {

// Constant-initialized, so they are empty lists before any initialiser runs.
TranslatorRegistration exportedTranslators = {&exportedTranslators, &exportedTranslators, nullptr, nullptr};
BuiltInTranslatorRegistration builtInTranslators = {&builtInTranslators, &builtInTranslators, nullptr,
                                                    nullptr, nullptr};

namespace {

void destroyNothing(Translator*) {}

// Appends the node now and unlinks it when the process exits or the library is unloaded
// (a static object's destructor is tied to this library, which a bare atexit under some
// runtimes is not).
template <auto* Head, auto* Node>
struct Registrar {
  Registrar() { linkAtTail(*Head, *Node); }
  ~Registrar() { unlink(*Node); }
  Registrar(const Registrar&) = delete;
  Registrar& operator=(const Registrar&) = delete;
};

}  // namespace

Translator defaultTranslator = {kTranslatorStructSize, &destroyNothing, &defaultGetStaticDesc, nullptr};

Translator* exportedCreate(const char* name, const char* registrationInfo, kxerr_Status* status) {
  if (status == nullptr || status->code < 0) return nullptr;
  for (TranslatorRegistration* node = exportedTranslators.next; node != &exportedTranslators;
       node = node->next) {
    if (name != nullptr && strcmp(name, node->name) == 0)
      return node->factory(node->name, registrationInfo, status);
  }
  if (kxerr_setCodeWithLocation(status, kxapalerr_invalidParameter,
                                KXXLATOR_SITE("exported", kxapalerr_invalidParameter), nullptr)) {
    kxerr::JsonCursor at = kxerr::detailCursor(*status);
    at.openObject("kxxlator_debug").addString("kxxlator_exported", "could not find xlator");
    // Absent texts are left out rather than written as JSON null.
    if (name != nullptr) at.addString("name", name);
    if (registrationInfo != nullptr) at.addString("registrationInfo", registrationInfo);
    at.close();
  }
  return nullptr;
}

Translator* createDefaultTranslator(const char*, const char*, kxerr_Status* status) {
  if (status == nullptr || status->code < 0) return nullptr;
  return &defaultTranslator;
}

char* copyToCallerMemory(const char* text, size_t length, Allocator allocator, void* context,
                         kxerr_Status* status) {
  void* buffer = allocator != nullptr ? allocator(nullptr, length + 1, context, status) : nullptr;
  if (status->code < 0) return nullptr;
  if (buffer == nullptr) {
    kxerr_setCodeWithLocation(status, kxapalerr_memoryFull, KXXLATOR_SITE("kxxlator", kxapalerr_memoryFull),
                              nullptr);
    return nullptr;
  }
  memcpy(buffer, text, length);
  static_cast<char*>(buffer)[length] = '\0';
  return static_cast<char*>(buffer);
}

char* defaultGetStaticDesc(Translator*, int32_t code, uint32_t langAde, Allocator allocator, void* context,
                           kxerr_Status* status) {
  if (status == nullptr || status->code < 0) return nullptr;
  kxhtl::StatusString errorsDir;
  kxsysq::appendErrorsDir(errorsDir, *status);
  if (status->code < 0) return nullptr;
  uint32_t lang = langAde & 0xFFu;
  kxhtl::StatusString description;
  for (;;) {
    kxerr_Status local = kxerr::freshStatus();
    krErrorsParser::findDescriptionInErrorsDir(errorsDir.c_str(), code, lang, description, local);
    const bool failed = local.code < 0;
    if (failed && lang == 0) kxerr_mergeStatusMove(status, &local, nullptr);
    kxerr::releaseStatus(local);
    if (failed && lang == 0) return nullptr;
    // A failure or a miss in another language is retried in English.
    if ((failed || description.empty()) && lang != 0) {
      lang = 0;
      continue;
    }
    break;
  }
  if (!description.empty())
    return copyToCallerMemory(description.c_str(), description.size(), allocator, context, status);
  if (kxerr_setCodeWithLocation(status, kxapalerr_resourceNotFound,
                                KXXLATOR_SITE("kxxlator", kxapalerr_resourceNotFound), nullptr)) {
    kxerr::detailCursor(*status)
        .openObject("kxxlator_debug")
        .addString("kxxlator_defaultTranslator", "couldn't find description for code")
        .addInt("code", code)
        .addUInt("lang", lang)
        .addUInt("ade", (langAde >> 8) & 0xFu)
        .close();
  }
  return nullptr;
}

}  // namespace kxxlator

namespace kxxlatorlua {

namespace {

// Three pieces under a private status; a failure leaves the text shorter, and nothing
// reports it.
kxhtl::StatusString buildRegistrationInfo() {
  kxhtl::StatusString text;
  kxerr_Status local = kxerr::freshStatus();
  // The driver name is the translator name after its "mxlator_" prefix.
  static_assert(sizeof(KXHAL_TRANSLATOR) > 9, "translator names start with mxlator_");
  text.append("{\"kxxlatorlua_xlator\":\"mxlator\",\"kxxlatorlua_settings\":{\"driverName\":\"", local);
  text.append(KXHAL_TRANSLATOR + 8, local);
  text.append(
      "\",\"kxSharedErrorsDir\":\"$_kxShared32Dir/errors\",\"PVErrorsDir\":\"$_kxShared32Dir/pverrors\"}}",
      local);
  kxerr::releaseStatus(local);
  return text;
}

}  // namespace

kxhtl::StatusString registrationInfoText = buildRegistrationInfo();

}  // namespace kxxlatorlua

namespace kxxlator {
namespace {

TranslatorRegistration luaExported = {nullptr, nullptr, KXHAL_TRANSLATOR, &kxxlatorlua::createLuaTranslator};
BuiltInTranslatorRegistration luaBuiltIn = {nullptr, nullptr, KXHAL_TRANSLATOR, nullptr,
                                            &kxxlatorlua::createLuaTranslator};
BuiltInTranslatorRegistration defaultBuiltIn = {nullptr, nullptr, "kxxlator_default", "{}",
                                                &createDefaultTranslator};

const Registrar<&exportedTranslators, &luaExported> registerLuaExported;
const struct LuaBuiltInInfo {
  LuaBuiltInInfo() { luaBuiltIn.registrationInfo = kxxlatorlua::registrationInfoText.c_str(); }
} luaBuiltInInfo;
const Registrar<&builtInTranslators, &luaBuiltIn> registerLuaBuiltIn;
const Registrar<&builtInTranslators, &defaultBuiltIn> registerDefaultBuiltIn;

}  // namespace
}  // namespace kxxlator
