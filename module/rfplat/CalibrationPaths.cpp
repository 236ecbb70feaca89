#include "module/rfplat/CalibrationPaths.h"

#include <cstdio>
#include <cstring>

#include "module/ModuleCodes.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonDetail.h"
#include "platform/paths/Relocations.h"

namespace kx7402hal {

namespace {

constexpr size_t kSerialFolderWidth = 8;

// A part names exactly one folder below the product folder.
bool isPlainFolderName(const std::string& part) {
  return !part.empty() && part.find('/') == std::string::npos && part.find("..") == std::string::npos &&
         part.find('\0') == std::string::npos && part != ".";
}

[[noreturn]] void refusePart(const std::string& part) {
  const auto detail = [&part](kxerr_Status& status) {
    const kxerr_JsonGrowCallback grow = {kxerr_statusGrowCallback, &status};
    char* cursor = kxerr_getJsonCursor(&status, 0);
    if (cursor == nullptr) return;
    char* inner = kxerr_jsonOpenObject(cursor, "makeCalibrationFilePath", grow);
    if (inner != nullptr) inner = kxerr_jsonAddString(inner, "reason", "not a plain folder name", grow);
    // Cut at an embedded NUL; the text is only a hint for the reader.
    if (inner != nullptr) kxerr_jsonAddString(inner, "part", part.c_str(), grow);
  };
  KXERR_RAISE_WITH(KXMODULE_COMPONENT, kxapalerr_invalidParameter, detail);
}

}  // namespace

std::string makeProductIdFolderName(int32_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "PIDx%04X", static_cast<unsigned>(static_cast<uint32_t>(pid)));
  return text;
}

std::string makeSerialNumberFolderName(const char* serial) {
  if (serial == nullptr) return std::string();
  const size_t length = std::strlen(serial);
  if (length >= kSerialFolderWidth) return std::string(serial, length);
  return std::string(kSerialFolderWidth - length, '0') + serial;
}

std::string joinPath(const std::string& left, const std::string& right) {
  if (left.empty()) return right;
  if (right.empty()) return left;
  if (left.back() == '/' || right.front() == '/') return left + right;
  return left + '/' + right;
}

std::string makeCalibrationFilePath(int32_t pid, const std::string& part1, const std::string& part2) {
  if (!isPlainFolderName(part1)) refusePart(part1);
  if (!isPlainFolderName(part2)) refusePart(part2);
  std::string base;
  kxsysq::getSharedStateDir(base);
  std::string path = joinPath(base, kCalibrationFilesFolder);
  path = joinPath(path, makeProductIdFolderName(pid));
  path = joinPath(path, part1);
  return joinPath(path, part2);
}

}  // namespace kx7402hal
