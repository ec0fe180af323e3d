#include "http/enum2xsd.h"

#include <climits>
#include <cstring>
#include <string>

#include "core/values/longset.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "http/longsetinfo.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

constexpr const char* kSimpleType = "xs:simpleType";
constexpr const char* kRestriction = "xs:restriction";
constexpr const char* kEnumeration = "xs:enumeration";
constexpr const char* kAnnotation = "xs:annotation";
constexpr const char* kDocumentation = "xs:documentation";
constexpr int kUnlimitedDecimals = INT_MAX;

void SetAttr(pugi::xml_node node, const char* name, std::string_view value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(std::string(value).c_str());
}

// The simple type named name with its restriction's base set.
pugi::xml_node SimpleTypeWithBase(pugi::xml_node schema, std::string_view name, const char* base,
                                  pugi::xml_node* restriction = nullptr) {
  pugi::xml_node type = TEnum2XSD::NamedChild(schema, kSimpleType, name);
  pugi::xml_node r = TEnum2XSD::SingleChild(type, kRestriction);
  SetAttr(r, "base", base);
  if (restriction) *restriction = r;
  return type;
}

pugi::xml_node EditorType(pugi::xml_node schema, const char* name, const char* base) {
  pugi::xml_node r;
  pugi::xml_node type = SimpleTypeWithBase(schema, name, base, &r);
  SetAttr(r, "vq:editortypeid", name);
  return type;
}

std::string ValueName(const TTypeInfo* type, int64_t value) {
  const auto& names = type->Names();
  return value >= 0 && static_cast<size_t>(value) < names.size() ? names[static_cast<size_t>(value)] : std::string();
}

bool IsNamed(const TTypeInfo* type, const char* name) { return type && type->Name == name; }

}  // namespace

pugi::xml_node TEnum2XSD::NamedChild(pugi::xml_node parent, const char* element, std::string_view name) {
  for (pugi::xml_node c = parent.child(element); c; c = c.next_sibling(element))
    if (name == c.attribute("name").value()) return c;
  pugi::xml_node c = parent.append_child(element);
  c.append_attribute("name").set_value(std::string(name).c_str());
  return c;
}

pugi::xml_node TEnum2XSD::SingleChild(pugi::xml_node parent, const char* element) {
  pugi::xml_node c = parent.child(element);
  return c ? c : parent.append_child(element);
}

pugi::xml_node TEnum2XSD::EnumerationOf(pugi::xml_node restriction, int64_t value) {
  const std::string text = std::to_string(value);
  for (pugi::xml_node c = restriction.child(kEnumeration); c; c = c.next_sibling(kEnumeration))
    if (text == c.attribute("value").value()) return c;
  pugi::xml_node c = restriction.append_child(kEnumeration);
  c.append_attribute("value").set_value(text.c_str());
  return c;
}

void TEnum2XSD::SetDocumentation(pugi::xml_node parent, const char* source, std::string_view text) {
  pugi::xml_node annotation = SingleChild(parent, kAnnotation);
  pugi::xml_node doc;
  for (pugi::xml_node c = annotation.child(kDocumentation); c && !doc; c = c.next_sibling(kDocumentation))
    if (std::strcmp(c.attribute("source").value(), source) == 0) doc = c;
  if (!doc) {
    doc = annotation.append_child(kDocumentation);
    doc.append_attribute("source").set_value(source);
  }
  doc.text().set(std::string(text).c_str());
}

pugi::xml_node TEnum2XSD::EditorKindType(pugi::xml_node schema, const TTypeInfo* type, std::string_view typeName) {
  if (IsNamed(type, "tIntTime")) return EditorType(schema, "Time", "xs:time");
  if (IsNamed(type, "TColor")) {
    pugi::xml_node t = EditorType(schema, "hexcolor", "xs:string");
    pugi::xml_node pattern = SingleChild(t.child(kRestriction), "xs:pattern");
    SetAttr(pattern, "value", "#[0-9A-Fa-f]+|[0-9]+");
    return t;
  }
  if (IsNamed(type, "THexValueI32")) return EditorType(schema, "hexvalue", "xs:int");
  if (typeName == "passwordType") return EditorType(schema, "passwordType", "xs:password");
  if (typeName == "memoedit") return EditorType(schema, "memoedit", "xs:string");
  return {};
}

pugi::xml_node TEnum2XSD::EnumerationType(pugi::xml_node schema, const TTypeInfo* type) {
  if (!type || type->Kind != tkEnumeration) return {};
  pugi::xml_node r;
  pugi::xml_node t = SimpleTypeWithBase(schema, type->Name, "xs:integer", &r);
  for (int64_t v = type->MinValue; v <= type->MaxValue; ++v) {
    pugi::xml_node e = EnumerationOf(r, v);
    SetDocumentation(e, "rawenumname", ValueName(type, v));
    SetDocumentation(e, "hiddenvalue", IsEnumValueHidden(type, v) ? "true" : "false");
  }
  return t;
}

pugi::xml_node TEnum2XSD::SetType(pugi::xml_node schema, const TTypeInfo* type) {
  if (!type || type->Kind != tkSet || !type->CompType) return {};
  const TTypeInfo* base = type->CompType;
  pugi::xml_node r;
  pugi::xml_node t = SimpleTypeWithBase(schema, type->Name, "xs:integer", &r);
  SetAttr(r, "vq:editortypeid", "integerset");
  SetAttr(r, "vq:setitemstype", base->Name);
  int64_t i = 0;
  for (int64_t v = base->MinValue; v <= base->MaxValue; ++v, ++i)
    SetDocumentation(EnumerationOf(r, i), "rawenumname", ValueName(base, v));
  return t;
}

void TEnum2XSD::AddCaptions(pugi::xml_node type, const TCaptionOf& captionOf) {
  pugi::xml_node r = type.child(kRestriction);
  std::string name = type.attribute("name").value();
  if (const char* items = r.attribute("vq:setitemstype").value(); *items) name = items;
  for (pugi::xml_node e = r.child(kEnumeration); e; e = e.next_sibling(kEnumeration))
    SetDocumentation(e, "captiontext", captionOf(name, e.attribute("value").as_llong()));
}

pugi::xml_node TEnum2XSD::DecimalType(pugi::xml_node schema, const TTypeInfo* type, const TDecimalsOf& decimalsOf) {
  if (!type) return {};
  int decimals = type->Kind == tkFloat ? kUnlimitedDecimals : -1;
  if (decimalsOf) decimalsOf(type, decimals);
  if (decimals <= 0) return {};
  if (IsNamed(type, "TvqDate")) return SimpleTypeWithBase(schema, type->Name, "xs:date");
  pugi::xml_node r;
  pugi::xml_node t = SimpleTypeWithBase(schema, type->Name, "xs:decimal", &r);
  if (decimals != kUnlimitedDecimals) {
    SetAttr(t, "vq:baseValueType", BaseValueTypeName(type));
    SetAttr(SingleChild(r, "xs:fractionDigits"), "value", std::to_string(decimals));
  }
  return t;
}

pugi::xml_node TEnum2XSD::DateTimeType(pugi::xml_node schema, const TTypeInfo* type) {
  if (!IsNamed(type, "TDateTime")) return {};
  return SimpleTypeWithBase(schema, "TDateTime", "xs:datetime");
}

pugi::xml_node TEnum2XSD::LinkType(pugi::xml_node schema, const TPropInfo* prop, TClass itemClass) {
  if (!prop || !itemClass) return {};
  std::string name = prop->Name;
  std::string suffix = prop->Name;
  TReferentCollection* linked = nullptr;
  if (ParseCollectionLink(prop->Name, linked) && linked) {
    name = GetCollectionLinkPrefix(linked->GetRefNo());
    suffix = linked->GetNameText();
  }
  auto* links = dynamic_cast<TRefLinks*>(CollectionByRefNo(kRefLinksRefNo));
  TRefLink* match = nullptr;
  for (int32_t i = 0; links && i < links->GetCount(); ++i) {
    TRefLink* link = links->GetLink(i);
    TStringList names;
    names.SetCommaText(link->FTableNames);
    if (names.Count() != 1 || !SameText(names[0], name)) continue;
    const int32_t table = link->GetTable();
    if (table > 203) continue;
    TReferentCollection* owner = CollectionByRefNo(table);
    if (owner && owner->GetItemClass() && itemClass->InheritsFrom(owner->GetItemClass())) match = link;
  }
  if (!match) return {};
  const std::string typeName = "vqenum-" + itemClass->ClassName() + "-" + suffix;
  pugi::xml_node type = SimpleTypeWithBase(schema, typeName, "xs:integer");
  SetAttr(type, "vq:customenumid", std::to_string(match->GetIdent()));
  return type;
}

pugi::xml_node TEnum2XSD::LongSetType(pugi::xml_node schema, const TPropInfo* prop, TClass itemClass) {
  if (!prop || !itemClass || !prop->PropType || prop->PropType->Kind != tkClass || !prop->PropType->ClassType ||
      !prop->PropType->ClassType->InheritsFrom(TLongSet::StaticClass()))
    return {};
  std::unique_ptr<TLongSetInfo> info = TLongSetInfoList::Instance().Find(itemClass, prop->Name);
  if (!info) return {};
  const TLongSetItemDataList items = info->GetItems(nullptr);
  if (items.empty()) return {};
  const std::string name = "vqset-" + itemClass->ClassName() + "-" + prop->Name;
  const std::string itemType = name + "-Item";
  pugi::xml_node type = NamedChild(schema, "xs:complexType", name);
  pugi::xml_node element = NamedChild(SingleChild(type, "xs:sequence"), "xs:element", "Item");
  SetAttr(element, "type", itemType);
  SetAttr(element, "minOccurs", "0");
  SetAttr(element, "maxOccurs", "unbounded");
  pugi::xml_node r;
  SimpleTypeWithBase(schema, itemType, "xs:normalizedString", &r);
  for (const TLongSetItemData& data : items) {
    pugi::xml_node e = EnumerationOf(r, data.Ident);
    SetDocumentation(e, "guid", data.GUID);
    SetDocumentation(e, "name", data.Name);
  }
  return type;
}

const char* TEnum2XSD::BaseValueTypeName(const TTypeInfo* type) {
  if (!type) return "xs:string";
  switch (type->Kind) {
    case tkInteger:
      return "xs:integer";
    case tkInt64:
      return "xs:long";
    case tkFloat:
      return "xs:decimal";
    default:
      return "xs:string";
  }
}

int GetFixedPointDecimals(const TTypeInfo* type) {
  static const char* const kFixed[] = {"TRate",       "TPercent",        "TWeight",  "TMoney",
                                       "TPriceValue", "TPriceValueMain", "TQuantity"};
  if (!type) return 0;
  for (const char* name : kFixed)
    if (type->Name == name) return type->Decimals;
  return 0;
}

std::string EnumCaptionByTypeName(const std::string& typeName, int64_t value) {
  return GetEnumCaption(FindEnumTypeInfo(typeName), value);
}

}  // namespace vq
