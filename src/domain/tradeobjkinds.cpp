#include "domain/tradeobjkinds.h"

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
  return refNo == 0 ? nullptr : FindItemByRefNo(refNo, ident, false);
}

}  // namespace vq
