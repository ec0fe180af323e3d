// The check as a whole as receipt datasets: "PrintChecks" (the printed
// check with its totals and the numbers of a cancelled check) and
// "PayBindings" (every pay binding of a printed check, one row each).
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

class TCheckCurrLine;
class tPayBinding;

class TPrintCheckDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TPrintCheckDataSet, Tvq7PDDataSet)

 public:
  TPrintCheckDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "PrintChecks"; }
  // The check's totals, less what was paid in currencies printed as
  // discounts; while a printed check is filled, its pay lines follow.
  bool FillRecord(TObject* item) override;
  // Totals from the sample dishes and discounts.
  void FillSample() override;
};

class TPayBindingDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TPayBindingDataSet, Tvq7PDDataSet)

 public:
  TPayBindingDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "PayBindings"; }
  // Writes a row per binding of the printed check, moving its own cursor;
  // it stays on the last row written.
  bool FillRecord(TObject* item) override;
  // The row of one binding of a currency line, at the cursor.
  bool FillBinding(const TCheckCurrLine& line, const tPayBinding& binding);
};

}  // namespace vq
