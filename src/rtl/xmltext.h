// The one escaper for markup the system writes: XML character data, XML
// attribute values and HTML text. Used by the exports, the print layouts'
// XML output, the cash screen's browser messages, the HTTP service's XML
// answers and the pivot's HTML.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// What the escaped text is written as. All modes escape '&', '<' and '>'.
enum class TEscapeMode {
  // Character data (also safe inside a double-quoted attribute where line
  // breaks need not survive): '"' escaped; tab and LF kept as they are, CR
  // written as a character reference (a reader would read a raw one as LF).
  XmlText,
  // A double-quoted attribute value: '"' escaped; tab, LF and CR written as
  // character references, so the reader's attribute normalisation keeps them.
  XmlAttribute,
  // HTML element text: only the three markup characters; nothing is left out.
  Html,
};

// Appends text escaped for mode. The XML modes leave out the control
// characters XML 1.0 cannot hold (all below 0x20 but tab, LF and CR); bytes
// from 0x80 up (UTF-8) go through untouched.
void AppendEscaped(std::string& out, std::string_view text, TEscapeMode mode);
std::string Escaped(std::string_view text, TEscapeMode mode);

// XML character data (TEscapeMode::XmlText).
inline void AppendXmlText(std::string& out, std::string_view text) { AppendEscaped(out, text, TEscapeMode::XmlText); }
inline std::string XmlText(std::string_view text) { return Escaped(text, TEscapeMode::XmlText); }

}  // namespace vq
