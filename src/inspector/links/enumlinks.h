// Integer properties whose values come from a user-maintained enumeration
// (collection 40, values in 41, each value's number its enumValue text),
// shown and chosen as links to the values; and the choice of an event's
// plug-in configuration among the configurations of its plug-in.
#pragma once

#include <cstdint>

#include "inspector/links/linkprop.h"

namespace vq {

class TEnumTypeInfo;

class TPropEditLinkToEnumPropValues : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditLinkToEnumPropValues, TRefProperty);
  TClass GetItemClass() override;
  // Active values of the editor's enumeration only.
  bool SuitableItem(const TSuitableItemInfo& info) override;
  // The first value (in order) whose enumValue is the stored number written
  // in decimal; 0 when none or without the enumeration.
  int32_t GetValueAt(int index) override;
  // 0 stores 0; a value of the enumeration stores its number when its
  // enumValue is one; anything else stores nothing.
  void SetRefValue(int32_t value) override;
  // The enumeration, looked up once; an ident below 1 fails the assertion.
  TEnumTypeInfo* FindEnumeration();

 protected:
  int32_t EnumIdent = 0;

 private:
  TEnumTypeInfo* enumeration_ = nullptr;
};

#define VQ_ENUM_LINK_EDITOR(Name, Ident)                                                                               \
  class Name : public TPropEditLinkToEnumPropValues {                                                                  \
    VQ_PROPERTY_EDITOR_CLASS(Name, TPropEditLinkToEnumPropValues);                                                     \
    Name(TObject* owner, int count, TvqPropertyEditor* parent) : TPropEditLinkToEnumPropValues(owner, count, parent) { \
      EnumIdent = Ident;                                                                                               \
    }                                                                                                                  \
  }
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000005, 5);
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000006, 6);
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000007, 7);
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000008, 8);
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000009, 9);
VQ_ENUM_LINK_EDITOR(TPropEditLinkToEnumProp000010, 10);
#undef VQ_ENUM_LINK_EDITOR

// An event's plug-in configuration: active configurations of the first
// inspected event's plug-in.
class TPropEditPluginConf : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditPluginConf, TRefProperty);
  bool SuitableItem(const TSuitableItemInfo& info) override;
};

// Binds the editors above to their classes and properties.
void RegisterEnumLinkEditors();

}  // namespace vq
