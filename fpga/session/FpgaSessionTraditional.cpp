/*
 * Adapts legacy traditional-session calls to three modes held in mode_. In mode 0, attributes go
 * to the attribute handler and flash manager while tracker_ records what the client does. Mode 1
 * answers from a fixed table once tracker_ reports a completed handshake, and mode 2 runs on a
 * user::Session. openCommand moves to mode 2 when mode 1 receives id 23 with value 4, using the
 * bitfile text stored in mode 0 under id 14. Entry points that set codes first check for a fatal
 * status, tag codes with kTraditionalSite and a Line value, and turn escaped exceptions into codes
 * through catchLadder.
 */
#include "fpga/session/FpgaSessionTraditional.h"

#include <stdexcept>
#include <vector>

#include "fpga/device/FpgaCodes.h"
#include "fpga/session/CatchLadder.h"
#include "fpga/session/Common.h"
#include "fpga/session/ReadWriteBlockHelpers.h"
#include "fpga/session/Session.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Where this object's codes report, as the framework's tools know them.
constexpr const char* kTraditionalSite = "atomiczelddk/user/session/FpgaSessionTraditional";

constexpr int64_t kInvalidParameter = kxapalerr_invalidParameter;
constexpr int64_t kTimedOut = -50400;
constexpr int64_t kNotInMode = -63032;
constexpr int32_t kNoBitfileText = -63038;
constexpr int64_t kIncompatible = -63107;
// Positive, unlike the other codes here; waitOnIrqs sets it on a timeout but still returns the
// bits it received.
constexpr int64_t kIrqWaitTimedOut = 63073;
constexpr int64_t kNotHandled = -63196;
constexpr int64_t kNotSupported = kErrorNotSupported;

// Returned, with all bits set, by numeric reads that have no value to give, so callers must check
// the status rather than the value.
constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

// Attribute ids of the legacy clients.
constexpr uint32_t kIdFlash = 'A';
constexpr uint32_t kIdCapabilities = 'Z';
constexpr uint32_t kIdOpenWord = 'W';
constexpr uint32_t kIdStored = '-';
constexpr uint32_t kIdBitfileText = 14;
constexpr uint32_t kIdOpenCommand = 23;
// Only this value under kIdOpenCommand opens a session in mode 1; any other value is accepted and
// ignored.
constexpr uint32_t kOpenCommandOpens = 4;
constexpr uint32_t kIdResetOnClose = '(';
// downloadImage accepts kImageToFlash only in mode 0 and kImageToFpga only in mode 2; any other
// kind is refused with kNotSupported.
constexpr uint32_t kImageToFlash = 2;
constexpr uint32_t kImageToFpga = 1;

// Source lines of the codes and of the catch ladders.
enum Line : uint32_t {
  kFlashRefusedLine = 66,
  kDirectNumberLine = 81,
  kSessionNumberLine = 113,
  kEmulatedNumberLine = 135,
  kNumberModeLine = 142,
  kGetNumberLadder = 146,
  kDirectTextLine = 169,
  kSessionTextLine = 177,
  kTextModeLine = 184,
  kGetTextLadder = 188,
  kDirectSetLine = 219,
  kSessionSetLine = 235,
  kStoredBelowTwoLine = 259,
  kEmulatedSetLine = 291,
  kSetModeLine = 298,
  kSetNumberLadder = 302,
  kDirectSetTextLine = 329,
  kSessionSetTextLine = 344,
  kEmulatedSetTextLine = 360,
  kSetTextModeLine = 367,
  kSetTextLadder = 371,
  kDirectKindLine = 412,
  kSessionKindLine = 428,
  kDownloadModeLine = 436,
  kDownloadLadder = 440,
  kResetModeLine = 449,
  kResetLadder = 453,
  kUnsupported9Line = 501,
  kUnsupported10Line = 507,
  kUnsupported11Line = 516,
  kConfigureLine = 526,
  kConfigureLadder = 536,
  kStartLine = 542,
  kStartLadder = 549,
  kStopLine = 555,
  kStopLadder = 562,
  kReadFifoLine = 590,
  kReadFifoTypeLine = 615,
  kReadFifoTimedOutLine = 626,
  kReadFifoLadder = 628,
  kWriteFifoLine = 640,
  kWriteFifoTypeLine = 665,
  kWriteFifoTimedOutLine = 672,
  kWriteFifoLadder = 674,
  kAcquireLine = 688,
  kAcquireTypeLine = 725,
  kAcquireTimedOutLine = 729,
  kAcquireLadder = 731,
  kReleaseLine = 739,
  kReleaseLadder = 746,
  kUnsupported20Line = 770,
  kReadBlockDirectLine = 795,
  kReadBlockEmulatedLine = 803,
  kReadBlockModeLine = 808,
  kReadBlockLadder = 812,
  kWriteBlockDirectLine = 835,
  kWriteBlockModeLine = 845,
  kWriteBlockLadder = 849,
  kUnsupported23Line = 855,
  kRead32DirectLine = 867,
  kRead32ModeLine = 875,
  kRead32Ladder = 879,
  kUnsupported25Line = 886,
  kUnsupported26Line = 893,
  kUnsupported27Line = 901,
  kWrite32DirectLine = 912,
  kWrite32ModeLine = 921,
  kWrite32Ladder = 925,
  kUnsupported29Line = 932,
  kUnsupported30Line = 939,
  kUnsupported32Line = 953,
  kReserveModeLine = 972,
  kReserveLadder = 976,
  kUnreserveModeLine = 994,
  kUnreserveLadder = 998,
  kWaitTimedOutLine = 1038,
  kWaitModeLine = 1045,
  kWaitLadder = 1049,
  kUnsupported37Line = 1068,
  kUnsupported38Line = 1075,
};

// Every code set in this file goes through here, so all of them carry the same component and site
// and differ only in code and line tag.
void setCode(nKXAPALS100::tStatus& status, int64_t code, uint32_t line) {
  status.setCode(code, KXAPAL_COMPONENT, kTraditionalSite, line);
}

// The caught exception's code into the caller's status, first matching kind wins.
void catchLadder(nKXAPALS100::tStatus& status, uint32_t line) {
  // Used only inside catch (...) handlers here, after which the method falls through to its
  // default return.
  catchToStatus(status, KXAPAL_COMPONENT, kTraditionalSite, line);
}

}  // namespace

// Maps the legacy element code: 1 to 4 are signed 8, 16, 32 and 64-bit, and 5 to 8 are the
// unsigned widths in the same order, so 7 gives TypeU32. Any other code, 0 included, gives
// nullptr, which the FIFO calls report as kInvalidParameter.
const Type* legacyElementType(uint32_t code) {
  switch (code) {
    case 1:
      return &TypeI8::get();
    case 2:
      return &TypeI16::get();
    case 3:
      return &TypeI32::get();
    case 4:
      return &TypeI64::get();
    case 5:
      return &TypeU8::get();
    case 6:
      return &TypeU16::get();
    case 7:
      return &TypeU32::get();
    case 8:
      return &TypeU64::get();
    default:
      return nullptr;
  }
}

// Only stores the collaborators; no session is opened and no handler is called here.
FpgaSessionTraditional::FpgaSessionTraditional(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory,
                                               std::shared_ptr<IAttributeHandler> attributes,
                                               std::shared_ptr<IFlashManager> flash)
    : device_(std::move(device)),
      factory_(factory),
      attributes_(std::move(attributes)),
      flash_(std::move(flash)) {}

// Hands back a raw heap object; the client owns it and ends it through destroy(), which deletes
// it.
FpgaSessionTraditional* FpgaSessionTraditional::create(std::shared_ptr<DeviceInfo> device,
                                                       ISessionFactory* factory,
                                                       std::shared_ptr<IAttributeHandler> attributes,
                                                       std::shared_ptr<IFlashManager> flash) {
  return new FpgaSessionTraditional(std::move(device), factory, std::move(attributes), std::move(flash));
}

// Members go in reverse declaration order: the user session before the tracker and the device;
// its own destructor sends the close call when it configured the FPGA.
FpgaSessionTraditional::~FpgaSessionTraditional() = default;

// ---- attributes ----

uint32_t FpgaSessionTraditional::emulatedAnswer(uint32_t id, nKXAPALS100::tStatus& status) {
  // Fixed answers for mode 1: '$' and 'R' give 1, '0' and 'Q' give 0, and kIdStored gives whatever
  // setU32Attribute last stored. Any other id sets kNotHandled and returns kNoAnswer.
  switch (id) {
    case '$':
    case 'R':
      return 1;
    case kIdStored:
      return storedValue_;
    case '0':
    case 'Q':
      return 0;
    default:
      setCode(status, kNotHandled, kEmulatedNumberLine);
      return kNoAnswer;
  }
}

uint32_t FpgaSessionTraditional::getU32Attribute(uint32_t id, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return kNoAnswer;
  try {
    // tracker_ sees every numeric read, in every mode, before the mode is chosen.
    tracker_.character(id);
    // The read that completes the handshake is already answered from the fixed table.
    if (mode_ == 0 && tracker_.isComplete()) mode_ = 1;
    bool handled = false;
    switch (mode_) {
      case 0: {
        // The flash word is read only when the flash manager reports nonzero capabilities;
        // otherwise the caller gets 0 with kNotSupported, not kNoAnswer.
        if (id == kIdFlash) {
          if (flash_->getCapabilities() == 0) {
            setCode(status, kNotSupported, kFlashRefusedLine);
            return 0;
          }
          return flash_->getFlashWord();
        }
        // Capabilities and the flash word are answered by the flash manager and never reach the
        // attribute handler.
        if (id == kIdCapabilities) return flash_->getCapabilities();
        const uint32_t value = attributes_->getU32Attribute(id, &handled);
        if (handled) return value;
        setCode(status, kNotHandled, kDirectNumberLine);
        return kNoAnswer;
      }
      case 1:
        return emulatedAnswer(id, status);
      case 2: {
        // Mode 2 answers kIdStored and '0' itself, and everything else tries the attribute handler
        // first.
        if (id == kIdStored) return storedValue_;
        if (id == '0') return 0;
        const uint32_t value = attributes_->getU32Attribute(id, &handled);
        if (handled) return value;
        // kNotHandled is set before falling back to the fixed table, so the status carries it even
        // when the table has an answer. For an id the table also lacks, emulatedAnswer tries to
        // set its own code as well.
        setCode(status, kNotHandled, kSessionNumberLine);
        return emulatedAnswer(id, status);
      }
      default:
        setCode(status, kNotInMode, kNumberModeLine);
        return kNoAnswer;
    }
  } catch (...) {
    catchLadder(status, kGetNumberLadder);
  }
  // Reached only after an exception has been caught.
  return kNoAnswer;
}

void FpgaSessionTraditional::getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                                nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    bool handled = false;
    switch (mode_) {
      case 0:
        // Only mode 0 reports string reads to tracker_, and it does so through event() rather than
        // character().
        tracker_.event(id);
        attributes_->getStringAttribute(id, buffer, size, length, &handled);
        if (!handled) setCode(status, kNotHandled, kDirectTextLine);
        return;
      // Mode 1 leaves buffer and length untouched and sets no code, so the caller sees success
      // with whatever the buffer already held.
      case 1:
        return;
      case 2:
        attributes_->getStringAttribute(id, buffer, size, length, &handled);
        if (!handled) setCode(status, kNotHandled, kSessionTextLine);
        return;
      default:
        setCode(status, kNotInMode, kTextModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kGetTextLadder);
  }
}

// Opens the new session before giving up the old one. If the factory throws, session_, mode_ and
// bitfileText_ stay as they were, and the caller's catch ladder reports the error. The old session
// is destroyed only after the new one is installed, and the text is cleared only on success.
void FpgaSessionTraditional::openCommand() {
  // The flag bits are ORed into whatever mode 0 stored under kIdOpenWord, and this happens before
  // the empty-text check, so they stay set even if that check throws.
  openWord_ |= kOpenCommandFlags;
  // An empty text throws here, including a null pointer that was stored as empty; the caller's
  // ladder turns the exception into a code.
  if (bitfileText_.empty()) throwError(kNoBitfileText);
  std::unique_ptr<user::Session> fresh(factory_->openSession(device_, bitfileText_.c_str(), "", openWord_));
  std::unique_ptr<user::Session> previous = std::move(session_);
  session_ = std::move(fresh);
  previous.reset();
  mode_ = 2;
  bitfileText_.clear();
}

void FpgaSessionTraditional::setU32Attribute(uint32_t id, uint32_t value, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    bool handled = false;
    switch (mode_) {
      case 0:
        // The flash word and open word are kept away from tracker_ and the attribute handler;
        // every other id is recorded with its value and then forwarded.
        if (id == kIdFlash) {
          flash_->setFlashWord(value);
        } else if (id == kIdOpenWord) {
          openWord_ = value;
        } else {
          tracker_.operation(id, value);
          attributes_->setU32Attribute(id, value, &handled);
          if (!handled) setCode(status, kNotHandled, kDirectSetLine);
        }
        return;
      case 1:
        switch (id) {
          // These ids are accepted and dropped in mode 1, and their values aren't kept.
          case 17:
          case '#':
          case '%':
          case '&':
          case '\'':
            return;
          case kIdOpenCommand:
            if (value == kOpenCommandOpens) openCommand();
            return;
          // The value is stored even when it is below 2, so a later read of kIdStored returns it;
          // 0 and 1 only add kIncompatible to the status.
          case kIdStored:
            storedValue_ = value;
            if (value < 2) setCode(status, kIncompatible, kStoredBelowTwoLine);
            return;
          default:
            setCode(status, kNotHandled, kEmulatedSetLine);
            return;
        }
      case 2:
        // Reset-on-close goes to the user session itself, not to the attribute handler.
        if (id == kIdResetOnClose) {
          session_->setResetOnClose(value != 0);
          return;
        }
        attributes_->setU32Attribute(id, value, &handled);
        if (!handled) setCode(status, kNotHandled, kSessionSetLine);
        return;
      default:
        setCode(status, kNotInMode, kSetModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kSetNumberLadder);
  }
}

void FpgaSessionTraditional::setStringAttribute(uint32_t id, const char* text, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    bool handled = false;
    switch (mode_) {
      case 0:
        // Stored for openCommand; a null text becomes empty, which makes the later open fail with
        // kNoBitfileText.
        if (id == kIdBitfileText) {
          bitfileText_ = text != nullptr ? text : "";
          return;
        }
        attributes_->setStringAttribute(id, text, &handled);
        if (!handled) setCode(status, kNotHandled, kDirectSetTextLine);
        return;
      case 1:
        // Ids 1 and 3 are accepted and their text is dropped; any other id is reported as
        // unhandled.
        if (id != 1 && id != 3) setCode(status, kNotHandled, kEmulatedSetTextLine);
        return;
      case 2:
        // Id 1 is also dropped in mode 2, before the handler can see it.
        if (id == 1) return;
        attributes_->setStringAttribute(id, text, &handled);
        if (!handled) setCode(status, kNotHandled, kSessionSetTextLine);
        return;
      default:
        setCode(status, kNotInMode, kSetTextModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kSetTextLadder);
  }
}

// In mode 0 only flash images are accepted: with data, the bytes and textLength characters of text
// are copied and written to flash, while a null data pointer runs the flash command instead. Mode
// 1 accepts and ignores everything. Mode 2 takes only FPGA images and downloads a copy of the
// bytes.
void FpgaSessionTraditional::downloadImage(const void* data, uint32_t size, const char* text,
                                           uint32_t textLength, uint32_t kind, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (mode_) {
      case 0:
        if (kind != kImageToFlash) {
          setCode(status, kNotSupported, kDirectKindLine);
        } else if (data != nullptr) {
          // text need not be terminated, because exactly textLength characters are copied; a null
          // text becomes an empty string.
          flash_->writeImage(std::vector<uint8_t>(bytes, bytes + size),
                             text != nullptr ? std::string(text, textLength) : std::string());
        } else {
          flash_->runFlashCommand();
        }
        return;
      case 1:
        return;
      case 2: {
        if (kind != kImageToFpga) {
          setCode(status, kNotSupported, kSessionKindLine);
          return;
        }
        // No bytes to copy from: refused rather than read through NULL.
        if (data == nullptr && size != 0) throw std::invalid_argument("image");
        // A null data pointer with size 0 downloads an empty buffer, so (nullptr, 0) reaches
        // session_->download with size 0, while (nullptr, 5) has already thrown above.
        const std::vector<uint8_t> copy(bytes, bytes + (data != nullptr ? size : 0));
        session_->download(copy.data(), copy.size());
        return;
      }
      default:
        setCode(status, kNotInMode, kDownloadModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kDownloadLadder);
  }
}

void FpgaSessionTraditional::reset(nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    // Reset needs the user session, which exists only in mode 2; other modes get kNotInMode.
    if (mode_ != 2) {
      setCode(status, kNotInMode, kResetModeLine);
      return;
    }
    session_->reset();
  } catch (...) {
    catchLadder(status, kResetLadder);
  }
}

// ---- slots without an operation ----

void FpgaSessionTraditional::noOperation1(nKXAPALS100::tStatus&) {}
// These slots do nothing and set no code, even when the status is already fatal, and noOperation5
// always answers 0.
void FpgaSessionTraditional::noOperation2(nKXAPALS100::tStatus&) {}
void FpgaSessionTraditional::noOperation3(nKXAPALS100::tStatus&) {}
void FpgaSessionTraditional::noOperation4(nKXAPALS100::tStatus&) {}
int64_t FpgaSessionTraditional::noOperation5(nKXAPALS100::tStatus&) { return 0; }

// Sets kNotSupported only when no fatal code is present yet, which keeps the earlier error; these
// bodies can't throw, so they need no catch ladder.
#define KXZEL_REFUSE(line) \
  if (!status.isFatal()) setCode(status, kNotSupported, line)

void FpgaSessionTraditional::unsupported9(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported9Line);
}
void FpgaSessionTraditional::unsupported10(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported10Line);
}
void FpgaSessionTraditional::unsupported11(uint32_t, uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported11Line);
}
void FpgaSessionTraditional::unsupported20(uint32_t, uint32_t, uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported20Line);
}
int64_t FpgaSessionTraditional::unsupported23(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported23Line);
  // The refused slots return fixed values whatever the status holds: -1 here, kNoAnswer for the
  // two numeric slots below, and 0 for unsupported32.
  return -1;
}
uint32_t FpgaSessionTraditional::unsupported25(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported25Line);
  return kNoAnswer;
}
uint32_t FpgaSessionTraditional::unsupported26(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported26Line);
  return kNoAnswer;
}
void FpgaSessionTraditional::unsupported27(uint32_t, uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported27Line);
}
void FpgaSessionTraditional::unsupported29(uint32_t, uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported29Line);
}
void FpgaSessionTraditional::unsupported30(uint32_t, uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported30Line);
}
int64_t FpgaSessionTraditional::unsupported32(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported32Line);
  return 0;
}
void FpgaSessionTraditional::unsupported37(uint32_t, uint32_t, uint32_t, uint32_t,
                                           nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported37Line);
}
void FpgaSessionTraditional::unsupported38(uint32_t, nKXAPALS100::tStatus& status) {
  KXZEL_REFUSE(kUnsupported38Line);
}

#undef KXZEL_REFUSE

// Ends an object made by create(); nothing may touch it after this returns.
void FpgaSessionTraditional::destroy() { delete this; }

// ---- FIFOs: need the user session, whatever the mode ----

void FpgaSessionTraditional::configureFifo(uint32_t fifo, uint64_t requestedDepth, uint64_t* actualDepth,
                                           uint32_t, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    // The FIFO calls check for a user session, not for mode 2, and report kNotInMode when there is
    // none.
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kConfigureLine));
    session_->configureFifo(fifo, requestedDepth, actualDepth);
  } catch (...) {
    catchLadder(status, kConfigureLadder);
  }
}

void FpgaSessionTraditional::startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kStartLine));
    session_->startFifo(fifo);
  } catch (...) {
    catchLadder(status, kStartLadder);
  }
}

void FpgaSessionTraditional::stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kStopLine));
    session_->stopFifo(fifo);
  } catch (...) {
    catchLadder(status, kStopLadder);
  }
}

void FpgaSessionTraditional::readFifo(uint32_t fifo, void* data, uint32_t count, uint32_t* typeCode,
                                      int32_t timeout, uint32_t* elementsRead, int32_t* elementsRemaining,
                                      nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  // Zeroed before the try, so every path past the fatal check, including refusals and exceptions,
  // leaves 0 unless the read completes.
  if (elementsRead != nullptr) *elementsRead = 0;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kReadFifoLine));
    // A null typeCode pointer and an unknown code are both reported as kInvalidParameter.
    const Type* type = typeCode != nullptr ? legacyElementType(*typeCode) : nullptr;
    if (type == nullptr) return static_cast<void>(setCode(status, kInvalidParameter, kReadFifoTypeLine));
    bool timedOut = false;
    uint64_t remaining = 0;
    session_->readFifo(*type, fifo, data, count, timeout, &timedOut, &remaining);
    // remaining is narrowed and reported even when the read timed out.
    const uint32_t left = narrowToU32(remaining);
    if (elementsRemaining != nullptr) *elementsRemaining = static_cast<int32_t>(left);
    // A read that timed out copied nothing.
    if (timedOut) return static_cast<void>(setCode(status, kTimedOut, kReadFifoTimedOutLine));
    // On success the whole request counts as read, so count 10 gives *elementsRead = 10; there is
    // no partial count.
    if (elementsRead != nullptr) *elementsRead = count;
  } catch (...) {
    catchLadder(status, kReadFifoLadder);
  }
}

// Same checks as readFifo, but with no written count: a timeout only sets kTimedOut, while
// elementsRemaining is still filled in.
void FpgaSessionTraditional::writeFifo(uint32_t fifo, const void* data, uint32_t count, uint32_t* typeCode,
                                       int32_t timeout, int32_t* elementsRemaining,
                                       nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kWriteFifoLine));
    const Type* type = typeCode != nullptr ? legacyElementType(*typeCode) : nullptr;
    if (type == nullptr) return static_cast<void>(setCode(status, kInvalidParameter, kWriteFifoTypeLine));
    bool timedOut = false;
    uint64_t remaining = 0;
    session_->writeFifo(*type, fifo, data, count, timeout, &timedOut, &remaining);
    const uint32_t left = narrowToU32(remaining);
    if (elementsRemaining != nullptr) *elementsRemaining = static_cast<int32_t>(left);
    if (timedOut) setCode(status, kTimedOut, kWriteFifoTimedOutLine);
  } catch (...) {
    catchLadder(status, kWriteFifoLadder);
  }
}

// write picks acquireFifoWriteElements or acquireFifoReadElements. acquired and remaining are
// passed straight to the session, and this code doesn't check them for null.
void FpgaSessionTraditional::acquireFifoElements(uint32_t fifo, void** elements, uint64_t count,
                                                 uint32_t* typeCode, bool write, int32_t timeout,
                                                 uint64_t* acquired, uint64_t* remaining,
                                                 nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kAcquireLine));
    const Type* type = typeCode != nullptr ? legacyElementType(*typeCode) : nullptr;
    if (type == nullptr) return static_cast<void>(setCode(status, kInvalidParameter, kAcquireTypeLine));
    bool timedOut = false;
    if (write) {
      session_->acquireFifoWriteElements(*type, fifo, elements, count, timeout, &timedOut, acquired,
                                         remaining);
    } else {
      session_->acquireFifoReadElements(*type, fifo, elements, count, timeout, &timedOut, acquired,
                                        remaining);
    }
    // A timeout sets the code but keeps whatever counts the session wrote.
    if (timedOut) setCode(status, kTimedOut, kAcquireTimedOutLine);
  } catch (...) {
    catchLadder(status, kAcquireLadder);
  }
}

void FpgaSessionTraditional::releaseFifoElements(uint32_t fifo, uint64_t count,
                                                 nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    if (!session_) return static_cast<void>(setCode(status, kNotInMode, kReleaseLine));
    session_->releaseFifoElements(fifo, count);
  } catch (...) {
    catchLadder(status, kReleaseLadder);
  }
}

// ---- registers ----

void FpgaSessionTraditional::readBlock(uint32_t offset, uint32_t count, void* buffer, uint32_t access,
                                       nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    // Turns access and count into a byte total; a bad pair makes the status fatal, so the check
    // below stops before the mode switch.
    const uint32_t bytes = blockByteCount(access, count, status);
    if (status.isFatal()) return;
    switch (mode_) {
      case 0:
        setCode(status, kNotSupported, kReadBlockDirectLine);
        return;
      case 1:
        setCode(status, kNotSupported, kReadBlockEmulatedLine);
        return;
      case 2:
        // The low four bits of access and bit 4 go to the session as separate arguments, so access
        // 0x13 passes 3 and 1.
        session_->readBlock(offset, buffer, bytes, access & 0xFu, (access >> 4) & 1u);
        return;
      default:
        setCode(status, kNotInMode, kReadBlockModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kReadBlockLadder);
  }
}

void FpgaSessionTraditional::writeBlock(uint32_t offset, uint32_t count, const void* buffer, uint32_t access,
                                        nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    const uint32_t bytes = blockByteCount(access, count, status);
    if (status.isFatal()) return;
    switch (mode_) {
      case 0:
        setCode(status, kNotSupported, kWriteBlockDirectLine);
        return;
      // Unlike readBlock, mode 1 accepts block writes and drops them without setting a code.
      case 1:
        return;
      case 2:
        session_->writeBlock(offset, buffer, bytes, access & 0xFu, (access >> 4) & 1u);
        return;
      default:
        setCode(status, kNotInMode, kWriteBlockModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kWriteBlockLadder);
  }
}

uint32_t FpgaSessionTraditional::read32(uint32_t offset, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return kNoAnswer;
  try {
    switch (mode_) {
      case 0:
        setCode(status, kNotSupported, kRead32DirectLine);
        return kNoAnswer;
      case 1:
        // Mode 1 reads give kNoAnswer with no code, while mode 0 reads are refused with
        // kNotSupported.
        return kNoAnswer;
      case 2:
        return session_->read32(offset);
      default:
        setCode(status, kNotInMode, kRead32ModeLine);
        return kNoAnswer;
    }
  } catch (...) {
    catchLadder(status, kRead32Ladder);
  }
  return kNoAnswer;
}

void FpgaSessionTraditional::write32(uint32_t offset, uint32_t value, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    switch (mode_) {
      case 0:
        setCode(status, kNotSupported, kWrite32DirectLine);
        return;
      // Writes in mode 1 are dropped without setting a code.
      case 1:
        return;
      case 2:
        session_->write32(offset, value);
        return;
      default:
        setCode(status, kNotInMode, kWrite32ModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kWrite32Ladder);
  }
}

// ---- interrupts ----

void FpgaSessionTraditional::reserveIrqContext(nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    switch (mode_) {
      // Without a user session, modes 0 and 1 accept the reservation as a no-op.
      case 0:
      case 1:
        return;
      case 2:
        session_->reserveIrqContext();
        return;
      default:
        setCode(status, kNotInMode, kReserveModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kReserveLadder);
  }
}

void FpgaSessionTraditional::unreserveIrqContext(nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return;
  try {
    switch (mode_) {
      case 0:
      case 1:
        return;
      case 2:
        session_->unreserveIrqContext();
        return;
      default:
        setCode(status, kNotInMode, kUnreserveModeLine);
        return;
    }
  } catch (...) {
    catchLadder(status, kUnreserveLadder);
  }
}

uint32_t FpgaSessionTraditional::waitOnIrqs(uint32_t mask, uint32_t timeoutMs, nKXAPALS100::tStatus& status) {
  if (status.isFatal()) return 0;
  try {
    switch (mode_) {
      case 0:
      // Modes 0 and 1 report no IRQs and no timeout.
      case 1:
        return 0;
      case 2: {
        bool timedOut = false;
        const uint32_t asserted = session_->waitOnIrqs(mask, timeoutMs, &timedOut);
        // A timeout adds the positive code, but the asserted bits are still returned.
        if (timedOut) setCode(status, kIrqWaitTimedOut, kWaitTimedOutLine);
        return asserted;
      }
      default:
        setCode(status, kNotInMode, kWaitModeLine);
        return 0;
    }
  } catch (...) {
    catchLadder(status, kWaitLadder);
  }
  return 0;
}

}  // namespace kxzel
