// The bitfile-contents library: looks a resource's bitfile text up in a table the test fills.
#include <map>
#include <memory>
#include <mutex>

#include "standins/bitfilecontents/BitfileContentsControl.h"

namespace kxbfcsim {
namespace {

struct Entry {
  std::unique_ptr<std::string> contents;  // stable address while handed out
};

struct Model {
  std::mutex mutex;
  std::map<std::string, Entry> entries;
  std::vector<std::unique_ptr<std::string>> replaced;  // texts handed out before a change
  int32_t returnValue = 0;
  std::vector<Call> log;
};

Model& model() {
  static Model m;
  return m;
}

using Lock = std::lock_guard<std::mutex>;

}  // namespace

void reset() {
  Model& m = model();
  Lock lock(m.mutex);
  m.entries.clear();
  m.replaced.clear();
  m.returnValue = 0;
  m.log.clear();
}

void setContents(const std::string& resourceName, const std::string& contents) {
  Model& m = model();
  Lock lock(m.mutex);
  Entry& entry = m.entries[resourceName];
  if (entry.contents) m.replaced.push_back(std::move(entry.contents));
  entry.contents = std::make_unique<std::string>(contents);
}

void setReturnValue(int32_t value) {
  Model& m = model();
  Lock lock(m.mutex);
  m.returnValue = value;
}

std::vector<Call> calls() {
  Model& m = model();
  Lock lock(m.mutex);
  return m.log;
}

}  // namespace kxbfcsim

using namespace kxbfcsim;

extern "C" {

#ifndef KXBFCSIM_WITHOUT_FUNCTION
int32_t getBFcontents(const char* resourceName, int isCalSession, char** contents) {
  Model& m = model();
  Lock lock(m.mutex);
  m.log.push_back(Call{resourceName ? resourceName : "", resourceName == nullptr, isCalSession});
  if (resourceName != nullptr && contents != nullptr) {
    auto it = m.entries.find(resourceName);
    if (it != m.entries.end() && it->second.contents) *contents = &(*it->second.contents)[0];
  }
  return m.returnValue;
}
#endif

}  // extern "C"
