// The text of an OLAP report: its component written as one "object ... end"
// block (the content of a ".rep" file and of the report text the reference
// database stores), and the tolerant reading back of either component form.
// Floats are written with "." whatever the user's separator.
#pragma once

#include <string>

namespace vq {

class TComponent;
class TStream;

enum class TComponentStreamFormat { Unknown, Binary, Text };

// Looks at the stream's position without moving it (a resource header in
// front is looked past): "TPF0" is binary, "object" or "inherited" in any
// case text, anything else unknown.
TComponentStreamFormat TestComponentStreamFormat(TStream& stream);
// Appends the component's text to the stream.
void WriteComponentAsText(TComponent* component, TStream& stream);
std::string ComponentToText(TComponent* component);
// Reads either form into the component; an unknown one does nothing.
// Unknown properties, values of the wrong type and method names are skipped;
// values the text does not name stay. A text the conversion cannot parse
// raises EComponentStreamError.
void ReadComponentFromStream(TComponent* component, TStream& stream);
// Nothing for an empty text.
void ReadComponentFromString(TComponent* component, const std::string& text);

}  // namespace vq
