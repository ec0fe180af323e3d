#include "domain/nameditems.h"

#include "core/localize.h"
#include "refs/refcollection.h"

namespace vq {

tErrorDescr eEmptyName{533, 1, 0, 0, 1, 0, "Can not save named item (ident=%d) with empty name in collection %s."};

namespace {

template <class Item>
void SetNameByLanguage(Item* item, const std::string& name) {
  if (AltDataLanguageActiveHook())
    item->SetAltName(dynstr040(name));
  else
    item->SetName(dynstr040(name));
}

template <class Item>
void RefuseEmptyName(Item* item) {
  if (item->FName.Value().empty()) ProcessErrorDescr(eEmptyName, {item->GetIdent(), item->GetCollectionName()});
}

}  // namespace

void TNamedItem::SetItemName(const std::string& name) { SetNameByLanguage(this, name); }

void TNamedItem::Validate() {
  inherited::Validate();
  RefuseEmptyName(this);
}

VQ_BEGIN_CLASS(TNamedItem)
  VQ_PROP(Name, &Self::FName, &Self::SetName);
  VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TClassifierItemBase)
VQ_END_CLASS

void TCustomNameOnlyClassifierItem::SetItemName(const std::string& name) { SetNameByLanguage(this, name); }

std::string TCustomNameOnlyClassifierItem::GetDebugName() const {
  return inherited::GetDebugName() + " (" + FName.Value() + ")";
}

void TCustomNameOnlyClassifierItem::Validate() {
  inherited::Validate();
  RefuseEmptyName(this);
}

VQ_BEGIN_CLASS(TCustomNameOnlyClassifierItem)
  VQ_PROP(AssignChildsOnServer, &Self::FAssignChildsOnServer, &Self::FAssignChildsOnServer);
VQ_END_CLASS

VQ_BEGIN_CLASS(TNameOnlyClassifierItem)
  VQ_PROP(Name, &Self::FName, &Self::SetName);
  VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_END_CLASS

}  // namespace vq
