#include "fpga/plugin/BitfileMqt.h"

#include "platform/error/Exception.h"

namespace atomiczelhal {

namespace {

constexpr const char* kVrkElement = "KxVrk_60565a69600149069007a119fa3bc8eb";
constexpr const char* kExpectedData = "Could not extract expected data from bitfile";

// The sites of these errors are fixed values of their detail.
#define KX_BITFILE_SITE(name, line)                                       \
  const kxerr_SourceLocation name = {"BitfileMqt", line, KXHAL_COMPONENT, \
                                     "VRKSharedErrors::kErrorIncompatibleBitfile"}
KX_BITFILE_SITE(kSiteNoVersion, 65);
KX_BITFILE_SITE(kSiteVersionUnreadable, 70);
KX_BITFILE_SITE(kSiteVersionTooNew, 79);
KX_BITFILE_SITE(kSiteModuleRevMissing, 87);
KX_BITFILE_SITE(kSiteModuleRevUnreadable, 91);
KX_BITFILE_SITE(kSiteDriverVersionAlone, 99);
KX_BITFILE_SITE(kSiteDriverVersionUnreadable, 106);
#undef KX_BITFILE_SITE

[[noreturn]] void raise(const kxerr_SourceLocation& site, const char* message) {
  kxerr::throwAtSite(VRKSharedErrors::kErrorIncompatibleBitfile, &site, [message](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "parseCompilationResults", message);
  });
}

// The content between the first "<name>" and the first "</name>" after it; false when either
// tag is missing or nothing lies between them.
bool findElement(const std::string& text, const std::string& name, std::string& content) {
  const std::string open = "<" + name + ">";
  const size_t start = text.find(open);
  if (start == std::string::npos) return false;
  const size_t from = start + open.size();
  const size_t end = text.find("</" + name + ">", from);
  if (end == std::string::npos || end == from) return false;
  content = text.substr(from, end - from);
  return true;
}

enum class NumberRead { Ok, NotANumber, TooLarge };

// Leading blanks, then at least one decimal digit; reading stops at the first other
// character. A value beyond 32 bits is refused rather than wrapped, so the driver never
// sees a revision other than the one written.
NumberRead readNumber(const std::string& content, uint32_t& value) {
  size_t i = content.find_first_not_of(" \t\r\n");
  if (i == std::string::npos || content[i] < '0' || content[i] > '9') return NumberRead::NotANumber;
  uint64_t number = 0;
  for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i) {
    number = number * 10 + static_cast<uint64_t>(content[i] - '0');
    if (number > 0xFFFFFFFFu) return NumberRead::TooLarge;
  }
  value = static_cast<uint32_t>(number);
  return NumberRead::Ok;
}

// A present element must hold a number.
uint32_t requiredNumber(const std::string& content, const kxerr_SourceLocation& site) {
  uint32_t value = 0;
  if (readNumber(content, value) != NumberRead::Ok) raise(site, kExpectedData);
  return value;
}

}  // namespace

BitfileMqt::BitfileMqt(const char* text) : kxzel::Bitfile(text, false, true) {
  compilationResults_ = parseCompilationResults(getTargetSpecificData());
}

BitfileMqt::CompilationResults BitfileMqt::parseCompilationResults(const std::string& targetSpecificData) {
  CompilationResults results;
  std::string vrk;
  if (!findElement(targetSpecificData, kVrkElement, vrk)) return results;

  std::string content;
  if (!findElement(vrk, "version", content)) raise(kSiteNoVersion, "Vrk tag is missing the version number");
  uint32_t version = 0;
  const NumberRead read = readNumber(content, version);
  if (read == NumberRead::NotANumber) raise(kSiteVersionUnreadable, "Could not read schema version");
  // A digit string too long for 32 bits is still a version, just not one this software knows.
  if (read == NumberRead::TooLarge || version != 0) raise(kSiteVersionTooNew, "Bitfile schema too new");

  std::string minModule;
  std::string desiredModule;
  if (!findElement(vrk, "MinModuleRev", minModule) || !findElement(vrk, "DesiredModuleRev", desiredModule))
    raise(kSiteModuleRevMissing, kExpectedData);
  results.minModuleRev = requiredNumber(minModule, kSiteModuleRevUnreadable);
  results.desiredModuleRev = requiredNumber(desiredModule, kSiteModuleRevUnreadable);

  std::string minDriver;
  std::string desiredDriver;
  const bool hasMinDriver = findElement(vrk, "MinDriverInterfaceVersion", minDriver);
  const bool hasDesiredDriver = findElement(vrk, "DesiredDriverInterfaceVersion", desiredDriver);
  if (hasMinDriver != hasDesiredDriver) raise(kSiteDriverVersionAlone, kExpectedData);
  if (hasMinDriver) {
    results.minDriverInterfaceVersion = requiredNumber(minDriver, kSiteDriverVersionUnreadable);
    results.desiredDriverInterfaceVersion = requiredNumber(desiredDriver, kSiteDriverVersionUnreadable);
  }

  results.hasCompilationResults = true;
  return results;
}

uint64_t BitfileMqt::getModuleRevisionWord() const {
  return static_cast<uint64_t>(compilationResults_.minModuleRev) << 32 | compilationResults_.desiredModuleRev;
}

uint64_t BitfileMqt::getDriverInterfaceVersionWord() const {
  return static_cast<uint64_t>(compilationResults_.minDriverInterfaceVersion) << 32 |
         compilationResults_.desiredDriverInterfaceVersion;
}

}  // namespace atomiczelhal
