// "Orders": one row per order with its identities, times, table, order
// types, waiters, the data of its visit and guests, totals and reservation.
#pragma once

#include <cstdint>

#include "print/data/vq7ds.h"

namespace vq {

// Carries one additional waiter of an order to the dataset "OrderWaiters".
class TOtherWaiter : public TObject {
  VQ_OBJECT(TOtherWaiter, TObject)

 public:
  int64_t UVO = 0;
  int32_t Ident = 0;
};

class TOrderDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TOrderDataSet, Tvq7PDDataSet)

 public:
  TOrderDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Orders"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;

 private:
  // One field per order-property type of the active order-property groups
  // (collection 39) after the fixed 43, named by the type; the first of a
  // name wins.
  void AddOrderPropFields();
  // Each custom property into the field of its name, else of its type's
  // name; one matching neither is dropped.
  void WriteOrderCustomProps(TOrder& order);
};

}  // namespace vq
