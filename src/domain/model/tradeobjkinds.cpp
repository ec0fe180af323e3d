#include "domain/model/tradeobjkinds.h"

#include "domain/menu/accessors.h"
#include "refs/items/refregistry.h"

namespace vq {

TTradeObj GetTradeObjOf(const TObject* item) {
  if (item == nullptr) return toNone;
  // Items answer by their real class, as the trade-group accessors do.
  if (auto* referent = ObjectAs<TReferentItem>(const_cast<TObject*>(item)))
    return TTradeObj(GetItemClassTableIndex(referent));
  const std::string& name = item->ClassName();
  for (int k = toClassifGroup; k <= toModiScheme; ++k) {
    const char* cls = TradeObjItemClassName(TTradeObj(k));
    if (*cls != 0 && name == cls) return TTradeObj(k);
  }
  return toNone;
}

TReferentItem* FindTradeObjectItem(TTradeObj kind, int32_t ident) {
  const int32_t refNo = TradeObjRefNo(kind);
  return refNo == 0 ? nullptr : FindItemByRefNo(refNo, ident, false);
}

}  // namespace vq
