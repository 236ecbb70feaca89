// The bitfile-contents library: looks a resource's bitfile text up in a table the test fills.
#include <map>
#include <memory>

#include "standins/bitfilecontents/BitfileContentsControl.h"
#include "standins/common/StandinKit.h"

namespace kxbfcsim {
namespace {

struct Model {
  std::map<std::string, std::unique_ptr<std::string>> contents;  // stable addresses while handed out
  std::vector<std::unique_ptr<std::string>> replaced;            // texts handed out before a change
};

kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

}  // namespace

void reset() { library().reset(); }

void setContents(const std::string& resourceName, const std::string& contents) {
  auto m = library().locked();
  std::unique_ptr<std::string>& entry = m->contents[resourceName];
  if (entry) m->replaced.push_back(std::move(entry));
  entry = std::make_unique<std::string>(contents);
}

void setReturnValue(int32_t value) { library().kit().program("getBFcontents", value); }

std::vector<Call> calls() {
  std::vector<Call> out;
  for (const kxstandin::Call& c : library().kit().calls())
    out.push_back(Call{c.texts[0], c.args[0] == 0, static_cast<int>(c.args[1])});
  return out;
}

}  // namespace kxbfcsim

using namespace kxbfcsim;

// The programmed value is returned whatever the table holds.
extern "C" int32_t getBFcontents(const char* resourceName, int isCalSession, char** contents) {
  auto e = library().enter(
      "getBFcontents",
      {kxstandin::addr(resourceName), static_cast<uint64_t>(static_cast<int64_t>(isCalSession))},
      {kxstandin::text(resourceName)});
  if (resourceName != nullptr && contents != nullptr) {
    auto it = e.model.contents.find(resourceName);
    if (it != e.model.contents.end() && it->second) *contents = &(*it->second)[0];
  }
  return e.call.finish();
}
