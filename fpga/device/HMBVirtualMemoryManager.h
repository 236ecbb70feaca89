// The host memory a design reaches through the device: named blocks back to back in one
// table region, fixed blocks the design addresses itself (announced to the device), and the
// 1 MiB LLB buffer with its control page. The first user maps the table and announces the
// fixed blocks; the last one unmaps it and forgets the table. Everything handed out comes
// with a cookie that keeps the manager alive and a release function that reports nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "fpga/bitfile/FpgaSignature.h"
#include "platform/base/Memory.h"
#include "platform/base/Sync.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

class HMBVirtualMemoryManager : private kxhtl::NonCopyableT<void> {
 public:
  using ConfigurationInterface = vrkhal::iInterfaceProxy_atomiczelddk_configuration;
  using ReleaseFunction = void (*)(void* cookie);

  struct MemoryBlock {
    uint32_t offset = 0;        // inside the table region
    uint32_t size = 0;          // bytes
    uint64_t fixedAddress = 0;  // not 0: a fixed block, outside the table
    uint8_t baggage = 0xFF;
  };

  // Driver regions and their lengths.
  static constexpr uint16_t kTableRegion = 0x2000;
  static constexpr uint16_t kLlbControlRegion = 0x2FFE;
  static constexpr uint16_t kLlbBufferRegion = 0x2FFF;
  static constexpr size_t kLlbControlSize = 4096;
  static constexpr size_t kLlbBufferSize = 0x100000;

  explicit HMBVirtualMemoryManager(std::shared_ptr<ConfigurationInterface> configuration);
  virtual ~HMBVirtualMemoryManager();

  // Reads the "HMB" and "LLB" sections below "TargetSpecificData" of a printed
  // "CompilationResults" element; true when the table region is not empty. The same
  // design again returns the earlier answer unparsed; another design while one is stored
  // fails with -61499. A failing call changes nothing.
  bool parseTargetSpecificData(const char* kxFpgaText, const char* signatureText);

  void addUser();
  void removeUser();

  // A table block: its size and address inside the mapped table. Counts one user, given
  // back through the release function with the cookie.
  void getFixedBuffer(const char* name, uint64_t* size, void** address, void** cookie, ReleaseFunction* release,
                      std::shared_ptr<HMBVirtualMemoryManager> self);
  // The LLB buffer and its control page, each with its own cookie and release function.
  void mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferCookie,
                 ReleaseFunction* bufferRelease, uint64_t* controlSize, void** controlAddress, void** controlCookie,
                 ReleaseFunction* controlRelease, std::shared_ptr<HMBVirtualMemoryManager> self);
  // Kinds 2 (block lookup), 3 (driver pass-through), 4 (a user with its release), 5 (the
  // LLB pages); a restricted caller gets -63045.
  void queryMemory(uint32_t kind, const void* input, uint64_t inputSize, void* output, uint64_t outputSize,
                   bool restricted, std::shared_ptr<HMBVirtualMemoryManager> self);

  static void releaseUserCallback(void* cookie);
  static void releaseLlbControlCallback(void* cookie);
  static void releaseLlbBufferCallback(void* cookie);

  // What the manager holds, read under its mutex (tests and diagnostics).
  struct Snapshot {
    int32_t users = 0, controlUsers = 0, bufferUsers = 0;
    uint32_t tableUnits = 0;
    void* tableAddress = nullptr;
    void* controlAddress = nullptr;
    void* bufferAddress = nullptr;
    bool signatureStored = false;
    std::map<std::string, MemoryBlock> blocks;
    std::string llbName;
  };
  Snapshot snapshot();

 private:
  struct Cookie {
    HMBVirtualMemoryManager* manager;
    std::shared_ptr<HMBVirtualMemoryManager> self;
  };

  void open();
  void close();
  void programFixedBlock(uint8_t index, uint8_t baggage, uint64_t fixedAddress);
  void mapLlbControl();
  void releaseLlbControl();
  void mapLlbBuffer();
  void releaseLlbBuffer();
  void mapRegion(uint16_t region, size_t length, std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping>& mapping,
                 void*& address);
  void unmapRegion(std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping>& mapping, void*& address);
  void lookupTableBlock(const char* name, uint64_t* size, void** address);
  static void releaseThroughCookie(void* cookie, void (HMBVirtualMemoryManager::*release)());

  kxapal::Mutex mutex_;
  int32_t users_ = 0;
  int32_t controlUsers_ = 0;
  int32_t bufferUsers_ = 0;
  std::shared_ptr<ConfigurationInterface> configuration_;
  uint32_t tableUnits_ = 0;
  void* tableAddress_ = nullptr;
  void* controlAddress_ = nullptr;
  void* bufferAddress_ = nullptr;
  std::unique_ptr<FpgaSignature> signature_;
  std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping> tableMapping_;
  std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping> controlMapping_;
  std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping> bufferMapping_;
  std::map<std::string, MemoryBlock> blocks_;
  std::string llbName_;
};

}  // namespace kxzel
