#include "inspector/links/enumlinks.h"

#include "domain/meta/enumregistry.h"
#include "domain/model/basetypes.h"
#include "domain/periphery/smallcolls.h"
#include "inspector/base/propreg.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The values of an enumeration in child order.
std::vector<TEnumDataInfo*> EnumValues(TEnumTypeInfo* enumeration) {
  std::vector<TEnumDataInfo*> values;
  auto* node = dynamic_cast<IClassifierItem*>(static_cast<TObject*>(enumeration));
  for (int32_t i = 0; node != nullptr && i < node->GetChildCountIntf(); ++i)
    if (auto* v = ObjectAs<TEnumDataInfo>(static_cast<TObject*>(node->GetChildIntf(i)))) values.push_back(v);
  return values;
}

}  // namespace

TClass TPropEditLinkToEnumPropValues::GetItemClass() { return TEnumDataInfo::StaticClass(); }

TEnumTypeInfo* TPropEditLinkToEnumPropValues::FindEnumeration() {
  if (EnumIdent < 1) AssertFailed("Assertion failure", "propEditLinkToEnumPropValues", 61);
  if (enumeration_ == nullptr)
    if (TReferentCollection* enums = CollectionByRefNo(kEnumTypeInfosRefNo))
      enumeration_ = ObjectAs<TEnumTypeInfo>(static_cast<TObject*>(enums->FindItem(EnumIdent)));
  return enumeration_;
}

bool TPropEditLinkToEnumPropValues::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  auto* value = ObjectAs<TEnumDataInfo>(static_cast<TObject*>(info.Item));
  if (value == nullptr) return true;
  return value->FParent == EnumIdent && value->GetStatus() == rsActive;
}

int32_t TPropEditLinkToEnumPropValues::GetValueAt(int index) {
  TEnumTypeInfo* enumeration = FindEnumeration();
  if (enumeration == nullptr) return 0;
  const std::string stored = std::to_string(GetOrdValueAt(index));
  for (TEnumDataInfo* value : EnumValues(enumeration))
    if (value->FenumValue == stored) return value->GetIdent();
  return 0;
}

void TPropEditLinkToEnumPropValues::SetRefValue(int32_t value) {
  TEnumTypeInfo* enumeration = FindEnumeration();
  if (enumeration == nullptr) return;
  if (value == 0) {
    SetOrdValue(0);
    return;
  }
  for (TEnumDataInfo* v : EnumValues(enumeration)) {
    if (v->GetIdent() != value) continue;
    int32_t number = 0;
    if (TryStrToInt(v->FenumValue, number)) SetOrdValue(number);
    return;
  }
}

bool TPropEditPluginConf::SuitableItem(const TSuitableItemInfo& info) {
  auto* conf = ObjectAs<TLinkedSystemsConf>(static_cast<TObject*>(info.Item));
  auto* event = PropCount > 0 ? ObjectAs<TEventListRefItem>(GetComponent(0)) : nullptr;
  return event != nullptr && conf != nullptr && conf->GetStatus() == rsActive &&
         conf->FParent == event->FPlugin.Value();
}

void RegisterEnumLinkEditors() {
  const struct {
    const char* Classes[2];
    const char* Property;
    TvqPropertyEditorClass Editor;
  } rows[] = {
      {{"TVQ7MenuItem", nullptr}, "ItemKind", TPropEditLinkToEnumProp000005::StaticEditorClass()},
      {{"TTaxPayRule", "TTaxDishRule"}, "PaymentMethod", TPropEditLinkToEnumProp000006::StaticEditorClass()},
      {{"TCurrency", nullptr}, "ShowInReports", TPropEditLinkToEnumProp000007::StaticEditorClass()},
      {{"TEntityDetailsRefItem", nullptr}, "AgentKind", TPropEditLinkToEnumProp000008::StaticEditorClass()},
      {{"TEventListRefItem", nullptr}, "EventType", TPropEditLinkToEnumProp000009::StaticEditorClass()},
      {{"TParameter", "TParameterException"}, "EnumData", TPropEditLinkToEnumProp000010::StaticEditorClass()},
  };
  for (const auto& r : rows)
    for (const char* name : r.Classes)
      if (name != nullptr)
        if (TClass cls = GetClass(name))
          RegisterPropertyEditor(VQ_TYPEINFO(TLinkToEnumPropValues), cls, r.Property, r.Editor);
  if (TClass events = GetClass("TEventListRefItem"))
    RegisterPropertyEditor(VQ_TYPEINFO(TLinkToLinkedSystemsConf), events, "PluginConfig",
                           TPropEditPluginConf::StaticEditorClass());
}

}  // namespace vq
