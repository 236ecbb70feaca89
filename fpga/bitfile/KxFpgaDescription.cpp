/*
 * Reads a compiled design's CompilationResults XML into the channel list, base address and target
 * data. The constructor runs three parsers in order. DMA channels are read, sorted by number and
 * checked for gaps, then given base and write-window addresses from the register blocks whose
 * names match their tags; the base address and target-specific data are optional. Missing or
 * inconsistent elements throw kBitfileElementMissing, and an element size that is not a power of
 * two throws kBitfileIncompatible.
 */
#include "fpga/bitfile/KxFpgaDescription.h"

#include <cstring>
#include <map>

#include "platform/error/Exception.h"

namespace kxzel {

namespace {

[[noreturn]] void missing() { throwError(kBitfileElementMissing); }

NamedFifo readChannel(const XmlNode* channel) {
  const std::string name = xmlValueText(xmlRequiredAttribute(channel, "name"));
  const uint32_t number = xmlValueU32(xmlRequiredChild(channel, "Number"));
  const uint32_t numberOfElements = xmlValueU32(xmlRequiredChild(channel, "NumberOfElements"));
  const std::string baseAddressTag = xmlValueText(xmlRequiredChild(channel, "BaseAddressTag"));
  const uint8_t implementation = fifoImplementationCode(xmlValueText(xmlRequiredChild(channel, "Implementation")));

  const XmlNode* dataType = xmlRequiredChild(channel, "DataType");
  const XmlNode* typeElement = dataType;
  std::string typeName;
  // With a SubType child, its text names the type and DataType itself goes to Type; otherwise the
  // child that xmlRequiredChild finds for a null name supplies both the element and its name.
  if (const XmlNode* subType = xmlFindChild(dataType, "SubType")) {
    typeName = xmlValueText(subType);
  } else {
    typeElement = xmlRequiredChild(dataType, nullptr);
    typeName = xmlName(typeElement);
  }
  const Type type(typeName, typeElement, channel);
  if (type.elementType == ElementType::None || type.sizeInBytes == 0) missing();
  // Power-of-two test: 8 & 7 is 0 and passes, 6 & 5 is 4 and throws.
  if ((type.sizeInBytes & (type.sizeInBytes - 1)) != 0) throwError(kBitfileIncompatible);

  const bool userVisible = xmlValueBool(xmlRequiredChild(channel, "UserVisible"));
  // The descriptor's access byte holds the implementation code, 255 for unknown text.
  NamedFifo fifo(name, FifoDescriptor(static_cast<uint8_t>(ResourceKind::DmaChannel), implementation, type), number,
                 numberOfElements, userVisible, baseAddressTag);
  // A write window is read only when its address tag is present, and then WriteWindowSize is
  // required.
  if (const XmlNode* windowTag = xmlFindChild(channel, "WriteWindowAddressTag")) {
    fifo.setWriteWindowSize(xmlValueU32(xmlRequiredChild(channel, "WriteWindowSize")));
    fifo.setWriteWindowAddressTag(xmlValueText(windowTag));
  }
  return fifo;
}

}  // namespace

uint8_t fifoImplementationCode(const std::string& text) {
  static const char* const kNames[] = {"kxFpgaTargetToHost",     "kxFpgaHostToTarget",   "kxFpgaPeerToPeerReader",
                                       "kxFpgaPeerToPeerWriter", "kxMemoryBufferReader", "kxMemoryBufferWriter"};
  // The index into kNames is the code, matching FifoImplementation's values 0 to 5.
  for (uint8_t code = 0; code < sizeof kNames / sizeof kNames[0]; ++code) {
    if (text == kNames[code]) return code;
  }
  return static_cast<uint8_t>(FifoImplementation::Other);
}

KxFpgaDescription::KxFpgaDescription(const XmlNode* compilationResults) {
  parseDmaChannels(compilationResults);
  parseBaseAddressOnDevice(compilationResults);
  parseTargetSpecificData(compilationResults);
}

KxFpgaDescription KxFpgaDescription::parse(const char* text) {
  XmlDocument document;
  // The document lives only for this call; the description keeps its own strings and numbers.
  return KxFpgaDescription(document.parse(text));
}

void KxFpgaDescription::parseDmaChannels(const XmlNode* compilationResults) {
  const XmlNode* kxFpga = xmlRequiredChild(compilationResults, "KxFpga");
  const XmlNode* channelList = xmlRequiredChild(kxFpga, "DmaChannelAllocationList");
  std::map<uint32_t, NamedFifo> byNumber;
  for (const XmlNode* channel = xmlFindChild(channelList, "Channel"); channel != nullptr;
       channel = channel->next_sibling("Channel", 7, true)) {
    NamedFifo fifo = readChannel(channel);
    const uint32_t number = fifo.getNumber();
    // A second channel with the same number fails here.
    if (!byNumber.emplace(number, std::move(fifo)).second) missing();
  }
  // Channels are numbered 0 to n-1 without gaps.
  uint32_t expected = 0;
  fifos_.reserve(byNumber.size());
  for (auto& entry : byNumber) {
    // The map iterates in ascending number, so numbers 0, 1, 3 fail at 3, and a list starting at 1
    // fails at once.
    if (entry.first != expected++) missing();
    fifos_.push_back(std::move(entry.second));
  }

  if (const XmlNode* blockList = xmlFindChild(kxFpga, "RegisterBlockList")) {
    for (const XmlNode* block = xmlFindChild(blockList, "RegisterBlock"); block != nullptr;
         block = block->next_sibling("RegisterBlock", 13, true)) {
      const uint32_t offset = xmlValueU32(xmlRequiredChild(block, "Offset"));
      const std::string name = xmlValueText(xmlRequiredAttribute(block, "name"));
      // Each block places at most one channel: the first that names it.
      for (NamedFifo& fifo : fifos_) {
        // The base tag is tested before the window tag, so a block named by both tags of one
        // channel sets only its base address.
        if (fifo.getBaseAddressTag() == name) {
          fifo.setBaseAddress(static_cast<int32_t>(offset));
          break;
        }
        if (fifo.getDescriptor().access == static_cast<uint8_t>(FifoImplementation::PeerToPeerReader) &&
            fifo.getWriteWindowAddressTag() == name) {
          fifo.setWriteWindowAddress(static_cast<int32_t>(offset));
          break;
        }
      }
    }
  }
  // Any channel still at -1, or a peer-to-peer reader without its window, fails the whole parse.
  for (const NamedFifo& fifo : fifos_) {
    if (!fifo.isAddressResolved()) missing();
  }
}

void KxFpgaDescription::parseBaseAddressOnDevice(const XmlNode* compilationResults) {
  const XmlNode* kxFpga = xmlRequiredChild(compilationResults, "KxFpga");
  if (const XmlNode* base = xmlFindChild(kxFpga, "BaseAddressOnDevice")) {
    baseAddressOnDevice_ = xmlValueU32(base);
    hasBaseAddressOnDevice_ = true;
  }
}

void KxFpgaDescription::parseTargetSpecificData(const XmlNode* compilationResults) {
  const XmlNode* data = xmlFindChild(compilationResults, "TargetSpecificData");
  if (data == nullptr) return;
  targetSpecificData_ = xmlPrint(data);
  if (const XmlNode* dram = xmlFindChild(data, "Dram2DPBaseAddress")) {
    dram2DPBaseAddress_ = static_cast<int32_t>(xmlValueU32(dram));
  }
  hmbOrLlbPresent_ = xmlFindChild(data, "HMB") != nullptr || xmlFindChild(data, "LLB") != nullptr;
}

uint32_t KxFpgaDescription::getBaseAddress(const std::string& targetClass) const {
  if (hasBaseAddressOnDevice_) return baseAddressOnDevice_;
  static const char* const kBottomOfSpace[] = {"PXIe-QA30R", "PXIe-QB40R", "PXIe-QC50R", "PXIe-ZE70", "PXIe-ZD60"};
  for (const char* name : kBottomOfSpace) {
    if (targetClass == name) return 0;
  }
  return 0x8000;
}

int32_t KxFpgaDescription::getDram2DPBaseAddress(int32_t fallback) const {
  // -1 with HMB or LLB present yields fallback; -1 without them, or any stored value, is returned
  // as is.
  return dram2DPBaseAddress_ == -1 && hmbOrLlbPresent_ ? fallback : dram2DPBaseAddress_;
}

}  // namespace kxzel
