#include "module/fpga/AutoFpgaSession.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "module/fpga/KxFpgaApi.h"
#include "platform/base/DynLib.h"
#include "platform/base/Utf8.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/InternalErrorDetail.h"
#include "platform/error/Status.h"

namespace kx7402hal {

namespace {

// The open and close used when the caller is the graphical programming environment: that
// environment's library when it is there with both functions, otherwise the FPGA
// interface library's own. Made once per process; the library stays loaded.
struct GraphicalFpgaPair {
  kxerr_Status status = kxerr::freshStatus();
  FpgaOpenFunction open = &KxFpgaDll_Open;
  FpgaCloseFunction close = &KxFpgaDll_Close;

  GraphicalFpgaPair() {
    void* library = kxdynlib_load(kGraphicalFpgaLibrary, kxdynlib_defaultFlags, status);
    void* openSymbol = kxdynlib_getSymbol(library, kGraphicalFpgaOpen, status);
    void* closeSymbol = kxdynlib_getSymbol(library, kGraphicalFpgaClose, status);
    if (status.code >= 0 && openSymbol != nullptr && closeSymbol != nullptr) {
      open = reinterpret_cast<FpgaOpenFunction>(openSymbol);
      close = reinterpret_cast<FpgaCloseFunction>(closeSymbol);
    }
  }
  ~GraphicalFpgaPair() { kxerr::releaseStatus(status); }
  GraphicalFpgaPair(const GraphicalFpgaPair&) = delete;
  GraphicalFpgaPair& operator=(const GraphicalFpgaPair&) = delete;
};

const GraphicalFpgaPair& graphicalPair() {
  static const GraphicalFpgaPair pair;
  return pair;
}

bool usesGraphicalLibrary(bool graphicalEnvironment) {
  return graphicalEnvironment && graphicalPair().open != &KxFpgaDll_Open;
}

FpgaOpenFunction openFunction(bool graphicalEnvironment) {
  return graphicalEnvironment ? graphicalPair().open : &KxFpgaDll_Open;
}

FpgaCloseFunction closeFunction(bool graphicalEnvironment) {
  return graphicalEnvironment ? graphicalPair().close : &KxFpgaDll_Close;
}

// "internal_error": {"api": <the open function>, "code": <its status>}.
void addOpenDetail(kxerr_Status& status, const char* api, int32_t result) {
  kxerr::JsonCursor detail = kxerr::detailCursor(status);
  kxerr::addApiResultDetail(detail, api, result);
}

std::string convertArgument(const char* text) {
  std::string out;
  const int32_t err = utf8ToMbs(text, out);
  if (err < 0) KXERR_RAISE(KXAPAL_COMPONENT, err);
  return out;
}

}  // namespace

AutoFpgaSession::AutoFpgaSession(FromContents, const char* itemName, const char* bitfileContents,
                                 bool graphicalEnvironment)
    : session_(0), graphicalEnvironment_(graphicalEnvironment) {
  const std::string item = convertArgument(itemName);
  open(bitfileContents, item, kFpgaOpenFromContents);
}

AutoFpgaSession::AutoFpgaSession(FromPath, const char* itemName, const char* bitfilePath,
                                 bool graphicalEnvironment)
    : session_(0), graphicalEnvironment_(graphicalEnvironment) {
  const std::string item = convertArgument(itemName);
  const std::string path = convertArgument(bitfilePath);
  open(path.c_str(), item, kFpgaOpenFromPath);
}

void AutoFpgaSession::open(const char* bitfile, const std::string& item, uint32_t attribute) {
  const int32_t error =
      openFunction(graphicalEnvironment_)(bitfile, nullptr, item.c_str(), attribute, &session_);
  if (error == 0) return;
  const char* api = usesGraphicalLibrary(graphicalEnvironment_) ? kGraphicalFpgaOpen : "KxFpgaDll_Open";
  // No destructor runs for a failed construction: a session the open made anyway (a warning
  // comes with one) is closed here, or it would stay open for the life of the process.
  if (session_ != 0) {
    closeFunction(graphicalEnvironment_)(session_, kFpgaCloseAttribute);
    session_ = 0;
  }
  const auto detail = [&](kxerr_Status& status) { addOpenDetail(status, api, error); };
  if (error > 0) {
    // A warning fails the open too, and must reach the caller as a failure: a positive code
    // reads as success at the boundary.
    KXERR_RAISE_WITH(KXAPAL_COMPONENT, kxapalerr_softwareFaultAPALInternalUseOnly, detail);
  }
  KXERR_RAISE_WITH(KXAPAL_COMPONENT, error, detail);
}

AutoFpgaSession::~AutoFpgaSession() { closeFunction(graphicalEnvironment_)(session_, kFpgaCloseAttribute); }

int32_t utf8ToMbs(const char* text, std::string& out) {
  if (text == nullptr || text[0] == '\0') return 0;
  const size_t length = std::strlen(text);
  try {
    bool sevenBit = true;
    for (size_t i = 0; i < length && sevenBit; ++i) sevenBit = static_cast<unsigned char>(text[i]) < 0x80;
    if (sevenBit) {
      out.assign(text, length);
      return 0;
    }
    std::wstring wide;
    wide.reserve(length);
    const char* cursor = text;
    const char* const end = text + length;
    while (cursor < end) {
      uint32_t codePoint = 0;
      if (kxhtl::decodeUtf8(cursor, end, codePoint) != kxhtl::kUtf8Decoded) return kErrorTextNotConvertible;
      wide.push_back(static_cast<wchar_t>(codePoint));
    }
    const size_t needed = std::wcstombs(nullptr, wide.c_str(), 0);
    if (needed == static_cast<size_t>(-1)) return kErrorTextNotConvertible;
    std::string converted(needed, '\0');
    if (std::wcstombs(&converted[0], wide.c_str(), needed) != needed) return kErrorTextNotConvertible;
    out = std::move(converted);
    return 0;
  } catch (const std::bad_alloc&) {
    return kxapalerr_memoryFull;
  }
}

const char* fetchBitfileContents(const char* resourceName, bool isCalSession) {
  kxerr_Status status = kxerr::freshStatus();
  void* library = kxdynlib_load(kBitfileContentsLibrary, kxdynlib_defaultFlags, status);
  void* symbol = kxdynlib_getSymbol(library, kBitfileContentsFunction, status);
  char* contents = nullptr;
  if (status.code == 0 && symbol != nullptr) {
    // Its result says nothing the contents pointer does not.
    reinterpret_cast<BitfileContentsFunction>(symbol)(resourceName, isCalSession ? 1 : 0, &contents);
  }
  kxerr::releaseStatus(status);
  return contents;
}

}  // namespace kx7402hal
