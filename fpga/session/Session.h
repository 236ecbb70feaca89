// One open of the device's FPGA. Sessions of a device share its Fpga object; a session adds
// what is per open: the clone rules, the close call for the session that configured the
// FPGA, the reader side of the gate around FIFO, interrupt and host-memory work, the
// interrupt wait, and its place among the host-memory users.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/Type.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/Fpga.h"
#include "fpga/device/IoAccessor.h"
#include "fpga/device/PersonalityConfigurer.h"
#include "fpga/device/SessionCloseRecord.h"
#include "fpga/device/TargetClassChecker.h"
#include "fpga/session/RegisterAccessor.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {
namespace user {

class Session {
 public:
  using CloseRecord = SessionCloseRecord;
  using ReleaseFunction = HMBVirtualMemoryManager::ReleaseFunction;
  using RegionReleaseFunction = void (*)(void* context, uint32_t key);

  // Infinite interrupt wait; it is sent to the driver in slices of this many milliseconds.
  static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
  static constexpr uint32_t kWaitSliceMs = 100;

  // Attaches the bitfile to the FPGA object (verify, configure, start) and counts the
  // session as a host-memory user when the bitfile needs host memory.
  Session(std::shared_ptr<Fpga> fpga, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy,
          std::shared_ptr<IPersonalityConfigurer> configurer, std::shared_ptr<ITargetClassChecker> checker,
          std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<IIoAccessor> ioAccessor,
          std::shared_ptr<Bitfile> bitfile, const char* signature, uint32_t flags);
  virtual ~Session();
  Session& operator=(const Session&) = delete;

  // -- virtual slots --
  // A cloned session; a clone refuses (-63193).
  virtual std::unique_ptr<Session> clone();
  virtual void download(const void* bitstream, size_t length);
  virtual void reset();
  virtual void getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint);
  virtual uint32_t queryP2PEndpoint(uint32_t value);
  virtual void mapP2PSink(int32_t fifo, uint64_t* size, void** address, void** context,
                          RegionReleaseFunction* release);
  virtual void getFixedBuffer(const char* name, uint64_t* size, void** address, void** context,
                              ReleaseFunction* release);
  virtual void mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferContext,
                         ReleaseFunction* bufferRelease, uint64_t* controlSize, void** controlAddress,
                         void** controlContext, ReleaseFunction* controlRelease);
  virtual void refusedOperation(uint32_t value, void* first, void* second, void* third);
  virtual void queryMemory(uint32_t target, uint32_t kind, const void* input, uint64_t inputSize, void* output,
                           uint64_t outputSize);

  // -- FPGA-wide operations --
  void setResetOnClose(bool reset);
  void redownload();
  void abort();
  void run(uint32_t attribute, bool* wasRunning);
  uint32_t getFpgaState();
  const char* getBitfileClientText() const;
  void getSignature(uint32_t* words, uint64_t* count) const;
  void findRegister(const char* name, int32_t mustBeMinusOne, int32_t* identifier) const;
  void findFifo(const char* name, int32_t mustBeMinusOne, int32_t* identifier) const;

  // -- interrupts --
  void reserveIrqContext();
  void unreserveIrqContext();
  uint32_t waitOnIrqs(uint32_t mask, uint32_t timeoutMs, bool* timedOut);
  void acknowledgeIrqs(uint32_t mask);

  // -- raw register access, without the gate: a fresh reference to the FPGA object's
  // accessor, kept for the call --
  uint32_t read32(uint32_t offset);
  void write32(uint32_t offset, uint32_t value);
  void readBlock(uint32_t offset, void* buffer, uint32_t byteCount, uint32_t elementWidth, uint32_t thirdWord);
  void writeBlock(uint32_t offset, const void* buffer, uint32_t byteCount, uint32_t elementWidth,
                  uint32_t thirdWord);

  // -- FIFOs, under the reader side --
  void configureFifo(uint32_t index, uint64_t requestedDepth, uint64_t* actualDepth);
  // Value kinds: 0 pointer, 1 U32, 2 U64, 3 I32, 4 I64.
  void setFifoProperty(uint32_t index, uint32_t id, uint32_t kind, const void* value);
  void getFifoProperty(uint32_t index, uint32_t id, uint32_t kind, void* value);
  void commitFifoConfiguration(uint32_t index);
  void startFifo(uint32_t index);
  void stopFifo(uint32_t index);
  void unconfigureFifo(uint32_t index);
  void readFifo(const Type& type, uint32_t index, void* data, uint64_t count, int32_t timeout, bool* timedOut,
                uint64_t* remaining);
  void writeFifo(const Type& type, uint32_t index, const void* data, uint64_t count, int32_t timeout, bool* timedOut,
                 uint64_t* remaining);
  void acquireFifoReadElements(const Type& type, uint32_t index, void** elements, uint64_t count, int32_t timeout,
                               bool* timedOut, uint64_t* acquired, uint64_t* remaining);
  void acquireFifoWriteElements(const Type& type, uint32_t index, void** elements, uint64_t count, int32_t timeout,
                                bool* timedOut, uint64_t* acquired, uint64_t* remaining);
  void acquireFifoReadRegion(const Type& type, uint32_t index, void** region, void** elements, uint64_t count,
                             int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining);
  void acquireFifoWriteRegion(const Type& type, uint32_t index, void** region, void** elements, uint64_t count,
                              int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining);
  void releaseFifoElements(uint32_t index, uint64_t count);
  void releaseFifoRegion(uint32_t index, void* region);

  bool isClone() const { return cloned_; }
  uint64_t identifier() const { return reinterpret_cast<uintptr_t>(this); }
  const FpgaBitfileInfo* getBitfileInfo() const { return &info_; }
  const std::shared_ptr<Fpga>& getFpga() const { return fpga_; }
  const RegisterAccessor& getRegisterAccessor() const { return registers_; }
  ReaderWriterLock& getGate() const { return *gate_; }
  const std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk>& getProxy() const { return proxy_; }

 protected:
  // The clone: shares the FPGA object and the proxy, never sends the close call, and is no
  // host-memory user.
  Session(const Session& source);
  void refuseOnClone() const;

 private:
  template <class Operation>
  void withFifo(uint32_t index, Operation&& operation);
  template <class Operation>
  void withFifoCheckedFirst(uint32_t index, Operation&& operation);
  FpgaBitfileInfo attach(IPersonalityConfigurer& configurer, ITargetClassChecker& checker,
                         std::shared_ptr<IAttributeHandler> attributes,
                         std::shared_ptr<IIoAccessor> ioAccessor, const std::shared_ptr<Bitfile>& bitfile,
                         const char* signature, uint32_t flags);
  std::shared_ptr<IIoAccessor> ioAccessor() const;

  std::shared_ptr<Fpga> fpga_;
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy_;
  CloseRecord closeRecord_;
  bool cloned_;
  bool noPointer_;
  ReaderWriterLock* gate_;
  // The record of this session's own bitfile, which it holds from open to close: another
  // session may attach another bitfile to the device, and what this one reports and looks up
  // stays its own.
  const FpgaBitfileInfo info_;
  bool hmbUser_ = false;
  const std::atomic<int32_t>* state_;
  // The accessor the register accessor points into; a later attach may replace the FPGA
  // object's, so the session keeps its own reference.
  std::shared_ptr<IIoAccessor> registerIo_;
  RegisterAccessor registers_{nullptr, 0};
};

}  // namespace user
}  // namespace kxzel
