// The XML form of objects, reading side: sets published properties of plain
// persistent objects from the attributes of an element, sub-objects from
// child elements and collection items from an "Items" element.
#pragma once

#include <string_view>

#include "rtl/classes.h"

namespace pugi {
class xml_node;
}

namespace vq {

// Assigns every attribute that names a published property (text converted by
// the property's kind; a TDateTime number is milliseconds, as written) and
// reads held sub-objects from child elements of their names. Conversion
// failures (a date outside the years 1 to 9999, a number outside its type's
// range among them) raise EConvertError or EPropertyConvertError.
void ReadObjectFromXML(TObject& obj, const pugi::xml_node& node);
// Clears collection and adds one item per child element of the last "Items"
// child of node; nothing happens without one.
void ReadCollectionFromXML(TCollection& collection, const pugi::xml_node& node);
// Parses text and reads obj from every top element named elementName (without
// case). A text that is not XML raises EConvertError. Answers obj.
TObject& LoadObjectFromXMLText(TObject& obj, std::string_view text, std::string_view elementName);

}  // namespace vq
