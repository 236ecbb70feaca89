/*
 * Reads a bitfile's XML, from a path or from text, into the members: versions, signature, project
 * flags, the register map with its control offsets, FIFOs and target data from the compilation
 * results, and optionally the decoded bitstream. A malformed version or signature raises
 * kBitfileElementMissing; a too-new format or a non-base64 encoding raises kBitfileIncompatible.
 * Two printed copies are kept: the compilation results, and the whole document with icon and
 * bitstream blanked for the client. findRegister and findFifo then look up entries by name.
 */
#include "fpga/bitfile/Bitfile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <b64/cdecode.h>
}

#include "fpga/bitfile/KxFpgaDescription.h"
#include "fpga/bitfile/XmlAccess.h"
#include "platform/base/ZelText.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// The code loadTextOrFile is given for a file it cannot read.
constexpr int32_t kBitfileUnreadable = -63101;
// The newest bitfile format generation this reader understands.
constexpr uint32_t kNewestCompatibleMajorVersion = 7;

[[noreturn]] void missing() { throwError(kBitfileElementMissing); }

// lowerWord must already be lowercase; only ASCII A to Z are folded, so "Base64" matches "base64".
bool equalsIgnoringAsciiCase(const std::string& text, const char* lowerWord) {
  if (text.size() != std::strlen(lowerWord)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// Decodes straight from the document's text, without entity replacement; characters
// outside the alphabet (line breaks among them) are skipped by the decoder. The vector is
// sized once to the most the text can give (three bytes per four characters) and then cut
// to what it gave, without a second block: the decoded bitstream is held once.
void decodeBase64(const char* text, size_t size, std::vector<uint8_t>& out) {
  // For 10 characters this sizes 9 bytes, more than the 7 they can decode to.
  out.resize(size / 4 * 3 + 3);
  base64_decodestate state;
  base64_init_decodestate(&state);
  size_t written = 0;
  // The decoder counts in int; a larger text goes in pieces, the state carrying over.
  constexpr size_t kPiece = size_t{1} << 30;
  // Each piece but the last is a multiple of four characters, and the state carries any partial
  // group into the next piece.
  for (size_t done = 0; done < size; done += kPiece) {
    const size_t piece = size - done < kPiece ? size - done : kPiece;
    written += static_cast<size_t>(base64_decode_block(text + done, static_cast<int>(piece),
                                                       reinterpret_cast<char*>(out.data() + written), &state));
  }
  out.resize(written);
}

}  // namespace

Bitfile::Bitfile(const char* text, bool isPath, bool decodeBitstream) {
  if (isPath) {
    parseFile(text, decodeBitstream);
  } else {
    parse(text, decodeBitstream);
  }
}

void Bitfile::parseFile(const char* path, bool decodeBitstream) {
  char* buffer = nullptr;
  // Frees the loaded text with std::free when parse returns or throws.
  std::unique_ptr<char, decltype(&std::free)> owned(nullptr, &std::free);
  loadTextOrFile(true, path, &buffer, kBitfileUnreadable);
  owned.reset(buffer);
  parse(buffer, decodeBitstream);
}

void Bitfile::parse(const char* text, bool decodeBitstream) {
  XmlDocument document;
  XmlNode* root = document.parse(text);

  // Optional; a file whose oldest readable generation is newer than this reader is refused.
  if (const XmlNode* oldest = xmlFindChild(root, "OldestCompatibleMajorBitfileVersion")) {
    if (xmlValueU32(oldest) > kNewestCompatibleMajorVersion) throwError(kBitfileIncompatible);
  }

  const std::string version = xmlValueText(xmlRequiredChild(root, "BitfileVersion"));
  unsigned major = 0;
  unsigned minor = 0;
  // "19.2" gives major 19 and minor 2; "19" alone scans one field and counts as missing.
  if (std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2) missing();
  bitfileVersionMajor_ = major;
  bitfileVersionMinor_ = minor;

  signature_ = xmlValueText(xmlRequiredChild(root, "SignatureRegister"));
  if (signature_.size() != 32) missing();

  const XmlNode* project = xmlRequiredChild(root, "Project");
  targetClass_ = xmlValueText(xmlRequiredChild(project, "TargetClass"));
  autoRunWhenDownloaded_ = xmlValueBool(xmlRequiredChild(project, "AutoRunWhenDownloaded"));
  if (const XmlNode* allow = xmlFindChild(project, "AllowImplicitEnableRemoval")) {
    allowImplicitEnableRemoval_ = xmlValueBool(allow);
  }
  // Presence alone sets these flags; the elements' values are not read.
  resetNotSupported_ = xmlFindChild(project, "ResetNotSupported") != nullptr;
  abortNotSupported_ = xmlFindChild(project, "AbortNotSupported") != nullptr;

  const XmlNode* compilationResults =
      xmlRequiredChild(xmlRequiredChild(project, "CompilationResultsTree"), "CompilationResults");
  if (const XmlNode* kxZel = xmlFindChild(compilationResults, "KxZel")) {
    if (const XmlNode* patch = xmlFindChild(kxZel, "ZynqBsEnablePatch")) zynqBsEnablePatch_ = xmlValueBool(patch);
  }

  kxFpgaText_ = xmlPrint(compilationResults);
  KxFpgaDescription description(compilationResults);
  baseAddress_ = description.getBaseAddress(targetClass_);

  const XmlNode* design = xmlRequiredChild(root, "Design");
  const XmlNode* registerList = xmlRequiredChild(design, "RegisterList");
  // The name length passed to next_sibling, 8, is that of "Register".
  for (const XmlNode* reg = xmlFindChild(registerList, "Register"); reg != nullptr;
       reg = reg->next_sibling("Register", 8, true)) {
    std::string name = xmlValueText(xmlRequiredChild(reg, "Name"));
    const uint32_t offset = xmlValueU32(xmlRequiredChild(reg, "Offset"));
    // Internal registers never enter registers_; one whose name matches none of the five, compared
    // exactly, is dropped.
    if (xmlValueBool(xmlRequiredChild(reg, "Internal"))) {
      // Only the five control registers are kept, each in its own member.
      struct Special {
        const char* name;
        int32_t* member;
      };
      const Special specials[] = {{"ViSignature", &viSignatureOffset_},
                                  {"ViControl", &viControlOffset_},
                                  {"DiagramReset", &diagramResetOffset_},
                                  {"InterruptEnable", &interruptEnableOffset_},
                                  {"InterruptStatus", &interruptStatusOffset_}};
      for (const Special& special : specials) {
        if (name == special.name) *special.member = static_cast<int32_t>(offset);
      }
      continue;
    }
    const bool indicator = xmlValueBool(xmlRequiredChild(reg, "Indicator"));
    const bool accessMayTimeout = xmlValueBool(xmlRequiredChild(reg, "AccessMayTimeout"));
    bool isArray = false;
    const Type type = Type::fromDatatype(reg, isArray);
    // An indicator is read-only: a non-array control gets kRegisterWritable alone, and an array
    // indicator gets kRegisterArray alone.
    const uint8_t access = static_cast<uint8_t>((indicator ? 0 : kRegisterWritable) | (isArray ? kRegisterArray : 0));
    registers_.emplace_back(std::move(name),
                            RegisterDescriptor(static_cast<uint8_t>(ResourceKind::Register), access, type),
                            baseAddress_, offset, accessMayTimeout);
  }

  // The signature and control offsets must be present; the rest fall back to defaults. With
  // neither interrupt register listed, the status offset becomes 0x1FFE4 + 12 = 0x1FFF0.
  if (viSignatureOffset_ == -1 || viControlOffset_ == -1) missing();
  if (interruptEnableOffset_ == -1) interruptEnableOffset_ = 0x1FFE4;
  if (interruptStatusOffset_ == -1) interruptStatusOffset_ = interruptEnableOffset_ + 12;
  if (diagramResetOffset_ == -1) diagramResetOffset_ = 0x7FFC;

  bitstreamVersion_ = xmlValueU32(xmlRequiredChild(root, "BitstreamVersion"));

  // Moved out of the description, whose FIFO list is not read again.
  fifos_ = std::move(description.getFifos());
  targetSpecificData_ = description.getTargetSpecificData();
  dram2DPBaseAddress_ = description.getDram2DPBaseAddress(0x15000);

  if (const XmlNode* md5 = xmlFindChild(root, "BitstreamMD5")) bitstreamMd5_ = xmlValueText(md5);

  if (decodeBitstream) {
    // A missing encoding element is taken as base64, and an empty Bitstream leaves bitstream_ as
    // it was.
    if (const XmlNode* encoding = xmlFindChild(root, "BitstreamEncoding")) {
      if (!equalsIgnoringAsciiCase(xmlValueText(encoding), "base64")) throwError(kBitfileIncompatible);
    }
    const XmlNode* bitstream = xmlRequiredChild(root, "Bitstream");
    if (bitstream->value_size() > 0) decodeBase64(bitstream->value(), bitstream->value_size(), bitstream_);
  }

  // The client's copy of the document leaves out the icon and the bitstream.
  const XmlNode* icon = xmlRequiredChild(design, "Icon");
  // Blanking must follow the decode, which reads the Bitstream value in place; clientText_ is
  // printed after it, kxFpgaText_ before.
  XmlNode* blanked[] = {xmlRequiredChild(icon, "Image"), xmlRequiredChild(icon, "Mask"),
                        xmlRequiredChild(icon, "Colors"), xmlRequiredChild(root, "Bitstream")};
  for (XmlNode* node : blanked) node->value("", 0);
  clientText_ = xmlPrint(root);
}

// Returns null both when no register matches and when two or more do, so an ambiguous name reads
// as absent.
const NamedRegister* Bitfile::findRegister(const std::string& name) const {
  const NamedRegister* found = nullptr;
  for (const NamedRegister& reg : registers_) {
    if (!reg.matchesName(name)) continue;
    if (found != nullptr) return nullptr;
    found = &reg;
  }
  return found;
}

// Same rule as findRegister: null for no match or for more than one.
const NamedFifo* Bitfile::findFifo(const std::string& name) const {
  const NamedFifo* found = nullptr;
  for (const NamedFifo& fifo : fifos_) {
    if (!fifo.matchesName(name)) continue;
    if (found != nullptr) return nullptr;
    found = &fifo;
  }
  return found;
}

}  // namespace kxzel
