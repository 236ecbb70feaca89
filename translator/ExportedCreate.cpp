// The error-translation framework's entry point.
#include "kxxlator.h"
#include "translator/kxxlator/Translator.h"

extern "C" kxxlator_Translator* kxxlator_exported_create(const char* name, const char* registrationInfo,
                                                         kxerr_Status* status) {
  // Forwards to kxxlator::exportedCreate, which runs the factory registered under this name or
  // records invalidParameter with debugging detail.
  return kxxlator::exportedCreate(name, registrationInfo, status);
}
