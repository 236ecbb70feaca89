// Registers the HAL's own driver method tables with the simulated driver, so that block
// sizes, code offsets and the buffers behind address fields are checked and logged exactly as
// the proxies send them. Header only: include it where kxplatform is linked.
#pragma once

#include "platform/driver/MethodTable.h"
#include "standins/driver/SimDriver.h"

namespace kxsim {

inline void registerDriverTables() {
  size_t count = 0;
  const vrkhal::tDriverMethodInfo* methods = vrkhal::allDriverMethods(&count);
  for (size_t i = 0; i < count; ++i) {
    const vrkhal::tDriverMethodInfo& info = methods[i];
    MethodSpec spec;
    spec.interfaceId = info.interfaceId;
    spec.method = info.method;
    spec.inputSize = info.inputSize;
    spec.outputSize = info.outputSize;
    spec.codeOffset = info.codeOffset;
    spec.direction = info.direction;
    for (uint32_t f = 0; f < info.inputFieldCount; ++f) {
      const vrkhal::tDriverFieldInfo& field = info.inputFields[f];
      // An address without a count names one element.
      if (field.kind != vrkhal::tDriverFieldKind::address || field.elementSize == 0) continue;
      spec.inputBuffers.push_back({field.offset,
                                   field.countOffset == vrkhal::kNoCount ? kNoCount : field.countOffset,
                                   field.elementSize});
    }
    registerMethod(spec);
  }
}

}  // namespace kxsim
