// Slips of cash that passes the drawer outside the receipt's fiscal sums:
// "CashInOut" (cash prepayments and the payment of unfiscal charges) and
// "Tip" (the unfiscal charges of a check, one row per charge).
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TCashInOutDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCashInOutDataSet, Tvq7PDDataSet)

 public:
  TCashInOutDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CashInOut"; }
  // Cash in/out items, cash prepayments, and bindings that pay an unfiscal
  // charge with nothing paid fiscally on their currency line.
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TTipDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TTipDataSet, Tvq7PDDataSet)

 public:
  TTipDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Tip"; }
  // Unfiscal charge lines, and bindings of items that carry one.
  bool AcceptsItem(TObject* item) const override;
  // Merged per charge.
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

// A drawer of collection 70 drawn at random (at most 101 draws); 0 when none.
int32_t RandomDrawerIdent();

}  // namespace vq
