/*
 * Wraps rapidxml for reading bitfile XML. XmlDocument::parse first runs xmlDepthWithin over the
 * raw text to refuse deep nesting, then parses without changing the text; the child, attribute and
 * value helpers read the resulting tree. Failures of these helpers throw kBitfileElementMissing
 * through missing(). Values are decoded as they are read: xmlValueText translates the five
 * entities the parser leaves alone, and numbers are read in the classic locale with a base chosen
 * by their prefix.
 */
#include "fpga/bitfile/XmlAccess.h"

#include <cstring>
#include <ios>
#include <iterator>
#include <locale>
#include <sstream>

#include <rapidxml/rapidxml_print.hpp>

#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// No data nodes, no terminators written, no entities translated: the caller's text stays
// as it was and each element's value is its first text run.
constexpr int kParseFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_non_destructive;

// The parser's character classes.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A name runs until whitespace, '/', '>', '?' or the end of the text.
bool isNameChar(char c) { return c != '\0' && !isSpace(c) && c != '/' && c != '>' && c != '?'; }
bool isAttributeNameChar(char c) {
  return c != '\0' && !isSpace(c) && c != '/' && c != '<' && c != '>' && c != '=' && c != '?' && c != '!';
}
const char* skipSpace(const char* p) {
  while (isSpace(*p)) ++p;
  return p;
}
// Position after the first `end` at or after `p`, or NULL.
const char* after(const char* p, const char* end) {
  const char* found = std::strstr(p, end);
  return found == nullptr ? nullptr : found + std::strlen(end);
}

[[noreturn]] void missing() { throwError(kBitfileElementMissing); }

// Replaces each non-overlapping occurrence of from with the single character to, scanning left to
// right: "a&lt;&lt;b" with "&lt;" gives "a<<b".
std::string replaceAll(const std::string& text, const char* from, char to) {
  const size_t n = std::strlen(from);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.push_back(to);
    start = at + n;
  }
  out.append(text, start, std::string::npos);
  return out;
}

// Formatted extraction with the base taken from the prefix (0x hexadecimal, 0 octal).
template <typename T>
T readNumber(const XmlValueNode* node) {
  // Only the leading number is read: "0x1F" gives 31 and "017" gives 15. Empty or non-numeric text
  // throws.
  std::istringstream in(xmlValueText(node));
  in.imbue(std::locale::classic());
  in.unsetf(std::ios_base::basefield);
  T value{};
  in >> value;
  if (in.fail()) missing();
  return value;
}

}  // namespace

XmlDocument::XmlDocument() : document_(new rapidxml::xml_document<char>) {}
XmlDocument::~XmlDocument() = default;

XmlNode* XmlDocument::parse(const char* text) {
  // Depth is checked on the raw text before parsing, because the parser recurses once per level.
  if (text == nullptr || !xmlDepthWithin(text, kXmlMaxDepth)) missing();
  try {
    // Non-destructive: the parser only reads the text.
    document_->parse<kParseFlags>(const_cast<char*>(text));
  } catch (const rapidxml::parse_error&) {
    missing();
  }
  // With data nodes off and no declaration flag, the first node is the first element.
  XmlNode* root = document_->first_node();
  if (root == nullptr) missing();
  return root;
}

bool xmlDepthWithin(const char* p, unsigned maxDepth) {
  // A UTF-8 byte-order mark is stepped over so the scan starts at the markup.
  if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
      static_cast<unsigned char>(p[2]) == 0xBF) {
    p += 3;
  }
  unsigned depth = 0;
  for (;;) {
    // Text between markup never holds '<'.
    p = std::strchr(p, '<');
    // Only nesting is judged here. Elements still open at the end give true and are left for the
    // parser.
    if (p == nullptr) return true;
    ++p;
    if (*p == '/') {
      // A closing tag with no open element is refused.
      if (depth == 0) return false;
      ++p;
      while (isNameChar(*p)) ++p;
      p = skipSpace(p);
      if (*p != '>') return false;
      ++p;
      --depth;
    } else if (*p == '?') {
      p = after(p + 1, "?>");
      if (p == nullptr) return false;
    } else if (*p == '!') {
      if (p[1] == '-' && p[2] == '-') {
        p = after(p + 3, "-->");
      } else if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
        p = after(p + 8, "]]>");
      } else if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && isSpace(p[8])) {
        p += 9;
        while (*p != '>') {
          if (*p == '\0') return false;
          if (*p++ != '[') continue;
          for (unsigned brackets = 1; brackets > 0; ++p) {
            if (*p == '\0') return false;
            if (*p == '[') ++brackets;
            if (*p == ']') --brackets;
          }
        }
        ++p;
      } else {
        // Any other "<!" construct ends at the next '>'.
        p = std::strchr(p + 1, '>');
        if (p != nullptr) ++p;
      }
      if (p == nullptr) return false;
    } else {
      if (!isNameChar(*p)) return false;
      while (isNameChar(*p)) ++p;
      p = skipSpace(p);
      while (isAttributeNameChar(*p)) {
        while (isAttributeNameChar(*p)) ++p;
        p = skipSpace(p);
        if (*p != '=') return false;
        p = skipSpace(p + 1);
        const char quote = *p;
        if (quote != '\'' && quote != '"') return false;
        // The value runs to its matching quote, so a '<' or '>' inside it is skipped over.
        p = std::strchr(p + 1, quote);
        if (p == nullptr) return false;
        p = skipSpace(p + 1);
      }
      if (*p == '>') {
        ++p;
        // Only an open tag deepens. With maxDepth 1, "<a><b/></a>" passes, while "<a><b></b></a>"
        // is refused at b.
        if (++depth > maxDepth) return false;
      } else if (p[0] == '/' && p[1] == '>') {
        p += 2;
      } else {
        return false;
      }
    }
  }
}

XmlNode* xmlFindChild(const XmlNode* element, const char* name) {
  // A null name gives the first child element of any name. Names match case-sensitively.
  return name == nullptr ? element->first_node() : element->first_node(name, std::strlen(name), true);
}

XmlNode* xmlRequiredChild(const XmlNode* element, const char* name) {
  XmlNode* child = xmlFindChild(element, name);
  if (child == nullptr) missing();
  return child;
}

rapidxml::xml_attribute<char>* xmlRequiredAttribute(const XmlNode* element, const char* name) {
  rapidxml::xml_attribute<char>* attribute = element->first_attribute(name, std::strlen(name), true);
  if (attribute == nullptr) missing();
  return attribute;
}

// Non-destructive parsing leaves names unterminated, so the length is passed with the pointer.
std::string xmlName(const XmlNode* element) { return std::string(element->name(), element->name_size()); }

std::string xmlValueText(const XmlValueNode* node) {
  std::string text(node->value(), node->value_size());
  // Text with no '&' needs no entity pass.
  if (text.find('&') == std::string::npos) return text;
  // One pass per entity, "&amp;" last, so "&amp;lt;" stays "&lt;".
  text = replaceAll(text, "&lt;", '<');
  text = replaceAll(text, "&gt;", '>');
  text = replaceAll(text, "&apos;", '\'');
  text = replaceAll(text, "&quot;", '"');
  return replaceAll(text, "&amp;", '&');
}

uint32_t xmlValueU32(const XmlValueNode* node) { return readNumber<uint32_t>(node); }
int32_t xmlValueI32(const XmlValueNode* node) { return readNumber<int32_t>(node); }
// Read through unsigned long long, then returned as uint64_t.
uint64_t xmlValueU64(const XmlValueNode* node) { return readNumber<unsigned long long>(node); }

bool xmlValueBool(const XmlValueNode* node) {
  const std::string text = xmlValueText(node);
  // Letters are folded with the global locale: "TRUE" and "False" are accepted, while "1" and
  // "yes" throw.
  const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale());
  auto equalsFolded = [&](const char* word) {
    if (text.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (ctype.tolower(text[i]) != word[i]) return false;
    }
    return true;
  };
  if (equalsFolded("true")) return true;
  if (equalsFolded("false")) return false;
  missing();
}

std::string xmlPrint(const XmlNode* element) {
  std::string out;
  rapidxml::print(std::back_inserter(out), *element, 0);
  return out;
}

}  // namespace kxzel
