// The command-style FPGA session. It starts in direct mode (0): attribute reads and writes go
// to the device's attribute handler and flash. When the command tracker sees a legacy
// client's open handshake it switches to emulated mode (1), answers that client from a fixed
// table and waits for the open command, which opens a user session (mode 2) that register,
// FIFO and interrupt operations then use. The session has no lock of its own: the open
// command must not run concurrently with other calls on the same object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fpga/bitfile/Type.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/FlashManager.h"
#include "fpga/discovery/DeviceInfo.h"
#include "fpga/session/FpgaCommandTracker.h"
#include "fpga/session/SessionFactory.h"
#include "kxzel/FpgaSessionTraditional.h"

namespace kxzel {

namespace user {
class Session;
}

// The element type of a legacy FIFO type code (1 I8, 2 I16, 3 I32, 4 I64, 5 U8, 6 U16,
// 7 U32, 8 U64); NULL for any other code.
const Type* legacyElementType(uint32_t code);

class FpgaSessionTraditional : public IFpgaSessionTraditional {
 public:
  // Bits the open command adds to the open-attribute word: the FPGA object skips the signature
  // comparison (31), the user session refuses pointer-valued FIFO properties (24).
  static constexpr uint32_t kOpenCommandFlags = 0x81000000u;

  // The factory is not owned. Throws -52003 when the tracker cannot be built.
  FpgaSessionTraditional(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory,
                         std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<IFlashManager> flash);
  // A new object owned by the caller (destroy() or delete).
  static FpgaSessionTraditional* create(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory,
                                        std::shared_ptr<IAttributeHandler> attributes,
                                        std::shared_ptr<IFlashManager> flash);
  ~FpgaSessionTraditional() override;
  FpgaSessionTraditional(const FpgaSessionTraditional&) = delete;
  FpgaSessionTraditional& operator=(const FpgaSessionTraditional&) = delete;

  uint32_t getU32Attribute(uint32_t id, nKXAPALS100::tStatus& status) override;
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                          nKXAPALS100::tStatus& status) override;
  void setU32Attribute(uint32_t id, uint32_t value, nKXAPALS100::tStatus& status) override;
  void setStringAttribute(uint32_t id, const char* text, nKXAPALS100::tStatus& status) override;
  void downloadImage(const void* data, uint32_t size, const char* text, uint32_t textLength, uint32_t kind,
                     nKXAPALS100::tStatus& status) override;
  void reset(nKXAPALS100::tStatus& status) override;
  void noOperation1(nKXAPALS100::tStatus& status) override;
  void noOperation2(nKXAPALS100::tStatus& status) override;
  void noOperation3(nKXAPALS100::tStatus& status) override;
  void unsupported9(uint32_t value, nKXAPALS100::tStatus& status) override;
  void unsupported10(uint32_t value, nKXAPALS100::tStatus& status) override;
  void unsupported11(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) override;
  void configureFifo(uint32_t fifo, uint64_t requestedDepth, uint64_t* actualDepth, uint32_t ignored,
                     nKXAPALS100::tStatus& status) override;
  void startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  void stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  void readFifo(uint32_t fifo, void* data, uint32_t count, uint32_t* typeCode, int32_t timeout,
                uint32_t* elementsRead, int32_t* elementsRemaining, nKXAPALS100::tStatus& status) override;
  void writeFifo(uint32_t fifo, const void* data, uint32_t count, uint32_t* typeCode, int32_t timeout,
                 int32_t* elementsRemaining, nKXAPALS100::tStatus& status) override;
  void acquireFifoElements(uint32_t fifo, void** elements, uint64_t count, uint32_t* typeCode, bool write,
                           int32_t timeout, uint64_t* acquired, uint64_t* remaining,
                           nKXAPALS100::tStatus& status) override;
  void releaseFifoElements(uint32_t fifo, uint64_t count, nKXAPALS100::tStatus& status) override;
  void noOperation4(nKXAPALS100::tStatus& status) override;
  void unsupported20(uint32_t first, uint32_t second, uint32_t third, nKXAPALS100::tStatus& status) override;
  void readBlock(uint32_t offset, uint32_t count, void* buffer, uint32_t access,
                 nKXAPALS100::tStatus& status) override;
  void writeBlock(uint32_t offset, uint32_t count, const void* buffer, uint32_t access,
                  nKXAPALS100::tStatus& status) override;
  int64_t unsupported23(uint32_t value, nKXAPALS100::tStatus& status) override;
  uint32_t read32(uint32_t offset, nKXAPALS100::tStatus& status) override;
  uint32_t unsupported25(uint32_t value, nKXAPALS100::tStatus& status) override;
  uint32_t unsupported26(uint32_t value, nKXAPALS100::tStatus& status) override;
  void unsupported27(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) override;
  void write32(uint32_t offset, uint32_t value, nKXAPALS100::tStatus& status) override;
  void unsupported29(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) override;
  void unsupported30(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) override;
  int64_t noOperation5(nKXAPALS100::tStatus& status) override;
  int64_t unsupported32(uint32_t value, nKXAPALS100::tStatus& status) override;
  void reserveIrqContext(nKXAPALS100::tStatus& status) override;
  void unreserveIrqContext(nKXAPALS100::tStatus& status) override;
  uint32_t waitOnIrqs(uint32_t mask, uint32_t timeoutMs, nKXAPALS100::tStatus& status) override;
  void destroy() override;
  void unsupported37(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                     nKXAPALS100::tStatus& status) override;
  void unsupported38(uint32_t value, nKXAPALS100::tStatus& status) override;

  int32_t mode() const { return mode_; }
  const FpgaCommandTracker& tracker() const { return tracker_; }

 private:
  uint32_t emulatedAnswer(uint32_t id, nKXAPALS100::tStatus& status);
  void openCommand();

  // Destroyed in reverse order: the user session must go before the tracker and the device.
  std::shared_ptr<DeviceInfo> device_;
  FpgaCommandTracker tracker_;
  int32_t mode_ = 0;
  std::unique_ptr<user::Session> session_;
  ISessionFactory* factory_;
  std::shared_ptr<IAttributeHandler> attributes_;
  std::shared_ptr<IFlashManager> flash_;
  uint32_t storedValue_ = 0xFFFFFFFFu;
  uint32_t openWord_ = 0;
  std::string bitfileText_;
};

}  // namespace kxzel
