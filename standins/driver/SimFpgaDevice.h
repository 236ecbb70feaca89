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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Code of an attribute the device does not have (the driver's own code for it).
constexpr int32_t kSimFpgaNoAttribute = -63196;

// Interface 0x83.
//  - io methods 20-23 read and write a sparse register file per device file, with one
//    control register (status word) and one InterruptStatus register set by the test;
//  - irq_waitOnIrqs (32) blocks, outside the driver's lock, until a raised bit is in its mask
//    (answers those bits, timed out 0) or its time-out passes (answers 0, timed out 1);
//  - getAttribute / setAttribute: attributes 1, 48 and 84 are stored (0 until set); any
//    other id answers kSimFpgaNoAttribute and changes nothing.
//  - readFlag answers the flag byte set with setFlag (1: usable).
//  - transferBuffers answers the downloaded byte set with setDownloadAnswer (1) and its code (0).
//  - FIFO methods 40-46 keep one DMA channel per (device file, owner, channel); see below.
//  - p2p_queryValue (60) answers what setP2PQueryAnswer makes of the value (0 until set).
//  - flash methods 50-53: sendBuffer keeps a copy of the bytes as the image, sendValue keeps
//    the word, readValue answers it (0 until set), trigger counts commands; a method given a
//    code with setFlashCode answers that code and changes nothing.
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

// Length of a device file that holds every host-memory region of the 0x83 interface: the
// table region from page 0x2000 up to the LLB control page 0x2FFE, the 1 MiB LLB buffer at
// page 0x2FFF, and the peer-to-peer write windows at pages 0x4000 | channel (channels 0 to
// 0xFFF), the last one up to 1 MiB long (4096-byte pages). The file is sparse; two maps of
// one region alias.
constexpr size_t kSimFpgaDeviceFileSize = 0x4FFFul * 4096 + 0x100000;

// How the control register's status word answers the start writes 4, 0, 2.
enum class SimFpgaStart {
  runs,       // the state bits become 2 (running)
  staysIdle,  // nothing changes
  finishes,   // running, then 3 (finished) after `finishAfterReads` further reads
};

class SimFpgaDevice {
 public:
  explicit SimFpgaDevice(SimDriver& driver);

  // Sets a stored attribute as the driver holds it; ids other than 1, 48, 84 are ignored.
  void setAttribute(uint32_t id, uint32_t value);
  uint32_t attribute(uint32_t id) const;
  void setFlag(uint8_t flag);
  void setDownloadAnswer(uint8_t downloaded, int32_t code = 0);
  // Method 60 answers answer(value) with `code`.
  void setP2PQueryAnswer(std::function<uint32_t(uint32_t)> answer, int32_t code = 0);

  // -- flash (methods 50-53) --
  // Method 50..53 answers `code` from now on (0: answers normally again); -63170 and -63171
  // are the device's own codes for a flash without the word.
  void setFlashCode(uint8_t method, int32_t code);
  std::vector<uint8_t> flashImage() const;
  uint32_t flashWord() const;
  void setFlashWord(uint32_t word);
  uint32_t flashCommands() const;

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

  // -- registers, per device file (as opened) --
  // Registers 20-23: a sparse file of 32-bit words at 4-byte aligned offsets (0 until
  // written); block transfers run word by word from the offset.
  void setRegister(const std::string& devicePath, uint32_t offset, uint32_t value);
  uint32_t getRegister(const std::string& devicePath, uint32_t offset) const;
  // The control register: reads answer the status word (idle, 0, to start with); writes are
  // kept, and the writes 4, 0, 2 in a row start the logic as `start` says.
  void setControlRegister(const std::string& devicePath, uint32_t offset, SimFpgaStart start = SimFpgaStart::runs,
                          uint32_t finishAfterReads = 0);
  // Replaces the whole status word (state bits, error bits 0x10, 0x40, 0x80, or all ones).
  void setStatusWord(const std::string& devicePath, uint32_t word);
  std::vector<uint32_t> controlWrites(const std::string& devicePath) const;
  uint32_t controlReads(const std::string& devicePath) const;

  // -- interrupts --
  // Writes to the InterruptStatus register clear the raised bits written as 1; reads answer
  // the raised bits.
  void setInterruptStatusRegister(const std::string& devicePath, uint32_t offset);
  // Raises bits (from any thread), ending waits whose mask holds one of them.
  void raiseInterrupts(const std::string& devicePath, uint32_t bits);
  uint32_t raisedInterrupts(const std::string& devicePath) const;
  // Interrupt waits (method 32) inside the driver right now.
  int waitingNow(const std::string& devicePath) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
