// Datasets of documents that are no receipts: the shift reports' rows (filled
// from the reference server's data text), the header of an interface report
// and a recipe card, both read from the source's Params, the dishes whose
// stock runs short and employees' clock records.
#pragma once

#include <cstdint>

#include "print/data/vq7ds.h"

namespace vq {

class TCashShiftDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCashShiftDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CashShifts"; }
};

class TCommonShiftDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TCommonShiftDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "CommonShift"; }
};

// Station and interface named in Params ("Station=3;MInterface=Printer"),
// by ident or by name; the last ones found stay for later fills.
class TInterfaceReportDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TInterfaceReportDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "InterfaceReport"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;

  int32_t LastStation = 0;
  int32_t LastInterface = 0;
};

// The dish of "MenuItem=N" in Params, the key in any case.
class TMenuItemDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TMenuItemDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "DishRecipe"; }
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

class TDishRestDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDishRestDataSet, Tvq7PDDataSet)

 public:
  TDishRestDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "DishRests"; }
  bool FillRecord(TObject* item) override;
  // Rest-controlled menu items short of their minimal rest, at most N - 1
  // rows for a drawn N of 0 to 8.
  void FillSample() override;
};

class TClockRecDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TClockRecDataSet, Tvq7PDDataSet)

 public:
  TClockRecDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "ClockRecs"; }
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
  void FillSample() override;
};

}  // namespace vq
