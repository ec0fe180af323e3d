#pragma once

#include <string>
#include <string_view>

namespace vq {

// Appends text as XML character data or attribute value: the markup
// characters escaped, the control characters XML 1.0 does not allow (all
// below 0x20 but tab, LF and CR) left out.
void AppendXmlText(std::string& out, std::string_view text);
std::string XmlText(std::string_view text);

}  // namespace vq
