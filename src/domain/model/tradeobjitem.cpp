#include "domain/model/tradeobjitem.h"

#include "core/text/localize.h"
#include "domain/meta/enumcaptions.h"
#include "refs/items/refregistry.h"

namespace vq {

TReferentItem* TTradeObjReferentItem::GetTradeItem() {
  const int32_t refNo = TradeObjRefNo(FTradeObject);
  return refNo == 0 ? nullptr : FindItemByRefNo(refNo, FObjectSifr, false);
}

std::string TTradeObjReferentItem::GetCaption(bool alternative) {
  TReferentItem* item = GetTradeItem();
  if (item == nullptr) return Translate("Undefined Detail");
  std::string caption;
  if (ShowTradeObjectKind()) caption = GetEnumCaption(VQ_TYPEINFO(TTradeObj), FTradeObject, alternative) + ": ";
  caption += item->GetCaption(alternative);
  return caption.empty() ? Translate("Odd Detail") : caption;
}

std::string TTradeObjReferentItem::GetRefCollName() {
  const int32_t refNo = TradeObjRefNo(FTradeObject);
  return refNo == 0 ? std::string() : RefCollectionNames()[std::size_t(refNo)];
}

VQ_BEGIN_CLASS(TTradeObjReferentItem)
VQ_PROP(TradeObject, &Self::FTradeObject, &Self::FTradeObject);
VQ_PROP(ObjectSifr, &Self::FObjectSifr, &Self::FObjectSifr);
VQ_PROP(refCollName, &Self::GetRefCollName, nullptr).Stored(false);
VQ_END_CLASS

}  // namespace vq
