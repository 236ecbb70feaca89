// Shared pieces of the routing tests: the stand-in's log filtered to one kind of call, and
// the detail of a thrown kxerr::Exception.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error/Exception.h"
#include "standins/roco/RoCoControl.h"

namespace routingtest {

// Log lines that start with one of `entries` (e.g. "calculateRoute").
inline std::vector<std::string> logOf(std::initializer_list<const char*> entries) {
  std::vector<std::string> lines;
  for (const std::string& line : kxrocosim::callLog()) {
    for (const char* entry : entries) {
      const std::string e(entry);
      if (line.compare(0, e.size(), e) == 0 && (line.size() == e.size() || line[e.size()] == ' ')) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

struct Caught {
  int32_t code = 0;
  std::string json;
};

template <class Body>
Caught catchError(Body&& body) {
  Caught caught;
  try {
    body();
  } catch (const kxerr::Exception& e) {
    caught.code = e.status.code;
    caught.json = e.status.json != nullptr ? e.status.json : "";
  }
  return caught;
}

}  // namespace routingtest
