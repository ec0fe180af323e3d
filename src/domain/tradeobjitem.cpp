#include "domain/tradeobjitem.h"

#include "refs/refregistry.h"

namespace vq {

TTradeObj GetTradeObjOf(const TObject* item) {
  if (item == nullptr) return toNone;
  const std::string& name = item->ClassName();
  for (int k = toClassifGroup; k <= toModiScheme; ++k) {
    const char* cls = TradeObjItemClassName(TTradeObj(k));
    if (*cls != 0 && name == cls) return TTradeObj(k);
  }
  return toNone;
}

TReferentItem* FindTradeObjectItem(TTradeObj kind, int32_t ident) {
  const int32_t refNo = TradeObjRefNo(kind);
  TReferentCollection* c = refNo > 0 ? CollectionByRefNo(refNo) : nullptr;
  return c ? static_cast<TReferentItem*>(c->FindItem(ident)) : nullptr;
}

std::string TTradeObjReferentItem::GetRefCollName() const {
  const int32_t refNo = TradeObjRefNo(FTradeObject);
  return refNo > 0 ? RefCollectionNames()[std::size_t(refNo)] : std::string();
}

VQ_BEGIN_CLASS(TTradeObjReferentItem)
  VQ_PROP(TradeObject, &Self::FTradeObject, &Self::FTradeObject);
  VQ_PROP(ObjectSifr, &Self::FObjectSifr, &Self::FObjectSifr);
  VQ_PROP(refCollName, &Self::GetRefCollName, nullptr).Stored(false);
VQ_END_CLASS

}  // namespace vq
