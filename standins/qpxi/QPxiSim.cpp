// PXI system query library stand-in: a set of devices placed in chassis and slots by the test,
// handles for sessions and items, containers, and failures written through the caller's status
// record with its own reallocation callback.
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "fpga/discovery/QPxiLibrary.h"
#include "standins/qpxi/QPxiControl.h"

// Gives the entry points default visibility so they are exported from the library that the product
// opens with dlopen.
#define KXQPXISIM_API __attribute__((visibility("default")))

namespace kxqpxisim {
namespace {

// This is what a handle in Model::handles stands for; kxqpxi_getU32Attribute chooses which
// attributes to answer by this kind.
enum class Kind { Session, Chassis, Slot, Device, TriggerBridge };

// One device as addDevice stored it; chassis and slot may be 0xFFFFFFFF, and slotValue answers
// attribute 0x2005 on the slot holding it.
struct DeviceRecord {
  uint32_t bus, device, function, chassis, slot, slotValue;
};

// Records are built by brace initialisation in kind, chassis, slot, device order (for example
// {Kind::Slot, chassis, slot}), so a field inserted before generation would shift every such
// initialiser.
struct ItemRecord {
  Kind kind;
  uint32_t chassis = 0;
  uint32_t slot = 0;
  size_t device = 0;        // index into devices (Device)
  uint32_t generation = 0;  // Session: the invalidation count at its open
};

// All of this state sits behind library()'s lock and is reached through enter() or locked().
struct Model {
  std::vector<DeviceRecord> devices;
  std::map<uint64_t, ItemRecord> handles;
  // Containers have a map of their own, so liveHandles does not count them and kxqpxi_close never
  // removes them.
  std::map<uint64_t, std::vector<ItemRecord>> containers;
  // One counter feeds both item and container handles, so they never share a value; it starts at
  // 0x100 and only grows, leaving 0 free as the failure return.
  uint64_t nextHandle = 0x100;
  // invalidateSessions bumps this count; a session is current while its stored generation equals
  // it.
  uint32_t generation = 0;
  uint32_t opens = 0;
  uint32_t duplicates = 0;
  uint32_t closes = 0;
  std::string text;  // last string attribute handed out
};

kxstandin::Library<Model>& library() {
  static kxstandin::Library<Model> instance;
  return instance;
}

// Writes the code, then the JSON if there is any and a callback exists. The buffer needs size+2
// bytes: a 10-byte detail needs 12, and with capacity 12, bytes 0-9 hold the JSON, byte 10 is
// zeroed and byte 11 becomes 'J'.
void writeStatus(kxerr_Status* status, int32_t code, const std::string& json) {
  if (status == nullptr) return;
  status->code = code;
  // With no callback or an empty detail, only the code changes and the JSON buffer is left as it
  // was.
  if (json.empty() || status->reallocJson == nullptr) return;
  const size_t needed = json.size() + 2;
  // The buffer grows only when too small; if the callback refuses or leaves json null, the code
  // stays written but the detail is dropped.
  if (status->capacity < needed &&
      (!status->reallocJson(status, static_cast<uint32_t>(needed)) || status->json == nullptr))
    return;
  memcpy(status->json, json.data(), json.size());
  // Zeroes from the end of the JSON to the byte before the last; since capacity is at least
  // size+2, at least one zero follows the text.
  memset(status->json + json.size(), 0, status->capacity - 1 - json.size());
  status->json[status->capacity - 1] = 'J';
}

// Fallback detail: entry kxqpxi_close with code -1 gives
// {"kxqpxisim_debug":{"entry":"kxqpxi_close","code":-1}}.
std::string defaultDetail(const std::string& entry, int32_t code) {
  return "{\"kxqpxisim_debug\":{\"entry\":\"" + entry + "\",\"code\":" + std::to_string(code) + "}}";
}

using Entry = kxstandin::Library<Model>::Entry;

// A programmed failure of this call, reported through its status; true when the call must stop.
bool failed(Entry& e, const char* entry, kxerr_Status* status) {
  // Only a programmed failure stops the call here, and then the model is left untouched.
  if (!e.call.failed()) return false;
  const std::string detail = e.call.detail();
  // A programmed detail wins; otherwise the fallback detail names this entry.
  writeStatus(status, e.call.code(), detail.empty() ? defaultDetail(entry, e.call.code()) : detail);
  e.call.finish();
  return true;
}

// Reports one of the library's own codes with the fallback detail and finishes the call with that
// code.
bool fail(Entry& e, const char* entry, int32_t code, kxerr_Status* status) {
  writeStatus(status, code, defaultDetail(entry, code));
  e.call.finish(code);
  return true;
}

// Every open, duplicate and iterator step gets a distinct handle here, each adding one to
// liveHandles until it is closed.
uint64_t give(Model& m, const ItemRecord& item) {
  const uint64_t handle = m.nextHandle++;
  m.handles[handle] = item;
  return handle;
}

// Looks up item handles only; a container handle is never in this map, so passing one where an
// item is expected answers kInvalidHandle.
ItemRecord* find(Model& m, uint64_t handle) {
  const auto found = m.handles.find(handle);
  return found != m.handles.end() ? &found->second : nullptr;
}

// Builds a container's contents for three (item kind, kind) pairs; any other pair gives an empty
// list, not an error.
std::vector<ItemRecord> contained(Model& m, const ItemRecord& item, uint32_t kind) {
  std::vector<ItemRecord> out;
  // Distinct chassis in order of first appearance, skipping 0xFFFFFFFF: devices in chassis 2, 1, 2
  // give [2, 1].
  if (item.kind == Kind::Session && kind == 0) {
    std::set<uint32_t> chassis;
    for (const DeviceRecord& d : m.devices) {
      if (d.chassis != 0xFFFFFFFFu && chassis.insert(d.chassis).second)
        out.push_back({Kind::Chassis, d.chassis});
    }
  } else if (item.kind == Kind::Chassis && kind == 0x1000) {
    // Distinct slots of this chassis; a 0xFFFFFFFF slot is not skipped here.
    std::set<uint32_t> slots;
    for (const DeviceRecord& d : m.devices) {
      if (d.chassis == item.chassis && slots.insert(d.slot).second)
        out.push_back({Kind::Slot, d.chassis, d.slot});
    }
  } else if (item.kind == Kind::Slot && kind == 0x2000) {
    // Each device in this chassis and slot keeps its index, so attribute lookups can reach its
    // DeviceRecord.
    for (size_t i = 0; i < m.devices.size(); ++i) {
      const DeviceRecord& d = m.devices[i];
      if (d.chassis == item.chassis && d.slot == item.slot)
        out.push_back({Kind::Device, d.chassis, d.slot, i});
    }
  }
  return out;
}

}  // namespace

KXQPXISIM_API void reset() { library().reset(); }

KXQPXISIM_API void addDevice(uint32_t bus, uint32_t device, uint32_t function, uint32_t chassis,
                             uint32_t slot, uint32_t slotValue) {
  // A device's index is its position in this list, and Device records keep that index.
  library().locked()->devices.push_back({bus, device, function, chassis, slot, slotValue});
}

// Sessions opened before this call read attribute 0 as 0 and report invalidation; only reset
// lowers the count.
KXQPXISIM_API void invalidateSessions() { ++library().locked()->generation; }
KXQPXISIM_API uint32_t openCount() { return library().locked()->opens; }
KXQPXISIM_API uint32_t duplicateCount() { return library().locked()->duplicates; }
KXQPXISIM_API uint32_t closeCount() { return library().locked()->closes; }
// This counts item handles only, not containers.
KXQPXISIM_API size_t liveHandles() { return library().locked()->handles.size(); }
KXQPXISIM_API kxstandin::Kit& kit() { return library().kit(); }

}  // namespace kxqpxisim

using kxqpxi::PciAddress;
using kxqpxisim::Kind;
using kxqpxisim::library;

extern "C" {

// option is journaled but does not change the outcome.
KXQPXISIM_API uint64_t kxqpxi_openPXISession(uint32_t option, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_openPXISession", {option});
  // The programmed failure is checked first, so it takes precedence over the refused build.
  if (kxqpxisim::failed(e, "kxqpxi_openPXISession", status)) return 0;
#ifdef KXQPXISIM_SESSION_REFUSED
  // In this build every open that gets past a programmed failure returns 0, and opens stays 0.
  kxqpxisim::fail(e, "kxqpxi_openPXISession", kxqpxisim::kSessionRefused, status);
  return 0;
#else
  ++e.model.opens;
  kxqpxisim::ItemRecord session{Kind::Session};
  // Keeps the current generation, so attribute 0 answers 1 until invalidateSessions is called.
  session.generation = e.model.generation;
  return kxqpxisim::give(e.model, session);
#endif
}

KXQPXISIM_API uint64_t kxqpxi_openChassisByNumber(uint64_t session, uint32_t number, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_openChassisByNumber", {session, number});
  if (kxqpxisim::failed(e, "kxqpxi_openChassisByNumber", status)) return 0;
  // Any live item handle passes as the session, and number is not checked against the devices, so
  // a chassis with no devices can be opened.
  if (kxqpxisim::find(e.model, session) == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_openChassisByNumber", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  return kxqpxisim::give(e.model, {Kind::Chassis, number});
}

KXQPXISIM_API uint64_t kxqpxi_openSlotByNumber(uint64_t handle, uint32_t number, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_openSlotByNumber", {handle, number});
  if (kxqpxisim::failed(e, "kxqpxi_openSlotByNumber", status)) return 0;
  const kxqpxisim::ItemRecord* chassis = kxqpxisim::find(e.model, handle);
  if (chassis == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_openSlotByNumber", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  // The slot takes its chassis from whatever item the handle names; a session's record carries
  // chassis 0.
  return kxqpxisim::give(e.model, {Kind::Slot, chassis->chassis, number});
}

KXQPXISIM_API uint64_t kxqpxi_openDeviceByAddr(uint64_t session, const PciAddress* address,
                                               kxerr_Status* status) {
  auto e = library().enter("kxqpxi_openDeviceByAddr",
                           {session, address->domain, address->bus, address->device, address->function});
  if (kxqpxisim::failed(e, "kxqpxi_openDeviceByAddr", status)) return 0;
  if (kxqpxisim::find(e.model, session) == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_openDeviceByAddr", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  for (size_t i = 0; i < e.model.devices.size(); ++i) {
    const kxqpxisim::DeviceRecord& d = e.model.devices[i];
    // Only domain 0 can match, and when two devices share bus, device and function the first one
    // added wins.
    if (address->domain == 0 && d.bus == address->bus && d.device == address->device &&
        d.function == address->function) {
      return kxqpxisim::give(e.model, {Kind::Device, d.chassis, d.slot, i});
    }
  }
  kxqpxisim::fail(e, "kxqpxi_openDeviceByAddr", kxqpxisim::kDeviceNotFound, status);
  return 0;
}

KXQPXISIM_API uint64_t kxqpxi_openContainingItem(uint64_t item, uint32_t kind, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_openContainingItem", {item, kind});
  if (kxqpxisim::failed(e, "kxqpxi_openContainingItem", status)) return 0;
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, item);
  // kind 1 gives the chassis and kind 2 the slot; any other kind, or a session item, is refused
  // with kInvalidHandle.
  if (found == nullptr || found->kind == Kind::Session || (kind != 1 && kind != 2)) {
    kxqpxisim::fail(e, "kxqpxi_openContainingItem", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  const kxqpxisim::ItemRecord record = *found;
  // The new record keeps the item's chassis, slot and device index, so a slot opened from a device
  // answers 0x2008 with that device's slot.
  return kxqpxisim::give(
      e.model, {kind == 1 ? Kind::Chassis : Kind::Slot, record.chassis, record.slot, record.device});
}

KXQPXISIM_API uint32_t kxqpxi_getU32Attribute(uint64_t item, uint32_t attribute, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_getU32Attribute", {item, attribute});
  if (kxqpxisim::failed(e, "kxqpxi_getU32Attribute", status)) return 0;
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, item);
  if (found == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_getU32Attribute", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  const kxqpxisim::ItemRecord r = *found;
  switch (r.kind) {
    case Kind::Session:
      // Answers 1 while no invalidateSessions call has come since the session's open, and 0 after.
      if (attribute == 0) return r.generation == e.model.generation ? 1u : 0u;
      break;
    case Kind::Device: {
      // Indexes the device list with the index saved when the handle was given out.
      const kxqpxisim::DeviceRecord& d = e.model.devices[r.device];
      if (attribute == 0x1000) return d.chassis;
      if (attribute == 0x2008) return d.slot;
      if (attribute == 0x3000) return d.bus;
      if (attribute == 0x3001) return d.device;
      if (attribute == 0x3002) return d.function;
      break;
    }
    case Kind::Slot:
      if (attribute == 0x2008) return r.slot;
      // Answers the slotValue of the first device added to this chassis and slot; a slot opened by
      // number with no device answers 0 with no error.
      if (attribute == 0x2005) {
        for (const kxqpxisim::DeviceRecord& d : e.model.devices) {
          if (d.chassis == r.chassis && d.slot == r.slot) return d.slotValue;
        }
        return 0;
      }
      break;
    case Kind::Chassis:
      if (attribute == 0x1000) return r.chassis;
      break;
    case Kind::TriggerBridge:
      break;
  }
  // Every kind and attribute pair not handled above ends here, including any attribute on a
  // TriggerBridge; the 0 returned is then told apart from a real 0 only through the status.
  kxqpxisim::fail(e, "kxqpxi_getU32Attribute", kxqpxisim::kUnknownAttribute, status);
  return 0;
}

// attribute is journaled but does not change the answer.
KXQPXISIM_API const char* kxqpxi_getStringAttribute(uint64_t item, uint32_t attribute, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_getStringAttribute", {item, attribute});
  if (kxqpxisim::failed(e, "kxqpxi_getStringAttribute", status)) return nullptr;
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, item);
  if (found == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_getStringAttribute", kxqpxisim::kInvalidHandle, status);
    return nullptr;
  }
  // Every item answers its chassis number as "PXI<n>"; the text lives until the next call.
  e.model.text = "PXI" + std::to_string(found->chassis);
  return e.model.text.c_str();
}

KXQPXISIM_API uint64_t kxqpxi_getItemContainer(uint64_t item, uint32_t kind, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_getItemContainer", {item, kind});
  if (kxqpxisim::failed(e, "kxqpxi_getItemContainer", status)) return 0;
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, item);
  if (found == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_getItemContainer", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  // The container draws a handle from the same counter as items but is stored apart, so
  // kxqpxi_destroyItemContainer frees it, not kxqpxi_close.
  const uint64_t container = e.model.nextHandle++;
  // A kind that does not fit the item gives an empty container with no error; the contents are a
  // snapshot, so devices added later do not appear.
  e.model.containers[container] = kxqpxisim::contained(e.model, *found, kind);
  return container;
}

KXQPXISIM_API uint64_t kxqpxi_duplicateItemContainer(uint64_t container, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_duplicateItemContainer", {container});
  if (kxqpxisim::failed(e, "kxqpxi_duplicateItemContainer", status)) return 0;
  const auto found = e.model.containers.find(container);
  if (found == e.model.containers.end()) {
    kxqpxisim::fail(e, "kxqpxi_duplicateItemContainer", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  const uint64_t copy = e.model.nextHandle++;
  // The copy is independent, so destroying either leaves the other intact.
  e.model.containers[copy] = std::vector<kxqpxisim::ItemRecord>(found->second);
  return copy;
}

KXQPXISIM_API uint64_t kxqpxi_ItemIterator_begin(uint64_t container, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_ItemIterator_begin", {container});
  if (kxqpxisim::failed(e, "kxqpxi_ItemIterator_begin", status)) return 0;
  if (e.model.containers.count(container) == 0)
    kxqpxisim::fail(e, "kxqpxi_ItemIterator_begin", kxqpxisim::kInvalidHandle, status);
  // The iterator is a plain index starting at 0; an unknown container also returns 0, and only the
  // status shows the failure.
  return 0;
}

KXQPXISIM_API uint64_t kxqpxi_ItemIterator_end(uint64_t container, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_ItemIterator_end", {container});
  if (kxqpxisim::failed(e, "kxqpxi_ItemIterator_end", status)) return 0;
  const auto found = e.model.containers.find(container);
  if (found == e.model.containers.end()) {
    kxqpxisim::fail(e, "kxqpxi_ItemIterator_end", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  // end is the item count, so a caller steps the index from begin up to this value.
  return found->second.size();
}

KXQPXISIM_API uint64_t kxqpxi_ItemIterator_nextItem(uint64_t container, uint64_t* iterator,
                                                    kxerr_Status* status) {
  auto e = library().enter("kxqpxi_ItemIterator_nextItem", {container, *iterator});
  if (kxqpxisim::failed(e, "kxqpxi_ItemIterator_nextItem", status)) return 0;
  const auto found = e.model.containers.find(container);
  // With a two-item container, begin gives 0 and end gives 2; nextItem returns item 0 and sets
  // *iterator to 1, then returns item 1 and sets it to 2, and a third call fails with
  // kInvalidHandle, leaving *iterator at 2.
  if (found == e.model.containers.end() || *iterator >= found->second.size()) {
    kxqpxisim::fail(e, "kxqpxi_ItemIterator_nextItem", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  const kxqpxisim::ItemRecord item = found->second[(*iterator)++];
  // Each step hands out a fresh item handle, so walking the same container twice gives different
  // handles, each counted by liveHandles until closed.
  return kxqpxisim::give(e.model, item);
}

KXQPXISIM_API void kxqpxi_destroyItemContainer(uint64_t container) {
  // There is no programmed-failure check and no status: an unknown container is ignored, and item
  // handles already taken from it stay live.
  auto e = library().enter("kxqpxi_destroyItemContainer", {container});
  e.model.containers.erase(container);
}

KXQPXISIM_API uint64_t kxqpxi_duplicate(uint64_t item, kxerr_Status* status) {
  auto e = library().enter("kxqpxi_duplicate", {item});
  if (kxqpxisim::failed(e, "kxqpxi_duplicate", status)) return 0;
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, item);
  if (found == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_duplicate", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  // Counted only once the source handle is found.
  ++e.model.duplicates;
  const kxqpxisim::ItemRecord copy = *found;
  return kxqpxisim::give(e.model, copy);
}

KXQPXISIM_API void kxqpxi_close(uint64_t handle) {
  // Counts every call, even for an unknown or already closed handle, and consults no programmed
  // failure; a container handle passed here leaves its container in place.
  auto e = library().enter("kxqpxi_close", {handle});
  ++e.model.closes;
  e.model.handles.erase(handle);
}

KXQPXISIM_API uint32_t kxqpxi_waitForSessionInvalidation(uint64_t session, uint32_t timeout,
                                                         kxerr_Status* status) {
  auto e = library().enter("kxqpxi_waitForSessionInvalidation", {session, timeout});
  if (kxqpxisim::failed(e, "kxqpxi_waitForSessionInvalidation", status)) return 0;
  // Any live item handle is accepted, and timeout is only journaled.
  const kxqpxisim::ItemRecord* found = kxqpxisim::find(e.model, session);
  if (found == nullptr) {
    kxqpxisim::fail(e, "kxqpxi_waitForSessionInvalidation", kxqpxisim::kInvalidHandle, status);
    return 0;
  }
  // Does not block: answers whether the session has been invalidated already.
  return found->generation != e.model.generation ? 1u : 0u;
}

KXQPXISIM_API void kxqpxi_cancelWaitForInvalidation(uint64_t session) {
  // Only journals the call; there is no wait to cancel, since kxqpxi_waitForSessionInvalidation
  // never blocks.
  library().enter("kxqpxi_cancelWaitForInvalidation", {session});
}

}  // extern "C"
