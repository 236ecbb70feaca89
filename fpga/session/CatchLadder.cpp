/*
 * Rethrows the exception in flight and tests it against a fixed order of kinds. Listed library
 * types come before the catch-all, and any unmatched kind leaves the software-fault default.
 */
#include "fpga/session/CatchLadder.h"

#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

void catchToStatus(nKXAPALS100::tStatus& status, const char* component, const char* source, uint32_t line) {
  int64_t code = kxapalerr_softwareFaultAPALInternalUseOnly;
  try {
    throw;
  } catch (const kxerr::ExceptionBase& error) {
    // This kind carries its own status, so that status is converted in place instead of a code
    // being chosen here.
    kxerr::convertToApalStatus(error.status, status);
  } catch (const std::bad_alloc&) {
    code = kxapalerr_memoryFull;
  } catch (const std::invalid_argument&) {
    code = kxapalerr_invalidParameter;
  } catch (const std::bad_cast&) {
    code = kxapalerr_badCast;
  } catch (const std::system_error&) {
    code = kxapalerr_osFault;
  } catch (...) {
  }
  status.setCode(code, component, source, line);
}

}  // namespace kxzel
