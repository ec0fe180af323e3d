// An item that names a trade object: a kind (TTradeObj) and the ident of
// an item in the collection that kind maps to.
#pragma once

#include <cstdint>
#include <string>

#include "domain/meta/reftables.h"
#include "domain/model/nameditems.h"

namespace vq {

class TTradeObjReferentItem : public TClassifierItemBase {
  VQ_OBJECT(TTradeObjReferentItem, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  // The item named, or null.
  TReferentItem* GetTradeItem();
  // "<kind caption>: <item caption>" ("Odd Detail" when that is empty) for
  // an existing item, "Undefined Detail" otherwise; translated.
  std::string GetCaption(bool alternative) override;
  std::string GetRefCollName();
  virtual bool ShowTradeObjectKind() { return true; }

  TTradeObj FTradeObject = toNone;
  int32_t FObjectSifr = 0;
};

}  // namespace vq
