// What a receipt shows of its order beside the lines: the further waiters
// ("OrderWaiters"), the delivery ("Delivery"), the amounts per currency of
// a bill ("BillPay", sample rows only), the invoice ("Invoices") and the
// order's user-defined properties ("CustomOrderProps").
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TOrderWaiterDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TOrderWaiterDataSet, Tvq7PDDataSet)

 public:
  TOrderWaiterDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "OrderWaiters"; }
  bool FillRecord(TObject* item) override;
};

class TDeliveryDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDeliveryDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Delivery"; }
  // Orders to deliver.
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class tBillPayDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(tBillPayDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "BillPay"; }
  // Takes no object.
  bool FillRecord(TObject*) override { return false; }
  // The sample dishes less discounts in every currency printed on bills.
  void FillSample() override;
};

class TInvoiceDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TInvoiceDataSet, Tvq7PDDataSet)

 public:
  TInvoiceDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Invoices"; }
  // One row per invoice number.
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TOrderCustomPropDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TOrderCustomPropDataSet, Tvq7PDDataSet)

 public:
  TOrderCustomPropDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CustomOrderProps"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

}  // namespace vq
