/*
 * Implements the host-memory manager. parseTargetSpecificData turns the design's HMB and LLB
 * sections into three things: a name-ordered block map, a table size in 8-byte units and the LLB
 * buffer name. It commits them only when the whole section reads. addUser and removeUser count
 * users under the mutex: the first user maps the table region and announces each fixed block to
 * the device, and the last one unmaps it and forgets blocks and signature. The LLB control page
 * and buffer keep counts of their own, mapped on their first user and unmapped on their last. Each
 * cookie handed out holds a shared reference to the manager, and the static release callbacks free
 * it and swallow any failure.
 */
#include "fpga/device/HMBVirtualMemoryManager.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "fpga/bitfile/XmlAccess.h"
#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/error/Codes.h"
#include "platform/error/Trace.h"

namespace kxzel {

namespace {

using Guard = std::lock_guard<kxapal::Mutex>;

constexpr uint32_t kTableUnitLimit = 0x80000;  // 4 MiB in units of 8 bytes
constexpr size_t kMaxTableBlocks = 4;
// The request kind passed to configuration_mapBuffer, both for announcing fixed blocks and for
// query kind 3.
constexpr uint32_t kFixedBlockAnnouncement = 3;

// 11 is the length of "MemoryBlock"; the match is case sensitive.
XmlNode* firstBlock(const XmlNode* list) { return list->first_node("MemoryBlock", 11, true); }
XmlNode* nextBlock(const XmlNode* block) { return block->next_sibling("MemoryBlock", 11, true); }

// A product of two 32-bit values that must itself fit 32 bits.
uint32_t checkedProduct(uint32_t a, uint32_t b) {
  const uint64_t product = static_cast<uint64_t>(a) * b;
  if (product > UINT32_MAX) throwError(kBitfileIncompatible);
  return static_cast<uint32_t>(product);
}

// The input is not the text itself but a buffer holding one char pointer, so its size must equal a
// pointer's size.
const char* nameAt(const void* input, uint64_t inputSize) {
  if (inputSize != sizeof(const char*) || input == nullptr) throwError(kxapalerr_invalidParameter);
  const char* name = nullptr;
  std::memcpy(&name, input, sizeof name);
  return name;
}

// Stores a value as the index-th 8-byte word of the output, in host byte order, without any
// alignment demand.
void putWord(void* output, size_t index, uint64_t value) {
  std::memcpy(static_cast<uint8_t*>(output) + index * 8, &value, 8);
}
uint64_t wordOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }
uint64_t wordOf(HMBVirtualMemoryManager::ReleaseFunction function) { return reinterpret_cast<uintptr_t>(function); }

}  // namespace

// A mutex that fails to initialize with a fatal status makes construction throw.
HMBVirtualMemoryManager::HMBVirtualMemoryManager(std::shared_ptr<ConfigurationInterface> configuration)
    : configuration_(std::move(configuration)) {
  nKXAPALS100::tStatus status;
  mutex_.initialize(status, KXAPAL_COMPONENT);
  throwIfFatal(status);
}

// unmapRegion on a region never mapped only clears its address, so each of the three calls is
// harmless when nothing is left.
HMBVirtualMemoryManager::~HMBVirtualMemoryManager() {
  // Normally every user and cookie has let go and nothing is mapped any more.
  unmapRegion(tableMapping_, tableAddress_);
  unmapRegion(controlMapping_, controlAddress_);
  unmapRegion(bufferMapping_, bufferAddress_);
}

bool HMBVirtualMemoryManager::parseTargetSpecificData(const char* kxFpgaText, const char* signatureText) {
  Guard guard(mutex_);
  // The same design answers from the stored state without parsing; the answer comes from
  // tableUnits_, which close() resets together with the signature.
  if (signature_ != nullptr && FpgaSignature(signatureText) == *signature_) return tableUnits_ != 0;

  XmlDocument document;
  const XmlNode* root = document.parse(kxFpgaText);
  const XmlNode* data = xmlFindChild(root, "TargetSpecificData");
  if (data == nullptr) return false;

  // Read into copies and take them over only when the whole section reads: live sessions
  // keep their offsets whatever a failing call found.
  std::map<std::string, MemoryBlock> blocks = blocks_;
  // Copies are needed because a throw anywhere below would otherwise leave blocks_ half rewritten
  // while sessions still use their offsets.
  uint32_t tableUnits = tableUnits_;
  std::unique_ptr<FpgaSignature> signature;
  std::string llbName = llbName_;

  if (const XmlNode* hmb = xmlFindChild(data, "HMB")) {
    // The table still serves another design (the same one returned above).
    if (signature_ != nullptr) throwError(kErrorUnexpectedState);
    if (xmlValueU32(xmlRequiredChild(hmb, "BufferIndexBits")) != 2) throwError(kBitfileIncompatible);
    if (xmlValueU32(xmlRequiredChild(hmb, "OffsetBits")) != 22) throwError(kBitfileIncompatible);
    // The HMB section defines the table afresh, so units start from zero even though blocks began
    // as a copy of the stored map.
    tableUnits = 0;
    uint32_t offset = 0;
    for (const XmlNode* b = firstBlock(xmlRequiredChild(hmb, "MemoryBlockList")); b != nullptr; b = nextBlock(b)) {
      const std::string name = xmlValueText(xmlRequiredChild(b, "Name"));
      const uint32_t elements = xmlValueU32(xmlRequiredChild(b, "Elements"));
      const uint32_t stride = xmlValueU32(xmlRequiredChild(b, "Stride"));
      if (stride % 8 != 0) throwError(kBitfileIncompatible);
      // Size in bytes is stride/8 times elements. The offset below advances by this exact size, so
      // blocks sit back to back, while tableUnits counts each block's rounded reservation.
      const uint32_t size = checkedProduct(stride / 8, elements);
      // The region reserves each block rounded up to 1 MiB.
      const uint64_t units = ((static_cast<uint64_t>(size) + 0xFFFFF) / 8) & ~uint64_t{0x1FFFF};
      // Example: a 3000-byte block gives (3000+0xFFFFF)/8 = 131446, masked down to 0x20000 units,
      // which is 1 MiB. A size of 0 reserves nothing. A block that would pass 4 MiB ends the list
      // without error, and later blocks are left out.
      if (tableUnits + units > kTableUnitLimit) break;
      blocks[name] = MemoryBlock{offset, size, 0, 0xFF};
      offset += size;
      tableUnits += static_cast<uint32_t>(units);
    }
    // Checked after the loop over the whole map. A repeated name overwrites its entry and counts
    // once.
    if (blocks.size() > kMaxTableBlocks) throwError(kBitfileIncompatible);
    signature.reset(new FpgaSignature(signatureText));
    if (const XmlNode* fixed = xmlFindChild(hmb, "FixedMemoryBlockList")) {
      for (const XmlNode* b = firstBlock(fixed); b != nullptr; b = nextBlock(b)) {
        // A name already in the list keeps its offset and size and gains the fixed address. An
        // unknown name gets a new entry with offset and size 0, added after the four-block check.
        MemoryBlock& block = blocks[xmlValueText(xmlRequiredChild(b, "Name"))];
        block.fixedAddress = xmlValueU64(xmlRequiredChild(b, "FixedAddr"));
        const XmlNode* baggage = xmlFindChild(b, "Baggage");
        // Only the low byte of the baggage value is kept; without a Baggage element the default
        // 0xFF is used.
        block.baggage = baggage != nullptr ? static_cast<uint8_t>(xmlValueI32(baggage) & 0xFF) : uint8_t{0xFF};
      }
    }
  }

  if (const XmlNode* llb = xmlFindChild(data, "LLB")) {
    if (const XmlNode* list = xmlFindChild(llb, "MemoryBlockList")) {
      for (const XmlNode* b = firstBlock(list); b != nullptr; b = nextBlock(b)) {
        std::string name = xmlValueText(xmlRequiredChild(b, "Name"));
        const uint32_t elements = xmlValueU32(xmlRequiredChild(b, "Elements"));
        const uint32_t stride = xmlValueU32(xmlRequiredChild(b, "Stride"));
        // Each LLB block must come to exactly 1 MiB (elements times stride, then divided by 8).
        // When several blocks pass, the last name wins.
        if (checkedProduct(elements, stride) / 8 != kLlbBufferSize) throwError(kBitfileIncompatible);
        llbName = std::move(name);
      }
    }
  }

  blocks_ = std::move(blocks);
  tableUnits_ = tableUnits;
  // Without an HMB section no signature is read, so any stored one stays as it was.
  if (signature != nullptr) signature_ = std::move(signature);
  llbName_ = std::move(llbName);
  return tableUnits_ != 0;
}

void HMBVirtualMemoryManager::addUser() {
  Guard guard(mutex_);
  // The check comes before open() so that the count cannot pass INT32_MAX.
  if (users_ == INT32_MAX) throwError(kErrorUserCountOverflow);
  // open() runs before the increment, so a failing first open leaves the count at 0 and the next
  // caller tries again.
  if (users_ == 0) open();
  ++users_;
}

void HMBVirtualMemoryManager::removeUser() {
  Guard guard(mutex_);
  if (users_ == 0) throwError(kErrorUnexpectedState);
  // Post-decrement: close() runs only when the count goes from 1 to 0.
  if (users_-- == 1) close();
}

void HMBVirtualMemoryManager::open() {
  // An empty table has nothing to map, and a table already mapped is not mapped or announced
  // twice.
  if (tableUnits_ == 0 || tableAddress_ != nullptr) return;
  mapRegion(kTableRegion, static_cast<size_t>(tableUnits_) * 8, tableMapping_, tableAddress_);
  try {
    // Indices start at 1 and advance only for fixed blocks, in name order of the map. For example,
    // fixed blocks "A" and "C" around a table block "B" get 1 and 2.
    uint8_t index = 1;
    for (const auto& entry : blocks_) {
      const MemoryBlock& block = entry.second;
      if (block.fixedAddress != 0) programFixedBlock(index++, block.baggage, block.fixedAddress);
    }
  } catch (...) {
    // Unmapped again, so that the next first user maps and announces once more.
    unmapRegion(tableMapping_, tableAddress_);
    throw;
  }
}

void HMBVirtualMemoryManager::close() {
  // With no table, only the LLB state survives; blocks and signature are cleared only when a table
  // was defined.
  if (tableUnits_ == 0) return;
  if (tableAddress_ == nullptr) {
    static const kxapal_TraceLocation site = {"atomiczelddk/user/hmb/HMBVirtualMemoryManager", 352, "\n"};
    kxapal_trace(0x4000, &site, "close called without successful open");
  }
  // The signature is dropped too, so the next parseTargetSpecificData parses again and may define
  // a new table.
  blocks_.clear();
  tableUnits_ = 0;
  unmapRegion(tableMapping_, tableAddress_);
  signature_.reset();
}

void HMBVirtualMemoryManager::programFixedBlock(uint8_t index, uint8_t baggage, uint64_t fixedAddress) {
  // Byte 0 holds the index and byte 1 the baggage, bytes 2 to 7 stay zero, and bytes 8 to 15 carry
  // the fixed address in host byte order.
  uint8_t announcement[16] = {index, baggage};
  std::memcpy(announcement + 8, &fixedAddress, sizeof fixedAddress);
  nKXAPALS100::tStatus status;
  configuration_->configuration_mapBuffer(0, kFixedBlockAnnouncement, announcement, sizeof announcement, nullptr, 0,
                                          status);
  throwIfFatal(status);
}

void HMBVirtualMemoryManager::mapRegion(uint16_t region, size_t length,
                                        std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping>& mapping,
                                        void*& address) {
  // The caller's mapping and address are written only after a successful map, so a failure leaves
  // them untouched.
  std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping> fresh(new vrkhal::nKXAPAL000::tMemoryMapping);
  nKXAPALS100::tStatus status;
  void* mapped = configuration_->mapMemory(region, length, 1, *fresh, status);
  throwIfFatal(status);
  // A null address without an error status is still treated as a failure.
  if (mapped == nullptr) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  mapping = std::move(fresh);
  address = mapped;
}

void HMBVirtualMemoryManager::unmapRegion(std::unique_ptr<vrkhal::nKXAPAL000::tMemoryMapping>& mapping,
                                          void*& address) {
  if (mapping != nullptr) configuration_->unmapMemory(*mapping);
  mapping.reset();
  address = nullptr;
}

// Callers hold the mutex. Fixed blocks are refused because they have no place inside the table
// region.
void HMBVirtualMemoryManager::lookupTableBlock(const char* name, uint64_t* size, void** address) {
  const auto found = blocks_.find(name);
  if (found == blocks_.end()) throwError(kxapalerr_resourceNotFound);
  if (found->second.fixedAddress != 0) throwError(kxapalerr_invalidParameter);
  *address = static_cast<uint8_t*>(tableAddress_) + found->second.offset;
  *size = found->second.size;
}

void HMBVirtualMemoryManager::getFixedBuffer(const char* name, uint64_t* size, void** address, void** cookie,
                                             ReleaseFunction* release, std::shared_ptr<HMBVirtualMemoryManager> self) {
  Guard guard(mutex_);
  // The table must already be mapped, that is, some user must hold it.
  if (tableAddress_ == nullptr) throwError(kErrorUnexpectedState);
  if (name == nullptr || size == nullptr || address == nullptr || cookie == nullptr || release == nullptr) {
    throwError(kxapalerr_invalidParameter);
  }
  // The cookie is made before the lookup so that a failing lookup frees it through unique_ptr; it
  // is released to the caller only at the end.
  std::unique_ptr<Cookie> made(new Cookie{this, std::move(self)});
  lookupTableBlock(name, size, address);
  // The user counted here is given back by releaseUserCallback together with the cookie.
  addUser();
  *cookie = made.release();
  *release = &releaseUserCallback;
}

void HMBVirtualMemoryManager::mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress,
                                        void** bufferCookie, ReleaseFunction* bufferRelease, uint64_t* controlSize,
                                        void** controlAddress, void** controlCookie, ReleaseFunction* controlRelease,
                                        std::shared_ptr<HMBVirtualMemoryManager> self) {
  if (name == nullptr || bufferSize == nullptr || bufferAddress == nullptr || bufferCookie == nullptr ||
      bufferRelease == nullptr || controlSize == nullptr || controlAddress == nullptr || controlCookie == nullptr ||
      controlRelease == nullptr) {
    throwError(kxapalerr_invalidParameter);
  }
  Guard guard(mutex_);
  // A design without an LLB buffer has no name to match.
  if (llbName_.empty() || llbName_ != name) throwError(kxapalerr_resourceNotFound);
  std::unique_ptr<Cookie> forBuffer(new Cookie{this, self});
  std::unique_ptr<Cookie> forControl(new Cookie{this, std::move(self)});
  // Remembered so that a failing buffer map unmaps the control page only if this call mapped it.
  const bool controlWasMapped = controlAddress_ != nullptr;
  mapLlbControl();
  try {
    mapLlbBuffer();
  } catch (...) {
    // Nothing of this call stays behind.
    --controlUsers_;
    if (!controlWasMapped) unmapRegion(controlMapping_, controlAddress_);
    throw;
  }
  *bufferSize = kLlbBufferSize;
  *bufferAddress = bufferAddress_;
  *bufferCookie = forBuffer.release();
  *bufferRelease = &releaseLlbBufferCallback;
  *controlSize = kLlbControlSize;
  *controlAddress = controlAddress_;
  *controlCookie = forControl.release();
  *controlRelease = &releaseLlbControlCallback;
}

void HMBVirtualMemoryManager::mapLlbControl() {
  // The count rises before mapping, so every later caller only shares the page; a failed map takes
  // the count back down.
  ++controlUsers_;
  if (controlAddress_ != nullptr) return;
  try {
    mapRegion(kLlbControlRegion, kLlbControlSize, controlMapping_, controlAddress_);
  } catch (...) {
    --controlUsers_;
    throw;
  }
}

void HMBVirtualMemoryManager::mapLlbBuffer() {
  ++bufferUsers_;
  if (bufferAddress_ != nullptr) return;
  try {
    mapRegion(kLlbBufferRegion, kLlbBufferSize, bufferMapping_, bufferAddress_);
  } catch (...) {
    --bufferUsers_;
    throw;
  }
}

// A release with no count gives -61499. On the last release a missing mapping gives -63100, and
// the count has already dropped to 0.
void HMBVirtualMemoryManager::releaseLlbControl() {
  Guard guard(mutex_);
  if (controlUsers_ == 0) throwError(kErrorUnexpectedState);
  if (controlUsers_-- != 1) return;
  if (controlMapping_ == nullptr) throwError(kErrorPageNotMapped);
  unmapRegion(controlMapping_, controlAddress_);
}

void HMBVirtualMemoryManager::releaseLlbBuffer() {
  Guard guard(mutex_);
  if (bufferUsers_ == 0) throwError(kErrorUnexpectedState);
  if (bufferUsers_-- != 1) return;
  if (bufferMapping_ == nullptr) throwError(kErrorPageNotMapped);
  unmapRegion(bufferMapping_, bufferAddress_);
}

void HMBVirtualMemoryManager::queryMemory(uint32_t kind, const void* input, uint64_t inputSize, void* output,
                                          uint64_t outputSize, bool restricted,
                                          std::shared_ptr<HMBVirtualMemoryManager> self) {
  if (restricted) throwError(kErrorQueryRestricted);
  switch (kind) {
    case 2: {
      // The output is zeroed before anything else is checked, so a failing lookup returns size and
      // address 0.
      if (outputSize != 16 || output == nullptr) throwError(kxapalerr_invalidParameter);
      std::memset(output, 0, 16);
      const char* name = nameAt(input, inputSize);
      Guard guard(mutex_);
      if (tableAddress_ == nullptr) throwError(kErrorUnexpectedState);
      if (name == nullptr) throwError(kxapalerr_invalidParameter);
      uint64_t size = 0;
      void* address = nullptr;
      lookupTableBlock(name, &size, &address);
      putWord(output, 0, size);
      // Word 0 is the block size and word 1 its address inside the mapped table.
      putWord(output, 1, wordOf(address));
      return;
    }
    case 3: {
      // Input and output go to the device unchanged, under the mutex so they cannot interleave
      // with announcements from open().
      Guard guard(mutex_);
      nKXAPALS100::tStatus status;
      configuration_->configuration_mapBuffer(0, kFixedBlockAnnouncement, input, inputSize, output, outputSize,
                                              status);
      throwIfFatal(status);
      return;
    }
    case 4: {
      if (outputSize != 16 || output == nullptr) throwError(kxapalerr_invalidParameter);
      Guard guard(mutex_);
      std::unique_ptr<Cookie> cookie(new Cookie{this, std::move(self)});
      addUser();
      // Word 0 is the cookie and word 1 the release function. Passing that cookie to the function
      // undoes the user counted here.
      putWord(output, 0, wordOf(cookie.release()));
      putWord(output, 1, wordOf(&releaseUserCallback));
      return;
    }
    case 5: {
      if (outputSize != 64 || output == nullptr) throwError(kxapalerr_invalidParameter);
      std::memset(output, 0, 64);
      const char* name = nameAt(input, inputSize);
      uint64_t bufferSize = 0, controlSize = 0;
      void *bufferAddress = nullptr, *controlAddress = nullptr, *bufferCookie = nullptr, *controlCookie = nullptr;
      ReleaseFunction bufferRelease = nullptr, controlRelease = nullptr;
      mapBuffer(name, &bufferSize, &bufferAddress, &bufferCookie, &bufferRelease, &controlSize, &controlAddress,
                &controlCookie, &controlRelease, std::move(self));
      // The eight words come in this order: sizes, addresses, cookies, then release functions,
      // each buffer value before its control value.
      const uint64_t fields[8] = {bufferSize,         controlSize,          wordOf(bufferAddress),
                                  wordOf(controlAddress), wordOf(bufferCookie), wordOf(controlCookie),
                                  wordOf(bufferRelease),  wordOf(controlRelease)};
      std::memcpy(output, fields, sizeof fields);
      return;
    }
    default:
      throwError(kErrorNotSupported);
  }
}

// A null cookie is ignored. The cookie is freed after the release returns, and its shared
// reference keeps the manager alive during the call, so freeing it may destroy the manager.
void HMBVirtualMemoryManager::releaseThroughCookie(void* cookie, void (HMBVirtualMemoryManager::*release)()) {
  if (cookie == nullptr) return;
  std::unique_ptr<Cookie> held(static_cast<Cookie*>(cookie));
  try {
    (held->manager->*release)();
  } catch (...) {
    // A release function has no result: failures stop here.
  }
}

void HMBVirtualMemoryManager::releaseUserCallback(void* cookie) {
  releaseThroughCookie(cookie, &HMBVirtualMemoryManager::removeUser);
}

void HMBVirtualMemoryManager::releaseLlbControlCallback(void* cookie) {
  releaseThroughCookie(cookie, &HMBVirtualMemoryManager::releaseLlbControl);
}

void HMBVirtualMemoryManager::releaseLlbBufferCallback(void* cookie) {
  releaseThroughCookie(cookie, &HMBVirtualMemoryManager::releaseLlbBuffer);
}

HMBVirtualMemoryManager::Snapshot HMBVirtualMemoryManager::snapshot() {
  // Taken under the mutex so that all fields come from one moment.
  Guard guard(mutex_);
  Snapshot s;
  s.users = users_;
  s.controlUsers = controlUsers_;
  s.bufferUsers = bufferUsers_;
  s.tableUnits = tableUnits_;
  s.tableAddress = tableAddress_;
  s.controlAddress = controlAddress_;
  s.bufferAddress = bufferAddress_;
  s.signatureStored = signature_ != nullptr;
  s.blocks = blocks_;
  s.llbName = llbName_;
  return s;
}

}  // namespace kxzel
