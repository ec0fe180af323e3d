#include "domain/model/nameditems.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/sync/transactions.h"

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

void TClassifierItemBase::ServerAssignChild(TReferentItem* source, uint8_t origin, const std::string& station,
                                            const std::vector<TReferentItem*>& list) {
  std::vector<TReferentItem*> sorted = list;
  if (TClassifier* classifier = GetClassifier()) {
    TLeafCollections& leaves = classifier->GetLeafCollections();
    for (int32_t i = 0; i < leaves.Count(); ++i) {
      auto* priorities = ObjectAs<TPriorityCollection>(leaves.GetCollection(i));
      if (priorities == nullptr) continue;
      // The places this collection's children hold take them in its order.
      std::vector<size_t> places;
      std::vector<TReferentItem*> items;
      for (size_t k = 0; k < sorted.size(); ++k)
        if (sorted[k]->GetCollection() == priorities) {
          places.push_back(k);
          items.push_back(sorted[k]);
        }
      std::stable_sort(items.begin(), items.end(), [priorities](TReferentItem* a, TReferentItem* b) {
        const int32_t pa = priorities->IndexInOrder(a), pb = priorities->IndexInOrder(b);
        return pa != pb ? pa < pb : a->GetIdent() < b->GetIdent();
      });
      for (size_t k = 0; k < places.size(); ++k) sorted[places[k]] = items[k];
    }
  }
  inherited::ServerAssignChild(source, origin, station, sorted);
}

VQ_BEGIN_CLASS(TClassifierItemBase)
VQ_END_CLASS

bool TCustomNameOnlyClassifierItem::IsAssignChildsOnServerStored() const {
  if (HasFlag(rfNew)) return true;
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  return manager != nullptr && manager->IsNewItemAction(const_cast<TCustomNameOnlyClassifierItem*>(this));
}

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
