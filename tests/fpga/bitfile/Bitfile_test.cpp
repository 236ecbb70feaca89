// The bitfile model: what a complete document gives, the value rules, the parse order
// and its codes, the two printed texts, and what hostile or broken text gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/bitfile/XmlAccess.h"

namespace {

using kxfpgatest::BitfileText;
using kxfpgatest::thrownCode;
using kxzel::Bitfile;
using kxzel::ElementType;

// Codes the tests expect from a throwing parse. kMissing covers absent, unreadable or malformed
// content. kIncompatible covers a generation, channel type or encoding that is refused outright,
// as the rows below show.
constexpr int32_t kMissing = -61070;
constexpr int32_t kIncompatible = -63107;

// Only the first occurrence of from is replaced. A pattern that is not found is recorded as a test
// failure, and the text comes back unchanged so the calling test can still go on.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An internal register carries only its name, offset and Internal flag. Any other register also
// gets Indicator, AccessMayTimeout and a U8 Datatype, which it must have: the "register without
// Datatype" row is refused.
std::string registerElement(const std::string& name, const std::string& offset, bool internal) {
  std::string text = "<Register><Name>" + name + "</Name><Offset>" + offset + "</Offset><Internal>" +
                     (internal ? "true" : "false") + "</Internal>";
  if (!internal) {
    text += "<Indicator>false</Indicator><AccessMayTimeout>false</AccessMayTimeout><Datatype><U8/></Datatype>";
  }
  return text + "</Register>";
}

// Every "registers" row starts with these two internal registers. Leaving out either one, or
// marking ViControl as not internal, gives kMissing.
const std::string kRequiredInternal =
    registerElement("ViSignature", "0x1FFF4", true) + registerElement("ViControl", "0x1FFF8", true);

TEST(Bitfile, CompleteDocumentGivesEveryMember) {
  // With false as the second argument, the first argument is the document text itself, not a path.
  // The third argument asks for the bitstream to be decoded.
  const Bitfile bitfile(BitfileText().text().c_str(), false, true);
  EXPECT_EQ(bitfile.getBitfileVersionMajor(), 19u);
  EXPECT_EQ(bitfile.getBitfileVersionMinor(), 0u);
  EXPECT_EQ(bitfile.getSignature(), "0123456789abcdef0011223344556677");
  EXPECT_EQ(bitfile.getTargetClass(), "PXIe-KX7402");
  EXPECT_FALSE(bitfile.getAutoRunWhenDownloaded());
  EXPECT_FALSE(bitfile.getAllowImplicitEnableRemoval());
  EXPECT_FALSE(bitfile.isResetNotSupported());
  EXPECT_FALSE(bitfile.isAbortNotSupported());
  EXPECT_EQ(bitfile.getBaseAddress(), 0x8000u);
  EXPECT_EQ(bitfile.getViSignatureOffset(), 0x1FFF4);
  EXPECT_EQ(bitfile.getViControlOffset(), 0x1FFF8);
  // Defaults for the control registers the design does not name.
  EXPECT_EQ(bitfile.getInterruptEnableOffset(), 0x1FFE4);
  // With no InterruptStatus register, its offset follows InterruptEnable plus 0xC. Here 0x1FFE4 +
  // 0xC = 0x1FFF0, and the "status follows enable" row gives 0x100 + 0xC = 0x10C.
  EXPECT_EQ(bitfile.getInterruptStatusOffset(), 0x1FFF0);
  EXPECT_EQ(bitfile.getDiagramResetOffset(), 0x7FFC);
  EXPECT_EQ(bitfile.getBitstreamVersion(), 3u);
  EXPECT_EQ(bitfile.getBitstreamMd5(), "d41d8cd98f00b204e9800998ecf8427e");
  // The bitstream holds the decoded bytes, not the encoded text of the document.
  EXPECT_EQ(std::string(bitfile.getBitstream().begin(), bitfile.getBitstream().end()), "Hello, fpga!");
  // -1 is the value reported when the target-specific data names no DRAM base.
  EXPECT_EQ(bitfile.getDram2DPBaseAddress(), -1);
  EXPECT_EQ(bitfile.getTargetSpecificData(), "");

  // The internal "Scratch" register is dropped; the others keep document order.
  const auto& registers = bitfile.getRegisters();
  ASSERT_EQ(registers.size(), 4u);
  struct Expected {
    const char* name;
    uint8_t access;
    ElementType type;
    uint32_t bytes;
    uint32_t identifier;
  };
  // Each row holds name, access, element type, size in bytes and identifier, in document order
  // after "Scratch" is dropped.
  const Expected expected[] = {{"Count", 1, ElementType::U32, 4, 0x8100},
                               {"Done", 0, ElementType::Bool, 1, 0x80008104},
                               {"Samples", 3, ElementType::I16, 2, 0x8108},
                               {"A&B", 0, ElementType::Composite, 3, 0x8110}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_TRUE(registers[i].matchesName(expected[i].name));
    EXPECT_EQ(registers[i].descriptor.kind, 0);
    EXPECT_EQ(registers[i].descriptor.access, expected[i].access);
    EXPECT_EQ(registers[i].descriptor.type.elementType, expected[i].type);
    EXPECT_EQ(registers[i].descriptor.type.sizeInBytes, expected[i].bytes);
    EXPECT_EQ(registers[i].getIdentifier(), expected[i].identifier);
    // A lookup by name returns the very element held in the list, so the two addresses compare
    // equal.
    EXPECT_EQ(bitfile.findRegister(expected[i].name), &registers[i]);
  }
  // The composite keeps 3 bytes and 24 bits as separate values; one is not rounded from the other.
  EXPECT_EQ(registers[3].descriptor.type.sizeInBits, 24u);
  EXPECT_EQ(bitfile.findRegister("Scratch"), nullptr);

  // Channels come in number order, placed by their register blocks.
  const auto& fifos = bitfile.getFifos();
  ASSERT_EQ(fifos.size(), 3u);
  EXPECT_TRUE(fifos[0].matchesName("FromHost"));
  // FromHost has number 0 but a higher base than ToHost. So a base comes from the channel's
  // register block, not from its position in the list.
  EXPECT_EQ(fifos[0].getBaseAddress(), 0x20);
  EXPECT_EQ(fifos[0].getDescriptor().type.elementType, ElementType::FixedPoint);
  EXPECT_EQ(fifos[0].getElementSize(), 8u);
  EXPECT_TRUE(fifos[1].matchesName("ToHost"));
  EXPECT_EQ(fifos[1].getBaseAddress(), 0x18);
  EXPECT_EQ(fifos[1].getNumberOfElements(), 1024u);
  EXPECT_TRUE(fifos[2].matchesName("PeerIn"));
  EXPECT_EQ(fifos[2].getDescriptor().access, 2);
  EXPECT_EQ(fifos[2].getDescriptor().type.elementType, ElementType::U64);
  EXPECT_EQ(fifos[2].getBaseAddress(), 0x40);
  EXPECT_EQ(fifos[2].getWriteWindowAddress(), 0x1000);
  EXPECT_EQ(fifos[2].getWriteWindowSize(), 4096u);
  EXPECT_FALSE(fifos[2].isUserVisible());
  EXPECT_EQ(bitfile.findFifo("PeerIn"), &fifos[2]);
  // Channel names are matched case-sensitively.
  EXPECT_EQ(bitfile.findFifo("peerin"), nullptr);
}

TEST(Bitfile, FileIsReadWhole) {
  const std::string path = std::string(KXFPGA_FIXTURE_DIR) + "/small.bitfile";
  // true reads the first argument as a file path. Reading the file must give the same client text
  // and bitstream as parsing the fixture text directly.
  const Bitfile fromFile(path.c_str(), true, true);
  const Bitfile fromText(BitfileText().text().c_str(), false, true);
  EXPECT_EQ(fromFile.getClientText(), fromText.getClientText());
  EXPECT_EQ(fromFile.getBitstream(), fromText.getBitstream());

  // A file that does not exist gives its own code. An empty file is read, then refused like any
  // empty document with kMissing.
  EXPECT_EQ(thrownCode([&] { Bitfile((path + ".absent").c_str(), true, true); }), -63101);
  const std::string empty = std::string(KXFPGA_FIXTURE_DIR) + "/empty.bitfile";
  EXPECT_EQ(thrownCode([&] { Bitfile(empty.c_str(), true, true); }), kMissing);
}

// One rule per row: a changed part and what it gives.
struct RuleCase {
  // part names the fixture section that text replaces, and an empty text removes it. A code of 0
  // means nothing may be thrown. check runs only when construction succeeds. decode is passed as
  // the constructor's third argument.
  const char* what;
  const char* part;
  std::string text;
  int32_t code;
  std::function<void(const Bitfile&)> check;
  bool decode = true;
};

TEST(Bitfile, ValueRulesAndCodes) {
  const std::vector<RuleCase> cases = {
      {"oldest 7", "oldest", "<OldestCompatibleMajorBitfileVersion>7</OldestCompatibleMajorBitfileVersion>", 0, nullptr},
      {"oldest 8", "oldest", "<OldestCompatibleMajorBitfileVersion>8</OldestCompatibleMajorBitfileVersion>",
       kIncompatible, nullptr},
      {"oldest 0x8", "oldest", "<OldestCompatibleMajorBitfileVersion>0x8</OldestCompatibleMajorBitfileVersion>",
       kIncompatible, nullptr},
      {"oldest absent", "oldest", "", 0, nullptr},
      {"oldest unreadable", "oldest", "<OldestCompatibleMajorBitfileVersion>x</OldestCompatibleMajorBitfileVersion>",
       kMissing, nullptr},
      {"version 19", "version", "<BitfileVersion>19</BitfileVersion>", kMissing, nullptr},
      {"version 19.0.1", "version", "<BitfileVersion>19.2.1</BitfileVersion>", 0,
       [](const Bitfile& b) {
         // The minor version comes from the second dotted part. A third part does not stop the
         // parse, while a version with no dot is refused.
         EXPECT_EQ(b.getBitfileVersionMajor(), 19u);
         EXPECT_EQ(b.getBitfileVersionMinor(), 2u);
       }},
      {"version absent", "version", "", kMissing, nullptr},
      {"signature 31", "signature", "<SignatureRegister>0123456789abcdef001122334455667</SignatureRegister>",
       kMissing, nullptr},
      {"signature 33", "signature", "<SignatureRegister>0123456789abcdef00112233445566778</SignatureRegister>",
       kMissing, nullptr},
      {"signature not hex", "signature", "<SignatureRegister>zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz</SignatureRegister>",
       0, nullptr},
      {"target class absent", "targetClass", "", kMissing, nullptr},
      {"auto run TRUE", "autoRun", "<AutoRunWhenDownloaded>TRUE</AutoRunWhenDownloaded>", 0,
       [](const Bitfile& b) { EXPECT_TRUE(b.getAutoRunWhenDownloaded()); }},
      {"auto run padded", "autoRun", "<AutoRunWhenDownloaded> true</AutoRunWhenDownloaded>", kMissing, nullptr},
      {"auto run empty", "autoRun", "<AutoRunWhenDownloaded></AutoRunWhenDownloaded>", kMissing, nullptr},
      {"auto run absent", "autoRun", "", kMissing, nullptr},
      {"flags by presence", "flags",
       "<AllowImplicitEnableRemoval>True</AllowImplicitEnableRemoval><ResetNotSupported>false</ResetNotSupported>"
       "<AbortNotSupported/>",
       0,
       [](const Bitfile& b) {
         // ResetNotSupported and AbortNotSupported are set by being present, so even "false" and
         // an empty element count as true. AllowImplicitEnableRemoval is read as a boolean in any
         // case: "True" passes and "1" is refused.
         EXPECT_TRUE(b.getAllowImplicitEnableRemoval());
         EXPECT_TRUE(b.isResetNotSupported());
         EXPECT_TRUE(b.isAbortNotSupported());
       }},
      {"implicit enable removal unreadable", "flags", "<AllowImplicitEnableRemoval>1</AllowImplicitEnableRemoval>",
       kMissing, nullptr},
      {"zynq patch", "kxzel", "<KxZel><ZynqBsEnablePatch>true</ZynqBsEnablePatch></KxZel>", 0,
       [](const Bitfile& b) { EXPECT_TRUE(b.getZynqBsEnablePatch()); }},
      {"zynq patch unreadable", "kxzel", "<KxZel><ZynqBsEnablePatch>yes</ZynqBsEnablePatch></KxZel>", kMissing,
       nullptr},
      {"offsets in three bases", "registers",
       kRequiredInternal + registerElement("InterruptEnable", "0x1FFE4", true) +
           registerElement("InterruptStatus", "131044", true) + registerElement("DiagramReset", "0377744", true),
       0,
       [](const Bitfile& b) {
         // All three offsets are one number written in three bases: 0x1FFE4 in hex, 131044 in
         // decimal and 0377744 in octal with a leading zero.
         EXPECT_EQ(b.getInterruptEnableOffset(), 131044);
         EXPECT_EQ(b.getInterruptStatusOffset(), 131044);
         EXPECT_EQ(b.getDiagramResetOffset(), 131044);
       }},
      {"status follows enable", "registers", kRequiredInternal + registerElement("InterruptEnable", "0x100", true), 0,
       [](const Bitfile& b) { EXPECT_EQ(b.getInterruptStatusOffset(), 0x10C); }},
      {"offset out of range", "registers", kRequiredInternal + registerElement("R", "4294967296", false), kMissing,
       nullptr},
      {"offset not a number", "registers", kRequiredInternal + registerElement("R", "x10", false), kMissing, nullptr},
      {"offset empty", "registers", kRequiredInternal + registerElement("R", "", false), kMissing, nullptr},
      {"offset with trailing text", "registers", kRequiredInternal + registerElement("R", " 12abc", false), 0,
       [](const Bitfile& b) { EXPECT_EQ(b.findRegister("R")->offset, 12u); }},
      {"control not internal", "registers",
       registerElement("ViSignature", "4", true) + registerElement("ViControl", "8", false), kMissing, nullptr},
      {"signature register absent", "registers", registerElement("ViControl", "8", true), kMissing, nullptr},
      {"later internal wins", "registers", kRequiredInternal + registerElement("ViControl", "0x20", true), 0,
       [](const Bitfile& b) { EXPECT_EQ(b.getViControlOffset(), 0x20); }},
      {"entities read once", "registers",
       kRequiredInternal + registerElement("a&amp;lt;b", "1", false) + registerElement("&lt;&gt;&apos;&quot;", "2", false),
       0,
       [](const Bitfile& b) {
         // Each reference is resolved once, so "&amp;lt;" gives the literal "&lt;" and not "<".
         // The four references in the second name each become their own character.
         EXPECT_NE(b.findRegister("a&lt;b"), nullptr);
         EXPECT_NE(b.findRegister("<>'\""), nullptr);
       }},
      {"same name twice", "registers",
       kRequiredInternal + registerElement("Twice", "1", false) + registerElement("Twice", "2", false), 0,
       [](const Bitfile& b) {
         // Both registers with the same name stay in the list, but a lookup of a name that occurs
         // twice finds neither.
         EXPECT_EQ(b.getRegisters().size(), 2u);
         EXPECT_EQ(b.findRegister("Twice"), nullptr);
       }},
      {"fixed point register without Signed", "registers",
       kRequiredInternal +
           "<Register><Name>F</Name><Offset>0</Offset><Internal>false</Internal><Indicator>false</Indicator>"
           "<AccessMayTimeout>false</AccessMayTimeout><Datatype><FXP><WordLength>8</WordLength>"
           "<IntegerWordLength>8</IntegerWordLength></FXP></Datatype></Register>",
       0, [](const Bitfile& b) { EXPECT_EQ(b.findRegister("F")->descriptor.type.elementType, ElementType::None); }},
      {"register without Datatype", "registers",
       kRequiredInternal +
           "<Register><Name>F</Name><Offset>0</Offset><Internal>false</Internal><Indicator>false</Indicator>"
           "<AccessMayTimeout>false</AccessMayTimeout></Register>",
       kMissing, nullptr},
      {"array without element type", "registers",
       kRequiredInternal +
           "<Register><Name>F</Name><Offset>0</Offset><Internal>false</Internal><Indicator>false</Indicator>"
           "<AccessMayTimeout>false</AccessMayTimeout><Datatype><Array><Type/></Array></Datatype></Register>",
       kMissing, nullptr},
      {"encoding any case", "encoding", "<BitstreamEncoding>Base64</BitstreamEncoding>", 0, nullptr},
      {"encoding hex", "encoding", "<BitstreamEncoding>hex</BitstreamEncoding>", kIncompatible, nullptr},
      {"encoding hex not decoded", "encoding", "<BitstreamEncoding>hex</BitstreamEncoding>", 0,
       [](const Bitfile& b) { EXPECT_TRUE(b.getBitstream().empty()); }, false},
      {"bitstream empty", "bitstream", "<Bitstream></Bitstream>", 0,
       [](const Bitfile& b) { EXPECT_TRUE(b.getBitstream().empty()); }},
      {"bitstream unbroken", "bitstream", "<Bitstream>SGVsbG8sIGZwZ2Eh</Bitstream>", 0,
       [](const Bitfile& b) { EXPECT_EQ(b.getBitstream().size(), 12u); }},
      {"bitstream with foreign characters", "bitstream", "<Bitstream>\n SGVs!bG8s*\r\n</Bitstream>", 0,
       [](const Bitfile& b) {
         // Whitespace and characters outside the encoding's alphabet are skipped rather than
         // refused. The remaining characters decode to the bytes shown.
         EXPECT_EQ(std::string(b.getBitstream().begin(), b.getBitstream().end()), "Hello,");
       }},
      {"bitstream absent", "bitstream", "", kMissing, nullptr},
      {"bitstream absent, not decoded", "bitstream", "", kMissing, nullptr, false},
      {"icon colors absent", "icon", "<Image/><Mask/>", kMissing, nullptr, false},
      {"bitstream version absent", "bitstreamVersion", "", kMissing, nullptr},
  };
  // Offsets in the rows read a leading number and ignore what follows it (" 12abc" gives 12). An
  // empty or non-numeric offset is refused, and so is 4294967296, which is 2^32 and one past the
  // largest 32-bit value.
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the complete fixture and changes only its one part, so any code must
    // come from that change.
    const std::string text = BitfileText().set(c.part, c.text).text();
    EXPECT_EQ(thrownCode([&] {
                // The "not decoded" rows pass false here. A hex encoding is then accepted and
                // leaves the bitstream empty, but an absent bitstream or absent icon colors is
                // still refused.
                const Bitfile bitfile(text.c_str(), false, c.decode);
                if (c.check) c.check(bitfile);
              }),
              c.code);
  }
  // Steps in order: an incompatible generation wins over a missing version, and a channel
  // of three bytes (step 6) over missing control registers (step 8).
  EXPECT_EQ(thrownCode([] {
              Bitfile(BitfileText()
                          .set("oldest", "<OldestCompatibleMajorBitfileVersion>9</OldestCompatibleMajorBitfileVersion>")
                          .set("version", "")
                          .text()
                          .c_str(),
                      false, true);
            }),
            kIncompatible);
  EXPECT_EQ(thrownCode([] {
              Bitfile(BitfileText()
                          .set("channels", kxfpgatest::channel("C", 0, "kxFpgaTargetToHost", "<Cluster/>",
                                                               "<SizeInBits>24</SizeInBits>"))
                          .set("blocks", "<RegisterBlockList>" + kxfpgatest::block("C", "0") + "</RegisterBlockList>")
                          .set("registers", "")
                          .text()
                          .c_str(),
                      false, true);
            }),
            kIncompatible);
  // The encoding (step 12) is checked before the icon is looked for (step 13).
  EXPECT_EQ(thrownCode([] {
              Bitfile(BitfileText()
                          .set("encoding", "<BitstreamEncoding>hex</BitstreamEncoding>")
                          .set("icon", "")
                          .text()
                          .c_str(),
                      false, true);
            }),
            kIncompatible);
}

TEST(Bitfile, DocumentLevelRules) {
  const std::string text = BitfileText().text();
  // plain serves as the reference that each variant below must match.
  const Bitfile plain(text.c_str(), false, true);
  // A byte-order mark is skipped; the root may have any name; content after it is ignored.
  const Bitfile withMark(("\xEF\xBB\xBF" + text).c_str(), false, true);
  EXPECT_EQ(withMark.getClientText(), plain.getClientText());
  // Both the opening and the closing tag are renamed so the document stays well formed.
  const std::string otherRoot = replaced(replaced(text, "<Bitfile>", "<Anything>"), "</Bitfile>", "</Anything>");
  EXPECT_EQ(Bitfile(otherRoot.c_str(), false, true).getSignature(), plain.getSignature());
  // A second top-level element and a comment after the root must not make the parse throw.
  EXPECT_NO_THROW(Bitfile((text + "<Second/><!-- c -->").c_str(), false, true));

  // Text with no element at all, such as only whitespace, a comment or a declaration, is refused
  // like empty text.
  for (const char* text : {"", " \n\t ", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(thrownCode([&] { Bitfile(text, false, true); }), kMissing);
  }
  // A null pointer gets the same code as an empty document.
  EXPECT_EQ(thrownCode([] { Bitfile(nullptr, false, true); }), kMissing);
}

TEST(Bitfile, PrintedTextsLeaveOutIconAndBitstream) {
  const std::string text = BitfileText().text();
  const std::string before = text;
  const Bitfile bitfile(text.c_str(), false, true);
  EXPECT_EQ(text, before);  // parsed in place, unchanged

  const std::string& client = bitfile.getClientText();
  // The icon parts and the bitstream are printed as empty elements: the element stays and its
  // content goes.
  for (const char* empty : {"<Image/>", "<Mask/>", "<Colors/>", "<Bitstream/>"}) {
    EXPECT_NE(client.find(empty), std::string::npos) << empty;
  }
  // None of these fragments may appear in the client text: encoded content from the document,
  // comments, and the XML declaration.
  for (const char* absent : {"SGVsbG8", "iVBOR", "FFFF", "<!--", "<?xml"}) {
    EXPECT_EQ(client.find(absent), std::string::npos) << absent;
  }
  // Every other part is printed as written, including attributes and offsets in hex.
  for (const char* kept : {"<BitstreamMD5>d41d8cd98f00b204e9800998ecf8427e</BitstreamMD5>", "name=\"PeerIn\"",
                           "<TargetClass>PXIe-KX7402</TargetClass>", "<Offset>0x1FFF8</Offset>",
                           // Entity references of the source are escaped once more by the printer.
                           "<Name>A&amp;amp;B</Name>"}) {
    EXPECT_NE(client.find(kept), std::string::npos) << kept;
  }

  const std::string& kxFpga = bitfile.getKxFpgaText();
  // The second printed text begins at its CompilationResults root and holds the register blocks,
  // but nothing from the Design section.
  EXPECT_EQ(kxFpga.rfind("<CompilationResults>", 0), 0u);
  EXPECT_NE(kxFpga.find("<RegisterBlock name=\"PeerWindow\">"), std::string::npos);
  EXPECT_EQ(kxFpga.find("<Design>"), std::string::npos);
}

TEST(Bitfile, EveryTruncationIsRefused) {
  const std::string text = BitfileText().text();
  // end lies just past the root's closing tag. Every prefix shorter than that, starting with the
  // empty one, must be refused.
  const size_t end = text.rfind("</Bitfile>") + std::strlen("</Bitfile>");
  for (size_t n = 0; n < end; ++n) {
    // An exact-size copy, so that reading past the cut is caught under the sanitizers.
    std::vector<char> cut(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    cut.push_back('\0');
    ASSERT_EQ(thrownCode([&] { Bitfile(cut.data(), false, true); }), kMissing) << "cut at " << n;
  }
  // The uncut prefix parses, which shows the refusals above come from the cuts alone.
  EXPECT_NO_THROW(Bitfile(text.substr(0, end).c_str(), false, true));
}

TEST(Bitfile, MalformedAndHostileText) {
  const std::string text = BitfileText().text();
  // Each variant breaks one rule of the syntax and must get kMissing instead of a partial result.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"unclosed attribute", replaced(text, "name=\"PeerIn\"", "name=\"PeerIn")},
      {"attribute without quotes", replaced(text, "name=\"PeerIn\"", "name=PeerIn")},
      {"closing tag without >", replaced(text, "</Design>", "</Design")},
      {"stray closing tag", "</Bitfile>" + text},
      {"unterminated comment", replaced(text, "<Design>", "<!-- <Design>")},
      {"UTF-16 text", std::string("\xFF\xFE<\0B", 5)},
      {"text before the root", "junk" + text},
  };
  for (const auto& [what, bad] : refused) {
    SCOPED_TRACE(what);
    EXPECT_EQ(thrownCode([&] { Bitfile(bad.c_str(), false, true); }), kMissing);
  }
  // Entities are never expanded, so an entity bomb stays a short literal text.
  const std::string bomb = "<!DOCTYPE b [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" +
                           replaced(text.substr(text.find("<Bitfile>")), "<Name>Count</Name>", "<Name>&b;</Name>");
  // The document starts at the root, so the DOCTYPE comes first, and the Count register is renamed
  // to the reference. Lookup then finds the register under the literal text "&b;".
  const Bitfile bombed(bomb.c_str(), false, true);
  EXPECT_NE(bombed.findRegister("&b;"), nullptr);
}

// Builds levels elements named n, each with one attribute, and places inner at the deepest level.
// For example, nested(2) gives "<n a='1'><n a='1'></n></n>".
std::string nested(unsigned levels, const std::string& inner = "") {
  std::string text;
  for (unsigned i = 0; i < levels; ++i) text += "<n a='1'>";
  text += inner;
  for (unsigned i = 0; i < levels; ++i) text += "</n>";
  return text;
}

TEST(Bitfile, NestingIsBoundedBeforeParsing) {
  using kxzel::kXmlMaxDepth;
  // Markup the parser skips never counts as a level.
  const std::string skipped = "<!-- <n><n> --><![CDATA[<n><n>]]><?pi <n><n>?><m b='<n>>' c=\"<n>\"/>";
  // Each row pairs a text with whether its depth stays within the limit. Comments, CDATA,
  // processing instructions, quoted attribute values and a DOCTYPE's bracketed part never add a
  // level. Top-level siblings are counted separately, not added together. An unrecognised "<!"
  // construct gives false.
  const std::vector<std::pair<std::string, bool>> cases = {
      {nested(kXmlMaxDepth), true},
      {nested(kXmlMaxDepth + 1), false},
      {nested(kXmlMaxDepth, skipped), true},
      {"<!DOCTYPE d [<!ELEMENT n ANY> [<n>] ]>" + nested(kXmlMaxDepth), true},
      {"<!other <n><n> >" + nested(kXmlMaxDepth), false},
      {"<a/>" + nested(kXmlMaxDepth) + "<a></a>", true},
  };
  for (const auto& [text, within] : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    // The depth check and the parser must agree. Text within the limit parses, and text beyond it
    // is refused with kMissing.
    EXPECT_EQ(kxzel::xmlDepthWithin(text.c_str(), kXmlMaxDepth), within);
    kxzel::XmlDocument document;
    EXPECT_EQ(thrownCode([&] { document.parse(text.c_str()); }), within ? 0 : kMissing);
  }
  // Deep enough to overflow the parser's stack, inside an otherwise good bitfile.
  const std::string deep = replaced(BitfileText().text(), "<Design>", "<Design>" + nested(200000));
  EXPECT_EQ(thrownCode([&] { Bitfile(deep.c_str(), false, true); }), kMissing);
}

}  // namespace
