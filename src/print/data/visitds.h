// The frame of an order as receipt datasets: "Visits" (one row per visit),
// "VisitGuests" (one row per guest, with card data) and "Sessions" (one row
// per order session).
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TVisitDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TVisitDataSet, Tvq7PDDataSet)

 public:
  TVisitDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Visits"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TVisitGuestDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TVisitGuestDataSet, Tvq7PDDataSet)

 public:
  TVisitGuestDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "VisitGuests"; }
  // Guests and card-information objects; only guests write rows.
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TSessionDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TSessionDataSet, Tvq7PDDataSet)

 public:
  TSessionDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Sessions"; }
  bool FillRecord(TObject* item) override;
  // One row for document 3, else none to two, under the current "Orders" row.
  void FillSample() override;
};

}  // namespace vq
