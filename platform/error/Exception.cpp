#include "platform/error/Exception.h"

#include <cstring>

#include "platform/error/JsonDetail.h"

namespace kxerr {

ExceptionBase::ExceptionBase(ExceptionBase&& other) noexcept : status(freshStatus()) {
  bool copied = true;
  kxerr_mergeStatusMove(&status, &other.status, &copied);
  // A text only partly copied is worse than none: keep the code alone.
  if (!copied) releaseStatus(status);
}

ExceptionBase::ExceptionBase(const ExceptionBase& other) noexcept : status(freshStatus()) {
  if (!kxerr_copyStatus(&status, &other.status)) status.code = other.status.code;
}

ExceptionBase::ExceptionBase(kxerr_Status&& failing) noexcept : status(freshStatus()) {
  bool copied = true;
  kxerr_mergeStatusMove(&status, &failing, &copied);
  if (!copied) releaseStatus(status);
  releaseStatus(failing);
}

ExceptionBase::~ExceptionBase() { releaseStatus(status); }

const char* ExceptionBase::what() const noexcept { return status.json != nullptr ? status.json : ""; }

const char* Exception::what() const noexcept { return ExceptionBase::what(); }

// The throwers below build the thrown object straight from a plain status record:
// with no local exception alive at the throw, their frames need no clean-up, and the
// unwinder passes them without stopping (a stop and resume costs more than the
// whole detail).
void throwStatus(kxerr_Status& failing) { throw Exception(static_cast<kxerr_Status&&>(failing)); }

void throwAtSite(int32_t code, const kxerr_SourceLocation* site) {
  kxerr_Status local = freshStatus();
  kxerr_setCodeWithLocation(&local, code, site, nullptr);
  // Thrown here rather than through throwStatus: one frame less to unwind.
  throw Exception(static_cast<kxerr_Status&&>(local));
}

namespace {

// Copies a fixed-width field of a platform status, bounded by the field's size.
template <size_t N>
void copyBounded(char (&out)[N + 1], const char (&field)[N]) {
  const size_t n = strnlen(field, N);
  memcpy(out, field, n);
  out[n] = '\0';
}

}  // namespace

bool convertApalStatus(const nKXAPALS100::tStatus& from, kxerr_Status& to) {
  if (from.code == 0) return true;
  if (!kxerr_setCode(&to, static_cast<int32_t>(static_cast<uint32_t>(from.code)))) return true;
  if (from.structSize < nKXAPALS100::tStatus::kFullSize) return true;

  bool ok = true;
  char file[sizeof from.file + 1];
  char component[sizeof from.component + 1];
  copyBounded(file, from.file);
  copyBounded(component, from.component);
  if (file[0] != '\0') {
    char* cursor = kxerr_getJsonCursor(&to, 256);
    cursor = kxerr_jsonPutString(cursor, "file", file);
    cursor = cursor ? kxerr_jsonPutUInt(cursor, "line", static_cast<uint32_t>(from.line)) : nullptr;
    ok = cursor != nullptr;
  }
  if (component[0] != '\0') {
    char* cursor = kxerr_getJsonCursor(&to, 256);
    ok = kxerr_jsonPutString(cursor, "component", component) != nullptr && ok;
  }
  return ok;
}

bool convertToApalStatus(const kxerr_Status& from, nKXAPALS100::tStatus& to) {
  if (from.code == 0 || to.code < 0) return true;

  char component[10] = "";
  char file[101] = "";
  int32_t line = 0;
  if (from.json != nullptr && from.capacity != 0 && memchr(from.json, '\0', from.capacity) != nullptr) {
    size_t length = 0;
    const char* value = kxerr_jsonFindMember(from.json, "component");
    const char* text = kxerr_jsonGetString(value, "", &length);
    if (value != nullptr && text != nullptr) kxerr_jsonCopyDecoded(text, length < 9 ? length : 9, component);

    value = kxerr_jsonFindMember(from.json, "file");
    text = kxerr_jsonGetString(value, "", &length);
    if (value != nullptr && text != nullptr) {
      if (length > 100) {
        // Keep the end of the path; never start inside an escape sequence.
        text += length - 100;
        length = 100;
        while (length > 0 && *text == '\\') {
          ++text;
          --length;
        }
      }
      kxerr_jsonCopyDecoded(text, length, file);
    }
    line = kxerr_jsonGetInt(kxerr_jsonFindMember(from.json, "line"), 0);
  }
  to.setCode(static_cast<int64_t>(from.code), component, file, static_cast<uint64_t>(static_cast<int64_t>(line)));
  return true;
}

ApalStatusThrower::~ApalStatusThrower() noexcept(false) {
  if (code < 0 && std::uncaught_exceptions() == 0) {
    kxerr_Status local = freshStatus();
    convertApalStatus(*this, local);
    throw Exception(static_cast<kxerr_Status&&>(local));
  }
}

StatusThrower::~StatusThrower() noexcept(false) {
  // The thrown object takes the text over and frees what is left here.
  if (code < 0 && std::uncaught_exceptions() == 0) throw Exception(static_cast<kxerr_Status&&>(*this));
  releaseStatus(*this);
}

}  // namespace kxerr

namespace kxzel {

void throwErrorCode(int32_t code) {
  kxerr_Status local = kxerr::freshStatus();
  kxerr_setCode(&local, code);
  throw kxerr::Exception(static_cast<kxerr_Status&&>(local));
}

void throwError(int32_t code) { throwErrorCode(code); }

}  // namespace kxzel
