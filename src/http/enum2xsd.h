// Named schema types for the collection schema: editor kinds, enumerations,
// sets, decimals and dates. Each maker finds the type among the schema
// element's children by element name and "name" (appending it when missing)
// and completes it, so a type is defined once however many properties use it
// and making it twice gives the same tree. A maker that does not apply to the
// type answers an empty node.
#pragma once

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "rtl/typinfo.h"

namespace vq {

class TEnum2XSD {
 public:
  // The caption of value of the enumeration named typeName.
  using TCaptionOf = std::function<std::string(const std::string& typeName, int64_t value)>;
  // May set the decimals of a fixed-point type (left alone for others).
  using TDecimalsOf = std::function<void(const TTypeInfo* type, int& decimals)>;

  // "Time", "hexcolor", "hexvalue" by type; "passwordType" and "memoedit"
  // when the property's type name (worked out by the caller) says so.
  static pugi::xml_node EditorKindType(pugi::xml_node schema, const TTypeInfo* type, std::string_view typeName);
  static pugi::xml_node EnumerationType(pugi::xml_node schema, const TTypeInfo* type);
  static pugi::xml_node SetType(pugi::xml_node schema, const TTypeInfo* type);
  // Sets "captiontext" on every value of an enumeration or set type (a set
  // asks for the captions of its base enumeration).
  static void AddCaptions(pugi::xml_node type, const TCaptionOf& captionOf);
  static pugi::xml_node DecimalType(pugi::xml_node schema, const TTypeInfo* type, const TDecimalsOf& decimalsOf);
  static pugi::xml_node DateTimeType(pugi::xml_node schema, const TTypeInfo* type);
  // "vqenum-<class>-<property>" for a link the link table describes (the
  // last matching entry's ident as "vq:customenumid"); a link entry
  // "<collection>^<ident>" is looked up by its collection's prefix and
  // named after the collection.
  static pugi::xml_node LinkType(pugi::xml_node schema, const TPropInfo* prop, TClass itemClass);
  // For a registered long set with possible elements: the complex type
  // "vqset-<class>-<property>" (a sequence of "Item") and its item type
  // listing the elements by ident with their GUID and name.
  static pugi::xml_node LongSetType(pugi::xml_node schema, const TPropInfo* prop, TClass itemClass);
  // "xs:integer", "xs:long", "xs:decimal" or "xs:string".
  static const char* BaseValueTypeName(const TTypeInfo* type);

  // The helpers the makers share, for the collection schema too.
  static pugi::xml_node NamedChild(pugi::xml_node parent, const char* element, std::string_view name);
  static pugi::xml_node SingleChild(pugi::xml_node parent, const char* element);
  static pugi::xml_node EnumerationOf(pugi::xml_node restriction, int64_t value);
  static void SetDocumentation(pugi::xml_node parent, const char* source, std::string_view text);
};

// The type's decimals when it is one of the fixed-point types; else 0.
int GetFixedPointDecimals(const TTypeInfo* type);
// The caption registry's caption of value of the enumeration named typeName.
std::string EnumCaptionByTypeName(const std::string& typeName, int64_t value);

}  // namespace vq
