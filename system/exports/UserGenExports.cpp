// The user-generation family, the first of the system-owned families' wrapper.
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/UserGenHALProxy.h"
#include "usergen.h"

using kxsysexport::operation;
using usergenhal::UserGenHALInterface;

extern "C" {

int32_t usergen_open(const char* deviceJson, void* context, void** handleOut) {
  // Unlike the trigger and waveform families, openFamily here takes deviceJson and context itself,
  // and the lambda only picks the user-generation object out of the resource factory.
  return kxsysexport::openFamily(deviceJson, context, handleOut,
                                 [](rfvrkresources::ResourceFactory& f) -> void* { return f.getUserGenHAL(); });
}

// The object stays with the device.
void usergen_close(void*) {}

int32_t usergen_initiate(void* handle) {
  // There are no pointers to check, so this form of operation takes only the handle and the
  // lambda.
  return operation<UserGenHALInterface>(handle, [](UserGenHALInterface& g) { g.initiate(); });
}

int32_t usergen_abort(void* handle) {
  return operation<UserGenHALInterface>(handle, [](UserGenHALInterface& g) { g.abort(); });
}

int32_t usergen_checkGenerationStatus(void* handle, int32_t* underflow, int32_t* isDone) {
  // Both outputs are in the checked list. The bools start false, so a callee that sets neither
  // reports 0 and 0.
  return operation<UserGenHALInterface>(handle, {underflow, isDone}, [&](UserGenHALInterface& g) {
    bool under = false;
    bool done = false;
    g.checkGenerationStatus(&under, &done);
    *underflow = under ? 1 : 0;
    *isDone = done ? 1 : 0;
  });
}

}  // extern "C"
