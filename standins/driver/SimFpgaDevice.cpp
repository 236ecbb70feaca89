// The driver's FPGA-device interface, built on the simulated driver's handlers.
#include "standins/driver/SimFpgaDevice.h"

#include <map>
#include <mutex>

#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {

struct SimFpgaDevice::State {
  mutable std::mutex mutex;
  std::map<uint32_t, uint32_t> attributes{{1, 0}, {48, 0}, {84, 0}};
  uint8_t flag = 1;
  uint8_t downloaded = 1;
  int32_t downloadCode = 0;
};

namespace {
constexpr uint8_t kInterface = 0x83;
}  // namespace

KXSIM_API SimFpgaDevice::SimFpgaDevice(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;
  driver.setHandler(kInterface, 0, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const auto found = s->attributes.find(call.in<uint32_t>(0));
    if (found == s->attributes.end()) return kSimFpgaNoAttribute;
    call.out<uint32_t>(0, found->second);
    return 0;
  });
  driver.setHandler(kInterface, 1, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const auto found = s->attributes.find(call.in<uint32_t>(0));
    if (found == s->attributes.end()) return kSimFpgaNoAttribute;
    found->second = call.in<uint32_t>(4);
    return 0;
  });
  driver.setHandler(kInterface, 2, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint8_t>(0, s->flag);
    return 0;
  });
  driver.setHandler(kInterface, 10, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint8_t>(0, s->downloaded);
    return s->downloadCode;
  });
}

KXSIM_API void SimFpgaDevice::setAttribute(uint32_t id, uint32_t value) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto found = state_->attributes.find(id);
  if (found != state_->attributes.end()) found->second = value;
}

KXSIM_API uint32_t SimFpgaDevice::attribute(uint32_t id) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto found = state_->attributes.find(id);
  return found == state_->attributes.end() ? 0 : found->second;
}

KXSIM_API void SimFpgaDevice::setFlag(uint8_t flag) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->flag = flag;
}

KXSIM_API void SimFpgaDevice::setDownloadAnswer(uint8_t downloaded, int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->downloaded = downloaded;
  state_->downloadCode = code;
}

}  // namespace kxsim
