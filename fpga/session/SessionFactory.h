// What the versioned session asks of the plug-in's session factory.
#pragma once

#include <cstdint>
#include <memory>

namespace kxzel {

struct DeviceInfo;
class IFpgaSessionTraditional;

namespace user {
class Session;
}

class ISessionFactory {
 public:
  // A new user session (owned by the caller) for the bitfile text; throws on failure.
  virtual user::Session* openSession(const std::shared_ptr<DeviceInfo>& device, const char* bitfileText,
                                     const char* signature, uint32_t attribute) = 0;
  // A new traditional session (owned by the caller); throws on failure.
  virtual IFpgaSessionTraditional* openTraditionalSession(const std::shared_ptr<DeviceInfo>& device) = 0;
  virtual ~ISessionFactory() = default;
};

}  // namespace kxzel
