// Model of the driver's FPGA-device interface (0x83) for the simulated driver: the device
// attributes the plug-in reads and writes, the usable flag and the answer to a personality
// download. The model registers its handlers on a live SimDriver when it is built; its state
// is shared with the handlers, so the model may go before the driver. Requests reach it on
// any simulated device file (make one with addSimulatedInterface(dev, "varn_atomiczelddkmqt",
// name)); every other 0x83 method answers zeros and code 0. The call log copies the three
// buffers of a download (common data, FIFO data, bitstream) once the driver tables are
// registered (kxsim::registerDriverTables()).
#pragma once

#include <cstdint>
#include <memory>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Code of an attribute the device does not have (the driver's own code for it).
constexpr int32_t kSimFpgaNoAttribute = -63196;

// Interface 0x83.
//  - getAttribute / setAttribute: attributes 1, 48 and 84 are stored (0 until set); any
//    other id answers kSimFpgaNoAttribute and changes nothing.
//  - readFlag answers the flag byte set with setFlag (1: usable).
//  - transferBuffers answers the downloaded byte set with setDownloadAnswer (1) and its code (0).
class SimFpgaDevice {
 public:
  explicit SimFpgaDevice(SimDriver& driver);

  // Sets a stored attribute as the driver holds it; ids other than 1, 48, 84 are ignored.
  void setAttribute(uint32_t id, uint32_t value);
  uint32_t attribute(uint32_t id) const;
  void setFlag(uint8_t flag);
  void setDownloadAnswer(uint8_t downloaded, int32_t code = 0);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
