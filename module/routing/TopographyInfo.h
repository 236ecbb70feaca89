// Topographies: the static description of the routable terminals of one FPGA design, and
// the process-wide registry in which the routing adaptor finds the design the driver names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kxark {

// Codes of the routing adaptor that the platform code list does not carry.
constexpr int32_t kxpalerr_badSelector = -50003;
// The driver's answer to a reservation that collides with reserved routes.
constexpr int32_t kRouteReservationConflict = -89137;

constexpr uint32_t kNoBusLine = 0xFFFFFFFFu;

struct TerminalInfo {
  const char* name;  // never NULL
  uint32_t id;       // aliases of a backplane line share its id
  bool isExternal;
  bool isOwned;
  const char* visibility;  // "public", "advanced" or "private"
  const char* busType;     // "PXI_Trig", "PXI_Star" or NULL
  uint32_t busLine;        // kNoBusLine without a bus
  const char* busName;
  bool isAlias;
  const char* canonicalName;  // the own name when no alias
  bool isMaskedOut;
};

struct TopographyInfo {
  const char* name;
  uint64_t terminalCount;
  const TerminalInfo* terminals;
};

// The reference design "topQD4ReferenceFpga" (282 terminals).
extern const TopographyInfo kReferenceTopography;

constexpr uint32_t kMaxTopographies = 32;

// Appends a descriptor; false (nothing registered) when the registry is full.
bool registerTopography(const TopographyInfo* topography);
// The first descriptor registered under exactly this name; throws -50003 when none is.
const TopographyInfo* findTopography(const char* name);

// The attribute tables of the terminal iterator: the field of that exact name, or false
// when the name is not in the table.
bool stringAttribute(const TerminalInfo& terminal, const char* attribute, const char** value);
bool boolAttribute(const TerminalInfo& terminal, const char* attribute, bool* value);
bool u32Attribute(const TerminalInfo& terminal, const char* attribute, uint32_t* value);

// The id of the first terminal whose name equals the given bytes under full case folding;
// 0 when none does.
uint32_t terminalIdByName(const TopographyInfo& topography, const char* name, size_t length);
// The name of the first terminal with this id; NULL when none has it.
const char* terminalNameById(const TopographyInfo& topography, uint32_t id);

}  // namespace kxark
