#include "refs/streams/xmlreader.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {

namespace {

// The days of 0001-01-01 and of the end of 9999-12-31: a date outside
// them is no date any calendar routine can show or store.
constexpr double kFirstDay = -693593.0;
constexpr double kPastLastDay = 2958466.0;

void SetDateTime(TObject& obj, const TPropInfo* prop, std::string_view text, double days) {
  if (!(days >= kFirstDay && days < kPastLastDay))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  SetFloatProp(&obj, prop, days);
}

double XmlFloat(std::string_view text) {
  TFormatSettings settings;
  settings.DecimalSeparator = '.';
  return StrToFloat(text, settings);
}

[[noreturn]] void OutOfRange(std::string_view text, const TTypeInfo* type, const std::string& range) {
  throw EConvertError("'" + std::string(text) + "' is out of the range of " + type->Name + " (" + range + ")");
}

// A whole number the property's type holds: a file cannot put 70000 into a
// SmallInt, where it would be cut to another value.
int64_t OrdinalText(const TPropInfo* prop, std::string_view text) {
  const int64_t value = StrToInt64(text);
  const TTypeInfo* type = prop->PropType;
  if (type != nullptr && type->MinValue <= type->MaxValue && (value < type->MinValue || value > type->MaxValue))
    OutOfRange(text, type, std::to_string(type->MinValue) + ".." + std::to_string(type->MaxValue));
  return value;
}

// A number the property's floating type holds: a Single turns 1e300 into
// infinity, a currency cannot hold 1e30 at all.
double FloatText(const TPropInfo* prop, std::string_view text) {
  const double value = XmlFloat(text);
  const TTypeInfo* type = prop->PropType;
  if (type == nullptr) return value;
  double limit = std::numeric_limits<double>::max();
  const char* range = nullptr;
  switch (type->FloatType) {
    case ftSingle:
      limit = std::numeric_limits<float>::max();
      range = "about +-3.4e38";
      break;
    case ftCurr:
      limit = 922337203685477.5807;
      range = "+-922337203685477.5807";
      break;
    case ftComp:
      limit = 9223372036854775807.0;
      range = "+-9223372036854775807";
      break;
    default:
      break;
  }
  if (range != nullptr && !(std::fabs(value) <= limit)) OutOfRange(text, type, range);
  return value;
}

void AssignText(TObject& obj, const TPropInfo* prop, std::string_view text) {
  switch (prop->Kind) {
    case tkInteger:
      SetOrdProp(&obj, prop, OrdinalText(prop, text));
      return;
    case tkInt64:
      SetInt64Prop(&obj, prop, OrdinalText(prop, text));
      return;
    case tkChar:
    case tkWChar:
      if (text.size() != 1) throw EConvertError("'" + std::string(text) + "' is not a valid character");
      SetOrdProp(&obj, prop, static_cast<unsigned char>(text[0]));
      return;
    case tkEnumeration:
      SetEnumProp(&obj, prop, text);
      return;
    case tkSet:
      SetSetProp(&obj, prop, text);
      return;
    case tkFloat:
      // The XML form writes a TDateTime as milliseconds; read it back the same way.
      if (prop->PropType == TypeInfo_TDateTime()) {
        int64_t ms = 0;
        SetDateTime(obj, prop, text, TryStrToInt64(text, ms) ? static_cast<double>(ms) / 86400000.0 : XmlFloat(text));
        return;
      }
      if (prop->PropType == TypeInfo_TDate()) return SetDateTime(obj, prop, text, XmlFloat(text));
      SetFloatProp(&obj, prop, FloatText(prop, text));
      return;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(&obj, prop, std::string(text));
      return;
    case tkVariant:
      SetVariantProp(&obj, prop, Variant(text));
      return;
    default:
      return;
  }
}

}  // namespace

void ReadObjectFromXML(TObject& obj, const pugi::xml_node& node) {
  TClass cls = obj.ClassType();
  for (const pugi::xml_attribute& a : node.attributes()) {
    const TPropInfo* prop = cls->FindProperty(a.name());
    if (!prop || prop->Kind == tkClass || !prop->HasSetter()) continue;
    AssignText(obj, prop, a.value());
  }
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const TPropInfo* prop = cls->FindProperty(child.name());
    if (!prop || prop->Kind != tkClass || !prop->HasGetter()) continue;
    TObject* held = GetObjectProp(&obj, prop);
    if (!held) continue;
    ReadObjectFromXML(*held, child);
    if (auto* collection = ObjectAs<TCollection>(held)) ReadCollectionFromXML(*collection, child);
  }
}

void ReadCollectionFromXML(TCollection& collection, const pugi::xml_node& node) {
  pugi::xml_node items;
  for (const pugi::xml_node& child : node.children("Items")) items = child;
  if (!items) return;
  UpdateScope update(collection);
  collection.Clear();
  for (const pugi::xml_node& e : items.children()) {
    if (e.type() != pugi::node_element) continue;
    ReadObjectFromXML(*collection.Add(), e);
  }
}

TObject& LoadObjectFromXMLText(TObject& obj, std::string_view text, std::string_view elementName) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) throw EConvertError(std::string("XML text cannot be read: ") + r.description());
  for (const pugi::xml_node& e : doc.children()) {
    if (e.type() == pugi::node_element && SameText(e.name(), elementName)) ReadObjectFromXML(obj, e);
  }
  return obj;
}

}  // namespace vq
