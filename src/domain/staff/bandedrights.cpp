#include "domain/staff/bandedrights.h"

#include "domain/model/basetypes.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TPropRight)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Included, &Self::FIncluded, &Self::FIncluded);
VQ_PROP(Excluded, &Self::FExcluded, &Self::FExcluded);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBandRight)
VQ_PROP(Behavior, &Self::FBehavior, &Self::FBehavior);
VQ_PROP(Changed, &Self::FChanged, &Self::FChanged);
VQ_END_CLASS

TPropRights::TPropRights() : TPropRights(TPropRight::StaticClass()) {}

TPropRights::TPropRights(TClass itemClass) { SetItemClass(itemClass); }

std::string TPropRights::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "IDENT", "BANDEDPROPSRIGHT");
}

TPropRight* TPropRights::NewRight(const std::string& name) {
  auto* right = static_cast<TPropRight*>(CreateItem(++highest_));
  right->FName = name;
  return right;
}

TPropRight* TPropRights::FindByName(const std::string& name) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (SameText(Right(i)->FName, name)) return Right(i);
  return nullptr;
}

VQ_BEGIN_CLASS(TPropRights)
VQ_END_CLASS

TBandRights::TBandRights() : TPropRights(TBandRight::StaticClass()) {}

VQ_BEGIN_CLASS(TBandRights)
VQ_END_CLASS

TBandedPropsRights::TBandedPropsRights() : TBandedPropsRights(0) {}

TBandedPropsRights::TBandedPropsRights(int32_t ident)
    : TReferentItem(ident), FProps(std::make_unique<TPropRights>()), FBands(std::make_unique<TBandRights>()) {}

TBandedPropsRights::~TBandedPropsRights() = default;

VQ_BEGIN_CLASS(TBandedPropsRights)
VQ_PROP(UserClass, &Self::FUserClass, &Self::FUserClass);
VQ_PROP(UserRole, &Self::FUserRole, &Self::FUserRole);
VQ_PROP(Props, &Self::GetProps, &Self::SetProps);
VQ_PROP(Bands, &Self::GetBands, &Self::SetBands);
VQ_END_CLASS

TBandedPropsRightsCollection::TBandedPropsRightsCollection()
    : TReferentCollection(TBandedPropsRights::StaticClass(), 16, 16) {}

std::string TBandedPropsRightsCollection::GetFieldName(std::string_view propName) const {
  if (propName == "Props") return "PropRights";
  if (propName == "Bands") return "BandRights";
  return inherited::GetFieldName(propName);
}

TBandedPropsRights* TBandedPropsRightsCollection::GetRights(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TBandedPropsRights*>(GetItem(index)) : nullptr;
}

TBandedPropsRights* TBandedPropsRightsCollection::FindRights(int32_t classInfo, int32_t role) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetRights(i)->FUserClass == classInfo && GetRights(i)->FUserRole == role) return GetRights(i);
  return nullptr;
}

void TBandedPropsRightsCollection::FindLayers(int32_t c, int32_t r, TBandedPropsRights* (&layers)[4]) const {
  for (auto*& layer : layers) layer = nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TBandedPropsRights* item = GetRights(i);
    int32_t uc = item->FUserClass, ur = item->FUserRole;
    if (uc == 0 && ur == 0) layers[0] = item;
    if (c != 0 && uc == c && ur == 0) layers[1] = item;
    if (r != 0 && uc == 0 && ur == r) layers[2] = item;
    if (c != 0 && r != 0 && uc == c && ur == r) layers[3] = item;
  }
}

VQ_BEGIN_CLASS(TBandedPropsRightsCollection)
VQ_END_CLASS

namespace {

void ApplyOptions(TvqAliasOptions& options, const TPropRight& right, int32_t role) {
  options = (options + right.FIncluded) - right.FExcluded;
  if (role == kAllVisibleRole) options = options + TvqAliasOptions{aoEnabled, aoVisible};
}

}  // namespace

void ApplyBandedRights(int32_t classInfo, int32_t role, IBandedRightsTarget* target) {
  if (!target) return;
  auto* rights = ObjectAs<TBandedPropsRightsCollection>(GetCollectionByRefNo(kBandedPropsRightsRefNo, true, false));
  if (!rights) return;
  TBandedPropsRights* layers[4];
  rights->FindLayers(classInfo, role, layers);
  for (TBandedPropsRights* layer : layers) {
    if (!layer) continue;
    for (int32_t i = 0; i < layer->GetBands()->GetCount(); ++i) {
      TBandRight* band = layer->GetBands()->Band(i);
      TvqBandBehavior* behavior = nullptr;
      TvqAliasOptions* options = target->BandOptions(band->FName, behavior);
      if (!options) continue;
      ApplyOptions(*options, *band, role);
      if (band->FChanged.Contains(cfBehavior) && behavior) *behavior = band->FBehavior;
    }
    for (int32_t i = 0; i < layer->GetProps()->GetCount(); ++i) {
      TPropRight* prop = layer->GetProps()->Right(i);
      if (TvqAliasOptions* options = target->PropertyOptions(prop->FName)) ApplyOptions(*options, *prop, role);
    }
  }
}

}  // namespace vq
