// The exception that carries errors inside both libraries, and the scope statuses
// that turn a filled status into that exception at the end of a scope.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/error/ApalStatus.h"
#include "platform/error/Status.h"

namespace kxerr {

class ExceptionBase {
 public:
  ExceptionBase() noexcept : status(freshStatus()) {}
  // Takes the source's status over; the text changes hands without copying when
  // both records use the same allocator.
  ExceptionBase(ExceptionBase&& other) noexcept;
  ExceptionBase(const ExceptionBase& other) noexcept;
  // Takes a failing status over in the same way and frees what text the source
  // still holds afterwards, so that a thrower needs no local exception to clean up.
  explicit ExceptionBase(kxerr_Status&& failing) noexcept;
  ExceptionBase& operator=(const ExceptionBase&) = delete;
  virtual ~ExceptionBase();
  virtual const char* what() const noexcept;

  kxerr_Status status;
};

class Exception : public virtual ExceptionBase, public std::exception {
 public:
  Exception() noexcept = default;
  Exception(Exception&& other) noexcept : ExceptionBase(static_cast<ExceptionBase&&>(other)) {}
  Exception(const Exception& other) noexcept : ExceptionBase(other), std::exception(other) {}
  // Move-constructs the thrown object's base part from a local exception.
  explicit Exception(ExceptionBase&& local) noexcept : ExceptionBase(static_cast<ExceptionBase&&>(local)) {}
  // Constructs the thrown object straight from a failing status (left empty).
  explicit Exception(kxerr_Status&& failing) noexcept : ExceptionBase(static_cast<kxerr_Status&&>(failing)) {}
  ~Exception() override = default;
  const char* what() const noexcept override;
};

// Moves a failing status into a thrown Exception (the status is left empty).
[[noreturn]] void throwStatus(kxerr_Status& status);
// Raises `code` at an error site: fresh status, location detail, thrown.
[[noreturn]] void throwAtSite(int32_t code, const kxerr_SourceLocation* site);
// As above; `addDetail(kxerr_Status&)` appends further members when the code was taken.
template <class AddDetail>
[[noreturn]] void throwAtSite(int32_t code, const kxerr_SourceLocation* site, AddDetail&& addDetail) {
  kxerr_Status local = freshStatus();
  if (kxerr_setCodeWithLocation(&local, code, site, nullptr)) addDetail(local);
  throwStatus(local);
}

// Carries a platform status into a boundary record (location members only).
bool convertApalStatus(const nKXAPALS100::tStatus& from, kxerr_Status& to);
// Carries a boundary record back into a platform status; always true.
bool convertToApalStatus(const kxerr_Status& from, nKXAPALS100::tStatus& to);

// A platform status handed to calls; throws at the end of the scope when it holds an error.
class ApalStatusThrower : public nKXAPALS100::tStatus {
 public:
  ApalStatusThrower() noexcept = default;
  ApalStatusThrower(const ApalStatusThrower&) = delete;
  ApalStatusThrower& operator=(const ApalStatusThrower&) = delete;
  ~ApalStatusThrower() noexcept(false);
};

// A boundary record handed to calls; throws at the end of the scope when it holds
// an error, and always frees what text it still holds.
class StatusThrower : public kxerr_Status {
 public:
  StatusThrower() noexcept : kxerr_Status(freshStatus()) {}
  StatusThrower(const StatusThrower&) = delete;
  StatusThrower& operator=(const StatusThrower&) = delete;
  ~StatusThrower() noexcept(false);
};

}  // namespace kxerr

namespace kxzel {
[[noreturn]] void throwErrorCode(int32_t code);
[[noreturn]] void throwError(int32_t code);
}  // namespace kxzel

// Raise the named code at this line.
#define KXERR_RAISE(component, constant) ::kxerr::throwAtSite((constant), KXERR_SITE(component, constant))
#define KXERR_RAISE_WITH(component, constant, addDetail) \
  ::kxerr::throwAtSite((constant), KXERR_SITE(component, constant), addDetail)
