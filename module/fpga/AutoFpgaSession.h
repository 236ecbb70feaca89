// Owner of the module's FPGA session: opens it from bitfile contents or from a bitfile path
// through the FPGA interface library (or, for the graphical programming environment,
// through that environment's own FPGA library), and closes it when destroyed.
#pragma once

#include <cstdint>
#include <string>

namespace kx7402hal {

// Text that is not valid UTF-8 or that the current locale cannot represent.
constexpr int32_t kErrorTextNotConvertible = -52027;

// Open attributes of the FPGA interface library; they differ only in bit 0x40000000,
// which says that the bitfile argument is the bitfile text itself.
constexpr uint32_t kFpgaOpenFromContents = 0xD8000000u;
constexpr uint32_t kFpgaOpenFromPath = 0x98000000u;
constexpr uint32_t kFpgaCloseAttribute = 1;

constexpr const char* kGraphicalFpgaLibrary = "libKxFpgaKr.so";
constexpr const char* kGraphicalFpgaOpen = "KxFpgaKr_Open";
constexpr const char* kGraphicalFpgaClose = "KxFpgaKr_Close";

constexpr const char* kBitfileContentsLibrary = "kxExCompUtil.dll";
constexpr const char* kBitfileContentsFunction = "getBFcontents";

using FpgaOpenFunction = int32_t (*)(const char* bitfile, const char* signature, const char* resource,
                                     uint32_t attribute, uint32_t* session);
using FpgaCloseFunction = int32_t (*)(uint32_t session, uint32_t attribute);
using BitfileContentsFunction = int32_t (*)(const char* resourceName, int isCalSession, char** contents);

class AutoFpgaSession {
 public:
  // The two opens differ only in what the bitfile argument holds.
  struct FromContents {};
  struct FromPath {};
  static constexpr FromContents kFromContents{};
  static constexpr FromPath kFromPath{};

  // Opens from the bitfile text in memory. A NULL item name opens with an empty resource
  // text. Throws kxerr::Exception: -52027 for an item name that cannot be converted, the
  // library's status for a failing open, and -52003 for an open that returned a warning
  // (the warning's code is in the detail; a session the open made is closed again).
  AutoFpgaSession(FromContents, const char* itemName, const char* bitfileContents, bool graphicalEnvironment);
  // Opens from the bitfile at that path; the path is converted like the item name.
  AutoFpgaSession(FromPath, const char* itemName, const char* bitfilePath, bool graphicalEnvironment);
  ~AutoFpgaSession();

  AutoFpgaSession(const AutoFpgaSession&) = delete;
  AutoFpgaSession& operator=(const AutoFpgaSession&) = delete;

  // The handle for the FPGA interface library calls of other sessions.
  uint32_t getSession() const { return session_; }
  bool usesGraphicalEnvironment() const { return graphicalEnvironment_; }

 private:
  void open(const char* bitfile, const std::string& item, uint32_t attribute);

  uint32_t session_ = 0;
  bool graphicalEnvironment_ = false;
};

// UTF-8 into the multibyte encoding of the current C locale (LC_CTYPE). NULL or "" leaves
// `out` unchanged; 7-bit text is copied. Returns 0, -52027 (invalid UTF-8 or not
// representable) or -52000.
int32_t utf8ToMbs(const char* text, std::string& out);

// Asks the bitfile-contents library, loaded by name on every call and never unloaded,
// for the bitfile text of the resource. NULL when the library or its function is missing
// or it knows no contents. The text belongs to that library.
const char* fetchBitfileContents(const char* resourceName, bool isCalSession);

}  // namespace kx7402hal
