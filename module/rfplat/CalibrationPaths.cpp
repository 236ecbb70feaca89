/*
 * Builds the path of a calibration file under the shared state directory. makeCalibrationFilePath
 * first checks both caller parts with isPlainFolderName and raises through refusePart, with a
 * detail naming the part, on any refusal. It then looks up the base directory and appends the
 * calibration folder, the product folder from makeProductIdFolderName and the two parts, each
 * through joinPath.
 */
#include "module/rfplat/CalibrationPaths.h"

#include <cstdio>
#include <cstring>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "platform/paths/Relocations.h"

namespace kx7402hal {

namespace {

// Short serial numbers are padded to this width: "1A2B" becomes "00001A2B".
constexpr size_t kSerialFolderWidth = 8;

// A part names exactly one folder below the product folder.
bool isPlainFolderName(const std::string& part) {
  // Refuses "", ".", any "/" or NUL, and ".." anywhere in the text, so "a..b" is refused as well.
  return !part.empty() && part.find('/') == std::string::npos && part.find("..") == std::string::npos &&
         part.find('\0') == std::string::npos && part != ".";
}

[[noreturn]] void refusePart(const std::string& part) {
  const auto detail = [&part](kxerr_Status& status) {
    // The part is cut at an embedded NUL; the text is only a hint for the reader.
    kxerr::detailCursor(status)
        .openObject("makeCalibrationFilePath")
        .addString("reason", "not a plain folder name")
        .addString("part", part.c_str());
  };
  KXHAL_RAISE_WITH(kxapalerr_invalidParameter, detail);
}

}  // namespace

std::string makeProductIdFolderName(int32_t pid) {
  char text[16];
  // The cast through uint32_t prints a negative pid as its 32-bit pattern: 26 gives "PIDx001A" and
  // -1 gives "PIDxFFFFFFFF", which still fits the 16-byte buffer.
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
  // A slash is added only when neither side brings one: "a/" with "b", and "a" with "b", both give
  // "a/b".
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
