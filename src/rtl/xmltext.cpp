#include "rtl/xmltext.h"

namespace vq {

void AppendEscaped(std::string& out, std::string_view text, TEscapeMode mode) {
  const bool xml = mode != TEscapeMode::Html;
  const bool attribute = mode == TEscapeMode::XmlAttribute;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += xml ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        // A reader turns a raw CR into LF, in text as in attributes.
        out += xml ? "&#13;" : "\r";
        break;
      default:
        if (c >= 0x20 || !xml) out += ch;
    }
  }
}

std::string Escaped(std::string_view text, TEscapeMode mode) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, mode);
  return out;
}

}  // namespace vq
