/*
 * A fixed table of sensor names and driver sensor ids, plus two ways of turning a raw reading and
 * its divisor into a value. sensorRows exposes the rows in table order. sensorIdTable turns the
 * same rows into a name-keyed map, built on its first call and shared after that. The kx7402hal
 * conversions have the SensorConversion signature, so a SensorEntry can pair either one with an
 * id.
 */
#include "module/rfplat/TemperatureSensors.h"

namespace rfplat {

namespace {

// Several names share a driver id; ids 18 and 19 belong to the module's own "rf0"/"rf1".
constexpr SensorRow kSensorRows[] = {
    {"rfIn", 1},
    {"rfOut", 2},
    {"rxLo", 1},
    {"txLo", 2},
    {"fpga", 4},
    {"S7XADC", 3},
    {"bc0", 5},
    {"bc1", 6},
    {"bc2", 7},
    {"iqIn", 8},
    {"iqOut", 9},
    {"txMod", 10},
    {"txLo2", 11},
    {"txSig", 12},
    {"rxDemod", 13},
    {"rxLo2", 14},
    {"rxSig", 15},
    {"lo1", 16},
    {"lo1_1", 17},
    {"rf0switch0", 20},
    {"rf0switch1", 21},
    {"rf1switch0", 22},
    {"rf1switch1", 23},
    {"dds0", 24},
    {"dds0LO1", 24},
    {"dds0LO2", 24},
    {"dds1", 25},
    {"dds1LO1", 25},
    {"dds1LO2", 25},
    {"mem", 26},
    {"rxHigh", 27},
    {"rxLow", 28},
    {"rx2", 29},
    {"rx3", 30},
    {"rxLocal", 31},
    {"txHigh", 32},
    {"txLow", 33},
    {"txMixer", 34},
    {"tx3", 35},
    {"txLocal", 36},
    {"conv0", 37},
    {"conv1", 38},
    {"conv2", 73},
    {"conv3", 74},
    {"convFpga0", 39},
    {"convFpga1", 40},
    {"loTxOut", 41},
    {"loTxIn", 42},
    {"loRxIn", 43},
    {"loRxOut", 44},
    {"loLocal", 45},
    {"rf0PnC", 46},
    {"rf1PnC", 47},
    {"rf0Lo", 48},
    {"rf1Lo", 49},
    {"rf0LoTx", 50},
    {"rf1LoTx", 51},
    {"rf0LoRx", 52},
    {"rf1LoRx", 53},
    {"rf0TxInt", 54},
    {"rf1TxInt", 55},
    {"rf0TxExt0", 56},
    {"rf1TxExt0", 57},
    {"rf0TxExt1", 58},
    {"rf1TxExt1", 59},
    {"rf0RxInt", 60},
    {"rf1RxInt", 61},
    {"rf0RxExt0", 62},
    {"rf1RxExt0", 63},
    {"rf0RxExt1", 64},
    {"rf1RxExt1", 65},
    {"rf0L2Int", 66},
    {"rf1L2Int", 67},
    {"rf0L2Ext0", 68},
    {"rf1L2Ext0", 69},
    {"rf0L2Ext1", 70},
    {"rf1L2Ext1", 71},
    {"rmm0Lo", 48},
    {"rmm1Lo", 49},
    {"rmm0LoTx", 50},
    {"rmm1LoTx", 51},
    {"rmm0LoRx", 52},
    {"rmm1LoRx", 53},
    {"rmm0TxInt", 54},
    {"rmm1TxInt", 55},
    {"rmm0TxExt0", 56},
    {"rmm1TxExt0", 57},
    {"rmm0TxExt1", 58},
    {"rmm1TxExt1", 59},
    {"rmm0RxInt", 60},
    {"rmm1RxInt", 61},
    {"rmm0RxExt0", 62},
    {"rmm1RxExt0", 63},
    {"rmm0RxExt1", 64},
    {"rmm1RxExt1", 65},
    {"rmm0L2Int", 66},
    {"rmm1L2Int", 67},
    {"rmm0L2Ext0", 68},
    {"rmm1L2Ext0", 69},
    {"rmm0L2Ext1", 70},
    {"rmm1L2Ext1", 71},
    {"vCal", 72},
    {"auxSwitchTxInt0", 75},
    {"auxSwitchTxInt1", 76},
    {"auxSwitchRxInt0", 77},
    {"auxSwitchRxInt1", 78},
    {"rmm0PnC", 79},
    {"rmm0RfSenA", 80},
    {"rmm0RfSenB", 81},
    {"rmm1RfSenA", 100},
    {"rmm1RfSenB", 101},
    {"rf0G10Fem0SenAInt", 82},
    {"rf0G10Fem0SenBInt", 83},
    {"rf0G10Fem0Detector", 84},
    {"rf0G10Fem0Lna2Pa2", 85},
    {"rf0G10Fem0Rflc2", 86},
    {"rf0G10Fem0Lna1Pa1", 87},
    {"rf0G10Fem0Rflc1", 88},
    {"rf0G10Fem1SenAInt", 89},
    {"rf0G10Fem1SenBInt", 90},
    {"rf0G10Fem1Detector", 91},
    {"rf0G10Fem1Lna2Pa2", 92},
    {"rf0G10Fem1Rflc2", 93},
    {"rf0G10Fem1Lna1Pa1", 94},
    {"rf0G10Fem1Rflc1", 95},
    {"rmm0G10Fem0SenAInt", 82},
    {"rmm0G10Fem0SenBInt", 83},
    {"rmm0G10Fem0Detector", 84},
    {"rmm0G10Fem0Lna2Pa2", 85},
    {"rmm0G10Fem0Rflc2", 86},
    {"rmm0G10Fem0Lna1Pa1", 87},
    {"rmm0G10Fem0Rflc1", 88},
    {"rmm0G10Fem1SenAInt", 89},
    {"rmm0G10Fem1SenBInt", 90},
    {"rmm0G10Fem1Detector", 91},
    {"rmm0G10Fem1Lna2Pa2", 92},
    {"rmm0G10Fem1Rflc2", 93},
    {"rmm0G10Fem1Lna1Pa1", 94},
    {"rmm0G10Fem1Rflc1", 95},
    {"rfdbTx0Det", 96},
    {"rfdbTx0Amp", 97},
    {"rfdbTx1Det", 98},
    {"rfdbTx1Amp", 99},
};
// Guards the row count, so adding or removing a row without updating this number fails to compile.
static_assert(sizeof(kSensorRows) / sizeof(kSensorRows[0]) == 143, "sensor table rows");

}  // namespace

// A null count is allowed and simply skipped; the returned pointer is valid for the whole program
// because the table is a namespace-scope constant.
const SensorRow* sensorRows(size_t* count) {
  if (count != nullptr) *count = sizeof(kSensorRows) / sizeof(kSensorRows[0]);
  return kSensorRows;
}

// A function-local static is initialised once, even under concurrent first calls, so every caller
// gets the same map.
const std::unordered_map<std::string, int32_t>& sensorIdTable() {
  static const std::unordered_map<std::string, int32_t> table = [] {
    std::unordered_map<std::string, int32_t> t;
    // emplace keeps the first row for a name that appears twice; because the current names are
    // unique, every row lands in the map.
    for (const SensorRow& row : kSensorRows) t.emplace(row.name, row.id);
    return t;
  }();
  return table;
}

}  // namespace rfplat

namespace kx7402hal {

// The third parameter is unused; it exists only so the function fits the SensorConversion
// signature.
double convertQuotient(int32_t raw, int32_t divisor, uint32_t /*argument*/) {
  if (divisor == 0) return 0.0;
  return static_cast<double>(raw) / static_cast<double>(divisor);
}

// Example: raw 65536, argument 100, divisor 1 gives 1005.025 - 84.9 = 920.125; with divisor 2 the
// same raw and argument give 460.0625.
double convertScaledOffset(int32_t raw, int32_t divisor, uint32_t argument) {
  if (divisor == 0) return 0.0;
  constexpr double kCountsToDegrees = 1005.025 / 65536.0;
  return (static_cast<double>(raw) * kCountsToDegrees - static_cast<double>(argument) * 0.849) /
         static_cast<double>(divisor);
}

}  // namespace kx7402hal
