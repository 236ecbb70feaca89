/*
 * Turns a route request's JSON parts (a seeds array, a destinations array and a modifiers object)
 * into a RouteRequest, resolving terminal names to ids through the topography, and writes route
 * results and the handled constraint list back as JSON text. Parsing walks the text with the
 * kxerr_json helpers: FirstKey and NextKey give a key token and a pointer to its value, and
 * ScanValue finds where that value ends. A bad shape raises kxapalerr_invalidParameter with a
 * kxroco_debug detail that a lambda builds only when the error is raised. kConstraintTable feeds
 * both readConstraints and handledConstraintsText, so a constraint added there is both accepted
 * and reported.
 */
#include "module/routing/RouteCalculation.h"

#include <cstring>

#include "families/ErrorSite.h"
#include "module/ModuleCodes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "platform/error/JsonDetail.h"

namespace kxark {

// The table ends at the null name. A match must also have the JSON kind given in the third field,
// and id 1 selects the inversionNeeded field of a seed.
const ConstraintInfo kConstraintTable[] = {{"inversionNeeded", 1, kJsonKindBool}, {nullptr, 0, 0}};

namespace {

// Skips only the four JSON whitespace characters and stops at the terminating NUL.
const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  return p;
}

// {"kxroco_debug": text}
auto debugText(const char* text) {
  // The lambda runs only when an error is raised, so the detail costs nothing on success; text
  // must still be alive then, which string literals are.
  return [text](kxerr_Status& status) { kxerr::detailCursor(status).addString("kxroco_debug", text); };
}

// {"kxroco_debug": {"msg": msg, "json": the caller's text}}
auto debugWithJson(const char* msg, const char* text, size_t length) {
  // Only pointers are captured, so the caller's text must outlive the raise.
  return [msg, text, length](kxerr_Status& status) {
    kxerr::JsonCursor debug = kxerr::detailCursor(status);
    debug.openObject("kxroco_debug").addString("msg", msg);
    addCallerJson(debug.cursor, "json", text, length, &status);
  };
}

// The bytes of a string token, decoded.
std::string decoded(const kxerr_JsonToken& token) {
  // Room for the raw token plus a terminator. If no end pointer comes back, the length is taken up
  // to the first NUL instead.
  std::string text(token.length + 1, '\0');
  char* end = kxerr_jsonCopyDecoded(token.start, token.length, &text[0]);
  text.resize(end != nullptr ? static_cast<size_t>(end - text.data()) : std::strlen(text.c_str()));
  return text;
}

// value points at the constraints member, not past it. Only scalar values are matched against the
// table; objects and arrays are skipped, and so are names the table does not list.
void readConstraints(SeedRecord& seed, const char* value) {
  kxerr_JsonToken key{};
  bool hasKey = false;
  const char* member = kxerr_jsonFirstKey(value, &key, &hasKey);
  while (member != nullptr && hasKey) {
    kxerr_JsonToken item{};
    const char* after = kxerr_jsonScanValue(member, &item);
    // An unscannable value ends the walk quietly, keeping whatever constraints were read so far.
    if (after == nullptr) break;
    if (item.kind == kxerr_jsonKindBool || item.kind == kxerr_jsonKindNumber || item.kind == kxerr_jsonKindString) {
      const std::string name = decoded(key);
      for (const ConstraintInfo* c = kConstraintTable; c->name != nullptr; ++c) {
        if (name != c->name) continue;
        // The kinds must match exactly, e.g. "inversionNeeded": 1 is a number, not a bool, and
        // raises with both kind codes in the detail.
        if (static_cast<uint32_t>(item.kind) != c->type) {
          const uint32_t expected = c->type;
          const uint32_t actual = static_cast<uint32_t>(item.kind);
          const auto detail = [&name, expected, actual](kxerr_Status& status) {
            kxerr::detailCursor(status)
                .openObject("kxroco_debug")
                .addString("msg", "Unexpected constraint type")
                .addString("constraint", name.c_str())
                .addUInt("expected_type", expected)
                .addUInt("actual_type", actual);
          };
          KXHAL_RAISE_WITH(kxapalerr_invalidParameter, detail);
        }
        // Any set flag is stored as 1, so the seed field only ever holds 0 or 1.
        if (c->id == 1) seed.inversionNeeded = item.flag != 0 ? 1 : 0;
      }
      // A constraint the table does not name is not handled here: the framework learns the
      // handled ones from getHandledConstraints and keeps the others to itself.
    }
    member = kxerr_jsonNextKey(after, &key, &hasKey);
  }
}

// Each element must be an object carrying terminal, cost and constraints. srcDeviceToken is
// type-checked but otherwise ignored, and any other key is skipped.
void readSeeds(RouteRequest& request, const TopographyInfo& topography, const char* seeds) {
  for (const char* element = kxerr_jsonFirstElement(seeds); element != nullptr;) {
    kxerr_JsonToken token{};
    const char* after = kxerr_jsonScanValue(element, &token);
    if (after == nullptr || token.kind != kxerr_jsonKindObject)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter, debugText("seed must be an object"));
    // The element's exact text and length go into every debug detail for this seed.
    const char* objectText = skipBlanks(element);
    const size_t objectLength = static_cast<size_t>(after - objectText);

    // The seed is added zeroed before its fields are read; on a raise the whole local request is
    // discarded anyway.
    request.seeds.push_back(SeedRecord{0, 0, 0, {0, 0, 0}});
    SeedRecord& seed = request.seeds.back();
    bool haveTerminal = false;
    bool haveCost = false;
    bool haveConstraints = false;
    kxerr_JsonToken key{};
    bool hasKey = false;
    const char* member = kxerr_jsonFirstKey(objectText, &key, &hasKey);
    while (member != nullptr && hasKey) {
      kxerr_JsonToken item{};
      const char* memberEnd = kxerr_jsonScanValue(member, &item);
      if (memberEnd == nullptr) break;
      if (kxerr_jsonKeyEquals(key.start, key.length, "terminal")) {
        if (item.kind != kxerr_jsonKindString)
          KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                           debugWithJson("terminal name must be a string", objectText, objectLength));
        const std::string name = decoded(item);
        seed.terminalId = terminalIdByName(topography, name.data(), name.size());
        haveTerminal = true;
      } else if (kxerr_jsonKeyEquals(key.start, key.length, "srcDeviceToken")) {
        if (item.kind != kxerr_jsonKindString)
          KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                           debugWithJson("srcDeviceToken name must be a string", objectText, objectLength));
      } else if (kxerr_jsonKeyEquals(key.start, key.length, "cost")) {
        if (item.kind != kxerr_jsonKindNumber)
          KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                           debugWithJson("cost must be a number", objectText, objectLength));
        // The library helper converts the token's text; a non-number was already rejected above.
        seed.cost = kxerr_jsonTokenToUInt(&item);
        haveCost = true;
      } else if (kxerr_jsonKeyEquals(key.start, key.length, "constraints")) {
        // Any kind counts as present, but only an object is read, e.g. "constraints": null passes
        // with no constraints set.
        if (item.kind == kxerr_jsonKindObject) readConstraints(seed, member);
        haveConstraints = true;
      }
      member = kxerr_jsonNextKey(memberEnd, &key, &hasKey);
    }
    // The checks run after the whole object, so keys may come in any order; for a repeated key the
    // last one wins.
    if (!haveTerminal)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugWithJson("terminal field missing", objectText, objectLength));
    if (!haveCost)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugWithJson("cost field missing or invalid", objectText, objectLength));
    if (!haveConstraints)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugWithJson("constraints field missing", objectText, objectLength));
    element = kxerr_jsonNextElement(after);
  }
}

void readDestinations(RouteRequest& request, const TopographyInfo& topography, const char* destinations) {
  for (const char* element = kxerr_jsonFirstElement(destinations); element != nullptr;) {
    kxerr_JsonToken token{};
    const char* after = kxerr_jsonScanValue(element, &token);
    // Every element must be a string; the debug detail carries the whole destinations text, since
    // an element has no length of its own here.
    if (after == nullptr || token.kind != kxerr_jsonKindString)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugWithJson("Terminals must be strings", destinations, std::strlen(destinations)));
    const std::string name = decoded(token);
    request.destinations.push_back(terminalIdByName(topography, name.data(), name.size()));
    element = kxerr_jsonNextElement(after);
  }
}

// A bool calculateIgnoresReservations sets or clears the flag, and a later one, even in another
// group, overrides an earlier one. Any other bool or string is an unknown modifier: in the
// required group it marks the request unsatisfiable, in the optional group it is ignored. Other
// kinds raise only in the required group.
void readModifierGroup(RouteRequest& request, const char* group, bool required) {
  kxerr_JsonToken key{};
  bool hasKey = false;
  const char* member = kxerr_jsonFirstKey(group, &key, &hasKey);
  while (member != nullptr && hasKey) {
    kxerr_JsonToken item{};
    const char* after = kxerr_jsonScanValue(member, &item);
    if (after == nullptr) break;
    if (item.kind == kxerr_jsonKindBool && kxerr_jsonKeyEquals(key.start, key.length, "calculateIgnoresReservations")) {
      if (item.flag != 0)
        request.flags |= kCalculateIgnoresReservations;
      else
        request.flags &= ~kCalculateIgnoresReservations;
    } else if (item.kind == kxerr_jsonKindBool || item.kind == kxerr_jsonKindString) {
      // Unknown: a required one cannot be honoured, an optional one is left out.
      if (required) request.unsatisfiable = true;
    } else if (required) {
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugText("Required route modifier has unrecognized type"));
    }
    member = kxerr_jsonNextKey(after, &key, &hasKey);
  }
}

void readModifiers(RouteRequest& request, const char* modifiers) {
  kxerr_JsonToken key{};
  bool hasKey = false;
  const char* member = kxerr_jsonFirstKey(modifiers, &key, &hasKey);
  while (member != nullptr && hasKey) {
    kxerr_JsonToken item{};
    const char* after = kxerr_jsonScanValue(member, &item);
    // Every member must be an object, even one with a name other than required or optional, which
    // is then skipped.
    if (after == nullptr || item.kind != kxerr_jsonKindObject)
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter,
                       debugWithJson("modifiers type must be object", modifiers, std::strlen(modifiers)));
    if (kxerr_jsonKeyEquals(key.start, key.length, "required"))
      readModifierGroup(request, member, true);
    else if (kxerr_jsonKeyEquals(key.start, key.length, "optional"))
      readModifierGroup(request, member, false);
    member = kxerr_jsonNextKey(after, &key, &hasKey);
  }
}

}  // namespace

// Null parts are skipped, leaving their parts of the request empty; the order is seeds,
// destinations, then modifiers.
RouteRequest parseRouteRequest(const TopographyInfo& topography, const char* seeds, const char* destinations,
                               const char* modifiers) {
  RouteRequest request;
  if (seeds != nullptr) readSeeds(request, topography, seeds);
  if (destinations != nullptr) readDestinations(request, topography, destinations);
  if (modifiers != nullptr) readModifiers(request, modifiers);
  return request;
}

void appendJsonString(std::string& out, const char* text) {
  // Null is written as "".
  if (text == nullptr) text = "";
  out += '"';
  const size_t start = out.size();
  // Reserves the escaped length plus one byte for the terminator the writer adds, then trims to
  // the returned end, e.g. a"b becomes "a\"b".
  out.resize(start + kxerr_jsonEscapedLength(text) + 1);
  char* end = kxerr_jsonWriteEscaped(&out[start], text);
  out.resize(static_cast<size_t>(end - out.data()));
  out += '"';
}

uint64_t handOutSize(const std::string& text) {
  // Gives the smallest power of two, at least 256, that holds the text and its terminator: 255
  // characters need 256, which stays 256; 300 characters need 301, which grows to 512.
  uint64_t size = 256;
  while (size < text.size() + 1) size *= 2;
  return size;
}

std::string routeListText(const TopographyInfo& topography, const std::vector<RouteResultRecord>& results) {
  // Each result becomes an object such as
  // {"ticket":3,"destination":"T1","cost":5,"indexOfStartingSeed":0,"constraints":{}}, separated
  // by commas.
  std::string out = "[";
  for (size_t i = 0; i < results.size(); ++i) {
    const RouteResultRecord& r = results[i];
    if (i != 0) out += ',';
    out += "{\"ticket\":" + std::to_string(r.ticket) + ",\"destination\":";
    appendJsonString(out, terminalNameById(topography, r.destinationId));
    out += ",\"cost\":" + std::to_string(r.cost) + ",\"indexOfStartingSeed\":" + std::to_string(r.startingSeed);
    // inversionNeeded is the only constraint reported, and only when it is set.
    out += r.inversionNeeded != 0 ? ",\"constraints\":{\"inversionNeeded\":true}}" : ",\"constraints\":{}}";
  }
  out += ']';
  return out;
}

// With the current table this gives ["inversionNeeded"].
std::string handledConstraintsText() {
  std::string out = "[";
  for (const ConstraintInfo* c = kConstraintTable; c->name != nullptr; ++c) {
    if (c != kConstraintTable) out += ',';
    appendJsonString(out, c->name);
  }
  out += ']';
  return out;
}

// Copies length bytes first, so text need not be NUL-terminated. When one whole value parses with
// only blanks after it, the text is added raw, e.g. {"a":1}; otherwise, e.g. {"a":1} x, it is
// added as an escaped string. The grow callback lets the writer enlarge the status detail buffer.
char* addCallerJson(char* cursor, const char* key, const char* text, size_t length, void* statusContext) {
  const kxerr_JsonGrowCallback grow{&kxerr_statusGrowCallback, statusContext};
  const std::string owned(text != nullptr ? text : "", text != nullptr ? length : 0);
  kxerr_JsonToken token{};
  const char* after = kxerr_jsonScanValue(owned.c_str(), &token);
  if (after != nullptr && *skipBlanks(after) == '\0') return kxerr_jsonAddRaw(cursor, key, owned.c_str(), grow);
  return kxerr_jsonAddString(cursor, key, owned.c_str(), grow);
}

}  // namespace kxark
