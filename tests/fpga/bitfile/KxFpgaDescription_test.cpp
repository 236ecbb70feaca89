// DMA channels, their types and register blocks, the register base and target data.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "fpga/attributes/Attribute.h"
#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/bitfile/KxFpgaDescription.h"
#include "fpga/bitfile/Type.h"
#include "fpga/discovery/DeviceInfo.h"
#include "platform/base/ChildExitSupport.h"

namespace {

using kxfpgatest::block;
using kxfpgatest::channel;
using kxfpgatest::thrownCode;
using kxzel::ElementType;
using kxzel::KxFpgaDescription;

// The same codes as in the bitfile tests: absent or unreadable content, and a type that is refused
// outright.
constexpr int32_t kMissing = -61070;
constexpr int32_t kIncompatible = -63107;

// kxFpgaExtra goes inside KxFpga after the register blocks. after goes outside KxFpga, at the end
// of the root.
std::string compilationResults(const std::string& channels, const std::string& blocks,
                               const std::string& kxFpgaExtra = "", const std::string& after = "") {
  return "<CompilationResults><KxFpga><DmaChannelAllocationList>" + channels + "</DmaChannelAllocationList>" +
         blocks + kxFpgaExtra + "</KxFpga>" + after + "</CompilationResults>";
}
// The += runs before each use, so offsets start at 0x20 and step by 0x10. For {"a", "b"}, a gets
// 0x20 and b gets 0x30. An empty list still yields an empty RegisterBlockList.
std::string blocks(const std::vector<std::string>& names) {
  std::string text = "<RegisterBlockList>";
  unsigned offset = 0x10;
  for (const std::string& name : names) text += block(name, std::to_string(offset += 0x10));
  return text + "</RegisterBlockList>";
}
// The implementation name used for to-host channels in most rows.
const char* const kToHost = "kxFpgaTargetToHost";

// Replaces the first occurrence of from.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// blockNames lists the register blocks to create, one for each base tag or write-window tag a
// channel refers to. A repeated name creates a repeated block.
struct ChannelCase {
  const char* what;
  std::string channels;
  std::vector<std::string> blockNames;
  int32_t code;
  // Checked when the description is built: names in list order, and the first channel's type.
  std::vector<std::string> names = {};
  ElementType type = ElementType::None;
  uint32_t bytes = 0;
  uint32_t bits = 0;
  // Compared with the first channel's access value: 0 for the to-host name, 2 for a reader, 3 for
  // a writer and 255 for an implementation name written in another case.
  uint8_t implementation = 0;
};

TEST(KxFpgaDescription, ChannelRules) {
  const std::vector<ChannelCase> cases = {
      {"numbers 1 and 2", channel("a", 1, kToHost, "<U8/>") + channel("b", 2, kToHost, "<U8/>"), {"a", "b"}, kMissing},
      {"numbers 0 and 2", channel("a", 0, kToHost, "<U8/>") + channel("b", 2, kToHost, "<U8/>"), {"a", "b"}, kMissing},
      {"number twice", channel("a", 0, kToHost, "<U8/>") + channel("b", 0, kToHost, "<U8/>"), {"a", "b"}, kMissing},
      {"listed 2, 0, 1",
       channel("c", 2, kToHost, "<U8/>") + channel("a", 0, kToHost, "<U8/>") + channel("b", 1, kToHost, "<U8/>"),
       {"a", "b", "c"}, 0, {"a", "b", "c"}, ElementType::U8, 1, 8},
      {"no channels", "", {}, 0, {}},
      {"implementation in other case", channel("a", 0, "kxfpgatargettohost", "<U8/>"), {"a"}, 0, {"a"},
       ElementType::U8, 1, 8, 255},
      {"cluster of 24 bits", channel("a", 0, kToHost, "<Cluster/>", "<SizeInBits>24</SizeInBits>"), {"a"},
       kIncompatible},
      {"cluster of 32 bits", channel("a", 0, kToHost, "<Cluster/>", "<SizeInBits>32</SizeInBits>"), {"a"}, 0, {"a"},
       ElementType::Composite, 4, 32},
      {"cluster by transfer size", channel("a", 0, kToHost, "<Array/>", "<TransferSizeBytes>8</TransferSizeBytes>"),
       {"a"}, 0, {"a"}, ElementType::Composite, 8, 64},
      {"cluster without size", channel("a", 0, kToHost, "<CFXP/>"), {"a"}, kMissing},
      {"fixed point of 24 bits",
       channel("a", 0, kToHost,
               "<FXP><WordLength>24</WordLength><IntegerWordLength>-2048</IntegerWordLength><Signed>false</Signed></FXP>"),
       {"a"}, 0, {"a"}, ElementType::FixedPoint, 4, 24},
      {"fixed point of 65 bits",
       channel("a", 0, kToHost,
               "<FXP><WordLength>65</WordLength><IntegerWordLength>0</IntegerWordLength><Signed>true</Signed></FXP>"),
       {"a"}, kMissing},
      {"fixed point integer length 2048",
       channel("a", 0, kToHost,
               "<FXP><WordLength>8</WordLength><IntegerWordLength>2048</IntegerWordLength><Signed>true</Signed></FXP>"),
       {"a"}, kMissing},
      {"fixed point without Signed",
       channel("a", 0, kToHost, "<FXP><WordLength>8</WordLength><IntegerWordLength>2</IntegerWordLength></FXP>"),
       {"a"}, kMissing},
      {"unknown type", channel("a", 0, kToHost, "<Waveform/>"), {"a"}, kMissing},
      {"empty data type", channel("a", 0, kToHost, ""), {"a"}, kMissing},
      {"sub type wins", channel("a", 0, kToHost, "<I64/><SubType>U16</SubType>"), {"a"}, 0, {"a"}, ElementType::U16,
       2, 16},
      {"same base tag twice", channel("a", 0, kToHost, "<U8/>", "", "t") + channel("b", 1, kToHost, "<U8/>", "", "t"),
       {"t"}, kMissing},
      {"window and later base share a block",
       channel("a", 0, "kxFpgaPeerToPeerReader", "<U8/>",
               "<WriteWindowAddressTag>w</WriteWindowAddressTag><WriteWindowSize>64</WriteWindowSize>") +
           channel("b", 1, kToHost, "<U8/>", "", "w"),
       {"a", "w", "w"}, kMissing},
      {"no register blocks", channel("a", 0, kToHost, "<U8/>"), {}, kMissing},
      {"reader without window block",
       channel("a", 0, "kxFpgaPeerToPeerReader", "<U8/>",
               "<WriteWindowAddressTag>w</WriteWindowAddressTag><WriteWindowSize>64</WriteWindowSize>"),
       {"a"}, kMissing},
      {"reader with window block",
       channel("a", 0, "kxFpgaPeerToPeerReader", "<U8/>",
               "<WriteWindowAddressTag>w</WriteWindowAddressTag><WriteWindowSize>64</WriteWindowSize>"),
       {"a", "w"}, 0, {"a"}, ElementType::U8, 1, 8, 2},
      {"writer needs no window", channel("a", 0, "kxFpgaPeerToPeerWriter", "<U8/>"), {"a"}, 0, {"a"},
       ElementType::U8, 1, 8, 3},
      {"window tag without size", channel("a", 0, kToHost, "<U8/>", "<WriteWindowAddressTag>w</WriteWindowAddressTag>"),
       {"a", "w"}, kMissing},
      {"user visible unreadable",
       replaced(channel("a", 0, kToHost, "<U8/>"), "<UserVisible>true", "<UserVisible>1"), {"a"}, kMissing},
      {"name attribute absent", replaced(channel("a", 0, kToHost, "<U8/>"), " name=\"a\"", ""), {"a"}, kMissing},
      {"number absent", replaced(channel("a", 0, kToHost, "<U8/>"), "<Number>0</Number>", ""), {"a"}, kMissing},
  };
  // Channel numbers must run 0 to n-1 without gaps or repeats. A 24-bit cluster is refused as
  // incompatible, 32 bits gives 4 bytes, and a transfer size of 8 bytes gives 64 bits. A 24-bit
  // fixed point takes 4 bytes, while 65 bits or an integer length of 2048 is refused.
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = compilationResults(c.channels, blocks(c.blockNames));
    EXPECT_EQ(thrownCode([&] {
                const KxFpgaDescription description = KxFpgaDescription::parse(text.c_str());
                const auto& fifos = description.getFifos();
                // An ASSERT inside the lambda leaves only the lambda, so the code from thrownCode
                // is still compared.
                ASSERT_EQ(fifos.size(), c.names.size());
                for (size_t i = 0; i < fifos.size(); ++i) {
                  EXPECT_TRUE(fifos[i].matchesName(c.names[i]));
                  // Each channel's number equals its position, so the list is ordered by number.
                  // Channels listed as 2, 0, 1 come back as a, b, c.
                  EXPECT_EQ(fifos[i].getNumber(), i);
                }
                // With no channels there is no first type to check.
                if (fifos.empty()) return;
                // Channels have kind 1, where registers in the bitfile test have kind 0.
                EXPECT_EQ(fifos[0].getDescriptor().kind, 1);
                EXPECT_EQ(fifos[0].getDescriptor().access, c.implementation);
                EXPECT_EQ(fifos[0].getDescriptor().type.elementType, c.type);
                EXPECT_EQ(fifos[0].getDescriptor().type.sizeInBytes, c.bytes);
                EXPECT_EQ(fifos[0].getDescriptor().type.sizeInBits, c.bits);
              }),
              c.code);
  }
}

TEST(KxFpgaDescription, RegisterBaseAndTargetData) {
  struct Case {
    std::string kxFpgaExtra;
    std::string targetClass;
    uint32_t base;
  };
  // Without BaseAddressOnDevice, the two classes listed here get base 0 and any other class gets
  // 0x8000. The match is case-sensitive, so "PXIe-qa30r" gets 0x8000. An explicit
  // BaseAddressOnDevice wins for any class.
  for (const Case& c : std::vector<Case>{{"", "PXIe-QA30R", 0},
                                         {"", "PXIe-ZD60", 0},
                                         {"", "PXIe-qa30r", 0x8000},
                                         {"<BaseAddressOnDevice>0x4000</BaseAddressOnDevice>", "PXIe-QA30R", 0x4000},
                                         {"<BaseAddressOnDevice>0x4000</BaseAddressOnDevice>", "other", 0x4000}}) {
    SCOPED_TRACE(c.targetClass + c.kxFpgaExtra);
    const std::string text = compilationResults("", "", c.kxFpgaExtra);
    EXPECT_EQ(KxFpgaDescription::parse(text.c_str()).getBaseAddress(c.targetClass), c.base);
  }
  struct DramCase {
    std::string targetData;
    int32_t address;
  };
  // An explicit Dram2DPBaseAddress is returned as written. An LLB element without one yields the
  // default that the caller passes, here 0x15000. Anything else gives -1.
  for (const DramCase& c :
       std::vector<DramCase>{{"<TargetSpecificData><Dram2DPBaseAddress>0x20000</Dram2DPBaseAddress><HMB/></TargetSpecificData>", 0x20000},
                             {"<TargetSpecificData><LLB><Size>4</Size></LLB></TargetSpecificData>", 0x15000},
                             {"<TargetSpecificData><Other/></TargetSpecificData>", -1},
                             {"", -1}}) {
    SCOPED_TRACE(c.targetData);
    const std::string text = compilationResults("", "", "", c.targetData);
    const KxFpgaDescription description = KxFpgaDescription::parse(text.c_str());
    EXPECT_EQ(description.getDram2DPBaseAddress(0x15000), c.address);
    // The target-specific text is non-empty exactly when the element exists in the input.
    EXPECT_EQ(description.getTargetSpecificData().empty(), c.targetData.empty());
  }
  const std::string printed = KxFpgaDescription::parse(
      compilationResults("", "", "", "<TargetSpecificData><HMB a=\"1\">x</HMB></TargetSpecificData>").c_str())
                                  .getTargetSpecificData();
  // The printed target data starts with its own tag and keeps the child's attributes and content.
  EXPECT_EQ(printed.rfind("<TargetSpecificData>", 0), 0u);
  EXPECT_NE(printed.find("<HMB a=\"1\">x</HMB>"), std::string::npos);
}

TEST(KxFpgaDescription, ParseRefusesWhatIsNotADescription) {
  // Refused inputs: empty text, an unclosed root, an empty root, a KxFpga with no content, and a
  // lone comment.
  for (const char* text : {"", "<CompilationResults>", "<CompilationResults/>",
                           "<CompilationResults><KxFpga/></CompilationResults>", "<!-- -->"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(thrownCode([&] { KxFpgaDescription::parse(text); }), kMissing);
  }
}

TEST(KxFpgaDescription, BitfileTextReadsBackTheSameChannels) {
  // The KxFpga text printed by a parsed bitfile must parse again into the same channels, field by
  // field.
  const std::string text = kxfpgatest::BitfileText().text();
  const kxzel::Bitfile bitfile(text.c_str(), false, true);
  const KxFpgaDescription description = KxFpgaDescription::parse(bitfile.getKxFpgaText().c_str());
  ASSERT_EQ(description.getFifos().size(), bitfile.getFifos().size());
  for (size_t i = 0; i < bitfile.getFifos().size(); ++i) {
    const kxzel::NamedFifo& a = description.getFifos()[i];
    const kxzel::NamedFifo& b = bitfile.getFifos()[i];
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getDescriptor().type, b.getDescriptor().type);
    EXPECT_EQ(a.getDescriptor().access, b.getDescriptor().access);
    EXPECT_EQ(a.getBaseAddress(), b.getBaseAddress());
    EXPECT_EQ(a.getWriteWindowAddress(), b.getWriteWindowAddress());
    EXPECT_EQ(a.getNumberOfElements(), b.getNumberOfElements());
    EXPECT_EQ(a.getBaseAddressTag(), b.getBaseAddressTag());
  }
}

// A process's main thread exits while another thread keeps working with the wing's
// process-wide descriptors: it parses channels and compares their types with the fixed
// descriptors (as the typed FIFO operations do), sets and reads an attribute through the
// shared null policies (as FIFO properties do) and names a device model (as the device list
// does). They must outlast the exit's clean-up.
TEST(KxFpgaDescription, SharedDescriptorsOutliveExit) {
  // Two channels whose types can be compared with the shared U16 and I32 descriptors.
  const std::string text = compilationResults(
      channel("a", 0, kToHost, "<U16/>") + channel("b", 1, kToHost, "<I32/>"), blocks({"a", "b"}));
  // The main routine returns 0 at once. The worker returns a distinct nonzero code for each failed
  // step: 4 for the types, 5 for the attribute, 6 for the model name.
  kxtest::expectCleanExitsWhileWorking(
      [] { return 0; },
      [&] {
        const KxFpgaDescription description = KxFpgaDescription::parse(text.c_str());
        const std::vector<kxzel::NamedFifo>& fifos = description.getFifos();
        // Each parsed type is compared with the descriptor returned by get(), so that shared
        // object must still be usable during exit.
        if (fifos.size() != 2 || !(fifos[0].getDescriptor().type == kxzel::TypeU16::get()) ||
            !(fifos[1].getDescriptor().type == kxzel::TypeI32::get()))
          return 4;
        atat::Attribute<uint32_t> property(1, "a", false, 10);
        property.apiSet(5);
        if (property.apiGet() != 5) return 5;
        // All-zero identifiers are expected to give the name "Unknown device".
        const char* model = atomiczelhal::PciModelNameIdentifierCodegen::instance().getModelName(0, 0, 0);
        return strcmp(model, "Unknown device") == 0 ? 0 : 6;
      });
}

}  // namespace
