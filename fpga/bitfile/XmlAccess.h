// Reading the bitfile's XML: the one parse helper and the value rules every element and
// attribute read follows. Failures throw bare codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <rapidxml/rapidxml.hpp>

namespace kxzel {

using XmlNode = rapidxml::xml_node<char>;
using XmlValueNode = rapidxml::xml_base<char>;

constexpr int32_t kBitfileElementMissing = -61070;
constexpr int32_t kBitfileIncompatible = -63107;

// rapidxml descends once per nesting level; a document nested deeper than this is refused
// before parsing, so hostile input cannot exhaust the stack (parser and printer alike).
constexpr unsigned kXmlMaxDepth = 256;

// A parsed document over a caller's text. The text is parsed in place without being
// changed and must outlive the document; the tree points into it.
class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses `text` (NUL-terminated; a UTF-8 byte-order mark is skipped) and returns the
  // first element. Too deep, not well formed, or no element: kBitfileElementMissing.
  XmlNode* parse(const char* text);

 private:
  std::unique_ptr<rapidxml::xml_document<char>> document_;
};

// True when no element of `text` lies deeper than `maxDepth` levels, following the
// parser's own grammar; text the parser would refuse may also give false.
bool xmlDepthWithin(const char* text, unsigned maxDepth);

XmlNode* xmlFindChild(const XmlNode* element, const char* name);
XmlNode* xmlRequiredChild(const XmlNode* element, const char* name);
rapidxml::xml_attribute<char>* xmlRequiredAttribute(const XmlNode* element, const char* name);

std::string xmlName(const XmlNode* element);
std::string xmlValueText(const XmlValueNode* node);
uint32_t xmlValueU32(const XmlValueNode* node);
int32_t xmlValueI32(const XmlValueNode* node);
uint64_t xmlValueU64(const XmlValueNode* node);
bool xmlValueBool(const XmlValueNode* node);

// Prints an element with the library's printer (default flags).
std::string xmlPrint(const XmlNode* element);

}  // namespace kxzel
