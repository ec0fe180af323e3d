#include "domain/model/nameditems.h"

#include "core/text/localize.h"
#include "refs/items/refcollection.h"

namespace vq {

tErrorDescr eEmptyName{.Code = 533,
                       .Raise = 1,
                       .NoLastError = 1,
                       .Format = "Can not save named item (ident=%d) with empty name in collection %s."};

void RefuseEmptyName(TReferentItem* item, const dynstr040& name) {
  // A class that publishes no Name gives users no way to fill one in.
  if (name.Value().empty() && TReferentItem::FindItemProperty(item->ClassType(), "Name"))
    ProcessErrorDescr(eEmptyName, {item->GetIdent(), item->GetCollectionName()});
}

namespace {
bool gAsteriskAsEmptyName = false;
}  // namespace

bool AsteriskAsEmptyName() { return gAsteriskAsEmptyName; }
void SetAsteriskAsEmptyName(bool on) { gAsteriskAsEmptyName = on; }

VQ_BEGIN_CLASS(TNamedItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TClassifierItemBase)
VQ_END_CLASS

std::string TCustomNameOnlyClassifierItem::GetDebugName() const {
  return inherited::GetDebugName() + " (" + FName.Value() + ")";
}

VQ_BEGIN_CLASS(TCustomNameOnlyClassifierItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TNameOnlyClassifierItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_END_CLASS

}  // namespace vq
