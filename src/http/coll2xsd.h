// The XML Schema of a reference collection's item class: one attribute per
// scalar property (one element of the class's sequence for a list-valued
// one) with its type, its captions, group and description, and the named
// types those refer to, each defined once in first-use order.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "rtl/typinfo.h"

namespace vq {

// What the editor shows for one property.
struct TSchemaCaption {
  std::string GroupName;  // the band's caption, else the band name given for the property
  std::string GroupDesc;  // the band's description, else the band name
  std::string Caption;
  std::string Description;
};

struct TSchemaOptions {
  bool DecimalTypesKludge = false;  // fixed-point types as decimals with their digits
  bool DateTimeKludge = false;      // date-time types on the base "xs:datetime"
  bool WithMacroProp = false;       // include the link entries ("<collection>^<ident>")
  // The caption entry of a property by its key (the property name, or a
  // link entry's collection prefix "<collection>^"); none without one.
  std::function<std::optional<TSchemaCaption>(TClass itemClass, const std::string& key)> CaptionOf;
};

class TColl2XSD {
 public:
  // The document ("xs:schema" root, base types, the class element) for itemClass.
  static std::unique_ptr<pugi::xml_document> Generate(TClass itemClass, const TSchemaOptions& options);
  // Adds the class element and its property declarations to schema; answers
  // the number of property entries examined.
  static int DescribeClass(TClass itemClass, pugi::xml_node schema, const TSchemaOptions& options);
  // "unknownType", "integerType", "stringType", "int64Type" or the
  // enumeration's or set's own name.
  static std::string BaseTypeName(const TTypeInfo* type);
  // BaseTypeName refined for text properties: "passwordType", "memoedit".
  static std::string PropertyTypeName(TClass itemClass, const TPropInfo* prop);
  // Menu items while an active tax dish type is the default one: the class
  // info's list of required properties does not apply to them.
  static bool IsRequiredByDefaultTaxException(TClass itemClass);
  // Required by the class itself or by its class info's list.
  static bool IsRequired(TClass itemClass, const std::string& name);
};

}  // namespace vq
