// What the FIFO suites share: the code a call throws, and DMA channel records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "fpga/bitfile/NamedResource.h"
#include "fpga/bitfile/Type.h"
#include "platform/error/Exception.h"

namespace kxfifotest {

// The code of the kxerr::Exception the call throws; 0 when it returns.
template <class F>
int32_t codeOf(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const kxerr::ExceptionBase& error) {
    return error.status.code;
  }
  return 0;
}

// The JSON detail of the thrown exception; empty when it returns.
template <class F>
std::string detailOf(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const kxerr::ExceptionBase& error) {
    return error.status.json != nullptr ? error.status.json : "";
  }
  return "";
}

inline kxzel::NamedFifo channel(kxzel::FifoImplementation implementation, const kxzel::Type& type,
                                uint32_t number = 0, uint32_t numberOfElements = 1000) {
  return kxzel::NamedFifo("channel" + std::to_string(number),
                          kxzel::FifoDescriptor(1, static_cast<uint8_t>(implementation), type), number,
                          numberOfElements, true, "");
}

}  // namespace kxfifotest
