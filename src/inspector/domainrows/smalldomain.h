// Small editors of domain property types: coordinates with ten decimals,
// station types narrowed by a system parameter, scripts of one group, an
// employee's role in one restaurant, and the object kind and object that
// an award or penalty counts.
#pragma once

#include <string>

#include "inspector/links/domainlinks.h"

namespace vq {

inline constexpr int32_t kCrippledDeliveryParam = 285;
inline constexpr int32_t kScriptOfKindGroup = 11;
inline constexpr int kCoordinateDecimals = 10;

class TPropEditCoordinates : public TvqFloatProperty {
  VQ_PROPERTY_EDITOR(TPropEditCoordinates, TvqFloatProperty);
  void GetValueText(std::string& text) override;
  // More than ten decimals round half up.
  void internalSetValue(const std::string& value) override;
};

class TPropEditStationType : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(TPropEditStationType, TUserEnumProperty);
  bool SuitableIndex(int64_t ordinal) override;
};

class TPropEditLinkToScriptOfKind : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditLinkToScriptOfKind, TRefProperty);
  TClass GetItemClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool HasAttribute(int attribute) override;
};

// The row's property index is the restaurant.
class TPropEditLinkToSomeRestRoleItem : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditLinkToSomeRestRoleItem, TRefProperty);
  TClass GetItemClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool HasAttribute(int attribute) override;
};

class TPropEditEmployeeAwardObjectKind : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditEmployeeAwardObjectKind, TRefProperty);
  int32_t GetRefName() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
};

class TPropEditEmployeeAwardObject : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditEmployeeAwardObject, TRefProperty);
  TClass GetItemClass() override;
  bool HasAttribute(int attribute) override;
};

// The item class a class description describes; null when none.
TClass ClassInfoItemClass(TReferentItem* classInfo);

void RegisterSmallDomainEditors();

}  // namespace vq
