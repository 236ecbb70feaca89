// Sensor names of the RF platform's temperature readings and the conversions of the
// driver's raw values.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace rfplat {

// Sensor name (exact, case-sensitive) to driver sensor id; built once per process.
const std::unordered_map<std::string, int32_t>& sensorIdTable();

// Rows of the table in order, for callers that need to see them all.
struct SensorRow {
  const char* name;
  int32_t id;
};
const SensorRow* sensorRows(size_t* count);

}  // namespace rfplat

namespace kx7402hal {

using SensorConversion = double (*)(int32_t raw, int32_t divisor, uint32_t argument);

// raw / divisor; 0.0 for a zero divisor.
double convertQuotient(int32_t raw, int32_t divisor, uint32_t argument);
// (raw * 1005.025 / 65536 - argument * 0.849) / divisor; 0.0 for a zero divisor.
double convertScaledOffset(int32_t raw, int32_t divisor, uint32_t argument);

struct SensorEntry {
  SensorConversion convert;
  int32_t sensorId;
};

}  // namespace kx7402hal
