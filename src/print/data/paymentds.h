// "Payments": one row per pay line of a receipt or an order, with its
// currency, amounts, rate, card and authorisation data.
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TPaymentDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TPaymentDataSet, Tvq7PDDataSet)

 public:
  TPaymentDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Payments"; }
  // Pay lines; a deleted one only where the document shows deleted lines.
  bool AcceptsItem(TObject* item) const override;
  // Asks AcceptsItem first: a line offered by name is judged the same.
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

}  // namespace vq
