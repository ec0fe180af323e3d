// Sub-items of dish lines as receipt datasets; each row belongs to its dish
// row through DishUNI.
#pragma once

#include "print/data/vq7ds.h"

namespace vq {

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
