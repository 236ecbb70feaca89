/*
 * Keeps the routes from one source to a set of destinations, comparing names by case-folded keys
 * built from trimmed, qualified names. setSource and setDestinations only stage the wanted
 * pattern; prepareCommit tears down routes that pattern no longer wants, and commit re-programs
 * cached routes or calculates new ones before recording the staged source as committed. All routes
 * sit in one map ordered by (source key, destination key), so each source's routes form a
 * contiguous run that is walked in step with the equally ordered destination map. Each RouteHandle
 * moves one library route through calculated, reserved and programmed, and releases it on
 * destruction.
 */
#include "module/routing/RouteSetting.h"

#include <vector>

#include "platform/base/CaseFold.h"
#include "platform/error/Exception.h"

namespace rocout {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Routes of one source key start at (key, "") and run while the first member matches.
RouteSetting::RouteMap::iterator firstRouteOf(RouteSetting::RouteMap& routes, const std::string& sourceKey) {
  // The empty string sorts before every other key, so this lands on the first route of sourceKey,
  // or past its run when it has none.
  return routes.lower_bound(RouteSetting::RouteKey(sourceKey, std::string()));
}

bool inRangeOf(const RouteSetting::RouteMap& routes, RouteSetting::RouteMap::iterator it,
               const std::string& sourceKey) {
  return it != routes.end() && it->first.first == sourceKey;
}

// Moves `d` to the first destination not below `key`; true when it names `key`.
bool advanceTo(const TerminalMap& destinations, TerminalMap::const_iterator& d, const std::string& key) {
  while (d != destinations.end() && d->first < key) ++d;
  // d only moves forward, so walking one source's routes in ascending order costs a single pass
  // over the destinations; both maps must order their keys alike.
  return d != destinations.end() && d->first == key;
}

}  // namespace

// ---- RouteAttributesGuard ----

RouteAttributesGuard::RouteAttributesGuard(RoCoSessionInterface& session)
    : session_(session), attributes_(session.RouteAttributes_new()), owned_(true) {}

RouteAttributesGuard::~RouteAttributesGuard() {
  if (!owned_) return;
  try {
    session_.RouteAttributes_destroy(attributes_);
  } catch (...) {
  }
}

void RouteAttributesGuard::setCalculationTargetState(uint32_t state) {
  session_.RouteAttributes_setCalculationTargetState(attributes_, state);
}

// ---- RouteHandle ----

RouteHandle::~RouteHandle() {
  try {
    release();
  } catch (...) {
  }
}

void* RouteHandle::attributes() {
  if (!attributes_) {
    // Kept only once it asks for a programmed route, so a failed set is retried.
    auto guard = std::make_unique<RouteAttributesGuard>(session_);
    guard->setCalculationTargetState(kReserved);
    attributes_ = std::move(guard);
  }
  return attributes_->handle();
}

void RouteHandle::route(const std::string& source, const std::string& destination, int32_t target) {
  // With target state 2 in its attributes the library hands back a programmed route.
  void* attributes = target == kProgrammed ? this->attributes() : nullptr;
  routeId_ = session_.calculateRoute(source.c_str(), destination.c_str(), attributes);
  source_ = source;
  destination_ = destination;
  // A programmed target is reached by the calculation itself through the attributes, so neither
  // reserve nor program follows; target 2 ends calculated, then reserved.
  if (target == kProgrammed) {
    state_ = kProgrammed;
    return;
  }
  state_ = kCalculated;
  if (target == kReserved) reserve();
}

void RouteHandle::reserve() {
  session_.reserveRoute(routeId_);
  state_ = kReserved;
}

void RouteHandle::program() {
  session_.programRoute(routeId_);
  state_ = kProgrammed;
}

void RouteHandle::unprogram() {
  session_.unprogramRoute(routeId_);
  state_ = kReserved;
}

void RouteHandle::unreserve() {
  session_.unreserveRoute(routeId_);
  state_ = kCalculated;
}

void RouteHandle::release() {
  // If destroyRoute throws, id and state are kept, so a later release tries again; a handle in
  // kNone only resets its id.
  if (state_ != kNone) session_.destroyRoute(routeId_);
  routeId_ = 0;
  state_ = kNone;
}

// ---- names ----

std::string trimTerminalText(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string qualifyTerminalName(const std::string& text, const std::string& prefix) {
  std::string trimmed = trimTerminalText(text);
  if (trimmed.empty()) return trimmed;
  // A text longer than three characters, with a leading slash and a second slash, counts as
  // already qualified. Example: prefix dev turns "  out1 " into /dev/out1, while /dev/out1 stays
  // as given.
  if (trimmed.size() > 3 && trimmed[0] == '/' && trimmed.find('/', 1) != std::string::npos) return trimmed;
  return "/" + prefix + "/" + trimmed;
}

uint32_t nextUtf8CodePoint(kxhtl::Utf8Reader& reader) { return reader.nextCodePoint(); }

void appendUtf8(std::string& out, uint32_t codePoint) {
  // UTF-8 by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four;
  // U+00E9 gives 0xC3 0xA9.
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::string foldTerminalName(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  // The reader takes a sequence cut by the end of the text as single bytes, so a
  // truncated name is never read past its end.
  kxhtl::Utf8Reader reader{name.data(), name.data() + name.size()};
  while (!reader.atEnd()) {
    uint32_t folded[3];
    // One code point may fold into several, up to the three slots given; every one that count
    // reports is appended in order.
    const int count = kxhtl::caseFold(nextUtf8CodePoint(reader), folded);
    for (int i = 0; i < count; ++i) appendUtf8(key, folded[i]);
  }
  return key;
}

// ---- RouteSetting ----

RouteSetting::RouteSetting(RoCoSessionInterface& session, std::string terminalPrefix)
    : session_(session), terminalPrefix_(std::move(terminalPrefix)) {}

RouteSetting::~RouteSetting() = default;

void RouteSetting::setSource(const std::string& source) {
  std::string qualified = qualifyTerminalName(source, terminalPrefix_);
  // The key is built from the qualified name, so it matches the keys parseTerminalList builds;
  // both members change only after both values are computed.
  std::string key = foldTerminalName(qualified);
  pendingSource_ = std::move(qualified);
  pendingSourceKey_ = std::move(key);
}

void RouteSetting::setDestinations(const std::string& destinations) {
  destinations_ = parseTerminalList(destinations, terminalPrefix_);
}

TerminalMap RouteSetting::parseTerminalList(const std::string& text, const std::string& prefix) {
  TerminalMap result;
  size_t start = 0;
  // An empty text gives an empty map; a trailing comma yields one empty item, which is skipped.
  // Example: "a, A,,b" with prefix p keeps /p/a and /p/b, since emplace does not replace the entry
  // already holding the key of a.
  while (start <= text.size() && !text.empty()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string qualified = qualifyTerminalName(text.substr(start, comma - start), prefix);
    if (!qualified.empty()) {
      std::string key = foldTerminalName(qualified);
      result.emplace(std::move(key), std::move(qualified));
    }
    start = comma + 1;
  }
  return result;
}

void RouteSetting::teardownRoute(RouteHandle& route) {
  // Calculated and reserved routes are left alone, and no route is released here, so torn-down
  // routes stay in routes_ for commit to reuse.
  if (!route.isProgrammed()) return;
  try {
    route.unprogram();
    route.unreserve();
    session_.resetTerminal(route.destination().c_str(), "default");
  } catch (const kxerr::Exception&) {
    // The route keeps the state of its last successful step.
  }
}

void RouteSetting::clearRoutes() {
  for (auto it = firstRouteOf(routes_, committedSourceKey_); inRangeOf(routes_, it, committedSourceKey_);
       ++it) {
    teardownRoute(*it->second);
  }
}

void RouteSetting::prepareCommit() {
  // With a new source none of the committed routes is wanted, so all of them are torn down.
  if (pendingSourceKey_ != committedSourceKey_) {
    clearRoutes();
    return;
  }
  auto d = destinations_.cbegin();
  for (auto it = firstRouteOf(routes_, committedSourceKey_); inRangeOf(routes_, it, committedSourceKey_);
       ++it) {
    // Only routes whose destination key left the wanted set are torn down; the rest wait for
    // commit.
    if (!advanceTo(destinations_, d, it->first.second)) teardownRoute(*it->second);
  }
}

void RouteSetting::commit() {
  if (pendingSource_.empty()) return;

  // Cached routes that are wanted again are re-programmed without a new calculation.
  std::vector<RouteKey> failed;
  auto d = destinations_.cbegin();
  for (auto it = firstRouteOf(routes_, pendingSourceKey_); inRangeOf(routes_, it, pendingSourceKey_); ++it) {
    RouteHandle& route = *it->second;
    // Unwanted destinations and routes still programmed are skipped; a torn-down route sits at
    // calculated and needs reserve, then program.
    if (!advanceTo(destinations_, d, it->first.second) || route.isProgrammed()) continue;
    try {
      route.reserve();
      route.program();
    } catch (const kxerr::Exception&) {
      failed.push_back(it->first);
    }
  }
  // A route that could not be re-programmed is released and calculated anew below.
  for (const RouteKey& key : failed) routes_.erase(key);

  // it moves forward through the run and stops at the first key not below each destination, which
  // serves both as the match test and as the insertion hint. Example: routes to b and d,
  // destinations a, b, c: a and c get new routes, placed before b and d.
  auto it = firstRouteOf(routes_, pendingSourceKey_);
  for (const auto& destination : destinations_) {
    while (inRangeOf(routes_, it, pendingSourceKey_) && it->first.second < destination.first) ++it;
    if (inRangeOf(routes_, it, pendingSourceKey_) && it->first.second == destination.first) continue;
    auto route = std::make_unique<RouteHandle>(session_);
    // If this throws, the new handle is destroyed and the exception leaves commit before the
    // committed source is updated.
    route->route(pendingSource_, destination.second, RouteHandle::kProgrammed);
    routes_.emplace_hint(it, RouteKey(pendingSourceKey_, destination.first), std::move(route));
  }

  committedSource_ = pendingSource_;
  committedSourceKey_ = pendingSourceKey_;
}

}  // namespace rocout
