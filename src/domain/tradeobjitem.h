// Items that name a trade object of another collection by kind and ident
// (trade-group details, selector buttons), and the kind of an item: the
// index of its class in the table of trade-object classes.
#pragma once

#include <cstdint>
#include <string>

#include "domain/nameditems.h"
#include "domain/reftables.h"

namespace vq {

class TObject;

// The trade-object kind of an item: the kind whose item class is the item's
// own class; toNone for null and for items that are not trade objects.
TTradeObj GetTradeObjOf(const TObject* item);

// The item of that kind and ident in the kind's collection, without waiting;
// null when the kind has no collection or the item is missing.
TReferentItem* FindTradeObjectItem(TTradeObj kind, int32_t ident);

class TTradeObjReferentItem : public TClassifierItemBase {
  VQ_OBJECT(TTradeObjReferentItem, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  // The item that TradeObject and ObjectSifr name, null when none.
  TReferentItem* GetTradeObjectItem() const { return FindTradeObjectItem(FTradeObject, FObjectSifr); }
  // The name of the collection TradeObject maps to; empty when none.
  std::string GetRefCollName() const;
  virtual bool ShowTradeObjectKind() const { return true; }

  TTradeObj FTradeObject = toNone;
  int32_t FObjectSifr = 0;
};

}  // namespace vq
