// Installation-relocation library stand-in: answers get_relocated_dir from the results a test
// programmed per name (RelocationsControl.h), and logs every question.
#include <cstring>
#include <map>

#include "standins/common/StandinKit.h"
#include "standins/relocations/RelocationsControl.h"

#define KXRELOCSIM_API __attribute__((visibility("default")))

namespace kxrelocsim {
namespace {

constexpr const char* kEntry = "get_relocated_dir";

// An answer is the programmed result of the name; its detail is the text to copy out.
struct Model {
  std::map<std::string, char> unterminated;  // names that fill the whole buffer with a character
};

// Destroyed when the library is unloaded; only the table's loader calls in, never at exit.
kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

}  // namespace

KXRELOCSIM_API void reset() { library().reset(); }

KXRELOCSIM_API void setAnswer(const char* name, int32_t result, const char* text) {
  auto m = library().locked();
  m->unterminated.erase(name);
  library().kit().program(kEntry, result, kxstandin::kEveryCall, kxstandin::text(text), std::string(name));
}

KXRELOCSIM_API void setUnterminatedAnswer(const char* name, char fill) {
  auto m = library().locked();
  m->unterminated[name] = fill;
  library().kit().program(kEntry, 1, kxstandin::kEveryCall, {}, std::string(name));
}

KXRELOCSIM_API std::vector<std::string> askedNames() {
  std::vector<std::string> names;
  for (const kxstandin::Call& c : library().kit().calls()) names.push_back(c.texts[0]);
  return names;
}

KXRELOCSIM_API std::vector<int32_t> announcedSizes() {
  std::vector<int32_t> sizes;
  for (const kxstandin::Call& c : library().kit().calls()) sizes.push_back(static_cast<int32_t>(c.args[1]));
  return sizes;
}

}  // namespace kxrelocsim

extern "C" KXRELOCSIM_API int32_t get_relocated_dir(const char* name, char* buffer, int32_t size) {
  using namespace kxrelocsim;
  auto e =
      library().enter(kEntry, {kxstandin::addr(buffer), static_cast<uint64_t>(static_cast<int64_t>(size))},
                      {kxstandin::text(name)});
  if (name == nullptr) return 0;
  if (e.call.code() > 0 && buffer != nullptr && size > 0) {
    auto fill = e.model.unterminated.find(name);
    if (fill != e.model.unterminated.end()) {
      memset(buffer, fill->second, static_cast<size_t>(size));
    } else {
      const std::string text = e.call.detail();
      const size_t room = static_cast<size_t>(size) - 1;
      const size_t length = text.size() < room ? text.size() : room;
      memcpy(buffer, text.data(), length);
      buffer[length] = '\0';
    }
  }
  return e.call.finish();
}
