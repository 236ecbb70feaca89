// A small, complete bitfile assembled from named parts, so that a case changes or drops
// just the part it is about; and the code a failing call throws.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/error/Exception.h"

namespace kxfpgatest {

// Three channels (numbered 1, 0, 2 in document order), four register blocks, internal and
// ordinary registers, an icon and the Base64 of "Hello, fpga!".
inline std::map<std::string, std::string> defaultParts() {
  // Each key is a slot that text() fills in a fixed place; the empty "flags", "kxzel",
  // "baseOnDevice" and "targetData" slots let a case add elements there. PeerIn uses two blocks, a
  // base and a write window, while "Unused" is used by no channel; the first three registers are
  // internal and have no Datatype, and "A&amp;B" carries an escaped ampersand.
  return {
      {"decl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- written by hand -->\n"},
      {"oldest", "<OldestCompatibleMajorBitfileVersion>7</OldestCompatibleMajorBitfileVersion>"},
      {"version", "<BitfileVersion>19.0</BitfileVersion>"},
      {"signature", "<SignatureRegister>0123456789abcdef0011223344556677</SignatureRegister>"},
      {"targetClass", "<TargetClass>PXIe-KX7402</TargetClass>"},
      {"autoRun", "<AutoRunWhenDownloaded>false</AutoRunWhenDownloaded>"},
      {"flags", ""},
      {"kxzel", ""},
      {"channels",
       "<Channel name=\"ToHost\"><Number>1</Number><NumberOfElements>1024</NumberOfElements>"
       "<BaseAddressTag>DmaToHost</BaseAddressTag><Implementation>kxFpgaTargetToHost</Implementation>"
       "<DataType><U16/></DataType><UserVisible>true</UserVisible></Channel>"
       "<Channel name=\"FromHost\"><Number>0</Number><NumberOfElements>256</NumberOfElements>"
       "<BaseAddressTag>DmaFromHost</BaseAddressTag><Implementation>kxFpgaHostToTarget</Implementation>"
       "<DataType><FXP><WordLength>24</WordLength><IntegerWordLength>8</IntegerWordLength>"
       "<Signed>true</Signed></FXP></DataType><UserVisible>true</UserVisible></Channel>"
       "<Channel name=\"PeerIn\"><Number>2</Number><NumberOfElements>512</NumberOfElements>"
       "<BaseAddressTag>PeerBase</BaseAddressTag><Implementation>kxFpgaPeerToPeerReader</Implementation>"
       "<DataType><SubType>U64</SubType><Cluster/></DataType><UserVisible>false</UserVisible>"
       "<WriteWindowAddressTag>PeerWindow</WriteWindowAddressTag><WriteWindowSize>4096</WriteWindowSize>"
       "</Channel>"},
      {"blocks",
       "<RegisterBlockList>"
       "<RegisterBlock name=\"DmaToHost\"><Offset>0x18</Offset></RegisterBlock>"
       "<RegisterBlock name=\"DmaFromHost\"><Offset>0x20</Offset></RegisterBlock>"
       "<RegisterBlock name=\"PeerBase\"><Offset>0x40</Offset></RegisterBlock>"
       "<RegisterBlock name=\"PeerWindow\"><Offset>0x1000</Offset></RegisterBlock>"
       "<RegisterBlock name=\"Unused\"><Offset>0x2000</Offset></RegisterBlock>"
       "</RegisterBlockList>"},
      {"baseOnDevice", ""},
      {"targetData", ""},
      {"registers",
       "<Register><Name>ViSignature</Name><Offset>0x1FFF4</Offset><Internal>true</Internal></Register>"
       "<Register><Name>ViControl</Name><Offset>0x1FFF8</Offset><Internal>true</Internal></Register>"
       "<Register><Name>Scratch</Name><Offset>0x10</Offset><Internal>true</Internal></Register>"
       "<Register><Name>Count</Name><Offset>0x100</Offset><Internal>false</Internal>"
       "<Indicator>false</Indicator><AccessMayTimeout>false</AccessMayTimeout>"
       "<Datatype><U32/></Datatype></Register>"
       "<Register><Name>Done</Name><Offset>0x104</Offset><Internal>false</Internal>"
       "<Indicator>true</Indicator><AccessMayTimeout>true</AccessMayTimeout>"
       "<Datatype><Boolean/></Datatype></Register>"
       "<Register><Name>Samples</Name><Offset>0x108</Offset><Internal>false</Internal>"
       "<Indicator>false</Indicator><AccessMayTimeout>false</AccessMayTimeout>"
       "<Datatype><Array><Size>4</Size><Type><I16/></Type></Array></Datatype></Register>"
       "<Register><Name>A&amp;B</Name><Offset>0x110</Offset><Internal>false</Internal>"
       "<Indicator>true</Indicator><AccessMayTimeout>false</AccessMayTimeout><SizeInBits>24</SizeInBits>"
       "<Datatype><Cluster><Part/></Cluster></Datatype></Register>"},
      {"icon", "<Image>iVBORw0KGgo=</Image><Mask>AAAA</Mask><Colors>FFFF</Colors>"},
      {"bitstreamVersion", "<BitstreamVersion>3</BitstreamVersion>"},
      {"md5", "<BitstreamMD5>d41d8cd98f00b204e9800998ecf8427e</BitstreamMD5>"},
      {"encoding", "<BitstreamEncoding>base64</BitstreamEncoding>"},
      {"bitstream", "<Bitstream>SGVsbG8s\nIGZwZ2Eh</Bitstream>"},
  };
}

// Holds a full copy of the parts; a case replaces parts with set() and then joins them with
// text().
class BitfileText {
 public:
  // at() throws std::out_of_range for an unknown part name instead of adding a new one; setting ""
  // drops the part, and returning *this lets calls be chained.
  BitfileText& set(const std::string& part, const std::string& text) {
    parts_.at(part) = text;
    return *this;
  }
  // Nests the parts under Bitfile: header values first, then Project with the compilation results
  // and the KxFpga channel list and blocks, then Design with registers and icon, then the
  // bitstream elements.
  std::string text() const {
    auto p = [this](const char* name) { return parts_.at(name); };
    return p("decl") + "<Bitfile>\n" + p("oldest") + p("version") + p("signature") + "\n<Project>" +
           p("targetClass") + p("autoRun") + p("flags") + "<CompilationResultsTree><CompilationResults>" + p("kxzel") +
           "<KxFpga><DmaChannelAllocationList>" + p("channels") + "</DmaChannelAllocationList>" + p("blocks") +
           p("baseOnDevice") + "</KxFpga>" + p("targetData") +
           "</CompilationResults></CompilationResultsTree></Project>\n<Design><RegisterList>" + p("registers") +
           "</RegisterList><Icon>" + p("icon") + "</Icon></Design>\n" + p("bitstreamVersion") + p("md5") +
           p("encoding") + p("bitstream") + "\n</Bitfile>\n";
  }

 private:
  // Each BitfileText starts from its own fresh copy of the defaults.
  std::map<std::string, std::string> parts_ = defaultParts();
};

// The code `call` throws as kxerr::Exception; 0 when it returns.
inline int32_t thrownCode(const std::function<void()>& call) {
  // Only kxerr::Exception is caught; any other exception leaves the helper and reaches the test.
  try {
    call();
  } catch (const kxerr::Exception& e) {
    return e.status.code;
  }
  return 0;
}

// One channel element with the given number, type and extra children.
inline std::string channel(const std::string& name, int number, const std::string& implementation,
                           const std::string& dataType, const std::string& extra = "",
                           const std::string& tag = "") {
  // The element count is fixed at 16 and the channel is always user-visible; an empty `tag` makes
  // the channel's name its base-address tag, and `extra` goes last inside the element, like the
  // write-window tags of PeerIn.
  return "<Channel name=\"" + name + "\"><Number>" + std::to_string(number) +
         "</Number><NumberOfElements>16</NumberOfElements><BaseAddressTag>" + (tag.empty() ? name : tag) +
         "</BaseAddressTag><Implementation>" + implementation + "</Implementation><DataType>" + dataType +
         "</DataType><UserVisible>true</UserVisible>" + extra + "</Channel>";
}

inline std::string block(const std::string& name, const std::string& offset) {
  // The offset is inserted as given, so the caller chooses its notation, such as "0x18".
  return "<RegisterBlock name=\"" + name + "\"><Offset>" + offset + "</Offset></RegisterBlock>";
}

}  // namespace kxfpgatest
