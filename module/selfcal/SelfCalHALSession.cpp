/*
 * Runs one module's self-calibration through its outside calibration library. Each session
 * operation first builds the library's key:value argument text, then gets the executor through
 * _getSelfCalThreaded, which on first use loads the library, binds its entry table and runs the
 * library's status check once. SelfCalThreaded posts each entry call to the task queue and waits
 * with the time-out for that kind of call; every posted lambda holds its own copies of its
 * arguments and a shared reference to the table. Negative results are thrown. A self test's
 * returned text is turned into status elaborations and then freed.
 */
#include "module/selfcal/SelfCalHALSession.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "platform/error/JsonDetail.h"

namespace selfcalhal {

namespace {

constexpr int32_t nKXAPALS100_tStatus_kSoftwareFault = static_cast<int32_t>(nKXAPALS100::tStatus::kSoftwareFault);

// Shared between the caller and the posted task, so a task that outlives a timed-out caller writes
// its outputs here and not into the caller's stack; resource is copied so its c_str stays valid
// for the task.
struct SelfTestCall {
  std::string resource;
  int32_t testResult = 0;
  KrStr** textHandle = nullptr;
};

// Raises invalid-parameter with an "argument" member naming the refused key; never returns.
[[noreturn]] void refuseArgument(const char* name) {
  KXHAL_RAISE_WITH(kxapalerr_invalidParameter, [name](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "argument", name);
  });
}

// Appends "key:value,"; the library splits its list at ',' and ':', so those may not occur
// in a value.
void appendPart(std::string& text, const char* key, const std::string& value) {
  // For example, key "LO" with value "lo1" appends "LO:lo1,", while a value of "a,b" or "x:y" is
  // refused before anything is appended.
  if (value.find_first_of(",:") != std::string::npos) refuseArgument(key);
  text.append(key).append(":").append(value).append(",");
}

// Null, empty and "{}" all count as no JSON, so the raw-text fallback in convertSelfTestResult
// still runs on an untouched status.
bool hasJsonText(const kxerr_Status& status) {
  return status.json != nullptr && status.json[0] != '\0' && strcmp(status.json, "{}") != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Executor

SelfCalThreaded::SelfCalThreaded(std::shared_ptr<const EntryTable> table, TaskQueue& queue, SelfCalTimeouts timeouts)
    : table_(std::move(table)), queue_(queue), timeouts_(timeouts) {}

// If waitForCompletion throws on time-out, result() is never read and the completion lives on with
// the task; a late finish then sees the abandoned state and runs the late disposer.
int32_t SelfCalThreaded::run(uint64_t timeoutUs, std::function<int32_t()> call,
                             const std::shared_ptr<CallCompletion>& given) {
  std::shared_ptr<CallCompletion> completion = given ? given : std::make_shared<CallCompletion>();
  queue_.push(TaskHolder(std::make_unique<FunctorTaskWithReturn>(completion, std::move(call))));
  waitForCompletion(*completion, timeoutUs, poll_);
  return completion->result();
}

int32_t SelfCalThreaded::intermediateSelfTest(const std::string& resource, int32_t* testResult, KrStr*** textHandle) {
  // A missing entry returns the unsupported code at once, without posting.
  if (!table_->isIntermediateSelfTestDeviceBound()) return kxapalerr_featureUnsupported;
  auto state = std::make_shared<SelfTestCall>();
  state->resource = resource;
  auto completion = std::make_shared<CallCompletion>();
  // A test that ends after its caller left still hands back a text: release it there.
  completion->setLateDisposer([state] { disposeLStrHandle(state->textHandle); });
  // The outputs are copied back only when run returns normally, which includes a completion that
  // wins the final race against abandon at the deadline.
  const int32_t result = run(
      timeouts_.selfTestUs,
      [table = table_, state] {
        // The table is captured as a shared_ptr, so the entry table outlives a session destroyed
        // while its call is still running.
        return table->intermediateSelfTestDevice(state->resource.c_str(), &state->testResult, &state->textHandle);
      },
      completion);
  *testResult = state->testResult;
  *textHandle = state->textHandle;
  return result;
}

int32_t SelfCalThreaded::selfCalibrate(const std::string& resource, const std::string& argumentText) {
  if (!table_->isSelfCalibrateBound()) return kxapalerr_featureUnsupported;
  // resource and argumentText are captured by value because the caller may leave on time-out while
  // the task still reads them.
  return run(timeouts_.calibrationUs, [table = table_, resource, argumentText] {
    return table->selfCalibrate(resource.c_str(), argumentText.c_str());
  });
}

int32_t SelfCalThreaded::standaloneSelfCalibrate(const std::string& resource, const std::string& argumentText) {
  if (!table_->isStandaloneSelfCalibrateBound()) return kxapalerr_featureUnsupported;
  return run(timeouts_.calibrationUs, [table = table_, resource, argumentText] {
    return table->standaloneSelfCalibrate(resource.c_str(), argumentText.c_str());
  });
}

int32_t SelfCalThreaded::ACQOSelfCalibrateRange(const std::string& resource, const std::string& argumentText,
                                                int64_t value, double d0, double d1, double d2, double d3) {
  if (!table_->isACQOSelfCalibrateRangeBound()) return kxapalerr_featureUnsupported;
  return run(timeouts_.calibrationUs, [table = table_, resource, argumentText, value, d0, d1, d2, d3] {
    return table->ACQOSelfCalibrateRange(resource.c_str(), argumentText.c_str(), value, d0, d1, d2, d3);
  });
}

int32_t SelfCalThreaded::WAVOSelfCalibrateRange(const std::string& resource, const std::string& argumentText,
                                                int64_t value, double d0, double d1, double d2, double d3) {
  if (!table_->isWAVOSelfCalibrateRangeBound()) return kxapalerr_featureUnsupported;
  return run(timeouts_.calibrationUs, [table = table_, resource, argumentText, value, d0, d1, d2, d3] {
    return table->WAVOSelfCalibrateRange(resource.c_str(), argumentText.c_str(), value, d0, d1, d2, d3);
  });
}

int32_t SelfCalThreaded::status() {
  // A library without its status entry cannot be checked: never call through NULL.
  if (!table_->isKRDLLStatusBound()) return kxapalerr_featureUnsupported;
  // The buffer lives in the task's own frame, so a late write lands nowhere the caller holds; the
  // status check uses the shorter self-test time-out.
  return run(timeouts_.selfTestUs, [table = table_] {
    char buffer[256] = {};
    return table->KRDLLStatus(buffer, static_cast<int32_t>(sizeof buffer), nullptr);
  });
}

// ---------------------------------------------------------------------------
// Session

SelfCalHALSession::SelfCalHALSession(std::string resourceName, std::string bitfileName, std::string loResourceName,
                                     std::string calibrationLibraryFile, std::string basebandResourceName,
                                     SelfCalTimeouts timeouts, TaskQueue* queue)
    : resourceName_(std::move(resourceName)),
      bitfileName_(std::move(bitfileName)),
      loResourceName_(std::move(loResourceName)),
      calibrationLibraryFile_(std::move(calibrationLibraryFile)),
      basebandResourceName_(std::move(basebandResourceName)),
      timeouts_(timeouts),
      queue_(queue != nullptr ? queue : &processTaskQueue()) {}

SelfCalHALSession::~SelfCalHALSession() = default;

// Example: bitfile "fw", no LO, BB "bb0", refClock "PXI" gives
// "bitfileName:fw,BB:bb0,refClock:PXI,". Empty LO and BB are left out, but refClock is always
// written, even when empty ("refClock:,").
std::string SelfCalHALSession::buildArgumentText(const std::string& referenceClock) const {
  std::string text;
  appendPart(text, "bitfileName", bitfileName_);
  if (!loResourceName_.empty()) appendPart(text, "LO", loResourceName_);
  if (!basebandResourceName_.empty()) appendPart(text, "BB", basebandResourceName_);
  appendPart(text, "refClock", referenceClock);
  return text;
}

std::string SelfCalHALSession::buildRangeArgumentText(const std::string& referenceClock, bool includeIqRate,
                                                      double iqRate) const {
  // The iqRate value is formatted by snprintf and appended directly, without going through
  // appendPart's check; 125000000 gives "iqRate:125000000,".
  std::string text = buildArgumentText(referenceClock);
  if (includeIqRate) {
    char number[40];
    snprintf(number, sizeof number, "%.16g", iqRate);
    text.append("iqRate:").append(number).append(",");
  }
  return text;
}

SelfCalThreaded& SelfCalHALSession::_getSelfCalThreaded() {
  // After the engine's clean-up every handle this session holds points at unloaded code.
  checkCalibrationLibrariesLoaded();
  // The library handle and the entry table are cached per session, so later operations reuse them
  // without another lookup.
  if (library_ == nullptr) library_ = loadCalibrationLibrary(calibrationLibraryFile_);
  if (!table_) table_ = std::make_shared<const codegen::mqt2selfcalkrdll::SelfCalHAL>(library_);
  if (!executor_) {
    // The check is made once: a failed check leaves the executor for the next call.
    executor_ = std::make_unique<SelfCalThreaded>(table_, *queue_, timeouts_);
    // A nonzero status, including the unsupported code when the status entry is missing, is raised
    // as a software fault; a time-out of the status check throws from run instead.
    if (executor_->status() != 0) KXHAL_RAISE(nKXAPALS100_tStatus_kSoftwareFault);
  }
  return *executor_;
}

void SelfCalHALSession::intermediateSelfTestDevice(kxerr_Status* status) {
  // A null status is refused before any library is loaded.
  if (status == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  int32_t testResult = 0;
  KrStr** textHandle = nullptr;
  const int32_t result = _getSelfCalThreaded().intermediateSelfTest(resourceName_, &testResult, &textHandle);
  // The raw test result goes in first; convertSelfTestResult can then enter a negative call result
  // by precedence.
  status->code = testResult;
  // If the conversion throws, the text handle is still freed, and any error from freeing it is
  // swallowed so that the original exception is the one rethrown.
  try {
    convertSelfTestResult(result, textHandle, status);
  } catch (...) {
    try {
      disposeLStrHandle(textHandle);
    } catch (...) {
    }
    throw;
  }
  disposeLStrHandle(textHandle);
}

void SelfCalHALSession::convertSelfTestResult(int32_t result, KrStr** textHandle, kxerr_Status* status) {
  if (status == nullptr) KXHAL_RAISE(kxapalerr_softwareFaultAPALInternalUseOnly);
  // Without a text, a negative result is thrown; otherwise the status keeps only the test result
  // as its code.
  if (textHandle == nullptr || *textHandle == nullptr) {
    if (result < 0) kxerr::throwAtSite(result, KXHAL_SITE(retCode));
    return;
  }
  const KrStr* text = *textHandle;
  // A negative count is clamped to 0, so it cannot turn into a huge size_t length.
  const size_t length = text->cnt > 0 ? static_cast<size_t>(text->cnt) : 0;
  // A failing test keeps its failure even when it also sends a text: the code enters the
  // status by precedence (an error already there stays), before the text is added.
  if (result < 0) kxerr_setCode(status, result);

  // Parsing is bounded by the count, because the text is counted rather than NUL-terminated. The
  // expected shape is a list in the root's first member whose entries each start with two strings:
  // {"r":[["Temp","ok"]]} adds "Temp: ok" followed by an empty element. Entries without two
  // leading strings are skipped, and text that does not parse adds nothing here.
  if (cJSON* root = cJSON_ParseWithLength(text->str, length)) {
    kxerr::JsonCursor items = kxmxl::openTranslatorOrderedData(*status, kxmxl::kTranslatorKx7402Hal);
    const cJSON* list = root->child;
    for (const cJSON* entry = list != nullptr ? list->child : nullptr; entry != nullptr; entry = entry->next) {
      const cJSON* first = entry->child;
      const cJSON* second = first != nullptr ? first->next : nullptr;
      if (!cJSON_IsString(first) || !cJSON_IsString(second)) continue;
      items.addElaboration(first->valuestring)
          .addElaboration(": ")
          .addElaboration(second->valuestring)
          .addEmpty();
    }
    cJSON_Delete(root);
  }
  // A failing result that left no JSON in the status gets the whole raw text as one elaboration,
  // so the library's message is never dropped.
  if (result < 0 && !hasJsonText(*status)) {
    const std::string whole(text->str, length);
    kxmxl::openTranslatorOrderedData(*status, kxmxl::kTranslatorKx7402Hal).addElaboration(whole.c_str());
  }
}

int32_t SelfCalHALSession::selfCalibrate(const std::string& referenceClock) {
  // The argument text is built before the library is touched, so a refused value raises -52005
  // without loading anything.
  const std::string text = buildArgumentText(referenceClock);
  const int32_t result = _getSelfCalThreaded().selfCalibrate(resourceName_, text);
  // Only negative results are thrown; zero and positive results are returned to the caller.
  if (result < 0) kxerr::throwAtSite(result, KXHAL_SITE(retCode));
  return result;
}

int32_t SelfCalHALSession::standaloneSelfCalibrate() {
  // With an empty reference clock, the text still ends in "refClock:,".
  const std::string text = buildArgumentText(std::string());
  const int32_t result = _getSelfCalThreaded().standaloneSelfCalibrate(resourceName_, text);
  if (result < 0) kxerr::throwAtSite(result, KXHAL_SITE(retCode));
  return result;
}

int32_t SelfCalHALSession::ACQO_SelfCalibrateRange(const std::string& referenceClock, int64_t value,
                                                   bool includeIqRate, double d0, double d1, double d2, double d3,
                                                   double iqRate) {
  // The same order as selfCalibrate: build and check the text, run on the queue, then throw a
  // negative result.
  const std::string text = buildRangeArgumentText(referenceClock, includeIqRate, iqRate);
  const int32_t result = _getSelfCalThreaded().ACQOSelfCalibrateRange(resourceName_, text, value, d0, d1, d2, d3);
  if (result < 0) kxerr::throwAtSite(result, KXHAL_SITE(retCode));
  return result;
}

int32_t SelfCalHALSession::WAVO_SelfCalibrateRange(const std::string& referenceClock, int64_t value,
                                                   bool includeIqRate, double d0, double d1, double d2, double d3,
                                                   double iqRate) {
  const std::string text = buildRangeArgumentText(referenceClock, includeIqRate, iqRate);
  const int32_t result = _getSelfCalThreaded().WAVOSelfCalibrateRange(resourceName_, text, value, d0, d1, d2, d3);
  if (result < 0) kxerr::throwAtSite(result, KXHAL_SITE(retCode));
  return result;
}

}  // namespace selfcalhal
