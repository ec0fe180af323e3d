// The XML form of objects, byte side: converts a plain, XML-ready net stream
// value by value into elements and attributes of an XML node. TXMLWriter
// produces such streams from objects; tests and tools may feed bytes directly.
#pragma once

#include <cstddef>
#include <string>

namespace pugi {
class xml_node;
}

namespace vq {

// How the XML form shows certain values.
struct TXmlFormOptions {
  // Properties whose names hold "^" become "Property" elements.
  bool LinkPropsAsElements = false;
  // With LinkPropsAsElements: gathered under one "PropList" element.
  bool LinkPropsInPropList = false;
  // Booleans as 0 and 1.
  bool NumericValues = false;
};

// What the plain stream holds at its start.
enum class TXmlStreamKind { PropertyList, Collection, ComponentTree };

// Converts the plain stream into `node`. Raises ENetStreamError on malformed input.
void PlainStreamToXML(const void* data, size_t size, TXmlStreamKind kind, pugi::xml_node& node,
                      const TXmlFormOptions& options = {});

// The XML-safe form of a property name: a first character other than a letter,
// digit or "_" and any later one other than a letter, digit, "_", "-", ".", ":"
// become "_"; "^" becomes "-" and its position is returned in caretPos (or npos).
std::string XmlSafeName(const std::string& name, size_t* caretPos = nullptr);
// Base64 in lines of 80 characters, each full line followed by CR LF.
std::string Base64Lines(const std::string& bytes);
// The date form "YYYY-MM-DDTHH:MM:SS" of a date-time (days since 1899-12-30).
std::string XmlDateText(double dateTime);

}  // namespace vq
