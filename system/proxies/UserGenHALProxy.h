// The user-generation family of the baseband library (return-code style), its interface and
// the null generator of a simulated factory.
#pragma once

#include <cstdint>

#include "system/binding/BindingTables.h"

namespace usergenhal {

class UserGenHALInterface {
 public:
  virtual ~UserGenHALInterface() = default;
  virtual void initiate() = 0;
  virtual void abort() = 0;
  virtual void checkGenerationStatus(bool* underflow, bool* isDone) = 0;
};

class UserGenHALProxy final : public UserGenHALInterface {
 public:
  // usergen_open(resourceName, context); throws what the open reports.
  UserGenHALProxy(usergenhaldynlib::UserGenHALInterface* table, const char* resourceName, void* context);
  ~UserGenHALProxy() override;
  UserGenHALProxy(const UserGenHALProxy&) = delete;
  UserGenHALProxy& operator=(const UserGenHALProxy&) = delete;

  void initiate() override;
  void abort() override;
  // Both flags are written from what the library wrote, before its code is judged.
  void checkGenerationStatus(bool* underflow, bool* isDone) override;

 private:
  usergenhaldynlib::UserGenHALInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

// Always done, never underflowed.
class UserGenHALNull final : public UserGenHALInterface {
 public:
  void initiate() override {}
  void abort() override {}
  void checkGenerationStatus(bool* underflow, bool* isDone) override {
    *underflow = false;
    *isDone = true;
  }
};

}  // namespace usergenhal
