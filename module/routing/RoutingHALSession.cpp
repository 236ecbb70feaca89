/*
 * Gives one subsystem of a device a route setting for each of its fixed import and export
 * terminals, plus any internal routes, all working through the routing-control session it owns.
 * The constructor picks the subsystem's id lists from the instance text. It creates each setting
 * with one end fixed to the terminal's name, and builds the id-to-name table for all ids. Callers
 * fill in the other end through the deploy methods. sendMessage then either prepares and commits
 * every setting, or clears them, resets the device and puts its PFI terminals back to "default".
 */
#include "module/routing/RoutingHALSession.h"

#include <iterator>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace routinghal {

// Ids 1 to 42, each once; iterating the map goes by ascending id. The constructor looks names up
// here for the subsystem's own ids, and buildTerminalMaps turns every row into a full terminal
// name.
const std::map<uint32_t, std::string> kTerminalIDToTerminalNameMap = {
    {1, "StartTrigger"},
    {2, "ReferenceTrigger"},
    {3, "RecordAdvanceTrigger"},
    {4, "TimerStartTrigger"},
    {5, "SyncPulseDestination"},
    {6, "SyncPulseSource"},
    {7, "Mesh"},
    {8, "UserSource0"},
    {9, "UserSource1"},
    {10, "UserSource2"},
    {11, "UserSource3"},
    {12, "UserSource4"},
    {13, "UserSource5"},
    {14, "UserSource6"},
    {15, "UserSource7"},
    {16, "UserDestination0"},
    {17, "UserDestination1"},
    {18, "UserDestination2"},
    {19, "UserDestination3"},
    {20, "UserDestination4"},
    {21, "UserDestination5"},
    {22, "UserDestination6"},
    {23, "UserDestination7"},
    {24, "ScriptTrigger0"},
    {25, "ScriptTrigger1"},
    {26, "ScriptTrigger2"},
    {27, "ScriptTrigger3"},
    {28, "Marker0Event"},
    {29, "Marker1Event"},
    {30, "Marker2Event"},
    {31, "Marker3Event"},
    {32, "ConfigurationListStepTrigger"},
    {33, "ConfigurationListTrigger1"},
    {34, "ConfigurationSettledEvent"},
    {35, "ConfigurationListEvent1"},
    {36, "ReadyForStartEvent"},
    {37, "ReadyForReferenceEvent"},
    {38, "ReadyForAdvanceEvent"},
    {39, "EndOfRecordEvent"},
    {40, "StartedEvent"},
    {41, "DoneEvent"},
    {42, "TxBlank"},
};

namespace {

// Terminal ids of each subsystem, walked in this order.
constexpr uint32_t kAiImport[] = {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22, 23, 32, 33};
constexpr uint32_t kAiExport[] = {1,  2,  3,  6,  7,  8,  9,  10, 11, 12, 13,
                                  14, 15, 32, 33, 34, 35, 36, 37, 38, 39, 41};
constexpr uint32_t kAoImport[] = {1, 5, 4, 32, 33, 24, 25, 26, 27};
constexpr uint32_t kAoExport[] = {1, 6, 7, 32, 33, 34, 35, 24, 25, 26, 27, 28, 29, 30, 31, 40, 41, 42};
// Pins each list's length, so adding or removing an id also needs the count changed here.
static_assert(sizeof(kAiImport) / sizeof(uint32_t) == 15 && sizeof(kAiExport) / sizeof(uint32_t) == 22 &&
                  sizeof(kAoImport) / sizeof(uint32_t) == 9 && sizeof(kAoExport) / sizeof(uint32_t) == 18,
              "terminal lists of the subsystems");

// A view of one of the arrays above; it stays {nullptr, 0} until the constructor picks a
// subsystem.
struct TerminalList {
  const uint32_t* ids;
  size_t count;
};

// Adds one string member after the site's members.
auto member(const char* key, const char* value) {
  // Captures the two pointers only, so both strings must still exist when the status is filled in;
  // every call in this file passes literals.
  return [key, value](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), key, value);
  };
}

}  // namespace

RoutingHALSession::RoutingHALSession(const std::string& deviceName, const std::string& subsystemInstance,
                                     std::unique_ptr<rocout::RoCoSessionInterface> rocoSession)
    : deviceName_(deviceName),
      subsystemInstance_(subsystemInstance),
      terminalPrefix_(deviceName + subsystemInstance),
      roco_(std::move(rocoSession)) {
  TerminalList imports{};
  TerminalList exports{};
  // substr on a shorter text returns all of it, so "/a" matches neither branch and raises. Any
  // instance starting with "/ai" or "/ao" is accepted, e.g. "/ai0" gives "/ai".
  const std::string kind = subsystemInstance_.substr(0, 3);
  if (kind == "/ai") {
    imports = {kAiImport, std::size(kAiImport)};
    exports = {kAiExport, std::size(kAiExport)};
  } else if (kind == "/ao") {
    imports = {kAoImport, std::size(kAoImport)};
    exports = {kAoExport, std::size(kAoExport)};
  } else {
    // All members are constructed by now, so roco_ is destroyed as the throw unwinds and the
    // session given in is not leaked.
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member("RoutingHALSession", "invalid subsystem instance"));
  }

  // An import terminal is the destination of the route whose source the caller picks; an
  // export terminal is the source of routes to the destinations the caller picks.
  const auto addSettings = [this](std::map<uint32_t, rocout::RouteSetting>& settings,
                                  const TerminalList& list, const char* key,
                                  void (rocout::RouteSetting::*assign)(const std::string&)) {
    for (size_t i = 0; i < list.count; ++i) {
      const uint32_t id = list.ids[i];
      // try_emplace builds a RouteSetting from the session and prefix only when the id is new. A
      // second entry for the same id leaves added.second false and raises.
      auto added = settings.try_emplace(id, *roco_, terminalPrefix_);
      if (!added.second) KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member(key, "repeated terminal ID"));
      // An id with no row in the table raises even though its setting was already inserted; the
      // whole constructor fails with it.
      const auto name = kTerminalIDToTerminalNameMap.find(id);
      if (name == kTerminalIDToTerminalNameMap.end()) {
        KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                         member(key, "terminal ID not in kTerminalIDToTerminalNameMap"));
      }
      (added.first->second.*assign)(name->second);
    }
  };
  // An import setting gets the terminal's name as its destination. For example, id 1 routes to the
  // "StartTrigger" text, and deployImportSignal later supplies the source.
  addSettings(importSettings_, imports, "importTerminals", &rocout::RouteSetting::setDestinations);
  // An export setting gets the terminal's name as its source; deployExportSignal later supplies
  // the destinations.
  addSettings(exportSettings_, exports, "exportTerminals", &rocout::RouteSetting::setSource);
  // Covers all 42 ids, not only the subsystem's, so getTerminalName answers for terminals this
  // subsystem has no setting for.
  buildTerminalMaps();
}

RoutingHALSession::~RoutingHALSession() = default;

void RoutingHALSession::buildTerminalMaps() {
  for (const auto& row : kTerminalIDToTerminalNameMap) {
    // Example: device "Dev1" and instance "/ai0" give the prefix "Dev1/ai0", so id 1 becomes
    // "/Dev1/ai0/" followed by the trimmed "StartTrigger".
    const std::string name = "/" + terminalPrefix_ + "/" + rocout::trimTerminalText(row.second);
    if (!terminalNames_.emplace(row.first, name).second) {
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       member("kTerminalIDToTerminalNameMap", "repeated terminal ID"));
    }
  }
}

// Only the two message values act; any other raises before any setting is touched.
void RoutingHALSession::sendMessage(uint32_t message) {
  if (message == kMessageApply) {
    apply();
  } else if (message == kMessageReset) {
    reset();
  } else {
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member("message", "invalid message value"));
  }
}

// Two passes: every prepareCommit, in the order imports, exports, internals, runs before any
// commit. A failing prepare therefore throws while nothing has been committed yet.
void RoutingHALSession::apply() {
  for (auto& setting : importSettings_) setting.second.prepareCommit();
  for (auto& setting : exportSettings_) setting.second.prepareCommit();
  for (auto& setting : internalSettings_) setting.second->prepareCommit();
  for (auto& setting : importSettings_) setting.second.commit();
  for (auto& setting : exportSettings_) setting.second.commit();
  for (auto& setting : internalSettings_) setting.second->commit();
}

void RoutingHALSession::reset() {
  try {
    // Import and export settings stay, so their fixed ends survive; only their routes are cleared.
    for (auto& setting : importSettings_) setting.second.clearRoutes();
    for (auto& setting : exportSettings_) setting.second.clearRoutes();
    for (auto& setting : internalSettings_) setting.second->clearRoutes();
    // Internal routes are dropped outright, so later deployInternalSignal calls start from none.
    internalSettings_.clear();

    // The device reset is initiated and completed in that order, after every route has been
    // cleared.
    roco_->initiateDeviceReset(deviceName_.c_str());
    roco_->completeDeviceReset(deviceName_.c_str());
    // Gathered only on the first reset that gets this far, then reused; a throw while gathering
    // leaves the flag false so the next reset tries again.
    if (!pfiTerminalsGathered_) gatherPfiTerminals();
    for (const std::string& terminal : pfiTerminals_) roco_->resetTerminal(terminal.c_str(), "default");
  } catch (const kxerr::ExceptionBase& e) {
    // This code ends the reset quietly wherever it arose, which skips any steps still left; every
    // other error propagates.
    if (e.status.code == kBenignResetCode) return;
    throw;
  }
}

void RoutingHALSession::gatherPfiTerminals() {
  // Gathered aside and kept only when the whole list was read, so an interrupted
  // gathering never leaves a partial list or duplicates behind.
  std::vector<std::string> gathered;
  {
    // The guard's scope closes before the gathered list is stored.
    rocout::TerminalContainerGuard container(*roco_, deviceName_.c_str(), {});
    void* iterator = roco_->TerminalContainer_begin(container.container());
    while (!roco_->TerminalIterator_isEnd(container.container(), iterator)) {
      const std::string name = rocout::TerminalEntry(*roco_, container.container(), iterator).getName();
      // Prefix test: names shorter than three characters compare unequal. "PFI0" becomes "/" +
      // deviceName_ + "/" + its trimmed text, under the device and not the subsystem prefix.
      if (name.compare(0, 3, "PFI") == 0) {
        gathered.push_back("/" + deviceName_ + "/" + rocout::trimTerminalText(name));
      }
      roco_->TerminalIterator_next(&iterator);
    }
  }
  pfiTerminals_ = std::move(gathered);
  pfiTerminalsGathered_ = true;
}

void RoutingHALSession::deployImportSignal(uint32_t terminalId, const char* source) {
  const auto setting = importSettings_.find(terminalId);
  if (setting == importSettings_.end())
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member("terminal", "invalid terminal ID"));
  // The id is checked first, so an unknown id reports the terminal error even when source is also
  // NULL.
  if (source == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  setting->second.setSource(source);
}

void RoutingHALSession::deployExportSignal(uint32_t terminalId, const char* destinations) {
  const auto setting = exportSettings_.find(terminalId);
  if (setting == exportSettings_.end())
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member("terminal", "invalid terminal ID"));
  if (destinations == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  setting->second.setDestinations(destinations);
}

void RoutingHALSession::deployInternalSignal(const char* source, const char* destinations) {
  if (source == nullptr || destinations == nullptr) KXHAL_RAISE(kxapalerr_invalidParameter);
  std::pair<std::string, std::string> key(source, destinations);
  // The same source and destinations pair is kept once; a repeat adds nothing and raises nothing.
  if (internalSettings_.count(key) != 0) return;
  auto setting = std::make_unique<rocout::RouteSetting>(*roco_, terminalPrefix_);
  setting->setSource(key.first);
  setting->setDestinations(key.second);
  // Inserted only after both ends were set, so a throw from either setter leaves no half-built
  // entry in the map.
  internalSettings_.emplace(std::move(key), std::move(setting));
}

const char* RoutingHALSession::getTerminalName(uint32_t terminalId) {
  const auto name = terminalNames_.find(terminalId);
  if (name == terminalNames_.end())
    KXHAL_RAISE_WITH(kxapalerr_invalidParameter, member("terminal", "invalid terminal ID"));
  // The pointer stays valid while the session lives, since nothing shown changes terminalNames_
  // after construction.
  return name->second.c_str();
}

}  // namespace routinghal
