// Folders of the module's calibration files: one per product id and hardware revision,
// below it one per module serial number and the shared "Common".
#pragma once

#include <cstdint>
#include <string>

namespace kx7402hal {

// Below the shared state directory.
constexpr const char* kCalibrationFilesFolder = "kxmqt/calfiles";
constexpr const char* kCalibrationRevision = "RevA";
constexpr const char* kCommonCalibrationFolder = "Common";

// "PIDx" and the pid as an unsigned 32-bit number, upper-case hex, at least four digits.
std::string makeProductIdFolderName(int32_t pid);
// The serial right-aligned in eight characters, filled with "0"; longer texts unchanged;
// NULL gives "".
std::string makeSerialNumberFolderName(const char* serial);
// shared state dir / "kxmqt/calfiles" / product folder / part1 / part2. Each part must be
// one plain folder name: an empty part, or one holding "/" or "..", throws
// kxerr::Exception -52005, so a driver's serial number cannot lead out of the folder.
// Throws what the shared state directory lookup throws.
std::string makeCalibrationFilePath(int32_t pid, const std::string& part1, const std::string& part2);

// Joins two path parts with one "/" between them; an empty part adds nothing.
std::string joinPath(const std::string& left, const std::string& right);

}  // namespace kx7402hal
