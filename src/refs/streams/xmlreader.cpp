#include "refs/streams/xmlreader.h"

#include <pugixml.hpp>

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

void AssignText(TObject& obj, const TPropInfo* prop, std::string_view text) {
  switch (prop->Kind) {
    case tkInteger:
      SetOrdProp(&obj, prop, StrToInt(text));
      return;
    case tkInt64:
      SetInt64Prop(&obj, prop, StrToInt64(text));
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
      SetFloatProp(&obj, prop, XmlFloat(text));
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
