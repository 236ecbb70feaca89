// Model of the driver's RF platform interface (0x42) for the simulated driver: the module's
// parts with serial numbers, revisions and firmware revisions, sensors, flash partitions
// with sequence numbers, self-test results and the firmware-update reservation. The model
// registers its handlers on a live SimDriver when it is built; its state is shared with the
// handlers, so the model may go before the driver. Caller buffers are read and written
// through the addresses in the request blocks, as the kernel driver does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Codes the model answers with (the model's own choice).
constexpr int32_t kSimRfUnknown = -52006;        // part, partition, sensor or module index unknown
constexpr int32_t kSimRfNoRoom = -52019;         // a partition longer than the caller's buffer
constexpr int32_t kSimRfStaleSequence = -52013;  // a write or delete with an old sequence number

// One part as the driver lists it, with what the model answers for it.
struct SimRfPart {
  uint64_t pid = 0;
  uint8_t index = 0;
  uint8_t hasFlash = 0;
  uint64_t parentPid = 0;
  uint8_t parentIndex = 0;
  uint64_t serialNumber = 0;
  uint32_t serialPrefix = 0;  // up to four characters, most significant byte first
  int32_t selfTestCode = 0;
  uint32_t siloVariant = 0;
};

// Interface 0x42.
//  - getModuleList writes at most size / 32 descriptors and reports the number of parts (or
//    the overridden count of a faulty driver).
//  - Parts are found by pid and index; an unknown part gives kSimRfUnknown.
//  - Partitions live per part: readPartition reports the length and sequence number on
//    every path; with a buffer too small it copies nothing and answers kSimRfNoRoom; an
//    absent partition reads as length 0 with sequence number 0 and kSimRfUnknown.
//    writePartition and deletePartition need the current sequence number (0 for an absent
//    partition) and advance it by one.
//  - getPartitionList writes at most size / 4 partition numbers, ascending, and reports the
//    number of partitions (or the overridden count).
//  - readPartitionTable writes {partition, length, sequence} uint32 triples up to the size.
//  - getFlashDeviceInfo answers {number of partitions, total bytes, part index}.
//  - getFirmwareRevision answers the target's {current, oldest}; programFirmwareRevisions
//    sets them to {first, second}.
class SimRfPlatform {
 public:
  explicit SimRfPlatform(SimDriver& driver);

  void setParts(const std::vector<SimRfPart>& parts);
  // The count getModuleList reports instead of the number of parts (a faulty driver);
  // `onSecondCall` applies it only to calls with a buffer.
  void overrideModuleCount(uint32_t count, bool onSecondCall = false);
  // Revision code and driver code of a module index (index 9 is the dot revision).
  void setModuleRevision(uint32_t moduleIndex, uint32_t revision, int32_t code = 0);
  void setModuleInfo(uint32_t moduleIndex, uint32_t partNumber, uint32_t buildOption);
  void setInitializationCode(uint32_t moduleIndex, int32_t code);
  void setSensor(uint32_t sensorId, int32_t raw, int32_t divisor);
  void setPowerConsumption(int32_t milliwatts);
  void setDriverAttribute(uint32_t moduleIndex, uint32_t attribute, uint32_t value);
  void setDriverInterfaceVersion(uint32_t version);
  void setFirmware(uint64_t pid, uint8_t index, uint32_t target, uint32_t current, uint32_t oldest);
  void firmware(uint64_t pid, uint8_t index, uint32_t target, uint32_t& current, uint32_t& oldest) const;
  void setPartition(uint64_t pid, uint8_t index, uint32_t partition, const std::vector<uint8_t>& bytes,
                    uint32_t sequenceNumber);
  bool hasPartition(uint64_t pid, uint8_t index, uint32_t partition) const;
  std::vector<uint8_t> partition(uint64_t pid, uint8_t index, uint32_t partition) const;
  uint32_t sequenceNumber(uint64_t pid, uint8_t index, uint32_t partition) const;
  void overridePartitionCount(uint32_t count);
  // The length readPartition reports with code 0 whatever it copied (a faulty driver).
  void overrideReadLength(uint32_t length);
  // The last sensor argument the driver saw.
  uint32_t lastSensorArgument() const;
  unsigned resetCount() const;
  bool reservedForFirmwareUpdate() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
