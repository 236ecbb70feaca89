// Model of the driver's FPGA-device interface (0x83) for the simulated driver: the device
// attributes the plug-in reads and writes, the usable flag and the answer to a personality
// download, and the DMA channels. The model registers its handlers on a live SimDriver when it is built; its state
// is shared with the handlers, so the model may go before the driver. Requests reach it on
// any simulated device file (make one with addSimulatedInterface(dev, "varn_atomiczelddkmqt",
// name)); every other 0x83 method answers zeros and code 0. The call log copies the three
// buffers of a download (common data, FIFO data, bitstream) once the driver tables are
// registered (kxsim::registerDriverTables()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Code of an attribute the device does not have (the driver's own code for it).
constexpr int32_t kSimFpgaNoAttribute = -63196;

// Interface 0x83.
//  - getAttribute / setAttribute: attributes 1, 48 and 84 are stored (0 until set); any
//    other id answers kSimFpgaNoAttribute and changes nothing.
//  - readFlag answers the flag byte set with setFlag (1: usable).
//  - transferBuffers answers the downloaded byte set with setDownloadAnswer (1) and its code (0).
//  - FIFO methods 40-46 keep one DMA channel per (device file, owner, channel); see below.
//
// A channel of the model: configure keeps the 32-byte block, so the model reads and writes
// the host ring at its address as the hardware does; start rewinds the byte counters;
// clearConfiguration and unconfigure forget the block; stop only stops. Byte counts run
// from the start of the channel. Target-to-host (the default): produce writes elements of
// a counting pattern (element k holds k, little-endian, in its element size) at the device
// position modulo the ring, as far as released space allows; acquire waits (outside the
// driver's lock) until that many bytes were produced or its time-out passes, and answers
// the bytes produced. Host-to-target: acquire answers ring + consumed bytes, waiting the
// same way; consume reads what the host released. Start of a channel that is not configured
// starts nothing (code 0); acquire and release on a channel that is not started answer
// -52005, and so does a release beyond what is available, which changes nothing.
struct SimFifoKey {
  std::string devicePath;  // as the device file was opened
  uint64_t owner = 0;
  uint32_t channel = 0;
};

struct SimFifoState {
  bool configured = false;
  bool started = false;
  bool hostToTarget = false;
  uint64_t bufferAddress = 0;
  uint64_t ringBytes = 0;
  uint64_t mirrorBytes = 0;
  uint32_t bufferType = 0;
  uint32_t flowControl = 0;
  uint64_t produced = 0;  // bytes the device wrote (target-to-host)
  uint64_t consumed = 0;  // bytes the device read (host-to-target)
  uint64_t released = 0;  // bytes the host released
  uint32_t configures = 0, clears = 0, starts = 0, stops = 0, unconfigures = 0;
};

class SimFpgaDevice {
 public:
  explicit SimFpgaDevice(SimDriver& driver);

  // Sets a stored attribute as the driver holds it; ids other than 1, 48, 84 are ignored.
  void setAttribute(uint32_t id, uint32_t value);
  uint32_t attribute(uint32_t id) const;
  void setFlag(uint8_t flag);
  void setDownloadAnswer(uint8_t downloaded, int32_t code = 0);

  // -- DMA channels --
  void setHostToTarget(const SimFifoKey& key, bool hostToTarget);
  // Writes up to `count` elements of the counting pattern; returns how many fit.
  uint64_t produce(const SimFifoKey& key, uint64_t count, uint32_t elementSize);
  // Reads up to `count` released elements out of the ring.
  std::vector<uint8_t> consume(const SimFifoKey& key, uint64_t count, uint32_t elementSize);
  // Zeros for a channel the model has never seen.
  SimFifoState fifo(const SimFifoKey& key) const;
  // The next `times` acquires answer `code` at once (-52010: the channel was lost).
  void failAcquire(const SimFifoKey& key, int32_t code, int times = 1);
  // The next acquire answers this many bytes at once (a device position behind the host's),
  // timed out when that is below the request.
  void answerAcquireOnce(const SimFifoKey& key, uint64_t bytes);
  // Acquires answer at once as if the device filled (or drained) the whole ring, writing
  // nothing: for benchmarks.
  void setFreeRunning(const SimFifoKey& key, bool freeRunning);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
