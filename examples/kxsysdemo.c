/* An instrument driver of the whole system in miniature: it loads the system HAL by name, as a
   real driver does, opens a system device with an external LO, and drives the three modules
   through it: RF gains split between the modules, the LO on the external LO's synthesizer and
   the LO/IF module's, the reference clock, identity and temperature, a reservation, a
   calibration partition, a trigger, a waveform, a record, a DSP setting and self-calibration.
   Each step prints its result; status-record families also print their failure detail. */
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
#include "freqshift.h"
#include "kxdemo_module.h"
#include "kxerr_status.h"
#include "kxsysdemo_system.h"
#include "listmode.h"
#include "mra.h"
#include "reservation.h"
#include "rfplat.h"
#include "selfcal.h"
#include "trig.h"
#include "wgen.h"

/* The width of the step column. */
#define KXDEMO_STEP_WIDTH 58
#include "kxdemo_steps.h"

/* A status-record step: its code, and on failure the detail the HAL wrote; the record is
   emptied for the next call. */
static int32_t statusStep(const char* what, kxerr_Status* status) {
  const int32_t code = step(what, status->code);
  if (code < 0 && status->json != NULL) printf("  detail: %s\n", status->json);
  growJson(status, 0);
  status->code = 0;
  return code;
}

/* clang-format off */
#define FUNCTIONS(X)                                                                               \
  X(device_open) X(device_getContext) X(device_close) X(RFConfigV1_open) X(RFConfigV1_setGains)   \
  X(RFConfigV1_close) X(LOConfigV1_open) X(LOConfigV1_setSynthOutputEnable) X(LOConfigV1_sendMessage) X(LOConfigV1_close)   \
  X(BasecardConfigV1_open) X(BasecardConfigV1_setReferenceClockSource) X(BasecardConfigV1_close)  \
  X(rfplat_open) X(rfplat_getSerialNumber) X(rfplat_getTemperature) X(rfplat_close)               \
  X(reservation_open) X(reservation_findReservationPolicyID) X(reservation_reserve)               \
  X(reservation_release) X(reservation_close) X(da_open) X(da_getAccessors)                       \
  X(da_getAccessorDescriptor) X(da_readPartition) X(da_close) X(trig_open) X(trig_sendSoftwareTrigger) \
  X(trig_close) X(wgen_open) X(wgen_allocateWaveform) X(wgen_writeArbWaveformComplexI16)          \
  X(wgen_writeScript) X(wgen_initiate) X(wgen_close) X(mra_open) X(mra_requestRecord)             \
  X(mra_retrieveRecord) X(mra_releaseRetrievedBytes) X(mra_close) X(freqshift_open)                \
  X(freqshift_deployFrequencyShift) X(freqshift_close) X(selfcal_open) X(selfcal_selfCalibrate)   \
  X(selfcal_close) X(listmode_open) X(listmode_createConfigurationList)                            \
  X(listmode_sendExternalDeviceListCompileControlMessage) X(listmode_startCommitSnooping)          \
  X(listmode_stopCommitSnooping) X(listmode_setListStepUnderCompile) X(listmode_commit) X(listmode_deployList) X(listmode_initiate) X(listmode_readListIsDone) \
  X(listmode_abort) X(listmode_debugGetConfigurationList) X(listmode_deleteConfigurationList)      \
  X(listmode_close)
/* clang-format on */

#define DECLARE(name) static __typeof__(&name) p_##name;
FUNCTIONS(DECLARE)

static bool lookUp(void* lib) {
  bool all = true;
#define LOOKUP(name) all = lookUpName(lib, "libkx6917hal.so", #name, (void**)&p_##name) && all;
  FUNCTIONS(LOOKUP)
#undef LOOKUP
  return all;
}

static void* device = NULL;

/* The context a family open takes, of that kind. */
static void* context(const char* what, uint32_t kind) {
  void* value = NULL;
  char label[80];
  snprintf(label, sizeof label, "device_getContext(%s)", what);
  step(label, p_device_getContext(device, kind, 0, &value));
  return value;
}

int main(void) {
  const char* devicePath = kxdemo_setUpModule();
  if (devicePath == NULL) return 2;
  if (kxsysdemo_setUpSystem() != 0) {
    kxdemo_tearDownModule();
    return 2;
  }
  printf("simulated LO/IF module at %s, baseband module \"BB1\", external LO \"LO1\"\n\n", devicePath);

  void* lib = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL || !lookUp(lib)) {
    fprintf(stderr, "cannot use libkx6917hal.so: %s\n", lib == NULL ? dlerror() : "names missing");
    if (lib != NULL) dlclose(lib);
    kxsysdemo_tearDownSystem();
    kxdemo_tearDownModule();
    return 2;
  }

  /* The system's descriptor: the LO/IF module's own members, the baseband module under "bb"
     and the external LO under "lo". Backslashes of the path escaped for JSON. */
  char escapedPath[512];
  escapeJson(devicePath, escapedPath, sizeof escapedPath);
  char json[1024];
  snprintf(json, sizeof json,
           "{\"resourceName\":\"KX1\",\"deviceInterfacePath\":\"%s\",\"bitfilePath\":\"/bitfiles/"
           "kx7402.kxbit\",\"bitfileName\":\"kx7402.kxbit\","
           "\"sessionUID\":\"sysdemo-1\",\"sessionClientName\":\"kxsysdemo\",\"pid\":\"31287\","
           "\"bb\":{\"resourceName\":\"BB1\"},\"lo\":{\"resourceName\":\"LO1\"}}",
           escapedPath);

  if (step("device_open(ai/0, external LO)", p_device_open(json, "ai/0", &device)) < 0) goto unload;
  printf("  external LO: %s\n", kxsysdemo_externalLoCalls());
  kxsysdemo_forget();

  /* RF gains: each setting goes to the module that owns it. */
  void* rf = NULL;
  void* ctx = context("RF configuration", kDeviceContextRFConfig);
  if (step("RFConfigV1_open", p_RFConfigV1_open(json, ctx, &rf)) == 0) {
    const SettingEntry gains[] = {{5, {1, 3, 0}}, {6, {1, 26, 0}}, {0x01020304, {1, 120, 0}}};
    const uint32_t rfBefore = kxdemo_driverCalls(0x57);
    if (step("RFConfigV1_setGains(3 settings)", p_RFConfigV1_setGains(rf, gains, 3)) == 0) {
      printf("  LO/IF module: %u RF driver call(s)\n", kxdemo_driverCalls(0x57) - rfBefore);
      printf("  baseband IQ path: \"%s\"\n", kxsysdemo_basebandText("IQConfigV1_setGains", 3));
      printf("  baseband base card: \"%s\"\n", kxsysdemo_basebandText("BasecardConfigV1_setGains", 3));
    }
    p_RFConfigV1_close(rf);
  }
  kxsysdemo_forget();

  /* The LO: synthesizer 9 is the external LO, synthesizer 0 the LO/IF module's own. */
  void* lo = NULL;
  ctx = context("LO configuration", kDeviceContextLOConfig);
  if (step("LOConfigV1_open", p_LOConfigV1_open(json, ctx, &lo)) == 0) {
    /* The external LO applies its output enable with the next commit (message 1). */
    const int32_t externalSynth[] = {9};
    if (step("LOConfigV1_setSynthOutputEnable(9, on)", p_LOConfigV1_setSynthOutputEnable(lo, 9, true)) == 0 &&
        step("LOConfigV1_sendMessage(synth 9, commit)", p_LOConfigV1_sendMessage(lo, externalSynth, 1, 1)) ==
            0)
      printf("  external LO: %s\n", kxsysdemo_externalLoCalls());
    kxsysdemo_forget();
    const uint32_t loBefore = kxdemo_driverCalls(0x56);
    if (step("LOConfigV1_setSynthOutputEnable(0, on)", p_LOConfigV1_setSynthOutputEnable(lo, 0, true)) == 0)
      printf("  LO/IF module: %u LO driver call(s); external LO: %s\n", kxdemo_driverCalls(0x56) - loBefore,
             kxsysdemo_externalLoCalls());
    p_LOConfigV1_close(lo);
  }
  kxsysdemo_forget();

  /* The reference clock: the PXI backplane clock, for the external LO and the baseband. */
  void* card = NULL;
  ctx = context("base card", kDeviceContextBasecardConfig);
  if (step("BasecardConfigV1_open", p_BasecardConfigV1_open(json, ctx, &card)) == 0) {
    const ReferenceClockSetting pxi = {2, 0, 0};
    if (step("BasecardConfigV1_setReferenceClockSource(PXI)",
             p_BasecardConfigV1_setReferenceClockSource(card, 0, 0, &pxi)) == 0)
      printf("  external LO: %s; baseband: %u call(s)\n", kxsysdemo_externalLoCalls(),
             kxsysdemo_basebandCalls("BasecardConfigV1_setReferenceClockSource"));
    p_BasecardConfigV1_close(card);
  }
  kxsysdemo_forget();

  /* Identity and the LO's temperature, which the external LO reports. */
  void* platform = NULL;
  if (step("rfplat_open", p_rfplat_open(json, "", &platform)) == 0) {
    char serial[64] = "";
    if (step("rfplat_getSerialNumber", p_rfplat_getSerialNumber(platform, NULL, serial, sizeof serial)) == 0)
      printf("  serial number: %s\n", serial);
    double temperature = 0.0;
    if (step("rfplat_getTemperature(rxLo)", p_rfplat_getTemperature(platform, "rxLo", 0, &temperature)) == 0)
      printf("  rxLo: %.1f degrees C\n", temperature);
    p_rfplat_close(platform);
  }
  kxsysdemo_forget();

  /* Reserve the associated LO on both modules and give it back (which stops the external LO). */
  void* reservation = NULL;
  ctx = context("reservation", kDeviceContextReservation);
  if (step("reservation_open", p_reservation_open(json, ctx, &reservation)) == 0) {
    uint32_t policy = 0;
    const char* name = kxsysdemo_policy();
    if (step("reservation_findReservationPolicyID",
             p_reservation_findReservationPolicyID(reservation, name, strlen(name), &policy)) == 0) {
      uint32_t dirty = 0;
      uint64_t errorInfo = 0;
      step("reservation_reserve", p_reservation_reserve(reservation, 1, &policy, &dirty, &errorInfo));
      kxsysdemo_forget();
      if (step("reservation_release", p_reservation_release(reservation, 1, &policy)) == 0)
        printf("  external LO: %s\n", kxsysdemo_externalLoCalls());
    }
    p_reservation_close(reservation);
  }
  kxsysdemo_forget();

  /* A calibration partition of the LO/IF module's flash ("if"). */
  kxerr_Status status = {0, 0, growJson, NULL};
  void* da = NULL;
  ctx = context("data access", kDeviceContextDataAccess);
  p_da_open(json, ctx, &da, &status);
  if (statusStep("da_open", &status) == 0) {
    uint64_t ids[16];
    uint64_t count = 16;
    p_da_getAccessors(da, ids, &count, &status);
    statusStep("da_getAccessors", &status);
    for (uint64_t i = 0; i < count && i < 16; ++i) {
      int32_t type = -1;
      char name[64] = "";
      uint64_t size = sizeof name;
      p_da_getAccessorDescriptor(da, ids[i], &type, name, &size, &status);
      if (status.code != 0 || type != 0 || strcmp(name, "if") != 0) {
        growJson(&status, 0);
        status.code = 0;
        continue;
      }
      char buffer[64] = "";
      uint64_t bytes = sizeof buffer - 1;
      int32_t sequence = 0;
      p_da_readPartition(da, ids[i], 1, buffer, &bytes, &sequence, &status);
      if (statusStep("da_readPartition(if, partition 1)", &status) == 0)
        printf("  %llu bytes, sequence %d: \"%.*s\"\n", (unsigned long long)bytes, sequence, (int)bytes,
               buffer);
      break;
    }
    p_da_close(da);
  }

  /* A software trigger on the baseband module. */
  void* trig = NULL;
  ctx = context("trigger", 10);
  if (step("trig_open", p_trig_open(json, ctx, &trig)) == 0) {
    step("trig_sendSoftwareTrigger(0)", p_trig_sendSoftwareTrigger(trig, 0));
    p_trig_close(trig);
  }

  /* A waveform written and generated. */
  void* wgen = NULL;
  ctx = context("waveform generation", 15);
  p_wgen_open(json, ctx, &wgen, &status);
  if (statusStep("wgen_open", &status) == 0) {
    static int16_t samples[2 * 256];
    for (int i = 0; i < 256; ++i) samples[2 * i] = (int16_t)(i * 128);
    p_wgen_allocateWaveform(wgen, "tone", 256, &status);
    statusStep("wgen_allocateWaveform(tone, 256)", &status);
    p_wgen_writeArbWaveformComplexI16(wgen, "tone", 256, samples, 0, &status);
    statusStep("wgen_writeArbWaveformComplexI16", &status);
    p_wgen_writeScript(wgen, "script main\n  repeat forever\n    generate tone\n  end repeat\nend script",
                       &status);
    statusStep("wgen_writeScript", &status);
    p_wgen_initiate(wgen, &status);
    statusStep("wgen_initiate", &status);
    p_wgen_close(wgen);
  }

  /* A record requested and retrieved. */
  void* mra = NULL;
  ctx = context("acquisition", 13);
  if (step("mra_open", p_mra_open(json, ctx, &mra)) == 0) {
    unsigned char token[64] = {0};
    step("mra_requestRecord(record 0, 256 samples)", p_mra_requestRecord(mra, 0, 1, 256, token));
    void* data = NULL;
    uint64_t size = 0;
    unsigned char info[64] = {0};
    uint8_t done = 0;
    int32_t sampleSize = 0;
    if (step("mra_retrieveRecord",
             p_mra_retrieveRecord(mra, 256, 0, 0, &data, &size, info, &done, &sampleSize)) == 0) {
      printf("  %llu bytes of %d-byte samples%s\n", (unsigned long long)size, sampleSize,
             done ? ", record done" : "");
      step("mra_releaseRetrievedBytes", p_mra_releaseRetrievedBytes(mra, size));
    }
    p_mra_close(mra);
  }

  /* A DSP setting: a frequency shift on the baseband module. */
  void* shift = NULL;
  ctx = context("frequency shift", 3);
  if (step("freqshift_open", p_freqshift_open(json, ctx, &shift)) == 0) {
    FxpValue value;
    memset(&value, 0, sizeof value);
    value.value = 1 << 20;
    value.format.isSigned = 1;
    value.format.wordLength = 32;
    value.format.integerWordLength = 0;
    step("freqshift_deployFrequencyShift", p_freqshift_deployFrequencyShift(shift, &value));
    p_freqshift_close(shift);
  }

  /* ---- List mode: a configuration list compiled on both modules and played. ---- */
  void* list = NULL;
  ctx = context("list mode", kDeviceContextListMode);
  if (step("listmode_open", p_listmode_open(json, ctx, &list)) == 0) {
    uint32_t ticket = 0;
    if (step("listmode_createConfigurationList", p_listmode_createConfigurationList(list, &ticket)) == 0) {
      printf("  ticket %u\n", ticket);
      /* Compile armed and started: the external LO's writes are recorded as list steps. */
      step("listmode_sendExternalDeviceListCompileControlMessage(3)",
           p_listmode_sendExternalDeviceListCompileControlMessage(list, 3));
      step("listmode_sendExternalDeviceListCompileControlMessage(0)",
           p_listmode_sendExternalDeviceListCompileControlMessage(list, 0));
      step("listmode_startCommitSnooping", p_listmode_startCommitSnooping(list, ticket));
      step("listmode_setListStepUnderCompile(0)", p_listmode_setListStepUnderCompile(list, ticket, 0));
      step("listmode_sendExternalDeviceListCompileControlMessage(1)",
           p_listmode_sendExternalDeviceListCompileControlMessage(list, 1));
      lo = NULL;
      ctx = context("LO configuration", kDeviceContextLOConfig);
      if (step("LOConfigV1_open", p_LOConfigV1_open(json, ctx, &lo)) == 0) {
        step("LOConfigV1_setSynthOutputEnable(0, on) in the list",
             p_LOConfigV1_setSynthOutputEnable(lo, 0, true));
        p_LOConfigV1_close(lo);
      }
      step("listmode_commit", p_listmode_commit(list));
      step("listmode_stopCommitSnooping", p_listmode_stopCommitSnooping(list, ticket));
      kxsysdemo_forget();
      if (step("listmode_sendExternalDeviceListCompileControlMessage(2)",
               p_listmode_sendExternalDeviceListCompileControlMessage(list, 2)) == 0)
        printf("  external LO: %s\n", kxsysdemo_externalLoCalls());
      uint64_t words = 0;
      if (step("listmode_debugGetConfigurationList",
               p_listmode_debugGetConfigurationList(list, ticket, NULL, &words)) == 0)
        printf("  %llu words recorded\n", (unsigned long long)words);
      step("listmode_deployList", p_listmode_deployList(list, ticket));
      step("listmode_initiate", p_listmode_initiate(list));
      bool done = false;
      if (step("listmode_readListIsDone", p_listmode_readListIsDone(list, &done)) == 0)
        printf("  list %s\n", done ? "done" : "playing");
      step("listmode_abort", p_listmode_abort(list));
      step("listmode_deleteConfigurationList", p_listmode_deleteConfigurationList(list, ticket));
      step("listmode_sendExternalDeviceListCompileControlMessage(4)",
           p_listmode_sendExternalDeviceListCompileControlMessage(list, 4));
    }
    p_listmode_close(list);
  }
  kxsysdemo_forget();
  /* ---- end of list mode ---- */

  /* Self-calibration: the external LO first, then the LO/IF module. */
  void* cal = NULL;
  ctx = context("self-calibration", kDeviceContextSelfCal);
  if (step("selfcal_open", p_selfcal_open(json, ctx, &cal)) == 0) {
    kxsysdemo_forget();
    if (step("selfcal_selfCalibrate(PXI_Clk)", p_selfcal_selfCalibrate(cal, "PXI_Clk")) == 0)
      printf("  external LO: %s\n", kxsysdemo_externalLoCalls());
    p_selfcal_close(cal);
  }

  p_device_close(device);
  printf("%-*s done\n", KXDEMO_STEP_WIDTH, "device_close");

unload:
  dlclose(lib);
  kxsysdemo_tearDownSystem();
  kxdemo_tearDownModule();
  return finish();
}
