// Registers every driver method of the lookup with the simulated driver, so that it checks
// the proxies' blocks against the same method tables and logs the buffers they name.
#pragma once

#include "platform/driver/MethodTable.h"
#include "standins/driver/SimDriver.h"

namespace kxtest {

inline void registerDriverMethods() {
  size_t count = 0;
  const vrkhal::tDriverMethodInfo* methods = vrkhal::allDriverMethods(&count);
  for (size_t i = 0; i < count; ++i) {
    const vrkhal::tDriverMethodInfo& m = methods[i];
    kxsim::MethodSpec spec;
    spec.interfaceId = m.interfaceId;
    spec.method = m.method;
    spec.inputSize = m.inputSize;
    spec.outputSize = m.outputSize;
    spec.codeOffset = m.codeOffset;
    spec.direction = m.direction;
    for (uint32_t f = 0; f < m.inputFieldCount; ++f) {
      const vrkhal::tDriverFieldInfo& field = m.inputFields[f];
      if (field.kind != vrkhal::tDriverFieldKind::address || field.elementSize == 0) continue;
      kxsim::PointerField pointer;
      pointer.addressOffset = field.offset;
      pointer.countOffset = field.countOffset == vrkhal::kNoCount ? kxsim::kNoCount : field.countOffset;
      pointer.elementSize = field.elementSize;
      spec.inputBuffers.push_back(pointer);
    }
    kxsim::registerMethod(spec);
  }
}

}  // namespace kxtest
