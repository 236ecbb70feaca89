// The waveform-generation family of the baseband library (status style), its interface,
// the null generator of a calibration session or a simulated factory, and the generator of
// a module that reports none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/binding/BindingTables.h"
#include "wgen.h"

// The traits record is handed to the library by pointer and filled field by field by the null
// generators, so its size and offsets are pinned here, and any change in wgen.h stops the build.
// From the offsets, h covers bytes 24 to 43, which is twenty bytes, and i covers the last four, 44
// to 47.
static_assert(sizeof(wgen_Traits) == 48, "traits record");
static_assert(offsetof(wgen_Traits, c) == 2 && offsetof(wgen_Traits, d) == 8 && offsetof(wgen_Traits, e) == 16 &&
                  offsetof(wgen_Traits, f) == 20 && offsetof(wgen_Traits, g) == 22 &&
                  offsetof(wgen_Traits, h) == 24 && offsetof(wgen_Traits, i) == 44,
              "traits layout");

namespace wgenhal {

// One interface with three implementations here: the proxy that calls the library, the null
// generator that does nothing and reports fixed values, and the not-present generator that differs
// from the null only in its traits.
class WGenHALInterface {
 public:
  // Virtual, so an implementation can be destroyed through an interface pointer and the proxy's
  // close still runs.
  virtual ~WGenHALInterface() = default;
  // The flag is passed on to the library by the proxy and ignored by both null generators.
  virtual void getTraits(wgen_Traits* traits, bool flag) = 0;
  virtual uint32_t getMaximumWaveformSizeInSamples() = 0;
  virtual uint32_t getMaximumNumberOfWaveforms() = 0;
  virtual void deployStreamingWaveformName(const std::string& waveformName) = 0;
  virtual void initiate() = 0;
  virtual void resetHwState() = 0;
  virtual void abort() = 0;
  // The proxy passes size on unchanged, and the null accepts any value.
  virtual void allocateWaveform(const std::string& waveformName, uint32_t size) = 0;
  virtual bool isGenerationDone() = 0;
  virtual bool checkGenerationStatus() = 0;
  virtual void clearAllWaveforms() = 0;
  virtual void clearAllScripts() = 0;
  virtual void clearWaveform(const std::string& waveformName) = 0;
  virtual void selectActiveScript(const std::string& scriptName) = 0;
  virtual void writeScript(const std::string& script) = 0;
  virtual void writeScriptAndAddMarkers(const char* script, uint64_t first, uint64_t second, uint64_t third,
                                        uint64_t fourth) = 0;
  virtual void deleteScript(const std::string& scriptName) = 0;
  virtual void deployHostDMABufferSettings(const void* settings) = 0;
  virtual void commitHostDMABufferSettings() = 0;
  // The Double and Float writers take two sample pointers, the complex writers one, and the I16
  // writer has no double value. The proxy forwards all of them in order.
  virtual void writeArbWaveformDouble(const std::string& waveformName, uint32_t first, const void* samples,
                                      const void* moreSamples, uint32_t second, double value) = 0;
  virtual void writeArbWaveformFloat(const std::string& waveformName, uint32_t first, const void* samples,
                                     const void* moreSamples, uint32_t second, double value) = 0;
  virtual void writeArbWaveformComplexF64(const std::string& waveformName, uint32_t first, const void* samples,
                                          uint32_t second, double value) = 0;
  virtual void writeArbWaveformComplexF32(const std::string& waveformName, uint32_t first, const void* samples,
                                          uint32_t second, double value) = 0;
  virtual void writeArbWaveformComplexI16(const std::string& waveformName, uint32_t first, const void* samples,
                                          uint32_t second) = 0;
  virtual void setArbWaveformNextWritePosition(const std::string& waveformName, uint32_t first, uint32_t second) = 0;
  virtual bool isStreamingWaveform(const std::string& waveformName) = 0;
  virtual uint64_t readStreamingWaveformSpaceAvailableInSamples() = 0;
  virtual uint32_t getNumberOfScripts() = 0;
  // These are caller-owned buffers with their capacities and size-out pointers. No implementation
  // here allocates them, and the null leaves them unwritten.
  virtual void getWaveformNamesWithScriptName(const std::string& scriptName, void* names, uint32_t namesSize,
                                              void* namesSizeOut) = 0;
  virtual void getWaveformNamesAndActiveScriptName(void* names, uint32_t namesSize, void* namesSizeOut,
                                                   void* scriptName, uint32_t scriptNameSize,
                                                   void* scriptNameSizeOut) = 0;
  virtual void deployPrimingDepth(uint32_t depth) = 0;
};

// Owns one library session from construction to destruction; final, so no subclass can change its
// forwarding.
class WGenHALProxy final : public WGenHALInterface {
 public:
  // wgen_open(resourceName, context); throws the library's status when it fails.
  WGenHALProxy(wgenhaldynlib::WGenHALInterface* table, const char* resourceName, void* context);
  // Closes the session; it runs only for a proxy whose constructor returned.
  ~WGenHALProxy() override;
  // Copying would give two objects the same handle and close it twice. Because a copy is
  // user-declared, no implicit move exists either, so the proxy stays where it was built.
  WGenHALProxy(const WGenHALProxy&) = delete;
  WGenHALProxy& operator=(const WGenHALProxy&) = delete;

  void getTraits(wgen_Traits* traits, bool flag) override;
  uint32_t getMaximumWaveformSizeInSamples() override;
  uint32_t getMaximumNumberOfWaveforms() override;
  void deployStreamingWaveformName(const std::string& waveformName) override;
  void initiate() override;
  void resetHwState() override;
  void abort() override;
  void allocateWaveform(const std::string& waveformName, uint32_t size) override;
  bool isGenerationDone() override;
  bool checkGenerationStatus() override;
  void clearAllWaveforms() override;
  void clearAllScripts() override;
  void clearWaveform(const std::string& waveformName) override;
  void selectActiveScript(const std::string& scriptName) override;
  void writeScript(const std::string& script) override;
  void writeScriptAndAddMarkers(const char* script, uint64_t first, uint64_t second, uint64_t third,
                                uint64_t fourth) override;
  void deleteScript(const std::string& scriptName) override;
  void deployHostDMABufferSettings(const void* settings) override;
  void commitHostDMABufferSettings() override;
  void writeArbWaveformDouble(const std::string& waveformName, uint32_t first, const void* samples,
                              const void* moreSamples, uint32_t second, double value) override;
  void writeArbWaveformFloat(const std::string& waveformName, uint32_t first, const void* samples,
                             const void* moreSamples, uint32_t second, double value) override;
  void writeArbWaveformComplexF64(const std::string& waveformName, uint32_t first, const void* samples,
                                  uint32_t second, double value) override;
  void writeArbWaveformComplexF32(const std::string& waveformName, uint32_t first, const void* samples,
                                  uint32_t second, double value) override;
  void writeArbWaveformComplexI16(const std::string& waveformName, uint32_t first, const void* samples,
                                  uint32_t second) override;
  void setArbWaveformNextWritePosition(const std::string& waveformName, uint32_t first, uint32_t second) override;
  bool isStreamingWaveform(const std::string& waveformName) override;
  uint64_t readStreamingWaveformSpaceAvailableInSamples() override;
  uint32_t getNumberOfScripts() override;
  void getWaveformNamesWithScriptName(const std::string& scriptName, void* names, uint32_t namesSize,
                                      void* namesSizeOut) override;
  void getWaveformNamesAndActiveScriptName(void* names, uint32_t namesSize, void* namesSizeOut, void* scriptName,
                                           uint32_t scriptNameSize, void* scriptNameSizeOut) override;
  void deployPrimingDepth(uint32_t depth) override;

 private:
  // Not owned: the proxy never deletes it but calls through it until destruction, so the table
  // must outlive the proxy.
  wgenhaldynlib::WGenHALInterface* bindingTable_;
  // Written by open in the constructor and passed first to every call, close included.
  void* sessionHandle_ = nullptr;
};

// Generates nothing and reports an idle generator of fixed size.
class WGenHALNull : public WGenHALInterface {
 public:
  // Defined in the source file; it overwrites the caller's record rather than leaving it as found.
  void getTraits(wgen_Traits* traits, bool flag) override;
  // This is 2^29 samples, so the waveform count below comes to 536870912 / 8 = 67108864.
  uint32_t getMaximumWaveformSizeInSamples() override { return 536870912u; }
  // An eighth of the size, whatever a derived generator reports for it.
  uint32_t getMaximumNumberOfWaveforms() override { return getMaximumWaveformSizeInSamples() / 8u; }
  void deployStreamingWaveformName(const std::string&) override {}
  // The control calls do nothing and cannot throw.
  void initiate() override {}
  void resetHwState() override {}
  void abort() override {}
  void allocateWaveform(const std::string&, uint32_t) override {}
  // Both report finished on every call, so a loop polling either until true ends at its first
  // check.
  bool isGenerationDone() override { return true; }
  bool checkGenerationStatus() override { return true; }
  void clearAllWaveforms() override {}
  void clearAllScripts() override {}
  void clearWaveform(const std::string&) override {}
  void selectActiveScript(const std::string&) override {}
  void writeScript(const std::string&) override {}
  void writeScriptAndAddMarkers(const char*, uint64_t, uint64_t, uint64_t, uint64_t) override {}
  void deleteScript(const std::string&) override {}
  void deployHostDMABufferSettings(const void*) override {}
  void commitHostDMABufferSettings() override {}
  void writeArbWaveformDouble(const std::string&, uint32_t, const void*, const void*, uint32_t, double) override {}
  void writeArbWaveformFloat(const std::string&, uint32_t, const void*, const void*, uint32_t, double) override {}
  void writeArbWaveformComplexF64(const std::string&, uint32_t, const void*, uint32_t, double) override {}
  void writeArbWaveformComplexF32(const std::string&, uint32_t, const void*, uint32_t, double) override {}
  void writeArbWaveformComplexI16(const std::string&, uint32_t, const void*, uint32_t) override {}
  void setArbWaveformNextWritePosition(const std::string&, uint32_t, uint32_t) override {}
  // No waveform is ever streaming, yet the space query still reports 2048 samples.
  bool isStreamingWaveform(const std::string&) override { return false; }
  uint64_t readStreamingWaveformSpaceAvailableInSamples() override { return 2048; }
  // A fixed count of one, whatever scripts were written or deleted.
  uint32_t getNumberOfScripts() override { return 1; }
  // The buffers and size-outs are left as the caller passed them, so a caller reading the sizes
  // sees its own starting values.
  void getWaveformNamesWithScriptName(const std::string&, void*, uint32_t, void*) override {}
  void getWaveformNamesAndActiveScriptName(void*, uint32_t, void*, void*, uint32_t, void*) override {}
  void deployPrimingDepth(uint32_t) override {}
};

}  // namespace wgenhal

namespace rfvrkresources {

// The null generator with an all-zero traits record: the module has no generation.
class WGenHALNotPresent final : public wgenhal::WGenHALNull {
 public:
  // Only the traits differ from the null generator; every other answer, such as the
  // 536870912-sample size, is inherited.
  void getTraits(wgen_Traits* traits, bool flag) override;
};

}  // namespace rfvrkresources
