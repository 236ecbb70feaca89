#include "fpga/device/FlashManager.h"

#include <exception>

#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Driver codes of a device whose flash has no word to read.
constexpr int64_t kNoFlashWord = -63170;
constexpr int64_t kNoFlashWordAlt = -63171;

// A second exception while one is unwinding would end the process.
void throwUnlessUnwinding(const nKXAPALS100::tStatus& status) {
  if (std::uncaught_exceptions() > 0) return;
  throwIfFatal(status);
}

}  // namespace

FlashManager::FlashManager(std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_flash> flash)
    : flash_(std::move(flash)) {}

FlashManager::~FlashManager() = default;

void FlashManager::writeImage(const std::vector<uint8_t>& image, const std::string&) {
  // The driver takes a 32-bit count: a longer image cannot be sent whole.
  if (image.size() > UINT32_MAX) throwError(kxapalerr_invalidParameter);
  nKXAPALS100::tStatus status;
  flash_->flash_sendBuffer(image.empty() ? nullptr : image.data(), static_cast<uint32_t>(image.size()),
                           status);
  throwUnlessUnwinding(status);
}

void FlashManager::setFlashWord(uint32_t word) {
  nKXAPALS100::tStatus status;
  flash_->flash_sendValue(word, status);
  throwUnlessUnwinding(status);
}

uint32_t FlashManager::getFlashWord() {
  nKXAPALS100::tStatus status;
  const uint32_t word = flash_->flash_readValue(status);
  const int64_t code = status.getCode();
  if (code == kNoFlashWord || code == kNoFlashWordAlt) throwError(kErrorNotSupported);
  if (code < 0) throwError(static_cast<int32_t>(code));
  return word;
}

uint32_t FlashManager::getCapabilities() { return kCapabilities; }

void FlashManager::runFlashCommand() {
  nKXAPALS100::tStatus status;
  flash_->flash_trigger(status);
  throwUnlessUnwinding(status);
}

}  // namespace kxzel
