#include "http/coll2xsd.h"

#include <algorithm>
#include <string>

#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/requiredprops.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "http/enum2xsd.h"
#include "refs/items/classif.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kSystemNamespace = "urn:vq7:schema";

void AppendBaseType(pugi::xml_node schema, const char* name, const char* base) {
  pugi::xml_node t = schema.append_child("xs:simpleType");
  t.append_attribute("name") = name;
  t.append_child("xs:restriction").append_attribute("base") = base;
}

// "%s (%s)": the description followed by every value of the set's base
// enumeration as "identifier: caption", joined by "; ".
std::string SetDescription(const TTypeInfo* setType, const std::string& description) {
  const TTypeInfo* base = setType->CompType;
  std::string values;
  for (int64_t v = base->MinValue; v <= base->MaxValue; ++v) {
    if (!values.empty()) values += "; ";
    const auto& names = base->Names();
    values += (v >= 0 && static_cast<size_t>(v) < names.size() ? names[static_cast<size_t>(v)] : std::string());
    values += ": " + GetEnumCaption(base, v);
  }
  return description + " (" + values + ")";
}

void FixedDecimalsOf(const TTypeInfo* type, int& decimals) {
  if (int d = GetFixedPointDecimals(type); d > 0) decimals = d;
}

// Appends the sales-terms type and moves copies of the start and stop
// captions into its "From" and "Till".
void AddSalesTerms(pugi::xml_node schema, pugi::xml_node complexType, pugi::xml_node sequence) {
  pugi::xml_node ref = sequence.append_child("xs:element");
  ref.append_attribute("name") = "SalesTerms";
  ref.append_attribute("type") = "TSalesTerms";
  pugi::xml_node terms = schema.append_child("xs:complexType");
  terms.append_attribute("name") = "TSalesTerms";
  pugi::xml_node seq = terms.append_child("xs:sequence");
  auto add = [&](const char* attribute, const char* name) {
    pugi::xml_node a = complexType.find_child_by_attribute("xs:attribute", "name", attribute);
    if (!a) return;
    pugi::xml_node e = seq.append_child("xs:element");
    e.append_attribute("name") = name;
    e.append_attribute("type") = "xs:datetime";
    if (pugi::xml_node annotation = a.child("xs:annotation")) e.append_copy(annotation);
  };
  add("SalesTerms_StartSale", "From");
  add("SalesTerms_StopSale", "Till");
}

// The parent-field name of the classifier above a named classifier class's
// collection; empty when there is none.
std::string ParentFieldNameOf(TClass itemClass) {
  if (!itemClass->InheritsFrom(TCustomNamedClassifierItem::StaticClass())) return {};
  TClassInfoItem* info = FindClassInfo(itemClass);
  TReferentCollection* own = info ? CollectionByRefNo(info->GetRefNo()) : nullptr;
  if (!own) return {};
  auto* parent = dynamic_cast<TClassifier*>(CollectionByRefNo(GetParentRefNo(own)));
  return parent ? parent->ParentFieldName : std::string();
}

}  // namespace

std::string TColl2XSD::BaseTypeName(const TTypeInfo* type) {
  if (!type) return "unknownType";
  switch (type->Kind) {
    case tkInteger:
      return "integerType";
    case tkEnumeration:
    case tkSet:
      return type->Name;
    case tkString:
    case tkLString:
    case tkWString:
      return "stringType";
    case tkInt64:
      return "int64Type";
    default:
      return "unknownType";
  }
}

// The runtime names the plain long string "string".
std::string TColl2XSD::PropertyTypeName(TClass itemClass, const TPropInfo* prop) {
  const TTypeInfo* type = prop->PropType;
  std::string name = BaseTypeName(type);
  if (!type || !tkStrings.Contains(type->Kind)) return name;
  if (type->Name == "String50" && itemClass->ClassName() == "TEmployee" && prop->Name == "Password")
    return "passwordType";
  if (type->Name == "String100" || type->Name == "String255" ||
      (itemClass->InheritsFrom(TVQ7MenuItem::StaticClass()) && type->Name == "string" && prop->Name == "Instruct"))
    return "memoedit";
  return name;
}

bool TColl2XSD::IsRequiredByDefaultTaxException(TClass itemClass) {
  if (!itemClass->InheritsFrom(TVQ7MenuItem::StaticClass())) return false;
  TReferentCollection* types = CollectionByRefNo(kTaxDishTypesRefNo);
  for (int32_t i = 0; types && i < types->GetCount(); ++i) {
    TReferentItem* type = types->Item(i);
    intptr_t isDefault = 0;
    intptr_t status = rsActive;
    type->iGetOrdProperty("Status", status);
    if (status == rsActive && type->iGetOrdProperty("IsDefaultTaxDishType", isDefault) && isDefault) return true;
  }
  return false;
}

bool TColl2XSD::IsRequired(TClass itemClass, const std::string& name) {
  if (IsClassPropertyRequired(itemClass, name)) return true;
  TClassInfoItem* info = FindClassInfo(itemClass);
  return info && info->GetPropList(ciplReq).IndexOf(name) >= 0 && !IsRequiredByDefaultTaxException(itemClass);
}

std::unique_ptr<pugi::xml_document> TColl2XSD::Generate(TClass itemClass, const TSchemaOptions& options) {
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_node decl = doc->append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node schema = doc->append_child("xs:schema");
  schema.append_attribute("xmlns:xs") = kSchemaNamespace;
  schema.append_attribute("xmlns:vq") = kSystemNamespace;
  schema.append_attribute("elementFormDefault") = "qualified";
  AppendBaseType(schema, "unknownType", "xs:string");
  AppendBaseType(schema, "stringType", "xs:string");
  AppendBaseType(schema, "integerType", "xs:integer");
  AppendBaseType(schema, "int64Type", "xs:long");
  DescribeClass(itemClass, schema, options);
  return doc;
}

int TColl2XSD::DescribeClass(TClass itemClass, pugi::xml_node schema, const TSchemaOptions& options) {
  pugi::xml_node element = schema.child("xs:element");
  if (!element) element = schema.append_child("xs:element");
  if (!element.attribute("name")) element.append_attribute("name");
  element.attribute("name") = itemClass->ClassName().c_str();
  pugi::xml_node complexType = TEnum2XSD::SingleChild(element, "xs:complexType");
  pugi::xml_node sequence = TEnum2XSD::SingleChild(complexType, "xs:sequence");

  const std::string parentField = ParentFieldNameOf(itemClass);
  TPropInfoList props;
  GetClassPropList(itemClass, props, false);
  int examined = 0;
  for (const TPropInfo* prop : props) {
    if (!prop || prop->Name.empty()) continue;
    ++examined;
    std::string key = prop->Name;
    std::string linkedName;
    if (prop->Name.find('^') != std::string::npos) {
      TReferentCollection* collection = nullptr;
      TReferentItem* item = nullptr;
      if (ParseItemLink(prop->Name, collection, item)) {
        if (!options.WithMacroProp || !item || item->GetIdent() == 0 || prop->Name.find('(') != std::string::npos)
          continue;
        key = GetCollectionLinkPrefix(collection->GetRefNo());
        linkedName = item->GetName();
      }
    }

    const TTypeInfo* type = prop->PropType;
    std::string typeName = PropertyTypeName(itemClass, prop);
    pugi::xml_node named = TEnum2XSD::EditorKindType(schema, type, typeName);
    if (named) typeName = named.attribute("name").value();
    if (pugi::xml_node e = TEnum2XSD::EnumerationType(schema, type)) {
      TEnum2XSD::AddCaptions(e, EnumCaptionByTypeName);
      named = e;
    } else if (pugi::xml_node s = TEnum2XSD::SetType(schema, type)) {
      TEnum2XSD::AddCaptions(s, EnumCaptionByTypeName);
      named = s;
    }
    if (type && (type->Kind == tkFloat || options.DecimalTypesKludge)) {
      if (pugi::xml_node d = TEnum2XSD::DecimalType(
              schema, type, options.DecimalTypesKludge ? TEnum2XSD::TDecimalsOf(FixedDecimalsOf) : nullptr)) {
        named = d;
        typeName = type->Name;
      }
    }
    if (options.DateTimeKludge)
      if (pugi::xml_node d = TEnum2XSD::DateTimeType(schema, type)) named = d;
    // A classifier item's parent field is described by its main parent's link.
    const TPropInfo* linkSource = prop;
    if (const TPropInfo* main = itemClass->FindProperty("MainParentIdent"))
      if (!parentField.empty() && SameText(parentField, prop->Name)) linkSource = main;
    if (pugi::xml_node l = TEnum2XSD::LinkType(schema, linkSource, itemClass)) {
      named = l;
      typeName = l.attribute("name").value();
    }

    if (pugi::xml_node l = TEnum2XSD::LongSetType(schema, prop, itemClass)) {
      named = l;
      typeName = l.attribute("name").value();
    }

    pugi::xml_node decl;
    if (named && std::string_view(named.name()) == "xs:complexType") {
      decl = sequence.append_child("xs:element");
    } else {
      decl = complexType.append_child("xs:attribute");
      if (IsRequired(itemClass, prop->Name)) decl.append_attribute("use") = "required";
    }
    std::string name = prop->Name;
    std::replace(name.begin(), name.end(), '^', '-');
    decl.append_attribute("name") = name.c_str();
    decl.append_attribute("type") = typeName.c_str();

    if (!options.CaptionOf) continue;
    std::optional<TSchemaCaption> caption = options.CaptionOf(itemClass, key);
    if (!caption) continue;
    std::string text = caption->Caption.empty() ? linkedName : caption->Caption;
    std::string description = type && type->Kind == tkSet && type->CompType ? SetDescription(type, caption->Description)
                                                                            : caption->Description;
    TEnum2XSD::SetDocumentation(decl, "oigroupname", caption->GroupName);
    TEnum2XSD::SetDocumentation(decl, "oigroupdesc", caption->GroupDesc);
    TEnum2XSD::SetDocumentation(decl, "captiontext", text);
    TEnum2XSD::SetDocumentation(decl, "description", description);
  }
  if (itemClass->FindProperty("SalesTerms_StartSale")) AddSalesTerms(schema, complexType, sequence);
  if (!sequence.first_child()) complexType.remove_child(sequence);
  return examined;
}

}  // namespace vq
