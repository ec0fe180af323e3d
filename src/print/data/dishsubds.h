// Sub-items of dish lines as receipt datasets; each row belongs to its dish
// row through DishUNI.
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

// "Modifiers": one row per modifier a document shows (by the document:
// kept ones only, except for the kitchen's and the modifier list's).
class TModiDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TModiDataSet, Tvq7PDDataSet)

 public:
  TModiDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Modifiers"; }
  bool FillRecord(TObject* item) override;
};

// "Voids": one row per void; voids printed before are left out of the
// documents that list only what is new.
class TVoidDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TVoidDataSet, Tvq7PDDataSet)

 public:
  TVoidDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Voids"; }
  bool FillRecord(TObject* item) override;
};

// "Consumators": one row per consumator of a dish.
class TConsumDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TConsumDataSet, Tvq7PDDataSet)

 public:
  TConsumDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Consumators"; }
  bool FillRecord(TObject* item) override;
};

}  // namespace vq
