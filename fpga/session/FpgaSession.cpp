/*
 * Adapts a user session to the plug-in's status-based session interface. Most methods run through
 * guarded: it records not-attached when no user session exists, returns a failure value while the
 * status is already fatal, and otherwise runs the work and turns any exception into a code through
 * the shared catch ladder. Register accessors also hold the read side of the session's gate and
 * check implicit enable before touching the accessor. Macros stamp the typed register and FIFO
 * methods. open swaps in a new user session, and close and destroy delete the object itself.
 */
#include "fpga/session/FpgaSession.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "fpga/bitfile/Type.h"
#include "fpga/device/FpgaCodes.h"
#include "fpga/session/CatchLadder.h"
#include "fpga/session/Common.h"
#include "fpga/session/Session.h"
#include "platform/base/ZelText.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Where this object's codes report, as the framework's tools know them.
constexpr const char* kSessionSite = "atomiczelddk/user/session/FpgaSession";

// Reported whenever a method needs the user session but none is attached, for example before the
// first successful open.
constexpr int64_t kNoSession = kErrorNotAttached;
constexpr int64_t kSoftwareFault = kxapalerr_softwareFaultAPALInternalUseOnly;
constexpr int64_t kInvalidParameter = kxapalerr_invalidParameter;
constexpr int64_t kNotFound = kxapalerr_resourceNotFound;
constexpr int32_t kFileUnreadable = -63101;
constexpr uint32_t kOpenAsText = 0x40000000u;
// Two bits that open refuses only together. An attribute of 0x22000000 or more with both bits set
// gets invalid parameter, while 0x20000000 or 0x02000000 alone passes.
constexpr uint32_t kOpenRefusedPair = 0x22000000u;

// Source lines: the -52010 refusal, the catch ladder, the -52006 of the look-ups.
enum Line : uint32_t {
  // Where a method can fail both before its work and inside it, the two values differ. The
  // register and simple FIFO accessors use one value for both.
  kTraditionalLine = 36, kCloneLine = 50, kOpenLine = 69, kOpenLadder = 87, kCloseLine = 113,
  kReadLine = 135, kWriteLine = 153, kReadArrayLine = 172, kWriteArrayLine = 191,
  kDownloadLine = 197, kDownloadLadder = 203, kResetLine = 212, kResetLadder = 218, kAbortLine = 224,
  kAbortLadder = 230, kRunLine = 238, kRunLadder = 244, kReserveLine = 250, kReserveLadder = 256,
  kUnreserveLine = 262, kUnreserveLadder = 268, kWaitLine = 278, kWaitLadder = 284, kAckLine = 293,
  kAckLadder = 299, kConfigureLine = 309, kConfigureLadder = 315, kStartLine = 321, kStartLadder = 327,
  kStopLine = 333, kStopLadder = 339, kReadFifoLine = 368, kWriteFifoLine = 396, kAcquireReadLine = 428,
  kAcquireWriteLine = 460, kReleaseLine = 468, kReleaseLadder = 474, kClientTextLine = 480,
  kClientTextLadder = 486, kEndpointLine = 496, kEndpointLadder = 502, kUnsupportedALine = 513,
  kSignatureLine = 522, kSignatureLadder = 529, kFindRegisterLine = 539, kFindRegisterLadder = 546,
  kFindRegisterMissing = 548, kFindFifoLine = 558, kFindFifoLadder = 565, kFindFifoMissing = 567,
  kQueryMemoryLine = 580, kQueryMemoryLadder = 591, kSetPropertyLine = 603, kSetPropertyLadder = 609,
  kGetPropertyLine = 621, kGetPropertyLadder = 627, kCommitLine = 634, kCommitLadder = 640,
  kStateLine = 646, kStateLadder = 652, kReadCompositeLine = 666, kReadCompositeLadder = 679,
  kWriteCompositeLine = 692, kWriteCompositeLadder = 705, kAcquireReadCompositeLine = 719,
  kAcquireReadCompositeLadder = 734, kAcquireWriteCompositeLine = 748, kAcquireWriteCompositeLadder = 763,
  kAcquireReadRegionLine = 785, kAcquireReadRegionLadder = 802, kAcquireWriteRegionLine = 819,
  kAcquireWriteRegionLadder = 836, kReleaseRegionLine = 844, kReleaseRegionLadder = 850,
  kUnconfigureLine = 857, kUnconfigureLadder = 863, kMapSinkLine = 874, kMapSinkLadder = 881,
  kFixedBufferLine = 892, kFixedBufferLadder = 899, kMapBufferLine = 914, kMapBufferLadder = 921,
  kUnsupportedBLine = 931, kUnsupportedBLadder = 938,
};

// Every code from this file reports under the same component and site, and only the line value
// varies.
void setSessionCode(nKXAPALS100::tStatus& status, int64_t code, uint32_t line) {
  status.setCode(code, KXAPAL_COMPONENT, kSessionSite, line);
}

// The caught exception's code into the caller's status, first matching kind wins.
void catchLadder(nKXAPALS100::tStatus& status, uint32_t line) {
  catchToStatus(status, KXAPAL_COMPONENT, kSessionSite, line);
}

// One typed register access: the value's bit pattern in the low bits of a 32-bit word, or
// two words high half first for 64-bit types.
template <class T>
T readSingle(const user::RegisterAccessor& registers, uint32_t offset, bool check) {
  T value{};
  // The 64-bit types (uint64_t, int64_t, double) take the two-word path. Everything else reads one
  // 32-bit word.
  if constexpr (sizeof(T) == 8) {
    registers.readDoubleWords(offset, &value, 1, check);
  } else {
    // For a single word, the status check is a separate call made only after the read, and only
    // when check is set.
    const uint32_t word = registers.read32(offset);
    if (check) registers.checkStatus();
    if constexpr (std::is_floating_point_v<T>) {
      // The word's bit pattern is copied, not converted, so 0x3F800000 reads back as 1.0f.
      std::memcpy(&value, &word, sizeof value);
    } else {
      // Only the low bits survive. For example, the word 0x000001FF read as int8_t becomes 0xFF
      // through uint8_t, which is -1 on two's-complement targets.
      value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(word));
    }
  }
  return value;
}

template <class T>
void writeSingle(const user::RegisterAccessor& registers, uint32_t offset, T value, bool check) {
  if constexpr (sizeof(T) == 8) {
    registers.writeDoubleWords(offset, &value, 1, check);
  } else {
    uint32_t word = 0;
    if constexpr (std::is_floating_point_v<T>) {
      std::memcpy(&word, &value, sizeof value);
    } else {
      // Signed values go through their unsigned type and are not sign-extended, so int16_t -1 is
      // written as 0x0000FFFF.
      word = static_cast<std::make_unsigned_t<T>>(value);
    }
    registers.write32(offset, word);
    if (check) registers.checkStatus();
  }
}

template <uint32_t Width, class T>
void readArray(const user::RegisterAccessor& registers, uint32_t offset, T* data, uint32_t count, bool check) {
  // Width comes from the macro, not from sizeof(T). Bool is stored in uint8_t but has width 1, so
  // it and the 8- and 16-bit types take the packed path with their own width.
  if constexpr (Width < 32) {
    registers.readPacked(offset, data, count, Width, check);
  } else if constexpr (Width == 32) {
    registers.readWords(offset, data, count, check);
  } else {
    // Widths above 32, meaning 64 for U64, I64 and Dbl, move two words per element.
    registers.readDoubleWords(offset, data, count, check);
  }
}

template <uint32_t Width, class T>
void writeArray(const user::RegisterAccessor& registers, uint32_t offset, const T* data, uint32_t count,
                bool check) {
  if constexpr (Width < 32) {
    registers.writePacked(offset, data, count, Width, check);
  } else if constexpr (Width == 32) {
    registers.writeWords(offset, data, count, check);
  } else {
    registers.writeDoubleWords(offset, data, count, check);
  }
}

// Runs a register access inside the reader side, after the implicit-enable check.
template <class Access>
auto underReader(user::Session& session, Access&& access) {
  // The reader side of the session's gate is taken before the implicit-enable check and held until
  // this function returns, so the check and the access happen under the same lock.
  ReadLockGuard reader(session.getGate());
  // Runs before every register access. If it throws, the access is skipped and the exception
  // reaches the caller's catch ladder.
  session.getFpga()->checkImplicitEnable();
  return access(session.getRegisterAccessor());
}

}  // namespace

// Region descriptors: integer types by width, anything else composite.
Type regionType(bool isSigned, uint32_t bytes) {
  // Any byte count other than 1, 2, 4 or 8 stays Composite but still carries its bit size and
  // signedness. For example, 3 bytes gives Composite with 24 bits.
  ElementType type = ElementType::Composite;
  switch (bytes) {
    case 1: type = isSigned ? ElementType::I8 : ElementType::U8; break;
    case 2: type = isSigned ? ElementType::I16 : ElementType::U16; break;
    case 4: type = isSigned ? ElementType::I32 : ElementType::U32; break;
    case 8: type = isSigned ? ElementType::I64 : ElementType::U64; break;
    default: break;
  }
  // Example: a signed 4-byte element becomes I32 with 32 bits, 4 bytes and a bit width of 32.
  const uint32_t bits = bytes * 8u;
  return Type(type, bits, bytes, isSigned, static_cast<int32_t>(bits));
}

Composite compositeType(uint32_t bytes) {
  const uint32_t bits = bytes * 8u;  // 32-bit arithmetic: the size keeps its low 29 bits
  // Example: 5 bytes gives 40 bits and 5 bytes. 0x20000001 bytes wraps to 8 bits and therefore 1
  // byte.
  return Composite(bits, bits / 8u);
}

// Starts with no user session, so every guarded call reports not-attached until open succeeds.
FpgaSession::FpgaSession(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory)
    : device_(std::move(device)), factory_(factory) {}

// Used by clone to wrap a copied user session that shares the device and the factory.
FpgaSession::FpgaSession(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory,
                         std::unique_ptr<user::Session> session)
    : device_(std::move(device)), factory_(factory), session_(std::move(session)) {}

// The user session is dropped in the destructor body, so it goes before any member is destroyed.
FpgaSession::~FpgaSession() { session_.reset(); }

template <class R, class Work>
R FpgaSession::guarded(nKXAPALS100::tStatus& status, uint32_t firstLine, uint32_t ladderLine, R failure,
                       Work&& work) {
  // The not-attached code is written before the fatal test, so a null session always returns
  // failure without reaching work. An error already in the status also skips the work.
  if (session_ == nullptr) setSessionCode(status, kNoSession, firstLine);
  if (status.isFatal()) return failure;
  try {
    // The work's result is returned unchanged. failure is the value for every skipped or throwing
    // call, such as 1 for getFpgaState and 0 for waitOnIrqs.
    return work(*session_);
  } catch (...) {
    catchLadder(status, ladderLine);
  }
  return failure;
}

template <class Work>
void FpgaSession::guardedVoid(nKXAPALS100::tStatus& status, uint32_t firstLine, uint32_t ladderLine, Work&& work) {
  // Reuses guarded with a dummy int result, so void methods get the same checks, codes and ladder.
  guarded(status, firstLine, ladderLine, 0, [&](user::Session& session) {
    work(session);
    return 0;
  });
}

// Fixed values that do not depend on any session.
uint32_t FpgaSession::getRevision() { return 6; }
uint32_t FpgaSession::getCapabilityFlag() { return 1; }

// Needs no user session, because the factory opens the device on its own. Any mode other than 0 is
// refused with not-supported through the ladder, and nullptr is returned.
IFpgaSessionTraditional* FpgaSession::openTraditionalSession(uint32_t mode, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return nullptr;
  try {
    if (mode != 0) throwError(kErrorNotSupported);
    return factory_->openTraditionalSession(device_);
  } catch (...) {
    catchLadder(status, kTraditionalLine);
  }
  return nullptr;
}

IFpgaSession* FpgaSession::clone(nKXAPALS100::tStatus& status) {
  // Runs over an error already in the status.
  if (session_ == nullptr) {
    setSessionCode(status, kNoSession, kCloneLine);
    return nullptr;
  }
  try {
    // The copy exists before the new wrapper is allocated. If that allocation throws, copy is
    // still owned by its unique_ptr and is destroyed during unwinding.
    std::unique_ptr<user::Session> copy = session_->clone();
    return new FpgaSession(device_, factory_, std::move(copy));
  } catch (...) {
    catchLadder(status, kCloneLine);
  }
  return nullptr;
}

void FpgaSession::open(const char* bitfile, const char* signature, uint32_t attribute,
                       nKXAPALS100::tStatus& status) {
  // The refusal only writes the code. The fatal test on the next line is what makes open return.
  if ((attribute & kOpenRefusedPair) == kOpenRefusedPair) setSessionCode(status, kInvalidParameter, kOpenLine);
  if (status.isFatal()) return;
  char* buffer = nullptr;
  try {
    // loadTextOrFile may set buffer. buffer is freed after the try block whether or not the open
    // succeeds.
    const char* text = loadTextOrFile((attribute & kOpenAsText) == 0, bitfile, &buffer, kFileUnreadable);
    // The factory's raw session is owned at once, so a throw later in the try destroys it.
    std::unique_ptr<user::Session> opened(factory_->openSession(device_, text, signature, attribute));
    // On any failure session_ is left untouched, so an already attached session stays usable.
    std::swap(session_, opened);  // the old session goes only after the new one exists
  } catch (...) {
    catchLadder(status, kOpenLadder);
  }
  std::free(buffer);
}

// Deletes without any step on the user session, unlike close.
void FpgaSession::destroy() { delete this; }

void FpgaSession::close(uint32_t attribute, nKXAPALS100::tStatus& status) {
  if (session_ != nullptr) {
    try {
      // With bit 0 of attribute clear, the user session is asked to reset on close. With it set,
      // the reset is not requested.
      if ((attribute & 1u) == 0) session_->setResetOnClose(true);
      // The state is read and the result discarded. An exception here is reported in status, but
      // the object is still deleted.
      session_->getFpgaState();
    } catch (...) {
      catchLadder(status, kCloseLine);
    }
  }
  // Reached on every path, so the caller must not use the object after close, even when status
  // holds an error.
  delete this;
}

// ---- registers ----

#define KXZEL_DEFINE_REGISTERS(Name, T, Width)                                                                   \
  T FpgaSession::read##Name(uint32_t offset, bool checkStatus, nKXAPALS100::tStatus& status) {                   \
    return guarded(status, kReadLine, kReadLine, T{}, [&](user::Session& session) {                              \
      return underReader(session, [&](const user::RegisterAccessor& registers) {                                 \
        return readSingle<T>(registers, offset, checkStatus);                                                    \
      });                                                                                                        \
    });                                                                                                          \
  }                                                                                                              \
  void FpgaSession::write##Name(uint32_t offset, T value, bool checkStatus, nKXAPALS100::tStatus& status) {      \
    guardedVoid(status, kWriteLine, kWriteLine, [&](user::Session& session) {                                    \
      underReader(session, [&](const user::RegisterAccessor& registers) {                                        \
        writeSingle<T>(registers, offset, value, checkStatus);                                                   \
        return 0;                                                                                                \
      });                                                                                                        \
    });                                                                                                          \
  }                                                                                                              \
  void FpgaSession::readArray##Name(uint32_t offset, T* data, size_t count, bool checkStatus,                    \
                                    nKXAPALS100::tStatus& status) {                                              \
    guardedVoid(status, kReadArrayLine, kReadArrayLine, [&](user::Session& session) {                            \
      underReader(session, [&](const user::RegisterAccessor& registers) {                                        \
        readArray<Width>(registers, offset, data, narrowToU32(count), checkStatus);                              \
        return 0;                                                                                                \
      });                                                                                                        \
    });                                                                                                          \
  }                                                                                                              \
  void FpgaSession::writeArray##Name(uint32_t offset, const T* data, size_t count, bool checkStatus,             \
                                     nKXAPALS100::tStatus& status) {                                             \
    guardedVoid(status, kWriteArrayLine, kWriteArrayLine, [&](user::Session& session) {                          \
      underReader(session, [&](const user::RegisterAccessor& registers) {                                        \
        writeArray<Width>(registers, offset, data, narrowToU32(count), checkStatus);                             \
        return 0;                                                                                                \
      });                                                                                                        \
    });                                                                                                          \
  }

// Each line stamps the single and array reads and writes for one type. The third argument is the
// element width in bits and selects the array transfer only; single accesses go by sizeof(T).
KXZEL_DEFINE_REGISTERS(Bool, uint8_t, 1)
KXZEL_DEFINE_REGISTERS(U8, uint8_t, 8)
KXZEL_DEFINE_REGISTERS(U16, uint16_t, 16)
KXZEL_DEFINE_REGISTERS(U32, uint32_t, 32)
KXZEL_DEFINE_REGISTERS(U64, uint64_t, 64)
KXZEL_DEFINE_REGISTERS(I8, int8_t, 8)
KXZEL_DEFINE_REGISTERS(I16, int16_t, 16)
KXZEL_DEFINE_REGISTERS(I32, int32_t, 32)
KXZEL_DEFINE_REGISTERS(I64, int64_t, 64)
KXZEL_DEFINE_REGISTERS(Sgl, float, 32)
KXZEL_DEFINE_REGISTERS(Dbl, double, 64)
#undef KXZEL_DEFINE_REGISTERS

// ---- control and look-up ----

void FpgaSession::download(bool* failed, nKXAPALS100::tStatus& status) {
  // Cleared first. It becomes true only when redownload throws. An error already in the status or
  // a missing session leaves it false.
  if (failed != nullptr) *failed = false;
  if (session_ == nullptr) setSessionCode(status, kNoSession, kDownloadLine);
  if (status.isFatal()) return;
  try {
    // Called directly, without the gate or the implicit-enable check that register accesses use.
    session_->redownload();
  } catch (...) {
    catchLadder(status, kDownloadLadder);
  }
  if (failed != nullptr && status.isFatal()) *failed = true;
}

void FpgaSession::reset(nKXAPALS100::tStatus& status) {
  guardedVoid(status, kResetLine, kResetLadder, [](user::Session& s) { s.reset(); });
}
void FpgaSession::abort(nKXAPALS100::tStatus& status) {
  guardedVoid(status, kAbortLine, kAbortLadder, [](user::Session& s) { s.abort(); });
}
void FpgaSession::run(uint32_t attribute, bool* wasRunning, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kRunLine, kRunLadder, [&](user::Session& s) { s.run(attribute, wasRunning); });
}
uint32_t FpgaSession::getFpgaState(nKXAPALS100::tStatus& status) {
  // 1 is what callers get when no session is attached, the status was already fatal, or the query
  // threw.
  return guarded(status, kStateLine, kStateLadder, 1u, [](user::Session& s) { return s.getFpgaState(); });
}
const char* FpgaSession::getBitfileClientText(nKXAPALS100::tStatus& status) {
  // nullptr when skipped or failed.
  return guarded(status, kClientTextLine, kClientTextLadder, static_cast<const char*>(nullptr),
                 [](user::Session& s) { return s.getBitfileClientText(); });
}
void FpgaSession::unsupportedOperationA(uint64_t, uint64_t, nKXAPALS100::tStatus& status) {
  // Always refuses with not-supported, whatever the status held and whether or not a session is
  // attached.
  setSessionCode(status, kErrorNotSupported, kUnsupportedALine);
}
void FpgaSession::getSignature(uint32_t* words, size_t* count, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kSignatureLine, kSignatureLadder, [&](user::Session& s) { s.getSignature(words, count); });
}

void FpgaSession::findRegister(const char* name, int32_t kind, int32_t* address, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kFindRegisterLine, kFindRegisterLadder, [&](user::Session& s) {
    // A null name becomes a software fault before it reaches std::string, which must not be built
    // from a null pointer.
    if (name == nullptr) throwError(kSoftwareFault);
    s.findRegister(std::string(name).c_str(), kind, address);
    // -1 from the session means no match. It is reported as resource-not-found at its own
    // location, without an exception.
    if (*address == -1) setSessionCode(status, kNotFound, kFindRegisterMissing);
  });
}

void FpgaSession::findFifo(const char* name, int32_t kind, int32_t* fifo, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kFindFifoLine, kFindFifoLadder, [&](user::Session& s) {
    if (name == nullptr) throwError(kSoftwareFault);
    s.findFifo(std::string(name).c_str(), kind, fifo);
    // Same rule as findRegister: -1 marks a missing FIFO and gives resource-not-found.
    if (*fifo == -1) setSessionCode(status, kNotFound, kFindFifoMissing);
  });
}

// ---- interrupts ----

void FpgaSession::reserveIrqContext(nKXAPALS100::tStatus& status) {
  guardedVoid(status, kReserveLine, kReserveLadder, [](user::Session& s) { s.reserveIrqContext(); });
}
void FpgaSession::unreserveIrqContext(nKXAPALS100::tStatus& status) {
  guardedVoid(status, kUnreserveLine, kUnreserveLadder, [](user::Session& s) { s.unreserveIrqContext(); });
}
// Returns 0 when skipped or failed. timedOut is written only by the session call.
uint32_t FpgaSession::waitOnIrqs(uint32_t irqs, uint32_t timeout, bool* timedOut, nKXAPALS100::tStatus& status) {
  return guarded(status, kWaitLine, kWaitLadder, 0u,
                 [&](user::Session& s) { return s.waitOnIrqs(irqs, timeout, timedOut); });
}
void FpgaSession::acknowledgeIrqs(uint32_t irqs, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kAckLine, kAckLadder, [&](user::Session& s) { s.acknowledgeIrqs(irqs); });
}

// ---- FIFOs ----

void FpgaSession::configureFifo(uint32_t fifo, size_t depth, size_t* actualDepth, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kConfigureLine, kConfigureLadder,
              [&](user::Session& s) { s.configureFifo(fifo, depth, actualDepth); });
}
void FpgaSession::startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kStartLine, kStartLadder, [&](user::Session& s) { s.startFifo(fifo); });
}
void FpgaSession::stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kStopLine, kStopLadder, [&](user::Session& s) { s.stopFifo(fifo); });
}
void FpgaSession::releaseFifoElements(uint32_t fifo, size_t count, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kReleaseLine, kReleaseLadder, [&](user::Session& s) { s.releaseFifoElements(fifo, count); });
}
void FpgaSession::commitFifoConfiguration(uint32_t fifo, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kCommitLine, kCommitLadder, [&](user::Session& s) { s.commitFifoConfiguration(fifo); });
}
void FpgaSession::unconfigureFifo(uint32_t fifo, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kUnconfigureLine, kUnconfigureLadder, [&](user::Session& s) { s.unconfigureFifo(fifo); });
}
// The fifth argument is ignored. getFifoProperty below does the same.
void FpgaSession::setFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t,
                                  nKXAPALS100::tStatus& status) {
  guardedVoid(status, kSetPropertyLine, kSetPropertyLadder,
              [&](user::Session& s) { s.setFifoProperty(fifo, property, valueKind, value); });
}
void FpgaSession::getFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t,
                                  nKXAPALS100::tStatus& status) {
  guardedVoid(status, kGetPropertyLine, kGetPropertyLadder,
              [&](user::Session& s) { s.getFifoProperty(fifo, property, valueKind, value); });
}
void FpgaSession::releaseFifoRegion(uint32_t fifo, void* region, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kReleaseRegionLine, kReleaseRegionLadder,
              [&](user::Session& s) { s.releaseFifoRegion(fifo, region); });
}

// Each stamped method builds its element-type descriptor on the stack and passes it with the
// caller's buffer. Every read or write uses one location for both kinds of code.
#define KXZEL_DEFINE_FIFO(Name, T, Descriptor)                                                                       \
  void FpgaSession::readFifo##Name(uint32_t fifo, T* data, size_t count, int32_t timeout, bool* timedOut,             \
                                   size_t* remaining, nKXAPALS100::tStatus& status) {                                 \
    guardedVoid(status, kReadFifoLine, kReadFifoLine, [&](user::Session& s) {                                         \
      const Descriptor type;                                                                                         \
      s.readFifo(type, fifo, data, count, timeout, timedOut, remaining);                                              \
    });                                                                                                               \
  }                                                                                                                   \
  void FpgaSession::writeFifo##Name(uint32_t fifo, const T* data, size_t count, int32_t timeout, bool* timedOut,      \
                                    size_t* remaining, nKXAPALS100::tStatus& status) {                                \
    guardedVoid(status, kWriteFifoLine, kWriteFifoLine, [&](user::Session& s) {                                       \
      const Descriptor type;                                                                                         \
      s.writeFifo(type, fifo, data, count, timeout, timedOut, remaining);                                             \
    });                                                                                                               \
  }                                                                                                                   \
  void FpgaSession::acquireFifoReadElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout,         \
                                                  bool* timedOut, size_t* acquired, size_t* remaining,                \
                                                  nKXAPALS100::tStatus& status) {                                     \
    guardedVoid(status, kAcquireReadLine, kAcquireReadLine, [&](user::Session& s) {                                   \
      const Descriptor type;                                                                                         \
      s.acquireFifoReadElements(type, fifo, reinterpret_cast<void**>(elements), count, timeout, timedOut, acquired,   \
                                remaining);                                                                           \
    });                                                                                                               \
  }                                                                                                                   \
  void FpgaSession::acquireFifoWriteElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout,        \
                                                   bool* timedOut, size_t* acquired, size_t* remaining,               \
                                                   nKXAPALS100::tStatus& status) {                                    \
    guardedVoid(status, kAcquireWriteLine, kAcquireWriteLine, [&](user::Session& s) {                                 \
      const Descriptor type;                                                                                         \
      s.acquireFifoWriteElements(type, fifo, reinterpret_cast<void**>(elements), count, timeout, timedOut, acquired,  \
                                 remaining);                                                                          \
    });                                                                                                               \
  }

// Bool FIFOs use uint8_t storage with the TypeBool descriptor, so the session tells them apart
// from U8 by descriptor only.
KXZEL_DEFINE_FIFO(Bool, uint8_t, TypeBool)
KXZEL_DEFINE_FIFO(U8, uint8_t, TypeU8)
KXZEL_DEFINE_FIFO(U16, uint16_t, TypeU16)
KXZEL_DEFINE_FIFO(U32, uint32_t, TypeU32)
KXZEL_DEFINE_FIFO(U64, uint64_t, TypeU64)
KXZEL_DEFINE_FIFO(I8, int8_t, TypeI8)
KXZEL_DEFINE_FIFO(I16, int16_t, TypeI16)
KXZEL_DEFINE_FIFO(I32, int32_t, TypeI32)
KXZEL_DEFINE_FIFO(I64, int64_t, TypeI64)
KXZEL_DEFINE_FIFO(Sgl, float, TypeSgl)
KXZEL_DEFINE_FIFO(Dbl, double, TypeDbl)
#undef KXZEL_DEFINE_FIFO

void FpgaSession::readFifoComposite(uint32_t fifo, void* data, uint32_t elementBytes, size_t count, int32_t timeout,
                                    bool* timedOut, size_t* remaining, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kReadCompositeLine, kReadCompositeLadder, [&](user::Session& s) {
    // Composite FIFOs describe the element by byte size alone, through compositeType, so sizes of
    // 0x20000000 bytes or more wrap.
    s.readFifo(compositeType(elementBytes), fifo, data, count, timeout, timedOut, remaining);
  });
}
void FpgaSession::writeFifoComposite(uint32_t fifo, const void* data, uint32_t elementBytes, size_t count,
                                     int32_t timeout, bool* timedOut, size_t* remaining,
                                     nKXAPALS100::tStatus& status) {
  guardedVoid(status, kWriteCompositeLine, kWriteCompositeLadder, [&](user::Session& s) {
    s.writeFifo(compositeType(elementBytes), fifo, data, count, timeout, timedOut, remaining);
  });
}
void FpgaSession::acquireFifoReadElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes,
                                                   size_t count, int32_t timeout, bool* timedOut, size_t* acquired,
                                                   size_t* remaining, nKXAPALS100::tStatus& status) {
  // Same descriptor rule as the composite read. The caller's element pointer array is passed
  // through without conversion.
  guardedVoid(status, kAcquireReadCompositeLine, kAcquireReadCompositeLadder, [&](user::Session& s) {
    s.acquireFifoReadElements(compositeType(elementBytes), fifo, elements, count, timeout, timedOut, acquired,
                              remaining);
  });
}
void FpgaSession::acquireFifoWriteElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes,
                                                    size_t count, int32_t timeout, bool* timedOut, size_t* acquired,
                                                    size_t* remaining, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kAcquireWriteCompositeLine, kAcquireWriteCompositeLadder, [&](user::Session& s) {
    s.acquireFifoWriteElements(compositeType(elementBytes), fifo, elements, count, timeout, timedOut, acquired,
                               remaining);
  });
}
void FpgaSession::acquireFifoReadRegion(uint32_t fifo, void** region, void** elements, bool isSigned,
                                        uint32_t elementBytes, size_t count, int32_t timeout, bool* timedOut,
                                        size_t* acquired, size_t* remaining, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kAcquireReadRegionLine, kAcquireReadRegionLadder, [&](user::Session& s) {
    // Region descriptors use regionType: 1, 2, 4 and 8-byte elements carry their integer type, and
    // other sizes are composite with their bit count.
    s.acquireFifoReadRegion(regionType(isSigned, elementBytes), fifo, region, elements, count, timeout, timedOut,
                            acquired, remaining);
  });
}
void FpgaSession::acquireFifoWriteRegion(uint32_t fifo, void** region, void** elements, bool isSigned,
                                         uint32_t elementBytes, size_t count, int32_t timeout, bool* timedOut,
                                         size_t* acquired, size_t* remaining, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kAcquireWriteRegionLine, kAcquireWriteRegionLadder, [&](user::Session& s) {
    s.acquireFifoWriteRegion(regionType(isSigned, elementBytes), fifo, region, elements, count, timeout, timedOut,
                             acquired, remaining);
  });
}

// ---- peer-to-peer and host memory ----

void FpgaSession::getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kEndpointLine, kEndpointLadder,
              [&](user::Session& s) { s.getPeerToPeerFifoEndpoint(fifo, endpoint); });
}
void FpgaSession::mapP2PSink(uint32_t fifo, uint64_t* size, void** address, void** context,
                             FpgaRegionRelease* release, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kMapSinkLine, kMapSinkLadder, [&](user::Session& s) {
    // The FIFO number is passed to the session's sink call as int32_t.
    s.mapP2PSink(static_cast<int32_t>(fifo), size, address, context, release);
  });
}
void FpgaSession::queryMemory(uint32_t target, uint32_t kind, const void* input, size_t inputSize, void* output,
                              size_t outputSize, nKXAPALS100::tStatus& status) {
  // Input and output buffers and their sizes go to the session as given. No size check happens
  // here.
  guardedVoid(status, kQueryMemoryLine, kQueryMemoryLadder,
              [&](user::Session& s) { s.queryMemory(target, kind, input, inputSize, output, outputSize); });
}
void FpgaSession::getFixedBuffer(const char* name, uint64_t* size, void** address, void** context,
                                 FpgaMemoryRelease* release, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kFixedBufferLine, kFixedBufferLadder,
              [&](user::Session& s) { s.getFixedBuffer(name, size, address, context, release); });
}
void FpgaSession::mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferContext,
                            FpgaMemoryRelease* bufferRelease, uint64_t* controlSize, void** controlAddress,
                            void** controlContext, FpgaMemoryRelease* controlRelease, nKXAPALS100::tStatus& status) {
  guardedVoid(status, kMapBufferLine, kMapBufferLadder, [&](user::Session& s) {
    // Buffer and control mappings come back in one call through their separate out-parameters.
    s.mapBuffer(name, bufferSize, bufferAddress, bufferContext, bufferRelease, controlSize, controlAddress,
                controlContext, controlRelease);
  });
}
void FpgaSession::unsupportedOperationB(uint32_t value, void* first, void* second, void* third,
                                        nKXAPALS100::tStatus& status) {
  // Unlike unsupportedOperationA, this goes through guarded, so a missing session or an earlier
  // error is what gets reported first.
  guardedVoid(status, kUnsupportedBLine, kUnsupportedBLadder,
              [&](user::Session& s) { s.refusedOperation(value, first, second, third); });
}

}  // namespace kxzel
