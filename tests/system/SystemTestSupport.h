// Shared by the system HAL's tests: the baseband stand-in's control, the binding set of a
// library with entries taken out, and reading an exception's detail.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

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

}  // namespace systest
