// The device's flash as the traditional session's character commands reach it: an image, a
// word and a command, passed through to the driver unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Memory.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

class IFlashManager {
 public:
  virtual ~IFlashManager() = default;
  // The text travels with the image for callers that have one; the device does not take it.
  virtual void writeImage(const std::vector<uint8_t>& image, const std::string& text) = 0;
  virtual void setFlashWord(uint32_t word) = 0;
  virtual uint32_t getFlashWord() = 0;
  virtual uint32_t getCapabilities() = 0;
  virtual void runFlashCommand() = 0;
};

class FlashManager : public IFlashManager, private kxhtl::NonCopyableT<FlashManager> {
 public:
  // What every device offers: image, word and command.
  static constexpr uint32_t kCapabilities = 7;

  explicit FlashManager(std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_flash> flash);
  ~FlashManager() override;

  // A failing driver call throws its status with details, unless an exception is already on
  // its way out (a clean-up path), when the call returns quietly.
  void writeImage(const std::vector<uint8_t>& image, const std::string& text) override;
  void setFlashWord(uint32_t word) override;
  // Throws the code only; a device without the flash word (-63170, -63171) refuses with -63193.
  uint32_t getFlashWord() override;
  uint32_t getCapabilities() override;
  void runFlashCommand() override;

 private:
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_flash> flash_;
};

}  // namespace kxzel
