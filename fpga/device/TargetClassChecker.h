// Whether a bitfile was compiled for a target class the device accepts. Both sides are
// lists separated by ';'.
#pragma once

#include <memory>
#include <string>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/device/AttributeHandler.h"

namespace kxzel {

class ITargetClassChecker {
 public:
  virtual ~ITargetClassChecker() = default;
  // Throws when the device's list cannot be read; a mismatch is false, not an error.
  virtual bool accepts(const Bitfile& bitfile) = 0;
};

// Compares the bitfile's list with the device's string attribute 6.
class TargetClassCheckerDefault : public ITargetClassChecker {
 public:
  explicit TargetClassCheckerDefault(std::shared_ptr<IAttributeHandler> attributes)
      : attributes_(std::move(attributes)) {}
  bool accepts(const Bitfile& bitfile) override;

 private:
  std::shared_ptr<IAttributeHandler> attributes_;
};

// An empty bitfile list matches everything. Otherwise both lists are split at ';' (empty
// pieces dropped), each token trimmed of the locale's white space, and true when any
// bitfile token equals any device token byte for byte.
bool targetClassesMatch(const std::string& bitfileList, const std::string& deviceList);

}  // namespace kxzel
