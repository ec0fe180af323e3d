#include "refload/staticrefs.h"

#include <vector>

#include "domain/halls/visualitems.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "refload/refloader.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

std::vector<TStaticRefProp>& Registry() {
  static std::vector<TStaticRefProp> props;
  return props;
}

bool IsLongSetProperty(const TPropInfo* prop) {
  const std::string& type = prop->PropType->Name;
  return type == "TLongSet256" || type == "TLongSet2040";
}

}  // namespace

void RegisterStaticRefProp(TClass owner, std::string_view propName, int32_t refNo, TClass target) {
  const TPropInfo* prop = owner->FindProperty(propName);
  if (prop == nullptr)
    throw EPropertyError("Class " + owner->ClassName() + " has no property " + std::string(propName));
  Registry().push_back({owner, prop, refNo, target});
}

std::span<const TStaticRefProp> StaticRefProps() { return Registry(); }

void ClearStaticRefProps() { Registry().clear(); }

void CheckStaticRefProperties() {
  auto* links = dynamic_cast<TRefLinks*>(CollectionByRefNo(kRefLinksRefNo));
  for (const TStaticRefProp& p : Registry()) {
    const std::string& className = p.Owner->ClassName();
    TClassInfoItem* info = FindClassInfo(p.Owner);
    if (info == nullptr) {
      if (p.Owner->InheritsFrom(TReferentItem::StaticClass()) && p.Owner != TReferentItem::StaticClass() &&
          p.Owner != TCustomVisualNamedClassifierItem::StaticClass())
        ProcessErrorDescr(eClassNoClassInfo, {className});
      continue;
    }
    if (IsLongSetProperty(p.Prop)) continue;
    TRefLink* link = links != nullptr ? links->FindLink(info->GetRefNo(), p.Prop->Name) : nullptr;
    if (link == nullptr) {
      ProcessErrorDescr(eStaticRefNoLink, {p.Prop->Name, className});
      continue;
    }
    const int32_t declared = p.RefNo != 0 ? p.RefNo : GetRefNoForItemClass(p.Target);
    if (link->FLinkTable == declared) continue;
    TReferentCollection* linked = CollectionByRefNo(link->FLinkTable);
    if (linked == nullptr || p.Target == nullptr || linked->GetItemClass() == nullptr ||
        !p.Target->InheritsFrom(linked->GetItemClass()))
      ProcessErrorDescr(eStaticRefOtherNumber, {p.Prop->Name, className, link->FLinkTable, declared});
  }
}

}  // namespace vq
