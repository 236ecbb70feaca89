// Translation between the routing-control framework's JSON texts and the binary blocks of
// the driver's route calculation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module/routing/TopographyInfo.h"

namespace kxark {

// JSON value kinds as the error details name them.
constexpr uint32_t kJsonKindBool = 2;
constexpr uint32_t kJsonKindNumber = 3;
constexpr uint32_t kJsonKindString = 4;

struct ConstraintInfo {
  const char* name;  // NULL ends the table
  uint32_t id;
  uint32_t type;
};
extern const ConstraintInfo kConstraintTable[];

struct SeedRecord {
  uint32_t terminalId;
  uint32_t cost;
  uint8_t inversionNeeded;
  uint8_t unused[3];
};
static_assert(sizeof(SeedRecord) == 12, "seed record size");
static_assert(offsetof(SeedRecord, cost) == 4, "seed cost offset");
static_assert(offsetof(SeedRecord, inversionNeeded) == 8, "seed inversion offset");

struct RouteResultRecord {
  uint32_t ticket;
  uint32_t destinationId;
  uint32_t cost;
  uint32_t startingSeed;
  uint8_t inversionNeeded;
  uint8_t unused[3];
};
static_assert(sizeof(RouteResultRecord) == 20, "result record size");
static_assert(offsetof(RouteResultRecord, destinationId) == 4, "result destination offset");
static_assert(offsetof(RouteResultRecord, cost) == 8, "result cost offset");
static_assert(offsetof(RouteResultRecord, startingSeed) == 12, "result seed offset");
static_assert(offsetof(RouteResultRecord, inversionNeeded) == 16, "result inversion offset");

// Modifier flag bits of the request.
constexpr uint32_t kCalculateIgnoresReservations = 1u;
// Result records prepared per destination.
constexpr uint32_t kResultsPerDestination = 2;

struct RouteRequest {
  std::vector<SeedRecord> seeds;
  std::vector<uint32_t> destinations;
  uint32_t flags = 0;
  bool unsatisfiable = false;
};

// Reads the three texts in order; the first fault throws -52005 with its detail under
// "kxroco_debug". A NULL text, or one that is no array (object for the modifiers), holds
// nothing.
RouteRequest parseRouteRequest(const TopographyInfo& topography, const char* seeds, const char* destinations,
                               const char* modifiers);

// The JSON array of candidate routes, one object per record.
std::string routeListText(const TopographyInfo& topography, const std::vector<RouteResultRecord>& results);
// ["inversionNeeded"]: the names of the constraint table.
std::string handledConstraintsText();

// Text building shared by the adaptor's results.
void appendJsonString(std::string& out, const char* text);
// The size of the block requested for a text: a buffer of 256 bytes doubled until the
// text and its terminator fit.
uint64_t handOutSize(const std::string& text);

// Adds `text` under `key` at the cursor of a JSON detail: as it is when it is one valid
// JSON value, otherwise as a JSON string, so that the detail always stays valid JSON.
char* addCallerJson(char* cursor, const char* key, const char* text, size_t length, void* statusContext);

}  // namespace kxark
