// Shared by the system HAL's tests: the baseband stand-in's control, the binding set of a
// library with entries taken out, reading an exception's detail, and a journalling double of
// one module's routing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "families/routing/RoutingHALInterface.h"
#include "platform/error/Exception.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/HALResources.h"

namespace systest {

inline std::string detailOf(const kxerr::ExceptionBase& e) { return e.status.json != nullptr ? e.status.json : ""; }

// A copy of a family's table from a loaded library, with some entries taken out: what a
// library without those names would bind.
template <class Table, class... Index>
std::unique_ptr<Table> tableWithout(const Table& bound, Index... missing) {
  auto table = std::make_unique<Table>();
  memcpy(table->entries(), const_cast<Table&>(bound).entries(), sizeof(void*) * Table::kEntryCount);
  ((table->entries()[missing] = nullptr), ...);
  return table;
}

// Runs `body`, expecting a kxerr::Exception with `code`; returns its detail.
template <class Body>
std::string thrownDetail(int32_t code, Body&& body) {
  try {
    body();
  } catch (const kxerr::ExceptionBase& e) {
    EXPECT_EQ(e.status.code, code);
    return detailOf(e);
  } catch (...) {
    ADD_FAILURE() << "another exception";
    return "";
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A site's members as they appear in the detail.
inline std::string siteText(const char* constant, const char* file, int line) {
  return std::string("\"error_constant\":\"") + constant + "\",\"file\":\"" + file + "\",\"line\":" +
         std::to_string(line) + ",\"component\":\"internal_vrk_hal24u\"";
}

// One module's routing: every call journalled as "<name>.<operation> <args>", terminal names
// "<name>/<id>"; sendMessage may be made to fail.
class FakeRouting : public routinghal::RoutingHALInterface {
 public:
  FakeRouting(std::string name, std::vector<std::string>& journal)
      : name_(std::move(name)), journal_(journal) {}
  int32_t failSend = 0;
  void sendMessage(uint32_t message) override {
    journal_.push_back(name_ + ".sendMessage " + std::to_string(message));
    if (failSend != 0) kxerr::throwAtSite(failSend, KXERR_SITE("member", kxapalerr_invalidParameter));
  }
  void deployImportSignal(uint32_t id, const char* source) override {
    journal_.push_back(name_ + ".import " + std::to_string(id) + " " + source);
  }
  void deployExportSignal(uint32_t id, const char* destinations) override {
    journal_.push_back(name_ + ".export " + std::to_string(id) + " " + destinations);
  }
  void deployInternalSignal(const char* source, const char* destination) override {
    journal_.push_back(name_ + ".internal " + source + " -> " + destination);
  }
  const char* getTerminalName(uint32_t id) override {
    journal_.push_back(name_ + ".name " + std::to_string(id));
    // Reused for every answer, as a member's text may be.
    text_ = name_ + "/" + std::to_string(id);
    return text_.c_str();
  }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
  std::string text_;
};

}  // namespace systest
