/* An instrument driver in miniature: it loads the module HAL by name, as a real driver
   does, opens the module, configures its RF, LO and base card, reads the serial number,
   temperatures and a calibration partition, reserves and releases a resource, and closes
   everything, printing each step with its result. */
#include <dlfcn.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "BasecardConfigV1.h"
#include "LOConfigV1.h"
#include "RFConfigV1.h"
#include "dataaccess.h"
#include "device.h"
#include "kxdemo_module.h"
#include "kxerr_status.h"
#include "reservation.h"
#include "rfplat.h"

/* The width of the step column. */
#define KXDEMO_STEP_WIDTH 46
#include "kxdemo_steps.h"

/* clang-format off */
#define FUNCTIONS(X)                                                                              \
  X(device_open) X(device_getContext) X(device_close) X(RFConfigV1_open) X(RFConfigV1_setGains)  \
  X(RFConfigV1_close) X(LOConfigV1_open) X(LOConfigV1_setSynthOutputEnable) X(LOConfigV1_setGains) \
  X(LOConfigV1_close) X(BasecardConfigV1_open) X(BasecardConfigV1_setGains) X(BasecardConfigV1_close) \
  X(rfplat_open) X(rfplat_getSerialNumber) X(rfplat_getTemperature) X(rfplat_close) X(da_open)   \
  X(da_readPartition) X(da_close) X(reservation_open) X(reservation_reserve) X(reservation_release) \
  X(reservation_close)
/* clang-format on */

#define DECLARE(name) static __typeof__(&name) p_##name;
FUNCTIONS(DECLARE)

static bool lookUp(void* lib) {
  bool all = true;
#define LOOKUP(name) all = lookUpName(lib, "libkx7402hal.so", #name, (void**)&p_##name) && all;
  FUNCTIONS(LOOKUP)
#undef LOOKUP
  return all;
}

int main(void) {
  const char* devicePath = kxdemo_setUpModule();
  if (devicePath == NULL) return 2;
  printf("simulated module at %s\n\n", devicePath);

  void* lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "cannot load libkx7402hal.so: %s\n", dlerror());
    kxdemo_tearDownModule();
    return 2;
  }
  if (!lookUp(lib)) {
    dlclose(lib);
    kxdemo_tearDownModule();
    return 2;
  }

  /* The driver's descriptor of the module; backslashes of the path escaped for JSON. */
  char escapedPath[512];
  escapeJson(devicePath, escapedPath, sizeof escapedPath);
  char descriptor[1024];
  snprintf(
      descriptor, sizeof descriptor,
      "{\"resourceName\":\"KX1\",\"deviceInterfacePath\":\"%s\",\"bitfilePath\":\"/bitfiles/kx7402.kxbit\","
      "\"sessionUID\":\"demo-1\",\"sessionClientName\":\"kxdemo\",\"pid\":\"31287\"}",
      escapedPath);

  void* device = NULL;
  if (step("device_open(ai/0)", p_device_open(descriptor, "ai/0", &device)) < 0) goto unload;

  /* RF, LO and base card: each family opens from its context of the device. */
  const SettingEntry gain = {12, {1, 2, 0}};
  void* context = NULL;
  void* rf = NULL;
  step("device_getContext(RF configuration)",
       p_device_getContext(device, kDeviceContextRFConfig, 0, &context));
  if (step("RFConfigV1_open", p_RFConfigV1_open("KX1", context, &rf)) == 0) {
    step("RFConfigV1_setGains", p_RFConfigV1_setGains(rf, &gain, 1));
    p_RFConfigV1_close(rf);
  }
  void* lo = NULL;
  step("device_getContext(LO configuration)",
       p_device_getContext(device, kDeviceContextLOConfig, 0, &context));
  if (step("LOConfigV1_open", p_LOConfigV1_open("KX1", context, &lo)) == 0) {
    step("LOConfigV1_setSynthOutputEnable(0, on)", p_LOConfigV1_setSynthOutputEnable(lo, 0, true));
    step("LOConfigV1_setGains", p_LOConfigV1_setGains(lo, &gain, 1));
    p_LOConfigV1_close(lo);
  }
  void* basecard = NULL;
  step("device_getContext(base card)",
       p_device_getContext(device, kDeviceContextBasecardConfig, 0, &context));
  if (step("BasecardConfigV1_open", p_BasecardConfigV1_open("KX1", context, &basecard)) == 0) {
    step("BasecardConfigV1_setGains", p_BasecardConfigV1_setGains(basecard, &gain, 1));
    p_BasecardConfigV1_close(basecard);
  }

  /* Identity and temperatures through an RF platform session of its own. */
  void* platform = NULL;
  if (step("rfplat_open", p_rfplat_open(devicePath, "", &platform)) == 0) {
    char serial[64] = "";
    if (step("rfplat_getSerialNumber", p_rfplat_getSerialNumber(platform, NULL, serial, sizeof serial)) == 0)
      printf("  serial number: %s\n", serial);
    const char* sensors[] = {"fpga", "rf0"};
    for (size_t i = 0; i < sizeof sensors / sizeof sensors[0]; ++i) {
      double value = 0.0;
      char what[64];
      snprintf(what, sizeof what, "rfplat_getTemperature(%s)", sensors[i]);
      if (step(what, p_rfplat_getTemperature(platform, sensors[i], 0, &value)) == 0)
        printf("  %s: %.2f degrees C\n", sensors[i], value);
    }
    p_rfplat_close(platform);
  }

  /* A calibration partition of the module's flash (data accessor 2). */
  kxerr_Status status = {0, 0, growJson, NULL};
  void* da = NULL;
  step("device_getContext(data access)", p_device_getContext(device, kDeviceContextDataAccess, 0, &context));
  p_da_open("KX1", context, &da, &status);
  if (step("da_open", status.code) == 0) {
    char buffer[64] = "";
    uint64_t size = sizeof buffer - 1;
    int32_t sequence = 0;
    p_da_readPartition(da, 2, 1, buffer, &size, &sequence, &status);
    if (step("da_readPartition(flash, partition 1)", status.code) == 0)
      printf("  %llu bytes, sequence %d: \"%.*s\"\n", (unsigned long long)size, sequence, (int)size, buffer);
    p_da_close(da);
  }
  growJson(&status, 0);

  /* Reserve a resource for this client and give it back. */
  void* reservation = NULL;
  step("device_getContext(reservation)", p_device_getContext(device, kDeviceContextReservation, 0, &context));
  if (step("reservation_open", p_reservation_open("KX1", context, &reservation)) == 0) {
    const uint32_t policy = kxdemo_policyID();
    uint32_t dirty = 0;
    uint64_t errorInfo = 0;
    step("reservation_reserve", p_reservation_reserve(reservation, 1, &policy, &dirty, &errorInfo));
    step("reservation_release", p_reservation_release(reservation, 1, &policy));
    p_reservation_close(reservation);
  }

  p_device_close(device);
  printf("%-*s done\n", KXDEMO_STEP_WIDTH, "device_close");

unload:
  dlclose(lib);
  kxdemo_tearDownModule();
  return finish();
}
