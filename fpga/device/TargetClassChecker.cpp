/*
 * Decides whether a bitfile fits the device by matching lists of target classes. accepts reads the
 * device's list from string attribute 6 in two calls: the first gets the length, the second fills
 * a buffer one byte longer. targetClassesMatch then splits both lists with tokens and looks for
 * any equal pair.
 */
#include "fpga/device/TargetClassChecker.h"

#include <locale>
#include <vector>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

std::vector<std::string> tokens(const std::string& list) {
  const std::locale locale;
  auto space = [&](char c) { return std::isspace(c, locale); };
  std::vector<std::string> out;
  size_t start = 0;
  // The loop runs while start <= size so the piece after the last ';' is still seen. For "a;;b "
  // the pieces are "a", an empty one (dropped) and "b " (trimmed to "b"). For "a;" the second
  // round has start == end == 2 and adds nothing.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) {
      // Only separators make empty pieces; a blank token stays, trimmed to nothing.
      size_t first = start, last = end;
      while (last > first && space(list[last - 1])) --last;
      while (first < last && space(list[first])) ++first;
      out.emplace_back(list, first, last - first);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

bool targetClassesMatch(const std::string& bitfileList, const std::string& deviceList) {
  // An empty bitfile list is accepted even when the device's list is empty or holds only
  // separators.
  if (bitfileList.empty()) return true;
  const std::vector<std::string> device = tokens(deviceList);
  for (const std::string& wanted : tokens(bitfileList)) {
    for (const std::string& offered : device) {
      if (wanted == offered) return true;
    }
  }
  return false;
}

bool TargetClassCheckerDefault::accepts(const Bitfile& bitfile) {
  int32_t length = 0;
  bool handled = false;
  // The null buffer of size 0 only asks for the length. If no handler answers attribute 6, or the
  // length is negative, the call counts as an internal fault.
  attributes_->getStringAttribute(kAttributeTargetClasses, nullptr, 0, &length, &handled);
  if (!handled || length < 0) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  // The extra byte leaves room for the terminator that follows length characters.
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  handled = false;
  attributes_->getStringAttribute(kAttributeTargetClasses, text.data(), static_cast<uint32_t>(text.size()), &length,
                                  &handled);
  if (!handled) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  // Forces termination even if the handler filled every byte, so the string built on the next line
  // cannot run past the buffer.
  text.back() = '\0';
  return targetClassesMatch(bitfile.getTargetClass(), std::string(text.data()));
}

}  // namespace kxzel
