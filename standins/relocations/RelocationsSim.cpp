// Installation-relocation library stand-in: answers get_relocated_dir from a table the
// test fills through RelocationsControl.h, and logs every question.
#include <cstring>
#include <map>
#include <mutex>

#include "standins/relocations/RelocationsControl.h"

#define KXRELOCSIM_API __attribute__((visibility("default")))

namespace kxrelocsim {
namespace {

struct Answer {
  int32_t result = 0;
  std::string text;
  bool unterminated = false;
  char fill = 0;
};

struct State {
  std::mutex mutex;
  std::map<std::string, Answer> answers;
  std::vector<std::string> asked;
  std::vector<int32_t> sizes;
};

// Destroyed when the library is unloaded; only the table's loader calls in, never at exit.
State& state() {
  static State instance;
  return instance;
}

}  // namespace

KXRELOCSIM_API void reset() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().answers.clear();
  state().asked.clear();
  state().sizes.clear();
}

KXRELOCSIM_API void setAnswer(const char* name, int32_t result, const char* text) {
  std::lock_guard<std::mutex> lock(state().mutex);
  Answer& answer = state().answers[name];
  answer = Answer{};
  answer.result = result;
  answer.text = text != nullptr ? text : "";
}

KXRELOCSIM_API void setUnterminatedAnswer(const char* name, char fill) {
  std::lock_guard<std::mutex> lock(state().mutex);
  Answer& answer = state().answers[name];
  answer = Answer{};
  answer.result = 1;
  answer.unterminated = true;
  answer.fill = fill;
}

KXRELOCSIM_API std::vector<std::string> askedNames() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().asked;
}

KXRELOCSIM_API std::vector<int32_t> announcedSizes() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().sizes;
}

}  // namespace kxrelocsim

#ifndef KXRELOCSIM_WITHOUT_ENTRY_POINT
extern "C" KXRELOCSIM_API int32_t get_relocated_dir(const char* name, char* buffer, int32_t size) {
  using namespace kxrelocsim;
  std::lock_guard<std::mutex> lock(state().mutex);
  state().asked.push_back(name != nullptr ? name : "");
  state().sizes.push_back(size);
  if (name == nullptr) return 0;
  auto found = state().answers.find(name);
  if (found == state().answers.end()) return 0;
  const Answer& answer = found->second;
  if (answer.result > 0 && buffer != nullptr && size > 0) {
    if (answer.unterminated) {
      memset(buffer, answer.fill, static_cast<size_t>(size));
    } else {
      const size_t room = static_cast<size_t>(size) - 1;
      const size_t length = answer.text.size() < room ? answer.text.size() : room;
      memcpy(buffer, answer.text.data(), length);
      buffer[length] = '\0';
    }
  }
  return answer.result;
}
#endif
